/// \file
/// The deduplication store record that the store and sub-store messages share,
/// its host part, the response of one store's read, and the requests and
/// responses of the store list, the store update and the deduplication
/// properties of a backup stream.
///
/// Every field is zero after construction. The record embeds the index cache
/// and access path records of the store's cache (msg/IndexCacheMsgs.h); the
/// access path password in it is a secret that the facade filling it wipes on
/// release.
#pragma once

#include "core/MMSMessageHdr.h"
#include "msg/IndexCacheMsgs.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The host client of a store or sub-store: the media agent holding its
/// deduplication database.
struct MMIdxSIDBHostInfo {
    std::int32_t hostClientId = 0; ///< the host's client id; 0: none
    char clientName[1024] = {};    ///< the host's client name
    char hostName[1024] = {};      ///< the name by which the host is reached
    std::int64_t simOSId = 0;      ///< the client's operating system id (0 in list entries)
    std::int32_t maAttribute = 0;  ///< attribute bits of the host's media agent row (0 in list entries)
};

/// One deduplication store (IdxSIDBStore) with its copy, index cache, access
/// path and host. ZQMMDBIdxSIDBStoreInfo::getSIDBStoreInfo fills every field
/// it names below; the entries of getSIDBStoreList fill the store's own
/// columns, the cache, path and host records, and leave copyId,
/// diskFreeThresholdMB and the fields after idxAccessInfo 0.
struct MMIdxSIDBStoreInfo {
    std::int32_t SIDBStoreId = 0; ///< the store
    char SIDBStoreName[256] = {}; ///< the store's name (an update writes it as the alias name)
    std::int32_t kelVaneId = 0;   ///< deployment domain
    /// The store's copy: the copy the read was given, else the lowest copy
    /// that uses the store.
    std::int32_t copyId = 0;
    std::int32_t idxCacheId = 0; ///< the index cache holding the store's database
    /// The access path to that cache: the store's own, or another enabled and
    /// online path of the same cache when the store's own is not usable.
    std::int32_t idxAccessPathId = 0;
    std::int32_t hostClientId = 0;    ///< the host of that access path (the store's client when it has none)
    std::int32_t firstBackupTime = 0; ///< the store's first backup time
    std::int64_t minObjSizeKB = 0;    ///< the store's minimum object size, in KB
    /// The store's oldest eligible object archive time (2400 for a store of
    /// version 0 or 1 that stores a negative one, in getSIDBStoreInfo).
    std::int32_t oldestEligibleObjArchiveTime = 0;
    std::int32_t signatureType = 0;          ///< the store's signature type
    std::int32_t flags = 0;                  ///< the store's flag bits
    std::int64_t totalDataSizeBytes = 0;     ///< the store's total data size, in bytes
    std::int64_t instancedDataSizeBytes = 0; ///< the store's instanced data size, in bytes
    std::int32_t reserved1 = 0;              ///< not filled
    std::int32_t status = 0;                 ///< 1 corrupted
    std::int32_t lastAccessTime = 0;         ///< the store's last access time
    std::int32_t diskFreeThresholdMB = 0;    ///< the index cache's offline threshold, in MB
    MMIdxSIDBHostInfo hostInfo;              ///< the host of the access path
    MMIndexCacheInfo idxCacheInfo = {};      ///< the index cache's record
    MMIndexAccessInfo idxAccessInfo = {};    ///< the access path's record; its password is a secret
    std::int32_t reserved2[3] = {};          ///< not filled
    std::int32_t numAFsForSecondaryFile = 0; ///< most archive files per secondary file (MaxNumOfAFsInSecFile)
    std::int32_t copyId2 = 0;                ///< the same copy as copyId
    ///@{
    /// The copy's number of data instances, block cache validity in days and
    /// snapshot interval of the store's database in hours.
    std::int32_t dataInstance = 0;
    std::int32_t blockCacheValidDays = 0;
    std::int32_t snapIntervalHours = 0;
    ///@}
    /// The copy's deduplication flags (getDedupInfo adds bit 0x100000 when
    /// the store is online).
    std::int32_t dedupeFlags = 0;
    std::int32_t siloToCloudFlags = 0;           ///< 1 when the copy has a silo application, else 0
    std::int32_t sealedSIDBStoreId = 0;          ///< the copy's most recently sealed store; 0: none
    std::int32_t reserved3[4] = {};              ///< set to 0
    std::int32_t SIDBVersion = 0;                ///< the store's version
    char snapPath[1024] = {};                    ///< the store's snapshot path
    std::int32_t diskFreeWarningThresholdMB = 0; ///< the index cache's warning threshold, in MB
    std::int32_t lastSnapTime = 0;               ///< time of the store's last snapshot
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getSIDBStoreInfo
/// (freeGetSIDBStoreInfoResponse wipes the password and releases it).
struct MMGetSIDBStoreInfoResp {
    MMSResponseHdr hdr;           ///< message header; the release operation frees its error text
    MMIdxSIDBStoreInfo storeInfo; ///< the store read
};

// ---- store list and store update (ZQMMDBIdxSIDBStoreInfo) ----

/// The stores to list: the first selector of 1 or more, in this order, chooses
/// them; none such lists every store.
struct MMGetSIDBStoreListReq {
    MMSRequestHdr hdr;                ///< message header; not read by the facade
    std::int32_t kelVaneId = 0;       ///< the stores of a deployment domain
    std::int32_t idxCacheId = 0;      ///< the stores on an index cache
    std::int32_t idxAccessPathId = 0; ///< the stores on an access path
    std::int32_t hostClientId = 0;    ///< the stores of a host client
};

/// storeList: numStores records (new[]), owned by the response until
/// ZQMMDBIdxSIDBStoreInfo::freeGetSIDBStoreList, which wipes the access path
/// passwords in them. Not copyable: a copy would share the array.
struct MMGetSIDBStoreListResp {
    MMSResponseHdr hdr;                      ///< message header; reset by the list, freed by the release
    std::int32_t numStores = 0;              ///< entries in storeList; 0 after a failure
    MMIdxSIDBStoreInfo* storeList = nullptr; ///< the stores, by store id

