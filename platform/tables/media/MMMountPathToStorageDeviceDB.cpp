/*
 * Reads the first storage-device link of a mount path.
 */
#include "tables/media/MMMountPathToStorageDeviceDB.h"

int MMMountPathToStorageDeviceDB::getInfoByMountPath(int mountPathId, MMMountPathToStorageDevice_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMountPathToStorageDeviceDB::getInfoByMountPath";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by id makes readOne take the lowest link id when several are linked.
    st.setOrderBy("id");
    int rc = st.setWhere("MountPathId = %d", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
