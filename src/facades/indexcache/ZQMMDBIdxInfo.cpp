// Index cache facade: construction, the request dispatchers, access path
// resolution and the staging cache read.
#include "facades/ZQMMDBIdxInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"

#include <cstdarg>
#include <cstdio>

ZQMMDBIdxInfo::ZQMMDBIdxInfo() = default;

ZQMMDBIdxInfo::~ZQMMDBIdxInfo() = default;

// Formats the detail with vsnprintf, which cuts it to MMS2_ERROR_TEXT_SIZE - 1 characters, sets
// the code, then appends a space and the detail to the error text. It always returns -1, so a
// caller can write return ownError(...) and hand the failure straight up.
int ZQMMDBIdxInfo::ownError(int code, const char* fmt, ...)
{
    char detail[MMS2_ERROR_TEXT_SIZE];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(detail, sizeof detail, fmt, args);
    va_end(args);
    zqSetCode(*this, code, false);
    appendError(" ");
    appendError(detail);
    // The error is raised here rather than read from a table, so no database code goes with it.
    m_dbErrorCode = 0;
    // A read that failed on a busy database, or on one not opened, is told
    // so, as by every facade.
    if (code == MM_ERR_DATABASE)
        zqMarkCodeCause(*this);
    return -1;
}

namespace {

// Type of a new cache: the top byte of the request's enabled word, read as a
// signed byte; 0 stands for an index cache (1).
int cacheTypeOf(const MMIndexCacheInfo& cacheInfo)
{
    // Example: enabled 0x02000001 has top byte 0x02, so type 2. Enabled 1 has top byte 0, so type
    // 1. A top byte of 0xFF reads as the signed byte -1 and is passed on as type -1.
    const int type = static_cast<std::int8_t>(static_cast<std::uint32_t>(cacheInfo.enabled) >> 24);
    return type == 0 ? 1 : type;
}

} // namespace

// Dispatches on req.operation. Each case reads the pool, cache or access part of the request and
// writes any new id or timestamp into resp. The operations that need an access path resolve it
// first and return -1 when that read fails, with the facade's error already set. An unknown
// operation fails with MM_ERR_BAD_ARGUMENT.
int ZQMMDBIdxInfo::executeIndexCacheRequest(MMIndexCacheReq& req, MMIndexCacheResp& resp, int clientId)
{
    MMIndexPoolInfo& pool = req.poolInfo;
    MMIndexCacheInfo& cache = req.cacheInfo;
    MMIndexAccessInfo& access = req.accessInfo;
    int apId = 0; // the access path a request resolves (a failed read fails the request)
    switch (req.operation) {
    case MM_IDX_CREATE_POOL_AND_CACHE:
        return createIndexPoolAndCache(cacheTypeOf(cache), pool.poolName, cache.cacheName, resp.poolInfo.idxPoolId,
                                       resp.cacheInfo.idxCacheId);
    case MM_IDX_CREATE_CACHE:
        return createIndexCache(cacheTypeOf(cache), cache.cacheName, cache.idxPoolId, resp.cacheInfo.idxCacheId);
    case MM_IDX_CREATE_ACCESS_PATH:
        // A negative host stands for the caller: the client id passed in is written into the
        // request before the path is created. A host of 0 or above is kept.
        if (access.hostClientId < 0)
            access.hostClientId = clientId;
        return createIndexAccessPath(access, resp.accessInfo.idxAccessPathId, resp.cacheInfo.timestamp);
    case MM_IDX_UPDATE_POOL_NAME: return updateIndexPoolName(pool.idxPoolId, pool.poolName);
    case MM_IDX_UPDATE_POOL_ENABLED: return updateIndexPoolEnableDisable(pool.idxPoolId, pool.enabled);
    case MM_IDX_UPDATE_POOL_SHARED: return updateIndexPoolSharedStatus(pool.idxPoolId, pool.shared);
    case MM_IDX_UPDATE_POOL_AGEING_DAYS:
        // Pool ageing days find their access path through the pool. A path id in the request is
        // used if given; otherwise it is the path of this client to the pool's first index cache.
        if (resolveAPIdFromPoolReq(&req, clientId, apId) != 0)
            return -1;
        return updateIndexPoolAgeingDays(pool.idxPoolId, pool.ageingDays, apId);
    case MM_IDX_UPDATE_CACHE_NAME: return updateIndexCacheName(cache.idxCacheId, cache.cacheName);
    case MM_IDX_UPDATE_CACHE_ENABLED: return updateIndexCacheEnableDisable(cache.idxCacheId, cache.enabled);
    case MM_IDX_UPDATE_CACHE_SOFT_STATE:
        return updateIndexCacheSoftStateStatus(cache.idxCacheId, cache.softState, cache.offlineReason);
    case MM_IDX_UPDATE_CACHE_AGEING_PERCENT:
        // A path id given in the request wins. Otherwise the path of clientId to the request's
        // cache is looked up, and finding no path gives 0.
        if (resolveAPId(&req, clientId, apId) != 0)
            return -1;
        return updateIndexCacheAgeingDiskSpacePercentage(cache.idxCacheId, cache.ageingDiskSpacePercentage, apId);
    case MM_IDX_UPDATE_CACHE_FILL_UP_ORDER: return updateIndexCacheFillUpOrder(cache.idxCacheId, cache.fillUpOrder);
    case MM_IDX_UPDATE_ACCESS_SOFT_STATE:
        return updateIndexAccessSoftStatus(access.idxAccessPathId, access.softState, access.offlineReason);
    case MM_IDX_UPDATE_ACCESS_ENABLED: return updateIndexAccessEnableStatus(access.idxAccessPathId, access.enabled);
    case MM_IDX_UPDATE_ACCESS_PRIORITY: return updateIndexAccessPriority(access.idxAccessPathId, access.priority);
    case MM_IDX_UPDATE_ACCESS_CREDENTIALS:
        return updateIndexAccessPathUserAndPassword(access.idxAccessPathId, access.accessPath, access.userName,
                                                    access.password, resp.cacheInfo.timestamp);
    case MM_IDX_GET_POOL_INFO: return getIndexPoolInfo(pool.idxPoolId, resp.poolInfo);
    case MM_IDX_GET_CACHE_INFO: return getIndexCacheInfo(cache.idxCacheId, clientId, resp.cacheInfo);
    case MM_IDX_GET_ACCESS_INFO: return getIndexAccessInfo(access.idxAccessPathId, resp.accessInfo);
    case MM_IDX_UPDATE_CACHE_TIMESTAMP:
        if (resolveAPId(&req, clientId, apId) != 0)
            return -1;
        return updateIndexCacheTimestamp(cache.idxCacheId, apId, resp.cacheInfo.timestamp);
    case MM_IDX_SET_CACHE_TIMESTAMP:
        if (resolveAPId(&req, clientId, apId) != 0)
            return -1;
        return setIndexCacheTimeStamp(cache.idxCacheId, apId, cache.timestamp);
    // No caller transaction is used here. The overload of executeIndexCacheRequestCS that takes a
    // DBtran hands its own transaction to the same call.
    case MM_IDX_DECONFIGURE_ACCESS_PATH: return deconfigureAccessPath(access.idxAccessPathId, nullptr);
    case MM_IDX_UPDATE_ACCESS_CREDENTIALS_NO_TS:
        return updateIndexAccessPathUserAndPasswordNoTS(access.idxAccessPathId, access.accessPath, access.userName,
                                                        access.password);
    case MM_IDX_SET_FREE_DISK_SPACE: return setFreeDiskSpaceMB(cache.idxCacheId, clientId, cache.freeDiskSpaceMB);
    default: return ownError(MM_ERR_BAD_ARGUMENT, "Unknown index cache operation [%u]", req.operation);
    }
}

