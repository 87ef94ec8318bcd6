/*
 * Counts a library's occupied drives, reaching the library through each drive's MasterPoolId and
 * MMMasterPool.
 */
#include "tables/MMDriveDB.h"

// ---- library description ----

int MMDriveDB::getOccupiedDrives(int libraryId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveDB::getOccupiedDrives";
    MMRowStatement st(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("DriveOccupied <> 0 AND MasterPoolId IN "
                         "(SELECT MasterPoolId FROM MMMasterPool WHERE LibraryId = %d)",
                         libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    if (countRows(st, rows, kOp) != 0)
        return -1;
    // count is written only after countRows succeeds, so on failure the caller's value is left
    // unchanged.
    count = rows;
    return 0;
}
