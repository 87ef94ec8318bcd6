#include "facades/ZQMMDBDeviceInfo.h"

#include "db/ZqReadScope.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "services/CredentialMgrHelper.h"
#include "sys/ZqString.h"
#include "tables/drives/MMDeviceControllerDB.h"
#include "tables/drives/MMDeviceDB.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr int kControllerMounted = 2;
constexpr int kControllerNotMounted = 0;

constexpr char kTagList[] = "ZQMMDBDeviceInfo::getdeviceList";
constexpr char kTagList70[] = "ZQMMDBDeviceInfo::getdeviceList70";

// The three shapes of the list. Controller fills the third field of a
// controller entry: the active flag, or (listing) the credential id.
enum class Shape { Rel59, Current, Listing };

void fillController(const MMDeviceController_t& row, MMDeviceControllerMsg& entry, int third)
{
    entry.deviceControllerId = row.deviceControllerId;
    entry.clientId = row.clientId;
    entry.activeOrCredentialId = third;
    entry.deviceControllerEnabled = row.deviceControllerEnabled;
    entry.snrVolumeId = row.SNRVolumeId;
    zqstrcpy(entry.userName, row.userName);
    zqstrcpy(entry.password, row.userPassword);
    zqstrcpy(entry.folder, row.folder);
    entry.deviceAccessType = row.DeviceAccessType;
}

void fillController(const MMDeviceController_t& row, Rel59MMDeviceController& entry, int third)
{
    entry.deviceControllerId = row.deviceControllerId;
    entry.clientId = row.clientId;
    entry.deviceControllerActive = third;
    entry.deviceControllerEnabled = row.deviceControllerEnabled;
    entry.snrVolumeId = row.SNRVolumeId;
    zqstrcpy(entry.userName, row.userName);
    zqstrcpy(entry.password, row.userPassword);
    zqstrcpy(entry.folder, row.folder);
}

template <class Entry> void fillDeviceCommon(const MMDevice_t& row, Entry& entry)
{
    entry.deviceId = row.deviceId;
    zqstrcpy(entry.deviceName, row.deviceName);
    entry.deviceValue1 = row.deviceNumber1;
    entry.deviceValue2 = row.deviceNumber2;
    entry.deviceValue3 = row.deviceNumber3;
    entry.deviceValue5 = row.deviceNumber5;
    entry.deviceValue6 = row.deviceNumber6;
    entry.deviceValue7 = row.deviceNumber7;
    entry.deviceValue8 = row.deviceNumber8;
    entry.deviceValue9 = row.deviceNumber9;
    entry.deviceValue10 = row.deviceNumber10;
}

void fillDevice(const MMDevice_t& row, Rel59MMDeviceInfo& entry, Shape) { fillDeviceCommon(row, entry); }

void fillDevice(const MMDevice_t& row, MMDeviceInfo& entry, Shape shape)
{
    fillDeviceCommon(row, entry);
    if (shape == Shape::Listing)
        entry.deviceValue3 = row.deviceNumber18;
    entry.deviceValue11 = row.deviceNumber12;
}

template <class Entry> void releaseDevices(std::int32_t& count, Entry*& list)
{
    if (list == nullptr)
        return;
    // The entries' destructors release their controller arrays.
    delete[] list;
    list = nullptr;
    count = 0;
}

} // namespace

ZQMMDBDeviceInfo::ZQMMDBDeviceInfo() = default;

ZQMMDBDeviceInfo::~ZQMMDBDeviceInfo() = default;

// What the entries take of a device and of a controller.
static const MMColumns& deviceColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const MMDevice_t*>(nullptr)),
                                   {"deviceId", "deviceName", "deviceNumber1", "deviceNumber2", "deviceNumber3",
                                    "deviceNumber5", "deviceNumber6", "deviceNumber7", "deviceNumber8", "deviceNumber9",
                                    "deviceNumber10", "deviceNumber12", "deviceNumber18"});
    return columns;
}

static const MMColumns& controllerColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const MMDeviceController_t*>(nullptr)),
                                   {"deviceControllerId", "deviceId", "clientId", "deviceControllerActive",
                                    "deviceControllerEnabled", "SNRVolumeId", "userName", "userPassword", "folder",
                                    "DeviceAccessType", "credentialAssocId"});
    return columns;
}

