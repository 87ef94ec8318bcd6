// Drive controllers (drive control paths).
//
// The list of the configuration listing is a placeholder until the drive
// controllers are built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

// Error code of a drive controller list whose host name could not be
// resolved to its network name; the configuration listing goes on after it.
constexpr int MM_ERR_DCP_HOST_NAME_RESOLUTION = 897;

// One drive controller of the configuration listing.
struct MMDcpInfo70 {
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

class ZQMMDBDcpInfo : public ZQMMDBbase {
public:
    ZQMMDBDcpInfo();
    ~ZQMMDBDcpInfo() override;

    // Drive controllers that the media agents of the in-list text reach, into
    // the configuration listing (pair numDcps/dcpList); mode is the listing's.
    int getDcpList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp, int mode);
};
