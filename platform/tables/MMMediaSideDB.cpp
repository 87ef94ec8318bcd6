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
