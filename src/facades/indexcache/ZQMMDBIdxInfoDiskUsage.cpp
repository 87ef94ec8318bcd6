// Index cache facade: used index disk space of a cache, with its thresholds
// and the interval at which media agents check it again.
#include "facades/ZQMMDBIdxInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/MMConfigsDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"

namespace {

// One tag for every log line of this file, including those of the reads.
constexpr char kTag[] = "ZQMMDBIdxInfo::setIndexCacheDiskUsageMB";
constexpr char kReadLine[] =
    ":%s:%d: Failed to get the amount of used indexing disk space for idxCacheId [%d]due to error %d, string %s";
constexpr char kCheckIntervalKey[] = "MMS2_CONFIG_STRING_INDEXCACHE_CHECK_DISKUSAGE_MINS";

// The check interval in minutes; -1 when it cannot be read.
int checkIntervalMins(MMDebug& debug)
{
    MMConfigsDB configs(debug);
    int minutes = 0;
    if (configs.getConfigParamValue(kCheckIntervalKey, minutes, nullptr) != 0)
        return -1;
    return minutes;
}

} // namespace

// Operation 1 stores req.diskUsageMB for the whole cache. Any other value reads the cache's usage
// and thresholds, and the used amount read is dropped. The check interval is filled in after
// either path, even when the set or get failed, and rc is returned as they gave it.
int ZQMMDBIdxInfo::getsetIndexCacheDiskUsageMB(MMUpdateIndexCacheDiskUsageReq& req,
                                               MMUpdateIndexCacheDiskUsageResp& resp)
{
    int rc = 0;
    if (req.operation == 1) {
        rc = setIndexCacheDiskUsageMB(req.idxCacheId, req.diskUsageMB, resp.otherDataMB);
    } else {
        int used = 0;
        rc = getIndexCacheDiskUsage(req.idxCacheId, used, resp.otherDataMB, resp.warningThresholdMB,
                                    resp.offlineThresholdMB);
    }
    resp.checkIntervalMins = checkIntervalMins(m_debug);
    return rc;
}

int ZQMMDBIdxInfo::getsetIndexCacheDiskUsageMB2(MMUpdateIndexCacheDiskUsageReq& req,
                                                MMUpdateIndexCacheDiskUsageResp& resp, int clientId)
{
    // The path of clientId to the cache decides below whether the cache or the path holds the
    // usage; finding no path leaves 0. A failed lookup returns before resp is touched.
    int idxAccessPathId = 0;
    int rc = resolveAPId(req.idxCacheId, clientId, idxAccessPathId);
    if (rc != 0)
        return rc;
    if (req.operation == 1) {
        rc = setIndexCacheDiskUsageMB2(req.idxCacheId, idxAccessPathId, req.diskUsageMB, resp.otherDataMB);
    } else {
        int used = 0;
        rc = getIndexCacheDiskUsage2(req.idxCacheId, idxAccessPathId, used, resp.otherDataMB, resp.warningThresholdMB,
                                     resp.offlineThresholdMB);
    }
    resp.checkIntervalMins = checkIntervalMins(m_debug);
    return rc;
}

// Writes the used space into the cache row, and the table hands back otherDataMB. A failure is
// logged and its rc returned as the table gave it.
int ZQMMDBIdxInfo::setIndexCacheDiskUsageMB(int idxCacheId, int diskUsageMB, int& otherDataMB)
{
    IDXCacheDB caches(m_debug);
    const int rc = caches.setIndexCacheDiskUsageMB(idxCacheId, diskUsageMB, otherDataMB, nullptr);
    if (rc != 0) {
        zqTableFailed(*this, m_debug, caches, kTag,
                      ":%s:%d: Failed to update the amount of used indexing disk space [%d],for idxCacheId [%d]due to "
                      "error %d, string %s",
                      ZQ_FILE, __LINE__, diskUsageMB, idxCacheId);
    }
    return rc;
}

