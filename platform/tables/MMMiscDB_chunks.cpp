// Bad chunks recorded for deduplication stores and archive files marked for
// recopy on a copy.
#include "tables/MMMiscDB.h"

// Pages through a store's bad chunks: chunkId is the last chunk id of the previous page, so
// passing the highest id returned asks for the next page.
int MMMiscDB::getBadChunkInfoListForStore(int storeId, int maxRecords, int timeStamp, unsigned long long chunkId,
                                          MMBadChunk_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getBadChunkInfoListForStore";
    MMRowStatement st(zqRowLayout(static_cast<const MMBadChunk_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("chunkId");
    // A chunk id beyond the column's range selects nothing.
    const long long after = chunkId > 0x7fffffffffffffffULL ? 0x7fffffffffffffffLL : static_cast<long long>(chunkId);
    // The limit applies in the subquery to the chunk ids it picks, and the outer filter then
    // returns every row of this store with those ids, ordered by chunkId. Example: chunkId 10,
    // maxRecords 2 and qualifying ids 11, 12 and 15 give ids 11 and 12. A maxRecords of 0 or less
    // becomes LIMIT -1.
    const int rc = st.setWhere("SIDBStoreId = %d AND chunkId IN (SELECT b.chunkId FROM MMBadChunk b "
                               "WHERE b.SIDBStoreId = %d AND b.chunkId > %lld AND b.reportTime >= %d "
                               "ORDER BY b.chunkId LIMIT %d)",
                               storeId, storeId, after, timeStamp, maxRecords > 0 ? maxRecords : -1);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMMiscDB::getAFsToRecopyForCopy(int copyId, ArchFileToRecopy_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getAFsToRecopyForCopy";
    MMRowStatement st(zqRowLayout(static_cast<const ArchFileToRecopy_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("archFileId");
    const int rc = st.setWhere("copyId = %d", copyId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMMiscDB::clearAFsToRecopyInfoForCopy(int copyId, int markTime, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::clearAFsToRecopyInfoForCopy";
    MMRowStatement st(zqRowLayout(static_cast<const ArchFileToRecopy_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("copyId = %d AND markTime <= %d", copyId, markTime);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    // A delete that matches no mark reports MM_DB_NO_ROW, which counts as success here.
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}
