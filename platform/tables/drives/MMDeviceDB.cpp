/*
 * Reads storage device rows in four ways: the device behind a mount path, found through the link
 * table MMMountPathToStorageDevice; all devices as an array or as packed rows; the device of an
 * SNR partition; and mount path and device id pairs for many mount paths in one query. The
 * single-row lookups go through readOne on a filtered MMRowStatement. The bulk reads hand building
 * the statement to readPackedList or readIdPairsByKeys.
 */
#include "tables/drives/MMDeviceDB.h"

int MMDeviceDB::getInfoByMountPath(int mountPathId, MMDevice_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDeviceDB::getInfoByMountPath";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The subquery turns the mount path into device ids through the link table. A mount path with
    // no link gives an empty IN list and so no row.
    int rc = st.setWhere("deviceId IN (SELECT DeviceId FROM MMMountPathToStorageDevice WHERE MountPathId = %d)",
                         mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- device lists, SNR partitions ----

int MMDeviceDB::getList(MMDevice_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDeviceDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMDevice_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("deviceId");
    return readList(st, list, count, kOp);
}

int MMDeviceDB::getList(MMPackedRows<MMDevice_t>& rows, DBtran* tran)
{
    // readPackedList builds its own statement ordered by deviceId and keeps only the columns
    // chosen in rows.
    return readPackedList(rows, "deviceId", "MMDeviceDB::getList", tran);
}

int MMDeviceDB::getInfoBySNRPartitionId(int partitionId, MMDevice_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDeviceDB::getInfoBySNRPartitionId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The partition id is matched against deviceNumber4, and ordering by deviceId makes readOne
    // keep the lowest device when several carry the partition.
    st.setOrderBy("deviceId");
    int rc = st.setWhere("deviceNumber4 = %d", partitionId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDeviceDB::getIdsByMountPaths(const std::vector<long long>& mountPathIds,
                                   const std::function<void(int mountPathId, int deviceId)>& each, DBtran* tran)
{
    // zq_inlist(?1) turns the bound id list into rows with a value column. The joins keep only
    // mount paths that have a link and an existing device row, giving one pair, first and second,
    // per link, for readIdPairsByKeys to pass to each. The query is built once, on the first call.
    static const std::string query = "SELECT sd.MountPathId AS first, dv.deviceId AS second FROM zq_inlist(?1) k"
                                     " JOIN MMMountPathToStorageDevice sd ON sd.MountPathId = k.value"
                                     " JOIN \"MMDevice\" dv ON dv.deviceId = sd.DeviceId";
    return readIdPairsByKeys("MMDevice", query, mountPathIds, each, "MMDeviceDB::getIdsByMountPaths", tran);
}
