/// \file
/// Messages of the index cache facade (ZQMMDBIdxInfo): the pool, cache and
/// access path records that index cache requests, responses and listings
/// carry, and the requests and responses of the facade's operations.
///
/// The caller owns every structure. The records themselves hold no heap data.
/// The listing responses own arrays that the facade allocates (new[]) and that
/// only the facade's matching release operation frees; the access path
/// passwords in them are wiped before they are freed. Those responses are not
/// copyable: a copy would share the arrays.
///
/// Access path passwords travel as the index tables store them. A password
/// fits a record's field whole: at most MM_IDX_PASSWORD_MAX characters, the
/// limit of every copy and every write of this facade.
#pragma once

#include "core/MMSMessageHdr.h"

#include <cstddef>
#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

constexpr std::size_t MM_IDX_NAME_SIZE = 128;                         ///< pool and cache names, 127 characters
constexpr std::size_t MM_IDX_PATH_SIZE = 1024;                        ///< folders, user names, host names
constexpr std::size_t MM_IDX_PASSWORD_SIZE = 2048;                    ///< bytes of a password field
constexpr std::size_t MM_IDX_PASSWORD_MAX = MM_IDX_PASSWORD_SIZE - 1; ///< the longest password taken

/// The pool part of an index request; the entry of a pool in the listings
/// (an IdxPool row).
struct MMIndexPoolInfo {
    std::int32_t idxPoolId;          ///< the index pool
    char poolName[MM_IDX_NAME_SIZE]; ///< the pool's name
    std::int32_t enabled;            ///< the pool's enabled flag
    std::int32_t shared;             ///< nonzero: several media agents use the pool's caches
    std::int32_t ageingDays;         ///< the pool row's ageing days

    /// Every field zero.
    MMIndexPoolInfo() : idxPoolId(0), poolName {}, enabled(0), shared(0), ageingDays(0) { }
};

/// The cache part. A plain record: the structures that hold one zero it.
/// enabled: codes 1 and 2 take the type of a new cache from its top byte.
/// Read from an IdxCache row; where the owner rule applies (see
/// ZQMMDBIdxInfo) the last update time, ageing percentage and free space
/// are the media agent's own.
struct MMIndexCacheInfo {
    std::int32_t idxCacheId;                ///< the index cache
    std::int32_t idxPoolId;                 ///< the pool the cache belongs to
    char cacheName[MM_IDX_NAME_SIZE];       ///< the cache's name
    std::int32_t enabled;                   ///< the cache's enabled flag
    std::int32_t cacheAttribute;            ///< the cache's creation time, carried unchanged
    std::int32_t softState;                 ///< 1 online, 0 offline
    std::int32_t offlineReason;             ///< why the cache is offline (IndexCacheOfflineReason)
    std::int32_t ageingDiskSpacePercentage; ///< the cache's ageing disk space percentage
    std::int32_t fillUpOrder;               ///< the cache's fill-up order
    std::int32_t timestamp;                 ///< the cache's last update time
    std::int32_t freeDiskSpaceMB;           ///< the cache's free disk space, in MB
};

/// The access path part: a media agent's path to a cache. A plain record: the
/// structures that hold one zero it. idxAccessPathId 0 in a request names no
/// access path.
struct MMIndexAccessInfo {
    ZQ_LIST_ARRAY_ALLOCATION
    std::int32_t idxAccessPathId;        ///< the access path
    std::int32_t idxCacheId;             ///< the cache it reaches
    std::int32_t reserved;               ///< no operation reads or writes it
    std::int32_t hostClientId;           ///< the media agent's client id
    char accessPath[MM_IDX_PATH_SIZE];   ///< the folder of the cache on the media agent
    char userName[MM_IDX_PATH_SIZE];     ///< the account for the folder
    char password[MM_IDX_PASSWORD_SIZE]; ///< secret
    std::int32_t enabled;                ///< the path's enabled flag
    std::int32_t softState;              ///< 1 online, 0 offline
    std::int32_t offlineReason;          ///< why the path is offline (IndexAccessPathOfflineReason)
    std::int32_t priority;               ///< the path's priority among the media agent's paths
};

/// An index cache request: operation 1 to 24 (ZQMMDBIdxInfo::executeIndexCacheRequest).
struct MMIndexCacheReq {
    MMSRequestHdr hdr;          ///< message header; not read by the facade
    MMIndexPoolInfo poolInfo;   ///< the pool fields the operation reads
    MMIndexCacheInfo cacheInfo; ///< the cache fields the operation reads
    /// The access path fields the operation reads; operation 3 takes a host
    /// client id below 0 as the caller's.
    MMIndexAccessInfo accessInfo;
    std::uint32_t operation; ///< the MMIndexCacheOperation code

