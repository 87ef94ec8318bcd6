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
/// bits (usageValidFlags) that select the figures to store. A sub-store
/// update writes the selected figures into the sub-store's usage row
/// (IdxSIDBUsageHistory); the figures are never read back into a record.
struct MMIdxSIDBSubStoreUsageInfo {
    std::int32_t reserved1[3] = {};        ///< not read
    std::int64_t primaryEntries = 0;       ///< 0x1: primary entries of the database
    std::int64_t secondaryEntries = 0;     ///< 0x2: secondary entries of the database
    std::int64_t avgQITime = 0;            ///< 0x4: average query and insert time
    std::int32_t avgQITimeSampleCount = 0; ///< 0x8: samples of that average
    std::int32_t numRowsToPrune32 = 0;     ///< 0x10 when numRowsToPrune is not above 0
    std::int64_t dataSizeToPrune = 0;      ///< 0x20: data size to prune
    std::int64_t reserved2[2] = {};        ///< not read
    std::int32_t numOfConnections = 0;     ///< 0x40: connections to the database
    std::int64_t numRowsToPrune = 0;       ///< 0x10 when above 0: rows to prune (zero-reference count)
    std::int32_t reserved3[3] = {};        ///< not read
    std::int32_t usageValidFlags = 0;      ///< bits of the figures to store; 0: none
    std::int32_t reserveField1 = 0;        ///< 0x80: stored as the usage row's ReserveField1
    std::int32_t reserved4 = 0;            ///< not read
    std::int64_t reserved5[2] = {};        ///< not read
};

/// Bits of a sub-store update's valid-flag word: the fields of the request's
/// record to write into the sub-store's row.
enum : std::int32_t {
    MM_SIDB_SUBSTORE_KELVANE = 0x2,              ///< kelVaneId
    MM_SIDB_SUBSTORE_IDXCACHE = 0x8,             ///< idxCacheId
    MM_SIDB_SUBSTORE_ACCESSPATH = 0x10,          ///< idxAccessPathId
    MM_SIDB_SUBSTORE_CLIENT = 0x20,              ///< hostClientId
    MM_SIDB_SUBSTORE_FIRSTBACKUPTIME = 0x40,     ///< firstBackupTime
    MM_SIDB_SUBSTORE_FLAGS = 0x400,              ///< flags (a changed memory database bit goes to the store too)
    MM_SIDB_SUBSTORE_TOTALDATASIZE = 0x800,      ///< totalDataSizeBytes
    MM_SIDB_SUBSTORE_INSTANCEDDATASIZE = 0x1000, ///< instancedDataSizeBytes
    MM_SIDB_SUBSTORE_STATUS = 0x2000,            ///< with reconstruction level and memory database timestamp
    MM_SIDB_SUBSTORE_LASTACCESSTIME = 0x4000,    ///< lastAccessTime
    MM_SIDB_SUBSTORE_GROUPNUMBER = 0x8000,       ///< groupNumber
    MM_SIDB_SUBSTORE_VERSION = 0x10000,          ///< version (above 2 also sets flag 0x800000)
    MM_SIDB_SUBSTORE_LASTSNAPTIME = 0x100000,    ///< lastSnapTime
    MM_SIDB_SUBSTORE_VOLUMEGUID = 0x200000,      ///< written into the access path
    MM_SIDB_SUBSTORE_PAGESIZE = 0x4000000,       ///< pageSize
};

