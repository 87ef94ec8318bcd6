/// \file
/// Copy managers (table MMCopyManager). Operations are added as the facades
/// need them.
#pragma once

#include "Db/Platform/MMCopyManager.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the copy managers (MMCopyManager). Results as MMTableBase
/// says: 0, or -1 with the error kept here.
class MMCopyManagerDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMCopyManagerDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Every copy manager, by copy manager id (none: -1, getDBError() 100).
    int getList(MMCopyManager_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
