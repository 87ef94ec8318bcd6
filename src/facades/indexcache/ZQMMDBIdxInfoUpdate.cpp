// Index cache facade: creation, setters and reads of pools, caches and access
// paths.
#include "facades/ZQMMDBIdxInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"
#include "tables/indexcache/IDXPoolDB.h"

#include <cstring>

namespace {

// The first n characters of text (null: empty) into a field of size bytes.
template <std::size_t N> void copyFirst(char (&field)[N], const char* text, std::size_t n)
{
    // zqstrcpy is given the smaller of n + 1 and N as its limit. Example: n 127 into a 128-byte
    // field gives 128, so at most 127 characters plus the terminator; the same n into a 64-byte
    // field gives 64.
    zqstrcpy(field, text != nullptr ? text : "", n + 1 < N ? n + 1 : N);
}

// The soft state an enable switch leads to (any nonzero word enables):
// enabling brings back a row that is offline for reason 1 (disabled),
// disabling takes an online row offline for reason 1. False when neither.
bool enableFollowUp(int enabled, int softState, int offlineReason, int& newState, int& newReason)
{
    // Enabling brings back only a row disabled for reason 1; a row offline for any other reason,
    // such as lack of space, stays offline.
    if (enabled != 0 && offlineReason == 1) {
        newState = 1;
        newReason = 0;
        return true;
    }
    // Disabling marks any online row offline for reason 1, while a row that is already offline
    // keeps its own reason. Example: enabled 0 with softState 1 gives state 0 and reason 1;
    // enabled 0 with softState 0 gives false.
    if (enabled == 0 && softState != 0) {
        newState = 0;
        newReason = 1;
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- creation

int ZQMMDBIdxInfo::createIndexPool(const char* poolName, int& idxPoolId)
{
    // A null name is refused before any table is touched.
    if (poolName == nullptr)
        return zqNullArgument(*this, "poolName");
    static const char kTag[] = "ZQMMDBIdxInfo::createIndexPool";
    IdxPool_t row;
    // Pool names longer than 127 characters are cut to 127.
    copyFirst(row.poolName, poolName, 127);
    IDXPoolDB pools(m_debug);
    // addIDXPool fills idxPoolId; this method does not reset it before the call.
    const int rc = pools.addIDXPool(row, idxPoolId, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, pools, kTag,
                             ":%s:%d: Failed to create a new index pooldue to error %d, string %s", ZQ_FILE, __LINE__);
    }
    m_debug.DebugMM(3, 0, "MOUNT   ", 0, -1, "Successfully created a new Index pool with name [%s] and id [%d]",
                    row.poolName, idxPoolId);
    return 0;
}

int ZQMMDBIdxInfo::createIndexCache(int cacheType, const char* cacheName, int idxPoolId, int& idxCacheId)
{
    if (cacheName == nullptr)
        return zqNullArgument(*this, "cacheName");
    static const char kTag[] = "ZQMMDBIdxInfo::createIndexCache";
    IdxCache_t row;
    // Cache names longer than 128 characters are cut to 128.
    copyFirst(row.cacheName, cacheName, 128);
    row.idxPoolId = idxPoolId;
    // A type of 0 is stored as 1, the type the space code treats as an index cache; any other
    // value is stored as given.
    row.cacheType = cacheType == 0 ? 1 : cacheType;
    IDXCacheDB caches(m_debug);
    const int rc = caches.addIDXCache(row, idxCacheId, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag,
                             ":%s:%d: Failed to create a new index cache for idxPool [%d]due to error %d, string %s",
                             ZQ_FILE, __LINE__, idxPoolId);
    }
    m_debug.DebugMM(3, 0, "MOUNT   ", -1, -1,
                    "Successfully created a new Index cache for idx pool [%d] with name [%s] and id [%d]", idxPoolId,
                    row.cacheName, idxCacheId);
    return 0;
}

int ZQMMDBIdxInfo::createIndexPoolAndCache(int cacheType, const char* poolName, const char* cacheName, int& idxPoolId,
                                           int& idxCacheId)
{
    if (poolName == nullptr)
        return zqNullArgument(*this, "poolName");
    if (cacheName == nullptr)
        return zqNullArgument(*this, "cacheName");
    // Both ids start at -1, so a failure before a table sets them leaves -1. If the cache cannot
    // be created, the new pool stays and idxPoolId keeps its id.
    idxPoolId = -1;
    idxCacheId = -1;
    const int rc = createIndexPool(poolName, idxPoolId);
    if (rc != 0)
        return rc;
    return createIndexCache(cacheType, cacheName, idxPoolId, idxCacheId);
}

int ZQMMDBIdxInfo::createIndexAccessPath(MMIndexAccessInfo& accessInfo, int& idxAccessPathId, int& timestamp)
{
    static const char kTag[] = "ZQMMDBIdxInfo::createIndexAccessPath";
    idxAccessPathId = -1;
    // A host client id of 0 or below is refused before anything is written, and idxAccessPathId
    // stays -1.
    if (accessInfo.hostClientId <= 0) {
        m_debug.Error(kTag, ":%s:%d: ClientId is <= 0.. ", ZQ_FILE, __LINE__);
        return ownError(MM_ERR_BAD_ARGUMENT, "An access path needs a media agent (client id %d)",
                        accessInfo.hostClientId);
    }
    // The record's fields hold their texts whole (each within its field).
    IdxAccessPath_t row;
    row.idxCacheId = accessInfo.idxCacheId;
    row.hostClientId = accessInfo.hostClientId;
    // The access path is copied up to one less than the source field's size, bounded by the row's
    // field.
    zqstrncpy(row.accessPath, accessInfo.accessPath, sizeof accessInfo.accessPath - 1, sizeof row.accessPath);
    // An empty user name or password leaves the row's field as constructed, and the password is
    // bounded by MM_IDX_PASSWORD_MAX.
    if (accessInfo.userName[0] != '\0')
        zqstrncpy(row.userName, accessInfo.userName, sizeof accessInfo.userName - 1, sizeof row.userName);
    if (accessInfo.password[0] != '\0')
        zqstrncpy(row.password, accessInfo.password, MM_IDX_PASSWORD_MAX, sizeof row.password);
    IDXAccessPathDB paths(m_debug);
    int rc = paths.addIDXAccessPath(row, idxAccessPathId, nullptr);
    if (rc != 0) {
        return zqTableFailed(
            *this, m_debug, paths, kTag,
            ":%s:%d: Failed to create a new index cache Access for MAHost [%d]index CacheId [%d] access "
            "Path [%s] due to error %d, string %s",
            ZQ_FILE, __LINE__, row.hostClientId, row.idxCacheId, row.accessPath);
    }
    m_debug.DebugMM(3, 0, "MOUNT   ", -1, -1,
                    "Successfully created a new Index Access path with id [%d] for idx cache [%d]. Access path [%s] "
                    "Host [%d]",
                    idxAccessPathId, row.idxCacheId, row.accessPath, row.hostClientId);
    // The timestamp is bumped only after the path exists. A failure here returns its code even
    // though the access path row is already added and idxAccessPathId is set.
    rc = updateIndexCacheTimestamp(row.idxCacheId, idxAccessPathId, timestamp);
    if (rc != 0) {
        m_debug.DebugMM(0, 0, "MOUNT   ", -1, -1, "Could not update timestamp after creating new access path ID: %d",
                        idxAccessPathId);
        return rc;
    }
    m_debug.DebugMM(3, 0, "MOUNT   ", -1, -1, "New Timestamp for Index Cache %d is %d", row.idxCacheId, timestamp);
    return 0;
}

// ---------------------------------------------------------------- timestamps

int ZQMMDBIdxInfo::updateIndexCacheTimestamp(int idxCacheId, int idxAccessPathId, int& timestamp)
{
    // One message serves the read and both writes; the code and text come from whichever table
    // failed.
    static const char kTag[] = "ZQMMDBIdxInfo::updateIndexCacheTimestamp";
    static const char kLine[] =
        ":%s:%d: Failed to get the updated Index Cache Timestamp for CacheID [%d]due to error %d, string %s";
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    // A cache row that cannot be read is taken as one without an owner: its
    // failure is logged and goes on, and leaves the error holder as it was
    // (a failed write below is the call's failure).
    if (caches.getInfo(idxCacheId, cache, nullptr) != 0)
        m_debug.Error(kTag, kLine, ZQ_FILE, __LINE__, idxCacheId, caches.getErrorCode(), caches.m_errorString);
    // The owner rule of the free space reports holds here too. With no owner (below 1) the cache's
    // last update time changes; with any owner the local timestamp on the access path changes.
    // timestamp receives the value from whichever table is written.
    if (cache.ownerClientId < 1) {
        if (caches.updateLastUpdateTime(idxCacheId, idxAccessPathId, timestamp, nullptr) == 0)
            return 0;
        return zqTableFailed(*this, m_debug, caches, kTag, kLine, ZQ_FILE, __LINE__, idxCacheId);
    }
    IDXAccessPathDB paths(m_debug);
    if (paths.updateLocalIndexTimeStamp(idxCacheId, idxAccessPathId, timestamp, nullptr) == 0)
        return 0;
    return zqTableFailed(*this, m_debug, paths, kTag, kLine, ZQ_FILE, __LINE__, idxCacheId);
}

int ZQMMDBIdxInfo::setIndexCacheTimeStamp(int idxCacheId, int idxAccessPathId, int timestamp)
{
    // The given timestamp goes on the cache row whatever its owner, unlike
    // updateIndexCacheTimestamp.
    IDXCacheDB caches(m_debug);
    if (caches.setLastUpdateTime(idxCacheId, idxAccessPathId, timestamp, nullptr) == 0)
        return 0;
    return zqTableFailed(
        *this, m_debug, caches, "ZQMMDBIdxInfo::setIndexCacheTimestamp",
        ":%s:%d: Failed to get the updated Index Cache Timestamp for CacheID [%d]due to error %d, string "
        "%s",
        ZQ_FILE, __LINE__, idxCacheId);
}

// ---------------------------------------------------------------- pools

int ZQMMDBIdxInfo::updateIndexPoolName(int idxPoolId, const char* poolName)
{
    if (poolName == nullptr)
        return zqNullArgument(*this, "poolName");
    IDXPoolDB pools(m_debug);
    if (pools.setPoolName(idxPoolId, poolName, nullptr) == 0)
        return 0;
    return zqTableFailed(
        *this, m_debug, pools, "ZQMMDBIdxInfo::updateIndexPoolName",
        ":%s:%d: Failed to update the index pool name to [%s] for idxPool [%d]due to error %d, string %s", ZQ_FILE,
        __LINE__, poolName != nullptr ? poolName : "", idxPoolId);
}

int ZQMMDBIdxInfo::updateIndexPoolEnableDisable(int idxPoolId, int enabled)
{
    IDXPoolDB pools(m_debug);
    // A pool's enable switch is stored as given and, unlike those of caches and paths, changes no
    // soft state.
    if (pools.setEnableDisable(idxPoolId, enabled, nullptr) == 0)
        return 0;
    return zqTableFailed(
        *this, m_debug, pools, "ZQMMDBIdxInfo::updateIndexPoolEnableDisable",
        ":%s:%d: Failed to update the index pool Enable Status to [%d] for idxPool [%d]due to error %d, "
        "string %s",
        ZQ_FILE, __LINE__, enabled, idxPoolId);
}

int ZQMMDBIdxInfo::updateIndexPoolSharedStatus(int idxPoolId, int shared)
{
    IDXPoolDB pools(m_debug);
    if (pools.setSharedStatus(idxPoolId, shared, nullptr) == 0)
        return 0;
    return zqTableFailed(
        *this, m_debug, pools, "ZQMMDBIdxInfo::updateIndexPoolSharedStatus",
        ":%s:%d: Failed to update the index pool Shared Status to [%d] for idxPool [%d]due to error %d, "
        "string %s",
        ZQ_FILE, __LINE__, shared, idxPoolId);
}

int ZQMMDBIdxInfo::updateIndexPoolAgeingDays(int idxPoolId, int ageingDays, int idxAccessPathId)
{
    static const char kTag[] = "ZQMMDBIdxInfo::updateIndexPoolAgeingDays";
    IDXCacheDB caches(m_debug);
    MMTableList<IdxCache_t> poolCaches;
    if (caches.getListOfIndexCacheForPool(idxPoolId, poolCaches.list, poolCaches.count, nullptr) != 0) {
        // Goes on as with an empty list.
        zqTableFailed(*this, m_debug, caches, kTag,
                      ":%s:%d: Failed to get the index cachelist for idxPool [%d]due to error %d, string %s", ZQ_FILE,
                      __LINE__, idxPoolId);
    }
    // The access path is the same for every cache of the pool: read once,
    // and a failed read goes on with the row as read. No access path (an id
    // below 1) is nothing to read: an empty row.
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    // The path is read only when the pool has caches; with none the loop does nothing and the pool
    // row is written.
    if (poolCaches.count > 0 && idxAccessPathId >= 1 && paths.getInfo(idxAccessPathId, path, nullptr) != 0) {
        zqTableFailed(*this, m_debug, paths, kTag,
                      ":%s:%d: Failed to get the index accesspath for idxaccesspathID [%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, idxAccessPathId);
    }
    for (const IdxCache_t& cache : poolCaches) {
        // Caches without an owner, or owned by the path's own media agent, share the pool's days
        // and are skipped. Example: with owners 0, 5 and 7 and path host 5, the cache owned by 7
        // takes the path's local days and the pool row is left alone. With owners 0 and 5 only,
        // the pool row gets the days.
        if (cache.ownerClientId < 1 || cache.ownerClientId == path.hostClientId)
            continue;
        // The first cache owned by another media agent: only the path's own
        // ageing days change.
        if (paths.setLocalNumberOfAgeingDays(cache.idxCacheId, idxAccessPathId, ageingDays, nullptr) == 0)
            return 0;
        return zqTableFailed(*this, m_debug, paths, kTag,
                             ":%s:%d: Failed to update the index ageing days to [%d] for local idxAccessPath [%d]due "
                             "to error %d, string %s",
                             ZQ_FILE, __LINE__, ageingDays, idxAccessPathId);
    }
    IDXPoolDB pools(m_debug);
    // This point is reached when no cache of the pool is owned by another media agent, an empty
    // pool included.
    if (pools.setNumberOfAgeingDays(idxPoolId, ageingDays, nullptr) == 0)
        return 0;
    return zqTableFailed(*this, m_debug, pools, kTag,
                         ":%s:%d: Failed to update the index pool ageing days to [%d] for idxPool [%d]due to error "
                         "%d, string %s",
                         ZQ_FILE, __LINE__, ageingDays, idxPoolId);
}

int ZQMMDBIdxInfo::getIndexPoolInfo(int idxPoolId, MMIndexPoolInfo& poolInfo)
{
    IDXPoolDB pools(m_debug);
    IdxPool_t row;
    const int rc = pools.getInfo(idxPoolId, row, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, pools, "ZQMMDBIdxInfo::getIndexPoolInfo",
                             ":%s:%d: Failed to get the index pool info for idxPool [%d]due to error %d, string %s",
                             ZQ_FILE, __LINE__, idxPoolId);
    }
    // The output is reset first so that fields with no source in the row hold their defaults.
    poolInfo = MMIndexPoolInfo();
    poolInfo.idxPoolId = row.idxPoolId;
    zqstrcpy(poolInfo.poolName, row.poolName);
    poolInfo.enabled = row.enabled;
    poolInfo.shared = row.shared;
    poolInfo.ageingDays = row.ageingDays;
    return 0;
}

// ---------------------------------------------------------------- caches

int ZQMMDBIdxInfo::updateIndexCacheName(int idxCacheId, const char* cacheName)
{
    if (cacheName == nullptr)
        return zqNullArgument(*this, "cacheName");
    IDXCacheDB caches(m_debug);
    if (caches.setCacheName(idxCacheId, cacheName, nullptr) == 0)
        return 0;
    return zqTableFailed(
        *this, m_debug, caches, "ZQMMDBIdxInfo::updateIndexCacheName",
        ":%s:%d: Failed to update the index cache name to [%s] for idxCache [%d]due to error %d, string "
        "%s",
        ZQ_FILE, __LINE__, cacheName != nullptr ? cacheName : "", idxCacheId);
}

int ZQMMDBIdxInfo::updateIndexCacheEnableDisable(int idxCacheId, int enabled)
{
    IDXCacheDB caches(m_debug);
    // A failed write is logged but does not return: the row is still read and its soft state still
    // follows, and the write's code remains the result.
    const int rc = caches.setEnableDisable(idxCacheId, enabled, nullptr);
    if (rc != 0) {
        zqTableFailed(*this, m_debug, caches, "ZQMMDBIdxInfo::updateIndexCacheEnableDisable",
                      ":%s:%d: Failed to update the index cache enable status to [%d] for idxCache [%d]due to error "
                      "%d, string %s",
                      ZQ_FILE, __LINE__, enabled, idxCacheId);
    }
    // The soft state follows the switch; a follow-up that cannot be read or
    // written fails the call (its table's code and text), rather than leave
    // a disabled cache online with 0.
    IdxCache_t row;
    int state = 0;
    int reason = 0;
    // When both the write and the read fail, the write's code is returned.
    if (caches.getInfo(idxCacheId, row, nullptr) != 0) {
        if (rc != 0)
            return rc;
        return zqTableFailed(*this, m_debug, caches, "ZQMMDBIdxInfo::updateIndexCacheEnableDisable",
                             ":%s:%d: Failed to get the index cache [%d] to follow its enable status due to error "
                             "%d, string %s",
                             ZQ_FILE, __LINE__, idxCacheId);
    }
    // A failed follow-up returns -1 only when the enable write succeeded; otherwise the write's
    // code is the result.
    if (enableFollowUp(enabled, row.softState, row.offlineReason, state, reason) &&
        updateIndexCacheSoftStateStatus(idxCacheId, state, reason) != 0 && rc == 0)
        return -1;
    return rc;
}

int ZQMMDBIdxInfo::updateIndexCacheSoftStateStatus(int idxCacheId, int softState, int offlineReason)
{
    IDXCacheDB caches(m_debug);
    // State and reason are stored as given, with no event, unlike updateIndexAccessSoftStatus for
    // paths.
    if (caches.setSoftState(idxCacheId, static_cast<char>(softState), offlineReason, nullptr) == 0)
        return 0;
    return zqTableFailed(*this, m_debug, caches, "ZQMMDBIdxInfo::updateIndexCacheSoftStateStatus",
                         ":%s:%d: Failed to update the index cache soft status [%d] offline Reason [%d] for idxCache "
                         "[%d]due to error %d, string %s",
                         ZQ_FILE, __LINE__, softState, offlineReason, idxCacheId);
}

int ZQMMDBIdxInfo::updateIndexCacheFillUpOrder(int idxCacheId, int fillUpOrder)
{
    IDXCacheDB caches(m_debug);
    if (caches.setFillUpOrder(idxCacheId, fillUpOrder, nullptr) == 0)
        return 0;
    return zqTableFailed(*this, m_debug, caches, "ZQMMDBIdxInfo::updateIndexCacheFillUpOrder",
                         ":%s:%d: Failed to update the index cache fill up order to [%d] for idxCache [%d]due to error "
                         "%d, string %s",
                         ZQ_FILE, __LINE__, fillUpOrder, idxCacheId);
}

int ZQMMDBIdxInfo::updateIndexCacheAgeingDiskSpacePercentage(int idxCacheId, int percentage, int idxAccessPathId)
{
    static const char kTag[] = "ZQMMDBIdxInfo::updateIndexCacheAgeingDiskSpacePercentage";
    IDXCacheDB caches(m_debug);
    IDXAccessPathDB paths(m_debug);
    IdxCache_t cache;
    // Read failures here are logged and the call goes on: an unread cache or path stays as
    // constructed, and the owner test runs on that.
    if (caches.getInfo(idxCacheId, cache, nullptr) != 0) {
        zqTableFailed(*this, m_debug, caches, kTag,
                      ":%s:%d: Failed to get the indexcacheinfo for idxcacheId [%d]due to error %d, string %s", ZQ_FILE,
                      __LINE__, idxCacheId);
    }
    IdxAccessPath_t path; // no access path (an id below 1): nothing to read, an empty row
    if (idxAccessPathId >= 1 && paths.getInfo(idxAccessPathId, path, nullptr) != 0) {
        zqTableFailed(*this, m_debug, paths, kTag,
                      ":%s:%d: Failed to get the index accesspath for idxaccesspathID [%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, idxAccessPathId);
    }
    int rc = 0;
    // With no owner, or an owner that is the path's own host, the cache row is written. Any other
    // owner gets the percentage on the path for this cache. Example: owner 5 with path host 5
    // writes the cache; owner 5 with path host 8 writes that path's local value.
    if (cache.ownerClientId < 1 || cache.ownerClientId == path.hostClientId) {
        rc = caches.setAgeingDiskSpacePercentage(idxCacheId, percentage, nullptr);
        if (rc != 0) {
            zqTableFailed(*this, m_debug, caches, kTag,
                          ":%s:%d: Failed to update the index cache Disk Space Percent to [%d] for idxCache [%d]due "
                          "to error %d, string %s",
                          ZQ_FILE, __LINE__, percentage, idxCacheId);
        }
    } else {
        rc = paths.setLocalAgeingDiskSpacePercentage(idxCacheId, idxAccessPathId, percentage, nullptr);
        if (rc != 0) {
            zqTableFailed(*this, m_debug, paths, kTag,
                          ":%s:%d: Failed to update the index ageing percent to [%d] for local idxAccessPath [%d]due "
                          "to error %d, string %s",
                          ZQ_FILE, __LINE__, percentage, idxAccessPathId);
        }
    }
    // The write's code is the result; read failures alone do not fail the call.
    return rc;
}

int ZQMMDBIdxInfo::getIndexCacheInfo(int idxCacheId, int clientId, MMIndexCacheInfo& cacheInfo)
{
    static const char kTag[] = "ZQMMDBIdxInfo::getIndexCacheInfo";
    IDXCacheDB caches(m_debug);
    IdxCache_t row;
    int rc = caches.getInfo(idxCacheId, row, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag,
                             ":%s:%d: Failed to get the index cache info for idxCache [%d] due to error %d, string %s",
                             ZQ_FILE, __LINE__, idxCacheId);
    }
    // The output is reset before the cache row's values are copied in.
    cacheInfo = MMIndexCacheInfo {};
    cacheInfo.idxCacheId = row.idxCacheId;
    cacheInfo.idxPoolId = row.idxPoolId;
    zqstrcpy(cacheInfo.cacheName, row.cacheName);
    cacheInfo.enabled = row.enabled;
    cacheInfo.cacheAttribute = row.cacheAttribute;
    cacheInfo.softState = row.softState;
    cacheInfo.offlineReason = row.offlineReason;
    cacheInfo.ageingDiskSpacePercentage = row.ageingDiskSpacePercentage;
    cacheInfo.fillUpOrder = row.fillUpOrder;
    cacheInfo.timestamp = row.lastUpdateTime;
    cacheInfo.freeDiskSpaceMB = row.freeDiskSpaceMB;
    // When the cache belongs to a media agent other than clientId, that agent's access path
    // supplies timestamp, ageing percentage and free space, and the rest comes from the cache row.
    // A clientId below 1, or an unowned cache, gives the cache row's values. Example: a cache
    // owned by 5 and asked for by client 8 reads the path of media agent 8.
    if (row.ownerClientId >= 1 && clientId >= 1 && row.ownerClientId != clientId) {
        IDXAccessPathDB paths(m_debug);
        IdxAccessPath_t path;
        rc = paths.getAPIdForCacheAndMA(idxCacheId, clientId, path, nullptr);
        // A missing path fails the call; cacheInfo then holds the cache row's values already
        // copied.
        if (rc != 0) {
            return zqTableFailed(
                *this, m_debug, paths, kTag,
                ":%s:%d: Failed to get the index accesspath info for idxCache [%d] MA[%d]due to error %d, "
                "string %s",
                ZQ_FILE, __LINE__, idxCacheId, clientId);
        }
        cacheInfo.timestamp = path.localTimestamp;
        cacheInfo.ageingDiskSpacePercentage = path.localAgeingDiskSpacePercentage;
        cacheInfo.freeDiskSpaceMB = path.localFreeDiskSpaceMB;
    }
    return 0;
}

int ZQMMDBIdxInfo::updateIndexCacheDiskSpeed(int idxCacheId, int readSpeed, int writeSpeed)
{
    IDXCacheDB caches(m_debug);
    // Both speeds go on the cache row whatever its owner.
    if (caches.updateDiskSpeed(idxCacheId, readSpeed, writeSpeed, nullptr) != 0) {
        return zqTableFailed(
            *this, m_debug, caches, "ZQMMDBIdxInfo::updateIndexCacheDiskSpeed",
            ":%s:%d: Failed to update the index cache disk read/write speed for idxCacheId [%d]due to error "
            "%d, string %s",
            ZQ_FILE, __LINE__, idxCacheId);
    }
    return 0;
}

int ZQMMDBIdxInfo::updateIndexCacheTotalCapacity(int idxCacheId, int idxAccessPathId, int totalCapacity)
{
    static const char kTag[] = "ZQMMDBIdxInfo::updateIndexCacheTotalCapacity";
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    int rc = caches.getInfo(idxCacheId, cache, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag,
                             ":%s:%d: Failed to get the Index Cache info for CacheID [%d] due to error %d, string %s",
                             ZQ_FILE, __LINE__, idxCacheId);
    }
    auto onCacheRow = [&]() {
        const int written = caches.updateIndexTotalCapacity(idxCacheId, totalCapacity, nullptr);
        if (written != 0) {
            zqTableFailed(*this, m_debug, caches, kTag,
                          ":%s:%d: Failed to updated Index Cache TotalCapacity for CacheID[%d]due to error %d, string "
                          "%s",
                          ZQ_FILE, __LINE__, idxCacheId);
        }
        return written;
    };
    // An unowned cache keeps its capacity on the cache row.
    if (cache.ownerClientId < 1)
        return onCacheRow();
    // An owned cache with no access path id is only logged: nothing is written and the call
    // returns 0.
    if (idxAccessPathId < 1) {
        m_debug.Error(kTag,
                      ":%s:%d:Hostname unspecified for which the Totalcapacity attribute has to be updated. IdxCache "
                      "is a shared profile ",
                      ZQ_FILE, __LINE__);
        return 0;
    }
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    rc = paths.getInfo(idxAccessPathId, path, nullptr);
    if (rc != 0) {
        return zqTableFailed(
            *this, m_debug, paths, kTag,
            ":%s:%d: Failed to get Index Access Path for CacheID[%d] and APId[%d]due to error %d, string %s", ZQ_FILE,
            __LINE__, idxCacheId, idxAccessPathId);
    }
    // The owner's own path writes the cache row; a path of another host writes its local capacity.
    if (cache.ownerClientId == path.hostClientId)
        return onCacheRow();
    rc = paths.updateLocalIndexTotalCapacity(idxCacheId, idxAccessPathId, totalCapacity, nullptr);
    if (rc != 0) {
        zqTableFailed(*this, m_debug, paths, kTag,
                      ":%s:%d: Failed to update Index Cache TotalCapacity for CacheID[%d] and APId[%d]due to error %d, "
                      "string %s",
                      ZQ_FILE, __LINE__, idxCacheId, idxAccessPathId);
    }
    return rc;
}

