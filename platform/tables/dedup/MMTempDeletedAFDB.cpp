/*
 * Deletes all MMTempDeletedAF entries of one deduplication store in one statement; a store with no
 * entries returns 0, since the no-row code is let through.
 */
#include "tables/dedup/MMTempDeletedAFDB.h"

int MMTempDeletedAFDB::removeDeletedAF(int storeId, DBtran* tran)
{
    static const char kOp[] = "MMTempDeletedAFDB::removeDeletedAF";
    MMRowStatement st(zqRowLayout(static_cast<const MMTempDeletedAF_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("SIDBStoreId = %d", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}
