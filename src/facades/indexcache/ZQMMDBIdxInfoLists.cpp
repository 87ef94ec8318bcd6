// Index cache facade: the listings handed to media agents (pools, caches and
// access paths as a tree; shared caches; the access paths of one cache) and
// their release operations.
#include "facades/ZQMMDBIdxInfo.h"

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/APP_ClientProp.h"
#include "db/ZqReadScope.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/indexcache/ZQMMDBIdxInfoRecords.h"
#include "tables/MMMiscDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"
#include "tables/indexcache/IDXPoolDB.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// A text field of a row into a field of a message record: bounded by both,
// always terminated.
template <std::size_t To, std::size_t From> void copyText(char (&to)[To], const char (&from)[From])
{
    // Example: a 40-character source into a 32-character field gives its first 31 characters and a
    // terminator. strnlen keeps the measurement inside the source array.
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

// Clears the password text of an entry before its array is released.
void wipeAccess(MMIndexAccessInfo& entry) { zqWipe(entry.password, sizeof entry.password); }

// Positions 0..count-1 of a list grouped by a key of theirs, each key's
// positions in list order: one map and two arrays for the whole list, so a
// list of ten thousand keys makes no list per key.
class Grouped {
public:
    // Throws std::bad_alloc.
    template <class Key> Grouped(int count, Key key)
    {
        // Works in two passes. First, each new key gets the next group number and each position
        // records its group, with a count kept per group. Then the counts become start places and
        // the positions are written into them. Example: keys 7,3,7,5 give groups 7:0, 3:1, 5:2,
        // counts 2,1,1, starts 0,2,3 with end 4, and members 0,2,1,3.
        std::vector<int> groupOfPosition(static_cast<std::size_t>(count));
        m_groupOf.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // emplace returns the existing group for a key already seen, so only a new key adds a
            // group.
            const auto group = m_groupOf.emplace(key(i), static_cast<int>(m_start.size()));
            if (group.second)
                m_start.push_back(0);
            groupOfPosition[static_cast<std::size_t>(i)] = group.first->second;
            ++m_start[static_cast<std::size_t>(group.first->second)];
        }
        // Counts into starts, then each position into its group's next place.
        int at = 0;
        for (int& start : m_start) {
            const int size = start;
            start = at;
            at += size;
        }
        m_start.push_back(at);
        // next holds each group's next free place, starting at its start; the end entry is left
        // out.
        std::vector<int> next(m_start.begin(), m_start.end() - 1);
        m_members.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            m_members[static_cast<std::size_t>(
                next[static_cast<std::size_t>(groupOfPosition[static_cast<std::size_t>(i)])]++)] = i;
    }
    // The positions of key in list order; size 0 when it has none.
    const int* of(int key, std::size_t& size) const
    {
        // Using the example above: key 7 gives size 2 and the places holding 0 and 2, while key 4
        // gives size 0 and null.
        const auto group = m_groupOf.find(key);
        if (group == m_groupOf.end()) {
            size = 0;
            return nullptr;
        }
        const std::size_t g = static_cast<std::size_t>(group->second);
        size = static_cast<std::size_t>(m_start[g + 1] - m_start[g]);
        return m_members.data() + m_start[g];
    }

private:
    std::unordered_map<int, int> m_groupOf; // key -> group
    std::vector<int> m_start;               // each group's first place in m_members, then the end
    std::vector<int> m_members;
};

// What the tree's access entries take of an access path row, and the local
// values the gathering applies.
const MMColumns& accessColumns()
{
    // Built once on first use. The access path rows of a listing are packed with just these
    // columns.
    static const MMColumns columns(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)),
                                   {"idxAccessPathId", "idxCacheId", "hostClientId", "accessPath", "userName",
                                    "password", "enabled", "softState", "offlineReason", "priority", "localTimestamp",
                                    "localAgeingDays", "localAgeingDiskSpacePercentage"});
    return columns;
}