int ZQMMDBIdxInfo::getIndexCacheTotalCapacity(MMIndexCacheReq3& req, MMIndexCacheResp2& resp, int clientId)
{
    static const char kTag[] = "ZQMMDBIdxInfo::getIndexCacheTotalCapacity";
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    int rc = caches.getInfo(req.idxCacheId, cache, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag,
                             ":%s:%d: Failed to get the Index Cache info for CacheID[%d]due to error %d, string %s",
                             ZQ_FILE, __LINE__, req.idxCacheId);
    }
    // The rule of getIndexCacheInfo holds here: another owner's path gives localTotalCapacity.
    // resp.totalCapacity is the only field written.
    if (cache.ownerClientId >= 1 && clientId >= 1 && cache.ownerClientId != clientId) {
        IDXAccessPathDB paths(m_debug);
        IdxAccessPath_t path;
        rc = paths.getAPIdForCacheAndMA(req.idxCacheId, clientId, path, nullptr);
        if (rc != 0) {
            return zqTableFailed(
                *this, m_debug, paths, kTag,
                ":%s:%d: Failed to get the Index Cache info for CacheID[%d] and MA[%d]due to error %d, "
                "string %s",
                ZQ_FILE, __LINE__, req.idxCacheId, clientId);
        }
        resp.totalCapacity = path.localTotalCapacity;
        return 0;
    }
    resp.totalCapacity = cache.totalCapacity;
    return 0;
}