namespace {

// What one read of the device list carries from step to step. The devices
// are kept with what their entries take only; the controllers of every
// device come in one statement, by device and controller id, and wait in
// pending until their device is filled.
template <class Device> struct DeviceListRead {
    DeviceListRead(MMDebug& d, MMS2BaseError& e, Shape s)
        : debug(d), error(e), shape(s), tag(s == Shape::Listing ? kTagList70 : kTagList), devices(d), controllers(d),
          deviceRows(deviceColumns())
    { }
    // The listing's credential id of a controller association.
    struct Credential {
        int entityId;
        int credentialId;
    };
    MMDebug& debug;
    MMS2BaseError& error;
    const Shape shape;
    const char* const tag;
    MMDeviceDB devices;
    MMDeviceControllerDB controllers;
    CredentialMgrHelper credentials;
    MMPackedRows<MMDevice_t> deviceRows;
    int numDevices = 0;
    Device* entries = nullptr;
    std::vector<long long> deviceIds;
    std::vector<std::unique_ptr<MMDeviceController_t>> pending; // rows wipe their passwords when they go
    int numPending = 0;
    int next = 0;                                            // the device filled next
    MMDevice_t device;                                       // the device in turn
    std::unordered_map<long long, Credential> credentialIds; // by association id
    int credentialsRc = 0;
    std::string credentialsText;
};

} // namespace

// The devices, with what their entries take. -1 with the device table's
// error and the error line.
template <class Device> static int deviceListReadDevices(DeviceListRead<Device>& r)
{
    if (r.devices.getList(r.deviceRows, nullptr) != 0) {
        zqPassError(r.error, r.devices);
        r.debug.Error(r.tag, ":%s:%d:Unable get List of devices due to error %s:%d\n", ZQ_FILE, __LINE__,
                      r.error.m_errorString, r.error.m_errorCode);
        return -1;
    }
    return 0;
}

