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
    std::int32_t volumeId; ///< the volume's id (MMVolume)
    /// Copy of the volume's name (new[]); null in lists that carry ids only
    /// (the volumes of a deduplication store's mount paths).
    char* volumeName;

    MMVolumeInfo() : volumeId(0), volumeName(nullptr) { }
};

/// A medium: id and a text of its row (the barcode), new[].
struct MMMediaInfo {
    std::int32_t mediaId; ///< the medium's id (MMMedia)
    char* barCode;        ///< copy of the medium's barcode (new[])

    MMMediaInfo() : mediaId(0), barCode(nullptr) { }
};

/// A drive: id, name and alias name.
struct MMDriveInfo {
    std::int32_t driveId; ///< the drive's id (MMDrive)
    char driveName[1024]; ///< the drive's name
    char aliasName[1024]; ///< the drive's alias name; empty in the drive lists of a drive pool

    MMDriveInfo() : driveId(0), driveName {}, aliasName {} { }
};

/// A media type: id, name and one further number.
struct MMMediaTypes {
    std::int32_t mediaTypeId;    ///< the media type's id (MMMediaType)
    char mediaTypeName[32];      ///< the media type's name
    std::int32_t mediaTypeValue; ///< the media type's MediaTypeValue column

    MMMediaTypes() : mediaTypeId(0), mediaTypeName {}, mediaTypeValue(0) { }
};

/// A storage policy and copy pair. An array of pairs and its texts come from
/// the C library's allocator; the deletePair operation of the facade that
/// made them frees them (free).
struct MMStoragePolicyPair {
    std::int32_t groupId; ///< the storage policy's id (archGroup)
    std::int32_t copyId;  ///< the copy's id (archGroupCopy)
    char* groupName;      ///< the storage policy's name (malloc)
    char* copyName;       ///< the copy's name (malloc)
    /// The name of the drive pool that the copy's data path uses (malloc), in
    /// the pairs of a library; null in the pairs of a drive pool.
    char* gName;

    MMStoragePolicyPair() : groupId(0), copyId(0), groupName(nullptr), copyName(nullptr), gName(nullptr) { }
};

ZQMMDB_API_END