    /// Every part zero, operation 0.
    MMIndexCacheReq() : cacheInfo {}, accessInfo {}, operation(0) { }
};

/// Response of an index cache request: only the fields the operation names
/// are written.
struct MMIndexCacheResp {
    MMSResponseHdr hdr;       ///< message header; not touched by the operations
    MMIndexPoolInfo poolInfo; ///< the new pool's id (operation 1) or the pool read (17)
    /// The new cache's id (1, 2), the new last update time (3, 16, 20) or the
    /// cache read (18).
    MMIndexCacheInfo cacheInfo;
    MMIndexAccessInfo accessInfo; ///< the new path's id (3) or the path read (19), password included

    /// Every part zero.
    MMIndexCacheResp() : cacheInfo {}, accessInfo {} { }
};

/// The second request form: operation 25 (disk speed) or 26 (total capacity).
struct MMIndexCacheReq2 {
    MMSRequestHdr hdr;               ///< message header; not read by the facade
    std::int32_t operation = 0;      ///< 25 or 26
    std::int32_t idxCacheId = 0;     ///< the index cache
    std::int32_t diskReadSpeed = 0;  ///< the cache's disk read speed (25)
    std::int32_t diskWriteSpeed = 0; ///< the cache's disk write speed (25)
    std::int32_t totalCapacity = 0;  ///< the cache's total capacity (26; by the owner rule)
};

/// Request and response of ZQMMDBIdxInfo::getIndexCacheTotalCapacity.
struct MMIndexCacheReq3 {
    MMSRequestHdr hdr;           ///< message header; not read by the facade
    std::int32_t reserved = 0;   ///< not read
    std::int32_t idxCacheId = 0; ///< the index cache
};

/// Response of ZQMMDBIdxInfo::getIndexCacheTotalCapacity.
struct MMIndexCacheResp2 {
    MMSResponseHdr hdr; ///< message header; not touched by the facade
    /// The cache's total capacity; for a caller other than the cache's owner,
    /// the capacity its own access path records.
    std::int32_t totalCapacity = 0;
};

/// A media agent's staging cache (operation 19 of executeIndexAccessPathRequest).
struct MMIndexAccessPathInfoReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t operation = 0;    ///< must be 19
    std::int32_t reserved = 0;     ///< not read
    std::int32_t hostClientId = 0; ///< the media agent
};

/// Response of the staging cache request: from the media agent's first access
/// path (by priority, then id).
struct MMIndexAccessPathInfoResp {
    MMSResponseHdr hdr;                           ///< message header; not touched by the facade
    std::int32_t stagingCacheFlag = 0;            ///< the path's staging cache flag
    char stagingCachePath[MM_IDX_PATH_SIZE] = {}; ///< the path's staging cache folder
};

// ---- removal ----

/// Request of ZQMMDBIdxInfo::deleteIndexCacheAcessPath.
struct MMDeleteIndexAccessReq {
    MMSRequestHdr hdr;                ///< message header; not read by the facade
    std::int32_t idxAccessPathId = 0; ///< the access path to remove
};

/// Response of ZQMMDBIdxInfo::deleteIndexCacheAcessPath: the header only.
struct MMDeleteIndexAccessResp {
    MMSResponseHdr hdr; ///< message header; not touched by the facade
};

/// Request of ZQMMDBIdxInfo::deleteIndexCache.
struct MMDeleteIndexCacheReq {
    MMSRequestHdr hdr;           ///< message header; not read by the facade
    std::int32_t idxCacheId = 0; ///< the index cache to remove
    std::int32_t force = 0;      ///< nonzero: the cache's access paths go first
};

/// Response of ZQMMDBIdxInfo::deleteIndexCache: the header only.
struct MMDeleteIndexCacheResp {
    MMSResponseHdr hdr; ///< message header; not touched by the facade
};

/// Request of ZQMMDBIdxInfo::deleteIndexPool.
struct MMDeleteIndexPoolReq {
    MMSRequestHdr hdr;          ///< message header; not read by the facade
    std::int32_t idxPoolId = 0; ///< the index pool to remove
    std::int32_t force = 0;     ///< nonzero: the pool's caches and their paths go first
};

/// Response of ZQMMDBIdxInfo::deleteIndexPool: the header only.
struct MMDeleteIndexPoolResp {
    MMSResponseHdr hdr; ///< message header; not touched by the facade
};

