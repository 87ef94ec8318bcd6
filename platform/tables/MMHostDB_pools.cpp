// Media agent host of a drive pool.
#include "tables/MMHostDB.h"

int MMHostDB::getInfoByDrvPoolId(int drivePoolId, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfoByDrvPoolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Finds the host through the drive pool's clientId; an unknown drive pool makes the subquery
    // empty, so readOne finds no row and fails.
    int rc = st.setWhere("ClientId IN (SELECT clientId FROM MMDrivePool WHERE drivePoolId = %d)", drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
