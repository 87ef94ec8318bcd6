/*
 * Reads a library's default spare group by ordering its regular spare groups by SpareGroupId and
 * reading one row.
 */
#include "tables/MMSpareGroupDB.h"

// ---- library description ----

int MMSpareGroupDB::getDefaultSpareGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran)
{
    static const char kOp[] = "MMSpareGroupDB::getDefaultSpareGrp";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("SpareGroupId");
    int rc = st.setWhere("LibraryId = %d AND SpareGroupType = %d", libraryId, MM_SPARE_GROUP_TYPE_REGULAR);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
