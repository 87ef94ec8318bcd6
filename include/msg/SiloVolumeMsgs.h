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

/// Response of a silo volume recall: the restore job started.
struct MMRecallSiloVolResp {
    MMSResponseHdr hdr;
    std::int64_t jobId = 0;
};

/// The silo record of one volume.
struct MMGetSiloVolInfoResp {
    MMSResponseHdr hdr;
    std::int32_t volumeId = 0;
    std::int32_t mountPathId = 0;
    std::int32_t kelVaneId = 0; ///< the caller's deployment domain
    std::int32_t siloStoreId = 0;
    std::int32_t copyId = 0;
    std::int64_t kelVaneNumber = 0;
    std::int32_t storeFlag21 = 0; ///< 1 when bit 21 of the silo store's flags is set
    std::int32_t volumeSiloStatus = 0;
    std::int32_t transformedMountPathId = 0;
    std::int32_t transformedMountPathKelVaneId = 0;
    char* ccGUID = nullptr; ///< deployment GUID (new[]; freeGetSiloVolInfoResponse)
    std::int32_t reserved[4] = {};
};

/// One silo volume of a mount path with its silo copy.
struct MMCopyVolumeID_t {
    std::int32_t copyId = 0;
    std::int32_t volumeId = 0;
};

struct MMGetMigratedSiloVolumesResp {
    MMSResponseHdr hdr;
    std::int32_t numEntries = 0;
    MMCopyVolumeID_t* entries = nullptr; ///< new[]; freeMigratedSiloVolumesResponse
};

struct MMSetSILOVolumeStatusResp {
    MMSResponseHdr hdr;
};

ZQMMDB_API_END
