/*
 * Reads the drive pools that belong to one master pool, ordered by drivePoolId, and reports an
 * empty result as success: 0 with a null list and a count of 0.
 */
#include "tables/MMDrivePoolDB.h"

int MMDrivePoolDB::getListByMasterPoolId(int masterPoolId, MMDrivePool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDrivePoolDB::getListByMasterPoolId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("drivePoolId");
    int rc = st.setWhere("masterPoolId = %d", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
