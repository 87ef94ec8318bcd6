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

struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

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
    std::int32_t dcpId = 0;       ///< id of the drive controller
    char dcpName[144] = {};       ///< the controller's name
    std::int32_t hostId = 0;      ///< client id of the media agent host
    char hostName[1024] = {};     ///< filled by the list only
    std::int32_t softState = 0;   ///< the controller's soft state
    std::int32_t isActive = 0;    ///< the controller's active flag
    std::int32_t dcpReserved = 0; ///< always 0
    std::int32_t dcpType = 0;     ///< the controller's type
    char scsiId[32] = {};         ///< the drive's SCSI id on that host
    char accessPath[64] = {};     ///< the drive's device access path on that host
    std::int32_t drivePoolId = 0; ///< the controller's drive pool
    std::int32_t driveId = 0;     ///< the drive
    std::int32_t dcpSpare = 0;    ///< not written
};

/// One drive controller of the configuration listing; the fields mean what
/// those of MMDcpInfo2 mean.
struct MMDcpInfo70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t dcpId = 0;       ///< id of the drive controller
    char dcpName[144] = {};       ///< the controller's name
    std::int32_t hostId = 0;      ///< client id of the media agent host
    std::int32_t softState = 0;   ///< the controller's soft state
    std::int32_t isActive = 0;    ///< the controller's active flag
    std::int32_t dcpType = 0;     ///< the controller's type
    char scsiId[32] = {};         ///< the drive's SCSI id on that host
    char accessPath[64] = {};     ///< the drive's device access path on that host
    std::int32_t drivePoolId = 0; ///< the controller's drive pool
    std::int32_t driveId = 0;     ///< the drive
    std::int32_t dcpSpare = 0;    ///< not written
};

/// Request of ZQMMDBDcpInfo::getDcpList.
struct MMGetDcpListReq {
    MMSRequestHdr reqHdr;           ///< not read
    std::int32_t driveId = 0;       ///< a drive, or 0 for all (negative: 0)
    const char* hostName = nullptr; ///< a media agent host, MM_DCP_ALL_DRIVES, or null; caller-owned
};

/// Response of ZQMMDBDcpInfo::getDcpList. The array (new[]) belongs to the
/// response until freeGetDcpListResp.
struct MMGetDcpListResp {
    MMSResponseHdr respHdr;        ///< not written; the release frees its error text
    std::int32_t numDcps = 0;      ///< entries of dcpList (the count the first row announced)
    MMDcpInfo2* dcpList = nullptr; ///< one entry per controller
    std::int32_t totalDcps = 0;    ///< the count the first row announced
};

/// Response of ZQMMDBDcpInfo::getDcpInfo.
struct MMGetDcpInfo2Resp {
    MMSResponseHdr respHdr; ///< not written
    MMDcpInfo2 dcpInfo;     ///< the controller (its hostName not written)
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
    /// procedure returned no row or a fetch failed (then with the database's
    /// diagnostic), 104 when the list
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
    /// table's code: 0, or non-zero with nothing copied and the controller
    /// table's code and text in this object (no such controller included).
    int getDcpInfo(int dcpId, MMGetDcpInfo2Resp& resp);

    /// Client id of the media agent host of this client name. 0 with hostId
    /// set; the table's non-zero code (its code and text copied here)
    /// otherwise; -1 with 103 for a null name.
    int getHostIdFromHostName(char* hostName, int& hostId);
};

ZQMMDB_API_END