// What the tree's cache entries take of a cache row, with its owner.
const MMColumns& cacheColumns()
{
    // Built once on first use and passed to the single read of every listed cache.
    static const MMColumns columns(zqRowLayout(static_cast<const IdxCache_t*>(nullptr)),
                                   {"idxCacheId", "idxPoolId", "cacheName", "enabled", "cacheAttribute", "softState",
                                    "offlineReason", "ageingDiskSpacePercentage", "fillUpOrder", "lastUpdateTime",
                                    "freeDiskSpaceMB", "ownerClientId"});
    return columns;
}

} // namespace

// What one tree listing carries from step to step. The access paths are kept
// packed with what their entries take; the caches and pools of all of them
// are read in one statement per kind, kept by id with what the entries take
// (listedCaches, listedPools), then gathered once each in the order the paths
// bring them in.
//
// The listed caches stay in the order of their ids, as the read gives them,
// and are found by a binary search: one array for ten thousand caches.
struct ZQMMDB_INTERNAL ZQMMDBIdxInfo::CacheListCall {
    // All three tables log to the facade's logger. resp is kept by reference and filled at the end
    // of getIndexCacheList.
    CacheListCall(MMDebug& debug, MMGetIndexCacheListForMAResp& r)
        : resp(r), paths(debug), cacheTable(debug), poolTable(debug), rows(accessColumns())
    { }
    // gathered is set once this cache has been put into caches, so a later path to it is skipped.
    struct ListedCache {
        MMIndexCacheInfo info;
        int ownerClientId;
        bool gathered;
    };
    static constexpr const char* kTag = "ZQMMDBIdxInfo::getIndexCacheList";
    MMGetIndexCacheListForMAResp& resp;
    // A value below 1 lists the paths of every host.
    int host = 0;
    // Stays 1 unless the request's packed word names another type.
    int cacheType = 1;
    IDXAccessPathDB paths;
    IDXCacheDB cacheTable;
    IDXPoolDB poolTable;
    MMPackedRows<IdxAccessPath_t> rows;
    std::unique_ptr<IdxAccessPath_t> path {new IdxAccessPath_t}; // the path in turn (wipes its password)
    // False when the single read of the listed caches or pools failed. A path whose row is then
    // missing fails the listing.
    bool cachesRead = false;
    bool poolsRead = false;
    std::vector<ListedCache> listedCaches; // by id, as the read gives them
    std::unordered_map<int, MMIndexPoolInfo> listedPools;
    std::vector<MMIndexPoolInfo> pools;   // gathered
    std::vector<MMIndexCacheInfo> caches; // gathered
    // One entry per packed row, in row order; addAccessEntries groups the paths by it.
    std::vector<int> pathCaches;          // the cache id of each path
};

// ---------------------------------------------------------------- the tree

int ZQMMDBIdxInfo::getIndexCacheList(MMGetIndexCacheListForMAReq& req, MMGetIndexCacheListForMAResp& resp)
{
    // The steps run in this order: host and type, the paths, the rows they refer to, the
    // gathering, and then pools, caches and access entries added to resp. Each level is hung on
    // the one before it.
    CacheListCall c(m_debug, resp);
    if (req.hostClientId > 0) {
        c.host = req.hostClientId;
    } else {
        // When no host is given, the packed word carries the host in its low 24 bits and the cache
        // type in bits 24 to 27, with 0 read as 1. Example: 0x02000010 gives host 16 and type 2; 0
        // gives host 0, meaning every host, and type 1.
        const auto word = static_cast<std::uint32_t>(req.mmHostClientId);
        c.host = static_cast<int>(word & 0xFFFFFFu);
        c.cacheType = static_cast<int>((word >> 24) & 0xFu);
        if (c.cacheType == 0)
            c.cacheType = 1;
    }

    ZqReadScope reads; // one snapshot for the paths, their caches and pools
    if (cacheListPaths(c) != 0)
        return -1;
    if (c.rows.size() == 0) {
        m_debug.DebugMM(3, 0, "MOUNT   ", 0, -1,
                        "There are no indexAccessPaths for MMHostClientId [%d]. This is normal ONLY if this is the "
                        "first media agent start",
                        c.host);
        // With no paths there is no tree: the answer is empty with status 0.
        resp.numIndexPools = 0;
        resp.indexPools = nullptr;
        return 0;
    }
    if (cacheListReadReferences(c) != 0 || cacheListGather(c) != 0)
        return -1;

    // An array already attached to resp stays there when a later step fails, for
    // freeDriveIndexCacheListResp to release.
    if (addPoolEntries(resp, c.pools) != 0 || addCacheEntries(resp, c.caches) != 0)
        return -1;
    return addAccessEntries(
        resp, c.rows.size(), [&](int i) { return c.pathCaches[static_cast<std::size_t>(i)]; },
        [&](int i, MMIndexAccessInfo& entry) {
            // Each entry's row is unpacked again into the shared path buffer; pathCaches gives the
            // cache id without unpacking.
            c.rows.get(i, *c.path);
            zqIdxAccessFields(*c.path, entry);
        });
}

