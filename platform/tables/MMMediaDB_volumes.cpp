// Media of a volume.
#include "tables/MMMediaDB.h"

int MMMediaDB::getListByVolId(int volumeId, MMMedia_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getListByVolId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMMedia_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId");
    int rc = st.setWhere("MediaId IN (SELECT MediaId FROM MMVolume WHERE VolumeId = %d)", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // On error 100 (no medium for the volume), resetError clears the kept error and the call
    // returns 0 with the null list and count 0 set above. Any other error stays kept and gives -1.
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
