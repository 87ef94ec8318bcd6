/// \file
/// Messages of the spare media group facade (ZQMMDBSpareGroup): one spare
/// group, the media of a spare group, and its cleaning media list.
///
/// The caller owns every structure. Texts and arrays a response holds are
/// new[] memory owned by the response until the facade's matching release
/// operation deletes them; those responses are therefore not copyable.
#pragma once

#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Request of ZQMMDBSpareGroup::getSpareInfo.
struct MMGetSpareGrpInfoReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t spareGroupId = 0; ///< the spare media group (MMSpareGroup)
};

/// Response of ZQMMDBSpareGroup::getSpareInfo: the group's row
/// (freeGetSpareGrpInfoResp releases it).
struct MMGetSpareGrpInfoResp {
    MMSResponseHdr hdr;                ///< message header; the release operation frees its error text
    char* spareGroupName = nullptr;    ///< the group's name, new[]
    std::int32_t libraryId = 0;        ///< the group's library
    std::int32_t spareGroupValue2 = 0; ///< the group's second number
    std::int32_t spareGroupType = 0;   ///< 1 regular, 8 deprecated, 16 foreign, 32 cleaning, 64 aged
    std::int32_t spareGroupValue4 = 0; ///< low 32 bits of the group's fourth number

    MMGetSpareGrpInfoResp() = default;
    MMGetSpareGrpInfoResp(const MMGetSpareGrpInfoResp&) = delete;
    MMGetSpareGrpInfoResp& operator=(const MMGetSpareGrpInfoResp&) = delete;
};

/// Request of ZQMMDBSpareGroup::getMediaListInGroup.
struct MMGetMediaListInSpareGroupReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t reserved = 0;     ///< not read
    std::int32_t spareGroupId = 0; ///< the spare media group
};

/// Response of ZQMMDBSpareGroup::getMediaListInGroup: the group's media by
/// media id (freeGetMediaListInSpareGroupResp releases it).
struct MMGetMediaListInSpareGroupResp {
    MMSResponseHdr hdr;           ///< message header; the release operation frees its error text
    std::uint32_t numMedia = 0;   ///< entries in media; 0 with no array when the group has none
    MMMediaInfo* media = nullptr; ///< new[]; each entry owns its barcode text (new[])

    MMGetMediaListInSpareGroupResp() = default;
    MMGetMediaListInSpareGroupResp(const MMGetMediaListInSpareGroupResp&) = delete;
    MMGetMediaListInSpareGroupResp& operator=(const MMGetMediaListInSpareGroupResp&) = delete;
};

/// One medium of the cleaning media list. Its texts are new[] texts owned by
/// the response's array (null when not filled).
struct MMCleaningMediaInfo {
    std::int32_t mediaId; ///< the medium (MMMedia)
    char* barCode;        ///< the medium's barcode
    char* uniqueId;       ///< the medium's unique id
    /// The slot's name, the drive's alias or the export location's name (the
    /// last two cut to 63 bytes); "Not Available" when the medium is in none
    /// of them or its place cannot be read; empty for disk media.
    char* location;
    std::int32_t zeroNumber;       ///< always 0
    std::int32_t flags;            ///< 0x200 always; 0x2 no library; 0x4 library of type 4 or 5; 0x8 disk media
    std::int32_t mediaLocation;    ///< 1 slot, 2 drive, 3 export location, 0 otherwise
    std::int32_t slotId;           ///< the medium's slot (medium in a slot); 0 otherwise
    std::int32_t driveId;          ///< the medium's drive (medium in a drive); 0 otherwise
    std::int32_t containerId;      ///< the medium's container; 0 when in none (or in one that no longer exists)
    char* containerName;           ///< the container's name; empty when in none
    std::int32_t exportLocationId; ///< the medium's export location (medium at one); 0 otherwise
    std::int32_t slotNumberA;      ///< the slot's last number
    std::int32_t slotNumberB;      ///< the slot's next-to-last number

    /// Every number 0, every text null.
    MMCleaningMediaInfo()
        : mediaId(0), barCode(nullptr), uniqueId(nullptr), location(nullptr), zeroNumber(0), flags(0), mediaLocation(0),
          slotId(0), driveId(0), containerId(0), containerName(nullptr), exportLocationId(0), slotNumberA(0),
          slotNumberB(0)
    { }
};

/// Request of ZQMMDBSpareGroup::getCleaningMediaList.
struct MMGetCleaningMediaListReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t reserved = 0;     ///< not read
    std::int32_t spareGroupId = 0; ///< the spare media group whose media are listed
};

/// Response of ZQMMDBSpareGroup::getCleaningMediaList: one entry per medium of
/// the group (freeGetCleaningMediaListResp releases it).
struct MMGetCleaningMediaListResp {
    MMSResponseHdr hdr;                     ///< message header; the release operation frees its error text
    std::uint32_t numEntries = 0;           ///< entries in entries
    MMCleaningMediaInfo* entries = nullptr; ///< new[]; null when the group has no media

    MMGetCleaningMediaListResp() = default;
    MMGetCleaningMediaListResp(const MMGetCleaningMediaListResp&) = delete;
    MMGetCleaningMediaListResp& operator=(const MMGetCleaningMediaListResp&) = delete;
};

ZQMMDB_API_END
