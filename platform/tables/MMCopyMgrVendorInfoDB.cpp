/*
 * Reads every copy manager vendor row, sorted by vendor and then model, through readListOrNone
 * rather than readList.
 */
#include "tables/MMCopyMgrVendorInfoDB.h"

int MMCopyMgrVendorInfoDB::getList(MMCopyMgrVendorInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCopyMgrVendorInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyMgrVendorInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("vendor, model");
    return readListOrNone(st, list, count, kOp);
}
