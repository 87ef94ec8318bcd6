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

/// One bad chunk: an entry of a report (createBadChunkInfoList) and of a
/// page of recorded bad chunks (getBadChunkInfoListForStore, which leaves
/// archFileId and copyId 0).
struct MMBadChunkInfo {
    std::int64_t chunkId = 0;     ///< the chunk
    std::int32_t chunkCCId = 0;   ///< deployment of the chunk
    std::int32_t SIDBStoreId = 0; ///< the deduplication store holding the chunk
    std::int32_t mountPathId = 0; ///< the mount path of the chunk's volume
    std::int32_t volumeId = 0;    ///< the volume holding the chunk
    std::int32_t reportTime = 0;  ///< when it was reported (filled by the list read)
    std::int32_t flags = 0;       ///< flag bits of the report, recorded with the chunk
    std::int32_t archFileId = 0;  ///< an archive file in the chunk (reports only)
    std::int32_t copyId = 0;      ///< the copy the report names for the chunk (reports only)
    std::int64_t reserved = 0;    ///< not read and not filled
};

/// Request of ZQMMDBIdxSIDBStoreInfo::createBadChunkInfoList.
struct MMCreateBadChunkInfoReq {
    MMSRequestHdr hdr;                 ///< message header; not read by the facade
    std::uint32_t numEntries = 0;      ///< entries in entries
    MMBadChunkInfo* entries = nullptr; ///< the reported chunks (reportTime not read); null only with count 0
    std::int32_t jobId = 0;            ///< the job that reports the chunks
};

/// Response of ZQMMDBIdxSIDBStoreInfo::createBadChunkInfoList: the header
/// only, not written.
struct MMCreateBadChunkInfoResp {
    MMSResponseHdr hdr; ///< message header; not touched by the facade
};

/// Request of ZQMMDBIdxSIDBStoreInfo::getBadChunkInfoListForStore: one page of
/// a store's recorded bad chunks, by chunk id.
struct MMGetBadChunkInfoV2Req {
    MMSRequestHdr hdr;            ///< message header; not read by the facade
    std::int32_t SIDBStoreId = 0; ///< the deduplication store
    std::int32_t timeStamp = 0;   ///< chunks reported at or after it
    std::uint64_t chunkId = 0;    ///< chunks after it
    std::int32_t maxRecords = 0;  ///< below 1: all
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getBadChunkInfoListForStore.
struct MMGetBadChunkInfoResp {
    MMSResponseHdr hdr;                ///< message header; freeGetBadChunkInfoList frees its error text
    std::int32_t reserved = 0;         ///< not filled
    std::int32_t numEntries = 0;       ///< entries in entries
    MMBadChunkInfo* entries = nullptr; ///< new[]; freeGetBadChunkInfoList
};

/// One archive file marked for recopy.
struct MMAFToRecopy {
    std::int32_t archFileId = 0;  ///< the archive file
    std::int32_t copyId = 0;      ///< the copy the archive file is marked on
    std::int32_t jobId = 0;       ///< the job of the archive file
    std::int32_t appId = 0;       ///< the subclient of the archive file
    std::int32_t kelVaneId = 0;   ///< deployment of the archive file
    std::int32_t recopyState = 0; ///< the mark's recopy state
};

/// Request of ZQMMDBIdxSIDBStoreInfo::getAFsToRecopyForCopy.
struct MMGetArchFilesToRecopyReq {
    MMSRequestHdr hdr;       ///< message header; not read by the facade
    std::int32_t copyId = 0; ///< the copy
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getAFsToRecopyForCopy.
struct MMGetArchFilesToRecopyResp {
    MMSResponseHdr hdr;               ///< message header; freeGetAFsToRecopyList frees its error text
    std::int32_t numEntries = 0;      ///< entries in entries
    MMAFToRecopy* entries = nullptr;  ///< new[]; freeGetAFsToRecopyList
    std::uint32_t mountPathFlags = 0; ///< bit 0: the copy has a usable mount path, or none
    std::int32_t readState = 0;       ///< 2 when the mount path state could not be read
};

/// Request of ZQMMDBIdxSIDBStoreInfo::clearAFsToRecopyInfoForCopy.
struct MMClearArchFilesToRecopyReq {
    MMSRequestHdr hdr;         ///< message header; not read by the facade
    std::int32_t copyId = 0;   ///< the copy whose recopy marks go
    std::int32_t markTime = 0; ///< marks made at or before this time go
};

/// Response of ZQMMDBIdxSIDBStoreInfo::clearAFsToRecopyInfoForCopy: the
/// header only, not written.
struct MMClearArchFilesToRecopyResp {
    MMSResponseHdr hdr; ///< message header; not touched by the facade
};

// ---- chunk validation, store volumes, archive files and chunks of a copy

/// One chunk of a validation request and response.
struct MMChunkInfo {
    std::uint64_t chunkId = 0;      ///< the chunk
    std::int32_t isValid = 0;       ///< 1 when the store holds the chunk, else 0
    std::int32_t archFileId = 0;    ///< the chunk's archive file (0 when not valid)
    std::int32_t copyId = 0;        ///< the chunk's copy (0 when not valid)
    std::uint32_t flags = 0;        ///< the chunk's flag bits (0 when not valid)
    std::uint64_t reserved[5] = {}; ///< not read and not filled
};

/// Request of ZQMMDBIdxSIDBStoreInfo::getChunkStatus.
struct MMValidateChunkListReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t storeId = 0;      ///< the deduplication store
    std::int64_t jobId = 0;        ///< job id of the trace lines
    std::int32_t numChunks = 0;    ///< entries in chunks
    MMChunkInfo* chunks = nullptr; ///< only chunkId is read
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getChunkStatus: one entry per chunk
/// of the request, in request order.
struct MMValidateChunkListResp {
    MMSResponseHdr hdr;            ///< message header; freeGetChunkStatusResponse frees its error text
    std::uint32_t numChunks = 0;   ///< entries in chunks
    MMChunkInfo* chunks = nullptr; ///< new[]; freeGetChunkStatusResponse
};

/// The volumes of a store on one mount path.
struct MMMountPathVolList {
    /// Every field zero, no volumes.
    MMMountPathVolList() : mountPathId(0), reserved1(0), numVolumes(0), volumes(nullptr), reserved2 {} { }

