// Storage devices and their device controllers.
//
// The list of the configuration listing is a placeholder until the devices
// are built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

// One device controller of a device entry.
struct MMDeviceControllerMsg {
    std::int32_t deviceControllerId = 0;
    std::int32_t clientId = 0;
    std::int32_t activeOrCredentialId = 0;
    std::int32_t deviceControllerEnabled = 0;
    std::int32_t snrVolumeId = 0;
    char userName[1024] = {};
    char password[2048] = {};
    char folder[1024] = {};
    std::int32_t deviceAccessType = 0;
};

// One device. The entry owns its controller array (new[]; null when the
// device has none); the release operation of the response frees it, and so
// does the entry's destructor when it is still set.
struct MMDeviceInfo {
    std::int32_t deviceId = 0;
    char deviceName[128] = {};
    std::int32_t deviceValue1 = 0;
    std::int32_t deviceValue2 = 0;
    std::int32_t deviceValue3 = 0;
    std::int32_t deviceValue4 = 0;
    std::int32_t deviceValue5 = 0;
    std::int32_t deviceValue6 = 0;
    std::int32_t deviceValue7 = 0;
    std::int32_t deviceValue8 = 0;
    std::int32_t deviceValue9 = 0;
    std::int32_t deviceValue10 = 0;
    std::int32_t numControllers = 0;
    MMDeviceControllerMsg* controllers = nullptr;
    std::int32_t deviceValue11 = 0;

    MMDeviceInfo() = default;
    ~MMDeviceInfo() { delete[] controllers; }
    MMDeviceInfo(const MMDeviceInfo&) = delete;
    MMDeviceInfo& operator=(const MMDeviceInfo&) = delete;
};

class ZQMMDBDeviceInfo : public ZQMMDBbase {
public:
    ZQMMDBDeviceInfo();
    ~ZQMMDBDeviceInfo() override;

    // Every device with its controllers into the configuration listing (pair
    // numDevices/deviceList).
    int getdeviceList70(MMGetInfoForLDConfig70Resp& resp);
};
