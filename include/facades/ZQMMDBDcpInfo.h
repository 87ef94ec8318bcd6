/// \file
/// Drive controllers (drive control paths): the path by which one media agent
/// host reaches one drive, with the drive's SCSI address and device access
/// path on that host.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

struct MMGetInfoForLDConfig70Resp;

/// Error code of a drive controller list whose host name could not be
/// resolved to its network name; the configuration listing goes on after it.
constexpr int MM_ERR_DCP_HOST_NAME_RESOLUTION = 897;
/// Error code of the drive controller procedure when no controller matches
/// (an empty list, not a failure).
constexpr int MM_ERR_DCP_NONE = 405;
/// Special host name of the drive controller list: every drive.
constexpr char MM_DCP_ALL_DRIVES[] = ":ALLDRIVE:";

/// One drive controller.
struct MMDcpInfo2 {
    std::int32_t dcpId = 0;
    char dcpName[144] = {};
    std::int32_t hostId = 0;
    char hostName[1024] = {}; ///< filled by the list only
    std::int32_t softState = 0;
    std::int32_t isActive = 0;
    std::int32_t dcpReserved = 0;
    std::int32_t dcpType = 0;
    char scsiId[32] = {};
    char accessPath[64] = {};
    std::int32_t drivePoolId = 0;
    std::int32_t driveId = 0;
    std::int32_t dcpSpare = 0;
};

/// One drive controller of the configuration listing.
struct MMDcpInfo70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t dcpId = 0;
    char dcpName[144] = {};
    std::int32_t hostId = 0;
    std::int32_t softState = 0;
    std::int32_t isActive = 0;
    std::int32_t dcpType = 0;
    char scsiId[32] = {};
    char accessPath[64] = {};
    std::int32_t drivePoolId = 0;
    std::int32_t driveId = 0;
    std::int32_t dcpSpare = 0;
};

struct MMGetDcpListReq {
    MMSRequestHdr reqHdr;
    std::int32_t driveId = 0;       ///< a drive, or 0 for all (negative: 0)
    const char* hostName = nullptr; ///< a media agent host, MM_DCP_ALL_DRIVES, or null; caller-owned
};

/// The array (new[]) belongs to the response until freeGetDcpListResp.
struct MMGetDcpListResp {
    MMSResponseHdr respHdr;
    std::int32_t numDcps = 0;
    MMDcpInfo2* dcpList = nullptr;
    std::int32_t totalDcps = 0;
};

struct MMGetDcpInfo2Resp {
    MMSResponseHdr respHdr;
    MMDcpInfo2 dcpInfo;
};

/// Drive controllers (drive control paths).
class ZQMMDBDcpInfo : public ZQMMDBbase {
public:
    ZQMMDBDcpInfo();
    ~ZQMMDBDcpInfo() override;

    /// Drive controllers of one host (or of every host when hostName is null
    /// or MM_DCP_ALL_DRIVES), of one drive or of all. 0 with the list (empty
    /// when none matches); -1 with this facade's error: the procedure's code
    /// with its text (entries read before stay in the response), 262 when the
    /// procedure returned no row or the read broke off, 104 when the list
    /// could not be allocated. Release with freeGetDcpListResp in every case.
    int getDcpList(MMGetDcpListReq& req, MMGetDcpListResp& resp);
    /// Releases the response status and the entry array (count set to 0);
    /// harmless on an empty response and when called twice.
    void freeGetDcpListResp(MMGetDcpListResp& resp);

    /// Drive controllers that the media agents of the in-list text reach, into
    /// the configuration listing (pair numDcps/dcpList); mode is the listing's
    /// (2: every controller). 0 (no row: the pair is left as it was); -1 with
    /// the procedure's code and text (897 included), 262 on a database error,
    /// 104 when the list could not be allocated.
    int getDcpList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp, int mode);

    /// One drive controller by id into resp.dcpInfo (hostName untouched). The
    /// table's code: 0, or non-zero with nothing copied and no error set here.
    int getDcpInfo(int dcpId, MMGetDcpInfo2Resp& resp);

    /// Client id of the media agent host of this name. 0 with hostId set; the
    /// table's non-zero code (its code and text copied here) otherwise.
    int getHostIdFromHostName(char* hostName, int& hostId);
};

ZQMMDB_API_END
