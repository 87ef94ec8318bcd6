/// \file
/// Messages of the library facade (ZQMMDBLibInfo): the media lists of a
/// library, the library description for a data mover, and the catalogue
/// lookups of a library, with their entries.
///
/// The caller owns every request and response. Arrays and heap texts that an
/// operation places in a response belong to the response until the facade's
/// matching release operation frees them (new[]/delete[]), unless a field says
/// otherwise. Every fixed-size text is terminated within its field.
#pragma once

#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// ---------------------------------------------------------------- media lists of a library

/// One medium of a library list. The three texts are owned by the entry
/// (new[]); location is null when the medium is in no slot, drive or export
/// location.
struct MMMediaInfo2 {
    std::int32_t mediaId = 0; ///< the medium (MMMedia)
    char* barCode = nullptr;  ///< the medium's barcode
    char* uniqueId = nullptr; ///< the medium's unique id
    /// Where the medium is: its slot's name, its drive's name or its export
    /// location's name ("Not Available" when that cannot be read). The
    /// exported list, a medium at an export location, and the slots (library
    /// types 3 and 4) and drives (type 4) of some library types give the
    /// export location.
    char* location = nullptr;
    std::int32_t mediaTypeId = 0; ///< the medium's media type
};

/// Request of ZQMMDBLibInfo::getMediaList.
struct MMGetMediaListReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};

/// Request of ZQMMDBLibInfo::getMediaListByLibCtrl.
struct MMGetMediaListByLibCtrlReq {
    MMSRequestHdr reqHdr;                 ///< message header; not read by the facade
    std::int32_t libraryControllerId = 0; ///< a controller of the library
};

/// Request of ZQMMDBLibInfo::getExportedMediaList.
struct MMGetExportedMediaListReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};

/// Request of ZQMMDBLibInfo::getAssignedMediaList.
struct MMGetAssignedMediaListReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};

/// The media of a library: both counts hold the number of entries.
struct MMGetMediaListResp {
    MMSResponseHdr respHdr;            ///< message header; freeGetMediaListResp frees its error text
    std::uint32_t numMedia = 0;        ///< entries in mediaList
    MMMediaInfo2* mediaList = nullptr; ///< new[]; freeGetMediaListResp
    std::uint32_t numMedia2 = 0;       ///< the same count
};

/// The media of the library of a controller: both counts hold the number of
/// entries.
struct MMGetMediaListByLibCtrlResp {
    MMSResponseHdr respHdr;            ///< message header; freeGetMediaListByLibCtrlResp frees its error text
    std::uint32_t numMedia = 0;        ///< entries in mediaList
    MMMediaInfo2* mediaList = nullptr; ///< new[]; freeGetMediaListByLibCtrlResp
    std::uint32_t numMedia2 = 0;       ///< the same count
};

/// The exported media of a library: both counts hold the number of entries.
struct MMGetExportedMediaListResp {
    MMSResponseHdr respHdr;            ///< message header; freeGetExportedMediaListResp frees its error text
    std::uint32_t numMedia = 0;        ///< entries in mediaList
    MMMediaInfo2* mediaList = nullptr; ///< new[]; freeGetExportedMediaListResp
    std::uint32_t numMedia2 = 0;       ///< the same count
};

/// The assigned media of a library: id and barcode (owned by the entry).
struct MMGetAssignedMediaListResp {
    MMSResponseHdr respHdr;           ///< message header; freeGetAssignedMediaListResp frees its error text
    std::uint32_t numMedia = 0;       ///< entries in mediaList: the library's media and its exported ones, assigned
    MMMediaInfo* mediaList = nullptr; ///< new[]; freeGetAssignedMediaListResp
    std::uint32_t numMedia2 = 0;      ///< the same count
};

// ---------------------------------------------------------------- data mover

/// A library as a data mover needs it: the library row, its active library
/// controller and its library type.
struct MMLibInfoForDM {
    std::int32_t libraryId = 0;              ///< the library
    char libraryName[128] = {};              ///< the library's name
    char aliasName[128] = {};                ///< the library's alias name
    std::int32_t libraryControllerId = 0;    ///< the active library controller
    char libraryControllerName[144] = {};    ///< that controller's name
    std::int32_t noBarCodeReader = 0;        ///< 1: the library has no barcode reader
    std::int32_t lowWaterMarkMB = 0;         ///< the library's low water mark, in MB
    std::int32_t mountTimeoutSec = 0;        ///< the library's mount timeout, in seconds
    std::int32_t unmountTimeoutSec = 0;      ///< the library's unmount timeout, in seconds
    std::int32_t cacheMountPeriodInSec = 0;  ///< the library's cache mount period, in seconds
    std::int32_t stdAlnMedRetentionTime = 0; ///< low 32 bits
    std::int32_t defaultMediaTypeId = 0;     ///< the library's default media type
    std::int32_t libraryAttribute = 0;       ///< the library's attribute bits
    std::int32_t extendedAttributes = 0;     ///< the library's extended attribute bits
    std::int32_t controllerClientId = 0;     ///< the active controller's client
    std::int32_t readRetryIntervalInSec = 0; ///< low 32 bits
    std::int32_t readRetryAttempts = 0;      ///< the library's read retry attempts
    std::int32_t libraryTypeId = 0;          ///< the library's type
    std::int32_t libraryTypeNumbers[9] = {}; ///< the library type's nine numbers, as stored
    char libraryTypeName[32] = {};           ///< the library type's name
};

