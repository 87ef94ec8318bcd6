/*
 * Lists deduplication sub-stores by the media agent that serves them and deletes sub-stores and
 * stores in the steps a deconfiguration takes. A sub-store delete drops only rows that are
 * orphaned (their store row gone) or aged (InactiveMarker not 0). The store delete drops a store
 * only once no sub-store row names it, so the sub-stores must be removed first for the store to
 * go. A delete that matches nothing returns 0.
 */
#include "tables/IDXSIDBStoreDB.h"

namespace {

// A list read for which no row is no failure.
int listOrEmpty(MMTableBase& table, int rc)
{
    // rc is the result of readList. A nonzero rc with any database error other than no-row becomes
    // -1; a no-row error is reset so that the empty list counts as success.
    if (rc == 0)
        return 0;
    if (table.getDBError() != MM_DB_NO_ROW)
        return -1;
    table.resetError();
    return 0;
}

} // namespace

int IDXSIDBSubStoreDB::getListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getListByHostClientId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    // Ordered by store, then sub-store, so the sub-stores of one store come together.
    st.setOrderBy("SIDBStoreId, SubStoreId");
    int rc = st.setWhere("ClientId = %d", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return listOrEmpty(*this, readList(st, list, count, kOp));
}

int IDXSIDBSubStoreDB::getActiveSubStoreListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count,
                                                           DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getActiveSubStoreListByHostClientId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SIDBStoreId, SubStoreId");
    int rc = st.setWhere("ClientId = %d AND InactiveMarker = 0", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return listOrEmpty(*this, readList(st, list, count, kOp));
}

int IDXSIDBSubStoreDB::removeAllOrphanSubStoresForStore(int storeId, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::removeAllOrphanSubStoresForStore";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    // storeId is passed twice, once for each %d. The outer filter picks the store's sub-stores,
    // and the subquery keeps them only when IdxSIDBStore has no row for that store.
    int rc = st.setWhere("SIDBStoreId = %d AND NOT EXISTS (SELECT 1 FROM IdxSIDBStore s WHERE s.SIDBStoreId = %d)",
                         storeId, storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}

int IDXSIDBSubStoreDB::removeAgedSubStoresForStore(int storeId, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::removeAgedSubStoresForStore";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("SIDBStoreId = %d AND InactiveMarker <> 0", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}

int IDXSIDBStoreDB::removeStoreWithoutSubStores(int storeId, DBtran* tran, const char* operation)
{
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBStore_t*>(nullptr)), nullptr, tran);
    // Example: once removeAgedSubStoresForStore(7) has deleted store 7's inactive sub-stores, this
    // deletes store 7 if none is left. If an active sub-store remains, the filter matches nothing
    // and the call still returns 0.
    int rc = st.setWhere("SIDBStoreId = %d AND NOT EXISTS (SELECT 1 FROM IdxSIDBSubStore u WHERE u.SIDBStoreId = %d)",
                         storeId, storeId);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    rc = st.rowDelete();
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, operation);
    return 0;
}

int IDXSIDBStoreDB::removeOrphanIdxSIDBStore(int storeId, DBtran* tran)
{
    return removeStoreWithoutSubStores(storeId, tran, "IDXSIDBStoreDB::removeOrphanIdxSIDBStore");
}

int IDXSIDBStoreDB::removeAgedIdxSIDBStore(int storeId, DBtran* tran)
{
    return removeStoreWithoutSubStores(storeId, tran, "IDXSIDBStoreDB::removeAgedIdxSIDBStore");
}
