#include "tables/MMResourceDB.h"

int MMResourceDB::isVolumeReserved(int volumeId, bool& reserved, DBtran* tran)
{
    static const char kOp[] = "MMResourceDB::isVolumeReserved";
    MMRowStatement st(zqRowLayout(static_cast<MMResource_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("VolumeId = %d AND LogicallyReleased = 0", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int error = 0;
    const int count = st.getRowsInTable(error, true);
    if (count < 0)
        return dbFailed(st, error, kOp);
    reserved = count > 0;
    return 0;
}