// ---------------------------------------------------------------- catalogue lookups

/// A spare, cleaning or deprecated media group: id and name.
struct MMSpareGrpInfo {
    std::int32_t spareGroupId = 0; ///< the spare media group
    char spareGroupName[64] = {};  ///< the group's name
};
/// A cleaning media group: id and name ("Unknown" for a group without one).
struct MMCleaningGrpInfo {
    std::int32_t spareGroupId = 0; ///< the spare media group
    char spareGroupName[64] = {};  ///< the group's name
};
/// A deprecated media group: id and name ("Unknown" for a group without one).
struct MMDeprecatedGrpInfo {
    std::int32_t spareGroupId = 0; ///< the spare media group
    char spareGroupName[64] = {};  ///< the group's name
};

/// One library of a library list.
struct MMLibInfo2 {
    std::int32_t libraryId = 0;     ///< the library
    char libraryName[128] = {};     ///< the library's name
    char aliasName[128] = {};       ///< the library's alias name
    std::int32_t libraryTypeId = 0; ///< the library's type
    std::int32_t reserved = 0;      ///< not filled by the facade
};

/// One slot holding new media (a medium without volumes).
struct MMSlotMap {
    std::int32_t slotId = 0;  ///< the slot
    char barCode[32] = {};    ///< the slot's name (MMSlot.BarCode)
    std::int32_t number1 = 0; ///< the slot's element address
    std::int32_t number2 = 0; ///< the slot's second number (SlotNumber2), as stored
    std::int32_t number3 = 0; ///< the slot's ninth number (SlotNumber9), as stored
    char slotText[256] = {};  ///< the slot's text
    char shortText[16] = {};  ///< the slot's short text
};

/// Request of ZQMMDBLibInfo::getSpareMediaGroups.
struct MMGetSpareGrpListReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getSpareMediaGroups: the regular spare groups,
/// the default first.
struct MMGetSpareGrpListResp {
    MMSResponseHdr respHdr;              ///< message header; the release operation frees its error text
    std::int32_t numGroups = 0;          ///< entries in groupList
    std::int32_t arrayLength = 0;        ///< the same count
    MMSpareGrpInfo* groupList = nullptr; ///< new[]; freeGetSpareGrpListResp
};

/// Request of ZQMMDBLibInfo::getLibraryHost.
struct MMGetLibraryHostReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getLibraryHost.
struct MMGetLibraryHostResp {
    MMSResponseHdr respHdr;  ///< message header; the release operation frees its error text
    char hostName[512] = {}; ///< network host name of the active controller's client
};

/// Request of ZQMMDBLibInfo::getMediaTypes.
struct MMGetMediaTypesReq {
    MMSRequestHdr reqHdr;           ///< message header; not read by the facade
    std::int32_t libraryId = 0;     ///< the library
    std::int32_t cleaningTypes = 0; ///< non-zero: the cleaning media types
};
/// Response of ZQMMDBLibInfo::getMediaTypes.
struct MMGetMediaTypesResp {
    MMSResponseHdr respHdr;                ///< message header; the release operation frees its error text
    std::int32_t numMediaTypes = 0;        ///< entries in mediaTypeList
    MMMediaTypes* mediaTypeList = nullptr; ///< new[]; freeGetMediaTypesResp
    std::int32_t arrayLength = 0;          ///< the same count
};

/// Request of ZQMMDBLibInfo::getUnidentifiedGroups.
struct MMGetUnidentifiedGrpReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getUnidentifiedGroups: the library's
/// unidentified media group (id 0 and no name when it has none).
struct MMGetUnidentifiedGrpResp {
    MMSResponseHdr respHdr;        ///< message header; the release operation frees its error text
    std::int32_t spareGroupId = 0; ///< the group
    char spareGroupName[64] = {};  ///< the group's name
};

/// Request of ZQMMDBLibInfo::getDrives.
struct MMGetDriveListReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getDrives.
struct MMGetDriveListResp {
    MMSResponseHdr respHdr;           ///< message header; the release operation frees its error text
    std::int32_t numDrives = 0;       ///< entries in driveList
    MMDriveInfo* driveList = nullptr; ///< new[]; freeGetDriveListResp
    std::int32_t arrayLength = 0;     ///< the same count
};

