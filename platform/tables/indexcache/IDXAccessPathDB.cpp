/*
 * Keeps the access paths of index caches: rows that link a host client to an index cache, with the
 * path text, credentials, state, priority and local disk figures. Most methods use MMTableBase
 * keyed helpers on idxAccessPathId. Filtered reads build an MMRowStatement, and the two cache-type
 * filters are shared by the array readers and the packed-row readers. Some writers read the row
 * back after the update to hand a stored value to the caller. isIndexPathOnlineForDP reads a drive
 * pool row first to find the host whose path it checks.
 */
#include "tables/indexcache/IDXAccessPathDB.h"

#include "Db/Platform/MMDrivePool.h"
#include "sys/ZqString.h"

#include <cstring>
#include <ctime>

namespace {

// This layout serves statements that bind no row of their own, such as deletes, list reads and
// keyed updates.
const ZqRowLayout& pathLayout() { return zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)); }

// The paths of a host to caches of a type: the host's paths, each cache
// looked up by its key.
int whereHostAndType(MMRowStatement& st, int hostClientId, int cacheType)
{
    // EXISTS ties each path to its own cache by idxCacheId, so a path from this host to a cache of
    // another type is left out.
    return st.setWhere("hostClientId = %d AND EXISTS (SELECT 1 FROM IdxCache c WHERE c.idxCacheId = "
                       "IdxAccessPath.idxCacheId AND c.cacheType = %d)",
                       hostClientId, cacheType);
}

// The paths of every host to caches of a type.
int whereType(MMRowStatement& st, int cacheType)
{
    // Unlike whereHostAndType, no host is filtered here, so the paths of every host to caches of
    // this type match.
    return st.setWhere("idxCacheId IN (SELECT idxCacheId FROM IdxCache WHERE cacheType = %d)", cacheType);
}

} // namespace

int IDXAccessPathDB::addIDXAccessPath(IdxAccessPath_t& row, int& idxAccessPathId, DBtran* tran)
{
    // The keyed insert writes the new idxAccessPathId into row, which is then copied out; on
    // failure idxAccessPathId keeps its old value.
    if (insertKeyedRow(pathLayout(), &row, "idxAccessPathId", "IDXAccessPathDB::addIDXAccessPath", tran) != 0)
        return -1;
    idxAccessPathId = row.idxAccessPathId;
    return 0;
}

int IDXAccessPathDB::getInfo(int idxAccessPathId, IdxAccessPath_t& row, DBtran* tran)
{
    return readKeyedRow(pathLayout(), &row, "idxAccessPathId", idxAccessPathId, "IDXAccessPathDB::getInfo", tran);
}

