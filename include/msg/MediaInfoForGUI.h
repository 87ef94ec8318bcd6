/// \file
/// One medium as the console shows it, the element of the console's media
/// lists. A plain value: it owns no heap memory and is copied into the
/// caller's list. Every text is terminated within its field.
#pragma once

#include <cstdint>
#include <list>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

struct MediaInfoForGUI {
    std::int32_t mediaId = 0;
    char barCode[256] = {};
    char uniqueId[256] = {};
    char locationName[64] = {}; ///< "Not Available", a slot, drive or export location name
    char mediaTypeName[32] = {};
    std::int32_t volumeCount = 0; ///< rows (volumes) merged into the element
    std::int32_t volumeIdA = 0;   ///< volume of the first row
    std::int32_t volumeIdB = 0;   ///< volume of the last further row
    std::int64_t guiAttributes = 0;
    std::int32_t mediaLocation = 0; ///< 1 slot, 2 drive, 3 export location
    std::int32_t slotId = 0;        ///< -1: the medium is elsewhere
    char slotName[64] = {};
    std::int32_t slotElementAddress = 0;
    std::int32_t slotType = 0;
    std::int32_t driveId = 0; ///< -1: the medium is elsewhere
    char driveAliasName[64] = {};
    std::int32_t libraryId = 0;
    char libraryAliasName[64] = {};
    std::int64_t containerId = 0;
    char containerName[256] = {};
    std::int32_t exportLocationId = 0;
    std::int32_t archiveGroupId = 0;
    char archiveGroupName[128] = {};
    std::int32_t archiveGroupCopyId = 0;
    char archiveGroupCopyName[128] = {};
    std::int32_t spareGroupId = 0;
    char spareGroupName[192] = {};
    std::int32_t spareGroupType = 0;
    std::int32_t usageCounter = 0;
    std::int32_t numberOfExtRetentionJobsOnMedia = 0;
    std::int32_t numberOfSoftErrorsA = 0;
    std::int32_t numberOfHardErrorsA = 0;
    std::int32_t numberOfSoftErrorsB = 0;
    std::int32_t numberOfHardErrorsB = 0;
    std::int32_t isPrimaryCopy = 0;
    std::int32_t archStreamNum = 0;
    std::int64_t lastWriteTime = 0;
    std::int64_t physicalBytesMB = 0;
    std::int64_t extendedAttributes = 0;
    std::int64_t retentionExpireTime = 0;
    std::int32_t driveOccupied = 0;
    char LSCSName[256] = {};
    std::int32_t mediaStatusReason = 0;
    std::int64_t creationTime = 0;
    std::int64_t lastExportTime = 0;
};

/// The caller's list of console media: insertion order kept, the last
/// element changed in place while rows of one medium are merged.
using MediaInfoForGUIList = std::list<MediaInfoForGUI>;

ZQMMDB_API_END
