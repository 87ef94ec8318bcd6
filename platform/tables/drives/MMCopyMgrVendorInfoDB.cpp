/*
 * Reads every copy manager vendor row as one list, sorted by vendor and then model.
 */
#include "tables/drives/MMCopyMgrVendorInfoDB.h"

int MMCopyMgrVendorInfoDB::getList(MMCopyMgrVendorInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCopyMgrVendorInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyMgrVendorInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("vendor, model");
    // No where clause is set, so there is no setWhere result to check, and 0 is passed as the
    // clause status that readListOrNone takes.
    return readListOrNone(st, 0, list, count, kOp);
}
