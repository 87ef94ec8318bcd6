/*
 * Implements the sub-store table class on MMRowStatement. Each method builds one statement over
 * the IdxSIDBSubStore row layout (or the backup-info layout), sets a formatted condition and
 * sometimes an ordering, then reads, counts, updates or deletes through it. Failures go to the
 * base class helpers, so every result is 0, or -1 with the error kept. Most list readers share
 * readSubStores, which orders by store and sub-store id. The single-row readers take the first row
 * in their order and then close the cursor. Removals and bulk updates treat an empty match as
 * success; single-row writes report it as no row.
 */
#include "tables/indexcache/IDXSIDBSubStoreDB.h"

#include "Db/Tbl/IdxSIDBStore.h"

namespace {

// Status value of a corrupted sub-store, shared by the corrupted-list queries and the percentage
// count.
constexpr int kStatusCorrupted = 1;

} // namespace

// A null where reads every sub-store; otherwise value fills the condition's one placeholder. No
// row is bound because readListOrNone builds the list. A setWhere failure code is not returned
// here but handed to readListOrNone with the statement, so that helper reports it.
int IDXSIDBSubStoreDB::readSubStores(const char* operation, IdxSIDBSubStore_t*& list, int& count, DBtran* tran,
                                     const char* where, int value)
{
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SIDBStoreId, SubStoreId");
    const int rc = where != nullptr ? st.setWhere(where, value) : 0;
    return readListOrNone(st, rc, list, count, operation);
}

// readPackedList builds the statement and calls the lambda to set its condition; first and second
// fill the placeholders in order. With a null where the lambda sets no condition, so every
// sub-store is read.
int IDXSIDBSubStoreDB::readSubStores(const char* operation, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran,
                                     const char* where, int first, int second)
{
    return readPackedList(rows, "SIDBStoreId, SubStoreId", operation, tran,
                          [&](MMRowStatement& st) { return where != nullptr ? st.setWhere(where, first, second) : 0; });
}

int IDXSIDBSubStoreDB::getList(MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran)
{
    return readSubStores("IDXSIDBSubStoreDB::getList", rows, tran, nullptr, 0, 0);
}

int IDXSIDBSubStoreDB::getListBySIDBStoreId(int storeId, int kelVaneId, MMPackedRows<IdxSIDBSubStore_t>& rows,
                                            DBtran* tran)
{
    return readSubStores("IDXSIDBSubStoreDB::getListBySIDBStoreId", rows, tran, "SIDBStoreId = %d AND KelVaneId = %d",
                         storeId, kelVaneId);
}

int IDXSIDBSubStoreDB::getCorruptedSubStoreForStore(int storeId, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran)
{
    return readSubStores("IDXSIDBSubStoreDB::getCorruptedSubStoreForStore", rows, tran,
                         "SIDBStoreId = %d AND Status = %d", storeId, kStatusCorrupted);
}

int IDXSIDBSubStoreDB::getActiveSubStoreListByHostClientId(int hostClientId, MMPackedRows<IdxSIDBSubStore_t>& rows,
                                                           DBtran* tran)
{
    // The active filter is passed as a bound 0 here, while the list variant writes InactiveMarker
    // = 0 into the text; both select the same rows.
    return readSubStores("IDXSIDBSubStoreDB::getActiveSubStoreListByHostClientId", rows, tran,
                         "ClientId = %d AND InactiveMarker = %d", hostClientId, 0);
}

int IDXSIDBSubStoreDB::getList(IdxSIDBSubStore_t*& list, int& count, DBtran* tran)
{
    return readSubStores("IDXSIDBSubStoreDB::getList", list, count, tran, nullptr, 0);
}

// The list form of readSubStores takes only one integer, so this two-integer condition builds its
// own statement here with the same ordering and the same hand-off to readListOrNone.
int IDXSIDBSubStoreDB::getListBySIDBStoreId(int storeId, int kelVaneId, IdxSIDBSubStore_t*& list, int& count,
                                            DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getListBySIDBStoreId";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SIDBStoreId, SubStoreId");
    const int rc = st.setWhere("SIDBStoreId = %d AND KelVaneId = %d", storeId, kelVaneId);
    return readListOrNone(st, rc, list, count, kOp);
}

