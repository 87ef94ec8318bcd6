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

struct MMGetSpareGrpInfoReq {
    MMSRequestHdr hdr;
    std::int32_t spareGroupId = 0;
};

struct MMGetSpareGrpInfoResp {
    MMSResponseHdr hdr;
    char* spareGroupName = nullptr; ///< new[]
    std::int32_t libraryId = 0;
    std::int32_t spareGroupValue2 = 0; ///< the group's second number
    std::int32_t spareGroupType = 0;   ///< 1 regular, 8 deprecated, 16 foreign, 32 cleaning, 64 aged
    std::int32_t spareGroupValue4 = 0; ///< low 32 bits of the group's fourth number

    MMGetSpareGrpInfoResp() = default;
    MMGetSpareGrpInfoResp(const MMGetSpareGrpInfoResp&) = delete;
    MMGetSpareGrpInfoResp& operator=(const MMGetSpareGrpInfoResp&) = delete;
};

struct MMGetMediaListInSpareGroupReq {
    MMSRequestHdr hdr;
    std::int32_t reserved = 0; ///< not read
    std::int32_t spareGroupId = 0;
};

struct MMGetMediaListInSpareGroupResp {
    MMSResponseHdr hdr;
    std::uint32_t numMedia = 0;
    MMMediaInfo* media = nullptr; ///< new[]; each entry owns its barcode text (new[])

    MMGetMediaListInSpareGroupResp() = default;
    MMGetMediaListInSpareGroupResp(const MMGetMediaListInSpareGroupResp&) = delete;
    MMGetMediaListInSpareGroupResp& operator=(const MMGetMediaListInSpareGroupResp&) = delete;
};

/// One medium of the cleaning media list. Its texts are new[] texts owned by
/// the response's array (null when not filled).
struct MMCleaningMediaInfo {
    std::int32_t mediaId;
    char* barCode;
    char* uniqueId;
    char* location; ///< slot, drive alias or export location name; "Not Available"; empty for disk media
    std::int32_t zeroNumber;
    std::int32_t flags;         ///< 0x200 always; 0x2 no library; 0x4 library of type 4 or 5; 0x8 disk media
    std::int32_t mediaLocation; ///< 1 slot, 2 drive, 3 export location, 0 otherwise
    std::int32_t slotId;
    std::int32_t driveId;
    std::int32_t containerId;
    char* containerName;
    std::int32_t exportLocationId;
    std::int32_t slotNumberA; ///< the slot's last number
    std::int32_t slotNumberB; ///< the slot's next-to-last number

    MMCleaningMediaInfo()
        : mediaId(0), barCode(nullptr), uniqueId(nullptr), location(nullptr), zeroNumber(0), flags(0), mediaLocation(0),
          slotId(0), driveId(0), containerId(0), containerName(nullptr), exportLocationId(0), slotNumberA(0),
          slotNumberB(0)
    { }
};

struct MMGetCleaningMediaListReq {
    MMSRequestHdr hdr;
    std::int32_t reserved = 0; ///< not read
    std::int32_t spareGroupId = 0;
};

struct MMGetCleaningMediaListResp {
    MMSResponseHdr hdr;
    std::uint32_t numEntries = 0;
    MMCleaningMediaInfo* entries = nullptr; ///< new[]

    MMGetCleaningMediaListResp() = default;
    MMGetCleaningMediaListResp(const MMGetCleaningMediaListResp&) = delete;
    MMGetCleaningMediaListResp& operator=(const MMGetCleaningMediaListResp&) = delete;
};

ZQMMDB_API_END
