// Containers that hold media outside a library (table MMContainer).
#pragma once

#include "Db/Platform/MMContainer.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMContainerDB : public MMTableBase {
public:
    explicit MMContainerDB(MMDebug& debug) : MMTableBase(debug) { }

    // The container with this id.
    int getInfo(int containerId, MMContainer_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
