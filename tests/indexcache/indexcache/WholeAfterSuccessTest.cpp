// Calls of the index cache facade that succeed leave the error holder whole:
// on a new facade clean, on one that failed before that failure as it was.
// One table over creation, setters and reads, space reports and soft states
// with their events and alerts, removal, used disk space, the listings, the
// catalog server and the dispatchers, on real tables.
#include "IdxFixture.h"

#include "db/DBtable.h"
#include "db/ZqDbTesting.h"
#include "support/ZqStaleFailure.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Every case in the tables below names rows by the ids built here, so an id changed in this setup
// must also be changed in each case that uses it. The rows give each call something real to read,
// change or remove.
class IdxWholeAfterSuccessTest : public IdxFixture {
protected:
    // Clients 2 (the central server), 5 and 9 (the catalog server).
    // Pool 1 (shared): cache 10 without owner (thresholds 100 and 200; paths
    //   100 of 5 and 190 of 9, path 100 a staging cache), deduplication
    //   cache 20 (path 200 of 9, sub-stores of store 70, copy 31 of
    //   policy 3).
    // Pool 2: cache 11 owned by 9 (paths 110 of 5, 119 of 9).
    // Pool 3: cache 30 with its one path 300 of 5.
    // Pool 4: cache 40 with path 400 of 5.
    void SetUp() override
    {
        // The base setup goes first, since every add, set and exec below works through what it
        // prepares.
        IdxFixture::SetUp();
        // Client 2 gets the name cs. getCatalogServerDetails looks that name up in the case that
        // expects no access path, because client 2 has no path anywhere in this setup.
        addClient(2, "cs");
        addClient(5);
        // The name cat9 is the one executeCatSvrRequest sends as its client name.
        addClient(9, "cat9", "cat9.example");
        // Only pool 1 gets a third argument of 1, matching the shared pool noted above. The shared
        // status case changes pool 2 instead.
        addPool(1, "pool1", 1);
        addPool(2, "pool2");
        addPool(3, "pool3");
        addPool(4, "pool4");
        // The fourth argument is 1 for the index caches and 2 for cache 20, the deduplication
        // cache. The owner argument 0 leaves cache 10 without owner, so its writes and reads go to
        // the cache row.
        addCache(10, 1, 0, 1, "idx10");
        set("IdxCache", "offlineThresholdMB = 100, warningThresholdMB = 200", "idxCacheId = 10");
        // Owner 9, together with a path of client 5, makes cache 11 the cache of another owner.
        // For caller 5, the setters, reads and disk usage calls therefore use path 110's own
        // columns rather than the cache row.
        addCache(11, 2, 9, 1, "idx11");
        addCache(20, 1, 0, 2, "ddb20");
        // Cache 30 has one path, 300, so deconfiguring that path leaves pool 3 empty; this is the
        // case that removes the cache and the pool along with it.
        addCache(30, 3, 0, 1, "idx30");
        // Cache 40 and pool 4 exist for the forced removal cases and are named by no other case.
        addCache(40, 4, 0, 1, "idx40");
        // Path 100 is client 5's path to cache 10, and most setters name it as their path.
        addPath(100, 10, 5, "/ma5/idx");
        set("IdxAccessPath", "stagingCacheFlag = 1, stagingCachePath = '/stage'", "idxAccessPathId = 100");
        // Path 190 is the second of cache 10's two paths. The removal, deconfigure and transaction
        // cases take it away.
        addPath(190, 10, 9, "/ma9/idx");
        addPath(110, 11, 5);
        addPath(119, 11, 9);
        // Path 200 is the only path of the deduplication cache, and the sub-store rows below point
        // to it.
        addPath(200, 20, 9, "/ddb/store70");
        addPath(300, 30, 5);
        addPath(400, 40, 5);
        // Both rows tie store 70 to path 200. Together with copy 31 and its store link below, they
        // join path 200 to copy 31 of group 3.
        db->exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, IdxAccessPathId, FirstBackupTime, "
                 "InactiveMarker) VALUES (70, 1, 200, -1, 0), (70, 2, 200, 1000, 0)");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, dedupeFlags) VALUES (31, 3, 0)");
        db->exec("INSERT INTO archCopySidbStore (CopyId, SIDBStoreId) VALUES (31, 70)");
        // Client 5 gets an IndexConfigurationGuid property row of its own.
        db->exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (5, 'IndexConfigurationGuid', "
                 "'cache-guid-5')");
        // The one configuration row goes in through insertRow with named columns, and its value 30
        // is given as a number.
        db->insertRow("MMConfigs", {{"name", "MMS2_CONFIG_STRING_INDEXCACHE_CHECK_DISKUSAGE_MINS"}, {"value", 30}});
    }
};