int ZQMMDBIdxInfo::getIndexCacheDiskUsage(int idxCacheId, int& diskUsageMB, int& otherDataMB, int& warningThresholdMB,
                                          int& offlineThresholdMB)
{
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    const int rc = caches.getInfo(idxCacheId, cache, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag, kReadLine, ZQ_FILE, __LINE__, idxCacheId);
    }
    diskUsageMB = cache.diskUsageMB;
    otherDataMB = cache.otherDataMB;
    warningThresholdMB = cache.warningThresholdMB;
    offlineThresholdMB = cache.offlineThresholdMB;
    return 0;
}

// Picks where the usage goes. It goes to the cache row when the cache has no owner (below 1) or
// when the path's host is that owner, and to the path's own row otherwise. Example: for a cache
// owned by client 7, a path hosted on 7 writes the cache row, and a path hosted on 9 writes the
// path row.
int ZQMMDBIdxInfo::setIndexCacheDiskUsageMB2(int idxCacheId, int idxAccessPathId, int diskUsageMB, int& otherDataMB)
{
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    int rc = caches.getInfo(idxCacheId, cache, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag, kReadLine, ZQ_FILE, __LINE__, idxCacheId);
    }
    // An unowned cache is written without reading the access path at all.
    if (cache.ownerClientId < 1)
        return setIndexCacheDiskUsageMB(idxCacheId, diskUsageMB, otherDataMB);
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    rc = paths.getInfo(idxAccessPathId, path, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, paths, kTag,
                             ":%s:%d: Failed to get info for accesspath[%d]due to error %d, string %s", ZQ_FILE,
                             __LINE__, idxAccessPathId);
    }
    if (cache.ownerClientId == path.hostClientId)
        return setIndexCacheDiskUsageMB(idxCacheId, diskUsageMB, otherDataMB);
    // Another media agent's usage is kept on its own path row, so the cache row stays as it is.
    rc = paths.setIndexAPDiskUsageMB(idxCacheId, idxAccessPathId, diskUsageMB, otherDataMB, nullptr);
    if (rc != 0) {
        zqTableFailed(*this, m_debug, paths, kTag,
                      ":%s:%d: Failed to update the amount of used indexing disk space [%d],for idxCacheId [%d] and "
                      "accesspath[%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, diskUsageMB, idxCacheId, idxAccessPathId);
    }
    return rc;
}

// Reads from the same place setIndexCacheDiskUsageMB2 writes. That is the cache row for an unowned
// cache or for the owner's own path, and otherwise the path's local usage and thresholds.
int ZQMMDBIdxInfo::getIndexCacheDiskUsage2(int idxCacheId, int idxAccessPathId, int& diskUsageMB, int& otherDataMB,
                                           int& warningThresholdMB, int& offlineThresholdMB)
{
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    int rc = caches.getInfo(idxCacheId, cache, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag, kReadLine, ZQ_FILE, __LINE__, idxCacheId);
    }
    // Shared by both cases that answer from the cache row.
    auto fromCache = [&]() {
        diskUsageMB = cache.diskUsageMB;
        otherDataMB = cache.otherDataMB;
        warningThresholdMB = cache.warningThresholdMB;
        offlineThresholdMB = cache.offlineThresholdMB;
        return 0;
    };
    if (cache.ownerClientId < 1)
        return fromCache();
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    rc = paths.getInfo(idxAccessPathId, path, nullptr);
    if (rc != 0) {
        return zqTableFailed(*this, m_debug, paths, kTag, kReadLine, ZQ_FILE, __LINE__, idxCacheId);
    }
    if (cache.ownerClientId == path.hostClientId)
        return fromCache();
    diskUsageMB = path.localDiskUsageMB;
    otherDataMB = path.localOtherDataMB;
    warningThresholdMB = path.localWarningThresholdMB;
    offlineThresholdMB = path.localOfflineThresholdMB;
    return 0;
}
