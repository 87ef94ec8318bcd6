/*
 * Reads and writes deduplication database store rows (IdxSIDBStore) and their maintenance rows
 * (IdxSIDBMaintenance). The list readers share readStores, which orders by SIDBStoreId and adds an
 * optional one-value filter. The single-row readers bind the statement to the caller's row, so a
 * match fills that row. Maintenance state lives in its own table keyed by SIDBStoreId: reading
 * treats a missing row as not in maintenance, and setting it updates the row, or inserts one when
 * no row changed, then reports the change as a store entity. The two removers share one
 * conditional delete that spares stores that still have sub-stores.
 */
#include "tables/indexcache/IDXSIDBStoreDB.h"

#include "Db/Platform/IdxSIDBMaintenance.h"

#include <ctime>

namespace {

// The entity type that SetMaintenanceStatus writes into each change entry for a store.
constexpr int kEntityStore = 3;

} // namespace

int IDXSIDBStoreDB::readStores(const char* operation, IdxSIDBStore_t*& list, int& count, DBtran* tran,
                               const char* where, int value)
{
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBStore_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SIDBStoreId");
    // With no filter, every store is read and value is ignored, which is why getList passes 0; rc
    // is then 0, so readListOrNone sees no where failure.
    const int rc = where != nullptr ? st.setWhere(where, value) : 0;
    return readListOrNone(st, rc, list, count, operation);
}

int IDXSIDBStoreDB::getList(IdxSIDBStore_t*& list, int& count, DBtran* tran)
{
    return readStores("IDXSIDBStoreDB::getList", list, count, tran, nullptr, 0);
}

int IDXSIDBStoreDB::getListByKelVaneId(int kelVaneId, IdxSIDBStore_t*& list, int& count, DBtran* tran)
{
    return readStores("IDXSIDBStoreDB::getListByKelVaneId", list, count, tran, "KelVaneId = %d", kelVaneId);
}

int IDXSIDBStoreDB::getListByIdxCacheId(int idxCacheId, IdxSIDBStore_t*& list, int& count, DBtran* tran)
{
    return readStores("IDXSIDBStoreDB::getListByIdxCacheId", list, count, tran, "IdxCacheId = %d", idxCacheId);
}

int IDXSIDBStoreDB::getListByIdxAccessPathId(int idxAccessPathId, IdxSIDBStore_t*& list, int& count, DBtran* tran)
{
    return readStores("IDXSIDBStoreDB::getListByIdxAccessPathId", list, count, tran, "IdxAccessPathId = %d",
                      idxAccessPathId);
}

int IDXSIDBStoreDB::getListByHostClientId(int hostClientId, IdxSIDBStore_t*& list, int& count, DBtran* tran)
{
    // The host id is matched against the ClientId column.
    return readStores("IDXSIDBStoreDB::getListByHostClientId", list, count, tran, "ClientId = %d", hostClientId);
}