// ---------------------------------------------------------------- access paths

int ZQMMDBIdxInfo::updateIndexAccessEnableStatus(int idxAccessPathId, int enabled)
{
    IDXAccessPathDB paths(m_debug);
    // As for a cache, a failed write is logged and the follow-up still runs; the write's code
    // remains the result.
    const int rc = paths.setEnableDisable(idxAccessPathId, enabled, nullptr);
    if (rc != 0) {
        zqTableFailed(*this, m_debug, paths, "ZQMMDBIdxInfo::updateIndexAccessEnableStatus",
                      ":%s:%d: Failed to update the index Access Enable Status to [%d],for idxAccessPathId [%d]due to "
                      "error %d, string %s",
                      ZQ_FILE, __LINE__, enabled, idxAccessPathId);
    }
    // As for a cache: a follow-up that fails fails the call.
    IdxAccessPath_t row;
    int state = 0;
    int reason = 0;
    if (paths.getInfo(idxAccessPathId, row, nullptr) != 0) {
        if (rc != 0)
            return rc;
        return zqTableFailed(*this, m_debug, paths, "ZQMMDBIdxInfo::updateIndexAccessEnableStatus",
                             ":%s:%d: Failed to get the index access path [%d] to follow its enable status due to "
                             "error %d, string %s",
                             ZQ_FILE, __LINE__, idxAccessPathId);
    }
    // The follow-up goes through updateIndexAccessSoftStatus, so a real change also raises the
    // path's events and, for a cache not of type 1, the DDB alert or its clearing.
    if (enableFollowUp(enabled, row.softState, row.offlineReason, state, reason) &&
        updateIndexAccessSoftStatus(idxAccessPathId, state, reason) != 0 && rc == 0)
        return -1;
    return rc;
}

