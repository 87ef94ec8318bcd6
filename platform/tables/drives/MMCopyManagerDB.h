// Copy managers (table MMCopyManager). Operations are added as the facades
// need them.
#pragma once

#include "Db/Platform/MMCopyManager.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMCopyManagerDB : public MMTableBase {
public:
    explicit MMCopyManagerDB(MMDebug& debug) : MMTableBase(debug) { }

    // Every copy manager, by copy manager id.
    int getList(MMCopyManager_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
