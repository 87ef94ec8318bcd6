#include "tables/drives/MMCopyMgrVendorInfoDB.h"

int MMCopyMgrVendorInfoDB::getList(MMCopyMgrVendorInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCopyMgrVendorInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCopyMgrVendorInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("vendor, model");
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
