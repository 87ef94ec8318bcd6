#include "tables/MMMiscDB.h"

// ---- replica copies of snapshot copies ----

int MMMiscDB::getSnapCopyId(int snapCopyId, int& replicaCopyId, int& isActive, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getSnapCopyId";
    ArchGroupCopy_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("id");
    const int rc = st.setWhere("isSnapCopy = 1 AND sourceCopyId = %d", snapCopyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readOne(st, kOp) != 0)
        return getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : -1;
    replicaCopyId = row.id;
    isActive = row.isActive;
    return 0;
}
