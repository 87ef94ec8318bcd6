// Codes, events, names and records that the source files of the
// deduplication store facade (ZQMMDBIdxSIDBStoreInfo) share. Private to
// those files.
#pragma once

#include "core/ZqErrorRule.h"
#include "facades/ZQMMDBIdxSIDBStoreInfo.h"
#include "sys/ZqString.h"

#include <cstdint>
#include <cstdio>
#include <string>

constexpr const char* MM_SIDB_TRACE_TAG = "IDXSIDB "; // category of the facade's trace lines
constexpr const char* MM_SIDB_SERVICE_TAG = "SERVICE ";
constexpr int MM_SIDB_LOCAL_DEPLOYMENT = 2;     // deployment domain of the local deployment
constexpr int MM_SIDB_STATUS_CORRUPTED = 1;     // status of a corrupted store or sub-store
constexpr int MM_SIDB_STATUS_RECON_CORRUPT = 2; // a sub-store reported corrupted during a reconstruction
constexpr int MM_SIDB_DEFAULT_OLDEST_ELIGIBLE_TIME = 2400;

// Error codes of this facade beyond the shared ones.
constexpr int MM_ERR_SEAL = 289;      // sealing a store failed
constexpr int MM_ERR_HOST_NAME = 897; // a host name did not resolve to its network name
constexpr int MM_ERR_CLIENT_DISABLED = 383;
constexpr int MM_ERR_ACCESS_PATH_DISABLED = 839;
constexpr int MM_ERR_CACHE_DISABLED = 840;

// A fault of the library itself, not of the caller's input nor of the
// database: code 1 (a routine of the library failed) with what failed after
// the code's text, the database-error flag clear. A failure no database
// causes: never marked busy nor taken for a database that could not be
// opened. -1.
inline int zqSidbLibraryFault(MMS2BaseError& facade, const char* what)
{
    zqSetCode(facade, MM_ERR_LIBRARY, false);
    facade.appendError(": ");
    facade.appendError(what);
    return -1;
}

// The message library's set-up (CNMessageBase::Initialize) failed with rc:
// no message can be read or written (zqSidbLibraryFault). -1.
inline int zqSidbMessageLibraryFailed(MMS2BaseError& facade, int rc)
{
    char what[96];
    std::snprintf(what, sizeof what, "the message library could not be initialised (error %d)", rc);
    return zqSidbLibraryFault(facade, what);
}

// Flags of a store row and of a copy's deduplication flags.
constexpr std::int32_t MM_SIDB_FLAG_NO_FALLBACK = 0x40;
constexpr std::int32_t MM_SIDB_FLAG_MEMORY_DB = 0x2000;
constexpr std::int32_t MM_SIDB_FLAG_LAST_ACCESS_MISMATCH = 0x8000000;
constexpr std::int32_t MM_SIDB_SUBSTORE_FLAG_INACTIVE = 0x8000;
constexpr std::int32_t MM_SIDB_SUBSTORE_FLAG_NEW_VERSION = 0x800000;
constexpr std::int32_t MM_COPY_DEDUP_RECONSTRUCT = 0x2000000;    // bit 25: rebuild, do not seal
constexpr std::int32_t MM_COPY_DEDUP_NO_SEAL_ADVICE = 0x4000000; // bit 26

// Events.
constexpr int MM_EV_SIDB_CORRUPTED = 0x20000169;
constexpr int MM_EV_SUBSTORE_CORRUPTED_BELOW_LIMIT = 0x2000019a;
constexpr int MM_EV_SIDB_SEALED = 0x20000172;
constexpr int MM_EV_SIDB_SEALED_RECOPY = 0x20000173;
constexpr int MM_EV_SIDB_MAINTENANCE = 0x3e0009de;
constexpr int MM_EV_ADVICE_RECONSTRUCT_ONLY = 0x20000183; // copy flag bit 26
constexpr int MM_EV_ADVICE_RECONSTRUCT = 0x20000182;      // copy flag bit 25
constexpr int MM_EV_ADVICE_SEAL = 0x20000184;
constexpr unsigned long long MM_TEXT_SIDB_SEALED = 0x400001df;

// What the seal procedure answered.
struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::SealAnswer {
    int copyId = 0;  // below 1: nothing sealed, the procedure's error code
    int storeId = 0; // the sealed store; below 1: nothing sealed
    std::string storeName;
    int newStoreId = 0;
    std::string newStoreName;
    int recopyPartialAF = 0;
};

// The store columns that both store procedures give (one store; one
// sub-store with its store) into a store record: the store's fields, its
// index cache record and its access path record.
template <class Row> void zqSidbFillStore(const Row& row, MMIdxSIDBStoreInfo& s)
{
    s.SIDBStoreId = row.o_SIDBStoreId;
    zqstrcpy(s.SIDBStoreName, row.o_SIDBStoreName);
    s.kelVaneId = row.o_kelVaneId;
    s.copyId = row.o_copyId;
    s.idxCacheId = row.o_idxCacheId;
    s.idxAccessPathId = row.o_idxAccessPathId;
    s.hostClientId = row.o_clientId;
    s.firstBackupTime = row.o_firstBackupTime;
    s.minObjSizeKB = row.o_minObjSizeKB;
    s.oldestEligibleObjArchiveTime = row.o_oldestEligibleObjArchiveTime;
    s.signatureType = row.o_signatureType;
    s.flags = row.o_flags;
    s.totalDataSizeBytes = row.o_TotalDataSizeBytes;
    s.instancedDataSizeBytes = row.o_InstancedDataSizeBytes;
    s.status = row.o_Status;
    s.lastAccessTime = row.o_LastAccessTime;
    s.diskFreeThresholdMB = row.o_DiskFreeThresholdMB;

    MMIndexCacheInfo& cache = s.idxCacheInfo;
    cache.idxCacheId = s.idxCacheId;
    cache.idxPoolId = row.o_IdxPoolId;
    zqstrcpy(cache.cacheName, row.o_Description);
    cache.enabled = row.o_CacheEnabled;
    cache.cacheAttribute = row.o_CacheCreationTime;
    cache.softState = row.o_CacheSoftState;
    cache.offlineReason = row.o_CacheOfflineReason;
    cache.ageingDiskSpacePercentage = row.o_CacheAgingPercent;
    cache.fillUpOrder = row.o_FillUpOrder;
    cache.timestamp = row.o_LastUpdateTime;
    cache.freeDiskSpaceMB = row.o_FreeDiskSpaceMB;

    MMIndexAccessInfo& path = s.idxAccessInfo;
    path.idxAccessPathId = s.idxAccessPathId;
    path.idxCacheId = s.idxCacheId;
    path.hostClientId = s.hostClientId;
    zqstrcpy(path.accessPath, row.o_Path);
    zqstrcpy(path.userName, row.o_PathUserName);
    zqstrcpy(path.password, row.o_PathPassword);
    path.enabled = row.o_PathEnabled;
    path.softState = row.o_PathSoftState;
    path.offlineReason = row.o_PathOfflineReason;
    path.priority = row.o_PathPriority;

    for (std::int32_t& v : s.reserved2)
        v = 0;
}

// Releases a response header's error text: 1 when there was one, else 0
// (what the facade's release operations return).
inline int zqSidbReleaseStatus(ZQMMDBIdxSIDBStoreInfo& facade, MMSResponseHdr& hdr)
{
    const int hadText = hdr.errorString != nullptr ? 1 : 0;
    facade.freeResponseStatus(hdr);
    return hadText;
}