/// Request of ZQMMDBLibInfo::getVolumeList.
struct MMGetVolumeListReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getVolumeList.
struct MMGetVolumeListResp {
    MMSResponseHdr respHdr;             ///< message header; the release operation frees its error text
    std::int32_t numVolumes = 0;        ///< entries in volumeList
    MMVolumeInfo* volumeList = nullptr; ///< each volume name owned by its entry
};

/// Request of ZQMMDBLibInfo::getAnyVolume.
struct MMGetAnyVolumeReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// volumeName is the caller's after a successful getAnyVolume (delete[]); the
/// release operation does not free it.
struct MMGetAnyVolumeResp {
    MMSResponseHdr respHdr;     ///< message header; the release operation frees its error text
    std::int32_t volumeId = 0;  ///< the first volume of the library's volume list
    char* volumeName = nullptr; ///< that volume's name (new[])
};

/// Request of ZQMMDBLibInfo::fetchLibraryList.
struct MMGetLibraryListReq {
    MMSRequestHdr reqHdr;           ///< message header; not read by the facade
    const char* hostName = nullptr; ///< null: the libraries of every library agent
};
/// Response of ZQMMDBLibInfo::fetchLibraryList.
struct MMGetLibraryListResp {
    MMSResponseHdr respHdr;            ///< message header; the release operation frees its error text
    std::int32_t numLibraries = 0;     ///< entries in libraryList
    MMLibInfo2* libraryList = nullptr; ///< new[]; freeGetLibraryListResp
};

/// Request of ZQMMDBLibInfo::getLibraryTypes.
struct MMGetLibraryTypeReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getLibraryTypes.
struct MMGetLibraryTypeResp {
    MMSResponseHdr respHdr;        ///< message header; the release operation frees its error text
    std::int32_t libraryType = 0;  ///< the library's type
    std::int32_t libraryType2 = 0; ///< the same type again
};

/// Request of ZQMMDBLibInfo::getLibraryConfiguration.
struct MMGetLibraryConfigurationReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getLibraryConfiguration.
struct MMGetLibraryConfigurationResp {
    MMSResponseHdr respHdr;              ///< message header; the release operation frees its error text
    std::int32_t baseAddress = 0;        ///< the library's base address
    std::int32_t driveCount = 0;         ///< the library's drive count
    std::int32_t* elementList = nullptr; ///< filled by no operation; released with delete[]
    std::int32_t softStateSet = 0;       ///< 1 when the library's soft state is not 0
};

/// Request of ZQMMDBLibInfo::getLibraryTypeInfo.
struct MMGetLibraryTypeInfoReq {
    MMSRequestHdr reqHdr;           ///< message header; not read by the facade
    std::int32_t libraryTypeId = 0; ///< the library type
};
/// Response of ZQMMDBLibInfo::getLibraryTypeInfo.
struct MMGetLibraryTypeInfoResp {
    MMSResponseHdr respHdr;         ///< message header; the release operation frees its error text
    std::int32_t libraryTypeId = 0; ///< the library type
    std::int32_t numbers[5] = {};   ///< the type's first five numbers, as stored
    char libraryTypeName[33] = {};  ///< the type's name
};

/// Request of ZQMMDBLibInfo::getClearingGrpList.
struct MMGetCleaningGroupReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getClearingGrpList.
struct MMGetCleaningGroupResp {
    MMSResponseHdr respHdr;                 ///< message header; the release operation frees its error text
    std::int32_t numGroups = 0;             ///< entries in groupList
    MMCleaningGrpInfo* groupList = nullptr; ///< new[]; freeGetCleaningGroupResp
};

/// Request of ZQMMDBLibInfo::getNewMediaSlotMap.
struct MMGetNewMediaSlotMapReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getNewMediaSlotMap: the slots that hold media
/// without volumes, by slot id.
struct MMGetNewMediaSlotMapResp {
    MMSResponseHdr respHdr;        ///< message header; the release operation frees its error text
    std::int32_t numSlots = 0;     ///< entries in slotList
    std::int32_t arrayLength = 0;  ///< the same count
    MMSlotMap* slotList = nullptr; ///< new[]; freeGetNewMediaSlotMapResp
};

/// Request of ZQMMDBLibInfo::getDeprecatedGrpList.
struct MMGetDeprecatedGroupReq {
    MMSRequestHdr reqHdr;       ///< message header; not read by the facade
    std::int32_t libraryId = 0; ///< the library
};
/// Response of ZQMMDBLibInfo::getDeprecatedGrpList: one entry.
struct MMGetDeprecatedGroupResp {
    MMSResponseHdr respHdr;                   ///< message header; the release operation frees its error text
    std::int32_t numGroups = 0;               ///< entries in groupList (1)
    MMDeprecatedGrpInfo* groupList = nullptr; ///< new[]; freeGetDeprecatedGroupResp
};

ZQMMDB_API_END
