// Media type of a media side.
#include "tables/MMMediaTypeDB.h"

int MMMediaTypeDB::getInfoBySideId(int mediaSideId, MMMediaType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getInfoBySideId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The chain runs from side to medium to media type. If no medium joins the side, nothing
    // matches and readOne reports no row.
    int rc = st.setWhere("MediaTypeId IN (SELECT MMMedia.MediaTypeId FROM MMMedia JOIN MMMediaSide "
                         "ON MMMediaSide.MediaId = MMMedia.MediaId WHERE MMMediaSide.MediaSideId = %d)",
                         mediaSideId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