// The access paths of the host and cache type, or of every host.
int ZQMMDBIdxInfo::cacheListPaths(CacheListCall& c)
{
    // A host of 1 or more limits the paths to that host and the cache type. Otherwise every path
    // of the type is read.
    if (c.host >= 1) {
        if (c.paths.getListOfIndexPathForHostAndCacheType(c.host, c.cacheType, c.rows, nullptr) != 0)
            return zqTableFailed(*this, m_debug, c.paths, c.kTag,
                                 ":%s:%d: Failed to get list of IndexAccessPath for MMHostClient id [%d]due to error "
                                 "%d, string %s",
                                 ZQ_FILE, __LINE__, c.host);
    } else if (c.paths.getListByCacheType(c.cacheType, c.rows, nullptr) != 0) {
        return zqTableFailed(*this, m_debug, c.paths, c.kTag,
                             ":%s:%d: Failed to get list of All IndexAccessPath due to error %d, string %s", ZQ_FILE,
                             __LINE__);
    }
    return 0;
}

// The caches of every path, then the pools of those caches, each kind in one
// statement. A row such a read does not hold is read on its own while
// gathering, so a missing one fails at its path; a read that failed fails
// the first path that needs it.
int ZQMMDBIdxInfo::cacheListReadReferences(CacheListCall& c)
{
    try {
        const int count = c.rows.size();
        std::vector<long long> ids;
        ids.reserve(static_cast<std::size_t>(count));
        c.pathCaches.reserve(static_cast<std::size_t>(count));
        // Each packed row is unpacked once to record its cache id. An id repeats once for each
        // path to the same cache.
        for (int i = 0; i < count; ++i) {
            c.rows.get(i, *c.path);
            c.pathCaches.push_back(c.path->idxCacheId);
            ids.push_back(c.path->idxCacheId);
        }
        c.listedCaches.reserve(ids.size()); // at most (ids repeat)
        c.cachesRead = c.cacheTable.getListByIds(ids, cacheColumns(), [&](const IdxCache_t& row) {
            CacheListCall::ListedCache listed {};
            zqIdxCacheFields(row, listed.info);
            listed.ownerClientId = row.ownerClientId;
            c.listedCaches.push_back(listed);
        }) == 0;
        // Pool ids come from the listed caches, so without them no pool read is tried.
        if (!c.cachesRead)
            return 0;
        // The id list is reused for the pool ids, with each pool id repeated once per cache in
        // that pool.
        ids.clear();
        for (const CacheListCall::ListedCache& listed : c.listedCaches)
            ids.push_back(listed.info.idxPoolId);
        c.poolsRead = c.poolTable.getListByIds(ids, [&](const IdxPool_t& row) {
            MMIndexPoolInfo pool;
            fillPool(pool, row);
            c.listedPools.emplace(row.idxPoolId, pool);
        }) == 0;
    } catch (const std::bad_alloc&) {
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index cache listing");
        m_debug.Error(c.kTag, ":%s:%d: Failed to allocate memory for the index cache listing due to error %d", ZQ_FILE,
                      __LINE__, m_errorCode);
        return -1;
    }
    return 0;
}

