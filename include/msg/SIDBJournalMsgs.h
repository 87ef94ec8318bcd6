/// \file
/// Requests and responses of the deduplication database journal exchange, of
/// the snapshot times of stores, and the archive files whose deduplication
/// keys are pruned (ZQMMDBIdxSIDBStoreInfo).
#pragma once

#include "core/MMSMessageHdr.h"

#include <cstdint>

/// One sub-store entry of a journal exchange, the same record in request and
/// response. ddbJournal: in a request the JSON request (an empty text carries
/// none); in a response the JSON reply, a new[] text that
/// freeUpdateDDBInfoResponse releases (null in an entry not processed).
struct MMSubStoreInfo {
    std::int32_t subStoreId = 0;
    char* ddbJournal = nullptr;
    std::int64_t reserved1 = 0;
    std::int64_t reserved2 = 0;
    std::int64_t reserved3 = 0;
};

struct MMSIDBSubStoreUpdateReq {
    MMSRequestHdr hdr;
    std::int32_t SIDBStoreId = 0;
    std::uint32_t numSubStores = 0;
    MMSubStoreInfo* subStores = nullptr; ///< owned by the caller
};

struct MMSIDBSubStoreUpdateResp {
    MMSResponseHdr hdr;
    std::int32_t SIDBStoreId = 0;
    std::uint32_t numSubStores = 0;
    MMSubStoreInfo* subStores = nullptr; ///< new[], released by freeUpdateDDBInfoResponse
};

struct MMSetSIDBLastSnapTimeReq {
    MMSRequestHdr hdr;
    std::int32_t SIDBStoreId = 0;
    std::int32_t snapTime = 0;
};

struct MMSetSIDBLastSnapTimeResp {
    MMSResponseHdr hdr;
};

struct MMGetSIDBLastSnapTimeReq {
    MMSRequestHdr hdr;
    std::int32_t SIDBStoreId = 0;
};

struct MMGetSIDBLastSnapTimeResp {
    MMSResponseHdr hdr;
    std::int32_t snapTime = 0;
};

/// An archive file of a deployment and a copy.
struct MMArchFileIdCCIdCopyIdInfo {
    std::int32_t archFileId = 0;
    std::int32_t commCellId = 0; ///< deployment of the archive file
    std::int32_t copyId = 0;
};
