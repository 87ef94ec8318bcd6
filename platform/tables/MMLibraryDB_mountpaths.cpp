// Library of a mount path.
#include "tables/MMLibraryDB.h"

int MMLibraryDB::getInfoByMountPathId(int mountPathId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByMountPathId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The mount path's LibraryId selects the library; an unknown mount path id matches no library,
    // so readOne fails with no row.
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMMountPath WHERE MountPathId = %d)", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