// A credential (what) the listing could not read (rc, the credential
// helper's code and failure text): 259 with the database-error flag, busy or
// not opened as the read's own code tells (the read may have run before the
// controllers' read, so the thread's last failure is no longer its own). -1.
static int deviceListCredentialFailed(MMS2BaseError& error, const char* what, int rc, const char* failure)
{
    char text[MMS2_ERROR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Unable to get %s (error %d: %s)", what, rc, failure);
    error.setError(MM_ERR_DATABASE, text);
    error.m_bDBError = true;
    if (zqdb::isBusyCode(rc))
        zqMarkBusy(error);
    zqMarkOpenFailure(error);
    return -1;
}

// The listing's credential ids of the controllers, read for all devices in
// one statement before the controllers; a failed read is kept (code and
// text) for the first controller that needs a credential.
template <class Device> static void deviceListReadCredentials(DeviceListRead<Device>& r)
{
    using Credential = typename DeviceListRead<Device>::Credential;
    r.credentialsRc = r.credentials.getDeviceControllerCredentials(
        r.deviceIds, ZQ_CRED_ENTITY_DEVICE_CONTROLLER,
        [&](int assocId, int entityId, int credentialId) {
            r.credentialIds.emplace(assocId, Credential {entityId, credentialId});
        },
        nullptr);
    if (r.credentialsRc != 0)
        r.credentialsText = r.credentials.getLastErrorText();
}

// The third field of a controller entry: its active flag, or in the listing
// the credential id of its association. A controller whose association the
// credential read does not give is looked up alone, so it fails exactly as
// on its own. -1 with code 259 and the database-error flag.
template <class Device>
static int deviceListControllerThird(DeviceListRead<Device>& r, const MMDeviceController_t& ctrl, int& third)
{
    third = ctrl.deviceControllerActive;
    if (r.shape != Shape::Listing || ctrl.credentialAssocId < 1)
        return 0;
    int credentialId = 0;
    const auto found = r.credentialIds.find(ctrl.credentialAssocId);
    int rc = 0;
    const char* failure = r.credentialsText.c_str();
    if (r.credentialsRc != 0)
        rc = r.credentialsRc;
    else if (found != r.credentialIds.end() && found->second.entityId == ctrl.deviceControllerId)
        credentialId = found->second.credentialId;
    else {
        rc = r.credentials.getCredentialIdFromAssocIdForEntity(
            ctrl.credentialAssocId, credentialId, ctrl.deviceControllerId, ZQ_CRED_ENTITY_DEVICE_CONTROLLER, nullptr);
        failure = r.credentials.getLastErrorText();
    }
    if (rc != 0) {
        char what[64];
        std::snprintf(what, sizeof what, "the credential of device controller %d", ctrl.deviceControllerId);
        return deviceListCredentialFailed(r.error, what, rc, failure);
    }
    third = credentialId;
    return 0;
}

// Fills device next with the controllers pending. -1 with the error set
// (no memory, or a credential not had).
template <class Device> static int deviceListFillNext(DeviceListRead<Device>& r)
{
    r.deviceRows.get(r.next, r.device);
    Device& entry = r.entries[r.next];
    const int numControllers = r.numPending;
    r.numPending = 0;
    ++r.next;
    if (numControllers > 0) {
        using Controller = std::remove_pointer_t<decltype(entry.controllers)>;
        entry.controllers = new (std::nothrow) Controller[numControllers];
        if (entry.controllers == nullptr) {
            r.error.setError(MM_ERR_NO_MEMORY, "no memory for the controllers of a device");
            return -1;
        }
        entry.numControllers = numControllers;
        for (int j = 0; j < numControllers; ++j) {
            const MMDeviceController_t& ctrl = *r.pending[static_cast<std::size_t>(j)];
            int third = 0;
            if (deviceListControllerThird(r, ctrl, third) != 0)
                return -1;
            fillController(ctrl, entry.controllers[j], third);
        }
    }
    fillDevice(r.device, entry, r.shape);
    return 0;
}

// The controllers of every device in one statement; they meet the devices
// (read by id) as they arrive, and each device is filled once its
// controllers are in. A read that failed fails the device whose controllers
// it was reading (the controller table's error and the error line).
template <class Device> static int deviceListReadControllers(DeviceListRead<Device>& r)
{
    const ZqRowLayout& layout = controllerColumns().layout();
    constexpr int kStopped = 1;
    int rc = 0;
    try {
        r.deviceIds.reserve(static_cast<std::size_t>(r.numDevices));
        for (int i = 0; i < r.numDevices; ++i) {
            r.deviceRows.get(i, r.device);
            r.deviceIds.push_back(r.device.deviceId);
        }
        if (r.shape == Shape::Listing)
            deviceListReadCredentials(r);
        rc = r.controllers.getListByDeviceIds(r.deviceIds, controllerColumns(), [&](const MMDeviceController_t& ctrl) {
            while (r.next < r.numDevices && r.deviceIds[static_cast<std::size_t>(r.next)] < ctrl.deviceId)
                if (deviceListFillNext(r) != 0)
                    return kStopped;
            if (r.next >= r.numDevices || r.deviceIds[static_cast<std::size_t>(r.next)] != ctrl.deviceId)
                return 0;
            if (static_cast<std::size_t>(r.numPending) == r.pending.size())
                r.pending.emplace_back(new MMDeviceController_t);
            mmMoveRowFields(layout, r.pending[static_cast<std::size_t>(r.numPending)].get(),
                            const_cast<MMDeviceController_t*>(&ctrl));
            ++r.numPending;
            return 0;
        });
    } catch (const std::bad_alloc&) {
        r.error.setError(MM_ERR_NO_MEMORY, "no memory for the controllers of the devices");
        return -1;
    }
    if (rc == kStopped)
        return -1;
    if (rc != 0) {
        r.deviceRows.get(r.next < r.numDevices ? r.next : r.numDevices - 1, r.device);
        zqPassError(r.error, r.controllers);
        r.debug.Error(r.tag, ":%s:%d:Unable get List of DeviceController for device <%s>due to error %s:%d\n", ZQ_FILE,
                      __LINE__, r.device.deviceName, r.error.m_errorString, r.error.m_errorCode);
        return -1;
    }
    return 0;
}

// The shared list procedure. The array goes into slot as soon as it is
// allocated; count is set at the end. Count's type differs between the
// responses, hence the template.
template <class Device, class Count>
static int readDeviceList(MMDebug& debug, MMS2BaseError& error, Shape shape, Device*& slot, Count& countOut)
{
    ZqReadScope reads; // one snapshot for the devices and their controllers
    DeviceListRead<Device> r(debug, error, shape);
    if (deviceListReadDevices(r) != 0)
        return -1;
    r.numDevices = r.deviceRows.size();
    if (r.numDevices < 1)
        return 0; // no device at all

    r.entries = new (std::nothrow) Device[r.numDevices];
    if (r.entries == nullptr) {
        error.setError(MM_ERR_NO_MEMORY, "no memory for the device list");
        return -1;
    }
    slot = r.entries;

    if (deviceListReadControllers(r) != 0)
        return -1;
    while (r.next < r.numDevices)
        if (deviceListFillNext(r) != 0)
            return -1;
    // A credential read that failed fails the listing even when no
    // controller needed what it would have given.
    if (r.credentialsRc != 0)
        return deviceListCredentialFailed(error, "the credentials of the device controllers", r.credentialsRc,
                                          r.credentialsText.c_str());
    countOut = static_cast<Count>(r.numDevices);
    return 0;
}

int ZQMMDBDeviceInfo::getdeviceList(MMGetDeviceListResp& resp)
{
    freeResponseStatus(resp.respHdr); // an error text an earlier call left
    resp.respHdr = MMSResponseHdr();
    resp.numDevices = 0;
    resp.deviceList = nullptr;
    return readDeviceList(m_debug, *this, Shape::Current, resp.deviceList, resp.numDevices);
}

int ZQMMDBDeviceInfo::getdeviceList(Rel59MMGetDeviceListResp& resp)
{
    freeResponseStatus(resp.respHdr); // an error text an earlier call left
    resp.respHdr = MMSResponseHdr();
    resp.numDevices = 0;
    resp.deviceList = nullptr;
    return readDeviceList(m_debug, *this, Shape::Rel59, resp.deviceList, resp.numDevices);
}

int ZQMMDBDeviceInfo::getdeviceList70(MMGetInfoForLDConfig70Resp& resp)
{
    return readDeviceList(m_debug, *this, Shape::Listing, resp.deviceList, resp.numDevices);
}

void ZQMMDBDeviceInfo::freeGetDeviceList(MMGetDeviceListResp& resp)
{
    releaseDevices(resp.numDevices, resp.deviceList);
}

void ZQMMDBDeviceInfo::freeGetDeviceList(Rel59MMGetDeviceListResp& resp)
{
    releaseDevices(resp.numDevices, resp.deviceList);
}

int ZQMMDBDeviceInfo::activateControllerBySNRVolId(int snrVolumeId, DBtran* tran)
{
    MMDeviceControllerDB controllers(m_debug);
    return zqTableResult(*this, controllers,
                         controllers.setDeviceMountedBySNRVolumeId(snrVolumeId, kControllerMounted, tran));
}

int ZQMMDBDeviceInfo::deactivateControllerBySNRVolId(int snrVolumeId, DBtran* tran)
{
    MMDeviceControllerDB controllers(m_debug);
    return zqTableResult(*this, controllers,
                         controllers.setDeviceMountedBySNRVolumeId(snrVolumeId, kControllerNotMounted, tran));
}

int ZQMMDBDeviceInfo::isSNRPartitionBeingUsed(int snrPartitionId, bool& used)
{
    used = false;
    MMDeviceDB devices(m_debug);
    MMDevice_t row;
    if (devices.getInfoBySNRPartitionId(snrPartitionId, row, nullptr) == 0) {
        used = true;
        return 0;
    }
    zqPassError(*this, devices);
    // Not found is a plain "not in use". A database failure must not read as
    // one: the answer is then "in use", so a caller that looks only at it
    // does not hand out a partition it could not check.
    if (devices.getDBError() == MM_DB_NO_ROW)
        return 0;
    used = true;
    return -1;
}

int ZQMMDBDeviceInfo::isSNRVolumeBeingUsed(int snrVolumeId, bool& used)
{
    used = false;
    MMDeviceControllerDB controllers(m_debug);
    MMDeviceController_t row;
    if (controllers.getInfoBySnrVolId(snrVolumeId, row, nullptr) == 0) {
        used = true;
        return 0;
    }
    zqPassError(*this, controllers);
    if (controllers.getDBError() == MM_DB_NO_ROW)
        return 0;
    used = true; // as for partitions: unchecked is not "not in use"
    return -1;
}
