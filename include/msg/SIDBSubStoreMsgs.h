/// \file
/// The sub-store record of the deduplication store messages (one partition of
/// a store), its usage figures, and the requests and responses of the
/// sub-store reads and updates (ZQMMDBIdxSIDBStoreInfo).
///
/// Every field is zero after construction. A record embeds the index cache and
/// access path records of the partition's cache; the access path password in
/// it is a secret that the release operations wipe.
#pragma once

#include "core/MMSMessageHdr.h"
#include "msg/IndexCacheMsgs.h"
#include "msg/SIDBStoreMsgs.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

/// Usage figures that a partition's deduplication database reports, with the
/// bits (usageValidFlags) that select the figures to store.
struct MMIdxSIDBSubStoreUsageInfo {
    std::int32_t reserved1[3] = {};
    std::int64_t primaryEntries = 0;       ///< 0x1
    std::int64_t secondaryEntries = 0;     ///< 0x2
    std::int64_t avgQITime = 0;            ///< 0x4
    std::int32_t avgQITimeSampleCount = 0; ///< 0x8
    std::int32_t numRowsToPrune32 = 0;     ///< 0x10 when numRowsToPrune is not above 0
    std::int64_t dataSizeToPrune = 0;      ///< 0x20
    std::int64_t reserved2[2] = {};
    std::int32_t numOfConnections = 0; ///< 0x40
    std::int64_t numRowsToPrune = 0;   ///< 0x10 when above 0
    std::int32_t reserved3[3] = {};
    std::int32_t usageValidFlags = 0;
    std::int32_t reserveField1 = 0; ///< 0x80
    std::int32_t reserved4 = 0;
    std::int64_t reserved5[2] = {};
};

/// Bits of a sub-store update's valid-flag word: the fields to write.
enum : std::int32_t {
    MM_SIDB_SUBSTORE_KELVANE = 0x2,
    MM_SIDB_SUBSTORE_IDXCACHE = 0x8,
    MM_SIDB_SUBSTORE_ACCESSPATH = 0x10,
    MM_SIDB_SUBSTORE_CLIENT = 0x20,
    MM_SIDB_SUBSTORE_FIRSTBACKUPTIME = 0x40,
    MM_SIDB_SUBSTORE_FLAGS = 0x400,
    MM_SIDB_SUBSTORE_TOTALDATASIZE = 0x800,
    MM_SIDB_SUBSTORE_INSTANCEDDATASIZE = 0x1000,
    MM_SIDB_SUBSTORE_STATUS = 0x2000, ///< with reconstruction level and memory database timestamp
    MM_SIDB_SUBSTORE_LASTACCESSTIME = 0x4000,
    MM_SIDB_SUBSTORE_GROUPNUMBER = 0x8000,
    MM_SIDB_SUBSTORE_VERSION = 0x10000,
    MM_SIDB_SUBSTORE_LASTSNAPTIME = 0x100000,
    MM_SIDB_SUBSTORE_VOLUMEGUID = 0x200000, ///< written into the access path
    MM_SIDB_SUBSTORE_PAGESIZE = 0x4000000,
};

