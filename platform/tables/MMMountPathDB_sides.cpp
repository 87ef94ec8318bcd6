// Mount path of a media side.
#include "tables/MMMountPathDB.h"

int MMMountPathDB::getInfoBySideId(int mediaSideId, MMMountPath_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMountPathDB::getInfoBySideId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by MountPathId fixes which row is read when a media side has more than one mount
    // path.
    st.setOrderBy("MountPathId");
    int rc = st.setWhere("MediaSideId = %d", mediaSideId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