/// One sub-store (partition) of a store (IdxSIDBSubStore). The sub-store
/// reads fill what they name below; in an update request the fields that
/// the valid-flag word selects are the values to write, and SIDBStoreId,
/// subStoreId and kelVaneId name the sub-store.
struct MMIdxSIDBSubStoreInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t SIDBStoreId = 0; ///< the store
    std::int32_t subStoreId = 0;  ///< the sub-store within the store
    /// Deployment domain of the sub-store (not filled by getSIDBSubStoreInfo).
    std::int32_t kelVaneId = 0;
    std::int32_t groupNumber = 0;     ///< the sub-store's group number
    std::int32_t copyId = 0;          ///< the store's lowest copy
    std::int32_t idxCacheId = 0;      ///< the index cache holding the sub-store's database
    std::int32_t idxAccessPathId = 0; ///< the access path to that cache
    std::int32_t hostClientId = 0;    ///< the sub-store's host client
    std::int32_t firstBackupTime = 0; ///< the sub-store's first backup time; -1 while it has none
    std::int32_t flags = 0; ///< 0x2000 memory database, 0x800000 version above 2, 0x8000 inactive (list reads)
    std::int64_t totalDataSizeBytes = 0;     ///< the sub-store's total data size, in bytes
    std::int64_t instancedDataSizeBytes = 0; ///< the sub-store's instanced data size, in bytes
    std::int32_t status = 0;                 ///< 1 corrupted; in a request also 2, corrupted during a reconstruction
    std::int32_t lastAccessTime = 0;         ///< the sub-store's last access time
    MMIdxSIDBHostInfo hostInfo;              ///< the sub-store's host, with the name by which it is reached
    /// The index cache's record (list entries only; getSIDBSubStoreInfo gives
    /// it in the store record).
    MMIndexCacheInfo idxCacheInfo = {};
    /// The access path's record (list entries only); its password is a
    /// secret.
    MMIndexAccessInfo idxAccessInfo = {};
    std::int32_t diskFreeThresholdMB = 0;        ///< the index cache's offline threshold, in MB
    std::int32_t diskFreeWarningThresholdMB = 0; ///< the index cache's warning threshold, in MB
    std::int32_t lastSnapTime = 0;               ///< time of the sub-store's last snapshot
    std::int32_t corruptionTime = 0;             ///< when the sub-store's status was last written (list entries)
    std::int32_t version = 0;                    ///< the sub-store's version
    char snapPath[1024] = {};                    ///< the sub-store's snapshot path (getSIDBSubStoreInfo)
    std::int64_t primaryId = 0;                  ///< the sub-store's primary id (list entries)
    std::int32_t pageSize = 0;                   ///< the sub-store's page size (list entries)
    /// The sub-store that takes this one's work (list by store and
    /// deployment domain, when another does and the store allows fallback);
    /// 0 otherwise.
    std::int32_t fallbackSubStoreId = 0;
    char storagePolicyName[256] = {};     ///< storage policy of the store's copy (list entries)
    char copyName[256] = {};              ///< name of that copy (list entries)
    MMIdxSIDBSubStoreUsageInfo usageInfo; ///< usage figures to store (update requests only)
    char volumeGUID[256] = {};            ///< volume GUID to write into the access path (update requests only)
    /// Reconstruction level (list entries; in an update written with the
    /// status).
    std::int32_t reconLevel = 0;
    /// Memory database timestamp (list entries; in an update written with
    /// the status).
    std::int32_t memDBTimeStamp = 0;
    std::int64_t zeroRefBatch = 0;         ///< the sub-store's zero-reference batch (list entries)
    std::int64_t extendedFlags = 0;        ///< the sub-store's extended flags (list entries)
    std::int32_t maxNumOfAFsInSecFile = 0; ///< most archive files per secondary file (list entries)
};

// ---- sub-store reads ----

/// Flag of MMGetSIDBSubStoreListReq::flags: the corrupted sub-stores of the
/// store.
constexpr std::int32_t MM_SIDB_SUBSTORE_LIST_CORRUPTED = 0x2;

/// Request of ZQMMDBIdxSIDBStoreInfo::getSIDBSubStoreList. The first mode
/// that applies chooses the sub-stores: store id with flag
/// MM_SIDB_SUBSTORE_LIST_CORRUPTED (its corrupted ones); no store, host, job
/// or copy (all); store id with deployment domain (the store's); host; job;
/// copy. A request that fits none lists nothing.
struct MMGetSIDBSubStoreListReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t SIDBStoreId = 0;  ///< the store
    std::int32_t kelVaneId = 0;    ///< the store's deployment domain
    std::int32_t reserved1 = 0;    ///< not read
    std::int32_t reserved2 = 0;    ///< not read
    std::int32_t hostClientId = 0; ///< the active sub-stores of this host
    std::int32_t jobId = 0;        ///< the corrupted sub-stores this job is to reconstruct
    std::int32_t copyId = 0;       ///< the corrupted sub-stores of this copy's current store
    std::int32_t flags = 0;        ///< MM_SIDB_SUBSTORE_LIST_CORRUPTED or 0
};

