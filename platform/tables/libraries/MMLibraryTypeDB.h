/// \file
/// Library types (table MMLibraryType).
#pragma once

#include "Db/Platform/MMLibraryType.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the library types (MMLibraryType). Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMLibraryTypeDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMLibraryTypeDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The library type with this id (none: -1, getDBError() 100).
    int getInfo(int libraryTypeId, MMLibraryType_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
