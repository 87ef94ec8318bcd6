// Drives of a drive pool and of a master pool.
#include "tables/MMDriveDB.h"

int MMDriveDB::getGoodDrives(int drivePoolId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getGoodDrives";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    // Uses the same good-drive test as getGoodDrvsInMasterPool, but over the master pools named by
    // MMDrivePool rows of drivePoolId. An unknown drive pool makes the subquery empty, so no drive
    // matches.
    int rc = st.setWhere("DriveEnabled <> 0 AND DriveBroken = 0 AND MasterPoolId IN "
                         "(SELECT masterPoolId FROM MMDrivePool WHERE drivePoolId = %d)",
                         drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    if (countRows(st, rows, kOp) != 0)
        return -1;
    // count is written only after the count succeeded, so on -1 the caller's value is untouched.
    count = rows;
    return 0;
}

int MMDriveDB::getListInMasterPool(int masterPoolId, MMDrive_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getListInMasterPool";
    // Cleared before the read, so a master pool without drives returns 0 with a null list and a
    // count of 0.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("DriveId");
    int rc = st.setWhere("MasterPoolId = %d", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // An empty result is not a failure here: the no-row code is cleared and 0 returned, while any
    // other read error stays kept and gives -1.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
