/// \file
/// Messages of the media records and lookups of ZQMMDBMediaInfo: one
/// medium's description with its sides and place, the library of a medium, a
/// medium's id from its barcode or unique id, and the volume ids of a medium.
///
/// The caller owns every structure. Arrays a response holds (sides,
/// volumeIds) are new[] arrays owned by the response until the facade's
/// matching release operation deletes them; a response is therefore not
/// copyable.
#pragma once

#include "core/MMSMessageHdr.h"

#include <cstdint>
#include <cstring>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// What kind of id a data-metrics operation of ZQMMDBMediaInfo is given.
/// Every other value is refused.
enum MediaIdParamType : int {
    MEDIA_ID_PARAM_MEDIA = 0,  ///< a media id: the medium must have exactly one side
    MEDIA_ID_PARAM_SIDE = 1,   ///< a media side id
    MEDIA_ID_PARAM_VOLUME = 2, ///< a volume id: its media side
};

/// One media side of MMGetMediaInfoResp, with the volume that goes with it.
struct MMSMedSideInfo {
    std::int32_t volumeFlags;
    std::int32_t sideCounter3;
    std::int32_t sideCounter4; ///< available space
    std::int32_t recordingFormatId;
    std::int32_t sideCounter2;
    std::int32_t sideCounter1;
    std::int32_t sideNumber2;
    std::int32_t sideNumber3;
    std::int32_t numberOfMounts;
    std::int32_t sideNumber7;
    std::int32_t sideNumber5;
    std::int32_t sideNumber6;
    std::int32_t volumeId;
    char sideName[80];
    std::int32_t sideNumber8;
    std::int32_t sideNumber9;

    MMSMedSideInfo() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};

struct MMGetMediaInfoReq {
    MMSRequestHdr hdr;
    std::int32_t mediaId = 0;
};

struct MMGetMediaInfoResp {
    MMSResponseHdr hdr;
    std::int32_t numSides = 0;
    std::int32_t numSideEntries = 0; ///< what the release operation goes by
    MMSMedSideInfo* sides = nullptr; ///< new[], one entry per side; null without sides
    std::int32_t mediaTypeId = 0;    ///< 10001: disk (magnetic) media
    char barCode[256] = {};
    char location[64] = {}; ///< slot name, drive alias, export location, "Not Available" or empty
    std::int32_t mediaValue3 = 0;
    std::int32_t mediaValue2 = 0;
    std::int32_t numVolumes = 0;
    std::int32_t isExported = 0; ///< set to 1 at an export location, otherwise left as it was
    char uniqueId[300] = {};
    std::int32_t mediaValue1 = 0;
    std::int32_t mediaValue4 = 0;
    std::int32_t guiAttribute = 0;
    std::int32_t locationType = 0; ///< 0 none, 1 slot, 2 drive, 3 export location
    std::int32_t slotId = 0;
    std::int32_t driveId = 0;
    std::int32_t containerId = 0;
    char containerName[256] = {};
    std::int32_t exportLocationId = 0;

    MMGetMediaInfoResp() = default;
    MMGetMediaInfoResp(const MMGetMediaInfoResp&) = delete;
    MMGetMediaInfoResp& operator=(const MMGetMediaInfoResp&) = delete;
};

struct MMGetLibForMediaReq {
    MMSRequestHdr hdr;
    std::int32_t mediaId = 0;
};

struct MMGetLibForMediaResp {
    MMSResponseHdr hdr;
    std::int32_t libraryId = 0;
    char libraryAliasName[128] = {};
};

struct MMGetMediaIdForBarUniqReq {
    MMSRequestHdr hdr;
    const char* mediaName = nullptr; ///< the barcode or the unique id
    std::int32_t isBarcode = 0;      ///< non-zero: mediaName is a barcode
};

struct MMGetMediaIdForBarUniqResp {
    MMSResponseHdr hdr;
    std::int32_t mediaId = 0;
};

struct MMVolumeListReq {
    MMSRequestHdr hdr;
    std::int32_t mediaId = 0;
};

struct MMVolumeListResp {
    std::int32_t numVolumes = 0;
    std::int32_t* volumeIds = nullptr; ///< new[], owned by the response
    MMSResponseHdr hdr;

    MMVolumeListResp() = default;
    MMVolumeListResp(const MMVolumeListResp&) = delete;
    MMVolumeListResp& operator=(const MMVolumeListResp&) = delete;
};

ZQMMDB_API_END
