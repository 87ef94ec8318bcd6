#include "tables/MMLibraryDB.h"

int MMLibraryDB::getInfo(int libraryId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryId = %d", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMLibraryDB::getListOnLibAgent(int clientId, MMLibrary_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getListOnLibAgent";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMLibrary_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryId");
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMLibraryController WHERE ClientId = %d)", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