// This request shape names the cache directly, so the total capacity resolves its access path from
// req.idxCacheId and clientId. resp is never written.
int ZQMMDBIdxInfo::executeIndexCacheRequest(MMIndexCacheReq2& req, MMIndexCacheResp& resp, int clientId)
{
    (void)resp;
    switch (req.operation) {
    case MM_IDX_UPDATE_CACHE_DISK_SPEED:
        return updateIndexCacheDiskSpeed(req.idxCacheId, req.diskReadSpeed, req.diskWriteSpeed);
    case MM_IDX_UPDATE_CACHE_TOTAL_CAPACITY: {
        int apId = 0;
        if (resolveAPId(req.idxCacheId, clientId, apId) != 0)
            return -1;
        return updateIndexCacheTotalCapacity(req.idxCacheId, apId, req.totalCapacity);
    }
    default: return ownError(MM_ERR_BAD_ARGUMENT, "Unknown index cache operation [%d]", req.operation);
    }
}

int ZQMMDBIdxInfo::executeIndexCacheRequestCS(MMIndexCacheReq& req, MMIndexCacheResp& resp)
{
    // Runs the dispatcher as MM_IDX_CENTRAL_SERVER_CLIENT_ID, so a created access path with a
    // negative host, and every path lookup, use that id. A failure is logged on a logger of its
    // own, and rc is returned as the dispatcher gave it.
    const int rc = executeIndexCacheRequest(req, resp, MM_IDX_CENTRAL_SERVER_CLIENT_ID);
    if (rc != 0) {
        MMDebug debug;
        debug.Error("ZQMMDBIdxInfo::executeIndexCacheRequestCS", ":%s:%d: Failed to executeIndexCacheRequestCS ",
                    ZQ_FILE, __LINE__);
    }
    return rc;
}

int ZQMMDBIdxInfo::executeIndexCacheRequestCS(MMIndexCacheReq& req, MMIndexCacheResp& resp, DBtran* tran)
{
    (void)resp;
    // Only deconfiguring can join the caller's transaction. Any other operation is refused before
    // the database is touched.
    if (req.operation != MM_IDX_DECONFIGURE_ACCESS_PATH)
        return ownError(MM_ERR_BAD_ARGUMENT, "Operation [%u] cannot run in the caller's transaction", req.operation);
    const int rc = deconfigureAccessPath(req.accessInfo.idxAccessPathId, tran);
    if (rc != 0)
        m_debug.Error("ZQMMDBIdxInfo::executeIndexCacheRequestCSTran",
                      "Failed to deconfigured AccessPath[%d] due to error[%d, %s]", req.accessInfo.idxAccessPathId,
                      m_errorCode, m_errorString);
    return rc;
}

