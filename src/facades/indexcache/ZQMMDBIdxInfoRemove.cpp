// Index cache facade: removal of access paths, caches and pools, and the
// deconfiguration of an access path. Removal runs bottom-up: access paths,
// then their cache, then the pool. Every list read is released on every way
// out.
#include "facades/ZQMMDBIdxInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"
#include "tables/indexcache/IDXPoolDB.h"

namespace {

constexpr char kDeleteAccessPathLine[] =
    ":%s:%d: Failed to get delete row with access path id [%d]due to error %d, string %s";
constexpr char kDeleteCacheLine[] =
    ":%s:%d: Failed to get delete row with Index Cache id [%d]due to error %d, string %s";
constexpr char kListAccessPathsLine[] =
    ":%s:%d: Failed to get List of AccessPath for index cache id [%d]due to error %d, string %s";

} // namespace

// Deletes a single access path by its id outside any transaction (a null transaction is passed).
// Unlike deconfigureAccessPath, it does not check whether this is the last path of its cache, so
// the cache row is left in place either way. It returns 0 on success, otherwise whatever
// zqTableFailed returns.
int ZQMMDBIdxInfo::deleteIndexCacheAcessPath(MMDeleteIndexAccessReq& req, MMDeleteIndexAccessResp& resp)
{
    (void)resp;
    IDXAccessPathDB paths(m_debug);
    if (paths.removeIDXAccessPath(req.idxAccessPathId, nullptr) == 0)
        return 0;
    return zqTableFailed(*this, m_debug, paths, "ZQMMDBIdxInfo::deleteIndexCacheAcessPath", kDeleteAccessPathLine,
                         ZQ_FILE, __LINE__, req.idxAccessPathId);
}

// Removes every listed access path, then the cache itself, all without a transaction. It stops at
// the first failure, so paths removed before it stay removed. The caller must pass count entries
// in paths. With count 0 only the cache row is removed. tag names the calling method in the log.
int ZQMMDBIdxInfo::removeCacheWithPaths(int idxCacheId, const IdxAccessPath_t* paths, int count, const char* tag)
{
    IDXAccessPathDB pathTable(m_debug);
    for (int i = 0; i < count; ++i) {
        // Paths go before their cache, keeping removal bottom-up.
        if (pathTable.removeIDXAccessPath(paths[i].idxAccessPathId, nullptr) != 0)
            return zqTableFailed(*this, m_debug, pathTable, tag, kDeleteAccessPathLine, ZQ_FILE, __LINE__,
                                 paths[i].idxAccessPathId);
    }
    IDXCacheDB caches(m_debug);
    if (caches.removeIDXCache(idxCacheId, nullptr) != 0)
        return zqTableFailed(*this, m_debug, caches, tag, kDeleteCacheLine, ZQ_FILE, __LINE__, idxCacheId);
    return 0;
}