// Gathering, path by path in list order: each cache once, with the local
// values of the first path that brings it in (its last update time when the
// cache has an owner; the ageing percentage, and the pool's ageing days when
// the pool comes in with it, when that owner is another media agent), and
// each pool once.
int ZQMMDBIdxInfo::cacheListGather(CacheListCall& c)
{
    try {
        std::unordered_set<int> gatheredAlone; // caches read alone
        std::unordered_map<int, std::size_t> poolAt;
        c.caches.reserve(c.listedCaches.size());
        for (int i = 0; i < c.rows.size(); ++i) {
            const int cacheId = c.pathCaches[static_cast<std::size_t>(i)];
            // The binary search needs listedCaches in ascending id order, which is how the read
            // gives it. A cache the read did not return counts as not listed.
            auto listed =
                std::lower_bound(c.listedCaches.begin(), c.listedCaches.end(), cacheId,
                                 [](const CacheListCall::ListedCache& l, int id) { return l.info.idxCacheId < id; });
            if (listed == c.listedCaches.end() || listed->info.idxCacheId != cacheId)
                listed = c.listedCaches.end();
            // A cache already gathered is skipped: a listed one by its flag, and one read alone by
            // gatheredAlone.
            if (listed != c.listedCaches.end() ? listed->gathered : gatheredAlone.count(cacheId) != 0)
                continue;
            c.rows.get(i, *c.path);
            const IdxAccessPath_t& path = *c.path;
            CacheListCall::ListedCache cache {};
            if (listed != c.listedCaches.end()) {
                listed->gathered = true;
                cache = *listed;
            } else {
                IdxCache_t row;
                // If the batch read failed, this fails at once. Otherwise the missing cache is
                // read on its own, and finding no row fails the listing.
                if (!c.cachesRead || c.cacheTable.getInfo(cacheId, row, nullptr) != 0)
                    return zqTableFailed(
                        *this, m_debug, c.cacheTable, c.kTag,
                        ":%s:%d: Failed to get Index Cache Info for cache id [%d]due to error %d, string %s", ZQ_FILE,
                        __LINE__, cacheId);
                zqIdxCacheFields(row, cache.info);
                cache.ownerClientId = row.ownerClientId;
                gatheredAlone.insert(cacheId);
            }
            // Example: a cache owned by 7 and reached first through a path on host 9 takes that
            // path's timestamp and ageing percentage, plus its ageing days if the cache's pool
            // comes in here. Reached through a path on host 7, it takes only the timestamp. With
            // owner 0, the row's values stay.
            const bool foreignOwner = cache.ownerClientId > 0 && cache.ownerClientId != path.hostClientId;
            if (cache.ownerClientId > 0) {
                cache.info.timestamp = path.localTimestamp;
                if (foreignOwner)
                    cache.info.ageingDiskSpacePercentage = path.localAgeingDiskSpacePercentage;
            }
            const int poolId = cache.info.idxPoolId;
            // poolAt records each pool already gathered with its place in pools. So each pool
            // appears once, in the order its first cache comes in.
            if (poolAt.find(poolId) == poolAt.end()) {
                MMIndexPoolInfo pool;
                const auto listedPool = c.listedPools.find(poolId);
                if (listedPool != c.listedPools.end()) {
                    pool = listedPool->second;
                } else {
                    IdxPool_t row;
                    if (!c.poolsRead || c.poolTable.getInfo(poolId, row, nullptr) != 0)
                        return zqTableFailed(*this, m_debug, c.poolTable, c.kTag,
                                             ":%s:%d: Failed to get Index pool Info for index pool id [%d]due to "
                                             "error %d, string %s",
                                             ZQ_FILE, __LINE__, poolId);
                    fillPool(pool, row);
                }
                // A pool takes local ageing days only from the path that first brings it in.
                if (foreignOwner)
                    pool.ageingDays = path.localAgeingDays;
                poolAt.emplace(poolId, c.pools.size());
                c.pools.push_back(pool);
            }
            // Caches are gathered in the order of their first paths, then grouped by pool in
            // addCacheEntries.
            c.caches.push_back(cache.info);
        }
    } catch (const std::bad_alloc&) {
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index cache listing");
        m_debug.Error(c.kTag, ":%s:%d: Failed to allocate memory for the index cache listing due to error %d", ZQ_FILE,
                      __LINE__, m_errorCode);
        return -1;
    }
    return 0;
}

