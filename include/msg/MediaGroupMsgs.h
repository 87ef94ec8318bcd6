/// \file
/// Messages of the media group facade (ZQMMDBmediaGroupInfo): a media
/// group's media agent host, the media groups of a library or drive pool,
/// the media used in a group, and the client token of a resource consumer.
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

/// One media group of a media group list.
struct MMMediaGroupInfo {
    std::int32_t mediaGroupId;
    char mediaGroupName[64]; ///< cut to 63 bytes

    MMMediaGroupInfo() : mediaGroupId(0), mediaGroupName {} { }
};

struct MMFastGetMedgrpInfoReq {
    MMSRequestHdr hdr;
    std::int32_t mediaGroupId = 0;
};

struct MMFastGetMedgrpInfoResp {
    MMSResponseHdr hdr;
    char* hostName = nullptr; ///< network host name of the group's media agent, new[]

    MMFastGetMedgrpInfoResp() = default;
    MMFastGetMedgrpInfoResp(const MMFastGetMedgrpInfoResp&) = delete;
    MMFastGetMedgrpInfoResp& operator=(const MMFastGetMedgrpInfoResp&) = delete;
};

struct MMGetMediaGroupListReq {
    MMSRequestHdr hdr;
    std::int32_t libraryId = -1;   ///< -1: any library
    std::int32_t drivePoolId = -1; ///< -1: any drive pool
};

struct MMGetMediaGroupListResp {
    MMSResponseHdr hdr;
    std::uint32_t numMediaGroups = 0;
    MMMediaGroupInfo* mediaGroups = nullptr; ///< new[]

    MMGetMediaGroupListResp() = default;
    MMGetMediaGroupListResp(const MMGetMediaGroupListResp&) = delete;
    MMGetMediaGroupListResp& operator=(const MMGetMediaGroupListResp&) = delete;
};

struct MMGetMediaListInGroupReq {
    MMSRequestHdr hdr;
    std::int32_t reserved = 0; ///< not read
    std::int32_t mediaGroupId = 0;
};

struct MMGetMediaListInGroupResp {
    MMSResponseHdr hdr;
    std::uint32_t numMedia = 0;
    MMMediaInfo* media = nullptr;   ///< new[]; each entry owns its barcode text (new[])
    std::uint32_t numMediaRows = 0; ///< rows read, set even when no array is made

    MMGetMediaListInGroupResp() = default;
    MMGetMediaListInGroupResp(const MMGetMediaListInGroupResp&) = delete;
    MMGetMediaListInGroupResp& operator=(const MMGetMediaListInGroupResp&) = delete;
};

struct MMSetClientTokenReq {
    MMSRequestHdr hdr;
    std::int32_t rcid = 0; ///< resource consumer id
    std::int64_t jobId = 0;
    std::int32_t value1 = 0; ///< handed to the table layer unread
    std::int32_t value2 = 0; ///< handed to the table layer unread
    std::int32_t clientToken = 0;
};

struct MMSetClientTokenResp {
    MMSResponseHdr hdr;
};

ZQMMDB_API_END
