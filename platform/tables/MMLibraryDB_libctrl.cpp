/*
 * Reads the library that a given library controller belongs to, through a subquery on
 * MMLibraryController. An unknown controller id leaves the subquery empty, so readOne fails with
 * no row.
 */
#include "Db/Platform/MMLibraryController.h"
#include "tables/MMLibraryDB.h"

// ---- library of a library controller ----

int MMLibraryDB::getInfoByLibCtrlId(int libraryControllerId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByLibCtrlId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMLibraryController WHERE LibraryControllerId = %d)",
                         libraryControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
