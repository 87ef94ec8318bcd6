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
    /// The sub-store (partition) of the request's store; in a response entry
    /// the request entry's id, 0 in an entry not processed.
    std::int32_t subStoreId = 0;
    char* ddbJournal = nullptr; ///< the JSON request or reply (see above); null: none
    ///@{
    /// Not read and not filled by the facade.
    std::int64_t reserved1 = 0;
    std::int64_t reserved2 = 0;
    std::int64_t reserved3 = 0;
    ///@}
};

/// Request of ZQMMDBIdxSIDBStoreInfo::updateDDBInfo: one journal request per
/// sub-store of a deduplication store.
struct MMSIDBSubStoreUpdateReq {
    MMSRequestHdr hdr;                   ///< message header; not read by the facade
    std::int32_t SIDBStoreId = 0;        ///< the deduplication store (IdxSIDBStore)
    std::uint32_t numSubStores = 0;      ///< entries in subStores
    MMSubStoreInfo* subStores = nullptr; ///< owned by the caller
};

/// Response of ZQMMDBIdxSIDBStoreInfo::updateDDBInfo: one entry per request
/// entry, at the same index.
struct MMSIDBSubStoreUpdateResp {
    MMSResponseHdr hdr;                  ///< message header; freeUpdateDDBInfoResponse frees its error text
    std::int32_t SIDBStoreId = 0;        ///< the request's store
    std::uint32_t numSubStores = 0;      ///< entries in subStores: the request's count
    MMSubStoreInfo* subStores = nullptr; ///< new[], released by freeUpdateDDBInfoResponse
};

/// Request of ZQMMDBIdxSIDBStoreInfo::setSIDBLastSnapTime.
struct MMSetSIDBLastSnapTimeReq {
    MMSRequestHdr hdr;            ///< message header; not read by the facade
    std::int32_t SIDBStoreId = 0; ///< the deduplication store
    /// The snapshot time stored on the store (IdxSIDBStore.LastSnapTime) and
    /// on all its sub-stores.
    std::int32_t snapTime = 0;
};

/// Response of ZQMMDBIdxSIDBStoreInfo::setSIDBLastSnapTime: the header only.
struct MMSetSIDBLastSnapTimeResp {
    MMSResponseHdr hdr; ///< message header; freeSetSIDBLastSnapTimeResponse frees its error text
};

/// Request of ZQMMDBIdxSIDBStoreInfo::getSIDBLastSnapTime.
struct MMGetSIDBLastSnapTimeReq {
    MMSRequestHdr hdr;            ///< message header; not read by the facade
    std::int32_t SIDBStoreId = 0; ///< the deduplication store
};

/// Response of ZQMMDBIdxSIDBStoreInfo::getSIDBLastSnapTime.
struct MMGetSIDBLastSnapTimeResp {
    MMSResponseHdr hdr;        ///< message header; freeGetSIDBLastSnapTimeResponse frees its error text
    std::int32_t snapTime = 0; ///< the store's last snapshot time (IdxSIDBStore.LastSnapTime)
};

/// An archive file of a deployment and a copy, whose deduplication keys
/// ZQMMDBIdxSIDBStoreInfo::pruneArchFileSIDBKeys removes.
struct MMArchFileIdCCIdCopyIdInfo {
    std::int32_t archFileId = 0; ///< the archive file
    std::int32_t commCellId = 0; ///< deployment of the archive file
    std::int32_t copyId = 0;     ///< the copy (archGroupCopy) whose keys go
};
