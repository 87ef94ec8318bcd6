// Library types (table MMLibraryType).
#pragma once

#include "Db/Platform/MMLibraryType.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMLibraryTypeDB : public MMTableBase {
public:
    explicit MMLibraryTypeDB(MMDebug& debug) : MMTableBase(debug) { }

    // The library type with this id.
    int getInfo(int libraryTypeId, MMLibraryType_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