    MMGetSIDBStoreListResp() = default;
    MMGetSIDBStoreListResp(const MMGetSIDBStoreListResp&) = delete;
    MMGetSIDBStoreListResp& operator=(const MMGetSIDBStoreListResp&) = delete;
};

/// Bits of MMUpdateSIDBStoreInfoReq::validFlags: the store fields to write.
/// A store with one sub-store gets the first backup time, flags, data sizes,
/// status, last access time and version written to its sub-store too.
enum : std::int32_t {
    MM_SIDB_STORE_NAME = 0x1,                 ///< written as the alias name
    MM_SIDB_STORE_KELVANE = 0x2,              ///< kelVaneId
    MM_SIDB_STORE_IDXCACHE = 0x8,             ///< idxCacheId
    MM_SIDB_STORE_ACCESSPATH = 0x10,          ///< idxAccessPathId
    MM_SIDB_STORE_CLIENT = 0x20,              ///< hostClientId
    MM_SIDB_STORE_FIRSTBACKUPTIME = 0x40,     ///< firstBackupTime
    MM_SIDB_STORE_MINOBJSIZE = 0x80,          ///< minObjSizeKB
    MM_SIDB_STORE_OLDESTELIGIBLETIME = 0x100, ///< oldestEligibleObjArchiveTime
    MM_SIDB_STORE_SIGNATURETYPE = 0x200,      ///< signatureType
    MM_SIDB_STORE_FLAGS = 0x400,              ///< flags
    MM_SIDB_STORE_TOTALDATASIZE = 0x800,      ///< totalDataSizeBytes
    MM_SIDB_STORE_INSTANCEDDATASIZE = 0x1000, ///< instancedDataSizeBytes
    MM_SIDB_STORE_STATUS = 0x2000,            ///< status (1 marks the store corrupted and may seal it)
    MM_SIDB_STORE_LASTACCESSTIME = 0x4000,    ///< lastAccessTime
    MM_SIDB_STORE_VERSION = 0x10000,          ///< SIDBVersion
};

/// Request of ZQMMDBIdxSIDBStoreInfo::updateSIDBStore.
struct MMUpdateSIDBStoreInfoReq {
    MMSRequestHdr hdr; ///< message header; not read by the facade
    /// The values to write. SIDBStoreId and kelVaneId name the store (both
    /// must be non-zero); copyId names its copy, which is read for every
    /// update.
    MMIdxSIDBStoreInfo storeInfo;
    std::int32_t validFlags = 0; ///< MM_SIDB_STORE_* bits of the fields to write; 0 is refused
};

/// Response of ZQMMDBIdxSIDBStoreInfo::updateSIDBStore: the header only, not
/// written.
struct MMUpdateSIDBStoreInfoResp {
    MMSResponseHdr hdr; ///< message header; not touched by the update
};

// ---- deduplication properties of a backup stream ----

/// Request of ZQMMDBIdxSIDBStoreInfo::getDedupInfo. At least one of the
/// store, subclient, copy, job and oldest archive file must be 1 or more.
struct MMIdxSIDBPropertiesReq {
    MMSRequestHdr hdr; ///< message header; not read by the facade
    /// The stream's copy: its store when no stream reader is given, its
    /// archive files and mount paths, and its settings unless the job writes
    /// to its subclient's default copy.
    std::int32_t copyId = 0;
    std::int32_t appId = 0;            ///< the subclient
    std::int32_t jobId = 0;            ///< the job; its own archive files are not listed
    std::int32_t SIDBStoreId = 0;      ///< the store whose archive files of the subclient are listed
    std::int32_t reserved = 0;         ///< not read
    std::int32_t oldestArchFileId = 0; ///< the lowest archive file id listed
    std::int32_t streamReaderId = 0;   ///< 1 or more: the stream whose status names the store
};

/// aFileIds: numAFileIds archive file ids (new[]), owned by the response
/// until ZQMMDBIdxSIDBStoreInfo::freeGetDedupInfoResponse. Not copyable.
struct MMIdxSIDBPropertiesResp {
    MMSResponseHdr hdr; ///< message header; the release operation frees its error text
    /// The stream's store as getSIDBStoreInfo reads it, except that the store
    /// name, the media agent attribute bits, reserved2 and
    /// numAFsForSecondaryFile keep the caller's values.
    MMIdxSIDBStoreInfo storeInfo;
    std::int32_t numAFileIds = 0;          ///< entries in aFileIds
    std::int32_t* aFileIds = nullptr;      ///< the subclient's archive files in the store (other jobs'), by id
    std::int32_t isClientCacheDBDirty = 0; ///< the subclient's "Client Cache DB Dirty" property
    std::int32_t copyDedupeBit29Clear = 0; ///< 1: the copy's dedupeFlags lack 0x20000000
    std::uint32_t mountPathFlags = 0;      ///< bit 0: a usable mount path, or none at all
    /// The copy's most client cache database size in MB, when its flag
    /// 0x40000000 asks for one; else 0.
    std::int32_t maxCacheDBSizeMB = 0;

    MMIdxSIDBPropertiesResp() = default;
    MMIdxSIDBPropertiesResp(const MMIdxSIDBPropertiesResp&) = delete;
    MMIdxSIDBPropertiesResp& operator=(const MMIdxSIDBPropertiesResp&) = delete;
};

ZQMMDB_API_END