// ---- used index disk space ----

/// Request of ZQMMDBIdxInfo::getsetIndexCacheDiskUsageMB and
/// getsetIndexCacheDiskUsageMB2.
struct MMUpdateIndexCacheDiskUsageReq {
    MMSRequestHdr hdr;            ///< message header; not read by the facade
    std::int32_t idxCacheId = 0;  ///< the index cache
    std::int32_t diskUsageMB = 0; ///< used space to store, in MB (operation 1)
    std::int32_t operation = 0;   ///< 1 set, any other value get
};

/// Response of the used disk space operations.
struct MMUpdateIndexCacheDiskUsageResp {
    MMSResponseHdr hdr;                  ///< message header; not touched by the facade
    std::int32_t otherDataMB = 0;        ///< the cache's space used by other data, in MB
    std::int32_t checkIntervalMins = 0;  ///< minutes until the next check (configuration); -1 when unread
    std::int32_t offlineThresholdMB = 0; ///< the cache's offline threshold, in MB (get only)
    std::int32_t warningThresholdMB = 0; ///< the cache's warning threshold, in MB (get only)
};

// ---- listings ----

/// mmHostClientId: bits 0 to 23 the media agent's host client id, bits 24 to
/// 27 the cache type (0 stands for 1). A hostClientId above 0 takes precedence,
/// with cache type 1.
struct MMGetIndexCacheListForMAReq {
    MMSRequestHdr hdr;               ///< message header; not read by the facade
    std::int32_t mmHostClientId = 0; ///< media agent and cache type, packed as above
    std::int32_t hostClientId = 0;   ///< the media agent, when above 0
};

/// One cache of a listing with the media agents' access paths to it.
struct MMIndexCacheCompInfo {
    ZQ_LIST_ARRAY_ALLOCATION
    MMIndexCacheInfo cacheInfo;     ///< the cache
    std::int32_t numIndexAccess;    ///< entries in indexAccess
    MMIndexAccessInfo* indexAccess; ///< new[]: the access paths; freed by the listing's release

    /// No access paths.
    MMIndexCacheCompInfo() : cacheInfo {}, numIndexAccess(0), indexAccess(nullptr) { }
    MMIndexCacheCompInfo(const MMIndexCacheCompInfo&) = delete;
    MMIndexCacheCompInfo& operator=(const MMIndexCacheCompInfo&) = delete;
};

/// One pool of a listing with its caches.
struct MMIndexPoolCompInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    MMIndexPoolInfo poolInfo;          ///< the pool
    std::int32_t numIndexCaches;       ///< entries in indexCaches
    MMIndexCacheCompInfo* indexCaches; ///< new[]: the caches; freed by the listing's release

    /// No caches.
    MMIndexPoolCompInfo() : numIndexCaches(0), indexCaches(nullptr) { }
    MMIndexPoolCompInfo(const MMIndexPoolCompInfo&) = delete;
    MMIndexPoolCompInfo& operator=(const MMIndexPoolCompInfo&) = delete;
};

/// Pools, each with its caches, each with its access paths.
struct MMGetIndexCacheListForMAResp {
    MMSResponseHdr hdr;                        ///< message header; not touched by the listing or its release
    std::int32_t numIndexPools = 0;            ///< entries in indexPools
    MMIndexPoolCompInfo* indexPools = nullptr; ///< new[]; freeDriveIndexCacheListResp

    MMGetIndexCacheListForMAResp() = default;
    MMGetIndexCacheListForMAResp(const MMGetIndexCacheListForMAResp&) = delete;
    MMGetIndexCacheListForMAResp& operator=(const MMGetIndexCacheListForMAResp&) = delete;
};

/// Identity of the media agent of one access path entry: heap texts (new[])
/// owned by the response.
struct MMIndexGuidCompInfo {
    char* clientName; ///< the media agent's client name; empty when it has no client record
    char* cacheGuid;  ///< its IndexConfigurationGuid property; empty when it has none
    char* clientGuid; ///< its client GUID; empty when it has no client record

    /// Every text null.
    MMIndexGuidCompInfo() : clientName(nullptr), cacheGuid(nullptr), clientGuid(nullptr) { }
    MMIndexGuidCompInfo(const MMIndexGuidCompInfo&) = delete;
    MMIndexGuidCompInfo& operator=(const MMIndexGuidCompInfo&) = delete;
};

