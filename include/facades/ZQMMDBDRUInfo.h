// DRUs.
//
// The list of the configuration listing is a placeholder until the DRUs are
// built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

// One DRU.
struct MMDRUInfoMsg {
    std::int32_t druId = 0;
    char druText2[1024] = {};
    char druText3[2048] = {};
    char druText1[1024] = {};
    std::int32_t druValue = 0;
};

class ZQMMDBDRUInfo : public ZQMMDBbase {
public:
    ZQMMDBDRUInfo();
    ~ZQMMDBDRUInfo() override;

    // Every DRU into the configuration listing (pair numDRUs/druList).
    int getDRUList70(MMGetInfoForLDConfig70Resp& resp);
};
