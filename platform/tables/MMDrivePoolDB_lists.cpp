// Drive pool lists: of a library, of a media agent, of both, or all.
#include "tables/MMDrivePoolDB.h"

namespace {

// Condition of the library-only overload: drive pools whose master pool belongs to the library.
// The client overload writes out the same subquery with a clientId test added.
constexpr char kInLibrary[] = "masterPoolId IN (SELECT MasterPoolId FROM MMMasterPool WHERE LibraryId = %d)";

} // namespace

// Reads the drive pools of one library that one host runs, ordered by drivePoolId. With library 3
// and client 12, only pools with clientId 12 whose master pool has LibraryId 3 are kept.
int MMDrivePoolDB::getList(int libraryId, int clientId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getList";
    // Reset first so that an empty result comes back as 0 with a null list and a count of 0.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    int rc = st.setWhere("clientId = %d AND masterPoolId IN (SELECT MasterPoolId FROM MMMasterPool WHERE "
                         "LibraryId = %d)",
                         clientId, libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // No row is turned into success by clearing the kept error, while any other error is left for
    // getDBError() and gives -1.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

int MMDrivePoolDB::getList(int libraryId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getList";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    int rc = st.setWhere(kInLibrary, libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

// No condition is set, so the statement reads the whole table ordered by drivePoolId.
int MMDrivePoolDB::getList(MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getList";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

// Reads the drive pools of one media agent host, matched on MMDrivePool.clientId, whatever their
// library.
int MMDrivePoolDB::getListByHostId(int clientId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getListByHostId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    int rc = st.setWhere("clientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
