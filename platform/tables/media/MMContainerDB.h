/// \file
/// Containers that hold media outside a library (table MMContainer).
#pragma once

#include "Db/Platform/MMContainer.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the media containers (MMContainer). Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMContainerDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMContainerDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The container with this id (none: -1, getDBError() 100).
    int getInfo(int containerId, MMContainer_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
