/*
 * Reads the storage device a mount path lies on, taking the device id from
 * MMMountPathToStorageDevice with a subquery.
 */
#include "tables/MMDeviceDB.h"

int MMDeviceDB::getInfoByMountPath(int mountPathId, MMDevice_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDeviceDB::getInfoByMountPath";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("deviceId IN (SELECT DeviceId FROM MMMountPathToStorageDevice WHERE MountPathId = %d)",
                         mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
