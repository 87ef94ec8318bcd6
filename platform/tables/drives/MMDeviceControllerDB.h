/// \file
/// Device controllers (table MMDeviceController): one host (client) reaching a
/// storage device, with the folder and account it uses there. Operations are
/// added as the facades need them.
#pragma once

#include "Db/Platform/MMDeviceController.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the device controllers (MMDeviceController): how a host
/// reaches a storage device. Results as MMTableBase says: 0, or -1 with the
/// error kept here (getDBError() 100 for no row).
class MMDeviceControllerDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDeviceControllerDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The controller through which host clientId reaches device deviceId
    /// (the lowest controller id when there are several).
    int getInfoByHstAndDeviceId(int clientId, int deviceId, MMDeviceController_t& row, DBtran* tran = nullptr);

    // ---- controller by id, preferred controller (media description) ----

    /// The controller with this id.
    int getInfo(int deviceControllerId, MMDeviceController_t& row, DBtran* tran = nullptr);
    /// The first controller of device deviceId (lowest controller id) whose
    /// access type has any bit of accessType set (8: the device's preferred
    /// controller).
    int getDevCtrlInfoByAccessType(int deviceId, int accessType, MMDeviceController_t& row, DBtran* tran = nullptr);

    // ---- controllers of a device, SNR volumes ----

    /// The controllers of device deviceId, by controller id (none: -1,
    /// getDBError() 100).
    int getListByDeviceId(int deviceId, MMDeviceController_t*& list, int& count, DBtran* tran = nullptr);
    /// The controllers of these devices, in one read by device and controller
    /// id, each handed to each in turn (a result other than 0 stops the read
    /// and is returned). None is no failure.
    int getListByDeviceIds(const std::vector<long long>& deviceIds,
                           const std::function<int(const MMDeviceController_t&)>& each, DBtran* tran = nullptr);
    /// The same, reading only the columns of columns (of MMDeviceController;
    /// else -1, code 103); each gets rows whose other fields are empty.
    int getListByDeviceIds(const std::vector<long long>& deviceIds, const MMColumns& columns,
                           const std::function<int(const MMDeviceController_t&)>& each, DBtran* tran = nullptr);
    /// Sets the mounted state (deviceMounted) of the controllers of SNR volume
    /// snrVolumeId to mounted (2 mounted, 0 not mounted), in one statement; no
    /// such controller: no row.
    int setDeviceMountedBySNRVolumeId(int snrVolumeId, int mounted, DBtran* tran = nullptr);
    /// The controller of SNR volume snrVolumeId (the lowest controller id
    /// when several carry it).
    int getInfoBySnrVolId(int snrVolumeId, MMDeviceController_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