int ZQMMDBIdxInfo::executeIndexAccessPathRequest(MMIndexAccessPathInfoReq& req, MMIndexAccessPathInfoResp& resp)
{
    if (req.operation != MM_IDX_GET_ACCESS_INFO)
        return ownError(MM_ERR_BAD_ARGUMENT, "Unknown index access path operation [%d]", req.operation);
    return getStagingCacheFlagAndPath(req, resp);
}

// Reads the access path row that getInfoByHostForRegIdxCache finds for req.hostClientId and copies
// its staging flag and path into resp. resp is left untouched when the read fails.
int ZQMMDBIdxInfo::getStagingCacheFlagAndPath(MMIndexAccessPathInfoReq& req, MMIndexAccessPathInfoResp& resp)
{
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t row;
    const int rc = paths.getInfoByHostForRegIdxCache(req.hostClientId, row, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, paths, "ZQMMDBIdxInfo::getStagingCacheFlagAndPath",
                             ":%s:%d: Failed to get the Index AccessPath info for MAID[%d]due to error %d, string %s",
                             ZQ_FILE, __LINE__, req.hostClientId);
    }
    resp.stagingCacheFlag = row.stagingCacheFlag;
    zqstrcpy(resp.stagingCachePath, row.stagingCachePath);
    return 0;
}

// apId is set to 0 first, so every return leaves it defined. A missing row is not an error: for
// example, client 5 with no path to cache 12 returns 0 with apId 0. Any other failure returns what
// zqTableFailed gives, with the table's error passed on.
int ZQMMDBIdxInfo::resolveAPId(int idxCacheId, int clientId, int& apId)
{
    apId = 0;
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t row;
    if (paths.getAPIdForCacheAndMA(idxCacheId, clientId, row, nullptr) != 0) {
        if (paths.getDBError() == MM_DB_NO_ROW)
            return 0; // no path of the media agent to the cache
        return zqTableFailed(*this, m_debug, paths, "ZQMMDBIdxInfo::getAPId",
                             ":%s:%d: Failed to get the Index AccessPath of MA [%d] to CacheID [%d] due to error %d, "
                             "string %s",
                             ZQ_FILE, __LINE__, clientId, idxCacheId);
    }
    apId = row.idxAccessPathId;
    return 0;
}

// A null request gives 0 with apId 0. A nonzero access path id in the request is taken as it
// stands, without any read. Only otherwise is the request's cache looked up.
int ZQMMDBIdxInfo::resolveAPId(MMIndexCacheReq* req, int clientId, int& apId)
{
    apId = 0;
    if (req == nullptr)
        return 0;
    if (req->accessInfo.idxAccessPathId != 0) {
        apId = req->accessInfo.idxAccessPathId;
        return 0;
    }
    return resolveAPId(req->cacheInfo.idxCacheId, clientId, apId);
}

int ZQMMDBIdxInfo::resolveAPIdFromPoolReq(MMIndexCacheReq* req, int clientId, int& apId)
{
    apId = 0;
    if (req == nullptr)
        return 0;
    if (req->accessInfo.idxAccessPathId != 0) {
        apId = req->accessInfo.idxAccessPathId;
        return 0;
    }
    int idxCacheId = 0; // no index cache in the pool: no access path
    IDXCacheDB caches(m_debug);
    MMTableList<IdxCache_t> poolCaches;
    if (caches.getListOfIndexCacheForPool(req->poolInfo.idxPoolId, poolCaches.list, poolCaches.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, caches, "ZQMMDBIdxInfo::getAPIdFromPoolReq",
                             ":%s:%d: Failed to get the Index Caches of PoolID [%d] due to error %d, string %s",
                             ZQ_FILE, __LINE__, req->poolInfo.idxPoolId);
    // The pool's caches are taken in the order the table lists them, and the first with cache type
    // 1 decides. When none has that type, the lookup runs with cache id 0.
    for (const IdxCache_t& cache : poolCaches) {
        if (cache.cacheType == 1) {
            idxCacheId = cache.idxCacheId;
            break;
        }
    }
    return resolveAPId(idxCacheId, clientId, apId);
}

// The status of the lookup is dropped, so a result of 0 may mean either no path or a failed read.
// Only the facade's error tells the two apart.
int ZQMMDBIdxInfo::getAPId(int idxCacheId, int clientId)
{
    int apId = 0;
    resolveAPId(idxCacheId, clientId, apId);
    return apId;
}

int ZQMMDBIdxInfo::getAPId(MMIndexCacheReq* req, int clientId)
{
    int apId = 0;
    resolveAPId(req, clientId, apId);
    return apId;
}

int ZQMMDBIdxInfo::getAPIdFromPoolReq(MMIndexCacheReq* req, int clientId)
{
    int apId = 0;
    resolveAPIdFromPoolReq(req, clientId, apId);
    return apId;
}
