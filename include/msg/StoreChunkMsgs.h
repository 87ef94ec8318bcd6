/// \file
/// Requests and responses of the chunk operations of the deduplication store
/// facade: bad chunks reported by media agents, archive files marked for
/// recopy, chunk validation in batches, the volumes of a store and the
/// archive files and chunks of a copy.
///
/// Every field is zero after construction (pointers null); the caller owns
/// each structure and what it points to, except the arrays the facade's reads
/// allocate, which the matching release operation frees.
#pragma once

#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// ---- bad chunks and archive files to recopy

/// One bad chunk.
struct MMBadChunkInfo {
    std::int64_t chunkId = 0;
    std::int32_t chunkCCId = 0; ///< deployment of the chunk
    std::int32_t SIDBStoreId = 0;
    std::int32_t mountPathId = 0;
    std::int32_t volumeId = 0;
    std::int32_t reportTime = 0; ///< when it was reported (filled by the list read)
    std::int32_t flags = 0;
    std::int32_t archFileId = 0;
    std::int32_t copyId = 0;
    std::int64_t reserved = 0;
};

struct MMCreateBadChunkInfoReq {
    MMSRequestHdr hdr;
    std::uint32_t numEntries = 0;
    MMBadChunkInfo* entries = nullptr;
    std::int32_t jobId = 0; ///< the job that reports the chunks
};

struct MMCreateBadChunkInfoResp {
    MMSResponseHdr hdr;
};

struct MMGetBadChunkInfoV2Req {
    MMSRequestHdr hdr;
    std::int32_t SIDBStoreId = 0;
    std::int32_t timeStamp = 0;  ///< chunks reported at or after it
    std::uint64_t chunkId = 0;   ///< chunks after it
    std::int32_t maxRecords = 0; ///< below 1: all
};

struct MMGetBadChunkInfoResp {
    MMSResponseHdr hdr;
    std::int32_t reserved = 0;
    std::int32_t numEntries = 0;
    MMBadChunkInfo* entries = nullptr; ///< new[]; freeGetBadChunkInfoList
};

/// One archive file marked for recopy.
struct MMAFToRecopy {
    std::int32_t archFileId = 0;
    std::int32_t copyId = 0;
    std::int32_t jobId = 0;
    std::int32_t appId = 0;
    std::int32_t kelVaneId = 0;
    std::int32_t recopyState = 0;
};

struct MMGetArchFilesToRecopyReq {
    MMSRequestHdr hdr;
    std::int32_t copyId = 0;
};

struct MMGetArchFilesToRecopyResp {
    MMSResponseHdr hdr;
    std::int32_t numEntries = 0;
    MMAFToRecopy* entries = nullptr;  ///< new[]; freeGetAFsToRecopyList
    std::uint32_t mountPathFlags = 0; ///< bit 0: the copy has a usable mount path, or none
    std::int32_t readState = 0;       ///< 2 when the mount path state could not be read
};

struct MMClearArchFilesToRecopyReq {
    MMSRequestHdr hdr;
    std::int32_t copyId = 0;
    std::int32_t markTime = 0;
};

struct MMClearArchFilesToRecopyResp {
    MMSResponseHdr hdr;
};

// ---- chunk validation, store volumes, archive files and chunks of a copy

/// One chunk of a validation request and response.
struct MMChunkInfo {
    std::uint64_t chunkId = 0;
    std::int32_t isValid = 0;
    std::int32_t archFileId = 0;
    std::int32_t copyId = 0;
    std::uint32_t flags = 0;
    std::uint64_t reserved[5] = {};
};

struct MMValidateChunkListReq {
    MMSRequestHdr hdr;
    std::int32_t storeId = 0;
    std::int64_t jobId = 0; ///< job id of the trace lines
    std::int32_t numChunks = 0;
    MMChunkInfo* chunks = nullptr; ///< only chunkId is read
};

struct MMValidateChunkListResp {
    MMSResponseHdr hdr;
    std::uint32_t numChunks = 0;
    MMChunkInfo* chunks = nullptr; ///< new[]; freeGetChunkStatusResponse
};

/// The volumes of a store on one mount path.
struct MMMountPathVolList {
    MMMountPathVolList() : mountPathId(0), reserved1(0), numVolumes(0), volumes(nullptr), reserved2 {} { }

    std::int32_t mountPathId;
    std::int32_t reserved1; ///< zero; no operation reads or writes it
    std::int32_t numVolumes;
    MMVolumeInfo* volumes; ///< new[]; freeGetVolListForStoreResponse
    std::uint64_t reserved2[4];
};

struct MMGetStoreVolsReq {
    MMSRequestHdr hdr;
    std::int32_t storeId = 0;
    std::int64_t jobId = 0;
    std::int32_t volListFlag = 0; ///< 0: the first volume goes into the single fields
};

struct MMGetStoreVolsResp {
    MMSResponseHdr hdr;
    std::uint32_t numMountPaths = 0;
    MMMountPathVolList* mountPathVolList = nullptr; ///< new[]; freeGetVolListForStoreResponse
    std::uint32_t reserved = 0;
    std::int32_t volumeId = 0;
    std::int32_t mountPathId = 0;
};

/// One archive file of a deduplicated copy with the store, mount path,
/// volume and chunk that hold it.
struct MMAVCInfo {
    std::int32_t SIDBStoreId = 0;
    std::int32_t mountPathId = 0;
    std::int32_t archFileId = 0;
    std::int32_t volumeId = 0;
    std::int64_t archChunkId = 0;
    std::int32_t lastAccessTime = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int64_t reserved3 = 0;
};

struct MMGetAVCInfoListReq {
    MMSRequestHdr hdr;
    std::int32_t copyId = 0;
};

struct MMGetAVCInfoListResp {
    MMSResponseHdr hdr;
    std::int32_t numAVCInfo = 0;
    MMAVCInfo* avcInfoList = nullptr; ///< new[]; freeGetAVCListForSICopyResponse
    std::int32_t reserved[4] = {};
};

ZQMMDB_API_END
