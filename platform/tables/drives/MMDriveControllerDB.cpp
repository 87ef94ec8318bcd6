/*
 * Reads and updates drive controller rows: the active controller of a drive, one controller by id,
 * the controllers of a drive pool, and the one linking a drive to a pool. It also writes a
 * controller's accessible status and offline reason in one update. Lookups that may match several
 * rows order by DriveControllerId, so readOne keeps the lowest id.
 */
#include "tables/drives/MMDriveControllerDB.h"

int MMDriveControllerDB::getInfoForActiveCtrl(int driveId, MMDriveController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::getInfoForActiveCtrl";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("DriveControllerId");
    // Only rows with IsActive exactly 1 count as active.
    int rc = st.setWhere("DriveId = %d AND IsActive = 1", driveId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDriveControllerDB::setDriveAccessibleStatus(int driveControllerId, int status,
                                                  DriveControllerOfflineReasons offlineReason, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::setDriveAccessibleStatus";
    // The statement is built with no bound row, because it is used only for an update.
    MMRowStatement st(zqRowLayout(static_cast<const MMDriveController_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("DriveControllerId = %d", driveControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // changedOrNoRow turns an update that changed no row into a no-row failure. The enum reason is
    // cast to int to match its %d.
    return changedOrNoRow(
        st, st.rowUpdate("DriveAccessible = %d, OfflineReason = %d", status, static_cast<int>(offlineReason)), kOp);
}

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

int MMDriveControllerDB::getListByDrvPoolId(int drivePoolId, MMDriveController_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::getListByDrvPoolId";
    MMRowStatement st(zqRowLayout(static_cast<const MMDriveController_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveControllerId");
    const int rc = st.setWhere("DrivePoolId = %d", drivePoolId);
    // The setWhere result is passed on to readListOrNone rather than checked here.
    return readListOrNone(st, rc, list, count, kOp);
}

int MMDriveControllerDB::getInfoByDrvAndPoolId(int driveId, int drivePoolId, MMDriveController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDriveControllerDB::getInfoByDrvAndPoolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("DriveControllerId");
    int rc = st.setWhere("DriveId = %d AND DrivePoolId = %d", driveId, drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readOne(st, kOp) != 0) {
        // Only a missing row becomes 1, and the kept error is reset so that a later getDBError
        // does not report it. Any other failure stays -1 with its error kept.
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        resetError();
        return 1;
    }
    return 0;
}

int MMDriveControllerDB::getInfoByDrivePool(int drivePoolId, int driveId, MMDriveController_t& row, DBtran* tran)
{
    // The arguments are put back in the order getInfoByDrvAndPoolId takes, and its result is
    // returned unchanged.
    return getInfoByDrvAndPoolId(driveId, drivePoolId, row, tran);
}