using F = ZQMMDBIdxInfo;

// Builds a record for createIndexAccessPath with the given cache, host and folder, and a fixed
// account of user and pw.
MMIndexAccessInfo newAccessPath(int cacheId, int host, const char* folder)
{
    // Value-initialising zeroes every field, so enabled, soft state, priority and the rest start
    // at 0 and the strings are empty before the copies.
    MMIndexAccessInfo info {};
    info.idxCacheId = cacheId;
    info.hostClientId = host;
    // strcpy does no length check, so the folder must be shorter than the accessPath field; every
    // caller here passes a short literal.
    std::strcpy(info.accessPath, folder);
    std::strcpy(info.userName, "user");
    std::strcpy(info.password, "pw");
    return info;
}

// Builds a dispatcher request that names its operation plus a pool, cache and access path id, with
// 0 leaving an id unnamed. Any further field a case needs, such as ageing days or a timestamp, is
// set by that case after this returns.
MMIndexCacheReq indexRequest(std::uint32_t operation, int poolId, int cacheId, int pathId)
{
    // Unlike the access path record, the request is not value-initialised, so fields not set here
    // keep whatever the type's default construction gives them.
    MMIndexCacheReq req;
    req.operation = operation;
    req.poolInfo.idxPoolId = poolId;
    req.cacheInfo.idxCacheId = cacheId;
    req.accessInfo.idxAccessPathId = pathId;
    return req;
}

