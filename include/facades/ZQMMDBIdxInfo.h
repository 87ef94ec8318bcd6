/// \file
/// Index cache facade: index pools, the index caches in them and each media
/// agent's access path to each cache.
///
/// Media agents and the central server describe what they want in one index
/// cache request (MMIndexCacheReq: pool, cache and access path parts and an
/// operation code); executeIndexCacheRequest routes the code to one operation
/// and returns its result. Every operation is public and may be called
/// directly with the same arguments.
///
/// Conventions of every operation:
/// - 0 is success; a failure returns the failing table call's non-zero result
///   or -1 as each operation says, with the failing table object's code and
///   text copied into this facade and one error line on its logger;
/// - no operation clears the error holder when it starts: a call that
///   succeeds leaves it as an earlier failure left it, but for the steps an
///   operation names as ones it goes on past, whose failure it leaves there
///   while it answers 0 (getAPId, the ageing updates, the host client read
///   of updateIndexAccessSoftStatus);
/// - the last integer argument clientId is the calling media agent's client
///   id: 2 for the central server, 0 for reads made for no media agent. It is
///   taken as the calling service states it: the service authenticates its
///   peer before it asks;
/// - table calls run without a transaction, each a statement of its own, so a
///   multi-step operation keeps the steps that succeeded before a failure;
///   only deconfigureAccessPath runs its removals in a caller's transaction;
/// - owner rule: a value a cache carries per media agent (last update time,
///   ageing values, capacity, free and used space, thresholds) lives on the
///   cache row when the cache has no owner (ownerClientId below 1) or the
///   media agent owns it, else in that media agent's access path row; each
///   operation applies the rule in its own form, told with it;
/// - access path passwords are copied whole (at most MM_IDX_PASSWORD_MAX
///   characters; a longer one is refused, never cut), never logged, and wiped
///   by the release operations before their arrays are freed.
///
/// The facade keeps no state between calls but its error holder and logger;
/// one object serves one call at a time.
#pragma once

#include "Db/Platform/IdxAccessPath.h"
#include "Db/Platform/IdxCache.h"
#include "Db/Platform/IdxPool.h"
#include "core/ZQMMDBbase.h"
#include "msg/IndexCacheMsgs.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran; // db/DBtable.h

/// Index cache request codes (MMIndexCacheReq::operation; 25 and 26 in
/// MMIndexCacheReq2).
enum MMIndexCacheOperation : std::uint32_t {
    MM_IDX_CREATE_POOL_AND_CACHE = 1,
    MM_IDX_CREATE_CACHE = 2,
    MM_IDX_CREATE_ACCESS_PATH = 3,
    MM_IDX_UPDATE_POOL_NAME = 4,
    MM_IDX_UPDATE_POOL_ENABLED = 5,
    MM_IDX_UPDATE_POOL_SHARED = 6,
    MM_IDX_UPDATE_POOL_AGEING_DAYS = 7,
    MM_IDX_UPDATE_CACHE_NAME = 8,
    MM_IDX_UPDATE_CACHE_ENABLED = 9,
    MM_IDX_UPDATE_CACHE_SOFT_STATE = 10,
    MM_IDX_UPDATE_CACHE_AGEING_PERCENT = 11,
    MM_IDX_UPDATE_CACHE_FILL_UP_ORDER = 12,
    MM_IDX_UPDATE_ACCESS_SOFT_STATE = 13,
    MM_IDX_UPDATE_ACCESS_ENABLED = 14,
    MM_IDX_UPDATE_ACCESS_PRIORITY = 15,
    MM_IDX_UPDATE_ACCESS_CREDENTIALS = 16,
    MM_IDX_GET_POOL_INFO = 17,
    MM_IDX_GET_CACHE_INFO = 18,
    MM_IDX_GET_ACCESS_INFO = 19,
    MM_IDX_UPDATE_CACHE_TIMESTAMP = 20,
    MM_IDX_SET_CACHE_TIMESTAMP = 21,
    MM_IDX_DECONFIGURE_ACCESS_PATH = 22,
    MM_IDX_UPDATE_ACCESS_CREDENTIALS_NO_TS = 23,
    MM_IDX_SET_FREE_DISK_SPACE = 24,
    MM_IDX_UPDATE_CACHE_DISK_SPEED = 25,
    MM_IDX_UPDATE_CACHE_TOTAL_CAPACITY = 26,
};