int IDXSIDBStoreDB::getInfo(int storeId, IdxSIDBStore_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBStoreDB::getInfo";
    // The statement is bound to row, so a match read by readOne fills the caller's row; a setWhere
    // failure is reported before any read.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    const int rc = st.setWhere("SIDBStoreId = %d", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int IDXSIDBStoreDB::getInfoByStoreIdAndKelVaneId(int storeId, int kelVaneId, IdxSIDBStore_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBStoreDB::getInfoByStoreIdAndKelVaneId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Both keys must match, so a store id under another KelVaneId gives no row.
    const int rc = st.setWhere("SIDBStoreId = %d AND KelVaneId = %d", storeId, kelVaneId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int IDXSIDBStoreDB::getActiveSIDBStoreInfoForCopy(int copyId, IdxSIDBStore_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBStoreDB::getActiveSIDBStoreInfoForCopy";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The subquery takes the store id of the archGroupCopy row whose id is copyId. When there is
    // no such copy, or the copy has no store id, the comparison is with NULL and no store matches.
    const int rc = st.setWhere("SIDBStoreId = (SELECT c.SIDBStoreId FROM archGroupCopy c WHERE c.id = %d)", copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int IDXSIDBStoreDB::updateSIDBStoreRow(const IdxSIDBStore_t& r, DBtran* tran)
{
    // Every column except the key is written from r in one statement keyed by r.SIDBStoreId. The
    // name and alias go in as N-prefixed strings and the snap path as a plain one. The %lld fields
    // need 64-bit values, so each field's type must match its format.
    return updateKeyedRow(
        zqRowLayout(&r), "SIDBStoreId", r.SIDBStoreId, "IDXSIDBStoreDB::updateSIDBStoreRow", tran,
        [&r](MMRowStatement& st) {
            return st.rowUpdate(
                "SIDBStoreName = N'%s', SIDBStoreAliasName = N'%s', KelVaneId = %d, IdxCacheId = %d, "
                "IdxAccessPathId = %d, ClientId = %d, FirstBackupTime = %lld, MinObjSizeKB = %lld, "
                "oldestEligibleObjArchiveTime = %lld, SignatureType = %d, flags = %d, TotalDataSizeBytes = %lld, "
                "InstancedDataSizeBytes = %lld, Status = %d, LastAccessTime = %d, CreatedTime = %d, "
                "SealedTime = %d, origCCSIDBStoreId = %d, Version = %d, SIDBSnapPath = '%s', LastSnapTime = %d, "
                "LastRecoveryTime = %d, SealedReason = %d, SIDBSiloedTime = %d, SIDBSiloStatus = %d, "
                "SIDBSiloJobId = %d, SubStoreCount = %d, MaxAllowedConnections = %d, MaxNumOfAFsInSecFile = %d, "
                "LastDDBVerificationTime = %lld, LastDataVerificationTime = %lld, DedupFactor = %d, "
                "AppTypeGroupId = %d, ExtendedFlags = %lld, FullReason = %d, FullTime = %lld, SIDBGroupId = %d, "
                "LastQuickDDBVerificationTime = %lld",
                r.SIDBStoreName, r.SIDBStoreAliasName, r.KelVaneId, r.IdxCacheId, r.IdxAccessPathId, r.ClientId,
                r.FirstBackupTime, r.MinObjSizeKB, r.oldestEligibleObjArchiveTime, r.SignatureType, r.flags,
                r.TotalDataSizeBytes, r.InstancedDataSizeBytes, r.Status, r.LastAccessTime, r.CreatedTime, r.SealedTime,
                r.origCCSIDBStoreId, r.Version, r.SIDBSnapPath, r.LastSnapTime, r.LastRecoveryTime, r.SealedReason,
                r.SIDBSiloedTime, r.SIDBSiloStatus, r.SIDBSiloJobId, r.SubStoreCount, r.MaxAllowedConnections,
                r.MaxNumOfAFsInSecFile, r.LastDDBVerificationTime, r.LastDataVerificationTime, r.DedupFactor,
                r.AppTypeGroupId, r.ExtendedFlags, r.FullReason, r.FullTime, r.SIDBGroupId,
                r.LastQuickDDBVerificationTime);
        });
}

int IDXSIDBStoreDB::setSIDBStatus(int storeId, int status, DBtran* tran)
{
    return setColumnByKey(zqRowLayout(static_cast<const IdxSIDBStore_t*>(nullptr)), "SIDBStoreId", storeId, "Status",
                          status, "IDXSIDBStoreDB::setSIDBStatus", tran);
}

int IDXSIDBStoreDB::setLastSnapTime(int storeId, int snapTime, DBtran* tran)
{
    return setColumnByKey(zqRowLayout(static_cast<const IdxSIDBStore_t*>(nullptr)), "SIDBStoreId", storeId,
                          "LastSnapTime", snapTime, "IDXSIDBStoreDB::setLastSnapTime", tran);
}

int IDXSIDBStoreDB::GetMaintenanceStatus(int storeId, bool& inMaintenance, int& reason, std::string& reasonText,
                                         DBtran* tran)
{
    static const char kOp[] = "IDXSIDBStoreDB::GetMaintenanceStatus";
    IdxSIDBMaintenance_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    const int rc = st.setWhere("SIDBStoreId = %d", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // A missing maintenance row is not a failure: the error is cleared, and the store reads as out
    // of maintenance with reason 0. Any other read error returns -1 and leaves the outputs
    // untouched.
    if (readOne(st, kOp) != 0) {
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        resetError();
        row.MaintenanceStatus = 0;
        row.MaintenanceReason = 0;
    }
    // Only the IDX_SIDB_IN_MAINTENANCE bit is tested, so other status bits do not affect
    // inMaintenance.
    inMaintenance = (row.MaintenanceStatus & IDX_SIDB_IN_MAINTENANCE) != 0;
    reason = row.MaintenanceReason;
    reasonText.clear();
    // Reason 0 leaves reasonText empty. A nonzero reason with no description, meaning any reason
    // other than IDX_SIDB_MAINT_REASON_LAST_ACCESS_MISMATCH, becomes "Unknown".
    if (reason != 0 && !GetMaintenanceReasonDesc(reason, reasonText))
        reasonText = "Unknown";
    return 0;
}

int IDXSIDBStoreDB::SetMaintenanceStatus(int storeId, bool set, bool byService, int reason, DBtran* tran,
                                         std::list<MMDDBSetMaintenanceStatus_t>& changed)
{
    static const char kOp[] = "IDXSIDBStoreDB::SetMaintenanceStatus";
    (void)byService;
    // changed is emptied first, so it holds only this call's change, and it stays empty when the
    // store does not exist.
    changed.clear();
    IdxSIDBStore_t store;
    // A missing store is not a failure: the error is cleared and 0 is returned with nothing
    // written. Other read errors return -1.
    if (getInfo(storeId, store, tran) != 0) {
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        resetError();
        return 0;
    }
    IdxSIDBMaintenance_t row;
    row.SIDBStoreId = storeId;
    // Clearing writes status and reason 0, whatever reason was passed. Setting writes the flag
    // alone, which replaces any other status bits.
    row.MaintenanceStatus = set ? IDX_SIDB_IN_MAINTENANCE : 0;
    row.MaintenanceReason = set ? reason : 0;
    row.ModifiedTime = static_cast<int>(std::time(nullptr));
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("SIDBStoreId = %d", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The update runs first. A store with no maintenance row changes no row and gets one inserted
    // from row, which already holds the key and the new values.
    rc = st.rowUpdate("MaintenanceStatus = %d, MaintenanceReason = %d, ModifiedTime = %d", row.MaintenanceStatus,
                      row.MaintenanceReason, row.ModifiedTime);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    if (st.getRowsChanged() == 0) {
        rc = st.rowInsert(false);
        if (rc != 0)
            return dbFailed(st, rc, kOp);
    }
    // One entry carries the store's new status and reason; it is appended only after the write
    // succeeds.
    MMDDBSetMaintenanceStatus_t entry;
    entry.entityType = kEntityStore;
    entry.entityId = storeId;
    entry.maintenanceStatus = row.MaintenanceStatus;
    entry.maintenanceReason = row.MaintenanceReason;
    changed.push_back(entry);
    return 0;
}

bool IDXSIDBStoreDB::GetMaintenanceReasonDesc(int reason, std::string& text)
{
    // Only one reason has a description; every other value returns false and leaves text
    // unchanged.
    switch (reason) {
    case IDX_SIDB_MAINT_REASON_LAST_ACCESS_MISMATCH:
        text = "The last access time of the deduplication database differs from the management database's";
        return true;
    default: return false;
    }
}

int IDXSIDBStoreDB::removeStoreWithoutSubStores(int storeId, DBtran* tran, const char* operation)
{
    MMRowStatement st(zqRowLayout(static_cast<const IdxSIDBStore_t*>(nullptr)), nullptr, tran);
    // The store id is bound twice, so the row is deleted only when no IdxSIDBSubStore row names
    // the store.
    int rc = st.setWhere("SIDBStoreId = %d AND NOT EXISTS (SELECT 1 FROM IdxSIDBSubStore u WHERE u.SIDBStoreId = %d)",
                         storeId, storeId);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    rc = st.rowDelete();
    // MM_DB_NO_ROW from the delete counts as success. The filter matches nothing when the store is
    // missing or still has sub-stores, so a return of 0 does not show whether a row was removed.
    if (rc != 0 && rc != MM_DB_NO_ROW)
        return dbFailed(st, rc, operation);
    return 0;
}

int IDXSIDBStoreDB::removeOrphanIdxSIDBStore(int storeId, DBtran* tran)
{
    // Both removers run the same conditional delete and differ only in the operation name they
    // pass on.
    return removeStoreWithoutSubStores(storeId, tran, "IDXSIDBStoreDB::removeOrphanIdxSIDBStore");
}

int IDXSIDBStoreDB::removeAgedIdxSIDBStore(int storeId, DBtran* tran)
{
    return removeStoreWithoutSubStores(storeId, tran, "IDXSIDBStoreDB::removeAgedIdxSIDBStore");
}
