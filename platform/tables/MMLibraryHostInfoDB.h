// Library host entries of library controllers (table MMLibraryHostInfo).
// Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMLibraryHostInfo.h"
#include "tables/MMTableBase.h"

class MMLibraryHostInfoDB : public MMTableBase {
public:
    explicit MMLibraryHostInfoDB(MMDebug& debug) : MMTableBase(debug) {}

    // ---- library description ----

    // The library host entry of library controller libraryControllerId.
    int getInfo(int libraryControllerId, MMLibraryHostInfo_t& row, DBtran* tran = nullptr);
};