/// Client id with which the central server calls.
constexpr int MM_IDX_CENTRAL_SERVER_CLIENT_ID = 2;

/// Identity of one access path entry's media agent, gathered by the
/// release-11 listing.
struct ZQMMIdxGUIDs {
    std::string clientName; ///< client name of the access path's media agent
    std::string cacheGuid;  ///< GUID of the access path's index cache
    std::string clientGuid; ///< GUID of the media agent's client

    /// The three texts, taken over.
    ZQMMIdxGUIDs(std::string name, std::string cache, std::string client)
        : clientName(std::move(name)), cacheGuid(std::move(cache)), clientGuid(std::move(client))
    { }
    /// Takes the texts of another entry over.
    ZQMMIdxGUIDs(ZQMMIdxGUIDs&&) = default;
    ~ZQMMIdxGUIDs() = default;
};

/// Index cache facade.
class ZQMMDBIdxInfo : public ZQMMDBbase {
public:
    ZQMMDBIdxInfo();
    ~ZQMMDBIdxInfo() override;

    // ---- dispatch ----

    /// Routes the request's operation (1 to 24) to its operation with the
    /// request's fields and returns the operation's result; 0 and codes above
    /// 24 return -1 with 103 and no log line, the response untouched. Only
    /// the response fields the operation names are written.
    int executeIndexCacheRequest(MMIndexCacheReq& req, MMIndexCacheResp& resp, int clientId);
    /// Operations 25 (disk speed) and 26 (total capacity); any other code -1.
    int executeIndexCacheRequest(MMIndexCacheReq2& req, MMIndexCacheResp& resp, int clientId);
    /// The first dispatcher on behalf of the central server (client id 2); a
    /// failure also logs one line on a logger of its own.
    int executeIndexCacheRequestCS(MMIndexCacheReq& req, MMIndexCacheResp& resp);
    /// Operation 22 only, with its removals in the caller's transaction (which
    /// stays the caller's to commit or roll back); any other code -1.
    int executeIndexCacheRequestCS(MMIndexCacheReq& req, MMIndexCacheResp& resp, DBtran* tran);
    /// Operation 19 only: getStagingCacheFlagAndPath; any other code -1 with
    /// 103.
    int executeIndexAccessPathRequest(MMIndexAccessPathInfoReq& req, MMIndexAccessPathInfoResp& resp);
    /// The staging cache flag and path of the access path through which media
    /// agent req.hostClientId reaches its index cache (its first path by
    /// priority, then id). 0; -1 with the access path table's code and text
    /// (no path: its no-row failure), resp then untouched.
    int getStagingCacheFlagAndPath(MMIndexAccessPathInfoReq& req, MMIndexAccessPathInfoResp& resp);

    /// Access path resolution; 0 when none is found. Plain rule: media agent
    /// clientId's path to cache idxCacheId. A read that failed (not "no
    /// path") also answers 0, and leaves the access path table's code and
    /// text in the error holder (read it after resetError()); the requests
    /// of executeIndexCacheRequest that resolve a path fail on it instead.
    int getAPId(int idxCacheId, int clientId);
    /// The request's access path id when it is not 0, else the plain rule for
    /// the request's cache.
    int getAPId(MMIndexCacheReq* req, int clientId);
    /// The request's access path id when it is not 0, else the plain rule for
    /// the first index cache (type 1) of the request's pool (a pool whose
    /// caches cannot be read: 0, with that failure in the holder).
    int getAPIdFromPoolReq(MMIndexCacheReq* req, int clientId);

    // ---- pools, caches, access paths ----