int ZQMMDBIdxInfo::deleteIndexCache(MMDeleteIndexCacheReq& req, MMDeleteIndexCacheResp& resp)
{
    (void)resp;
    static const char kTag[] = "ZQMMDBIdxInfo::deleteIndexCache";
    IDXAccessPathDB paths(m_debug);
    MMTableList<IdxAccessPath_t> cachePaths;
    // The paths are read before anything is removed, because their number decides whether force is
    // needed.
    if (paths.getListOfIndexPathForIndexCache(req.idxCacheId, cachePaths.list, cachePaths.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, paths, kTag, kListAccessPathsLine, ZQ_FILE, __LINE__, req.idxCacheId);
    // With force 0, a cache with, say, 2 paths is refused with MM_ERR_BAD_ARGUMENT and nothing is
    // removed. With any nonzero force, both paths and then the cache are removed.
    if (cachePaths.count > 0 && req.force == 0) {
        m_debug.Error(kTag, ":%s:%d: Index cache id [%d] has a list of access paths and cannot bedeleted", ZQ_FILE,
                      __LINE__, req.idxCacheId);
        return ownError(MM_ERR_BAD_ARGUMENT, "Index cache [%d] has access paths and cannot be deleted unless forced",
                        req.idxCacheId);
    }
    return removeCacheWithPaths(req.idxCacheId, cachePaths.list, cachePaths.count, kTag);
}

int ZQMMDBIdxInfo::deleteIndexPool(MMDeleteIndexPoolReq& req, MMDeleteIndexPoolResp& resp)
{
    (void)resp;
    static const char kTag[] = "ZQMMDBIdxInfo::deleteIndexPool";
    IDXCacheDB caches(m_debug);
    MMTableList<IdxCache_t> poolCaches;
    // The caches are read first, since their number decides whether force is needed.
    if (caches.getListOfIndexCacheForPool(req.idxPoolId, poolCaches.list, poolCaches.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, caches, kTag,
                             ":%s:%d: Failed to get List of Caches for index pool id [%d]due to error %d, string %s",
                             ZQ_FILE, __LINE__, req.idxPoolId);
    // The rule matches deleteIndexCache's: a pool with caches is refused unless forced, and an
    // empty pool goes straight to removal.
    if (poolCaches.count > 0 && req.force == 0) {
        m_debug.Error(kTag, ":%s:%d: Index pool id [%d] has a list of Index Caches and cannot bedeleted", ZQ_FILE,
                      __LINE__, req.idxPoolId);
        return ownError(MM_ERR_BAD_ARGUMENT, "Index pool [%d] has index caches and cannot be deleted unless forced",
                        req.idxPoolId);
    }
    IDXAccessPathDB paths(m_debug);
    // Each cache gets its own path list, read just before it is removed. A failure part way
    // through leaves the caches handled so far already gone while the pool stays.
    for (const IdxCache_t& cache : poolCaches) {
        MMTableList<IdxAccessPath_t> cachePaths;
        if (paths.getListOfIndexPathForIndexCache(cache.idxCacheId, cachePaths.list, cachePaths.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, paths, kTag, kListAccessPathsLine, ZQ_FILE, __LINE__,
                                 cache.idxCacheId);
        // removeCacheWithPaths has already logged and recorded the error, so only -1 is passed up.
        if (removeCacheWithPaths(cache.idxCacheId, cachePaths.list, cachePaths.count, kTag) != 0)
            return -1;
    }
    IDXPoolDB pools(m_debug);
    // The pool row is removed last, once none of its listed caches remain.
    if (pools.removeIDXPool(req.idxPoolId, nullptr) == 0)
        return 0;
    return zqTableFailed(*this, m_debug, pools, kTag,
                         ":%s:%d: Failed to get delete row with Index pool id [%d]due to error %d, string %s", ZQ_FILE,
                         __LINE__, req.idxPoolId);
}

// Removes one access path inside tran. If it was the last path of its cache, the cache is removed
// too, and if that cache was the only one in its pool, the pool is removed as well. The reads use
// no transaction, while every removal uses tran. Example: a pool with one cache that has one path
// loses all three rows.
int ZQMMDBIdxInfo::deconfigureAccessPath(int idxAccessPathId, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBIdxInfo::deconfigureAccessPath";
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    // If the path cannot be read, the table's error is copied into this object and the call
    // returns -1 with nothing removed.
    if (paths.getInfo(idxAccessPathId, path, nullptr) != 0) {
        zqPassError(*this, paths);
        m_debug.Error(kTag, ":%s:%dCould not get information for Access Path ID: %d", ZQ_FILE, __LINE__,
                      idxAccessPathId);
        return -1;
    }
    bool lastPath = false;
    {
        // Whether this is the cache's last path decides what goes with it: a
        // list that cannot be read fails the call before anything is removed.
        MMTableList<IdxAccessPath_t> cachePaths;
        if (paths.getListOfIndexPathForIndexCache(path.idxCacheId, cachePaths.list, cachePaths.count, nullptr) != 0) {
            return zqTableFailed(*this, m_debug, paths, kTag,
                                 ":%s:%d:Unable to list the access paths of index cache [%d] due to error %d, string : "
                                 "%s",
                                 ZQ_FILE, __LINE__, path.idxCacheId);
        }
        // The path names this cache, so an empty list means the tables disagree. This is reported
        // as a database error.
        if (cachePaths.count <= 0) {
            m_debug.Error(kTag,
                          ":%s:%d:Weird error. GetListOfIndexPathsForIndexCache returned 0 access paths, "
                          "eventhough we know that Index access path [%d] belongs to this cache [%d].",
                          ZQ_FILE, __LINE__, idxAccessPathId, path.idxCacheId);
            return ownError(MM_ERR_DATABASE,
                            "Index cache [%d] lists no access path although access path [%d] leads to it",
                            path.idxCacheId, idxAccessPathId);
        }
        // The count is taken before the removal, so 1 means the path being removed is the cache's
        // only one.
        lastPath = cachePaths.count == 1;
    }
    if (paths.removeIDXAccessPath(idxAccessPathId, tran) != 0) {
        return zqTableFailed(*this, m_debug, paths, kTag,
                             ":%s:%d:Unable to delte index access path [%d]  due to error %d, string : %s", ZQ_FILE,
                             __LINE__, idxAccessPathId);
    }
    if (!lastPath)
        return 0;

    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    if (caches.getInfo(path.idxCacheId, cache, nullptr) != 0) {
        return zqTableFailed(
            *this, m_debug, caches, kTag,
            ":%s:%d:Unable to retrieve index cache information for cache ID [%d] due to error %d, string : "
            "%s",
            ZQ_FILE, __LINE__, path.idxCacheId);
    }
    // The pool list is read before the cache is removed, so the count still includes this cache. A
    // pool holding caches 3 and 7 gives a count of 2 and is kept.
    MMTableList<IdxCache_t> poolCaches;
    if (caches.getListOfIndexCacheForPool(cache.idxPoolId, poolCaches.list, poolCaches.count, nullptr) != 0) {
        return zqTableFailed(
            *this, m_debug, caches, kTag,
            ":%s:%d:Unable to retrieve list index caches for pool id [%d] due to error %d, string : %s", ZQ_FILE,
            __LINE__, cache.idxPoolId);
    }
    // A failure here leaves the path already removed under tran. Whether that removal is undone
    // depends on how the caller ends tran.
    if (caches.removeIDXCache(cache.idxCacheId, tran) != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag,
                             ":%s:%d:Unable to remove the index cache with the id [%d] due to error %d, string : %s",
                             ZQ_FILE, __LINE__, cache.idxCacheId);
    }
    // A count of 1 means this cache was the pool's only one, so the pool would be left empty and
    // is removed.
    if (poolCaches.count == 1) {
        IDXPoolDB pools(m_debug);
        if (pools.removeIDXPool(cache.idxPoolId, tran) != 0) {
            return zqTableFailed(*this, m_debug, pools, kTag,
                                 ":%s:%d:Unable to remove the index pool with the id [%d] due to error %d, string : %s",
                                 ZQ_FILE, __LINE__, cache.idxPoolId);
        }
    }
    return 0;
}
