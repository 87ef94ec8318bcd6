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
    std::int32_t hostClientId = 0;
    char clientName[1024] = {};
    char hostName[1024] = {};     ///< the name by which the host is reached
    std::int64_t simOSId = 0;     ///< the client's operating system id
    std::int32_t maAttribute = 0; ///< attribute bits of the host's media agent row
};

/// One deduplication store.
struct MMIdxSIDBStoreInfo {
    std::int32_t SIDBStoreId = 0;
    char SIDBStoreName[256] = {};
    std::int32_t kelVaneId = 0; ///< deployment domain
    std::int32_t copyId = 0;
    std::int32_t idxCacheId = 0;
    std::int32_t idxAccessPathId = 0;
    std::int32_t hostClientId = 0;
    std::int32_t firstBackupTime = 0;
    std::int64_t minObjSizeKB = 0;
    std::int32_t oldestEligibleObjArchiveTime = 0;
    std::int32_t signatureType = 0;
    std::int32_t flags = 0;
    std::int64_t totalDataSizeBytes = 0;
    std::int64_t instancedDataSizeBytes = 0;
    std::int32_t reserved1 = 0;
    std::int32_t status = 0; ///< 1 corrupted
    std::int32_t lastAccessTime = 0;
    std::int32_t diskFreeThresholdMB = 0;
    MMIdxSIDBHostInfo hostInfo;
    MMIndexCacheInfo idxCacheInfo = {};
    MMIndexAccessInfo idxAccessInfo = {};
    std::int32_t reserved2[3] = {};
    std::int32_t numAFsForSecondaryFile = 0;
    std::int32_t copyId2 = 0;
    std::int32_t dataInstance = 0;
    std::int32_t blockCacheValidDays = 0;
    std::int32_t snapIntervalHours = 0;
    std::int32_t dedupeFlags = 0;
    std::int32_t siloToCloudFlags = 0;
    std::int32_t sealedSIDBStoreId = 0;
    std::int32_t reserved3[4] = {};
    std::int32_t SIDBVersion = 0;
    char snapPath[1024] = {};
    std::int32_t diskFreeWarningThresholdMB = 0;
    std::int32_t lastSnapTime = 0;
};

struct MMGetSIDBStoreInfoResp {
    MMSResponseHdr hdr;
    MMIdxSIDBStoreInfo storeInfo;
};

// ---- store list and store update (ZQMMDBIdxSIDBStoreInfo) ----

/// The stores to list: the first selector of 1 or more, in this order, chooses
/// them; none such lists every store.
struct MMGetSIDBStoreListReq {
    MMSRequestHdr hdr;
    std::int32_t kelVaneId = 0;
    std::int32_t idxCacheId = 0;
    std::int32_t idxAccessPathId = 0;
    std::int32_t hostClientId = 0;
};

/// storeList: numStores records (new[]), owned by the response until
/// ZQMMDBIdxSIDBStoreInfo::freeGetSIDBStoreList, which wipes the access path
/// passwords in them. Not copyable: a copy would share the array.
struct MMGetSIDBStoreListResp {
    MMSResponseHdr hdr;
    std::int32_t numStores = 0;
    MMIdxSIDBStoreInfo* storeList = nullptr;

    MMGetSIDBStoreListResp() = default;
    MMGetSIDBStoreListResp(const MMGetSIDBStoreListResp&) = delete;
    MMGetSIDBStoreListResp& operator=(const MMGetSIDBStoreListResp&) = delete;
};

/// Bits of MMUpdateSIDBStoreInfoReq::validFlags: the store fields to write.
enum : std::int32_t {
    MM_SIDB_STORE_NAME = 0x1, ///< written as the alias name
    MM_SIDB_STORE_KELVANE = 0x2,
    MM_SIDB_STORE_IDXCACHE = 0x8,
    MM_SIDB_STORE_ACCESSPATH = 0x10,
    MM_SIDB_STORE_CLIENT = 0x20,
    MM_SIDB_STORE_FIRSTBACKUPTIME = 0x40,
    MM_SIDB_STORE_MINOBJSIZE = 0x80,
    MM_SIDB_STORE_OLDESTELIGIBLETIME = 0x100,
    MM_SIDB_STORE_SIGNATURETYPE = 0x200,
    MM_SIDB_STORE_FLAGS = 0x400,
    MM_SIDB_STORE_TOTALDATASIZE = 0x800,
    MM_SIDB_STORE_INSTANCEDDATASIZE = 0x1000,
    MM_SIDB_STORE_STATUS = 0x2000,
    MM_SIDB_STORE_LASTACCESSTIME = 0x4000,
    MM_SIDB_STORE_VERSION = 0x10000,
};

struct MMUpdateSIDBStoreInfoReq {
    MMSRequestHdr hdr;
    MMIdxSIDBStoreInfo storeInfo;
    std::int32_t validFlags = 0;
};

struct MMUpdateSIDBStoreInfoResp {
    MMSResponseHdr hdr;
};

// ---- deduplication properties of a backup stream ----

struct MMIdxSIDBPropertiesReq {
    MMSRequestHdr hdr;
    std::int32_t copyId = 0;
    std::int32_t appId = 0; ///< the subclient
    std::int32_t jobId = 0;
    std::int32_t SIDBStoreId = 0;
    std::int32_t reserved = 0;
    std::int32_t oldestArchFileId = 0;
    std::int32_t streamReaderId = 0; ///< 1 or more: the stream whose status names the store
};

/// aFileIds: numAFileIds archive file ids (new[]), owned by the response
/// until ZQMMDBIdxSIDBStoreInfo::freeGetDedupInfoResponse. Not copyable.
struct MMIdxSIDBPropertiesResp {
    MMSResponseHdr hdr;
    MMIdxSIDBStoreInfo storeInfo;
    std::int32_t numAFileIds = 0;
    std::int32_t* aFileIds = nullptr;
    std::int32_t isClientCacheDBDirty = 0;
    std::int32_t copyDedupeBit29Clear = 0; ///< 1: the copy's dedupeFlags lack 0x20000000
    std::uint32_t mountPathFlags = 0;      ///< bit 0: a usable mount path, or none at all
    std::int32_t maxCacheDBSizeMB = 0;

    MMIdxSIDBPropertiesResp() = default;
    MMIdxSIDBPropertiesResp(const MMIdxSIDBPropertiesResp&) = delete;
    MMIdxSIDBPropertiesResp& operator=(const MMIdxSIDBPropertiesResp&) = delete;
};

ZQMMDB_API_END