// Pools, caches and access paths: creation, setters and reads.
std::vector<ZqSuccessCase<F>> recordCases()
{
    // Each entry holds a name, a call on the facade and the result the call must return, which is
    // 0 for every entry in this table.
    return {
        {"createIndexPool",
         [](F& f) {
             int id = 0;
             // The new id comes back through the reference, and its value is not compared.
             return f.createIndexPool("new pool", id);
         },
         0},
        {"createIndexCache",
         [](F& f) {
             int id = 0;
             // Pool 1 is the pool that receives the new cache.
             return f.createIndexCache(1, "new cache", 1, id);
         },
         0},
        {"createIndexPoolAndCache",
         [](F& f) {
             int pool = 0;
             int cache = 0;
             // On success, both ids come back through the references.
             return f.createIndexPoolAndCache(0, "p", "c", pool, cache);
         },
         0},
        {"createIndexAccessPath",
         [](F& f) {
             // Host 2, the central server, gets a new path to cache 10 beside the paths of clients
             // 5 and 9.
             MMIndexAccessInfo info = newAccessPath(10, 2, "/cs/idx");
             int id = 0;
             int timestamp = 0;
             return f.createIndexAccessPath(info, id, timestamp);
         },
         0},
        {"updateIndexCacheTimestamp, no owner",
         [](F& f) {
             int ts = 0;
             // Cache 10 has no owner, so the new time lands in the cache row's lastUpdateTime.
             return f.updateIndexCacheTimestamp(10, 100, ts);
         },
         0},
        {"updateIndexCacheTimestamp, owned: the path's time",
         [](F& f) {
             int ts = 0;
             // Cache 11 is owned by 9 and path 110 belongs to client 5, so the time goes to the
             // path's localTimestamp.
             return f.updateIndexCacheTimestamp(11, 110, ts);
         },
         0},
        {"updateIndexCacheTimestamp past a cache read that failed",
         [](F& f) {
             // The read of the cache row fails first. Since 0 is still expected, a failed cache
             // read must neither become this call's result nor leave an error behind.
             zqDbFailStatement("FROM \"IdxCache\"", 1, 10, "disk I/O error (injected)");
             int ts = 0;
             // The result is kept before the faults are cleared, so the armed fault ends with this
             // case and no later case meets it.
             const int rc = f.updateIndexCacheTimestamp(10, 100, ts);
             zqDbClearFaults();
             return rc;
         },
         0},
        {"setIndexCacheTimeStamp", [](F& f) { return f.setIndexCacheTimeStamp(10, 100, 12345); }, 0},
        {"updateIndexPoolName", [](F& f) { return f.updateIndexPoolName(1, "renamed"); }, 0},
        {"updateIndexPoolEnableDisable", [](F& f) { return f.updateIndexPoolEnableDisable(1, 0); }, 0},
        {"updateIndexPoolSharedStatus", [](F& f) { return f.updateIndexPoolSharedStatus(2, 1); }, 0},
        {"updateIndexPoolAgeingDays, pool row", [](F& f) { return f.updateIndexPoolAgeingDays(1, 30, 100); }, 0},
        {"updateIndexPoolAgeingDays, the path's own days", [](F& f) { return f.updateIndexPoolAgeingDays(2, 30, 110); },
         0},
        {"updateIndexPoolAgeingDays, no access path", [](F& f) { return f.updateIndexPoolAgeingDays(1, 30, 0); }, 0},
        {"getIndexPoolInfo",
         [](F& f) {
             MMIndexPoolInfo info;
             return f.getIndexPoolInfo(1, info);
         },
         0},
        {"updateIndexCacheName", [](F& f) { return f.updateIndexCacheName(10, "renamed"); }, 0},
        {"updateIndexCacheEnableDisable, disabled and taken offline",
         [](F& f) { return f.updateIndexCacheEnableDisable(10, 0); }, 0},
        {"updateIndexCacheEnableDisable, enabled", [](F& f) { return f.updateIndexCacheEnableDisable(10, 1); }, 0},
        {"updateIndexCacheSoftStateStatus", [](F& f) { return f.updateIndexCacheSoftStateStatus(10, 0, 3); }, 0},
        {"updateIndexCacheFillUpOrder", [](F& f) { return f.updateIndexCacheFillUpOrder(10, 4); }, 0},
        {"updateIndexCacheAgeingDiskSpacePercentage, cache row",
         [](F& f) { return f.updateIndexCacheAgeingDiskSpacePercentage(10, 40, 100); }, 0},
        {"updateIndexCacheAgeingDiskSpacePercentage, the path's own",
         [](F& f) { return f.updateIndexCacheAgeingDiskSpacePercentage(11, 40, 110); }, 0},
        {"updateIndexCacheAgeingDiskSpacePercentage, no access path",
         [](F& f) { return f.updateIndexCacheAgeingDiskSpacePercentage(10, 40, 0); }, 0},
        {"getIndexCacheInfo, cache row",
         [](F& f) {
             MMIndexCacheInfo info;
             // Cache 10 has no owner, so caller 5 reads the cache row.
             return f.getIndexCacheInfo(10, 5, info);
         },
         0},
        {"getIndexCacheInfo, the caller's path",
         [](F& f) {
             MMIndexCacheInfo info;
             // Cache 11 belongs to 9, so caller 5 gets the values of its own path 110.
             return f.getIndexCacheInfo(11, 5, info);
         },
         0},
        {"updateIndexAccessEnableStatus, disabled with its event",
         [](F& f) { return f.updateIndexAccessEnableStatus(100, 0); }, 0},
        {"updateIndexAccessPriority", [](F& f) { return f.updateIndexAccessPriority(100, 3); }, 0},
        {"updateIndexAccessPathUserAndPasswordNoTS",
         [](F& f) { return f.updateIndexAccessPathUserAndPasswordNoTS(100, "/moved", "u2", "pw2"); }, 0},
        {"updateIndexAccessPathUserAndPassword",
         [](F& f) {
             int ts = 0;
             return f.updateIndexAccessPathUserAndPassword(100, "/moved", "u2", "pw2", ts);
         },
         0},
        {"getIndexAccessInfo",
         [](F& f) {
             MMIndexAccessInfo info {};
             return f.getIndexAccessInfo(100, info);
         },
         0},
        {"updateIndexCacheDiskSpeed", [](F& f) { return f.updateIndexCacheDiskSpeed(10, 100, 200); }, 0},
        {"updateIndexCacheTotalCapacity, cache row", [](F& f) { return f.updateIndexCacheTotalCapacity(10, 100, 500); },
         0},
        {"updateIndexCacheTotalCapacity, the path's own",
         [](F& f) { return f.updateIndexCacheTotalCapacity(11, 110, 500); }, 0},
        {"updateIndexCacheTotalCapacity, shared profile without a path",
         [](F& f) { return f.updateIndexCacheTotalCapacity(11, 0, 500); }, 0},
        {"getIndexCacheTotalCapacity",
         [](F& f) {
             // Cache 11 is owned by 9, so caller 5's capacity comes from path 110.
             MMIndexCacheReq3 req;
             req.idxCacheId = 11;
             MMIndexCacheResp2 resp;
             return f.getIndexCacheTotalCapacity(req, resp, 5);
         },
         0},
    };
}

