// Mount path facade: mount path access for a data mover (getMountPathInfo2).
//
// Failures return -1 at once; what was set before stays in the response for
// freeMountPathInfoResp2. The error holder then holds the failing table
// object's code and text (259 when the list of accessible controllers cannot
// be read), 105 after a failed allocation, 261 when a call without a host
// finds no enabled, accessible controller. A composed path whose parts
// cannot be handed to a data mover fails with MM_MOUNTPATH_ERR_UNSAFE_TEXT.
#include "facades/ZQMMDBMountPath.h"

#include "Db/Proc/MMS2GetListOfAccessibleDeviceControllersByDeviceId.h"
#include "ZQMMDBMountPathText.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMMiscDB.h"
#include "tables/MMVolumeDB.h"
#include "tables/drives/MMCenteraInfoDB.h"
#include "tables/drives/MMDeviceControllerDB.h"
#include "tables/drives/MMDeviceDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/media/MMMediaSideDB.h"
#include "tables/media/MMMountPathDB.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace zqmountpath;

namespace {

constexpr char kTraceCategory[] = "MNTPATH ";
constexpr char kTransformSetting[] = "MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH";
constexpr char kAccessTag[] = "ZQMMDBMountPath::getMountPathInfo2";

// No enabled, accessible controller of the device: a record the call needs
// was not found.
constexpr int kErrNoController = 261;

} // namespace

// Folder and account of the device controller through which the host
// reaches the device; the password is wiped when the call ends.
struct ZQMMDB_INTERNAL ZQMMDBMountPath::ControllerAccess {
    char userName[1025] = {};
    char userPassword[2049] = {};
    char folder[1025] = {};

    ControllerAccess() = default;
    ~ControllerAccess() { zqWipe(userPassword, sizeof userPassword); }
    ControllerAccess(const ControllerAccess&) = delete;
    ControllerAccess& operator=(const ControllerAccess&) = delete;

    void take(const char* user, const char* password, const char* path)
    {
        zqstrcpy(userName, user);
        zqstrcpy(userPassword, password);
        zqstrcpy(folder, path);
    }
};

