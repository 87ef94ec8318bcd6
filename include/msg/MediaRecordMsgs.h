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

/// One media side of MMGetMediaInfoResp, with the volume that goes with it:
/// the medium's volumes, in side order, are paired with its sides by
/// position. The volume fields stay 0 for a side beyond the last volume.
/// Counters are the low 32 bits of the side's 64-bit counters.
struct MMSMedSideInfo {
    std::int32_t volumeFlags;       ///< the volume's flags (its VolumeFlags status)
    std::int32_t sideCounter3;      ///< the side's third counter (low 32 bits)
    std::int32_t sideCounter4;      ///< available space of the side, in MB (low 32 bits)
    std::int32_t recordingFormatId; ///< the volume's recording format
    std::int32_t sideCounter2;      ///< the side's second counter (low 32 bits)
    std::int32_t sideCounter1;      ///< the side's first counter (low 32 bits)
    ///@{
    /// The side's number of that position (MMMediaSide.sideNumberN), as stored.
    std::int32_t sideNumber2;
    std::int32_t sideNumber3;
    ///@}
    std::int32_t numberOfMounts; ///< the volume's mount count
    ///@{
    /// The side's number of that position (MMMediaSide.sideNumberN), as stored.
    std::int32_t sideNumber7;
    std::int32_t sideNumber5;
    std::int32_t sideNumber6;
    ///@}
    std::int32_t volumeId; ///< the volume
    char sideName[80];     ///< the side's name
    ///@{
    /// The side's number of that position (MMMediaSide.sideNumberN), as stored.
    std::int32_t sideNumber8;
    std::int32_t sideNumber9;
    ///@}

    /// Every byte zero.
    MMSMedSideInfo() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};

/// Request of ZQMMDBMediaInfo::getMediaInfo.
struct MMGetMediaInfoReq {
    MMSRequestHdr hdr;        ///< message header; not read by the facade
    std::int32_t mediaId = 0; ///< the medium (MMMedia)
};

/// Response of ZQMMDBMediaInfo::getMediaInfo: the medium's row, its place and
/// its sides (freeGetMediaInfoResp releases it).
struct MMGetMediaInfoResp {
    MMSResponseHdr hdr;                ///< message header; the release operation frees its error text
    std::int32_t numSides = 0;         ///< sides of the medium
    std::int32_t numSideEntries = 0;   ///< what the release operation goes by
    MMSMedSideInfo* sides = nullptr;   ///< new[], one entry per side; null without sides
    std::int32_t mediaTypeId = 0;      ///< 10001: disk (magnetic) media
    char barCode[256] = {};            ///< the medium's barcode
    char location[64] = {};            ///< slot name, drive alias, export location, "Not Available" or empty
    std::int32_t mediaValue3 = 0;      ///< the medium's mediaValue3, low 32 bits, handed on unchanged
    std::int32_t mediaValue2 = 0;      ///< the medium's mediaValue2, handed on unchanged
    std::int32_t numVolumes = 0;       ///< volumes of the medium
    std::int32_t isExported = 0;       ///< set to 1 at an export location, otherwise left as it was
    char uniqueId[300] = {};           ///< the medium's unique id
    std::int32_t mediaValue1 = 0;      ///< the medium's mediaValue1, low 32 bits, handed on unchanged
    std::int32_t mediaValue4 = 0;      ///< the medium's mediaValue4, handed on unchanged
    std::int32_t guiAttribute = 0;     ///< the medium's console attribute bits
    std::int32_t locationType = 0;     ///< 0 none, 1 slot, 2 drive, 3 export location
    std::int32_t slotId = 0;           ///< the slot holding the medium (location type 1)
    std::int32_t driveId = 0;          ///< the drive holding the medium (location type 2)
    std::int32_t containerId = 0;      ///< the container holding the medium; 0: none
    char containerName[256] = {};      ///< the container's name
    std::int32_t exportLocationId = 0; ///< the medium's export location (location type 3)

    MMGetMediaInfoResp() = default;
    MMGetMediaInfoResp(const MMGetMediaInfoResp&) = delete;
    MMGetMediaInfoResp& operator=(const MMGetMediaInfoResp&) = delete;
};

/// Request of ZQMMDBMediaInfo::getLibForMedia.
struct MMGetLibForMediaReq {
    MMSRequestHdr hdr;        ///< message header; not read by the facade
    std::int32_t mediaId = 0; ///< the medium
};

/// Response of ZQMMDBMediaInfo::getLibForMedia (freeGetLibForMediaResp
/// releases it).
struct MMGetLibForMediaResp {
    MMSResponseHdr hdr;              ///< message header; the release operation frees its error text
    std::int32_t libraryId = 0;      ///< the library holding the medium
    char libraryAliasName[128] = {}; ///< the library's alias name
};

/// Request of ZQMMDBMediaInfo::getMediaIdForBarUniqId.
struct MMGetMediaIdForBarUniqReq {
    MMSRequestHdr hdr;               ///< message header; not read by the facade
    const char* mediaName = nullptr; ///< the barcode or the unique id
    std::int32_t isBarcode = 0;      ///< non-zero: mediaName is a barcode
};

/// Response of ZQMMDBMediaInfo::getMediaIdForBarUniqId
/// (freeGetMediaIdForBarUniqResp releases it).
struct MMGetMediaIdForBarUniqResp {
    MMSResponseHdr hdr;       ///< message header; the release operation frees its error text
    std::int32_t mediaId = 0; ///< the medium found; 0 for a barcode that names none or several
};

/// Request of ZQMMDBMediaInfo::getVolumeListForMedia.
struct MMVolumeListReq {
    MMSRequestHdr hdr;        ///< message header; not read by the facade
    std::int32_t mediaId = 0; ///< the medium
};

/// Response of ZQMMDBMediaInfo::getVolumeListForMedia: the medium's volumes
/// in side and volume order (freeVolumeListResp releases it).
struct MMVolumeListResp {
    std::int32_t numVolumes = 0;       ///< entries in volumeIds
    std::int32_t* volumeIds = nullptr; ///< new[], owned by the response
    MMSResponseHdr hdr;                ///< message header; the release operation frees its error text

    MMVolumeListResp() = default;
    MMVolumeListResp(const MMVolumeListResp&) = delete;
    MMVolumeListResp& operator=(const MMVolumeListResp&) = delete;
};

ZQMMDB_API_END
