/*
 * Reads every copy manager row as one list, in copy manager id order, through the list reader of
 * MMTableBase.
 */
#include "tables/drives/MMCopyManagerDB.h"

int MMCopyManagerDB::getList(MMCopyManager_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCopyManagerDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyManager_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("copyManagerId");
    return readList(st, list, count, kOp);
}
