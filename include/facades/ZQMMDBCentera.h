// Centera devices and their access nodes.
//
// The two lists of the configuration listing are placeholders until the
// Centera devices are built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

// One Centera device.
struct MMCenteraInfoMsg {
    std::int32_t centeraId = 0;
    char centeraText1[512] = {};
    char centeraText2[512] = {};
    char centeraText3[512] = {};
    char centeraText4[512] = {};
    std::int64_t centeraValue1 = 0;
    std::int64_t centeraValue2 = 0;
    char centeraText5[512] = {};
    std::int32_t centeraNumber = 0;
};

// One access node of a Centera device.
struct MMCenteraAccessNodeInfoMsg {
    std::int32_t accessNodeId = 0;
    char accessNodeText[1024] = {};
    std::int32_t accessNodeValue = 0;
};

class ZQMMDBCentera : public ZQMMDBbase {
public:
    ZQMMDBCentera();
    ~ZQMMDBCentera() override;

    // Every Centera device / access node into the configuration listing
    // (pairs numCenteras/centeraList and numAccessNodes/accessNodeList).
    int getCenteraList70(MMGetInfoForLDConfig70Resp& resp);
    int getAccessNodeList70(MMGetInfoForLDConfig70Resp& resp);
};