    /// The pool name keeps its first 127 characters, the cache name its first
    /// 128 (the row holds more than a message field).
    int createIndexPool(const char* poolName, int& idxPoolId);
    /// cacheType 0 is stored as 1 (an index cache).
    int createIndexCache(int cacheType, const char* cacheName, int idxPoolId, int& idxCacheId);
    /// Both ids are -1 until created; a failed cache creation keeps the pool.
    int createIndexPoolAndCache(int cacheType, const char* poolName, const char* cacheName, int& idxPoolId,
                                int& idxCacheId);
    /// Folder, user name and password of the record; its state, priority and
    /// local values are not taken (stored 0). A host client id of 0 or less is
    /// refused (103). The new path refreshes the cache's last update time.
    int createIndexAccessPath(MMIndexAccessInfo& accessInfo, int& idxAccessPathId, int& timestamp);
    /// New last update time (the table layer's) on the cache row when the
    /// cache has no owner, else on the access path's local time. A cache row
    /// that cannot be read is taken as one without an owner: its failure is
    /// logged and leaves the error holder as it was. -1 with the failing
    /// write's table code and text.
    int updateIndexCacheTimestamp(int idxCacheId, int idxAccessPathId, int& timestamp);
    /// Sets the cache row's last update time, whatever the owner.
    int setIndexCacheTimeStamp(int idxCacheId, int idxAccessPathId, int timestamp);
    ///@{
    /// Writes the pool row's name / enabled flag / shared flag. 0; -1 with
    /// the pool table's code and text (103 for a null name).
    int updateIndexPoolName(int idxPoolId, const char* poolName);
    int updateIndexPoolEnableDisable(int idxPoolId, int enabled);
    int updateIndexPoolSharedStatus(int idxPoolId, int shared);
    ///@}
    /// On the access path's local ageing days when a cache of the pool has an
    /// owner other than the path's media agent (the first such cache), else on
    /// the pool row. A failed read of the pool's caches or of the access path
    /// is logged, its error left, and the call goes on as if the pool had no
    /// cache / with an empty path row; an access path id below 1 is no path
    /// (nothing read, an empty path row). 0; -1 with the failing write's
    /// table code and text.
    int updateIndexPoolAgeingDays(int idxPoolId, int ageingDays, int idxAccessPathId);
    /// The pool row's id, name, enabled and shared flags and ageing days into
    /// poolInfo (cleared first; untouched on a failure). 0; -1 with the pool
    /// table's code and text.
    int getIndexPoolInfo(int idxPoolId, MMIndexPoolInfo& poolInfo);
    /// Writes the cache row's name. 0; -1 with the cache table's code and
    /// text (103 for a null name).
    int updateIndexCacheName(int idxCacheId, const char* cacheName);
    /// Any nonzero word enables. Disabling takes an online cache offline
    /// (reason 1); enabling brings a cache offline for reason 1 back. A
    /// failed switch is the result (the soft state still follows the row as
    /// read); a soft state that cannot follow (its read or write failed)
    /// fails the call with its table's code and text.
    int updateIndexCacheEnableDisable(int idxCacheId, int enabled);
    /// Writes the cache row's soft state and offline reason, raising no event.
    /// 0; -1 with the cache table's code and text.
    int updateIndexCacheSoftStateStatus(int idxCacheId, int softState, int offlineReason);
    /// Writes the cache row's fill-up order. 0; -1 with the cache table's code
    /// and text.
    int updateIndexCacheFillUpOrder(int idxCacheId, int fillUpOrder);
    /// The ageing disk space percentage, by the owner rule: on the cache row
    /// when the cache has no owner or the access path's media agent owns it,
    /// else on the path's local value. A failed read of the cache or the path
    /// is logged, its error left, and the rule is applied to what was read;
    /// an access path id below 1 is no path (nothing read, an empty row).
    /// The write's result: 0, or its table's non-zero code with its code and
    /// text.
    int updateIndexCacheAgeingDiskSpacePercentage(int idxCacheId, int percentage, int idxAccessPathId);
    /// The cache row's values, or for a caller (1 or more) other than the
    /// cache's owner (1 or more) the caller's own last update time, ageing
    /// percentage and free space of the cache.
    int getIndexCacheInfo(int idxCacheId, int clientId, MMIndexCacheInfo& cacheInfo);
    /// As updateIndexCacheEnableDisable, through updateIndexAccessSoftStatus
    /// (with its events).
    int updateIndexAccessEnableStatus(int idxAccessPathId, int enabled);
    /// Writes the access path's priority. 0; -1 with the access path table's
    /// code and text.
    int updateIndexAccessPriority(int idxAccessPathId, int priority);
    /// Folder, then user name and password; -1 on a failure. A password
    /// longer than MM_IDX_PASSWORD_MAX is refused (103) before anything is
    /// written.
    int updateIndexAccessPathUserAndPasswordNoTS(int idxAccessPathId, const char* accessPath, const char* userName,
                                                 const char* password);
    /// The same, then a new last update time on the path's cache row. -1 with
    /// the failing table's code and text (the path's or the cache's row
    /// missing: its no-row failure).
    int updateIndexAccessPathUserAndPassword(int idxAccessPathId, const char* accessPath, const char* userName,
                                             const char* password, int& timestamp);
    /// The access path record, password included, as stored.
    int getIndexAccessInfo(int idxAccessPathId, MMIndexAccessInfo& accessInfo);
    /// -1 on a failure.
    int updateIndexCacheDiskSpeed(int idxCacheId, int readSpeed, int writeSpeed);
    /// Owned cache without an access path (below 1): nothing written, 0.
    int updateIndexCacheTotalCapacity(int idxCacheId, int idxAccessPathId, int totalCapacity);
    /// The total capacity of cache req.idxCacheId into resp: the cache row's,
    /// or for a caller (1 or more) other than the cache's owner (1 or more)
    /// the caller's access path's local value. 0; -1 with the failing table's
    /// code and text (the caller without a path to the cache included).
    int getIndexCacheTotalCapacity(MMIndexCacheReq3& req, MMIndexCacheResp2& resp, int clientId);

