// Library host entries of library controllers (table MMLibraryHostInfo).
// Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMLibraryHostInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMLibraryHostInfoDB : public MMTableBase {
public:
    explicit MMLibraryHostInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- library description ----

    // The library host entry of library controller libraryControllerId.
    int getInfo(int libraryControllerId, MMLibraryHostInfo_t& row, DBtran* tran = nullptr);

    // ---- every library host entry ----

    // Every library host entry, by library controller id. No entry is no
    // failure: 0 with a null list and a count of 0.
    int getList(MMLibraryHostInfo_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
