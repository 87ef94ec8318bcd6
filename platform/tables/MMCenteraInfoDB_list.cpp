/*
 * Reads every Centera device in CenteraId order. A no-row result is passed back as it is, not
 * turned into an empty success.
 */
#include "tables/MMCenteraInfoDB.h"

// ---- device list ----

int MMCenteraInfoDB::getList(MMCenteraInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCenteraInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCenteraInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("CenteraId");
    return readList(st, list, count, kOp);
}
