/*
 * Reads the MMLibraryHostInfo row of one library controller into the caller's row, keyed by
 * LibraryControllerId; no matching row fails through readOne.
 */
#include "tables/MMLibraryHostInfoDB.h"

// ---- library description ----

int MMLibraryHostInfoDB::getInfo(int libraryControllerId, MMLibraryHostInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryHostInfoDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryControllerId = %d", libraryControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