    std::int32_t mountPathId; ///< the mount path
    std::int32_t reserved1;   ///< zero; no operation reads or writes it
    std::int32_t numVolumes;  ///< entries in volumes
    /// new[]; freeGetVolListForStoreResponse. Each entry carries the volume
    /// id only (no name).
    MMVolumeInfo* volumes;
    std::uint64_t reserved2[4]; ///< zero; no operation reads or writes it
};

/// Request of ZQMMDBIdxSIDBStoreInfo::getVolListForStore.
struct MMGetStoreVolsReq {
    MMSRequestHdr hdr;            ///< message header; not read by the facade
    std::int32_t storeId = 0;     ///< the deduplication store
    std::int64_t jobId = 0;       ///< job id of the trace lines
    std::int32_t volListFlag = 0; ///< 0: the first volume goes into the single fields
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getVolListForStore: the volumes that
/// hold chunks of the store.
struct MMGetStoreVolsResp {
    MMSResponseHdr hdr;              ///< message header; freeGetVolListForStoreResponse frees its error text
    std::uint32_t numMountPaths = 0; ///< entries in mountPathVolList
    MMMountPathVolList* mountPathVolList = nullptr; ///< new[]; freeGetVolListForStoreResponse
    std::uint32_t reserved = 0;                     ///< not filled
    std::int32_t volumeId = 0;    ///< with volListFlag 0: the first volume (the list holds the others)
    std::int32_t mountPathId = 0; ///< with volListFlag 0: that volume's mount path
};

/// One archive file of a deduplicated copy with the store, mount path,
/// volume and chunk that hold it.
struct MMAVCInfo {
    std::int32_t SIDBStoreId = 0;    ///< the deduplication store
    std::int32_t mountPathId = 0;    ///< the mount path
    std::int32_t archFileId = 0;     ///< the archive file
    std::int32_t volumeId = 0;       ///< the volume
    std::int64_t archChunkId = 0;    ///< the chunk
    std::int32_t lastAccessTime = 0; ///< the chunk's last access time
    ///@{
    /// Not filled.
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int64_t reserved3 = 0;
    ///@}
};

/// Request of ZQMMDBIdxSIDBStoreInfo::getAVCListForSICopy.
struct MMGetAVCInfoListReq {
    MMSRequestHdr hdr;       ///< message header; not read by the facade
    std::int32_t copyId = 0; ///< the copy; below 0 is refused
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getAVCListForSICopy: every chunk of
/// the copy, by archive file and chunk.
struct MMGetAVCInfoListResp {
    MMSResponseHdr hdr;               ///< message header; reset by the read, freed by the release
    std::int32_t numAVCInfo = 0;      ///< entries in avcInfoList
    MMAVCInfo* avcInfoList = nullptr; ///< new[]; freeGetAVCListForSICopyResponse
    std::int32_t reserved[4] = {};    ///< not filled
};

ZQMMDB_API_END
