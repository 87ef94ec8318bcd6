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
    std::int32_t mediaId = 0;
    char* barCode = nullptr;
    char* uniqueId = nullptr;
    char* location = nullptr;
    std::int32_t mediaTypeId = 0;
};

struct MMGetMediaListReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};

struct MMGetMediaListByLibCtrlReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryControllerId = 0;
};

struct MMGetExportedMediaListReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};

struct MMGetAssignedMediaListReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};

/// The media of a library: both counts hold the number of entries.
struct MMGetMediaListResp {
    MMSResponseHdr respHdr;
    std::uint32_t numMedia = 0;
    MMMediaInfo2* mediaList = nullptr;
    std::uint32_t numMedia2 = 0;
};

struct MMGetMediaListByLibCtrlResp {
    MMSResponseHdr respHdr;
    std::uint32_t numMedia = 0;
    MMMediaInfo2* mediaList = nullptr;
    std::uint32_t numMedia2 = 0;
};

struct MMGetExportedMediaListResp {
    MMSResponseHdr respHdr;
    std::uint32_t numMedia = 0;
    MMMediaInfo2* mediaList = nullptr;
    std::uint32_t numMedia2 = 0;
};

/// The assigned media of a library: id and barcode (owned by the entry).
struct MMGetAssignedMediaListResp {
    MMSResponseHdr respHdr;
    std::uint32_t numMedia = 0;
    MMMediaInfo* mediaList = nullptr;
    std::uint32_t numMedia2 = 0;
};

// ---------------------------------------------------------------- data mover

/// A library as a data mover needs it: the library row, its active library
/// controller and its library type.
struct MMLibInfoForDM {
    std::int32_t libraryId = 0;
    char libraryName[128] = {};
    char aliasName[128] = {};
    std::int32_t libraryControllerId = 0;
    char libraryControllerName[144] = {};
    std::int32_t noBarCodeReader = 0; ///< 1: the library has no barcode reader
    std::int32_t lowWaterMarkMB = 0;
    std::int32_t mountTimeoutSec = 0;
    std::int32_t unmountTimeoutSec = 0;
    std::int32_t cacheMountPeriodInSec = 0;
    std::int32_t stdAlnMedRetentionTime = 0; ///< low 32 bits
    std::int32_t defaultMediaTypeId = 0;
    std::int32_t libraryAttribute = 0;
    std::int32_t extendedAttributes = 0;
    std::int32_t controllerClientId = 0;
    std::int32_t readRetryIntervalInSec = 0; ///< low 32 bits
    std::int32_t readRetryAttempts = 0;
    std::int32_t libraryTypeId = 0;
    std::int32_t libraryTypeNumbers[9] = {};
    char libraryTypeName[32] = {};
};

// ---------------------------------------------------------------- catalogue lookups

/// A spare, cleaning or deprecated media group: id and name.
struct MMSpareGrpInfo {
    std::int32_t spareGroupId = 0;
    char spareGroupName[64] = {};
};
struct MMCleaningGrpInfo {
    std::int32_t spareGroupId = 0;
    char spareGroupName[64] = {};
};
struct MMDeprecatedGrpInfo {
    std::int32_t spareGroupId = 0;
    char spareGroupName[64] = {};
};

/// One library of a library list.
struct MMLibInfo2 {
    std::int32_t libraryId = 0;
    char libraryName[128] = {};
    char aliasName[128] = {};
    std::int32_t libraryTypeId = 0;
    std::int32_t reserved = 0; ///< not filled by the facade
};

/// One slot holding new media.
struct MMSlotMap {
    std::int32_t slotId = 0;
    char barCode[32] = {};
    std::int32_t number1 = 0; ///< the slot's element address
    std::int32_t number2 = 0;
    std::int32_t number3 = 0;
    char slotText[256] = {};
    char shortText[16] = {};
};

struct MMGetSpareGrpListReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetSpareGrpListResp {
    MMSResponseHdr respHdr;
    std::int32_t numGroups = 0;
    std::int32_t arrayLength = 0;
    MMSpareGrpInfo* groupList = nullptr;
};

struct MMGetLibraryHostReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetLibraryHostResp {
    MMSResponseHdr respHdr;
    char hostName[512] = {}; ///< network host name of the active controller's client
};

struct MMGetMediaTypesReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
    std::int32_t cleaningTypes = 0; ///< non-zero: the cleaning media types
};
struct MMGetMediaTypesResp {
    MMSResponseHdr respHdr;
    std::int32_t numMediaTypes = 0;
    MMMediaTypes* mediaTypeList = nullptr;
    std::int32_t arrayLength = 0;
};

struct MMGetUnidentifiedGrpReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetUnidentifiedGrpResp {
    MMSResponseHdr respHdr;
    std::int32_t spareGroupId = 0;
    char spareGroupName[64] = {};
};

struct MMGetDriveListReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetDriveListResp {
    MMSResponseHdr respHdr;
    std::int32_t numDrives = 0;
    MMDriveInfo* driveList = nullptr;
    std::int32_t arrayLength = 0;
};

struct MMGetVolumeListReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetVolumeListResp {
    MMSResponseHdr respHdr;
    std::int32_t numVolumes = 0;
    MMVolumeInfo* volumeList = nullptr; ///< each volume name owned by its entry
};

struct MMGetAnyVolumeReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
/// volumeName is the caller's after a successful getAnyVolume (delete[]); the
/// release operation does not free it.
struct MMGetAnyVolumeResp {
    MMSResponseHdr respHdr;
    std::int32_t volumeId = 0;
    char* volumeName = nullptr;
};

struct MMGetLibraryListReq {
    MMSRequestHdr reqHdr;
    const char* hostName = nullptr; ///< null: the libraries of every library agent
};
struct MMGetLibraryListResp {
    MMSResponseHdr respHdr;
    std::int32_t numLibraries = 0;
    MMLibInfo2* libraryList = nullptr;
};

struct MMGetLibraryTypeReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetLibraryTypeResp {
    MMSResponseHdr respHdr;
    std::int32_t libraryType = 0;
    std::int32_t libraryType2 = 0;
};

struct MMGetLibraryConfigurationReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetLibraryConfigurationResp {
    MMSResponseHdr respHdr;
    std::int32_t baseAddress = 0;
    std::int32_t driveCount = 0;
    std::int32_t* elementList = nullptr; ///< filled by no operation; released with delete[]
    std::int32_t softStateSet = 0;
};

struct MMGetLibraryTypeInfoReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryTypeId = 0;
};
struct MMGetLibraryTypeInfoResp {
    MMSResponseHdr respHdr;
    std::int32_t libraryTypeId = 0;
    std::int32_t numbers[5] = {};
    char libraryTypeName[33] = {};
};

struct MMGetCleaningGroupReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetCleaningGroupResp {
    MMSResponseHdr respHdr;
    std::int32_t numGroups = 0;
    MMCleaningGrpInfo* groupList = nullptr;
};

struct MMGetNewMediaSlotMapReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetNewMediaSlotMapResp {
    MMSResponseHdr respHdr;
    std::int32_t numSlots = 0;
    std::int32_t arrayLength = 0;
    MMSlotMap* slotList = nullptr;
};

struct MMGetDeprecatedGroupReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
};
struct MMGetDeprecatedGroupResp {
    MMSResponseHdr respHdr;
    std::int32_t numGroups = 0;
    MMDeprecatedGrpInfo* groupList = nullptr;
};

ZQMMDB_API_END
