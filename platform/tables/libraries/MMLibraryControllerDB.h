// Library controllers (table MMLibraryController): the media agents that
// drive a library. Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMLibraryController.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMLibraryControllerDB : public MMTableBase {
public:
    explicit MMLibraryControllerDB(MMDebug& debug) : MMTableBase(debug) { }

    // The active controller of a library (LibraryControllerActive 1; the
    // lowest controller id when several claim it).
    int getInfoForActiveCtrl(int libraryId, MMLibraryController_t& row, DBtran* tran = nullptr);

    // ---- library description ----

    // The controllers of a library, by controller id. A library without
    // controllers is no failure: 0 with a null list and a count of 0.
    int getListByLibraryId(int libraryId, MMLibraryController_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
