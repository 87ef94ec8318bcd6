/*
 * Reads one drive controller row by DriveControllerId into the caller's row, filled through its
 * layout.
 */
#include "tables/MMDriveControllerDB.h"

// ---- one controller ----

int MMDriveControllerDB::getInfo(int driveControllerId, MMDriveController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("DriveControllerId = %d", driveControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
