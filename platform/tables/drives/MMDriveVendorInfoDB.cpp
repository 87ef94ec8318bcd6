#include "tables/drives/MMDriveVendorInfoDB.h"

int MMDriveVendorInfoDB::getList(MMDriveVendorInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveVendorInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMDriveVendorInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("vendor, model");
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
