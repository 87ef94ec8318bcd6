/*
 * Reads the library controllers of one library: its active one, or all of them in controller id
 * order.
 */
#include "tables/libraries/MMLibraryControllerDB.h"

int MMLibraryControllerDB::getInfoForActiveCtrl(int libraryId, MMLibraryController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryControllerDB::getInfoForActiveCtrl";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by controller id makes the single read take the lowest id when several controllers
    // are marked active.
    st.setOrderBy("LibraryControllerId");
    int rc = st.setWhere("LibraryId = %d AND LibraryControllerActive = 1", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- library description ----

int MMLibraryControllerDB::getListByLibraryId(int libraryId, MMLibraryController_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryControllerDB::getListByLibraryId";
    MMRowStatement st(zqRowLayout(static_cast<const MMLibraryController_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryControllerId");
    const int rc = st.setWhere("LibraryId = %d", libraryId);
    // The setWhere result is passed on to readListOrNone rather than checked here.
    return readListOrNone(st, rc, list, count, kOp);
}
