// The deduplication store record that the store and sub-store messages share,
// its host part, and the response of one store's read.
//
// Every field is zero after construction. The record embeds the index cache
// and access path records of the store's cache (msg/IndexCacheMsgs.h); the
// access path password in it is a secret that the facade filling it wipes on
// release.
#pragma once

#include "core/MMSMessageHdr.h"
#include "msg/IndexCacheMsgs.h"

#include <cstdint>

// The host client of a store or sub-store: the media agent holding its
// deduplication database.
struct MMIdxSIDBHostInfo {
    std::int32_t hostClientId = 0;
    char clientName[1024] = {};
    char hostName[1024] = {};     // the name by which the host is reached
    std::int64_t simOSId = 0;     // the client's operating system id
    std::int32_t maAttribute = 0; // attribute bits of the host's media agent row
};

// One deduplication store.
struct MMIdxSIDBStoreInfo {
    std::int32_t SIDBStoreId = 0;
    char SIDBStoreName[256] = {};
    std::int32_t kelVaneId = 0; // deployment domain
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
    std::int32_t status = 0; // 1 corrupted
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
