/// \file
/// Messages of the snapshot facade's index media agent update
/// (ZQMMDBSnapInfo::updateSnapIndexMA): the media agent that holds the index
/// of each snapshot job. The caller owns them.
#pragma once

#include "core/MMSMessageHdr.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// One job and the media agent that holds its index.
struct MM_SMSnapIndexMAPair {
    std::int64_t jobId;                ///< the snapshot job
    std::uint32_t kelVaneId;           ///< deployment domain of the job
    std::uint32_t snapIndexMAClientId; ///< 0: hostName names the media agent
    std::uint64_t flags;               ///< passed through to the database
    std::int32_t reserveField1;        ///< not read by the update
    std::int32_t reserveField2;        ///< not read by the update
    const char* hostName;              ///< client name of the media agent

    MM_SMSnapIndexMAPair()
        : jobId(0), kelVaneId(0), snapIndexMAClientId(0), flags(0), reserveField1(0), reserveField2(0),
          hostName(nullptr)
    { }
};

/// Request of ZQMMDBSnapInfo::updateSnapIndexMA: the pairs to record.
struct MM_SMSetSnapIndexMAReq {
    MMSRequestHdr hdr;           ///< message header; not read by the facade
    std::int32_t pairCount;      ///< entries of pairs; 0 or less: none
    MM_SMSnapIndexMAPair* pairs; ///< the caller's array of pairCount pairs; null: none

    MM_SMSetSnapIndexMAReq() : hdr(), pairCount(0), pairs(nullptr) { }
};

ZQMMDB_API_END
