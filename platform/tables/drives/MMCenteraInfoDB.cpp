/*
 * Reads the MMCenteraInfo devices: one device by its mount path, all devices as a list or a
 * counted stream, and the device ids for many mount paths in a single query.
 */
#include "tables/drives/MMCenteraInfoDB.h"

int MMCenteraInfoDB::getInfoByMountPath(int mountPathId, MMCenteraInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMCenteraInfoDB::getInfoByMountPath";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("CenteraId");
    // The subquery takes the device ids linked to the mount path. Sorting by CenteraId makes
    // readOne return the lowest: with devices 8 and 3 linked, device 3 is returned.
    int rc = st.setWhere("CenteraId IN (SELECT DeviceId FROM MMMountPathToStorageDevice WHERE MountPathId = %d)",
                         mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- device list ----

int MMCenteraInfoDB::getList(MMCenteraInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCenteraInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCenteraInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("CenteraId");
    return readList(st, list, count, kOp);
}

int MMCenteraInfoDB::getCountedList(const MMListBegin& begin, const MMListEach<MMCenteraInfo_t>& each, DBtran* tran)
{
    static const char kOp[] = "MMCenteraInfoDB::getList";
    MMCenteraInfo_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("CenteraId");
    return readCounted(st, row, begin, each, kOp, tran);
}

int MMCenteraInfoDB::getIdsByMountPaths(const std::vector<long long>& mountPathIds,
                                        const std::function<void(int mountPathId, int centeraId)>& each, DBtran* tran)
{
    // Built once. The mount path ids are bound as parameter ?1 through zq_inlist, and the inner
    // joins drop mount paths with no link and linked devices with no MMCenteraInfo row. The
    // columns are named first and second in the order that each receives them.
    static const std::string query = "SELECT sd.MountPathId AS first, ce.CenteraId AS second FROM zq_inlist(?1) k"
                                     " JOIN MMMountPathToStorageDevice sd ON sd.MountPathId = k.value"
                                     " JOIN \"MMCenteraInfo\" ce ON ce.CenteraId = sd.DeviceId";
    return readIdPairsByKeys("MMCenteraInfo", query, mountPathIds, each, "MMCenteraInfoDB::getIdsByMountPaths", tran);
}
