// Libraries (table MMLibrary). Operations are added as the facades need them.
#pragma once

#include "Db/Tbl/MMLibrary.h"
#include "tables/MMTableBase.h"

class MMLibraryDB : public MMTableBase {
public:
    explicit MMLibraryDB(MMDebug& debug) : MMTableBase(debug) { }

    // The library with this id.
    int getInfo(int libraryId, MMLibrary_t& row, DBtran* tran = nullptr);
    // The libraries of which host clientId is the library agent: those with a
    // library controller run by that client, by library id. A host that is
    // the agent of no library is no failure: 0 with a null list and a count
    // of 0.
    int getListOnLibAgent(int clientId, MMLibrary_t*& list, int& count, DBtran* tran = nullptr);

    // ---- libraries of media ----

    // The library that holds medium mediaId (MMMedia.LibraryId); a medium
    // that does not exist or lies in no library is a read without a row.
    int getInfoByMediaId(int mediaId, MMLibrary_t& row, DBtran* tran = nullptr);

    // ---- library of a mount path (MMLibraryDB_mountpaths.cpp) ----

    // The library that mount path mountPathId belongs to (MMMountPath.LibraryId).
    int getInfoByMountPathId(int mountPathId, MMLibrary_t& row, DBtran* tran = nullptr);

    // ---- library description (MMLibraryDB_libinfo.cpp) ----

    // The library with this name (compared as the database compares texts);
    // a null name is refused.
    int getInfo(const char* libraryName, MMLibrary_t& row, DBtran* tran = nullptr);

    // ---- library of a library controller (MMLibraryDB_libctrl.cpp) ----

    // The library that library controller libraryControllerId belongs to.
    int getInfoByLibCtrlId(int libraryControllerId, MMLibrary_t& row, DBtran* tran = nullptr);
};
