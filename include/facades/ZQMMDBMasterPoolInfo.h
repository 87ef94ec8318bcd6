// Master drive pools.
//
// The list of the configuration listing is a placeholder until the master
// drive pools are built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

// One master drive pool.
struct MMMasterDrivePoolInfo {
    std::int32_t masterPoolId = 0;
    std::int32_t libraryId = 0;
    char masterPoolName[64] = {};
    std::int32_t totalDrives = 0;
    std::int32_t badDrives = 0;
    std::int32_t reservedDrives = 0;
    std::int32_t maxSwitchForHost = 0;
    std::int32_t softState = 0;
    std::int32_t enabled = 0;
};

class ZQMMDBMasterPoolInfo : public ZQMMDBbase {
public:
    ZQMMDBMasterPoolInfo();
    ~ZQMMDBMasterPoolInfo() override;

    // Master pools that the media agents of the in-list text reach, into the
    // configuration listing (pair numMasterPools/masterPoolList).
    int getMasterPoolList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
};