// Converts pool rows into entries and adds them the same way getIndexCacheList does.
int ZQMMDBIdxInfo::addIndexPoolToResponse(MMGetIndexCacheListForMAResp& resp, const std::vector<IdxPool_t>& pools)
{
    std::vector<MMIndexPoolInfo> entries(pools.size());
    for (std::size_t i = 0; i < pools.size(); ++i)
        fillPool(entries[i], pools[i]);
    return addPoolEntries(resp, entries);
}

// Converts cache rows into entries; addCacheEntries hangs them under the pools already in resp.
int ZQMMDBIdxInfo::addIndexCacheToResponse(MMGetIndexCacheListForMAResp& resp, const std::vector<IdxCache_t>& caches)
{
    std::vector<MMIndexCacheInfo> entries(caches.size());
    for (std::size_t i = 0; i < caches.size(); ++i)
        zqIdxCacheFields(caches[i], entries[i]);
    return addCacheEntries(resp, entries);
}

int ZQMMDBIdxInfo::addIndexAccessToResponse(MMGetIndexCacheListForMAResp& resp,
                                            const std::vector<IdxAccessPath_t>& paths)
{
    // Groups the rows by their own cache id and converts each one into an entry under its cache.
    return addAccessEntries(
        resp, static_cast<int>(paths.size()), [&](int i) { return paths[static_cast<std::size_t>(i)].idxCacheId; },
        [&](int i, MMIndexAccessInfo& entry) { zqIdxAccessFields(paths[static_cast<std::size_t>(i)], entry); });
}

int ZQMMDBIdxInfo::addPoolEntries(MMGetIndexCacheListForMAResp& resp, const std::vector<MMIndexPoolInfo>& pools)
{
    // Cleared first, so a failed allocation leaves no array attached. The pools keep the order of
    // the vector.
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
        entries[i].poolInfo = pools[i];
    resp.indexPools = entries;
    resp.numIndexPools = static_cast<std::int32_t>(pools.size());
    return 0;
}

// Groups the caches by pool id and gives each pool already in resp an array of its caches, in
// vector order. A pool with no caches gets a null array, and a cache whose pool is not in resp is
// attached nowhere.
int ZQMMDBIdxInfo::addCacheEntries(MMGetIndexCacheListForMAResp& resp, const std::vector<MMIndexCacheInfo>& caches)
{
    const auto noMemory = [&] {
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index cache buffer");
        m_debug.Error("ZQMMDBIdxInfo::addIndexCacheToResponse",
                      ":%s:%d: Failed to allocate memory for the index cache bufferdue to error %d", ZQ_FILE, __LINE__,
                      m_errorCode);
        return -1;
    };
    try {
        const Grouped byPool(static_cast<int>(caches.size()),
                             [&](int i) { return caches[static_cast<std::size_t>(i)].idxPoolId; });
        for (std::int32_t p = 0; p < resp.numIndexPools && resp.indexPools != nullptr; ++p) {
            MMIndexPoolCompInfo& pool = resp.indexPools[p];
            pool.indexCaches = nullptr;
            std::size_t size = 0;
            const int* members = byPool.of(pool.poolInfo.idxPoolId, size);
            if (size == 0)
                continue;
            MMIndexCacheCompInfo* entries = new (std::nothrow) MMIndexCacheCompInfo[size];
            // Arrays already given to earlier pools stay attached when this allocation fails.
            if (entries == nullptr)
                return noMemory();
            for (std::size_t i = 0; i < size; ++i)
                entries[i].cacheInfo = caches[static_cast<std::size_t>(members[i])];
            pool.indexCaches = entries;
            pool.numIndexCaches = static_cast<std::int32_t>(size);
        }
    } catch (const std::bad_alloc&) {
        return noMemory();
    }
    return 0;
}