int ZQMMDBIdxInfo::updateIndexAccessPriority(int idxAccessPathId, int priority)
{
    IDXAccessPathDB paths(m_debug);
    if (paths.setPriority(idxAccessPathId, priority, nullptr) == 0)
        return 0;
    return zqTableFailed(
        *this, m_debug, paths, "ZQMMDBIdxInfo::updateIndexAccessPriority",
        ":%s:%d: Failed to update the index Access priority to [%d],for idxAccessPathId [%d]due to error "
        "%d, string %s",
        ZQ_FILE, __LINE__, priority, idxAccessPathId);
}

int ZQMMDBIdxInfo::updateIndexAccessPathUserAndPasswordNoTS(int idxAccessPathId, const char* accessPath,
                                                            const char* userName, const char* password)
{
    static const char kTag[] = "ZQMMDBIdxInfo::updateIndexAccessPathUserAndPasswordNoTS";
    // A password is stored whole or not at all: one the records cannot carry
    // whole is refused before anything is written.
    if (password != nullptr && std::strlen(password) > MM_IDX_PASSWORD_MAX) {
        m_debug.Error(kTag,
                      ":%s:%d: The password for idxAccessPathId [%d] is longer than %zu characters; nothing was "
                      "updated",
                      ZQ_FILE, __LINE__, idxAccessPathId, MM_IDX_PASSWORD_MAX);
        return ownError(MM_ERR_BAD_ARGUMENT, "The password is longer than %zu characters", MM_IDX_PASSWORD_MAX);
    }
    IDXAccessPathDB paths(m_debug);
    // The path is written first, then user and password; when the second write fails, the new path
    // is already stored.
    if (paths.updateAccessPath(idxAccessPathId, accessPath, nullptr) != 0) {
        return zqTableFailed(
            *this, m_debug, paths, kTag,
            ":%s:%d: Failed to update the index Access path to [%s],for idxAccessPathId [%d]due to error %d, "
            "string %s",
            ZQ_FILE, __LINE__, accessPath != nullptr ? accessPath : "", idxAccessPathId);
    }
    if (paths.updateUserNameAndPassword(idxAccessPathId, userName, password, nullptr) != 0) {
        return zqTableFailed(
            *this, m_debug, paths, kTag,
            ":%s:%d: Failed to update the index Access path user name and password,for idxAccessPathId "
            "[%d]due to error %d, string %s",
            ZQ_FILE, __LINE__, idxAccessPathId);
    }
    return 0;
}

