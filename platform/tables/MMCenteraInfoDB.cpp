/*
 * Finds the Centera device linked to a mount path through MMMountPathToStorageDevice. The order by
 * CenteraId fixes which row comes first when several devices are linked.
 */
#include "tables/MMCenteraInfoDB.h"

int MMCenteraInfoDB::getInfoByMountPath(int mountPathId, MMCenteraInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMCenteraInfoDB::getInfoByMountPath";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("CenteraId");
    int rc = st.setWhere("CenteraId IN (SELECT DeviceId FROM MMMountPathToStorageDevice WHERE MountPathId = %d)",
                         mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