// The same scheme one level down: count entries are grouped by cacheIdOf, and each cache in the
// tree gets an array of its entries, filled by fill in list order.
int ZQMMDBIdxInfo::addAccessEntries(MMGetIndexCacheListForMAResp& resp, int count,
                                    const std::function<int(int)>& cacheIdOf,
                                    const std::function<void(int, MMIndexAccessInfo&)>& fill)
{
    const auto noMemory = [&] {
        ownError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the index cache access path buffer");
        m_debug.Error("ZQMMDBIdxInfo::addIndexCacheToResponse",
                      ":%s:%d: Failed to allocate memory for the index cache access path bufferdue to error %d",
                      ZQ_FILE, __LINE__, m_errorCode);
        return -1;
    };
    try {
        const Grouped byCache(count, cacheIdOf);
        for (std::int32_t p = 0; p < resp.numIndexPools && resp.indexPools != nullptr; ++p) {
            MMIndexPoolCompInfo& pool = resp.indexPools[p];
            for (std::int32_t k = 0; k < pool.numIndexCaches && pool.indexCaches != nullptr; ++k) {
                MMIndexCacheCompInfo& cache = pool.indexCaches[k];
                cache.indexAccess = nullptr;
                std::size_t size = 0;
                const int* members = byCache.of(cache.cacheInfo.idxCacheId, size);
                if (size == 0)
                    continue;
                // The array is value-initialised and attached to the cache before it is filled, so
                // a throw from fill leaves it where the release finds it.
                MMIndexAccessInfo* entries = new (std::nothrow) MMIndexAccessInfo[size]();
                if (entries == nullptr)
                    return noMemory();
                cache.indexAccess = entries;
                cache.numIndexAccess = static_cast<std::int32_t>(size);
                for (std::size_t i = 0; i < size; ++i)
                    fill(members[i], entries[i]);
            }
        }
    } catch (const std::bad_alloc&) {
        return noMemory();
    }
    return 0;
}

// ---------------------------------------------------------------- release 11

int ZQMMDBIdxInfo::getIndexCacheList11(MMGetIndexCacheListForMAReq& req, MMGetIndexCacheListForMAResp11& resp)
{
    static const char kTag[] = "ZQMMDBIdxInfo::getIndexCacheList11";
    // The tree is built first; its access entries then decide which identities are read.
    const int rc = getIndexCacheList(req, resp.cacheList);
    if (rc != 0)
        return rc;

    // One identity per media agent, read once and handed to each of its
    // entries. A client or property without a row gives empty texts; a read
    // that fails fails the call (an empty identity is no answer then).
    APP_Client clients(nullptr);
    APP_ClientProp props(nullptr);
    // Holds one identity per access entry, in tree order of pool, cache and entry. A host already
    // read copies its first identity, so each host costs at most two reads. Example: entries on
    // hosts 4, 9, 4 give three identities from reads for two hosts.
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
                // Both tables are read through a cursor for a single row, and each cursor is
                // closed before the next query.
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
                    // MM_DB_NO_ROW only leaves the text empty. Any other error fails the call, and
                    // the tree stays in resp.
                    if (readRc != MM_DB_NO_ROW)
                        return ownError(MM_ERR_DATABASE, "Failed to get client GUID for clientID [%d]: %s", host,
                                        clients.getErrorStr(readRc));
                }
                clients.closeCursor();
                readRc = props.setWhere("componentNameId=%d and attrName='IndexConfigurationGuid'", host);
                counter = 0;
                if (readRc == 0)
                    readRc = getNextRow(&props, &counter, -1, 0);
                if (readRc == 0) {
                    cacheGuid = props.getDataPtr()->attrVal;
                } else {
                    m_debug.Error(kTag, ":%s:%d: Failed to get cache GUID for clientID [%d]due to error %d", ZQ_FILE,
                                  __LINE__, host, readRc);
                    if (readRc != MM_DB_NO_ROW)
                        return ownError(MM_ERR_DATABASE, "Failed to get cache GUID for clientID [%d]: %s", host,
                                        props.getErrorStr(readRc));
                }
                props.closeCursor();
                // The stored index points to this host's identity for later entries.
                known.emplace(host, gathered.size());
                gathered.emplace_back(std::move(clientName), std::move(cacheGuid), std::move(clientGuid));
            }
        }
    }
    // A tree without access entries gets no identity array.
    if (gathered.empty())
        return 0;

    MMIndexGuidCompInfo* guids = new (std::nothrow) MMIndexGuidCompInfo[gathered.size()];
    bool complete = guids != nullptr;
    if (complete) { // no count without its array
        resp.guids = guids;
        resp.numGuids = static_cast<std::int32_t>(gathered.size());
    }
    // Stops at the first text that could not be copied; freeGuids then releases the array with
    // every text set so far.
    for (std::size_t i = 0; complete && i < gathered.size(); ++i) {
        guids[i].clientName = zqOwnedText(gathered[i].clientName.c_str());
        guids[i].cacheGuid = zqOwnedText(gathered[i].cacheGuid.c_str());
        guids[i].clientGuid = zqOwnedText(gathered[i].clientGuid.c_str());
        complete = guids[i].clientName != nullptr && guids[i].cacheGuid != nullptr && guids[i].clientGuid != nullptr;
    }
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
    // Reads the shared pools, then each pool's caches in pool order, into one flat array.
    static const char kTag[] = "ZQMMDBIdxInfo::getSharedIndexCacheList";
    IDXPoolDB pools(m_debug);
    MMTableList<IdxPool_t> shared;
    if (pools.getListOfSharedPools(shared.list, shared.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, pools, kTag,
                             ":%s:%d: Failed to get list of shared index poolsdue to error %d, string %s", ZQ_FILE,
                             __LINE__);
    // Cleared only after the pool read succeeds, so a failure there leaves resp as it was.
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
        zqIdxCacheFields(gathered[i], entries[i]);
        // fillUpOrder carries the cache type in its top byte, replacing what zqIdxCacheFields put
        // there: type 2 gives 0x02000000.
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
    // Lists every access path of the cache with the host name of its media agent. A failed list
    // read passes the table's error on, and no paths give an empty answer.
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
    // Host names are kept by client id, so paths sharing a host cost one read.
    std::unordered_map<int, std::string> hostNames;
    for (int i = 0; i < list.count; ++i) {
        const IdxAccessPath_t& path = list.list[i];
        auto known = hostNames.find(path.hostClientId);
        if (known == hostNames.end()) {
            APP_Client_t client;
            if (misc.getClientInfo(path.hostClientId, client, nullptr) != 0) {
                std::int32_t count = list.count;
                // The partly filled array is released, with passwords wiped, before the failure is
                // returned; resp is not touched.
                zqReleasePair(count, entries, [](MMExtendedIndexAccessInfo& entry) { wipeAccess(entry.accessInfo); });
                return zqTableFailed(*this, m_debug, misc, kTag,
                                     ":%s:%d: Failed to get APP_Client info due to error %d, string %s", ZQ_FILE,
                                     __LINE__);
            }
            known = hostNames.emplace(path.hostClientId, client.net_hostname).first;
        }
        zqstrcpy(entries[i].hostName, known->second.c_str());
        zqIdxAccessFields(path, entries[i].accessInfo);
    }
    resp.indexAccess = entries;
    resp.numIndexAccess = list.count;
    return 0;
}

