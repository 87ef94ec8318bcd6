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

constexpr std::size_t MM_IDX_NAME_SIZE = 128;  ///< pool and cache names, 127 characters
constexpr std::size_t MM_IDX_PATH_SIZE = 1024; ///< folders, user names, host names
constexpr std::size_t MM_IDX_PASSWORD_SIZE = 2048;
constexpr std::size_t MM_IDX_PASSWORD_MAX = MM_IDX_PASSWORD_SIZE - 1;

/// The pool part of an index request; the entry of a pool in the listings.
struct MMIndexPoolInfo {
    std::int32_t idxPoolId;
    char poolName[MM_IDX_NAME_SIZE];
    std::int32_t enabled;
    std::int32_t shared;
    std::int32_t ageingDays;

    MMIndexPoolInfo() : idxPoolId(0), poolName {}, enabled(0), shared(0), ageingDays(0) { }
};

/// The cache part. A plain record: the structures that hold one zero it.
/// enabled: codes 1 and 2 take the type of a new cache from its top byte.
struct MMIndexCacheInfo {
    std::int32_t idxCacheId;
    std::int32_t idxPoolId;
    char cacheName[MM_IDX_NAME_SIZE];
    std::int32_t enabled;
    std::int32_t cacheAttribute; ///< the cache's creation time, carried unchanged
    std::int32_t softState;      ///< 1 online, 0 offline
    std::int32_t offlineReason;
    std::int32_t ageingDiskSpacePercentage;
    std::int32_t fillUpOrder;
    std::int32_t timestamp; ///< the cache's last update time
    std::int32_t freeDiskSpaceMB;
};

/// The access path part: a media agent's path to a cache. A plain record: the
/// structures that hold one zero it. idxAccessPathId 0 in a request names no
/// access path.
struct MMIndexAccessInfo {
    ZQ_LIST_ARRAY_ALLOCATION
    std::int32_t idxAccessPathId;
    std::int32_t idxCacheId;
    std::int32_t reserved; ///< no operation reads or writes it
    std::int32_t hostClientId;
    char accessPath[MM_IDX_PATH_SIZE];
    char userName[MM_IDX_PATH_SIZE];
    char password[MM_IDX_PASSWORD_SIZE]; ///< secret
    std::int32_t enabled;
    std::int32_t softState; ///< 1 online, 0 offline
    std::int32_t offlineReason;
    std::int32_t priority;
};

/// An index cache request: operation 1 to 24 (ZQMMDBIdxInfo::executeIndexCacheRequest).
struct MMIndexCacheReq {
    MMSRequestHdr hdr;
    MMIndexPoolInfo poolInfo;
    MMIndexCacheInfo cacheInfo;
    MMIndexAccessInfo accessInfo;
    std::uint32_t operation;

    MMIndexCacheReq() : cacheInfo {}, accessInfo {}, operation(0) { }
};

struct MMIndexCacheResp {
    MMSResponseHdr hdr;
    MMIndexPoolInfo poolInfo;
    MMIndexCacheInfo cacheInfo;
    MMIndexAccessInfo accessInfo;

    MMIndexCacheResp() : cacheInfo {}, accessInfo {} { }
};

/// The second request form: operation 25 (disk speed) or 26 (total capacity).
struct MMIndexCacheReq2 {
    MMSRequestHdr hdr;
    std::int32_t operation = 0;
    std::int32_t idxCacheId = 0;
    std::int32_t diskReadSpeed = 0;
    std::int32_t diskWriteSpeed = 0;
    std::int32_t totalCapacity = 0;
};

/// Request and response of ZQMMDBIdxInfo::getIndexCacheTotalCapacity.
struct MMIndexCacheReq3 {
    MMSRequestHdr hdr;
    std::int32_t reserved = 0;
    std::int32_t idxCacheId = 0;
};

struct MMIndexCacheResp2 {
    MMSResponseHdr hdr;
    std::int32_t totalCapacity = 0;
};

/// A media agent's staging cache (operation 19 of executeIndexAccessPathRequest).
struct MMIndexAccessPathInfoReq {
    MMSRequestHdr hdr;
    std::int32_t operation = 0;
    std::int32_t reserved = 0;
    std::int32_t hostClientId = 0;
};

struct MMIndexAccessPathInfoResp {
    MMSResponseHdr hdr;
    std::int32_t stagingCacheFlag = 0;
    char stagingCachePath[MM_IDX_PATH_SIZE] = {};
};

// ---- removal ----

struct MMDeleteIndexAccessReq {
    MMSRequestHdr hdr;
    std::int32_t idxAccessPathId = 0;
};

struct MMDeleteIndexAccessResp {
    MMSResponseHdr hdr;
};

struct MMDeleteIndexCacheReq {
    MMSRequestHdr hdr;
    std::int32_t idxCacheId = 0;
    std::int32_t force = 0; ///< nonzero: the cache's access paths go first
};

struct MMDeleteIndexCacheResp {
    MMSResponseHdr hdr;
};

struct MMDeleteIndexPoolReq {
    MMSRequestHdr hdr;
    std::int32_t idxPoolId = 0;
    std::int32_t force = 0; ///< nonzero: the pool's caches and their paths go first
};

struct MMDeleteIndexPoolResp {
    MMSResponseHdr hdr;
};

// ---- used index disk space ----

struct MMUpdateIndexCacheDiskUsageReq {
    MMSRequestHdr hdr;
    std::int32_t idxCacheId = 0;
    std::int32_t diskUsageMB = 0;
    std::int32_t operation = 0; ///< 1 set, any other value get
};

