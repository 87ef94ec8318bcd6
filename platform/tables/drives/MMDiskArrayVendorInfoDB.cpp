/*
 * Reads every disk array vendor row as one list in vendor id order, through the list reader of
 * MMTableBase.
 */
#include "tables/drives/MMDiskArrayVendorInfoDB.h"

int MMDiskArrayVendorInfoDB::getList(MMDiskArrayVendorInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDiskArrayVendorInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMDiskArrayVendorInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("vendorId");
    return readList(st, list, count, kOp);
}