int ZQMMDBMountPath::getMountPathInfo2(MMGetMountPathInfoReq2& req, MMGetMountPathInfoResp2& resp)
{
    MMSMountpathInfo& info = resp.mountPathInfo;
    int kelVaneId = MM_LOCAL_KELVANE_ID;
    if (accessKelVaneId(req.kelVaneGUID, kelVaneId) != 0)
        return -1;
    MMMountPath_t row;
    int mountPathId = 0;
    if (accessReadMountPath(req, kelVaneId, row, mountPathId) != 0)
        return -1;
    MMMedia_t media;
    if (accessReadMedium(mountPathId, media) != 0)
        return -1;
    // 4.-6. Common fields (a mount path of type 0 or 1 carries its own path
    // and credentials), writer limits and the media side.
    const bool ownTexts = row.MountPathTypeId == 0 || row.MountPathTypeId == 1;
    const int filled = fillMountPathElement(
        kAccessTag, mountPathId, row, media, ownTexts, info, [&](const MMS2BaseError& mediaTypeDb) {
            return zqTableFailed(*this, m_debug, mediaTypeDb, kAccessTag,
                                 ":%s:%d: Failed to Get mediatype Info for MediaType[%d], Mount "
                                 "Path [%d], due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, media.MediaTypeId, mountPathId);
        });
    if (filled != 0)
        return -1;
    // 7. By mount path type.
    if (row.MountPathTypeId == 1)
        return accessReadCentera(mountPathId, info);
    if (!onStorageDevice(row.MountPathTypeId))
        return 0;
    // 8. Device access.
    MMDevice_t device;
    if (accessReadDevice(mountPathId, device) != 0)
        return -1;
    info.foreignAgentId = device.deviceId;
    ControllerAccess access;
    if (accessChooseController(req, device.deviceId, mountPathId, access) != 0)
        return -1;
    return accessStoreDevicePath(req.clientId, mountPathId, row, access, info);
}

// 1. Deployment domain of the ids: the GUID's, or 2 for none and for a GUID
// that is not found (its lookup's code and text stay in the error holder);
// a lookup that fails on the database fails the call.
int ZQMMDBMountPath::accessKelVaneId(const char* kelVaneGUID, int& kelVaneId)
{
    kelVaneId = MM_LOCAL_KELVANE_ID;
    if (kelVaneGUID == nullptr)
        return 0;
    MMMiscDB miscDb(m_debug);
    APP_KelVane_t kelVane;
    if (miscDb.getKelVaneInfoByGUID(kelVaneGUID, kelVane, nullptr) != 0) {
        if (tableCallBroke(miscDb))
            return zqTableFailed(*this, m_debug, miscDb, kAccessTag,
                                 ":%s:%d: Failed to get KelVane information for GUID [%s] due to error [%d, %s].",
                                 ZQ_FILE, __LINE__, kelVaneGUID);
        zqTableFailed(*this, m_debug, miscDb, kAccessTag,
                      ":%s:%d: Failed to get KelVane information for GUID [%s] due to error [%d, %s]. Defaulting to 2.",
                      ZQ_FILE, __LINE__, kelVaneGUID);
    } else {
        kelVaneId = kelVane.id;
    }
    m_debug.DebugMM(3, 0, kTraceCategory, -1, -1, "Using ID [%d] for KelVane GUID [%s].", kelVaneId, kelVaneGUID);
    return 0;
}

// 2. Local mount path: the volume's current one (moved to the one with the
// most room when the setting asks for it), or the one of the given id.
int ZQMMDBMountPath::accessReadMountPath(const MMGetMountPathInfoReq2& req, int kelVaneId, MMMountPath_t& row,
                                         int& mountPathId)
{
    MMMountPathDB mountPathDb(m_debug);
    if (req.volumeId > 0) {
        MMVolumeDB volumeDb(m_debug);
        MMVolume_t volume;
        if (volumeDb.getInfoByOrigVolAndCCId(req.volumeId, kelVaneId, volume, nullptr) != 0)
            return zqTableFailed(*this, m_debug, volumeDb, kAccessTag,
                                 ":%s:%d: Failed to get info for volume [%d], CCId [%d]due to error [%d, %s].", ZQ_FILE,
                                 __LINE__, req.volumeId, kelVaneId);

        // A setting that is not there counts as 1; one that cannot be read
        // fails the call rather than move the volume unasked.
        int transform = 0;
        MMConfigsDB configsDb(m_debug);
        if (configsDb.getConfigParamValue(kTransformSetting, transform, nullptr) != 0) {
            if (tableCallBroke(configsDb))
                return zqTableFailed(*this, m_debug, configsDb, kAccessTag,
                                     ":%s:%d: Failed to read the setting %s for volume [%d] due to error [%d, %s].",
                                     ZQ_FILE, __LINE__, kTransformSetting, req.volumeId);
            transform = 1;
        }
        if (transform > 0) {
            int previous = 0;
            int newMountPathId = 0;
            long long freeSpaceMB = 0;
            // The volume row just read names the volume by its local id.
            if (volumeDb.transformMountPathIdForAvailSpace(volume.VolumeId, previous, newMountPathId, freeSpaceMB,
                                                           nullptr) != 0)
                return zqTableFailed(*this, m_debug, volumeDb, kAccessTag,
                                     ":%s:%d: Failed to check and set MP Id for volume [%d] for volume space "
                                     "PhysSizeMB [%d], LogSizeMB [%d], oldMPId [%d]. due to error [%d, %s].",
                                     ZQ_FILE, __LINE__, req.volumeId, volume.PhysicalBytesMB, volume.LogicalBytesMB,
                                     volume.CurrMountPathId);

            m_debug.DebugMM(3, 0, kTraceCategory, -1, -1,
                            "Volume [%d] - PhysSizeMB [%d], LogicalSizeMB [%d], OldCurrMPId [%d], Use NewCurrMPId "
                            "[%d], FreeSpaceMB [%lld].",
                            volume.VolumeId, volume.PhysicalBytesMB, volume.LogicalBytesMB, volume.CurrMountPathId,
                            newMountPathId, freeSpaceMB);
            mountPathId = newMountPathId;
        } else {
            m_debug.DebugMM(1, 0, kTraceCategory, -1, -1,
                            "Not performing transform MountPath for Volume [%d], so use MP [%d].", req.volumeId,
                            volume.CurrMountPathId);
            mountPathId = volume.CurrMountPathId;
        }
        if (mountPathDb.getInfo(mountPathId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kAccessTag,
                                 ":%s:%d: Failed to Get Info for Mount Path for Id [%d], due to error [%d, %s].",
                                 ZQ_FILE, __LINE__, mountPathId);
    } else if (req.mountPathId > 0) {
        if (mountPathDb.getInfoByOrigMPIdAndCCId(req.mountPathId, kelVaneId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kAccessTag,
                                 ":%s:%d: Failed to Get Info for Mount Path for MP[%d], CCId [%d] due to error %d, "
                                 "string: %s",
                                 ZQ_FILE, __LINE__, req.mountPathId, kelVaneId);
        mountPathId = row.MountPathId;
    }
    return 0;
}

// 3. Medium and library.
int ZQMMDBMountPath::accessReadMedium(int mountPathId, MMMedia_t& media)
{
    MMMediaDB mediaDb(m_debug);
    if (mediaDb.getInfoByMountPathId(mountPathId, media, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mediaDb, kAccessTag,
                             ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media "
                             "table due to error %d, string: %s",
                             ZQ_FILE, __LINE__, mountPathId);
    MMLibraryDB libraryDb(m_debug);
    MMLibrary_t library;
    if (libraryDb.getInfo(media.LibraryId, library, nullptr) != 0)
        return zqTableFailed(*this, m_debug, libraryDb, kAccessTag,
                             ":%s:%d: Failed to Get library Info for Library[%d], Mount Path %d. Unable to retrieve "
                             "Library Info from Media table due to error %d, string: %s",
                             ZQ_FILE, __LINE__, media.LibraryId, mountPathId);
    return 0;
}

// 7. A content-addressed store's mount path: its store.
int ZQMMDBMountPath::accessReadCentera(int mountPathId, MMSMountpathInfo& info)
{
    MMCenteraInfoDB centeraDb(m_debug);
    MMCenteraInfo_t centera;
    if (centeraDb.getInfoByMountPath(mountPathId, centera, nullptr) != 0)
        return zqTableFailed(*this, m_debug, centeraDb, kAccessTag,
                             ":%s:%d: Failed to Get Centera Info for Mount Path [%d], due to error %d, string: %s",
                             ZQ_FILE, __LINE__, mountPathId);
    info.foreignAgentId = centera.CenteraId;
    return 0;
}

// 8. The device of the mount path.
int ZQMMDBMountPath::accessReadDevice(int mountPathId, MMDevice_t& device)
{
    MMDeviceDB deviceDb(m_debug);
    if (deviceDb.getInfoByMountPath(mountPathId, device, nullptr) != 0)
        return zqTableFailed(*this, m_debug, deviceDb, kAccessTag,
                             ":%s:%d: Failed to Get device Info for Mount Path [%d], due to error %d, string: %s",
                             ZQ_FILE, __LINE__, mountPathId);
    return 0;
}

// 8. The controller through which the host reaches the device: the host's
// own, or without a host the first enabled, accessible one (reading stops at
// it; its host goes into req.clientId).
int ZQMMDBMountPath::accessChooseController(MMGetMountPathInfoReq2& req, int deviceId, int mountPathId,
                                            ControllerAccess& access)
{
    if (req.clientId > 0) {
        MMDeviceControllerDB controllerDb(m_debug);
        MMDeviceController_t controller;
        if (controllerDb.getInfoByHstAndDeviceId(req.clientId, deviceId, controller, nullptr) != 0)
            return zqTableFailed(*this, m_debug, controllerDb, kAccessTag,
                                 ":%s:%d: Failed to Get deviceCtrl Info for Client[%d], deviceId [%d], Mount Path "
                                 "[%d], due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, req.clientId, deviceId, mountPathId);
        access.take(controller.userName, controller.userPassword, controller.folder);
        return 0;
    }
    MMS2GetListOfAccessibleDeviceControllersByDeviceId controllers(nullptr);
    MMS2GetListOfAccessibleDeviceControllersByDeviceId_t* found = nullptr;
    int rc = controllers.setValues(deviceId);
    int rowCounter = 0;
    while (rc == 0) {
        rc = getNextRow(&controllers, &rowCounter);
        if (rc != 0)
            break;
        MMS2GetListOfAccessibleDeviceControllersByDeviceId_t* candidate = controllers.getDataPtr();
        if (candidate->o_deviceAccessible == 1 && candidate->o_deviceControllerEnabled == 1) {
            found = candidate;
            break;
        }
    }
    if (found == nullptr && rc != 0 && rc != MM_DB_NO_ROW) {
        zqWipe(controllers.getDataPtr()->o_userPassword, sizeof controllers.getDataPtr()->o_userPassword);
        return procedureFailed(*this, m_debug, kAccessTag, ZQ_FILE, __LINE__, "device controllers of device", deviceId,
                               rc, controllers.getErrorStr(rc));
    }
    if (found == nullptr) {
        zqWipe(controllers.getDataPtr()->o_userPassword, sizeof controllers.getDataPtr()->o_userPassword);
        char detail[128];
        std::snprintf(detail, sizeof detail, "no enabled, accessible device controller of device [%d]", deviceId);
        zqSetCode(*this, kErrNoController, false, detail);
        m_debug.Error(kAccessTag, ":%s:%d: Unable to find enabled, accessible device controller . for Device %d ",
                      ZQ_FILE, __LINE__, deviceId);
        return -1;
    }
    access.take(found->o_userName, found->o_userPassword, found->o_folder);
    zqWipe(found->o_userPassword, sizeof found->o_userPassword);
    req.clientId = found->o_clientId;
    return 0;
}

// 8.5, 8.6 The path as the host sees it (the controller's folder, the host's
// separator unless the folder already ends in one, the mount path name) and
// the controller's credentials, into the response.
int ZQMMDBMountPath::accessStoreDevicePath(int clientId, int mountPathId, const MMMountPath_t& row,
                                           const ControllerAccess& access, MMSMountpathInfo& info)
{
    MMMiscDB miscDb(m_debug);
    APP_Client_t client;
    if (miscDb.getClientInfo(clientId, client, nullptr) != 0)
        return zqTableFailed(*this, m_debug, miscDb, kAccessTag,
                             ":%s:%d: Failed to get APP_Client info for host id = %d : %d:%s, ", ZQ_FILE, __LINE__,
                             clientId);
    SimOperatingSystem_t system;
    if (miscDb.getSimInfo(clientId, system, nullptr) != 0)
        return zqTableFailed(*this, m_debug, miscDb, kAccessTag,
                             ":%s:%d: Failed to get SIM info for clientId = %d due to error [%d:%s].", ZQ_FILE,
                             __LINE__, clientId);

    releaseText(info.mountPathName, false);
    const char* unsafePart = nullptr;
    if (zqUnsafePathPart(access.folder, ZqPartRule::DeviceText) != nullptr)
        unsafePart = "device controller folder";
    else if (zqUnsafePathPart(row.MountPathName, ZqPartRule::DeviceText) != nullptr)
        unsafePart = "mount path name";
    if (unsafePart != nullptr) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Mount path [%d]: the %s holds \"|\", \"##\" or a \"..\" segment and cannot be handed to a "
                      "data mover",
                      mountPathId, unsafePart);
        setError(MM_MOUNTPATH_ERR_UNSAFE_TEXT, text);
        m_bDBError = false;
        m_debug.Error(kAccessTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
        return -1;
    }
    std::string path = access.folder;
    const char last = path.empty() ? '\0' : path.back();
    if (last != '/' && last != '\\')
        path += miscDb.isUnixOS(system) ? '/' : '\\';
    path += row.MountPathName;

    static const char* const kControllerTextsFailed[3] = {"Failed to allocate Memory  for Mount Path 1.",
                                                          "Failed to allocate Memory for User Name ",
                                                          "Failed to allocate Memory for User Password "};
    if (!storeElementTexts(*this, m_debug, kAccessTag, info, path.c_str(), access.userName, access.userPassword,
                           kControllerTextsFailed))
        return -1;
    return 0;
}

void ZQMMDBMountPath::freeMountPathInfoResp2(MMGetMountPathInfoResp2& resp)
{
    deleteMountPathInfo(resp.mountPathInfo);
    freeResponseStatus(resp.hdr);
}
