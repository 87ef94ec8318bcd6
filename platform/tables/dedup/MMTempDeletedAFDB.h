// Archive files deleted from deduplication stores since their last database
// snapshot (table MMTempDeletedAF).
#pragma once

#include "Db/Platform/MMTempDeletedAF.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMTempDeletedAFDB : public MMTableBase {
public:
    explicit MMTempDeletedAFDB(MMDebug& debug) : MMTableBase(debug) { }

    // Removes the entries of store storeId; none is no failure.
    int removeDeletedAF(int storeId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
