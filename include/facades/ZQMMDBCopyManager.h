// Copy managers and their controllers.
//
// The two lists of the configuration listing are placeholders until the copy
// managers are built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

// One copy manager.
struct MMCopyMgr {
    std::int32_t copyManagerId = 0;
    char copyMgrName[256] = {};
    char wwnNumber[64] = {};
    std::int32_t concurrencyLimit = 0;
    std::int32_t currentConcurrency = 0;
    char serialNumber[32] = {};
    char manufacturer[16] = {};
    char model[32] = {};
    char firmwareRevision[32] = {};
    std::int32_t copyManagerType = 0;
};

// One copy manager controller of the configuration listing.
struct MMCopyMgrCtrl70 {
    std::int32_t copyMgrCtrlId = 0;
    std::int32_t copyManagerId = 0;
    std::int32_t clientId = 0;
    char accessPath[64] = {};
    char scsiId[32] = {};
};

class ZQMMDBCopyManager : public ZQMMDBbase {
public:
    ZQMMDBCopyManager();
    ~ZQMMDBCopyManager() override;

    // Copy managers / their controllers of the configuration listing (pairs
    // numCopyMgrs/copyMgrList and numCopyMgrCtrls/copyMgrCtrlList).
    int getCopyMgrList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    int getCopyMgrCtrlList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
};