int IDXAccessPathDB::updateAccessPathRow(const IdxAccessPath_t& r, DBtran* tran)
{
    // Checked before anything is written, so a password too long for the path is refused and no
    // column changes.
    if (std::strlen(r.password) > kMaxPasswordLength)
        return badArgument("IDXAccessPathDB::updateAccessPathRow", "the password is longer than an access path keeps");
    return updateKeyedRow(
        pathLayout(), "idxAccessPathId", r.idxAccessPathId, "IDXAccessPathDB::updateAccessPathRow", tran,
        [&r](MMRowStatement& st) {
            // Writes every column except the key from r. A caller who wants to change one field
            // must read the whole row first, or the other columns are overwritten with whatever r
            // holds.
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

int IDXAccessPathDB::getAPIdForCacheAndMA(int idxCacheId, int hostClientId, IdxAccessPath_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getAPIdForCacheAndMA";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordered by id so that, when there are several paths between the same cache and host, the one
    // with the lowest id is read.
    st.setOrderBy("idxAccessPathId");
    int rc = st.setWhere("idxCacheId = %d AND hostClientId = %d", idxCacheId, hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int IDXAccessPathDB::getInfoByHostForRegIdxCache(int hostClientId, IdxAccessPath_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getInfoByHostForRegIdxCache";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("hostClientId = %d", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The path with the lowest priority value comes first, and ties go to the lowest id. A path to
    // any cache of the host qualifies, whatever the cache's type.
    st.setOrderBy("priority, idxAccessPathId");
    return readOne(st, kOp);
}

int IDXAccessPathDB::getListOfIndexPathForHost(int hostClientId, IdxAccessPath_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(pathLayout(), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    const int rc = st.setWhere("hostClientId = %d", hostClientId);
    return readListOrNone(st, rc, list, count, "IDXAccessPathDB::getListOfIndexPathForHost");
}

int IDXAccessPathDB::getListOfIndexPathForIndexCache(int idxCacheId, IdxAccessPath_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(pathLayout(), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    const int rc = st.setWhere("idxCacheId = %d", idxCacheId);
    return readListOrNone(st, rc, list, count, "IDXAccessPathDB::getListOfIndexPathForIndexCache");
}

int IDXAccessPathDB::getListOfIndexPathForHostAndCacheType(int hostClientId, int cacheType, IdxAccessPath_t*& list,
                                                           int& count, DBtran* tran)
{
    MMRowStatement st(pathLayout(), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    // The filter's result goes to readListOrNone with the statement, so a failed filter and an
    // empty result are both handled there.
    const int rc = whereHostAndType(st, hostClientId, cacheType);
    return readListOrNone(st, rc, list, count, "IDXAccessPathDB::getListOfIndexPathForHostAndCacheType");
}

int IDXAccessPathDB::getListByCacheType(int cacheType, IdxAccessPath_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(pathLayout(), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    const int rc = whereType(st, cacheType);
    return readListOrNone(st, rc, list, count, "IDXAccessPathDB::getListByCacheType");
}

int IDXAccessPathDB::getListOfIndexPathForHostAndCacheType(int hostClientId, int cacheType,
                                                           MMPackedRows<IdxAccessPath_t>& rows, DBtran* tran)
{
    // The filter is built by a callback on the statement that readPackedList makes, so it matches
    // the filter of the array overload.
    return readPackedList(rows, "idxAccessPathId", "IDXAccessPathDB::getListOfIndexPathForHostAndCacheType", tran,
                          [&](MMRowStatement& st) { return whereHostAndType(st, hostClientId, cacheType); });
}

int IDXAccessPathDB::getListByCacheType(int cacheType, MMPackedRows<IdxAccessPath_t>& rows, DBtran* tran)
{
    return readPackedList(rows, "idxAccessPathId", "IDXAccessPathDB::getListByCacheType", tran,
                          [&](MMRowStatement& st) { return whereType(st, cacheType); });
}

int IDXAccessPathDB::getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                                  const std::function<void(const IdxAccessPath_t&)>& each, DBtran* tran)
{
    return readEachByKeys<IdxAccessPath_t>(columns, "idxAccessPathId", ids, each, "IDXAccessPathDB::getListByIds",
                                           tran);
}

int IDXAccessPathDB::removeIDXAccessPath(int idxAccessPathId, DBtran* tran)
{
    return deleteKeyedRow(pathLayout(), "idxAccessPathId", idxAccessPathId, "IDXAccessPathDB::removeIDXAccessPath",
                          tran);
}

int IDXAccessPathDB::setEnableDisable(int idxAccessPathId, int enabled, DBtran* tran)
{
    return setColumnByKey(pathLayout(), "idxAccessPathId", idxAccessPathId, "enabled", enabled,
                          "IDXAccessPathDB::setEnableDisable", tran);
}

int IDXAccessPathDB::setPriority(int idxAccessPathId, int priority, DBtran* tran)
{
    return setColumnByKey(pathLayout(), "idxAccessPathId", idxAccessPathId, "priority", priority,
                          "IDXAccessPathDB::setPriority", tran);
}

int IDXAccessPathDB::setSoftState(int idxAccessPathId, char softState, int offlineReason, DBtran* tran)
{
    return updateKeyedRow(pathLayout(), "idxAccessPathId", idxAccessPathId, "IDXAccessPathDB::setSoftState", tran,
                          [&](MMRowStatement& st) {
                              // softState is widened to int so that the %d format receives an int;
                              // both columns change in the one update.
                              return st.rowUpdate("softState = %d, offlineReason = %d", static_cast<int>(softState),
                                                  offlineReason);
                          });
}

int IDXAccessPathDB::updateAccessPath(int idxAccessPathId, const char* accessPath, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::updateAccessPath";
    if (accessPath == nullptr)
        return badArgument(kOp, "no access path given");
    IdxAccessPath_t cut; // the width of the column
    // The copy into the row field cuts a longer path down to that field's size; the caller's text
    // is not changed.
    zqstrcpy(cut.accessPath, accessPath);
    return setColumnByKey(pathLayout(), "idxAccessPathId", idxAccessPathId, "accessPath", cut.accessPath, kOp, tran);
}

int IDXAccessPathDB::updateUserNameAndPassword(int idxAccessPathId, const char* userName, const char* password,
                                               DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::updateUserNameAndPassword";
    IdxAccessPath_t cut; // the widths of the columns; wipes its password when it goes
    // Only the password's length is refused; a long user name is cut by its copy below instead.
    if (password != nullptr && std::strlen(password) > kMaxPasswordLength)
        return badArgument(kOp, "the password is longer than an access path keeps");
    // A null user name or password is written as an empty text, so both columns are set on every
    // call.
    zqstrcpy(cut.userName, userName != nullptr ? userName : "");
    zqstrcpy(cut.password, password != nullptr ? password : "");
    return updateKeyedRow(pathLayout(), "idxAccessPathId", idxAccessPathId, kOp, tran, [&](MMRowStatement& st) {
        // The N prefix makes both texts national-character literals.
        return st.rowUpdate("userName = N'%s', password = N'%s'", cut.userName, cut.password);
    });
}

int IDXAccessPathDB::setLocalColumn(int idxAccessPathId, const char* column, int value, const char* operation,
                                    DBtran* tran)
{
    // Shared by the local setters below: it writes one int column of the path chosen by
    // idxAccessPathId, with the caller's own operation name passed on.
    return setColumnByKey(pathLayout(), "idxAccessPathId", idxAccessPathId, column, value, operation, tran);
}

int IDXAccessPathDB::updateLocalIndexTimeStamp(int idxCacheId, int idxAccessPathId, int& timestamp, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::updateLocalIndexTimeStamp";
    (void)idxCacheId;
    const int now = static_cast<int>(std::time(nullptr));
    const int rc = updateKeyedRow(pathLayout(), "idxAccessPathId", idxAccessPathId, kOp, tran, [&](MMRowStatement& st) {
        // localTimestamp only moves forward. It becomes the later of now and the stored value plus
        // one, where a null stored value counts as 0 and the stored value is capped at 2147483646
        // so that adding one stays within int. For example, stored 1000 with now 900 gives 1001,
        // and stored null with now 900 gives 900.
        return st.rowUpdate("localTimestamp = MAX(%d, MIN(IFNULL(localTimestamp, 0), 2147483646) + 1)", now);
    });
    if (rc != 0)
        return rc;
    IdxAccessPath_t row;
    // Read back after the update so that timestamp is the value the database computed, not now; if
    // this read fails, -1 is returned with the update already made.
    if (getInfo(idxAccessPathId, row, tran) != 0)
        return -1;
    timestamp = row.localTimestamp;
    return 0;
}

int IDXAccessPathDB::setLocalNumberOfAgeingDays(int idxCacheId, int idxAccessPathId, int ageingDays, DBtran* tran)
{
    (void)idxCacheId;
    return setLocalColumn(idxAccessPathId, "localAgeingDays", ageingDays, "IDXAccessPathDB::setLocalNumberOfAgeingDays",
                          tran);
}

int IDXAccessPathDB::setLocalAgeingDiskSpacePercentage(int idxCacheId, int idxAccessPathId, int percentage,
                                                       DBtran* tran)
{
    (void)idxCacheId;
    return setLocalColumn(idxAccessPathId, "localAgeingDiskSpacePercentage", percentage,
                          "IDXAccessPathDB::setLocalAgeingDiskSpacePercentage", tran);
}

int IDXAccessPathDB::updateLocalIndexTotalCapacity(int idxCacheId, int idxAccessPathId, int totalCapacity, DBtran* tran)
{
    (void)idxCacheId;
    return setLocalColumn(idxAccessPathId, "localTotalCapacity", totalCapacity,
                          "IDXAccessPathDB::updateLocalIndexTotalCapacity", tran);
}

int IDXAccessPathDB::setIndexAPFreeSpaceMB(int idxCacheId, int idxAccessPathId, int freeDiskSpaceMB, DBtran* tran)
{
    (void)idxCacheId;
    return setLocalColumn(idxAccessPathId, "localFreeDiskSpaceMB", freeDiskSpaceMB,
                          "IDXAccessPathDB::setIndexAPFreeSpaceMB", tran);
}

int IDXAccessPathDB::setIndexAPDiskUsageMB(int idxCacheId, int idxAccessPathId, int diskUsageMB, int& otherDataMB,
                                           DBtran* tran)
{
    (void)idxCacheId;
    // Only localDiskUsageMB is written here; localOtherDataMB is then read from the stored row and
    // handed out as it is.
    if (setLocalColumn(idxAccessPathId, "localDiskUsageMB", diskUsageMB, "IDXAccessPathDB::setIndexAPDiskUsageMB",
                       tran) != 0)
        return -1;
    IdxAccessPath_t row;
    // If the write succeeded but this read fails, -1 is returned with the usage already stored.
    if (getInfo(idxAccessPathId, row, tran) != 0)
        return -1;
    otherDataMB = row.localOtherDataMB;
    return 0;
}

int IDXAccessPathDB::isIndexPathOnlineForDP(int drivePoolId, bool& online, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::isIndexPathOnlineForDP";
    MMDrivePool_t pool;
    // The drive pool's clientId is the host whose paths are checked; a pool that is missing or
    // cannot be read returns -1 with online unchanged.
    if (readKeyedRow(zqRowLayout(&pool), &pool, "drivePoolId", drivePoolId, kOp, tran) != 0)
        return -1;
    IdxAccessPath_t path;
    if (getInfoByHostForRegIdxCache(pool.clientId, path, tran) != 0) {
        // Only a missing path counts as not online; any other read failure returns -1 and keeps
        // its error.
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        resetError();
        online = false; // no index cache path
        return 0;
    }
    // The path checked is the host's first by priority and then by id; it is online only when it
    // is enabled and its softState is 1.
    online = path.enabled != 0 && path.softState == 1;
    return 0;
}
