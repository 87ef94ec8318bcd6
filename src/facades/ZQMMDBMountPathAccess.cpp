// Mount path facade: mount path access for a data mover (getMountPathInfo2).
//
// Failures return -1 at once; what was set before stays in the response for
// freeMountPathInfoResp2. The error holder then holds the failing table
// object's code and text, except after a failed allocation and after the two
// failures of choosing a device controller without a host, which leave it as
// it was (possibly with the code of a failed GUID lookup). A composed path
// whose parts cannot be handed to a data mover fails with
// MM_MOUNTPATH_ERR_UNSAFE_TEXT.
#include "facades/ZQMMDBMountPath.h"

#include "Db/Proc/MMS2GetListOfAccessibleDeviceControllersByDeviceId.h"
#include "ZQMMDBMountPathText.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMCenteraInfoDB.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMDeviceControllerDB.h"
#include "tables/MMDeviceDB.h"
#include "tables/MMLibraryDB.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMediaSideDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMMiscDB.h"
#include "tables/MMMountPathDB.h"
#include "tables/MMVolumeDB.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace zqmountpath;

namespace {

// Domain id used when the request carries no GUID and after a failed GUID lookup; the volume and
// mount path lookups below take it as their CCId.
constexpr int kLocalKelVaneId = 2;
// Category passed to every DebugMM trace of this file.
constexpr char kTraceCategory[] = "MNTPATH ";
// Configuration setting read in step 2. A failed read counts as 1, so the transform runs; a stored
// value of 0 or less turns it off.
constexpr char kTransformSetting[] = "MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH";

// Folder and account of the device controller through which the host
// reaches the device; the password is wiped when the call ends.
struct ControllerAccess {
    // The buffers start zeroed. A ControllerAccess that never gets take() yields an empty folder
    // and empty credentials.
    char userName[1025] = {};
    char userPassword[2049] = {};
    char folder[1025] = {};

    ControllerAccess() = default;
    // Runs on every way out of getMountPathInfo2, each early return included, so the password
    // copied by take() never outlives the call.
    ~ControllerAccess() { zqWipe(userPassword, sizeof userPassword); }
    // Copying is deleted so the password sits in one buffer only, the one the destructor wipes.
    ControllerAccess(const ControllerAccess&) = delete;
    ControllerAccess& operator=(const ControllerAccess&) = delete;

    // Overwrites all three buffers. It is called once per request, either from the host's own
    // controller row or from the first suitable listed controller.
    void take(const char* user, const char* password, const char* path)
    {
        zqstrcpy(userName, user);
        zqstrcpy(userPassword, password);
        zqstrcpy(folder, path);
    }
};

} // namespace

