/*
 * Counts the reservation rows in MMResource that are not logically released. For a volume the
 * count becomes a yes/no; for a master pool it counts only rows that hold a drive. Both use
 * countRows on a statement with no row bound.
 */
#include "tables/MMResourceDB.h"

int MMResourceDB::isVolumeReserved(int volumeId, bool& reserved, DBtran* tran)
{
    static const char kOp[] = "MMResourceDB::isVolumeReserved";
    MMRowStatement st(zqRowLayout(static_cast<MMResource_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("VolumeId = %d AND LogicallyReleased = 0", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int count = 0;
    if (countRows(st, count, kOp) != 0)
        return -1;
    // Any matching row counts, so one reservation or several both give true.
    reserved = count > 0;
    return 0;
}

// Drive reservations of a master pool.

int MMResourceDB::getResCountByMasterPool(int masterPoolId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMResourceDB::getResCountByMasterPool";
    MMRowStatement st(zqRowLayout(static_cast<MMResource_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("MasterPoolId = %d AND DriveId > 0 AND LogicallyReleased = 0", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    if (countRows(st, rows, kOp) != 0)
        return -1;
    // count is assigned only after countRows succeeds, so it is unchanged on failure.
    count = rows;
    return 0;
}