/// One sub-store (partition) of a store.
struct MMIdxSIDBSubStoreInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t SIDBStoreId = 0;
    std::int32_t subStoreId = 0;
    std::int32_t kelVaneId = 0;
    std::int32_t groupNumber = 0;
    std::int32_t copyId = 0;
    std::int32_t idxCacheId = 0;
    std::int32_t idxAccessPathId = 0;
    std::int32_t hostClientId = 0;
    std::int32_t firstBackupTime = 0;
    std::int32_t flags = 0; ///< 0x2000 memory database, 0x800000 version above 2, 0x8000 inactive (list reads)
    std::int64_t totalDataSizeBytes = 0;
    std::int64_t instancedDataSizeBytes = 0;
    std::int32_t status = 0; ///< 1 corrupted; in a request also 2, corrupted during a reconstruction
    std::int32_t lastAccessTime = 0;
    MMIdxSIDBHostInfo hostInfo;
    MMIndexCacheInfo idxCacheInfo = {};
    MMIndexAccessInfo idxAccessInfo = {};
    std::int32_t diskFreeThresholdMB = 0;
    std::int32_t diskFreeWarningThresholdMB = 0;
    std::int32_t lastSnapTime = 0;
    std::int32_t corruptionTime = 0;
    std::int32_t version = 0;
    char snapPath[1024] = {};
    std::int64_t primaryId = 0;
    std::int32_t pageSize = 0;
    std::int32_t fallbackSubStoreId = 0; ///< the sub-store that takes this one's work
    char storagePolicyName[256] = {};
    char copyName[256] = {};
    MMIdxSIDBSubStoreUsageInfo usageInfo;
    char volumeGUID[256] = {};
    std::int32_t reconLevel = 0;
    std::int32_t memDBTimeStamp = 0;
    std::int64_t zeroRefBatch = 0;
    std::int64_t extendedFlags = 0;
    std::int32_t maxNumOfAFsInSecFile = 0;
};

// ---- sub-store reads ----

/// Flag of MMGetSIDBSubStoreListReq::flags: the corrupted sub-stores of the
/// store.
constexpr std::int32_t MM_SIDB_SUBSTORE_LIST_CORRUPTED = 0x2;

struct MMGetSIDBSubStoreListReq {
    MMSRequestHdr hdr;
    std::int32_t SIDBStoreId = 0;
    std::int32_t kelVaneId = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t hostClientId = 0;
    std::int32_t jobId = 0;
    std::int32_t copyId = 0;
    std::int32_t flags = 0;
};

/// subStoreList: numSubStores records (new[]), owned by the response until
/// ZQMMDBIdxSIDBStoreInfo::freeGetSIDBSubStoreList, which wipes the access
/// path passwords in them. Not copyable: a copy would share the array.
struct MMGetSIDBSubStoreListResp {
    MMSResponseHdr hdr;
    MMIdxSIDBStoreInfo storeInfo;
    std::int32_t numSubStores = 0;
    MMIdxSIDBSubStoreInfo* subStoreList = nullptr;
    std::int32_t currentTime = 0;            ///< seconds since 1970 when the call began
    std::int32_t pruneInvalidChunksDays = 0; ///< MMCONFIG_PRUNE_INVALID_CHUNKS_TO_MARK_IN_DDB_DAYS

    MMGetSIDBSubStoreListResp() = default;
    MMGetSIDBSubStoreListResp(const MMGetSIDBSubStoreListResp&) = delete;
    MMGetSIDBSubStoreListResp& operator=(const MMGetSIDBSubStoreListResp&) = delete;
};

struct MMGetSIDBSubStoreInfoResp {
    MMSResponseHdr hdr;
    MMIdxSIDBStoreInfo storeInfo;
    MMIdxSIDBSubStoreInfo subStoreInfo;
};

// ---- sub-store updates ----

struct MMUpdateSIDBSubStoreInfoReq {
    MMSRequestHdr hdr;
    MMIdxSIDBSubStoreInfo subStoreInfo;
    std::int32_t validFlags = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int64_t reserved3 = 0;
    std::int64_t reserved4 = 0;
};

struct MMUpdateSIDBSubStoreInfoResp {
    MMSResponseHdr hdr;
};

/// The caller owns both arrays: numSubStores entries, and the valid-flag word
/// of each entry at the same position.
struct MMUpdateSIDBSubStoreListReq {
    MMSRequestHdr hdr;
    MMIdxSIDBSubStoreInfo* subStoreList = nullptr;
    std::int32_t* validFlagsList = nullptr;
    std::int32_t numSubStores = 0;
};

struct MMUpdateSIDBSubStoreListResp {
    MMSResponseHdr hdr;
};

ZQMMDB_API_END