int ZQMMDBIdxInfo::updateIndexAccessPathUserAndPassword(int idxAccessPathId, const char* accessPath,
                                                        const char* userName, const char* password, int& timestamp)
{
    // A failed update returns -1, not the code that update returned.
    if (updateIndexAccessPathUserAndPasswordNoTS(idxAccessPathId, accessPath, userName, password) != 0)
        return -1;
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t row;
    if (paths.getInfo(idxAccessPathId, row, nullptr) != 0) {
        return zqTableFailed(
            *this, m_debug, paths, "ZQMMDBIdxInfo::updateIndexAccessPathUserAndPassword",
            ":%s:%d: Failed to retrieve index Access path information in order to get the index cache ID to "
            "update the timestamp for idxAccessPathId [%d]due to error %d, string %s",
            ZQ_FILE, __LINE__, idxAccessPathId);
    }
    IDXCacheDB caches(m_debug);
    // The last update time is bumped on the cache row whatever its owner, unlike
    // updateIndexCacheTimestamp; timestamp receives the new value.
    if (caches.updateLastUpdateTime(row.idxCacheId, idxAccessPathId, timestamp, nullptr) != 0) {
        return zqTableFailed(*this, m_debug, caches, "ZQMMDBIdxInfo::updateIndexAccessPathUserAndPassword",
                             ":%s:%d: Failed to update the last update time of index cache [%d] for idxAccessPathId "
                             "[%d] due to error %d, string %s",
                             ZQ_FILE, __LINE__, row.idxCacheId, idxAccessPathId);
    }
    return 0;
}