    // ---- space monitoring ----

    /// Records free space reported by media agent clientId for a cache and
    /// takes the cache or the media agent's access path (by the owner rule)
    /// offline for lack of space (free space at or below the offline
    /// threshold) or back online, with events; index caches also get the
    /// free-space alert, and a warning alert between the two thresholds. A
    /// free space or offline threshold of -1 only stores the space. Returns
    /// the code of the last failed write (a failed state change raises
    /// nothing), else 0; the cache read's code when it fails, and -1 with the
    /// access path table's code and text when the media agent's path to the
    /// cache cannot be read (no path is none), both before anything is
    /// written.
    int setFreeDiskSpaceMB(int idxCacheId, int clientId, int freeDiskSpaceMB);
    /// Sets an access path's soft state and offline reason; a real change
    /// (online/offline, or the reason while offline) raises the path's event
    /// and, for deduplication database caches, sends or clears the offline
    /// alert. -1 (or the path read's code) with the failing table's code and
    /// text when the path cannot be read or written or, after a real change,
    /// its cache cannot be read. A host client that cannot be read leaves the
    /// state stored with no event: 0, its table's code and text in the error
    /// holder. An alert that fails is logged and leaves the error holder as
    /// it was before the alert: the call's result is its own work's.
    int updateIndexAccessSoftStatus(int idxAccessPathId, int softState, int offlineReason);
    /// Sends the index cache free space alert of a media agent (client id
    /// when not 0, name, free space and threshold in MB, folder). 0 when it was
    /// sent; -1 with 1 and a text saying so when the event layer did not take
    /// it.
    int sendIndexFreeSpaceAlert(int clientId, const char* clientName, std::uint64_t freeSpaceMB,
                                std::uint64_t thresholdMB, const char* folder);
    /// Sends the offline alert of a deduplication database access path, for
    /// the first active sub-store on the path that has backups (its storage
    /// policy, copy, store and path, and the event of offlineReason). 0 once
    /// the event layer took the alert. -1 with a log line and: the code and
    /// text of a table read that fails; 262 naming the access path when no
    /// such sub-store is on it; 259 with the database's diagnostic when the
    /// store's policy and copy cannot be read; 1 and a text saying so when the
    /// alert text cannot be written or the event layer did not take the
    /// alert.
    int sendDDBOfflineAlert(int idxAccessPathId, int offlineReason);
    /// Clears the offline alert of a deduplication database access path, one
    /// alert per sub-store on the path. 0 once the event layer took every
    /// one. -1 with a log line and: the code and text of a table read that
    /// fails; 262 naming the access path when no sub-store is on it; 259 with
    /// the database's diagnostic when the policy and copy of the first
    /// sub-store's store cannot be read; 1 and a text saying so when an alert
    /// text cannot be written (the alerts after it not sent) or the event
    /// layer did not take an alert (the others still sent; the text counts
    /// them and names the first).
    int sendClearConditionForDDBOfflineAlert(int idxAccessPathId);

    // ---- removal ----