// ---------------------------------------------------------------- releases

void ZQMMDBIdxInfo::freeDriveIndexCacheListResp(MMGetIndexCacheListForMAResp& resp)
{
    // Releases the tree from the bottom up: each access entry's password is wiped, then each
    // level's array is released through zqReleasePair.
    zqReleasePair(resp.numIndexPools, resp.indexPools, [](MMIndexPoolCompInfo& pool) {
        zqReleasePair(pool.numIndexCaches, pool.indexCaches, [](MMIndexCacheCompInfo& cache) {
            zqReleasePair(cache.numIndexAccess, cache.indexAccess, wipeAccess);
        });
    });
}

void ZQMMDBIdxInfo::freeGuids(MMGetIndexCacheListForMAResp11& resp)
{
    // Frees the three texts of each identity and nulls them, then releases the array.
    zqReleasePair(resp.numGuids, resp.guids, [](MMIndexGuidCompInfo& guid) {
        delete[] guid.clientName;
        guid.clientName = nullptr;
        delete[] guid.cacheGuid;
        guid.cacheGuid = nullptr;
        delete[] guid.clientGuid;
        guid.clientGuid = nullptr;
    });
}

// The tree and the identities are released separately, since a failed identity step leaves the
// tree without identities.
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
    // The entries' passwords are wiped before the array is released.
    zqReleasePair(resp.numIndexAccess, resp.indexAccess,
                  [](MMExtendedIndexAccessInfo& entry) { wipeAccess(entry.accessInfo); });
}