// A change of rows a case makes before its call: table, assignments, where.
using RowChange = std::function<void(const char*, const char*, const char*)>;

// Space reports, soft states, alerts, removal and used disk space.
std::vector<ZqSuccessCase<F>> spaceAndRemovalCases(const RowChange& set)
{
    // The row change is passed in and captured by value, so a case can put a row into a given
    // state right before its call.
    return {
        {"setFreeDiskSpaceMB, taken offline with its event and alert",
         [](F& f) { return f.setFreeDiskSpaceMB(10, 5, 50); }, 0},
        {"setFreeDiskSpaceMB, the warning band", [](F& f) { return f.setFreeDiskSpaceMB(10, 5, 150); }, 0},
        {"setFreeDiskSpaceMB, back online",
         [set](F& f) {
             set("IdxCache", "softState = 0, offlineReason = 3", "idxCacheId = 10");
             // Cache 10's thresholds are 100 MB offline and 200 MB warning. The 50 MB case lies
             // below both and 150 MB lies between them. Here 500 MB lies above both, so the row
             // put offline for reason 3 just before this call comes back online.
             return f.setFreeDiskSpaceMB(10, 5, 500);
         },
         0},
        {"setFreeDiskSpaceMB, another owner's cache", [](F& f) { return f.setFreeDiskSpaceMB(11, 5, 1000); }, 0},
        {"updateIndexAccessSoftStatus, offline with its event",
         [](F& f) { return f.updateIndexAccessSoftStatus(100, 0, 13); }, 0},
        {"updateIndexAccessSoftStatus, deduplication path offline with its alert",
         [](F& f) { return f.updateIndexAccessSoftStatus(200, 0, 13); }, 0},
        {"updateIndexAccessSoftStatus, deduplication path back, the alert cleared",
         [set](F& f) {
             set("IdxAccessPath", "softState = 0, offlineReason = 13", "idxAccessPathId = 200");
             // The path is first set offline for reason 13, the reason the offline case used.
             // Moving it to state 1 with reason 0 is then the change that clears the alert.
             return f.updateIndexAccessSoftStatus(200, 1, 0);
         },
         0},
        {"sendIndexFreeSpaceAlert", [](F& f) { return f.sendIndexFreeSpaceAlert(5, "ma5", 10, 100, "/f"); }, 0},
        {"sendDDBOfflineAlert", [](F& f) { return f.sendDDBOfflineAlert(200, 13); }, 0},
        {"sendClearConditionForDDBOfflineAlert", [](F& f) { return f.sendClearConditionForDDBOfflineAlert(200); }, 0},
        {"deleteIndexCacheAcessPath",
         [](F& f) {
             MMDeleteIndexAccessReq req;
             // Path 190 is one of cache 10's two paths, so path 100 remains afterwards.
             req.idxAccessPathId = 190;
             MMDeleteIndexAccessResp resp;
             return f.deleteIndexCacheAcessPath(req, resp);
         },
         0},
        {"deleteIndexCache, forced",
         [](F& f) {
             MMDeleteIndexCacheReq req;
             req.idxCacheId = 40;
             // Force is set because cache 40 still has path 400.
             req.force = 1;
             MMDeleteIndexCacheResp resp;
             return f.deleteIndexCache(req, resp);
         },
         0},
        {"deleteIndexPool, forced",
         [](F& f) {
             MMDeleteIndexPoolReq req;
             // Pool 4 holds cache 40, the same cache the forced cache removal names.
             req.idxPoolId = 4;
             req.force = 1;
             MMDeleteIndexPoolResp resp;
             return f.deleteIndexPool(req, resp);
         },
         0},
        {"deconfigureAccessPath, the last path with its cache and pool",
         [](F& f) { return f.deconfigureAccessPath(300, nullptr); }, 0},
        {"deconfigureAccessPath, one of two", [](F& f) { return f.deconfigureAccessPath(190, nullptr); }, 0},
        {"getsetIndexCacheDiskUsageMB, set",
         [](F& f) {
             MMUpdateIndexCacheDiskUsageReq req;
             req.idxCacheId = 10;
             req.diskUsageMB = 500;
             // Operation 1 is the set. The next case leaves operation as constructed and is named
             // the get.
             req.operation = 1;
             MMUpdateIndexCacheDiskUsageResp resp;
             return f.getsetIndexCacheDiskUsageMB(req, resp);
         },
         0},
        {"getsetIndexCacheDiskUsageMB, get",
         [](F& f) {
             MMUpdateIndexCacheDiskUsageReq req;
             req.idxCacheId = 10;
             MMUpdateIndexCacheDiskUsageResp resp;
             return f.getsetIndexCacheDiskUsageMB(req, resp);
         },
         0},
        {"getsetIndexCacheDiskUsageMB2, the caller's path",
         [](F& f) {
             MMUpdateIndexCacheDiskUsageReq req;
             // Cache 11 is owned by 9, so caller 5's usage goes through its path 110.
             req.idxCacheId = 11;
             req.diskUsageMB = 500;
             req.operation = 1;
             MMUpdateIndexCacheDiskUsageResp resp;
             return f.getsetIndexCacheDiskUsageMB2(req, resp, 5);
         },
         0},
        {"getIndexCacheDiskUsage2 and setIndexCacheDiskUsageMB2",
         [](F& f) {
             int used = 0;
             int other = 0;
             int warning = 0;
             int offline = 0;
             // The set runs only when the read returned 0, writing 7 as the used amount and
             // passing back the other value that was read. The first nonzero result is the one
             // returned.
             const int read = f.getIndexCacheDiskUsage2(11, 110, used, other, warning, offline);
             return read != 0 ? read : f.setIndexCacheDiskUsageMB2(11, 110, 7, other);
         },
         0},
    };
}

