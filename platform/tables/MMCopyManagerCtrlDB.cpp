/*
 * Reads every copy manager control row, unfiltered, into a list in copyMgrCtrlId order.
 */
#include "tables/MMCopyManagerCtrlDB.h"

int MMCopyManagerCtrlDB::getList(MMCopyManagerCtrl_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCopyManagerCtrlDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyManagerCtrl_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("copyMgrCtrlId");
    return readList(st, list, count, kOp);
}