/// Response of ZQMMDBIdxInfo::getIndexCacheList11 (freeDriveIndexCacheListResp11
/// releases it).
struct MMGetIndexCacheListForMAResp11 {
    MMSResponseHdr hdr;                     ///< message header; not touched by the listing or its release
    MMGetIndexCacheListForMAResp cacheList; ///< the tree, as getIndexCacheList gives it
    std::int32_t numGuids = 0;              ///< entries in guids
    MMIndexGuidCompInfo* guids = nullptr;   ///< one per access path entry of cacheList, in tree order

    MMGetIndexCacheListForMAResp11() = default;
    MMGetIndexCacheListForMAResp11(const MMGetIndexCacheListForMAResp11&) = delete;
    MMGetIndexCacheListForMAResp11& operator=(const MMGetIndexCacheListForMAResp11&) = delete;
};

/// Request of ZQMMDBIdxInfo::getSharedIndexCacheList.
struct MMGetSharedIndexCacheListReq {
    MMSRequestHdr hdr; ///< message header; not read by the facade
};

/// fillUpOrder of an entry holds the cache's type in its top byte.
struct MMGetSharedIndexCacheListResp {
    MMSResponseHdr hdr;                      ///< message header; not touched by the listing or its release
    std::int32_t numIndexCaches = 0;         ///< entries in indexCaches
    MMIndexCacheInfo* indexCaches = nullptr; ///< new[]: every cache of every shared pool

    MMGetSharedIndexCacheListResp() = default;
    MMGetSharedIndexCacheListResp(const MMGetSharedIndexCacheListResp&) = delete;
    MMGetSharedIndexCacheListResp& operator=(const MMGetSharedIndexCacheListResp&) = delete;
};

/// Request of ZQMMDBIdxInfo::getIndexAPListForCache.
struct MMGetAccessPathListForCacheIDReq {
    MMSRequestHdr hdr;           ///< message header; not read by the facade
    std::int32_t idxCacheId = 0; ///< the index cache
};

/// One access path of a cache with its media agent's host name.
struct MMExtendedIndexAccessInfo {
    MMIndexAccessInfo accessInfo;    ///< the access path, password included
    char hostName[MM_IDX_PATH_SIZE]; ///< network host name of the path's media agent

    /// Every field zero.
    MMExtendedIndexAccessInfo() : accessInfo {}, hostName {} { }
};

/// Response of ZQMMDBIdxInfo::getIndexAPListForCache
/// (freeGetAccessPathListForCacheIDResponse releases it).
struct MMGetAccessPathListForCacheIDResp {
    MMSResponseHdr hdr;                               ///< message header; not touched by the listing or its release
    std::int32_t numIndexAccess = 0;                  ///< entries in indexAccess
    MMExtendedIndexAccessInfo* indexAccess = nullptr; ///< new[]: the cache's access paths

    MMGetAccessPathListForCacheIDResp() = default;
    MMGetAccessPathListForCacheIDResp(const MMGetAccessPathListForCacheIDResp&) = delete;
    MMGetAccessPathListForCacheIDResp& operator=(const MMGetAccessPathListForCacheIDResp&) = delete;
};

// ---- catalog server ----

/// A media agent's catalog server: the owner of the index cache of its first
/// index cache access path.
struct MMCatalogServerInfo {
    std::int32_t clientId = 0;                 ///< 0 when no catalog server is set
    char catalogServer[MM_IDX_PATH_SIZE] = {}; ///< host name*client name*port*port
    char cacheName[MM_IDX_NAME_SIZE] = {};     ///< the cache's name (empty without a catalog server)
    std::int32_t idxCacheId = 0;               ///< the cache (0 without a catalog server)
    std::uint32_t flags = 0;                   ///< the cache's flags; 2 added for a staging path
    ///@{
    /// Not filled.
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t reserved3 = 0;
    std::int32_t reserved4 = 0;
    std::int64_t reserved5 = 0;
    ///@}
};

/// Bytes of the client name of a catalog server request.
constexpr std::size_t MM_CATALOG_CLIENT_NAME_SIZE = 512;

/// Request of ZQMMDBIdxInfo::executeCatSvrRequest.
struct MMCatalogServerReq {
    MMSRequestHdr hdr;                                 ///< message header; not read by the facade
    char clientName[MM_CATALOG_CLIENT_NAME_SIZE] = {}; ///< the media agent's client name
};

/// Response of ZQMMDBIdxInfo::executeCatSvrRequest.
struct MMCatalogServerResp {
    MMSResponseHdr hdr;                    ///< message header; not touched by the facade
    MMCatalogServerInfo catalogServerInfo; ///< the catalog server (untouched when the media agent has no access path)
};

ZQMMDB_API_END