// The listings and the catalog server.
std::vector<ZqSuccessCase<F>> listCases()
{
    // Each listing response is freed by its own free call once the result is kept.
    return {
        {"getIndexCacheList of a media agent",
         [](F& f) {
             MMGetIndexCacheListForMAReq req;
             req.hostClientId = 5;
             MMGetIndexCacheListForMAResp resp;
             // The result is taken before the free, and the free runs whatever that result was.
             const int rc = f.getIndexCacheList(req, resp);
             f.freeDriveIndexCacheListResp(resp);
             return rc;
         },
         0},
        {"getIndexCacheList of every media agent, and of one without paths",
         [](F& f) {
             // No host is set for the every-media-agent listing. Client 77 is not added in this
             // setup, so the second listing finds no path.
             MMGetIndexCacheListForMAReq req;
             MMGetIndexCacheListForMAResp all;
             const int rc = f.getIndexCacheList(req, all);
             f.freeDriveIndexCacheListResp(all);
             req.hostClientId = 77;
             MMGetIndexCacheListForMAResp none;
             return rc != 0 ? rc : f.getIndexCacheList(req, none);
         },
         0},
        {"getIndexCacheList11",
         [](F& f) {
             MMGetIndexCacheListForMAReq req;
             req.hostClientId = 5;
             MMGetIndexCacheListForMAResp11 resp;
             const int rc = f.getIndexCacheList11(req, resp);
             f.freeDriveIndexCacheListResp11(resp);
             return rc;
         },
         0},
        {"getSharedIndexCacheList",
         [](F& f) {
             MMGetSharedIndexCacheListReq req;
             MMGetSharedIndexCacheListResp resp;
             const int rc = f.getSharedIndexCacheList(req, resp);
             f.freeGetSharedIndexCacheListResponse(resp);
             return rc;
         },
         0},
        {"getIndexAPListForCache",
         [](F& f) {
             MMGetAccessPathListForCacheIDReq req;
             req.idxCacheId = 10;
             MMGetAccessPathListForCacheIDResp resp;
             const int rc = f.getIndexAPListForCache(req, resp);
             f.freeGetAccessPathListForCacheIDResponse(resp);
             return rc;
         },
         0},
        {"addIndexPoolToResponse, addIndexCacheToResponse, addIndexAccessToResponse",
         [](F& f) {
             // One pool, one cache of that pool and one path of that cache are added in turn to a
             // single response. Each add runs only when the one before returned 0, and the
             // response is freed before the first nonzero result, or 0, is returned.
             IdxPool_t pool;
             pool.idxPoolId = 1;
             IdxCache_t cache;
             cache.idxCacheId = 10;
             cache.idxPoolId = 1;
             IdxAccessPath_t path;
             path.idxCacheId = 10;
             MMGetIndexCacheListForMAResp resp;
             int rc = f.addIndexPoolToResponse(resp, {pool});
             if (rc == 0)
                 rc = f.addIndexCacheToResponse(resp, {cache});
             if (rc == 0)
                 rc = f.addIndexAccessToResponse(resp, {path});
             f.freeDriveIndexCacheListResp(resp);
             return rc;
         },
         0},
        {"getCatalogServerDetails",
         [](F& f) {
             MMCatalogServerInfo info;
             return f.getCatalogServerDetails("ma5", info);
         },
         0},
        {"getCatalogServerDetails, no access path",
         [](F& f) {
             MMCatalogServerInfo info;
             // cs is client 2's name, and client 2 has no access path.
             return f.getCatalogServerDetails("cs", info);
         },
         0},
        {"executeCatSvrRequest",
         [](F& f) {
             MMCatalogServerReq req;
             // cat9 is client 9's name, the catalog server named in the setup.
             std::strcpy(req.clientName, "cat9");
             MMCatalogServerResp resp;
             return f.executeCatSvrRequest(req, resp);
         },
         0},
        {"isCatalogServerConfiguredforMA",
         [](F& f) {
             bool configured = false;
             bool isCatalogServer = false;
             // Both flags come back through references for client 5; only the return value is
             // compared.
             return f.isCatalogServerConfiguredforMA(5, configured, isCatalogServer);
         },
         0},
    };
}

