/*
 * Reads and changes rows of index access paths. Each method builds an MMRowStatement from the
 * IdxAccessPath_t row layout, adds a WHERE clause and sometimes an order, and passes it to a
 * shared helper: readOne, readList, deleteKeyedRow or updateKeyedRow. A nonzero result from
 * setWhere goes to whereFailed, and nothing is read after it. Each method passes its own name as
 * kOp to these helpers.
 */
#include "tables/IDXAccessPathDB.h"
#include "sys/ZqString.h"

int IDXAccessPathDB::getInfoByHostForRegIdxCache(int hostClientId, IdxAccessPath_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getInfoByHostForRegIdxCache";
    // The statement is bound to the caller's row as its target.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("hostClientId = %d", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Sorts the host's rows by priority, then by idxAccessPathId, so the order readOne meets them
    // in is fixed and does not depend on how they are stored.
    st.setOrderBy("priority, idxAccessPathId");
    return readOne(st, kOp);
}

int IDXAccessPathDB::getListOfIndexPathForHost(int hostClientId, IdxAccessPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getListOfIndexPathForHost";
    // Both outputs are cleared first, so they start empty whatever the caller passed in.
    list = nullptr;
    count = 0;
    // There is no single target row here: the layout comes from a null pointer of the row type,
    // and readList gathers the rows.
    MMRowStatement st(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    int rc = st.setWhere("hostClientId = %d", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    // A failure whose DB error is MM_DB_NO_ROW means the host has no paths; that error is reset
    // and 0 is returned with the empty list, and any other error gives -1.
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

int IDXAccessPathDB::getListOfIndexPathForIndexCache(int idxCacheId, IdxAccessPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getListOfIndexPathForIndexCache";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    int rc = st.setWhere("idxCacheId = %d", idxCacheId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}

int IDXAccessPathDB::removeIDXAccessPath(int idxAccessPathId, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::removeIDXAccessPath";
    // Removes the row whose idxAccessPathId column equals the given id; the null row pointer only
    // supplies the column layout.
    return deleteKeyedRow(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)), "idxAccessPathId", idxAccessPathId,
                          kOp, tran);
}

int IDXAccessPathDB::getInfo(int idxAccessPathId, IdxAccessPath_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    const int rc = st.setWhere("idxAccessPathId = %d", idxAccessPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int IDXAccessPathDB::updateAccessPathRow(const IdxAccessPath_t& r, DBtran* tran)
{
    // Updates the row keyed by r.idxAccessPathId. The lambda writes the SET list, which names
    // every column except the key, so the row keeps its id.
    return updateKeyedRow(
        zqRowLayout(&r), "idxAccessPathId", r.idxAccessPathId, "IDXAccessPathDB::updateAccessPathRow", tran,
        [&r](MMRowStatement& st) {
            return st.rowUpdate(
                "idxCacheId = %d, hostClientId = %d, accessPath = '%s', userName = '%s', password = '%s', "
                "enabled = %d, softState = %d, offlineReason = %d, priority = %d, localTimestamp = %d, "
                "stagingCacheFlag = %d, localAgeingDays = %d, localAgeingDiskSpacePercentage = %d, "
                "localOfflineThresholdMB = %d, localWarningThresholdMB = %d, localTotalCapacity = %d, "
                "localFreeDiskSpaceMB = %d, localDiskUsageMB = %d, localOtherDataMB = %d, reserved1 = %d, "
                "stagingCachePath = '%s', volumeGUID = '%s'",
                r.idxCacheId, r.hostClientId, r.accessPath, r.userName, r.password, r.enabled, r.softState,
                r.offlineReason, r.priority, r.localTimestamp, r.stagingCacheFlag, r.localAgeingDays,
                r.localAgeingDiskSpacePercentage, r.localOfflineThresholdMB, r.localWarningThresholdMB,
                r.localTotalCapacity, r.localFreeDiskSpaceMB, r.localDiskUsageMB, r.localOtherDataMB, r.reserved1,
                r.stagingCachePath, r.volumeGUID);
        });
}
