/// \file
/// Library controllers (table MMLibraryController): the media agents that
/// drive a library. Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMLibraryController.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the library controllers (MMLibraryController). Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class MMLibraryControllerDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMLibraryControllerDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The active controller of a library (LibraryControllerActive 1; the
    /// lowest controller id when several claim it; none: -1, getDBError()
    /// 100).
    int getInfoForActiveCtrl(int libraryId, MMLibraryController_t& row, DBtran* tran = nullptr);

    // ---- library description ----

    /// The controllers of a library, by controller id. A library without
    /// controllers is no failure: 0 with a null list and a count of 0.
    int getListByLibraryId(int libraryId, MMLibraryController_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
