/*
 * Lists every library vendor and model row, ordered by vendor then model, with no filter set.
 */
#include "tables/libraries/MMLibraryVendorInfoDB.h"

int MMLibraryVendorInfoDB::getList(MMLibraryVendorInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryVendorInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMLibraryVendorInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("vendor, model");
    return readListOrNone(st, 0, list, count, kOp);
}