int ZQMMDBIdxInfo::getIndexAccessInfo(int idxAccessPathId, MMIndexAccessInfo& accessInfo)
{
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t row;
    const int rc = paths.getInfo(idxAccessPathId, row, nullptr);
    if (rc != 0) {
        return zqTableFailed(
            *this, m_debug, paths, "ZQMMDBIdxInfo::getIndexAccessInfo",
            ":%s:%d: Failed to get the index Accessinfo for access path id [%d]due to error %d, string %s", ZQ_FILE,
            __LINE__, idxAccessPathId);
    }
    // The caller's previous password is wiped before the record is reset; the row's fields,
    // password included, are copied afterwards.
    zqWipe(accessInfo.password, sizeof accessInfo.password);
    accessInfo = MMIndexAccessInfo {};
    accessInfo.idxAccessPathId = row.idxAccessPathId;
    accessInfo.idxCacheId = row.idxCacheId;
    accessInfo.hostClientId = row.hostClientId;
    accessInfo.enabled = row.enabled;
    accessInfo.softState = row.softState;
    accessInfo.offlineReason = row.offlineReason;
    accessInfo.priority = row.priority;
    zqstrcpy(accessInfo.accessPath, row.accessPath);
    zqstrcpy(accessInfo.userName, row.userName);
    zqstrcpy(accessInfo.password, row.password);
    return 0;
}
