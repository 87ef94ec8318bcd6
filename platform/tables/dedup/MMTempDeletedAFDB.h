/// \file
/// Archive files deleted from deduplication stores since their last database
/// snapshot (table MMTempDeletedAF).
#pragma once

#include "Db/Platform/MMTempDeletedAF.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the archive files deleted from deduplication stores since
/// their last database snapshot (MMTempDeletedAF). Results as MMTableBase
/// says: 0, or -1 with the error kept here.
class MMTempDeletedAFDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMTempDeletedAFDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Removes (deletes) the entries of store storeId (SIDBStoreId); none is no
    /// failure.
    int removeDeletedAF(int storeId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
