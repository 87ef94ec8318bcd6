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
    std::int32_t mediaGroupId; ///< the media group (MMMediaGroup)
    char mediaGroupName[64];   ///< the group's name, cut to 63 bytes

    MMMediaGroupInfo() : mediaGroupId(0), mediaGroupName {} { }
};

/// Request of ZQMMDBmediaGroupInfo::fastGetMediaGroupInfo.
struct MMFastGetMedgrpInfoReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t mediaGroupId = 0; ///< the media group
};

/// Response of ZQMMDBmediaGroupInfo::fastGetMediaGroupInfo
/// (freeFastGetMedgrpInfoResp releases it).
struct MMFastGetMedgrpInfoResp {
    MMSResponseHdr hdr;       ///< message header; the release operation frees its error text
    char* hostName = nullptr; ///< network host name of the group's media agent, new[]

    MMFastGetMedgrpInfoResp() = default;
    MMFastGetMedgrpInfoResp(const MMFastGetMedgrpInfoResp&) = delete;
    MMFastGetMedgrpInfoResp& operator=(const MMFastGetMedgrpInfoResp&) = delete;
};

/// Request of ZQMMDBmediaGroupInfo::getMediaGroupList.
struct MMGetMediaGroupListReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t libraryId = -1;   ///< -1: any library
    std::int32_t drivePoolId = -1; ///< -1: any drive pool
};

/// Response of ZQMMDBmediaGroupInfo::getMediaGroupList
/// (freeGetMediaGroupListResp releases it).
struct MMGetMediaGroupListResp {
    MMSResponseHdr hdr;                      ///< message header; the release operation frees its error text
    std::uint32_t numMediaGroups = 0;        ///< entries in mediaGroups
    MMMediaGroupInfo* mediaGroups = nullptr; ///< new[]; null when there is none

    MMGetMediaGroupListResp() = default;
    MMGetMediaGroupListResp(const MMGetMediaGroupListResp&) = delete;
    MMGetMediaGroupListResp& operator=(const MMGetMediaGroupListResp&) = delete;
};

/// Request of ZQMMDBmediaGroupInfo::getMediaListInGroup.
struct MMGetMediaListInGroupReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t reserved = 0;     ///< not read
    std::int32_t mediaGroupId = 0; ///< the media group
};

/// Response of ZQMMDBmediaGroupInfo::getMediaListInGroup: the media that have
/// a volume in the group, by media id (freeGetMediaListInGroupResp releases
/// it).
struct MMGetMediaListInGroupResp {
    MMSResponseHdr hdr;             ///< message header; the release operation frees its error text
    std::uint32_t numMedia = 0;     ///< entries in media
    MMMediaInfo* media = nullptr;   ///< new[]; each entry owns its barcode text (new[])
    std::uint32_t numMediaRows = 0; ///< rows read: as numMedia (0 after a failure)

    MMGetMediaListInGroupResp() = default;
    MMGetMediaListInGroupResp(const MMGetMediaListInGroupResp&) = delete;
    MMGetMediaListInGroupResp& operator=(const MMGetMediaListInGroupResp&) = delete;
};

/// Request of ZQMMDBmediaGroupInfo::setClientToken: the values stored on the
/// reservation link (MMResourceToJob) of a resource consumer and a job.
struct MMSetClientTokenReq {
    MMSRequestHdr hdr;            ///< message header; not read by the facade
    std::int32_t rcid = 0;        ///< resource consumer id
    std::int64_t jobId = 0;       ///< the job holding the link
    std::int32_t value1 = 0;      ///< stored as the link's TokenValue1
    std::int32_t value2 = 0;      ///< stored as the link's TokenValue2
    std::int32_t clientToken = 0; ///< stored as the link's ClientToken
};

/// Response of ZQMMDBmediaGroupInfo::setClientToken; taken by value and not
/// written.
struct MMSetClientTokenResp {
    MMSResponseHdr hdr; ///< message header; not touched by the facade
};

ZQMMDB_API_END
