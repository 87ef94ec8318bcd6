/*
 * Reads the whole drive vendor info table as one list, ordered by vendor and then model, through
 * readListOrNone.
 */
#include "tables/drives/MMDriveVendorInfoDB.h"

int MMDriveVendorInfoDB::getList(MMDriveVendorInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDriveVendorInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMDriveVendorInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("vendor, model");
    return readListOrNone(st, 0, list, count, kOp);
}
