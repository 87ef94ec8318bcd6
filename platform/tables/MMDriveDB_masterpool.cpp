// Good drives of a master pool.
#include "tables/MMDriveDB.h"

int MMDriveDB::getGoodDrvsInMasterPool(int masterPoolId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getGoodDrvsInMasterPool";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    // Good drives are those with any nonzero DriveEnabled and a DriveBroken of exactly 0, so a
    // drive with DriveBroken 2 is left out.
    int rc = st.setWhere("DriveEnabled <> 0 AND DriveBroken = 0 AND MasterPoolId = %d", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    if (countRows(st, rows, kOp) != 0)
        return -1;
    // count is written only on success, so a failed count leaves the caller's value as it was.
    count = rows;
    return 0;
}
