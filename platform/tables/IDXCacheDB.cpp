/*
 * Reads and removes index cache rows, and removes index pool rows. Each method builds one
 * MMRowStatement over its table's row layout, narrows it with a where clause on the key, and hands
 * the outcome to the MMTableBase helpers, which record any failure under the method's name.
 */
#include "tables/IDXCacheDB.h"

int IDXCacheDB::getInfo(int idxCacheId, IdxCache_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXCacheDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("idxCacheId = %d", idxCacheId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int IDXCacheDB::getListOfIndexCacheForPool(int idxPoolId, IdxCache_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "IDXCacheDB::getListOfIndexCacheForPool";
    // Cleared first, so a failure in the where clause returns a null list with count 0.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const IdxCache_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("idxCacheId");
    int rc = st.setWhere("idxPoolId = %d", idxPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // Only a no-row outcome becomes success. The recorded error is reset so that a pool with no
    // caches does not read as a failure afterwards.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

int IDXCacheDB::removeIDXCache(int idxCacheId, DBtran* tran)
{
    static const char kOp[] = "IDXCacheDB::removeIDXCache";
    return deleteKeyedRow(zqRowLayout(static_cast<const IdxCache_t*>(nullptr)), "idxCacheId", idxCacheId, kOp, tran);
}

int IDXPoolDB::removeIDXPool(int idxPoolId, DBtran* tran)
{
    static const char kOp[] = "IDXPoolDB::removeIDXPool";
    return deleteKeyedRow(zqRowLayout(static_cast<const IdxPool_t*>(nullptr)), "idxPoolId", idxPoolId, kOp, tran);
}
