// The cache and access path records of the index cache facade, filled from
// their rows in one place: what operations 18 and 19 hand out and what the
// listings and the deduplication store lists carry.
#pragma once

#include "Db/Platform/IdxAccessPath.h"
#include "Db/Platform/IdxCache.h"
#include "msg/IndexCacheMsgs.h"
#include "sys/ZqString.h"

// Every field of the cache record from row, as the cache is for no
// particular media agent (the owner rule of operation 18 is the caller's).
// Texts are copied bounded and terminated; bytes after a terminator keep what
// they held, so a record that is handed out starts zeroed.
inline void zqIdxCacheFields(const IdxCache_t& row, MMIndexCacheInfo& record)
{
    record.idxCacheId = row.idxCacheId;
    record.idxPoolId = row.idxPoolId;
    zqstrcpy(record.cacheName, row.cacheName);
    record.enabled = row.enabled;
    record.cacheAttribute = row.cacheAttribute;
    record.softState = row.softState;
    record.offlineReason = row.offlineReason;
    record.ageingDiskSpacePercentage = row.ageingDiskSpacePercentage;
    record.fillUpOrder = row.fillUpOrder;
    record.timestamp = row.lastUpdateTime;
    record.freeDiskSpaceMB = row.freeDiskSpaceMB;
}

// Every field of the access path record from row but the reserved word, the
// password whole (a row holds no more than the record does). As above, a
// record that is handed out starts zeroed.
inline void zqIdxAccessFields(const IdxAccessPath_t& row, MMIndexAccessInfo& record)
{
    record.idxAccessPathId = row.idxAccessPathId;
    record.idxCacheId = row.idxCacheId;
    record.hostClientId = row.hostClientId;
    zqstrcpy(record.accessPath, row.accessPath);
    zqstrcpy(record.userName, row.userName);
    zqstrcpy(record.password, row.password);
    record.enabled = row.enabled;
    record.softState = row.softState;
    record.offlineReason = row.offlineReason;
    record.priority = row.priority;
}
