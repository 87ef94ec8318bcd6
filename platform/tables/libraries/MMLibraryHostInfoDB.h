/// \file
/// Library host entries of library controllers (table MMLibraryHostInfo).
/// Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMLibraryHostInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the library host entries (MMLibraryHostInfo, one per library
/// controller). Results as MMTableBase says: 0, or -1 with the error kept here
/// (getDBError() 100 for no row).
class MMLibraryHostInfoDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMLibraryHostInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- library description ----

    /// The library host entry of library controller libraryControllerId (none:
    /// -1, getDBError() 100).
    int getInfo(int libraryControllerId, MMLibraryHostInfo_t& row, DBtran* tran = nullptr);

    // ---- every library host entry ----

    /// Every library host entry, by library controller id. No entry is no
    /// failure: 0 with a null list and a count of 0.
    int getList(MMLibraryHostInfo_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
