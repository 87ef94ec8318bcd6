// Access nodes of Centera devices (table MMCenteraAccessNode). Operations are
// added as the facades need them.
#pragma once

#include "Db/Platform/MMCenteraAccessNode.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMCenteraAccessNodeDB : public MMTableBase {
public:
    explicit MMCenteraAccessNodeDB(MMDebug& debug) : MMTableBase(debug) { }

    // Every access node in id order (none: no row).
    int getList(MMCenteraAccessNode_t*& list, int& count, DBtran* tran = nullptr);
    // The access nodes of one Centera device in id order (none: no row).
    int getList(int centeraId, MMCenteraAccessNode_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