    /// One access path; its cache and pool stay.
    int deleteIndexCacheAcessPath(MMDeleteIndexAccessReq& req, MMDeleteIndexAccessResp& resp);
    /// Refused (-1) while the cache has access paths, unless forced.
    int deleteIndexCache(MMDeleteIndexCacheReq& req, MMDeleteIndexCacheResp& resp);
    /// Refused (-1) while the pool has caches, unless forced.
    int deleteIndexPool(MMDeleteIndexPoolReq& req, MMDeleteIndexPoolResp& resp);
    /// Removes an access path, its cache when it was the cache's last path and
    /// the pool when that was the pool's last cache, in tran (may be null).
    /// The list of the cache's paths, which decides it, is read first: a
    /// failure to read it fails the call with its table's code and text before
    /// anything is removed.
    int deconfigureAccessPath(int idxAccessPathId, DBtran* tran);

    // ---- used index disk space ----

    /// Sets (operation 1) or reads the cache row's used space; the check
    /// interval comes from the configuration (-1 when it cannot be read).
    int getsetIndexCacheDiskUsageMB(MMUpdateIndexCacheDiskUsageReq& req, MMUpdateIndexCacheDiskUsageResp& resp);
    /// The same for media agent clientId, by the owner rule.
    int getsetIndexCacheDiskUsageMB2(MMUpdateIndexCacheDiskUsageReq& req, MMUpdateIndexCacheDiskUsageResp& resp,
                                     int clientId);
    /// Stores the used index disk space on the cache row and hands back the
    /// other-data figure the row keeps beside it. 0, or the cache table's
    /// non-zero result with its code and text.
    int setIndexCacheDiskUsageMB(int idxCacheId, int diskUsageMB, int& otherDataMB);
    /// Hands out the warning threshold before the offline threshold.
    int getIndexCacheDiskUsage(int idxCacheId, int& diskUsageMB, int& otherDataMB, int& warningThresholdMB,
                               int& offlineThresholdMB);
    ///@{
    /// setIndexCacheDiskUsageMB / getIndexCacheDiskUsage by the owner rule:
    /// the cache row when the cache has no owner or the access path's media
    /// agent owns it, else the path's local values. 0; -1 with the failing
    /// read's table code and text, or the write's non-zero result.
    int setIndexCacheDiskUsageMB2(int idxCacheId, int idxAccessPathId, int diskUsageMB, int& otherDataMB);
    int getIndexCacheDiskUsage2(int idxCacheId, int idxAccessPathId, int& diskUsageMB, int& otherDataMB,
                                int& warningThresholdMB, int& offlineThresholdMB);
    ///@}

    // ---- listings ----
    // Each response comes in with counts 0 and null arrays, and is released
    // with its release operation on this facade, also after a failed call.

    /// The pools, caches and access paths of one media agent for one cache
    /// type, as a tree. With no media agent (host below 1) the access paths of
    /// every media agent: that response hands every media agent's folder, user
    /// name and password to the caller.
    int getIndexCacheList(MMGetIndexCacheListForMAReq& req, MMGetIndexCacheListForMAResp& resp);
    /// The same, and one identity entry per access path entry (259 when a
    /// client or its property cannot be read, 105 when the entries cannot be
    /// had: then no identity and a count of 0).
    int getIndexCacheList11(MMGetIndexCacheListForMAReq& req, MMGetIndexCacheListForMAResp11& resp);
    /// Every cache of every shared pool.
    int getSharedIndexCacheList(MMGetSharedIndexCacheListReq& req, MMGetSharedIndexCacheListResp& resp);
    /// Every access path of one cache, whatever its media agent, credentials
    /// included, with each media agent's network host name.
    int getIndexAPListForCache(MMGetAccessPathListForCacheIDReq& req, MMGetAccessPathListForCacheIDResp& resp);
    ///@{
    /// Building steps of getIndexCacheList: pool entries, then each pool's
    /// caches, then each cache's access paths, in gathered order.
    int addIndexPoolToResponse(MMGetIndexCacheListForMAResp& resp, const std::vector<IdxPool_t>& pools);
    int addIndexCacheToResponse(MMGetIndexCacheListForMAResp& resp, const std::vector<IdxCache_t>& caches);
    int addIndexAccessToResponse(MMGetIndexCacheListForMAResp& resp, const std::vector<IdxAccessPath_t>& paths);
    ///@}
    ///@{
    /// Releases free the arrays (passwords wiped), null them and zero their
    /// counts, so a second release frees nothing. The header is not touched.
    void freeDriveIndexCacheListResp(MMGetIndexCacheListForMAResp& resp);
    void freeDriveIndexCacheListResp11(MMGetIndexCacheListForMAResp11& resp);
    void freeGetSharedIndexCacheListResponse(MMGetSharedIndexCacheListResp& resp);
    void freeGetAccessPathListForCacheIDResponse(MMGetAccessPathListForCacheIDResp& resp);
    ///@}

