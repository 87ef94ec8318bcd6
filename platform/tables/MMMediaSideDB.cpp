/*
 * Reads MMMediaSide rows: one side by its id through readOne, or the sides of a volume's medium
 * through readList, where an empty result is turned into 0.
 */
#include "tables/MMMediaSideDB.h"

int MMMediaSideDB::getInfo(int mediaSideId, MMMediaSide_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaSideDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MediaSideId = %d", mediaSideId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Sides of a volume.

int MMMediaSideDB::getListByVolId(int volumeId, MMMediaSide_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaSideDB::getListByVolId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMMediaSide_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaSideId");
    // MediaId > 0 keeps a volume whose MediaId is 0 or negative from matching any side; that case
    // ends in the no-row path below and returns 0.
    int rc = st.setWhere("MediaId IN (SELECT MediaId FROM MMVolume WHERE VolumeId = %d AND MediaId > 0)", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // Only MM_DB_NO_ROW is forgiven; any other read error stays kept and gives -1.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
