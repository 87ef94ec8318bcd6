/// \file
/// Small information records that list responses carry, one per entry.
///
/// The records own no memory by themselves: the operation that fills a list
/// allocates the heap texts of its entries and its release operation frees
/// them (new[]/delete[] unless the record says otherwise).
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// A volume: id and name (new[], length plus one).
struct MMVolumeInfo {
    std::int32_t volumeId;
    char* volumeName;

    MMVolumeInfo() : volumeId(0), volumeName(nullptr) { }
};

/// A medium: id and a text of its row (the barcode), new[].
struct MMMediaInfo {
    std::int32_t mediaId;
    char* barCode;

    MMMediaInfo() : mediaId(0), barCode(nullptr) { }
};

/// A drive: id, name and alias name.
struct MMDriveInfo {
    std::int32_t driveId;
    char driveName[1024];
    char aliasName[1024];

    MMDriveInfo() : driveId(0), driveName {}, aliasName {} { }
};

/// A media type: id, name and one further number.
struct MMMediaTypes {
    std::int32_t mediaTypeId;
    char mediaTypeName[32];
    std::int32_t mediaTypeValue;

    MMMediaTypes() : mediaTypeId(0), mediaTypeName {}, mediaTypeValue(0) { }
};

/// A storage policy and copy pair. Its texts are C-library duplicates
/// (strdup), released with free by the pair's users.
struct MMStoragePolicyPair {
    std::int32_t groupId;
    std::int32_t copyId;
    char* groupName;
    char* copyName;
    char* gName;

    MMStoragePolicyPair() : groupId(0), copyId(0), groupName(nullptr), copyName(nullptr), gName(nullptr) { }
};

ZQMMDB_API_END
