// MMMediaDB: media of mount paths.
#include "tables/MMMediaDB.h"

int MMMediaDB::getInfoByMountPathId(int mountPathId, MMMedia_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getInfoByMountPathId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by MediaId makes readOne keep the lowest media id if the subquery yields more than
    // one medium.
    st.setOrderBy("MediaId");
    // IN, rather than '=', lets a subquery that yields several media still run instead of failing.
    int rc = st.setWhere("MediaId IN (SELECT s.MediaId FROM MMMediaSide s JOIN MMMountPath p"
                         " ON p.MediaSideId = s.MediaSideId WHERE p.MountPathId = %d)",
                         mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
