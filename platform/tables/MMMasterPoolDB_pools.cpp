// Master pool of a drive pool.
#include "tables/MMMasterPoolDB.h"

// The drive pool is mapped to its master pool through MMDrivePool; a drive pool with no such row
// matches nothing, and readOne reports no row.
int MMMasterPoolDB::getInfoByDrivePoolId(int drivePoolId, MMMasterPool_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::getInfoByDrivePoolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MasterPoolId IN (SELECT masterPoolId FROM MMDrivePool WHERE drivePoolId = %d)", drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
