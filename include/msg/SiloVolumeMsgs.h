/// \file
/// Responses of the silo operations of the deduplication store facade: the
/// recall of a silo volume, the silo record of a volume, the silo volumes of
/// a mount path and the silo status update.
///
/// Every field is zero after construction; the facade allocates the texts and
/// arrays it places in a response and its release operations free them.
#pragma once

#include "core/MMSMessageHdr.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Response of a silo volume recall (ZQMMDBIdxSIDBStoreInfo::getSiloVolRecallInfo):
/// the restore job started.
struct MMRecallSiloVolResp {
    MMSResponseHdr hdr;     ///< message header; freeGetSiloVolRecallInfoResponse frees its error text
    std::int64_t jobId = 0; ///< the restore job the recall started; 0 when the restore service gave none
};

/// The silo record of one volume (ZQMMDBIdxSIDBStoreInfo::getSiloVolInfo,
/// from the volume's MMSiloVolume row); all zero when the volume has no silo
/// record in the deployment domain.
struct MMGetSiloVolInfoResp {
    MMSResponseHdr hdr;                ///< message header; freeGetSiloVolInfoResponse frees its error text
    std::int32_t volumeId = 0;         ///< the volume
    std::int32_t mountPathId = 0;      ///< the mount path the silo volume lies on
    std::int32_t kelVaneId = 0;        ///< the caller's deployment domain
    std::int32_t siloStoreId = 0;      ///< the deduplication store (IdxSIDBStore) of the silo volume
    std::int32_t copyId = 0;           ///< the silo copy (archGroupCopy)
    std::int64_t kelVaneNumber = 0;    ///< number of the deployment domain (APP_KelVane); 0 when it has no row
    std::int32_t storeFlag21 = 0;      ///< 1 when bit 21 of the silo store's flags is set
    std::int32_t volumeSiloStatus = 0; ///< the volume's silo status (MMSiloVolume.SiloStatus)
    /// The mount path's id in the deployment it came from; its own id when it
    /// was not migrated.
    std::int32_t transformedMountPathId = 0;
    /// The deployment domain the mount path came from; the volume's domain
    /// when it was not migrated.
    std::int32_t transformedMountPathKelVaneId = 0;
    char* ccGUID = nullptr;        ///< deployment GUID (new[]; freeGetSiloVolInfoResponse); empty when unknown
    std::int32_t reserved[4] = {}; ///< not filled; stays zero
};

/// One silo volume of a mount path with its silo copy.
struct MMCopyVolumeID_t {
    std::int32_t copyId = 0;   ///< the silo copy (archGroupCopy)
    std::int32_t volumeId = 0; ///< the volume
};

/// The volumes of a mount path that are in the silo (silo status not 0), by
/// copy and volume (ZQMMDBIdxSIDBStoreInfo::getMigratedSiloVolumes).
struct MMGetMigratedSiloVolumesResp {
    MMSResponseHdr hdr;                  ///< message header; freeMigratedSiloVolumesResponse frees its error text
    std::int32_t numEntries = 0;         ///< entries in entries
    MMCopyVolumeID_t* entries = nullptr; ///< new[]; freeMigratedSiloVolumesResponse
};

/// Response of a silo status update: the header only. No operation of the
/// facade fills it; freeSetSiloStatusResponse releases its error text.
struct MMSetSILOVolumeStatusResp {
    MMSResponseHdr hdr; ///< message header; freeSetSiloStatusResponse frees its error text
};

ZQMMDB_API_END
