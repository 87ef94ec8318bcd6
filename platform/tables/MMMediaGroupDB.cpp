/*
 * Reads the media group named by a volume's MMVolume row, as one row through readOne.
 */
#include "tables/MMMediaGroupDB.h"

int MMMediaGroupDB::getInfoByVolId(int volumeId, MMMediaGroup_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaGroupDB::getInfoByVolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // A volume without an MMVolume row matches nothing, and readOne reports no row.
    int rc = st.setWhere("MediaGroupId IN (SELECT MediaGroupId FROM MMVolume WHERE VolumeId = %d)", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
