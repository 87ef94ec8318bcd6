/*
 * Reads a drive's active controller, and sets a controller's accessible status together with its
 * offline reason.
 */
#include "tables/MMDriveControllerDB.h"

int MMDriveControllerDB::getInfoForActiveCtrl(int driveId, MMDriveController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::getInfoForActiveCtrl";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // When one drive has several active controllers, the one with the lowest DriveControllerId
    // comes first.
    st.setOrderBy("DriveControllerId");
    int rc = st.setWhere("DriveId = %d AND IsActive = 1", driveId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDriveControllerDB::setDriveAccessibleStatus(int driveControllerId, int status,
                                                  DriveControllerOfflineReasons offlineReason, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::setDriveAccessibleStatus";
    MMRowStatement st(zqRowLayout(static_cast<const MMDriveController_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("DriveControllerId = %d", driveControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    // The count uses the same where clause and runs before the update, so a missing controller is
    // reported through noRow.
    if (countRows(st, rows, kOp) != 0)
        return -1;
    if (rows == 0)
        return noRow(kOp);
    // The enum is cast to int because it is passed through the %d of a variable argument list.
    rc = st.rowUpdate("DriveAccessible = %d, OfflineReason = %d", status, static_cast<int>(offlineReason));
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