    // ---- catalog server ----

    /// The catalog server of the media agent of this client name: the owner of
    /// the index cache of its first index cache access path. No access path:
    /// 0 with info untouched. info is written only on success. Logs on a
    /// logger of its own; a failure leaves the failing table's code and text
    /// in this facade's error holder.
    int getCatalogServerDetails(const char* clientName, MMCatalogServerInfo& info);
    /// A client name of 256 characters or more is refused (-1).
    int executeCatSvrRequest(MMCatalogServerReq& req, MMCatalogServerResp& resp);
    /// Whether the media agent's index cache has a catalog server, and whether
    /// it is that catalog server itself; both written only on success. A media
    /// agent that cannot be read: -1 with the client table's code, the code's
    /// catalogue text and the table's text after it, the database-error flag
    /// clear (but for a busy database); getCatalogServerDetails' failures as
    /// it leaves them.
    int isCatalogServerConfiguredforMA(int maClientId, bool& configured, bool& isCatalogServer);

private:
    /// The access path resolutions of getAPId, getAPId(req) and
    /// getAPIdFromPoolReq into apId: 0 (apId 0 when there is none), or -1
    /// when a read failed, its table's code and text in the holder.
    int resolveAPId(int idxCacheId, int clientId, int& apId);
    int resolveAPId(MMIndexCacheReq* req, int clientId, int& apId);
    int resolveAPIdFromPoolReq(MMIndexCacheReq* req, int clientId, int& apId);

    /// Steps of getIndexCacheList: the access paths;
    /// their caches and pools read for the whole list; the gathering of each
    /// cache and pool once.
    struct CacheListCall;
    int cacheListPaths(CacheListCall& c);
    int cacheListReadReferences(CacheListCall& c);
    int cacheListGather(CacheListCall& c);
    /// The building steps from gathered entries: the pool entries; each pool
    /// entry's caches (by pool id); each cache entry's access entries, count
    /// of them, entry i under the cache cacheIdOf(i) and filled by fill.
    int addPoolEntries(MMGetIndexCacheListForMAResp& resp, const std::vector<MMIndexPoolInfo>& pools);
    int addCacheEntries(MMGetIndexCacheListForMAResp& resp, const std::vector<MMIndexCacheInfo>& caches);
    int addAccessEntries(MMGetIndexCacheListForMAResp& resp, int count, const std::function<int(int)>& cacheIdOf,
                         const std::function<void(int, MMIndexAccessInfo&)>& fill);
    void freeGuids(MMGetIndexCacheListForMAResp11& resp);
    /// Removes the listed access paths of a cache, then the cache; stops at
    /// the first failure (its error set and logged under tag).
    int removeCacheWithPaths(int idxCacheId, const IdxAccessPath_t* paths, int count, const char* tag);
    /// A failure this facade finds itself: code and a text of its own (not a
    /// database error). Returns -1.
    int ownError(int code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

    /// Steps of setFreeDiskSpaceMB. A failed write
    /// sets the facade's error, writes its line and leaves its code as the
    /// call's result; the steps after it still run as the rule says.
    struct FreeSpaceCall;
    /// Stores the space on the cache, the path or both, and picks the deciding thresholds.
    void spaceWrite(FreeSpaceCall& c);
    /// Sends an index cache's warning alert when the space lies between the thresholds.
    void spaceWarn(FreeSpaceCall& c);
    ///@{
    /// Stores a new soft state of the cache / the access path; false when the write failed.
    bool spaceStoreCacheState(FreeSpaceCall& c, int state, int reason);
    bool spaceStorePathState(FreeSpaceCall& c, int state, int reason);
    ///@}
    /// Brings a cache or path taken offline for lack of space back online, with its event.
    void spaceBackOnline(FreeSpaceCall& c);
    /// Takes an online cache or path offline for lack of space, with its event and alert.
    void spaceTakeOffline(FreeSpaceCall& c);
};

ZQMMDB_API_END