// Built by hand for the same reason as getListBySIDBStoreId: the condition needs two integers, the
// store id and kStatusCorrupted.
int IDXSIDBSubStoreDB::getCorruptedSubStoreForStore(int storeId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getCorruptedSubStoreForStore";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SIDBStoreId, SubStoreId");
    const int rc = st.setWhere("SIDBStoreId = %d AND Status = %d", storeId, kStatusCorrupted);
    return readListOrNone(st, rc, list, count, kOp);
}

int IDXSIDBSubStoreDB::getListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran)
{
    return readSubStores("IDXSIDBSubStoreDB::getListByHostClientId", list, count, tran, "ClientId = %d", hostClientId);
}

int IDXSIDBSubStoreDB::getListByIdxAccessPathId(int idxAccessPathId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran)
{
    return readSubStores("IDXSIDBSubStoreDB::getListByIdxAccessPathId", list, count, tran, "IdxAccessPathId = %d",
                         idxAccessPathId);
}

int IDXSIDBSubStoreDB::getActiveSubStoreListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count,
                                                           DBtran* tran)
{
    return readSubStores("IDXSIDBSubStoreDB::getActiveSubStoreListByHostClientId", list, count, tran,
                         "ClientId = %d AND InactiveMarker = 0", hostClientId);
}

