/*
 * Reads drive types in three ways: one by id into the caller's row, all of them as a list ordered
 * by DriveTypeId, or a set of ids in one keyed read into a row map.
 */
#include "tables/MMDriveTypeDB.h"

int MMDriveTypeDB::getInfo(int driveTypeId, MMDriveType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveTypeDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("DriveTypeId = %d", driveTypeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDriveTypeDB::getList(MMDriveType_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveTypeDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<MMDriveType_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveTypeId");
    // Unlike the other list reads here, list and count are not reset first and no row is not
    // cleared, so an empty table returns readList's -1 with the no-row error kept.
    return readList(st, list, count, kOp);
}

int MMDriveTypeDB::getListByIds(const std::vector<long long>& ids, MMRowMap<MMDriveType_t>& rows, DBtran* tran)
{
    return readRowsByKeys("DriveTypeId", ids, rows, "MMDriveTypeDB::getListByIds", tran);
}
