/*
 * Reads the active controller of one library, where LibraryControllerActive must be 1. When
 * several controllers are active, the lowest LibraryControllerId is the first row read.
 */
#include "tables/MMLibraryControllerDB.h"

int MMLibraryControllerDB::getInfoForActiveCtrl(int libraryId, MMLibraryController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryControllerDB::getInfoForActiveCtrl";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("LibraryControllerId");
    int rc = st.setWhere("LibraryId = %d AND LibraryControllerActive = 1", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