// The row is both the layout and the read target, so readOne fills it directly. With storeId 0 the
// store condition is dropped, and ordering by SIDBStoreId makes the lowest store win. For example,
// sub-store 2 existing under stores 5 and 9 yields store 5's row.
int IDXSIDBSubStoreDB::getInfo(int storeId, int subStoreId, int kelVaneId, IdxSIDBSubStore_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("SIDBStoreId");
    const int rc = storeId != 0
        ? st.setWhere("SIDBStoreId = %d AND SubStoreId = %d AND KelVaneId = %d", storeId, subStoreId, kelVaneId)
        : st.setWhere("SubStoreId = %d AND KelVaneId = %d", subStoreId, kelVaneId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    const int result = readOne(st, kOp);
    // Closed whatever readOne returned, since at most one row of a possibly larger result is
    // taken.
    st.closeCursor();
    return result;
}

int IDXSIDBSubStoreDB::updateSIDBSubStore(const IdxSIDBSubStore_t& row, int validFlags, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::updateSIDBSubStore";
    // on turns each flag into a literal 1 or 0 for its CASE WHEN, so a column is rewritten only
    // when its bit is set. IDX_SUBSTORE_STATUS drives four columns and IDX_SUBSTORE_JOURNAL seven.
    // For example, validFlags 0x2000 writes Status, ReconstructionLevel, MemDBTimeStamp and
    // CorruptionTime and leaves every other column as stored.
    const auto on = [validFlags](int bit) { return (validFlags & bit) != 0 ? 1 : 0; };
    // No row is bound: the values travel as format arguments, paired flag-then-value in the same
    // order as the placeholders.
    MMRowStatement st(zqRowLayout(&row), nullptr, tran);
    // The row's store and sub-store ids only select the target; they are never among the written
    // columns.
    int rc = st.setWhere("SIDBStoreId = %d AND SubStoreId = %d", row.SIDBStoreId, row.SubStoreId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // One statement: every column keeps its value unless its bit is set.
    rc = st.rowUpdate(
        "KelVaneId = CASE WHEN %d THEN %d ELSE KelVaneId END, "
        "IdxCacheId = CASE WHEN %d THEN %d ELSE IdxCacheId END, "
        "IdxAccessPathId = CASE WHEN %d THEN %d ELSE IdxAccessPathId END, "
        "ClientId = CASE WHEN %d THEN %d ELSE ClientId END, "
        "FirstBackupTime = CASE WHEN %d THEN %lld ELSE FirstBackupTime END, "
        "Flags = CASE WHEN %d THEN %d ELSE Flags END, "
        "TotalDataSizeBytes = CASE WHEN %d THEN %lld ELSE TotalDataSizeBytes END, "
        "InstancedDataSizeBytes = CASE WHEN %d THEN %lld ELSE InstancedDataSizeBytes END, "
        "Status = CASE WHEN %d THEN %d ELSE Status END, "
        "ReconstructionLevel = CASE WHEN %d THEN %d ELSE ReconstructionLevel END, "
        "MemDBTimeStamp = CASE WHEN %d THEN %d ELSE MemDBTimeStamp END, "
        "CorruptionTime = CASE WHEN %d THEN %d ELSE CorruptionTime END, "
        "LastAccessTime = CASE WHEN %d THEN %d ELSE LastAccessTime END, "
        "GroupNumber = CASE WHEN %d THEN %d ELSE GroupNumber END, "
        "Version = CASE WHEN %d THEN %d ELSE Version END, "
        "LastSnapTime = CASE WHEN %d THEN %d ELSE LastSnapTime END, "
        "SnapJobId = CASE WHEN %d THEN %d ELSE SnapJobId END, "
        "SIDBSnapPath = CASE WHEN %d THEN '%s' ELSE SIDBSnapPath END, "
        "CSGUID = CASE WHEN %d THEN '%s' ELSE CSGUID END, "
        "StartLogSeq = CASE WHEN %d THEN '%s' ELSE StartLogSeq END, "
        "LogSeq = CASE WHEN %d THEN '%s' ELSE LogSeq END, "
        "SnapLogSeq = CASE WHEN %d THEN '%s' ELSE SnapLogSeq END, "
        "PrimaryId = CASE WHEN %d THEN %lld ELSE PrimaryId END, "
        "ZeroRefBatch = CASE WHEN %d THEN %lld ELSE ZeroRefBatch END, "
        "MaxNumOfAFsInSecFile = CASE WHEN %d THEN %d ELSE MaxNumOfAFsInSecFile END, "
        "ExtendedFlags = CASE WHEN %d THEN %lld ELSE ExtendedFlags END, "
        "PageSize = CASE WHEN %d THEN %d ELSE PageSize END",
        on(IDX_SUBSTORE_KELVANE), row.KelVaneId, on(IDX_SUBSTORE_IDXCACHE), row.IdxCacheId, on(IDX_SUBSTORE_ACCESSPATH),
        row.IdxAccessPathId, on(IDX_SUBSTORE_CLIENT), row.ClientId, on(IDX_SUBSTORE_FIRSTBACKUPTIME),
        row.FirstBackupTime, on(IDX_SUBSTORE_FLAGS), row.Flags, on(IDX_SUBSTORE_TOTALDATASIZE), row.TotalDataSizeBytes,
        on(IDX_SUBSTORE_INSTANCEDDATASIZE), row.InstancedDataSizeBytes, on(IDX_SUBSTORE_STATUS), row.Status,
        on(IDX_SUBSTORE_STATUS), row.ReconstructionLevel, on(IDX_SUBSTORE_STATUS), row.MemDBTimeStamp,
        on(IDX_SUBSTORE_STATUS), row.CorruptionTime, on(IDX_SUBSTORE_LASTACCESSTIME), row.LastAccessTime,
        on(IDX_SUBSTORE_GROUPNUMBER), row.GroupNumber, on(IDX_SUBSTORE_VERSION), row.Version,
        on(IDX_SUBSTORE_LASTSNAPTIME), row.LastSnapTime, on(IDX_SUBSTORE_SNAPJOBID), row.SnapJobId,
        on(IDX_SUBSTORE_SNAPPATH), row.SIDBSnapPath, on(IDX_SUBSTORE_CSGUID), row.CSGUID, on(IDX_SUBSTORE_JOURNAL),
        row.StartLogSeq, on(IDX_SUBSTORE_JOURNAL), row.LogSeq, on(IDX_SUBSTORE_JOURNAL), row.SnapLogSeq,
        on(IDX_SUBSTORE_JOURNAL), row.PrimaryId, on(IDX_SUBSTORE_JOURNAL), row.ZeroRefBatch, on(IDX_SUBSTORE_JOURNAL),
        row.MaxNumOfAFsInSecFile, on(IDX_SUBSTORE_JOURNAL), row.ExtendedFlags, on(IDX_SUBSTORE_PAGESIZE), row.PageSize);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // A zero change count is reported through noRow, as a failure with database error 100.
    return st.getRowsChanged() > 0 ? 0 : noRow(kOp);
}

// The subquery finds the sub-store's current SnapJobId (0 through IFNULL when none matches), and
// backups of that job are excluded. Ordering by SnapTime, then SnapJobId, descending makes readOne
// take the latest remaining backup. For example, with backups of jobs 40, 55 and 61 in that time
// order and current job 61, job 55's row is returned.
int IDXSIDBSubStoreDB::getPreviousDDBBackupInfo(int storeId, int subStoreId, IdxSIDBSubStoreBackupInfo_t& row,
                                                DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getPreviousDDBBackupInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("SnapTime DESC, SnapJobId DESC");
    const int rc = st.setWhere("SIDBStoreId = %d AND SubStoreId = %d AND SnapJobId <> "
                               "(SELECT IFNULL(MAX(u.SnapJobId), 0) FROM IdxSIDBSubStore u "
                               "WHERE u.SIDBStoreId = %d AND u.SubStoreId = %d)",
                               storeId, subStoreId, storeId, subStoreId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    const int result = readOne(st, kOp);
    st.closeCursor();
    return result;
}

int IDXSIDBSubStoreDB::getPercentCorruptedSubStoresForStore(int storeId, int& percent, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getPercentCorruptedSubStoresForStore";
    // Both counts are limited to active sub-stores (InactiveMarker 0), so inactive corrupted ones
    // weigh in neither total.
    MMRowStatement all(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    int rc = all.setWhere("SIDBStoreId = %d AND InactiveMarker = 0", storeId);
    if (rc != 0)
        return whereFailed(all, rc, kOp);
    int total = 0;
    // countRows records its own failure, so only -1 is passed back, and percent stays untouched.
    if (countRows(all, total, kOp) != 0)
        return -1;
    MMRowStatement corrupted(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    rc = corrupted.setWhere("SIDBStoreId = %d AND InactiveMarker = 0 AND Status = %d", storeId, kStatusCorrupted);
    if (rc != 0)
        return whereFailed(corrupted, rc, kOp);
    int bad = 0;
    if (countRows(corrupted, bad, kOp) != 0)
        return -1;
    // The product is widened to long long before dividing, so bad * 100 cannot overflow int, and
    // the division rounds down. For example, 1 corrupted of 3 active gives 33. A total of 0 gives
    // 0 instead of dividing.
    percent = total > 0 ? static_cast<int>(static_cast<long long>(bad) * 100 / total) : 0;
    return 0;
}

int IDXSIDBSubStoreDB::removeAllOrphanSubStoresForStore(int storeId, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::removeAllOrphanSubStoresForStore";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    // NOT EXISTS makes the delete match only while no IdxSIDBStore row has this id. If store 12 is
    // still listed, none of its sub-stores are deleted and the call returns 0.
    int rc = st.setWhere("SIDBStoreId = %d AND NOT EXISTS (SELECT 1 FROM IdxSIDBStore s WHERE s.SIDBStoreId = %d)",
                         storeId, storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    // MM_DB_NO_ROW from the delete means nothing matched, which counts as success here; any other
    // non-zero code is a failure.
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}

int IDXSIDBSubStoreDB::removeAgedSubStoresForStore(int storeId, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::removeAgedSubStoresForStore";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    // Aged means any InactiveMarker other than 0, the complement of the active filter used by the
    // readers.
    int rc = st.setWhere("SIDBStoreId = %d AND InactiveMarker <> 0", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, kOp);
    return 0;
}

int IDXSIDBSubStoreDB::resetSIDBSubStoreSnapInfo(int storeId, int subStoreId, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::resetSIDBSubStoreSnapInfo";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    const int rc = st.setWhere("SIDBStoreId = %d AND SubStoreId = %d", storeId, subStoreId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // changedOrNoRow receives the update's code with the statement. It reports both a failed
    // update and one that changed no row, the latter as no such sub-store.
    return changedOrNoRow(st, st.rowUpdate("SnapJobId = 0, LastSnapTime = 0, SIDBSnapPath = '', CSGUID = ''"), kOp);
}

int IDXSIDBSubStoreDB::getOldestDDBSnapLog(int storeId, int subStoreId, std::string& logSeq, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::getOldestDDBSnapLog";
    IdxSIDBSubStoreBackupInfo_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ascending SnapTime, then SnapJobId, so the first row read is the oldest backup.
    st.setOrderBy("SnapTime, SnapJobId");
    const int rc = st.setWhere("SIDBStoreId = %d AND SubStoreId = %d", storeId, subStoreId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    const int result = readOne(st, kOp);
    st.closeCursor();
    if (result != 0) {
        // Only a no-row outcome becomes success. The kept error is cleared with resetError and
        // logSeq emptied, so an empty logSeq stands for no backup. Any other failure returns -1
        // with logSeq unchanged.
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        resetError();
        logSeq.clear();
        return 0;
    }
    logSeq = row.SnapLogSeq;
    return 0;
}

int IDXSIDBSubStoreDB::setLastSnapTime(int storeId, int subStoreId, int snapTime, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::setLastSnapTime";
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    // subStoreId 0 widens the condition to every sub-store of the store.
    const int rc = subStoreId != 0 ? st.setWhere("SIDBStoreId = %d AND SubStoreId = %d", storeId, subStoreId)
                                   : st.setWhere("SIDBStoreId = %d", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    const int written = st.rowUpdate("LastSnapTime = %d", snapTime);
    // Only the single-sub-store form checks the change count. The store-wide form succeeds
    // whenever the update itself does, so a store without sub-stores returns 0.
    if (subStoreId != 0)
        return changedOrNoRow(st, written, kOp);
    return written == 0 ? 0 : dbFailed(st, written, kOp);
}

int IDXSIDBSubStoreDB::setLastSnapTimeForSubStores(const std::list<int>& subStoreIds, int kelVaneId, int snapTime,
                                                   long long jobId, DBtran* tran, const char* logSeq)
{
    static const char kOp[] = "IDXSIDBSubStoreDB::setLastSnapTimeForSubStores";
    // An empty list returns before any statement is built, so the IN list is never empty.
    if (subStoreIds.empty())
        return 0;
    std::string ids = "(";
    // Every id is checked while the text is built and before any statement exists, so one id below
    // 1 aborts the whole call with nothing written. The size test puts a comma before every id but
    // the first. For example, ids 3, 7, 12 give the text (3,7,12).
    for (int id : subStoreIds) {
        if (id < 1)
            return badArgument(kOp, "sub-store id");
        if (ids.size() > 1)
            ids += ',';
        ids += std::to_string(id);
    }
    ids += ')';
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)), nullptr, tran);
    // The id list is taken apart into bound numbers by the layer.
    int rc = st.setWhere("KelVaneId = %d AND SubStoreId IN %s", kelVaneId, ids.c_str());
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // A null logSeq is written as an empty sequence. The change count is not checked, so ids
    // without a row are no failure.
    rc = st.rowUpdate("LastSnapTime = %d, SnapJobId = %lld, SnapLogSeq = '%s'", snapTime, jobId,
                      logSeq != nullptr ? logSeq : "");
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}