struct MMUpdateIndexCacheDiskUsageResp {
    MMSResponseHdr hdr;
    std::int32_t otherDataMB = 0;
    std::int32_t checkIntervalMins = 0;
    std::int32_t offlineThresholdMB = 0;
    std::int32_t warningThresholdMB = 0;
};

// ---- listings ----

/// mmHostClientId: bits 0 to 23 the media agent's host client id, bits 24 to
/// 27 the cache type (0 stands for 1). A hostClientId above 0 takes precedence,
/// with cache type 1.
struct MMGetIndexCacheListForMAReq {
    MMSRequestHdr hdr;
    std::int32_t mmHostClientId = 0;
    std::int32_t hostClientId = 0;
};

struct MMIndexCacheCompInfo {
    ZQ_LIST_ARRAY_ALLOCATION
    MMIndexCacheInfo cacheInfo;
    std::int32_t numIndexAccess;
    MMIndexAccessInfo* indexAccess;

    MMIndexCacheCompInfo() : cacheInfo {}, numIndexAccess(0), indexAccess(nullptr) { }
    MMIndexCacheCompInfo(const MMIndexCacheCompInfo&) = delete;
    MMIndexCacheCompInfo& operator=(const MMIndexCacheCompInfo&) = delete;
};

struct MMIndexPoolCompInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    MMIndexPoolInfo poolInfo;
    std::int32_t numIndexCaches;
    MMIndexCacheCompInfo* indexCaches;

    MMIndexPoolCompInfo() : numIndexCaches(0), indexCaches(nullptr) { }
    MMIndexPoolCompInfo(const MMIndexPoolCompInfo&) = delete;
    MMIndexPoolCompInfo& operator=(const MMIndexPoolCompInfo&) = delete;
};

/// Pools, each with its caches, each with its access paths.
struct MMGetIndexCacheListForMAResp {
    MMSResponseHdr hdr;
    std::int32_t numIndexPools = 0;
    MMIndexPoolCompInfo* indexPools = nullptr;

    MMGetIndexCacheListForMAResp() = default;
    MMGetIndexCacheListForMAResp(const MMGetIndexCacheListForMAResp&) = delete;
    MMGetIndexCacheListForMAResp& operator=(const MMGetIndexCacheListForMAResp&) = delete;
};

/// Identity of the media agent of one access path entry: heap texts (new[])
/// owned by the response.
struct MMIndexGuidCompInfo {
    char* clientName;
    char* cacheGuid;
    char* clientGuid;

    MMIndexGuidCompInfo() : clientName(nullptr), cacheGuid(nullptr), clientGuid(nullptr) { }
    MMIndexGuidCompInfo(const MMIndexGuidCompInfo&) = delete;
    MMIndexGuidCompInfo& operator=(const MMIndexGuidCompInfo&) = delete;
};

struct MMGetIndexCacheListForMAResp11 {
    MMSResponseHdr hdr;
    MMGetIndexCacheListForMAResp cacheList;
    std::int32_t numGuids = 0;
    MMIndexGuidCompInfo* guids = nullptr; ///< one per access path entry of cacheList, in tree order

    MMGetIndexCacheListForMAResp11() = default;
    MMGetIndexCacheListForMAResp11(const MMGetIndexCacheListForMAResp11&) = delete;
    MMGetIndexCacheListForMAResp11& operator=(const MMGetIndexCacheListForMAResp11&) = delete;
};

struct MMGetSharedIndexCacheListReq {
    MMSRequestHdr hdr;
};

/// fillUpOrder of an entry holds the cache's type in its top byte.
struct MMGetSharedIndexCacheListResp {
    MMSResponseHdr hdr;
    std::int32_t numIndexCaches = 0;
    MMIndexCacheInfo* indexCaches = nullptr;

    MMGetSharedIndexCacheListResp() = default;
    MMGetSharedIndexCacheListResp(const MMGetSharedIndexCacheListResp&) = delete;
    MMGetSharedIndexCacheListResp& operator=(const MMGetSharedIndexCacheListResp&) = delete;
};

struct MMGetAccessPathListForCacheIDReq {
    MMSRequestHdr hdr;
    std::int32_t idxCacheId = 0;
};

struct MMExtendedIndexAccessInfo {
    MMIndexAccessInfo accessInfo;
    char hostName[MM_IDX_PATH_SIZE]; ///< network host name of the path's media agent

    MMExtendedIndexAccessInfo() : accessInfo {}, hostName {} { }
};

struct MMGetAccessPathListForCacheIDResp {
    MMSResponseHdr hdr;
    std::int32_t numIndexAccess = 0;
    MMExtendedIndexAccessInfo* indexAccess = nullptr;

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
    char cacheName[MM_IDX_NAME_SIZE] = {};
    std::int32_t idxCacheId = 0;
    std::uint32_t flags = 0; ///< the cache's flags; 2 added for a staging path
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t reserved3 = 0;
    std::int32_t reserved4 = 0;
    std::int64_t reserved5 = 0;
};

constexpr std::size_t MM_CATALOG_CLIENT_NAME_SIZE = 512;

struct MMCatalogServerReq {
    MMSRequestHdr hdr;
    char clientName[MM_CATALOG_CLIENT_NAME_SIZE] = {}; ///< the media agent's client name
};

struct MMCatalogServerResp {
    MMSResponseHdr hdr;
    MMCatalogServerInfo catalogServerInfo;
};

ZQMMDB_API_END
