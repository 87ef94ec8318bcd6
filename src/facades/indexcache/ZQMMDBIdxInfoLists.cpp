// Index cache facade: the listings handed to media agents (pools, caches and
// access paths as a tree; shared caches; the access paths of one cache) and
// their release operations.
#include "facades/ZQMMDBIdxInfo.h"

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/APP_ClientProp.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"
#include "tables/indexcache/IDXPoolDB.h"
#include "tables/MMMiscDB.h"

#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

namespace {

// A text field of a row into a field of a message record: bounded by both,
// always terminated.
template <std::size_t To, std::size_t From> void copyText(char (&to)[To], const char (&from)[From])
{
    zqstrncpy(to, from, strnlen(from, From), To);
}

void fillPool(MMIndexPoolInfo& entry, const IdxPool_t& pool)
{
    entry.idxPoolId = pool.idxPoolId;
    copyText(entry.poolName, pool.poolName);
    entry.enabled = pool.enabled;
    entry.shared = pool.shared;
    entry.ageingDays = pool.ageingDays;
}

void fillCache(MMIndexCacheInfo& entry, const IdxCache_t& cache)
{
    entry.idxCacheId = cache.idxCacheId;
    entry.idxPoolId = cache.idxPoolId;
    copyText(entry.cacheName, cache.cacheName);
    entry.enabled = cache.enabled;
    entry.cacheAttribute = cache.cacheAttribute;
    entry.softState = cache.softState;
    entry.offlineReason = cache.offlineReason;
    entry.ageingDiskSpacePercentage = cache.ageingDiskSpacePercentage;
    entry.fillUpOrder = cache.fillUpOrder;
    entry.timestamp = cache.lastUpdateTime;
    entry.freeDiskSpaceMB = cache.freeDiskSpaceMB;
}

// Every field of an access path entry from its row; the password whole.
void fillAccess(MMIndexAccessInfo& entry, const IdxAccessPath_t& path)
{
    entry.idxAccessPathId = path.idxAccessPathId;
    entry.idxCacheId = path.idxCacheId;
    entry.reserved = 0;
    entry.hostClientId = path.hostClientId;
    copyText(entry.accessPath, path.accessPath);
    copyText(entry.userName, path.userName);
    copyText(entry.password, path.password);
    entry.enabled = path.enabled;
    entry.softState = path.softState;
    entry.offlineReason = path.offlineReason;
    entry.priority = path.priority;
}

void wipeAccess(MMIndexAccessInfo& entry) { zqWipe(entry.password, sizeof entry.password); }

// Positions of the entries of a list by a key, each key's positions in list
// order.
template <class Row, class Key>
std::unordered_map<int, std::vector<std::size_t>> groupBy(const std::vector<Row>& rows, Key key)
{
    std::unordered_map<int, std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < rows.size(); ++i)
        groups[key(rows[i])].push_back(i);
    return groups;
}

} // namespace

// ---------------------------------------------------------------- the tree

