/// \file
/// Storage devices and their device controllers: the device lists (release
/// 5.9, current, configuration listing), the mounted state of the controller
/// of an SNR volume and whether an SNR partition or volume is in use.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "sys/ZqString.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

class DBtran;
struct MMGetInfoForLDConfig70Resp;

/// One device controller of a device entry. The password is wiped when the
/// entry goes.
struct MMDeviceControllerMsg {
    ZQ_LIST_ARRAY_ALLOCATION
    std::int32_t deviceControllerId = 0;
    std::int32_t clientId = 0;
    std::int32_t activeOrCredentialId = 0;
    std::int32_t deviceControllerEnabled = 0;
    std::int32_t snrVolumeId = 0;
    char userName[1024] = {};
    char password[2048] = {};
    char folder[1024] = {};
    std::int32_t deviceAccessType = 0;

    MMDeviceControllerMsg() = default;
    ~MMDeviceControllerMsg() { zqWipe(password, sizeof password); }
    MMDeviceControllerMsg(const MMDeviceControllerMsg&) = delete;
    MMDeviceControllerMsg& operator=(const MMDeviceControllerMsg&) = delete;
};

/// One device. The entry owns its controller array (new[]; null when the
/// device has none); the release operation of the response frees it, and so
/// does the entry's destructor when it is still set.
struct MMDeviceInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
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

/// Release-5.9 shapes: the controller's third field is always its active flag;
/// no access type, no number 11.
struct Rel59MMDeviceController {
    ZQ_LIST_ARRAY_ALLOCATION
    std::int32_t deviceControllerId = 0;
    std::int32_t clientId = 0;
    std::int32_t deviceControllerActive = 0;
    std::int32_t deviceControllerEnabled = 0;
    std::int32_t snrVolumeId = 0;
    char userName[1024] = {};
    char password[2048] = {};
    char folder[1024] = {};

    Rel59MMDeviceController() = default;
    ~Rel59MMDeviceController() { zqWipe(password, sizeof password); }
    Rel59MMDeviceController(const Rel59MMDeviceController&) = delete;
    Rel59MMDeviceController& operator=(const Rel59MMDeviceController&) = delete;
};

struct Rel59MMDeviceInfo {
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
    Rel59MMDeviceController* controllers = nullptr;

    Rel59MMDeviceInfo() = default;
    ~Rel59MMDeviceInfo() { delete[] controllers; }
    Rel59MMDeviceInfo(const Rel59MMDeviceInfo&) = delete;
    Rel59MMDeviceInfo& operator=(const Rel59MMDeviceInfo&) = delete;
};

/// Device lists. The response owns its device array (new[]);
/// ZQMMDBDeviceInfo::freeGetDeviceList releases it with every controller
/// array.
struct MMGetDeviceListResp {
    MMSResponseHdr respHdr;
    std::int32_t numDevices = 0;
    MMDeviceInfo* deviceList = nullptr;
};

struct Rel59MMGetDeviceListResp {
    MMSResponseHdr respHdr;
    std::int32_t numDevices = 0;
    Rel59MMDeviceInfo* deviceList = nullptr;
};

/// Storage devices and their device controllers.
class ZQMMDBDeviceInfo : public ZQMMDBbase {
public:
    ZQMMDBDeviceInfo();
    ~ZQMMDBDeviceInfo() override;

    ///@{
    /// Every device with its controllers, by device id. 0; -1 with the error
    /// in this object (105 when an array cannot be allocated). The response is
    /// cleared first. After a failure the devices read so far stay in the
    /// response (count 0) for freeGetDeviceList.
    int getdeviceList(MMGetDeviceListResp& resp);
    int getdeviceList(Rel59MMGetDeviceListResp& resp);
    ///@}
    ///@{
    /// Releases every controller array and the device array; count 0,
    /// pointers null; harmless twice. The header's error text is not touched.
    void freeGetDeviceList(MMGetDeviceListResp& resp);
    void freeGetDeviceList(Rel59MMGetDeviceListResp& resp);
    ///@}

    /// Every device with its controllers into the configuration listing (pair
    /// numDevices/deviceList); a controller with a credential association
    /// shows its credential id in place of its active flag. No device: the
    /// pair stays as it was.
    int getdeviceList70(MMGetInfoForLDConfig70Resp& resp);

    ///@{
    /// Marks the controllers of SNR volume snrVolumeId mounted (2) or not
    /// mounted (0); the table's result.
    int activateControllerBySNRVolId(int snrVolumeId, DBtran* tran);
    int deactivateControllerBySNRVolId(int snrVolumeId, DBtran* tran);
    ///@}

    ///@{
    /// Whether a device carries SNR partition snrPartitionId / a controller
    /// carries SNR volume snrVolumeId. 0 with the answer (none found: false,
    /// with the table's error in this object); -1 with the answer true (in
    /// use) when the database cannot be read.
    int isSNRPartitionBeingUsed(int snrPartitionId, bool& used);
    int isSNRVolumeBeingUsed(int snrVolumeId, bool& used);
    ///@}
};

ZQMMDB_API_END
