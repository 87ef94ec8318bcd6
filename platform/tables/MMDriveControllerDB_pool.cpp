/*
 * Lists a drive pool's controllers in DriveControllerId order. A pool with none returns success
 * with a null list and count 0.
 */
#include "tables/MMDriveControllerDB.h"

int MMDriveControllerDB::getListByDrvPoolId(int drivePoolId, MMDriveController_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::getListByDrvPoolId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDriveController_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveControllerId");
    int rc = st.setWhere("DrivePoolId = %d", drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // Any error other than no-row stays recorded and fails the call.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
