#include "tables/libraries/MMLibraryControllerDB.h"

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

// ---- library description ----

int MMLibraryControllerDB::getListByLibraryId(int libraryId, MMLibraryController_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryControllerDB::getListByLibraryId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMLibraryController_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryControllerId");
    int rc = st.setWhere("LibraryId = %d", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() == MM_DB_NO_ROW) {
        resetError();
        return 0;
    }
    return -1;
}