// The mount path is chosen by volume when req.volumeId > 0, otherwise by req.mountPathId. Returns
// 0 or -1. It may overwrite req.clientId with the host of the controller it picks itself.
int ZQMMDBMountPath::getMountPathInfo2(MMGetMountPathInfoReq2& req, MMGetMountPathInfoResp2& resp)
{
    static const char kTag[] = "ZQMMDBMountPath::getMountPathInfo2";
    MMSMountpathInfo& info = resp.mountPathInfo;

    // 1. Deployment domain of the ids.
    int kelVaneId = kLocalKelVaneId;
    // A failed GUID lookup is not fatal. zqTableFailed copies the table's code and writes the
    // line, but its -1 is dropped and the call goes on with the local id.
    if (req.kelVaneGUID != nullptr) {
        MMMiscDB miscDb(m_debug);
        APP_KelVane_t kelVane;
        if (miscDb.getKelVaneInfoByGUID(req.kelVaneGUID, kelVane, nullptr) != 0) {
            zqTableFailed(*this, m_debug, miscDb, kTag,
                          ":%s:%d: Failed to get KelVane information for GUID [%s] due to error [%d, %s]. Defaulting "
                          "to 2.",
                          ZQ_FILE, __LINE__, req.kelVaneGUID);
            kelVaneId = kLocalKelVaneId;
        } else {
            kelVaneId = kelVane.id;
        }
        // Traced for both outcomes, so the log shows which domain id the lookups below used.
        m_debug.DebugMM(1, 0, kTraceCategory, -1, -1, "Using ID [%d] for KelVane GUID [%s].", kelVaneId,
                        req.kelVaneGUID);
    }

    // 2. Local mount path.
    MMMountPath_t row;
    MMMountPathDB mountPathDb(m_debug);
    int mountPathId = 0;
    // A volume id wins over a mount path id when the request sets both.
    if (req.volumeId > 0) {
        MMVolumeDB volumeDb(m_debug);
        MMVolume_t volume;
        // The request's volume id is resolved within the kelVaneId domain to the volume's local
        // row.
        if (volumeDb.getInfoByOrigVolAndCCId(req.volumeId, kelVaneId, volume, nullptr) != 0)
            return zqTableFailed(*this, m_debug, volumeDb, kTag,
                                 ":%s:%d: Failed to get info for volume [%d], CCId [%d]due to error [%d, %s].", ZQ_FILE,
                                 __LINE__, req.volumeId, kelVaneId);

        int transform = 0;
        MMConfigsDB configsDb(m_debug);
        // Example: the setting is missing, so the read fails and transform becomes 1.
        // transformMountPathIdForAvailSpace then picks the mount path instead of CurrMountPathId.
        if (configsDb.getConfigParamValue(kTransformSetting, transform, nullptr) != 0)
            transform = 1;
        if (transform > 0) {
            // Outputs of transformMountPathIdForAvailSpace. newMountPathId becomes the mount path
            // used from here on; freeSpaceMB is only traced.
            int previous = 0;
            int newMountPathId = 0;
            long long freeSpaceMB = 0;
            // The volume row just read names the volume by its local id.
            if (volumeDb.transformMountPathIdForAvailSpace(volume.VolumeId, previous, newMountPathId, freeSpaceMB,
                                                           nullptr) != 0)
                return zqTableFailed(
                    *this, m_debug, volumeDb, kTag,
                    ":%s:%d: Failed to check and set MP Id for volume [%d] for volume space PhysSizeMB "
                    "[%d], LogSizeMB [%d], oldMPId [%d]. due to error [%d, %s].",
                    ZQ_FILE, __LINE__, req.volumeId, volume.PhysicalBytesMB, volume.LogicalBytesMB,
                    volume.CurrMountPathId);

            m_debug.DebugMM(1, 0, kTraceCategory, -1, -1,
                            "Volume [%d] - PhysSizeMB [%d], LogicalSizeMB [%d], OldCurrMPId [%d], Use NewCurrMPId "
                            "[%d], FreeSpaceMB [%lld].",
                            volume.VolumeId, volume.PhysicalBytesMB, volume.LogicalBytesMB, volume.CurrMountPathId,
                            newMountPathId, freeSpaceMB);
            mountPathId = newMountPathId;
        } else {
            m_debug.DebugMM(1, 0, kTraceCategory, -1, -1,
                            "Not performing transform MountPath for Volume [%d], so use MP [%d].", req.volumeId,
                            volume.CurrMountPathId);
            // Without the transform, the volume stays on the mount path its row already names.
            mountPathId = volume.CurrMountPathId;
        }
        // Both volume branches end by reading the mount path row by its local id.
        if (mountPathDb.getInfo(mountPathId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path for Id [%d], due to error [%d, %s].",
                                 ZQ_FILE, __LINE__, mountPathId);

    } else if (req.mountPathId > 0) {
        // The request's mount path id is resolved within the kelVaneId domain.
        if (mountPathDb.getInfoByOrigMPIdAndCCId(req.mountPathId, kelVaneId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path for MP[%d], CCId [%d] due to error %d, "
                                 "string: %s",
                                 ZQ_FILE, __LINE__, req.mountPathId, kelVaneId);

        // Every later lookup uses this local id, not the request's id.
        mountPathId = row.MountPathId;
    }

    // 3. Medium and library.
    MMMediaDB mediaDb(m_debug);
    MMMedia_t media;
    // The medium on the mount path supplies the library id, the media id and the media type for
    // the writer default.
    if (mediaDb.getInfoByMountPathId(mountPathId, media, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, mediaDb, kTag,
            ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media table "
            "due to error %d, string: %s",
            ZQ_FILE, __LINE__, mountPathId);

    MMLibraryDB libraryDb(m_debug);
    MMLibrary_t library;
    // Needed only to check that the medium's library exists; info.libraryId is taken from the
    // medium, not from this row.
    if (libraryDb.getInfo(media.LibraryId, library, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, libraryDb, kTag,
            ":%s:%d: Failed to Get library Info for Library[%d], Mount Path %d. Unable to retrieve Library "
            "Info from Media table due to error %d, string: %s",
            ZQ_FILE, __LINE__, media.LibraryId, mountPathId);

    // 4. Common fields; a mount path of type 0 or 1 carries its own path and
    // credentials.
    info.sizeOfValidData = 0;
    info.mountPathId = mountPathId;
    info.mediaId = media.MediaId;
    info.mediaSideId = row.MediaSideId;
    // These two types get the row's own name and credentials now. A false result from
    // storeElementTexts ends the call with -1; texts already stored stay for
    // freeMountPathInfoResp2.
    if (row.MountPathTypeId == 0 || row.MountPathTypeId == 1) {
        if (!storeElementTexts(m_debug, kTag, info, row.MountPathName, row.UserName, row.UserPassword, kRowTextsFailed))
            return -1;
    }
    info.libraryId = media.LibraryId;
    info.flags = row.IsEnabled;
    // The reader count is not taken from the row. Like maxReaders and maxReadersAndWriters below,
    // it is reported as -1.
    info.numReaders = -1;
    info.numWriters = row.NumberOfWriters;
    info.isOffline = row.IsOffline;
    info.offlineReason = row.OfflineReason;
    info.spaceReservedMB = row.MagneticSpaceRsrvInMB;
    info.maxDataToWriteMB = row.MaxDataToWriteMB;
    info.attribute = row.Attribute;

    // 5. Writer limits.
    if (row.MaxConcurrentWriters == -1) {
        // A row value of -1 defers to the media type. Example: row -1 with a type default of 5
        // gives maxWriters 5; row 3 gives 3 without reading the type.
        MMMediaTypeDB mediaTypeDb(m_debug);
        MMMediaType_t mediaType;
        if (mediaTypeDb.getInfo(media.MediaTypeId, mediaType, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, mediaTypeDb, kTag,
                ":%s:%d: Failed to Get mediatype Info for MediaType[%d], Mount Path [%d], due to error %d, "
                "string: %s",
                ZQ_FILE, __LINE__, media.MediaTypeId, mountPathId);

        info.maxWriters = mediaType.DefaultMaxConcurrentWriters;
    } else {
        info.maxWriters = row.MaxConcurrentWriters;
    }
    info.maxReaders = -1;
    info.maxReadersAndWriters = -1;

    // 6. Media side.
    MMMediaSideDB mediaSideDb(m_debug);
    MMMediaSide_t mediaSide;
    // Read by the row's MediaSideId. The side's counter supplies availSpace.
    if (mediaSideDb.getInfo(row.MediaSideId, mediaSide, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, mediaSideDb, kTag,
            ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Side Info from MediaSide "
            "table due to error %d, string: %s",
            ZQ_FILE, __LINE__, row.MountPathId);

    info.availSpace = low32(mediaSide.sideCounter4);
    info.mountPathType = row.MountPathTypeId;

    // 7. By mount path type.
    if (row.MountPathTypeId == 1) {
        // Type 1 ends here. The foreign agent is the Centera id, and the name and credentials stay
        // those stored from the row in step 4.
        MMCenteraInfoDB centeraDb(m_debug);
        MMCenteraInfo_t centera;
        if (centeraDb.getInfoByMountPath(mountPathId, centera, nullptr) != 0)
            return zqTableFailed(*this, m_debug, centeraDb, kTag,
                                 ":%s:%d: Failed to Get Centera Info for Mount Path [%d], due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, mountPathId);

        info.foreignAgentId = centera.CenteraId;
        return 0;
    }
    // Types for which onStorageDevice is false end here with what has been set so far and no
    // device lookup.
    if (!onStorageDevice(row.MountPathTypeId))
        return 0;

    // 8. Device access.
    MMDeviceDB deviceDb(m_debug);
    MMDevice_t device;
    // The device on the mount path gives foreignAgentId and is the key for choosing a controller.
    if (deviceDb.getInfoByMountPath(mountPathId, device, nullptr) != 0)
        return zqTableFailed(*this, m_debug, deviceDb, kTag,
                             ":%s:%d: Failed to Get device Info for Mount Path [%d], due to error %d, string: %s",
                             ZQ_FILE, __LINE__, mountPathId);

    info.foreignAgentId = device.deviceId;

    ControllerAccess access;
    // With a host given, its own controller for this device is required. Without one, the device's
    // list is searched and the found controller's host becomes the host.
    if (req.clientId > 0) {
        MMDeviceControllerDB controllerDb(m_debug);
        MMDeviceController_t controller;
        if (controllerDb.getInfoByHstAndDeviceId(req.clientId, device.deviceId, controller, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, controllerDb, kTag,
                ":%s:%d: Failed to Get deviceCtrl Info for Client[%d], deviceId [%d], Mount Path [%d], due "
                "to error %d, string: %s",
                ZQ_FILE, __LINE__, req.clientId, device.deviceId, mountPathId);

        access.take(controller.userName, controller.userPassword, controller.folder);
    } else {
        // The first enabled, accessible controller of the device; reading
        // stops at it.
        MMS2GetListOfAccessibleDeviceControllersByDeviceId controllers(nullptr);
        MMS2GetListOfAccessibleDeviceControllersByDeviceId_t* found = nullptr;
        // Example: rows (accessible 1, enabled 0), then (1, 1). The second row is taken and the
        // loop stops. If no row fits, the end of rows (100) leads to the "unable to find" branch.
        // A failed setValues skips the loop with rc non-zero.
        int rc = controllers.setValues(device.deviceId);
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
        // Any fetch result other than 0 or 100 is a failure. Neither this branch nor the next sets
        // the error holder. Both wipe the statement's row buffer, which may hold the password of
        // the last row read.
        if (found == nullptr && rc != 0 && rc != 100) {
            zqWipe(controllers.getDataPtr()->o_userPassword, sizeof controllers.getDataPtr()->o_userPassword);
            m_debug.Error(kTag, ":%s:%d: Failed to get device controller info  for Device %d ", ZQ_FILE, __LINE__,
                          device.deviceId);
            return -1;
        }
        if (found == nullptr) {
            zqWipe(controllers.getDataPtr()->o_userPassword, sizeof controllers.getDataPtr()->o_userPassword);
            m_debug.Error(kTag, ":%s:%d: Unable to find enabled, accessible device controller . for Device %d ",
                          ZQ_FILE, __LINE__, device.deviceId);
            return -1;
        }
        // found points into the statement's row buffer. The credentials are copied out first, then
        // the buffer's password is wiped, so it lives only in access.
        access.take(found->o_userName, found->o_userPassword, found->o_folder);
        zqWipe(found->o_userPassword, sizeof found->o_userPassword);
        // Written back into the request. Both the client lookup and the SIM lookup below use the
        // chosen host.
        req.clientId = found->o_clientId;
    }

    MMMiscDB miscDb(m_debug);
    APP_Client_t client;
    if (miscDb.getClientInfo(req.clientId, client, nullptr) != 0)
        return zqTableFailed(*this, m_debug, miscDb, kTag,
                             ":%s:%d: Failed to get APP_Client info for host id = %d : %d:%s, ", ZQ_FILE, __LINE__,
                             req.clientId);

    SimOperatingSystem_t system;
    // The host's operating-system row decides the separator put between folder and name.
    if (miscDb.getSimInfo(req.clientId, system, nullptr) != 0)
        return zqTableFailed(*this, m_debug, miscDb, kTag,
                             ":%s:%d: Failed to get SIM info for clientId = %d due to error [%d:%s].", ZQ_FILE,
                             __LINE__, req.clientId);

    // 8.5 The path as the host sees it: the controller's folder, the host's
    // separator unless the folder already ends in one, the mount path name.
    releaseText(info.mountPathName, false);
    // The folder is checked before the name, so when both fail the message names the folder.
    const char* unsafePart = unsafePathPart(access.folder) ? "device controller folder"
        : unsafePathPart(row.MountPathName)                ? "mount path name"
                                                           : nullptr;
    if (unsafePart != nullptr) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Mount path [%d]: the %s holds \"|\", \"##\" or a \"..\" segment and cannot be handed to a "
                      "data mover",
                      mountPathId, unsafePart);
        setError(MM_MOUNTPATH_ERR_UNSAFE_TEXT, text);
        // Not a database failure, so the database-error flag is cleared while the unsafe-text code
        // is set.
        m_bDBError = false;
        m_debug.Error(kTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
        return -1;
    }
    // Examples: folder "D:\mp" on a host that is not Unix gives "D:\mp\" plus the name. Folder
    // "/mnt/" gives "/mnt/" plus the name, with no doubled separator. An empty folder makes last
    // '\0', so the path starts with the separator.
    std::string path = access.folder;
    const char last = path.empty() ? '\0' : path.back();
    if (last != '/' && last != '\\')
        path += miscDb.isUnixOS(system) ? '/' : '\\';
    path += row.MountPathName;

    // 8.6 Path and the controller's credentials into the response.
    static const char* const kControllerTextsFailed[3] = {"Failed to allocate Memory  for Mount Path 1.",
                                                          "Failed to allocate Memory for User Name ",
                                                          "Failed to allocate Memory for User Password "};
    // On false, -1 is returned with the texts stored so far left for freeMountPathInfoResp2.
    // Either way, access's password is wiped when the call returns.
    if (!storeElementTexts(m_debug, kTag, info, path.c_str(), access.userName, access.userPassword,
                           kControllerTextsFailed))
        return -1;
    return 0;
}

// Releases whatever getMountPathInfo2 stored in mountPathInfo, plus the response header's status.
// This serves after success and after a -1 alike, since failures leave partial texts in place.
void ZQMMDBMountPath::freeMountPathInfoResp2(MMGetMountPathInfoResp2& resp)
{
    deleteMountPathInfo(resp.mountPathInfo);
    freeResponseStatus(resp.hdr);
}