int ZQMMDBIdxInfo::getIndexCacheList(MMGetIndexCacheListForMAReq& req, MMGetIndexCacheListForMAResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxInfo::getIndexCacheList";
    int host = 0;
    int cacheType = 1;
    if (req.hostClientId > 0) {
        host = req.hostClientId;
    } else {
        const auto word = static_cast<std::uint32_t>(req.mmHostClientId);
        host = static_cast<int>(word & 0xFFFFFFu);
        cacheType = static_cast<int>((word >> 24) & 0xFu);
        if (cacheType == 0)
            cacheType = 1;
    }

    IDXAccessPathDB paths(m_debug);
    MMTableList<IdxAccessPath_t> list;
    if (host >= 1) {
        if (paths.getListOfIndexPathForHostAndCacheType(host, cacheType, list.list, list.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, paths, kTag,
                                 ":%s:%d: Failed to get list of IndexAccessPath for MMHostClient id [%d]due to error "
                                 "%d, string %s",
                                 ZQ_FILE, __LINE__, host);
    } else if (paths.getListByCacheType(cacheType, list.list, list.count, nullptr) != 0) {
        return zqTableFailed(*this, m_debug, paths, kTag,
                             ":%s:%d: Failed to get list of All IndexAccessPath due to error %d, string %s", ZQ_FILE,
                             __LINE__);
    }
    if (list.count <= 0 || list.list == nullptr) {
        m_debug.DebugMM(3, 0, "MOUNT   ", 0, -1,
                        "There are no indexAccessPaths for MMHostClientId [%d]. This is normal ONLY if this is the "
                        "first media agent start",
                        host);
        resp.numIndexPools = 0;
        resp.indexPools = nullptr;
        return 0;
    }

    // Gathering: each cache once (with the local values of the first access
    // path that brings it in), each pool once, every access path.
    std::vector<IdxPool_t> pools;
    std::vector<IdxCache_t> caches;
    std::vector<IdxAccessPath_t> gathered;
    gathered.reserve(static_cast<std::size_t>(list.count));
    std::unordered_map<int, std::size_t> cacheAt;
    std::unordered_map<int, std::size_t> poolAt;
    IDXCacheDB cacheTable(m_debug);
    IDXPoolDB poolTable(m_debug);
    for (const IdxAccessPath_t& path : list) {
        if (cacheAt.find(path.idxCacheId) == cacheAt.end()) {
            IdxCache_t cache;
            const int rc = cacheTable.getInfo(path.idxCacheId, cache, nullptr);
            if (rc != 0) {
                return zqTableFailed(
                    *this, m_debug, cacheTable, kTag,
                    ":%s:%d: Failed to get Index Cache Info for cache id [%d]due to error %d, string %s", ZQ_FILE,
                    __LINE__, path.idxCacheId);
            }
            const bool foreignOwner = cache.ownerClientId > 0 && cache.ownerClientId != path.hostClientId;
            if (cache.ownerClientId > 0) {
                cache.lastUpdateTime = path.localTimestamp;
                if (foreignOwner)
                    cache.ageingDiskSpacePercentage = path.localAgeingDiskSpacePercentage;
            }
            // The cache's pool was gathered with it, or is gathered now.
            if (poolAt.find(cache.idxPoolId) == poolAt.end()) {
                IdxPool_t pool;
                const int poolRc = poolTable.getInfo(cache.idxPoolId, pool, nullptr);
                if (poolRc != 0) {
                    return zqTableFailed(*this, m_debug, poolTable, kTag,
                                         ":%s:%d: Failed to get Index pool Info for index pool id [%d]due to error %d, "
                                         "string %s",
                                         ZQ_FILE, __LINE__, cache.idxPoolId);
                }
                if (foreignOwner)
                    pool.ageingDays = path.localAgeingDays;
                poolAt.emplace(pool.idxPoolId, pools.size());
                pools.push_back(pool);
            }
            cacheAt.emplace(cache.idxCacheId, caches.size());
            caches.push_back(cache);
        }
        gathered.push_back(path);
    }

    if (addIndexPoolToResponse(resp, pools) != 0 || addIndexCacheToResponse(resp, caches) != 0 ||
        addIndexAccessToResponse(resp, gathered) != 0)
        return -1;
    return 0;
}

int ZQMMDBIdxInfo::addIndexPoolToResponse(MMGetIndexCacheListForMAResp& resp, const std::vector<IdxPool_t>& pools)
{
    resp.indexPools = nullptr;
    if (pools.empty()) {
        resp.numIndexPools = 0;
        return 0;
    }
    MMIndexPoolCompInfo* entries = new (std::nothrow) MMIndexPoolCompInfo[pools.size()];
    if (entries == nullptr) {
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index pool buffer");
        m_debug.Error("ZQMMDBIdxInfo::addIndexCachePoolToResponse",
                      ":%s:%d: Failed to allocate memory for the index pool bufferdue to error %d", ZQ_FILE, __LINE__,
                      m_errorCode);
        return -1;
    }
    for (std::size_t i = 0; i < pools.size(); ++i)
        fillPool(entries[i].poolInfo, pools[i]);
    resp.indexPools = entries;
    resp.numIndexPools = static_cast<std::int32_t>(pools.size());
    return 0;
}

int ZQMMDBIdxInfo::addIndexCacheToResponse(MMGetIndexCacheListForMAResp& resp, const std::vector<IdxCache_t>& caches)
{
    const auto byPool = groupBy(caches, [](const IdxCache_t& cache) { return cache.idxPoolId; });
    for (std::int32_t p = 0; p < resp.numIndexPools && resp.indexPools != nullptr; ++p) {
        MMIndexPoolCompInfo& pool = resp.indexPools[p];
        pool.indexCaches = nullptr;
        const auto picked = byPool.find(pool.poolInfo.idxPoolId);
        if (picked == byPool.end())
            continue;
        const std::vector<std::size_t>& members = picked->second;
        MMIndexCacheCompInfo* entries = new (std::nothrow) MMIndexCacheCompInfo[members.size()];
        if (entries == nullptr) {
            ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index cache buffer");
            m_debug.Error("ZQMMDBIdxInfo::addIndexCacheToResponse",
                          ":%s:%d: Failed to allocate memory for the index cache bufferdue to error %d", ZQ_FILE,
                          __LINE__, m_errorCode);
            return -1;
        }
        for (std::size_t i = 0; i < members.size(); ++i)
            fillCache(entries[i].cacheInfo, caches[members[i]]);
        pool.indexCaches = entries;
        pool.numIndexCaches = static_cast<std::int32_t>(members.size());
    }
    return 0;
}

int ZQMMDBIdxInfo::addIndexAccessToResponse(MMGetIndexCacheListForMAResp& resp,
                                            const std::vector<IdxAccessPath_t>& paths)
{
    const auto byCache = groupBy(paths, [](const IdxAccessPath_t& path) { return path.idxCacheId; });
    for (std::int32_t p = 0; p < resp.numIndexPools && resp.indexPools != nullptr; ++p) {
        MMIndexPoolCompInfo& pool = resp.indexPools[p];
        for (std::int32_t c = 0; c < pool.numIndexCaches && pool.indexCaches != nullptr; ++c) {
            MMIndexCacheCompInfo& cache = pool.indexCaches[c];
            cache.indexAccess = nullptr;
            const auto picked = byCache.find(cache.cacheInfo.idxCacheId);
            if (picked == byCache.end())
                continue;
            const std::vector<std::size_t>& members = picked->second;
            MMIndexAccessInfo* entries = new (std::nothrow) MMIndexAccessInfo[members.size()]();
            if (entries == nullptr) {
                ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index cache access path buffer");
                m_debug.Error("ZQMMDBIdxInfo::addIndexCacheToResponse",
                              ":%s:%d: Failed to allocate memory for the index cache access path bufferdue to error "
                              "%d",
                              ZQ_FILE, __LINE__, m_errorCode);
                return -1;
            }
            for (std::size_t i = 0; i < members.size(); ++i)
                fillAccess(entries[i], paths[members[i]]);
            cache.indexAccess = entries;
            cache.numIndexAccess = static_cast<std::int32_t>(members.size());
        }
    }
    return 0;
}

// ---------------------------------------------------------------- release 11

int ZQMMDBIdxInfo::getIndexCacheList11(MMGetIndexCacheListForMAReq& req, MMGetIndexCacheListForMAResp11& resp)
{
    static const char kTag[] = "ZQMMDBIdxInfo::getIndexCacheList11";
    const int rc = getIndexCacheList(req, resp.cacheList);
    if (rc != 0)
        return rc;

    // One identity per media agent, read once and handed to each of its
    // entries. A row that cannot be read gives empty texts.
    APP_Client clients(nullptr);
    APP_ClientProp props(nullptr);
    std::vector<ZQMMIdxGUIDs> gathered;
    std::unordered_map<int, std::size_t> known;
    const MMGetIndexCacheListForMAResp& tree = resp.cacheList;
    for (std::int32_t p = 0; p < tree.numIndexPools && tree.indexPools != nullptr; ++p) {
        const MMIndexPoolCompInfo& pool = tree.indexPools[p];
        for (std::int32_t c = 0; c < pool.numIndexCaches && pool.indexCaches != nullptr; ++c) {
            const MMIndexCacheCompInfo& cache = pool.indexCaches[c];
            for (std::int32_t a = 0; a < cache.numIndexAccess && cache.indexAccess != nullptr; ++a) {
                const int host = cache.indexAccess[a].hostClientId;
                const auto seen = known.find(host);
                if (seen != known.end()) {
                    const ZQMMIdxGUIDs& same = gathered[seen->second];
                    gathered.emplace_back(same.clientName, same.cacheGuid, same.clientGuid);
                    continue;
                }
                std::string clientName;
                std::string clientGuid;
                std::string cacheGuid;
                int readRc = clients.setWhere("id=%d", host);
                int counter = 0;
                if (readRc == 0)
                    readRc = getNextRow(&clients, &counter, -1, 0);
                if (readRc == 0) {
                    clientName = clients.getDataPtr()->name;
                    clientGuid = clients.getDataPtr()->GUID;
                } else {
                    m_debug.Error(kTag, ":%s:%d: Failed to get client GUID for clientID [%d]due to error %d", ZQ_FILE,
                                  __LINE__, host, readRc);
                }
                clients.closeCursor();
                readRc = props.setWhere("componentNameId=%d and attrName='IndexConfigurationGuid'", host);
                counter = 0;
                if (readRc == 0)
                    readRc = getNextRow(&props, &counter, -1, 0);
                if (readRc == 0)
                    cacheGuid = props.getDataPtr()->attrVal;
                else
                    m_debug.Error(kTag, ":%s:%d: Failed to get cache GUID for clientID [%d]due to error %d", ZQ_FILE,
                                  __LINE__, host, readRc);
                props.closeCursor();
                known.emplace(host, gathered.size());
                gathered.emplace_back(std::move(clientName), std::move(cacheGuid), std::move(clientGuid));
            }
        }
    }
    if (gathered.empty())
        return 0;

    MMIndexGuidCompInfo* guids = new (std::nothrow) MMIndexGuidCompInfo[gathered.size()];
    bool complete = guids != nullptr;
    for (std::size_t i = 0; complete && i < gathered.size(); ++i) {
        guids[i].clientName = zqOwnedText(gathered[i].clientName.c_str());
        guids[i].cacheGuid = zqOwnedText(gathered[i].cacheGuid.c_str());
        guids[i].clientGuid = zqOwnedText(gathered[i].clientGuid.c_str());
        complete = guids[i].clientName != nullptr && guids[i].cacheGuid != nullptr && guids[i].clientGuid != nullptr;
    }
    resp.guids = guids;
    resp.numGuids = static_cast<std::int32_t>(gathered.size());
    if (!complete) {
        freeGuids(resp);
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index access path identities");
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for the GUID buffer due to error %d", ZQ_FILE, __LINE__,
                      m_errorCode);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- shared caches

int ZQMMDBIdxInfo::getSharedIndexCacheList(MMGetSharedIndexCacheListReq& req, MMGetSharedIndexCacheListResp& resp)
{
    (void)req;
    static const char kTag[] = "ZQMMDBIdxInfo::getSharedIndexCacheList";
    IDXPoolDB pools(m_debug);
    MMTableList<IdxPool_t> shared;
    if (pools.getListOfSharedPools(shared.list, shared.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, pools, kTag,
                             ":%s:%d: Failed to get list of shared index poolsdue to error %d, string %s", ZQ_FILE,
                             __LINE__);
    resp.numIndexCaches = 0;
    resp.indexCaches = nullptr;
    if (shared.count <= 0 || shared.list == nullptr)
        return 0;

    // A pool whose caches cannot be read fails the list: a shorter list
    // would pass for the whole one.
    IDXCacheDB caches(m_debug);
    std::vector<IdxCache_t> gathered;
    for (const IdxPool_t& pool : shared) {
        MMTableList<IdxCache_t> poolCaches;
        if (caches.getListOfIndexCacheForPool(pool.idxPoolId, poolCaches.list, poolCaches.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, caches, kTag,
                                 ":%s:%d: Failed to get the index caches of shared index pool [%d]due to error %d, "
                                 "string %s",
                                 ZQ_FILE, __LINE__, pool.idxPoolId);
        for (const IdxCache_t& cache : poolCaches)
            gathered.push_back(cache);
    }
    if (gathered.empty())
        return 0;
    MMIndexCacheInfo* entries = new (std::nothrow) MMIndexCacheInfo[gathered.size()]();
    if (entries == nullptr) {
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index cache buffer");
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for the index cache bufferdue to error %d", ZQ_FILE,
                      __LINE__, m_errorCode);
        return -1;
    }
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        fillCache(entries[i], gathered[i]);
        entries[i].fillUpOrder = static_cast<std::int32_t>(static_cast<std::uint32_t>(gathered[i].cacheType) << 24);
    }
    resp.indexCaches = entries;
    resp.numIndexCaches = static_cast<std::int32_t>(gathered.size());
    return 0;
}

// ---------------------------------------------------------------- paths of one cache

int ZQMMDBIdxInfo::getIndexAPListForCache(MMGetAccessPathListForCacheIDReq& req,
                                          MMGetAccessPathListForCacheIDResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxInfo::getIndexAPListForCache";
    IDXAccessPathDB paths(m_debug);
    MMTableList<IdxAccessPath_t> list;
    if (paths.getListOfIndexPathForIndexCache(req.idxCacheId, list.list, list.count, nullptr) != 0) {
        zqPassError(*this, paths);
        return -1;
    }
    if (list.count <= 0 || list.list == nullptr) {
        resp.numIndexAccess = 0;
        resp.indexAccess = nullptr;
        return 0;
    }
    MMExtendedIndexAccessInfo* entries = new (std::nothrow) MMExtendedIndexAccessInfo[list.count];
    if (entries == nullptr) {
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index access path buffer");
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for the index access path bufferdue to error %d",
                      ZQ_FILE, __LINE__, m_errorCode);
        return -1;
    }
    // Each media agent's host name is read once.
    MMMiscDB misc(m_debug);
    std::unordered_map<int, std::string> hostNames;
    for (int i = 0; i < list.count; ++i) {
        const IdxAccessPath_t& path = list.list[i];
        auto known = hostNames.find(path.hostClientId);
        if (known == hostNames.end()) {
            APP_Client_t client;
            if (misc.getClientInfo(path.hostClientId, client, nullptr) != 0) {
                std::int32_t count = list.count;
                zqReleasePair(count, entries, [](MMExtendedIndexAccessInfo& entry) { wipeAccess(entry.accessInfo); });
                return zqTableFailed(*this, m_debug, misc, kTag,
                                     ":%s:%d: Failed to get APP_Client info due to error %d, string %s", ZQ_FILE,
                                     __LINE__);
            }
            known = hostNames.emplace(path.hostClientId, client.net_hostname).first;
        }
        zqstrcpy(entries[i].hostName, known->second.c_str());
        fillAccess(entries[i].accessInfo, path);
    }
    resp.indexAccess = entries;
    resp.numIndexAccess = list.count;
    return 0;
}

// ---------------------------------------------------------------- releases

void ZQMMDBIdxInfo::freeDriveIndexCacheListResp(MMGetIndexCacheListForMAResp& resp)
{
    zqReleasePair(resp.numIndexPools, resp.indexPools, [](MMIndexPoolCompInfo& pool) {
        zqReleasePair(pool.numIndexCaches, pool.indexCaches, [](MMIndexCacheCompInfo& cache) {
            zqReleasePair(cache.numIndexAccess, cache.indexAccess, wipeAccess);
        });
    });
}

void ZQMMDBIdxInfo::freeGuids(MMGetIndexCacheListForMAResp11& resp)
{
    zqReleasePair(resp.numGuids, resp.guids, [](MMIndexGuidCompInfo& guid) {
        delete[] guid.clientName;
        guid.clientName = nullptr;
        delete[] guid.cacheGuid;
        guid.cacheGuid = nullptr;
        delete[] guid.clientGuid;
        guid.clientGuid = nullptr;
    });
}

void ZQMMDBIdxInfo::freeDriveIndexCacheListResp11(MMGetIndexCacheListForMAResp11& resp)
{
    freeDriveIndexCacheListResp(resp.cacheList);
    freeGuids(resp);
}

void ZQMMDBIdxInfo::freeGetSharedIndexCacheListResponse(MMGetSharedIndexCacheListResp& resp)
{
    zqReleaseArray(resp.indexCaches, resp.numIndexCaches);
}

void ZQMMDBIdxInfo::freeGetAccessPathListForCacheIDResponse(MMGetAccessPathListForCacheIDResp& resp)
{
    zqReleasePair(resp.numIndexAccess, resp.indexAccess,
                  [](MMExtendedIndexAccessInfo& entry) { wipeAccess(entry.accessInfo); });
}
