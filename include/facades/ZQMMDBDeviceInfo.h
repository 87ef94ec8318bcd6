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

class DBtran;                      // db/DBtable.h
struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

/// One device controller of a device entry. The password is wiped when the
/// entry goes.
struct MMDeviceControllerMsg {
    ZQ_LIST_ARRAY_ALLOCATION
    std::int32_t deviceControllerId = 0; ///< id of the device controller
    std::int32_t clientId = 0;           ///< the host (client id) that reaches the device
    /// the controller's active flag; in the configuration listing the credential id of its
    /// credential association, when it has one
    std::int32_t activeOrCredentialId = 0;
    std::int32_t deviceControllerEnabled = 0; ///< the controller's enabled flag
    std::int32_t snrVolumeId = 0;             ///< SNR volume the controller carries
    char userName[1024] = {};                 ///< account the host uses on the device
    char password[2048] = {};                 ///< that account's password, as stored (a secret)
    char folder[1024] = {};                   ///< folder the host uses on the device
    std::int32_t deviceAccessType = 0;        ///< the controller's access type

    /// Numbers 0, texts empty.
    MMDeviceControllerMsg() = default;
    /// Wipes the password.
    ~MMDeviceControllerMsg() { zqWipe(password, sizeof password); }
    ///@{
    /// Not copyable: the entry holds a password.
    MMDeviceControllerMsg(const MMDeviceControllerMsg&) = delete;
    MMDeviceControllerMsg& operator=(const MMDeviceControllerMsg&) = delete;
    ///@}
};

/// One device. The entry owns its controller array (new[]; null when the
/// device has none); the release operation of the response frees it, and so
/// does the entry's destructor when it is still set.
struct MMDeviceInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t deviceId = 0; ///< id of the device
    char deviceName[128] = {}; ///< the device's name
    ///@{
    /// Numbers of the device row: deviceValueN carries the row's number N as
    /// it is (deviceValue3 in the configuration listing: the row's number
    /// 18); deviceValue4 is not written.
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
    ///@}
    std::int32_t numControllers = 0;              ///< entries of controllers
    MMDeviceControllerMsg* controllers = nullptr; ///< the device's controllers
    std::int32_t deviceValue11 = 0;               ///< the device row's number 12

    /// Numbers 0, no controllers.
    MMDeviceInfo() = default;
    /// Frees the controller array when it is still set.
    ~MMDeviceInfo() { delete[] controllers; }
    ///@{
    /// Not copyable: the entry owns its controllers.
    MMDeviceInfo(const MMDeviceInfo&) = delete;
    MMDeviceInfo& operator=(const MMDeviceInfo&) = delete;
    ///@}
};

/// Release-5.9 shape of a device controller: the third field is always its
/// active flag; no access type. The password is wiped when the entry goes.
struct Rel59MMDeviceController {
    ZQ_LIST_ARRAY_ALLOCATION
    std::int32_t deviceControllerId = 0;      ///< id of the device controller
    std::int32_t clientId = 0;                ///< the host (client id) that reaches the device
    std::int32_t deviceControllerActive = 0;  ///< the controller's active flag
    std::int32_t deviceControllerEnabled = 0; ///< the controller's enabled flag
    std::int32_t snrVolumeId = 0;             ///< SNR volume the controller carries
    char userName[1024] = {};                 ///< account the host uses on the device
    char password[2048] = {};                 ///< that account's password, as stored (a secret)
    char folder[1024] = {};                   ///< folder the host uses on the device

    /// Numbers 0, texts empty.
    Rel59MMDeviceController() = default;
    /// Wipes the password.
    ~Rel59MMDeviceController() { zqWipe(password, sizeof password); }
    ///@{
    /// Not copyable: the entry holds a password.
    Rel59MMDeviceController(const Rel59MMDeviceController&) = delete;
    Rel59MMDeviceController& operator=(const Rel59MMDeviceController&) = delete;
    ///@}
};

/// Release-5.9 shape of a device: no number 11. The entry owns its controller
/// array (new[]; null when the device has none), as MMDeviceInfo does.
struct Rel59MMDeviceInfo {
    std::int32_t deviceId = 0; ///< id of the device
    char deviceName[128] = {}; ///< the device's name
    ///@{
    /// Numbers of the device row: deviceValueN carries the row's number N as
    /// it is (deviceValue3 in the configuration listing: the row's number
    /// 18); deviceValue4 is not written.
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
    ///@}
    std::int32_t numControllers = 0;                ///< entries of controllers
    Rel59MMDeviceController* controllers = nullptr; ///< the device's controllers

    /// Numbers 0, no controllers.
    Rel59MMDeviceInfo() = default;
    /// Frees the controller array when it is still set.
    ~Rel59MMDeviceInfo() { delete[] controllers; }
    ///@{
    /// Not copyable: the entry owns its controllers.
    Rel59MMDeviceInfo(const Rel59MMDeviceInfo&) = delete;
    Rel59MMDeviceInfo& operator=(const Rel59MMDeviceInfo&) = delete;
    ///@}
};

/// Device list of ZQMMDBDeviceInfo::getdeviceList. The response owns its
/// device array (new[]); ZQMMDBDeviceInfo::freeGetDeviceList releases it
/// with every controller array.
struct MMGetDeviceListResp {
    /// Cleared by the list read (an error text an earlier call left freed
    /// first); the release leaves it.
    MMSResponseHdr respHdr;
    std::int32_t numDevices = 0;        ///< entries of deviceList, set once the list is whole
    MMDeviceInfo* deviceList = nullptr; ///< one entry per device
};

/// Release-5.9 device list, owned and released as MMGetDeviceListResp.
struct Rel59MMGetDeviceListResp {
    /// Cleared by the list read (an error text an earlier call left freed
    /// first); the release leaves it.
    MMSResponseHdr respHdr;
    std::int32_t numDevices = 0;             ///< entries of deviceList, set once the list is whole
    Rel59MMDeviceInfo* deviceList = nullptr; ///< one entry per device
};

/// Storage devices and their device controllers.
class ZQMMDBDeviceInfo : public ZQMMDBbase {
public:
    ZQMMDBDeviceInfo();
    ~ZQMMDBDeviceInfo() override;

    ///@{
    /// Every device with its controllers, by device id (controllers by their
    /// id), in one read transaction. 0 (no device: count 0, no array); -1 with
    /// the failing table's code and text in this object (105 when an array
    /// cannot be allocated). The response is cleared first. After a failure
    /// the devices read so far stay in the response (count 0) for
    /// freeGetDeviceList.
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
    /// pair stays as it was. 0; -1 with the failing table's code and text,
    /// 259 with the database-error flag when a credential cannot be read
    /// (the credentials of the listed controllers are read in one statement,
    /// and its failure fails the list even where no controller needed one),
    /// or 105; the array then stays in the pair (count 0) for the listing's
    /// release.
    int getdeviceList70(MMGetInfoForLDConfig70Resp& resp);

    ///@{
    /// Marks the controllers of SNR volume snrVolumeId mounted (2) or not
    /// mounted (0), on tran (null: none). The table's result: 0, or -1 (also
    /// when no controller carries the volume) with the controller table's
    /// code and text in this object.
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
