// Archive files deleted from deduplication stores since their last database
// snapshot (table MMTempDeletedAF).
#pragma once

#include "Db/Platform/MMTempDeletedAF.h"
#include "tables/MMTableBase.h"

class MMTempDeletedAFDB : public MMTableBase {
public:
    explicit MMTempDeletedAFDB(MMDebug& debug) : MMTableBase(debug) { }

    // Removes the entries of store storeId; none is no failure.
    int removeDeletedAF(int storeId, DBtran* tran = nullptr);
};
