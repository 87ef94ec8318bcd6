/*
 * Reads the library host entries of library controllers, one by controller id or every entry in
 * controller id order.
 */
#include "tables/libraries/MMLibraryHostInfoDB.h"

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

// ---- every library host entry ----

int MMLibraryHostInfoDB::getList(MMLibraryHostInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryHostInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMLibraryHostInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryControllerId");
    // No filter is set here, so 0 is passed as the where result and the whole table is read,
    // ordered by controller id.
    return readListOrNone(st, 0, list, count, kOp);
}