// The dispatchers and the access path resolution.
std::vector<ZqSuccessCase<F>> dispatchCases()
{
    // The expected result here is not always 0: the getAPId cases expect the path id they resolve,
    // and 0 when there is none.
    return {
        {"executeIndexCacheRequest, pool ageing from the central server without a path",
         [](F& f) {
             // The request names pool 1 with no cache and no path, and it is sent as the central
             // server.
             MMIndexCacheReq req = indexRequest(MM_IDX_UPDATE_POOL_AGEING_DAYS, 1, 0, 0);
             req.poolInfo.ageingDays = 9;
             MMIndexCacheResp resp;
             return f.executeIndexCacheRequest(req, resp, MM_IDX_CENTRAL_SERVER_CLIENT_ID);
         },
         0},
        {"executeIndexCacheRequest, ageing percentage by the media agent's path",
         [](F& f) {
             // No path id is given, so the path must be found from cache 11 and media agent 5,
             // which leads to path 110.
             MMIndexCacheReq req = indexRequest(MM_IDX_UPDATE_CACHE_AGEING_PERCENT, 0, 11, 0);
             req.cacheInfo.ageingDiskSpacePercentage = 30;
             MMIndexCacheResp resp;
             return f.executeIndexCacheRequest(req, resp, 5);
         },
         0},
        {"executeIndexCacheRequest, the timestamps",
         [](F& f) {
             MMIndexCacheReq touch = indexRequest(MM_IDX_UPDATE_CACHE_TIMESTAMP, 0, 10, 0);
             MMIndexCacheResp resp;
             const int rc = f.executeIndexCacheRequest(touch, resp, 5);
             MMIndexCacheReq set = indexRequest(MM_IDX_SET_CACHE_TIMESTAMP, 0, 10, 0);
             set.cacheInfo.timestamp = 777;
             // Caller 77 has no path to cache 10. If the first result is nonzero, it is returned
             // without making the second call.
             return rc != 0 ? rc : f.executeIndexCacheRequest(set, resp, 77); // 77: no path
         },
         0},
        {"executeIndexCacheRequest, the reads",
         [](F& f) {
             MMIndexCacheResp resp;
             int rc = 0;
             // The three reads share one request shape and one response. Once one fails, the
             // remaining calls are skipped and its result is kept.
             for (std::uint32_t operation : {MM_IDX_GET_POOL_INFO, MM_IDX_GET_CACHE_INFO, MM_IDX_GET_ACCESS_INFO}) {
                 MMIndexCacheReq req = indexRequest(operation, 1, 10, 100);
                 rc = rc != 0 ? rc : f.executeIndexCacheRequest(req, resp, 5);
             }
             return rc;
         },
         0},
        {"executeIndexCacheRequest, disk speed and total capacity",
         [](F& f) {
             MMIndexCacheReq2 req;
             req.operation = MM_IDX_UPDATE_CACHE_DISK_SPEED;
             req.idxCacheId = 10;
             MMIndexCacheResp resp;
             const int rc = f.executeIndexCacheRequest(req, resp, 5);
             // The same request is reused with its operation, cache and capacity changed, so cache
             // 11, which has another owner, gets 900 through caller 5.
             req.operation = MM_IDX_UPDATE_CACHE_TOTAL_CAPACITY;
             req.idxCacheId = 11;
             req.totalCapacity = 900;
             return rc != 0 ? rc : f.executeIndexCacheRequest(req, resp, 5);
         },
         0},
        {"executeIndexCacheRequestCS",
         [](F& f) {
             MMIndexCacheReq req = indexRequest(MM_IDX_GET_CACHE_INFO, 0, 10, 0);
             MMIndexCacheResp resp;
             return f.executeIndexCacheRequestCS(req, resp);
         },
         0},
        {"executeIndexCacheRequestCS in the caller's transaction",
         [](F& f) {
             MMIndexCacheReq req = indexRequest(MM_IDX_DECONFIGURE_ACCESS_PATH, 0, 0, 190);
             MMIndexCacheResp resp;
             // The case opens its own transaction and passes it in. The values -2 and -3 mark a
             // start or commit that failed, kept apart from the call's own result.
             DBtran tran;
             if (tran.startTran() != 0)
                 return -2;
             const int rc = f.executeIndexCacheRequestCS(req, resp, &tran);
             return tran.commitTran() != 0 ? -3 : rc;
         },
         0},
        {"executeIndexAccessPathRequest",
         [](F& f) {
             MMIndexAccessPathInfoReq req;
             req.operation = MM_IDX_GET_ACCESS_INFO;
             req.hostClientId = 5;
             MMIndexAccessPathInfoResp resp;
             return f.executeIndexAccessPathRequest(req, resp);
         },
         0},
        {"getAPId, found", [](F& f) { return f.getAPId(10, 5); }, 100},
        {"getAPId, no path of the media agent", [](F& f) { return f.getAPId(10, 77); }, 0},
        {"getAPId of a request, its own path",
         [](F& f) {
             // The request names path 190, which belongs to client 9, while the caller is 5.
             // Because 190 is expected, a path named in the request takes precedence over the
             // caller's own path.
             MMIndexCacheReq req = indexRequest(MM_IDX_GET_CACHE_INFO, 0, 10, 190);
             return f.getAPId(&req, 5);
         },
         190},
        {"getAPIdFromPoolReq",
         [](F& f) {
             // Pool 2 with caller 5 gives 110, which is client 5's path to cache 11, the cache in
             // pool 2.
             MMIndexCacheReq req = indexRequest(MM_IDX_UPDATE_POOL_AGEING_DAYS, 2, 0, 0);
             return f.getAPIdFromPoolReq(&req, 5);
         },
         110},
    };
}

// Runs the records table on the fixture's database.
TEST_F(IdxWholeAfterSuccessTest, RecordsCreatedChangedAndRead) { zqExpectWholeAfterSuccesses(recordCases(), db.get()); }

TEST_F(IdxWholeAfterSuccessTest, SpaceSoftStatesRemovalAndDiskUsage)
{
    // Wraps the fixture's set so that the free function building the cases can change rows without
    // reaching the fixture itself.
    const RowChange change = [this](const char* table, const char* assignments, const char* where) {
        set(table, assignments, where);
    };
    zqExpectWholeAfterSuccesses(spaceAndRemovalCases(change), db.get());
    // The cases did raise their events and alerts: a success with its
    // side work done, not one that did nothing.
    EXPECT_FALSE(events.events().empty());
    // Both the event list and the alert list must be non-empty after the run.
    EXPECT_FALSE(events.alerts().empty());
}

TEST_F(IdxWholeAfterSuccessTest, ListingsCatalogServerAndDispatch)
{
    zqExpectWholeAfterSuccesses(listCases(), db.get());
    // The dispatch cases run after the listing cases, on the same database.
    zqExpectWholeAfterSuccesses(dispatchCases(), db.get());
}

} // namespace