/// subStoreList: numSubStores records (new[]), owned by the response until
/// ZQMMDBIdxSIDBStoreInfo::freeGetSIDBSubStoreList, which wipes the access
/// path passwords in them. Not copyable: a copy would share the array.
struct MMGetSIDBSubStoreListResp {
    MMSResponseHdr hdr; ///< message header; reset by the list, freed by the release
    /// The store's record in the mode of store and deployment domain; in the
    /// copy mode only its SIDBStoreId (the copy's current store); else zero.
    MMIdxSIDBStoreInfo storeInfo;
    std::int32_t numSubStores = 0;                 ///< entries in subStoreList; 0 after a failure
    MMIdxSIDBSubStoreInfo* subStoreList = nullptr; ///< the sub-stores
    std::int32_t currentTime = 0;                  ///< seconds since 1970 when the call began
    /// MMCONFIG_PRUNE_INVALID_CHUNKS_TO_MARK_IN_DDB_DAYS (60 when it cannot
    /// be read) in the mode of store and deployment domain; else 0.
    std::int32_t pruneInvalidChunksDays = 0;

    MMGetSIDBSubStoreListResp() = default;
    MMGetSIDBSubStoreListResp(const MMGetSIDBSubStoreListResp&) = delete;
    MMGetSIDBSubStoreListResp& operator=(const MMGetSIDBSubStoreListResp&) = delete;
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getSIDBSubStoreInfo
/// (freeGetSIDBSubStoreInfoResponse wipes the passwords and releases it).
struct MMGetSIDBSubStoreInfoResp {
    MMSResponseHdr hdr; ///< message header; the release operation frees its error text
    /// The sub-store's store, with its index cache and access path records and
    /// its host (numAFsForSecondaryFile 0).
    MMIdxSIDBStoreInfo storeInfo;
    MMIdxSIDBSubStoreInfo subStoreInfo; ///< the sub-store, with its host
};

// ---- sub-store updates ----

/// Request of ZQMMDBIdxSIDBStoreInfo::updateSIDBSubStore.
struct MMUpdateSIDBSubStoreInfoReq {
    MMSRequestHdr hdr; ///< message header; not read by the facade
    /// The sub-store (SIDBStoreId, subStoreId, kelVaneId: all non-zero), the
    /// values to write, its usage figures and volume GUID.
    MMIdxSIDBSubStoreInfo subStoreInfo;
    std::int32_t validFlags = 0; ///< MM_SIDB_SUBSTORE_* bits of the fields to write; 0 is refused
    ///@{
    /// Not read.
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int64_t reserved3 = 0;
    std::int64_t reserved4 = 0;
    ///@}
};

/// Response of ZQMMDBIdxSIDBStoreInfo::updateSIDBSubStore: the header only,
/// not written.
struct MMUpdateSIDBSubStoreInfoResp {
    MMSResponseHdr hdr; ///< message header; not touched by the update
};

/// The caller owns both arrays: numSubStores entries, and the valid-flag word
/// of each entry at the same position.
struct MMUpdateSIDBSubStoreListReq {
    MMSRequestHdr hdr;                             ///< message header; not read by the facade
    MMIdxSIDBSubStoreInfo* subStoreList = nullptr; ///< the sub-store records, as for updateSIDBSubStore
    std::int32_t* validFlagsList = nullptr;        ///< valid-flag word of each entry; below 1 skips it
    std::int32_t numSubStores = 0;                 ///< entries in both arrays
};

/// Response of ZQMMDBIdxSIDBStoreInfo::updateSIDBSubStoreList: the header only,
/// not written.
struct MMUpdateSIDBSubStoreListResp {
    MMSResponseHdr hdr; ///< message header; not touched by the update
};

ZQMMDB_API_END
