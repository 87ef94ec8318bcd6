// Media facade: its construction, and the description of a medium for a data
// mover (getMediaInfoForDM and its steps: the procedure row, the store's
// block size, the path or device access text, the credentials, the key).
#include "facades/ZQMMDBMediaInfo.h"

#include "Db/Proc/MMGetStorageAcceleratorCredentials.h"
#include "Db/Proc/MMS2FillMediaInfoForDM.h"
#include "db/ZqDatabase.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/media/ZqDataMoverText.h"
#include "services/ArMgrDBInterface.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMDeviceControllerDB.h"
#include "tables/drives/MMDeviceDB.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <new>
#include <string>

namespace {

// ---- Media description for a data mover: fixed values ----

const char kDmTag[] = "ZQMMDBMediaInfo::getMediaInfoForDM";
// Tag of the level-3 load-balancing trace lines written by dmClusterPeers; error lines use kDmTag
// instead.
const char kDmTraceTag[] = "getMediaInfoForDM";

// Only this media type gets a path, credentials and the store's block size; other types get just
// the row's values and dmFinish's results.
constexpr int kDiskMediaType = 10001;
// An omlVersion of this value makes dmComposePath write the older Vol_<volumeId> path whatever the
// mount path type.
constexpr int kOmlVersion1 = 1;

// Mount path types.
constexpr int kMountPathNoPath1 = 2;
// With kMountPathNoPath1, a type for which dmComposePath succeeds and leaves volumePath as it was.
constexpr int kMountPathNoPath2 = 6;
// This and the next two types route the path through a device controller: dmReadAccessController,
// then dmComposeDevicePath.
constexpr int kMountPathDevice1 = 4;
constexpr int kMountPathDevice2 = 5;
constexpr int kMountPathDevice3 = 7;

// Device access type bits of a device controller.
constexpr int kAccessPreferred = 8;
// IP is tested before FC, so a controller with both bits gets the IP| prefix.
constexpr int kAccessIP = 16;
constexpr int kAccessFC = 32;
// Any of these bits makes dmComposeDevicePath write the delimited access text instead of a plain
// folder path.
constexpr int kAccessTransports = 176; // IP | FC | iSCSI (128)

// Bit of the row's mountPathAttributes that replaces the preferred host name by the cluster's peer
// list.
constexpr int kMountPathClusterAttribute = 64;

const char kPathSeparator[] = "/";
// Folder between the mount path and the volume folder in current paths; kVolumeFolderV1, with
// other letter case, is used only for omlVersion 1.
const char kVolumeFolder[] = "ZQ_MAGNETIC";
const char kVolumeFolderV1[] = "ZQ_Magnetic";
// Separates the fields of the device access text; kPeerDelimiter follows every peer, and its two
// characters are the +2 charged per peer in dmClusterPeers.
const char kFieldDelimiter[] = "|";
const char kPeerDelimiter[] = "##";

// Characters of volumePath without its terminator.
constexpr int kVolumePathMax = static_cast<int>(sizeof(REL100MMMediaInfoForDM::volumePath)) - 1;
// Characters of the device text that are not name parts: the four field
// delimiters and three path separators, and the volume folder name.
constexpr int kDeviceTextFixed = 7 + 11;

std::string decimal(int value)
{
    // Sixteen bytes hold any 32-bit value: -2147483648 is 11 characters plus the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

// Copies a credential into a response field after clearing all of it.
template <std::size_t N> void replaceCredential(char (&field)[N], const char* value)
{
    // Clearing the whole array first leaves no tail of an earlier, longer credential behind the
    // new terminator; callers check the length against N - 1 before calling.
    zqWipe(field, N);
    zqstrcpy(field, value);
}

} // namespace

ZQMMDBMediaInfo::ZQMMDBMediaInfo() = default;

ZQMMDBMediaInfo::~ZQMMDBMediaInfo() = default;

// ---------------------------------------------------------------- media description for a data mover

int ZQMMDBMediaInfo::getMediaInfoForDM(int volumeId, const char* mediaAgentName, REL100MMMediaInfoForDM& resp,
                                       MMOtherRetArgsForMediaInfo& otherArgs, int flags)
{
    // Steps run in a fixed order: the row is read and copied first because later steps read
    // resp.mediaType, omlVersion, mountPathTypeId and volCClip back from resp. Any failing step
    // returns -1 at once, leaving resp partly filled and otherArgs untouched; 0 comes only from
    // dmFinish.
    MMS2FillMediaInfoForDM proc(nullptr);
    if (dmReadRow(volumeId, flags, proc) != 0)
        return -1;
    // row refers to proc's own data, so it is valid only while proc lives, which is to the end of
    // this method.
    const MMS2FillMediaInfoForDM_t& row = *proc.getDataPtr();
    dmCopyRow(volumeId, row, resp);
    // 3. Only disk media get a path, credentials and the store's block size.
    if (resp.mediaType == kDiskMediaType) {
        // Set by dmComposePath when a named media agent reached the mount path's device through a
        // storage accelerator or its own controller; stays false on every other route.
        bool agentCredentials = false;
        // The block size is read before the path, so a failed store lookup stops the call before
        // any credential is written.
        if (dmStoreBlockSize(row, resp) != 0 ||
            dmComposePath(volumeId, mediaAgentName, row, resp, agentCredentials) != 0)
            return -1;
        // 4. The mount path's stored credentials, unless a named media agent
        // got those through which it reaches the mount path's device.
        if (!agentCredentials &&
            dmStoreCredentials(volumeId, "mount path", resp.mountPathId, row.o_mountPathUserName,
                               row.o_mountPathPassword, resp) != 0)
            return -1;
    }
    // Also reached for non-disk media, whose volumePath, credentials and siBlockSizeKB stay as the
    // caller passed them.
    return dmFinish(volumeId, row, resp, otherArgs);
}

int ZQMMDBMediaInfo::dmStoreCredentials(int volumeId, const char* owner, int ownerId, const char* userName,
                                        const char* password, REL100MMMediaInfoForDM& resp)
{
    // A credential cut to its field would be a wrong one: it is handed out
    // whole or not at all.
    const char* field = nullptr;
    // The user name is measured first; if it overflows, the password is not measured, and length
    // and room then describe the user name in the message.
    std::size_t length = std::strlen(userName);
    // One byte of each field is kept for the terminator: for a 64-byte field, 63 characters fit
    // and 64 are refused.
    std::size_t room = sizeof resp.mountPathUserName - 1;
    if (length > room) {
        field = "user name";
    } else {
        length = std::strlen(password);
        room = sizeof resp.mountPathPassword - 1;
        if (length > room)
            field = "password";
    }
    if (field == nullptr) {
        // Both are written only after both fit, so the response never pairs a new user name with
        // an old password.
        replaceCredential(resp.mountPathUserName, userName);
        replaceCredential(resp.mountPathPassword, password);
        return 0;
    }
    // On refusal both fields are cleared, so no earlier credential stays in the response beside
    // the error.
    zqWipe(resp.mountPathUserName, sizeof resp.mountPathUserName);
    zqWipe(resp.mountPathPassword, sizeof resp.mountPathPassword);
    char detail[256];
    std::snprintf(detail, sizeof detail,
                  "the %s of %s [%d] for volume [%d] has %zu characters, more than the %zu of the response's field",
                  field, owner, ownerId, volumeId, length, room);
    // The message gives only character counts, never the credential text itself.
    zqSetCode(*this, ZQDB_ERR_OUT_OF_RANGE, true, detail);
    m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, __LINE__, m_errorString);
    return -1;
}

// Records a refusal as a bad-argument error rather than a database one (m_bDBError false) and logs
// it with the caller's line; it always returns -1, so callers return its result directly.
int ZQMMDBMediaInfo::dmRefuse(int volumeId, int line, const char* what, const char* value, const char* reason)
{
    char text[MMS2_ERROR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Refused to compose the path of volume [%d]: the %s [%s] holds %s", volumeId, what,
                  value, reason);
    setError(MM_ERR_BAD_ARGUMENT, text);
    m_bDBError = false;
    m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, line, text);
    return -1;
}

int ZQMMDBMediaInfo::dmCheckPart(int volumeId, int line, const char* what, const char* value, bool deviceText)
{
    // zqUnsafePathPart gives null for an acceptable part, else a reason text; the DeviceText rule
    // is chosen for parts placed in the delimited access text, the Path rule for plain folder
    // paths.
    const char* reason = zqUnsafePathPart(value, deviceText ? ZqPartRule::DeviceText : ZqPartRule::Path);
    return reason == nullptr ? 0 : dmRefuse(volumeId, line, what, value, reason);
}

int ZQMMDBMediaInfo::dmStorePath(int volumeId, int line, const std::string& path, REL100MMMediaInfoForDM& resp)
{
    // kVolumePathMax excludes the terminator, so a path of exactly that length still fits; a
    // longer one is refused rather than cut, and volumePath keeps its earlier contents.
    if (path.size() <= static_cast<std::size_t>(kVolumePathMax)) {
        zqstrcpy(resp.volumePath, path.c_str());
        return 0;
    }
    char text[MMS2_ERROR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Refused to compose the path of volume [%d]: %zu characters do not fit in %d",
                  volumeId, path.size(), kVolumePathMax);
    setError(MM_ERR_BAD_ARGUMENT, text);
    m_bDBError = false;
    m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, line, text);
    return -1;
}

// 1. The procedure row.
int ZQMMDBMediaInfo::dmReadRow(int volumeId, int flags, MMS2FillMediaInfoForDM& proc)
{
    // rc holds the code of whichever step failed first; getOneRow runs only if setValues
    // succeeded.
    int rc = proc.setValues(volumeId, flags);
    if (rc == 0)
        rc = getOneRow(&proc);
    if (rc == 0)
        return 0;
    char text[MMS2_ERROR_TEXT_SIZE];
    // A null diagnostic is printed as an empty string.
    const char* diagnostic = proc.getErrorStr(rc);
    std::snprintf(text, sizeof text, "Failed to get media information for volume [%d], due to error %d, string %s",
                  volumeId, rc, diagnostic ? diagnostic : "");
    setError(MM_ERR_DATABASE, text);
    // Unlike the refusals, this failure is flagged as a database error.
    m_bDBError = true;
    zqMarkCodeCause(*this);
    m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
    return -1;
}

// 2. The row's values.
void ZQMMDBMediaInfo::dmCopyRow(int volumeId, const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp)
{
    resp.mediaId = row.o_mediaID;
    zqstrcpy(resp.barCode, row.o_barCode);
    zqstrcpy(resp.uniqueId, row.o_uniqueID);
    resp.mediaType = row.o_mediaType;
    resp.numberOfSides = row.o_numberOfSides;
    resp.sideId = row.o_sideId;
    zqstrcpy(resp.sideName, row.o_sideName);
    // Valid when the row says so or when the volume still has active files: o_isOmlValid 0 with 3
    // active files gives 1.
    resp.isOmlValid = (row.o_isOmlValid != 0 || row.o_NumActiveFiles > 0) ? 1 : 0;
    resp.volumeId = volumeId;
    resp.freeBytes = row.o_FreeBytes;
    resp.attributes = row.o_attributes;
    resp.spareGroupId = row.o_spareGroupId;
    resp.libraryId = row.o_libraryID;
    resp.lastBackupTime = row.o_lastBackupTime;
    resp.creationTime = row.o_creationTime;
    resp.overWriteJobId = row.o_OverWriteJobId;
    resp.omlVersion = row.o_omlVersion;
    resp.kelVaneNumber = row.o_kelVaneNumber;
    zqstrcpy(resp.exportLocation, row.o_exportLocation);
    resp.isWormMedia = row.o_isWormMedia;
    resp.mediaGroupId = row.o_mediaGroupID;
    resp.volBlockSize = row.o_volBlockSize;
    resp.lastFileMarker = row.o_lastFileMarker;
    resp.numActiveFiles = row.o_NumActiveFiles;
    resp.isHardwareCompressed = row.o_IsHardwareCompressed;
    resp.chunkSizeMB = row.o_ChunkSizeMB;
    resp.mountPathId = row.o_mountPathID;
    resp.mountPathHostId = row.o_mountPathHostId;
    resp.mountPathTypeId = row.o_MountPathTypeId;
    resp.mountPathReserveSpaceMB = row.o_mountPathReserveSpaceMB;
    resp.mountPathMaxDataToWriteMB = row.o_mountPathMaxDataToWriteMB;
    resp.mountPathAttributes = row.o_mountPathAttributes;
    resp.reserveParam2 = row.o_reserveParam2;
    // An o_reserveParam1 of 7 gives ",MEDIAKELVANEID=7,"; snprintf cuts the text to the field and
    // always terminates it.
    std::snprintf(resp.mediaKelVaneText, sizeof resp.mediaKelVaneText, ",MEDIAKELVANEID=%d,", row.o_reserveParam1);
    // volCClip later serves as the volume folder name in every composed path except the omlVersion
    // 1 one, so it must be copied before dmComposePath runs.
    zqstrcpy(resp.volCClip, row.o_VolCClip);
    resp.magneticChunkFileIncrSizeMB = row.o_magneticChunkFileIncrSizeMB;
}

// 5. The deduplication block size of the store's storage policy.
int ZQMMDBMediaInfo::dmStoreBlockSize(const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp)
{
    // A store id of zero or less means no store: siBlockSizeKB is left as passed and the step
    // succeeds.
    if (row.o_SIDBStoreId <= 0)
        return 0;
    MMMiscDB misc(m_debug);
    ArchGroupCopy_t copy;
    // Two lookups: the store's copy gives archGroupId, which names the storage policy holding the
    // block size.
    if (misc.getCopyInfoForStore(row.o_SIDBStoreId, copy) != 0)
        return zqTableFailed(*this, m_debug, misc, kDmTag,
                             ":%s:%d: Failed to get the copy info for SIDBStoreid [%d]. Error [%d: %s]", ZQ_FILE,
                             __LINE__, row.o_SIDBStoreId);
    ArchGroup_t policy;
    if (misc.getSPInfo(copy.archGroupId, policy) != 0)
        return zqTableFailed(*this, m_debug, misc, kDmTag,
                             ":%s:%d: Failed to get the StoragePolicy info for archGroupId[%d]. Error [%d: %s]",
                             ZQ_FILE, __LINE__, copy.archGroupId);
    resp.siBlockSizeKB = policy.SIBlockSizeKB;
    return 0;
}

// 6. The path form.
int ZQMMDBMediaInfo::dmComposePath(int volumeId, const char* mediaAgentName, const MMS2FillMediaInfoForDM_t& row,
                                   REL100MMMediaInfoForDM& resp, bool& agentCredentials)
{
    const int mountPathType = resp.mountPathTypeId;
    const bool deviceRoute =
        mountPathType == kMountPathDevice1 || mountPathType == kMountPathDevice2 || mountPathType == kMountPathDevice3;
    // omlVersion 1 is tested before the mount path type, so even a no-path or device type gets the
    // old form: mount path "M" and volume 42 give "M/ZQ_Magnetic/Vol_42".
    if (resp.omlVersion == kOmlVersion1) {
        if (dmCheckPart(volumeId, __LINE__, "mount path name", row.o_MountPathName, false) != 0)
            return -1;
        return dmStorePath(volumeId, __LINE__,
                           std::string(row.o_MountPathName) + kPathSeparator + kVolumeFolderV1 + kPathSeparator +
                               "Vol_" + decimal(volumeId),
                           resp);
    }
    // These types return success with volumePath untouched.
    if (mountPathType == kMountPathNoPath1 || mountPathType == kMountPathNoPath2)
        return 0; // no path for these mount paths
    if (!deviceRoute) {
        if (dmCheckPart(volumeId, __LINE__, "mount path name", row.o_MountPathName, false) != 0 ||
            dmCheckPart(volumeId, __LINE__, "volume folder name", resp.volCClip, false) != 0)
            return -1;
        // Plain form <mount path name>/ZQ_MAGNETIC/<volCClip>, with both name parts checked by the
        // Path rule before joining.
        return dmStorePath(
            volumeId, __LINE__,
            std::string(row.o_MountPathName) + kPathSeparator + kVolumeFolder + kPathSeparator + resp.volCClip, resp);
    }
    MMDeviceController_t access;
    // access and agentCredentials are filled here, and the device path is composed from the
    // controller chosen there.
    if (dmReadAccessController(volumeId, mediaAgentName, row, resp, access, agentCredentials) != 0)
        return -1;
    return dmComposeDevicePath(volumeId, row, access, resp);
}

// 7. The access controller of the device: the row's own without a named
// media agent; with one, a storage accelerator's or the agent's own, whose
// credentials go into the response (agentCredentials).
int ZQMMDBMediaInfo::dmReadAccessController(int volumeId, const char* mediaAgentName,
                                            const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp,
                                            MMDeviceController_t& access, bool& agentCredentials)
{
    MMDeviceControllerDB controllers(m_debug);
    // An empty name counts as no agent: the row's own controller is used and agentCredentials
    // stays false, so the caller stores the mount path's credentials.
    if (mediaAgentName == nullptr || mediaAgentName[0] == '\0') {
        if (controllers.getInfo(row.o_DeviceControllerId, access) != 0)
            return zqTableFailed(
                *this, m_debug, controllers, kDmTag,
                ":%s:%d: Failed to get devctrl information for devctrlId [%d], due to error %d, string %s", ZQ_FILE,
                __LINE__, row.o_DeviceControllerId);
        return 0;
    }
    MMDeviceDB devices(m_debug);
    MMDevice_t device;
    // The device behind the mount path is read even when the accelerator route is taken; only the
    // agent's own controller lookup below uses its deviceId.
    if (devices.getInfoByMountPath(resp.mountPathId, device) != 0)
        return zqTableFailed(*this, m_debug, devices, kDmTag,
                             ":%s:%d: Failed to get device info for mountPath [%d], due to error %d, string %s",
                             ZQ_FILE, __LINE__, resp.mountPathId);

    ArMgrDBInterface archiveManager;
    bool overrideApplicable = false;
    bool clientIsCoreMA = false;
    if (archiveManager.isCoreMAOverrideApplicable(0, 0, resp.libraryId, overrideApplicable, clientIsCoreMA,
                                                  mediaAgentName) != 0)
        return zqTableFailed(*this, m_debug, archiveManager, kDmTag,
                             ":%s:%d: Error in determining if isCoreMAOverrideApplicable for client[%s] "
                             "libraryId[%d] due to error %d, string %s",
                             ZQ_FILE, __LINE__, mediaAgentName, resp.libraryId);
    // The accelerator route is taken only when the override applies and the named agent is not
    // itself the core media agent.
    if (overrideApplicable && !clientIsCoreMA) {
        // Storage accelerator: its own credentials and controller.
        MMGetStorageAcceleratorCredentials accelerator(nullptr);
        int rc = accelerator.setValues(resp.mountPathId);
        if (rc == 0)
            rc = getOneRow(&accelerator);
        if (rc != 0) {
            char text[MMS2_ERROR_TEXT_SIZE];
            std::snprintf(text, sizeof text,
                          "Failed to retrieve username and password for mountpath ID[%d] "
                          "(MMGetStorageAcceleratorCredentials) ",
                          resp.mountPathId);
            setError(MM_ERR_DATABASE, text);
            zqMarkCodeCause(*this);
            m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
            return -1;
        }
        const MMGetStorageAcceleratorCredentials_t& credentials = *accelerator.getDataPtr();
        // Set before the credentials are stored; if storing fails, -1 is returned and the caller
        // does not look at the flag.
        agentCredentials = true;
        if (dmStoreCredentials(volumeId, "storage accelerator of mount path", resp.mountPathId, credentials.o_userName,
                               credentials.o_password, resp) != 0)
            return -1;
        // The accelerator's row also names the controller, which takes the place of the row's own
        // controller for the path.
        if (controllers.getInfo(credentials.o_deviceCtrlID, access) != 0)
            return zqTableFailed(
                *this, m_debug, controllers, kDmTag,
                ":%s:%d: Failed to get devctrl information for devctrlId [%d], due to error %d, string %s", ZQ_FILE,
                __LINE__, credentials.o_deviceCtrlID);
        return 0;
    }
    // The named media agent's own controller of the device.
    MMMiscDB misc(m_debug);
    APP_Client_t client;
    // The agent is looked up by name to get the host id that, with the device id, selects its
    // controller.
    if (misc.getClientInfo(mediaAgentName, client, nullptr, true) != 0)
        return zqTableFailed(*this, m_debug, misc, kDmTag,
                             ":%s:%d: Failed to get client info for MA [%s], due to error %d, string %s", ZQ_FILE,
                             __LINE__, mediaAgentName);
    if (controllers.getInfoByHstAndDeviceId(client.id, device.deviceId, access) != 0)
        return zqTableFailed(*this, m_debug, controllers, kDmTag,
                             ":%s:%d: Failed to get devctrl information for host [%d, %s], device [%d], due to error "
                             "%d, string %s",
                             ZQ_FILE, __LINE__, client.id, mediaAgentName, device.deviceId);
    // Credentials come from this controller and take the place of the mount path's stored ones.
    agentCredentials = true;
    return dmStoreCredentials(volumeId, "device controller", access.deviceControllerId, access.userName,
                              access.userPassword, resp);
}

// 8. The device path: a folder path, or the device access text of a
// transport with the preferred controller and its host (or the peers of a
// cluster mount path).
int ZQMMDBMediaInfo::dmComposeDevicePath(int volumeId, const MMS2FillMediaInfoForDM_t& row,
                                         const MMDeviceController_t& access, REL100MMMediaInfoForDM& resp)
{
    const int bits = access.DeviceAccessType;
    // No transport bit gives a plain folder path <controller folder>/<mount path
    // name>/ZQ_MAGNETIC/<volCClip>, with all three parts checked by the Path rule.
    if ((bits & kAccessTransports) == 0) {
        if (dmCheckPart(volumeId, __LINE__, "controller folder", access.folder, false) != 0 ||
            dmCheckPart(volumeId, __LINE__, "mount path name", row.o_MountPathName, false) != 0 ||
            dmCheckPart(volumeId, __LINE__, "volume folder name", resp.volCClip, false) != 0)
            return -1;
        return dmStorePath(volumeId, __LINE__,
                           std::string(access.folder) + kPathSeparator + row.o_MountPathName + kPathSeparator +
                               kVolumeFolder + kPathSeparator + resp.volCClip,
                           resp);
    }
    // Bits 48 (IP and FC) give "IP|", 32 gives "FC|", and 128 alone gives "ISCSI|".
    const char* prefix = (bits & kAccessIP) ? "IP|" : (bits & kAccessFC) ? "FC|" : "ISCSI|";
    MMDeviceControllerDB controllers(m_debug);
    MMDeviceController_t preferred;
    // The access text names the device's preferred controller, looked up by access type
    // kAccessPreferred; the controller from dmReadAccessController only supplied the transport
    // bits.
    if (controllers.getDevCtrlInfoByAccessType(row.o_DeviceId, kAccessPreferred, preferred) != 0)
        return zqTableFailed(*this, m_debug, controllers, kDmTag,
                             ":%s:%d: Failed to get preferred devctrl information for device [%d], accType [%d], due "
                             "to error %d, string %s",
                             ZQ_FILE, __LINE__, row.o_DeviceId, kAccessPreferred);
    MMMiscDB misc(m_debug);
    APP_Client_t preferredClient;
    // The preferred controller's client gives the host name placed in the text unless a cluster
    // peer list replaces it.
    if (misc.getClientInfo(preferred.clientId, preferredClient) != 0)
        return zqTableFailed(*this, m_debug, misc, kDmTag,
                             ":%s:%d: Failed to get preferred client info for MA [%d], due to error %d, string %s",
                             ZQ_FILE, __LINE__, preferred.clientId);
    // These parts are checked with the DeviceText rule because they sit among | delimiters.
    if (dmCheckPart(volumeId, __LINE__, "controller folder", preferred.folder, true) != 0 ||
        dmCheckPart(volumeId, __LINE__, "mount path name", row.o_MountPathName, true) != 0 ||
        dmCheckPart(volumeId, __LINE__, "volume folder name", resp.volCClip, true) != 0)
        return -1;

    const std::string bitsText = decimal(bits);
    const std::string clientIdText = decimal(preferred.clientId);
    const std::string mountPathIdText = decimal(row.o_mountPathID);
    std::string hosts = preferredClient.name;
    bool hostsArePeers = false;
    // Room is what the other parts leave of volumePath: with a kVolumePathMax of 255, "IP|" (3),
    // bits "16" (2), client "5" (1), mount path "9" (1) and 30 characters of folder, name and
    // volCClip, room is 255 - 18 - 37 = 200; it can go negative, and then no peer fits.
    if (row.o_mountPathAttributes & kMountPathClusterAttribute) {
        // Room for the peers: what the other parts leave of volumePath.
        const long room = static_cast<long>(kVolumePathMax) - kDeviceTextFixed -
            static_cast<long>(std::strlen(prefix) + bitsText.size() + clientIdText.size() + mountPathIdText.size() +
                              std::strlen(preferred.folder) + std::strlen(row.o_MountPathName) +
                              std::strlen(resp.volCClip));
        // On a failed peer read this returns 0 with hosts still the preferred host's name.
        if (dmClusterPeers(volumeId, resp.mountPathId, room, hosts, hostsArePeers) != 0)
            return -1;
    }
    // A peer list was checked peer by peer with the Peer rule in dmClusterPeers, so only a single
    // host name is checked here.
    if (!hostsArePeers && dmCheckPart(volumeId, __LINE__, "host name", hosts.c_str(), true) != 0)
        return -1;
    // Layout <prefix><bits>|<clientId>|<hosts>|<mountPathId>|<folder>/<mount path
    // name>/ZQ_MAGNETIC/<volCClip>, as in "IP|16|5|hostA|9|F/M/ZQ_MAGNETIC/V"; dmStorePath still
    // refuses the whole text if it is too long.
    return dmStorePath(volumeId, __LINE__,
                       std::string(prefix) + bitsText + kFieldDelimiter + clientIdText + kFieldDelimiter + hosts +
                           kFieldDelimiter + mountPathIdText + kFieldDelimiter + preferred.folder + kPathSeparator +
                           row.o_MountPathName + kPathSeparator + kVolumeFolder + kPathSeparator + resp.volCClip,
                       resp);
}

// 8. The peers of a cluster mount path, each with its "##", as many as room
// takes; a failed read of the peers keeps the preferred host (hosts and
// hostsArePeers unchanged).
int ZQMMDBMediaInfo::dmClusterPeers(int volumeId, int mountPathId, long room, std::string& hosts, bool& hostsArePeers)
{
    MMMiscDB misc(m_debug);
    std::list<std::string> peers;
    // A failed read is logged and treated as success, keeping the preferred host.
    if (misc.getPeersInClusterForMountPathId(mountPathId, peers) != 0) {
        zqTableFailed(*this, m_debug, misc, kDmTag,
                      ":%s:%d: Failed to get peer list for cluster mount path[%d], due to error %d, string %s - "
                      "continuing in non-load balanced mode for DM",
                      ZQ_FILE, __LINE__, mountPathId);
        return 0;
    }
    m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1, "Load Balancing Peer List - maxSize[%d], availSize[%ld].",
                    kVolumePathMax, room);
    std::string list;
    for (const std::string& peer : peers) {
        const long size = static_cast<long>(peer.size());
        // Each peer costs its length plus two for "##", and the loop stops at the first peer that
        // does not fit without trying later ones: with room 20, "alpha" takes 7, leaving 13, and
        // "bravo-node-01" needs 15, so hosts becomes "alpha##".
        if (room < size + 2) {
            m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1, "Load Balancing Peer List - insufficient size for more peers.");
            break;
        }
        const char* reason = zqUnsafePathPart(peer.c_str(), ZqPartRule::Peer);
        // One unsafe peer refuses the whole path instead of being skipped, and hosts is then left
        // unchanged.
        if (reason != nullptr)
            return dmRefuse(volumeId, __LINE__, "cluster peer", peer.c_str(), reason);
        list += peer;
        list += kPeerDelimiter;
        room -= size + 2;
        m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1, "Load Balancing Peer List - peer[%s], size[%ld].", peer.c_str(),
                        size);
    }
    // Replaces the preferred host even when no peer fit, in which case hosts becomes empty.
    hosts = list;
    hostsArePeers = true;
    m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1, "Tessaloom Mount Path[%d] detected - sending cluster list to DM[%s].",
                    mountPathId, hosts.c_str());
    return 0;
}

// 9. Finish: media group, flags, the hardware key and the other results.
int ZQMMDBMediaInfo::dmFinish(int volumeId, const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp,
                              MMOtherRetArgsForMediaInfo& otherArgs)
{
    resp.isInMediaGroup = row.o_isInMediaGroup;
    resp.mediaInfoFlags = row.o_mediaInfoFlags;
    // An empty key in the row leaves resp.hwEncKey as it was.
    if (row.o_HwEncKey[0] != '\0') {
        // The nothrow form turns an allocation failure into a null pointer, reported below as a
        // no-memory error instead of an exception.
        char* key = new (std::nothrow) char[MM_HW_ENC_KEY_SIZE];
        if (key == nullptr) {
            char text[MMS2_ERROR_TEXT_SIZE];
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            std::snprintf(text, sizeof text, "Failed to allocate the hardware encryption key of volume [%d]", volumeId);
            setError(MM_ERR_NO_MEMORY, text);
            m_bDBError = false;
            m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
            return -1;
        }
        // The buffer is zero-filled and the copy is bounded by MM_HW_ENC_KEY_SIZE, so the key
        // never runs past the buffer.
        std::memset(key, 0, MM_HW_ENC_KEY_SIZE);
        zqstrcpy(key, row.o_HwEncKey, MM_HW_ENC_KEY_SIZE);
        // resp owns the key buffer: an earlier one is cleared and released with delete[] before
        // replacement, so any non-null hwEncKey passed in must come from new[].
        if (resp.hwEncKey != nullptr) {
            zqWipe(resp.hwEncKey, MM_HW_ENC_KEY_SIZE);
            delete[] resp.hwEncKey;
        }
        resp.hwEncKey = key;
    }
    // otherArgs is written only in this last step, so a failure anywhere earlier leaves it
    // untouched.
    otherArgs.isAged = row.o_isAged;
    otherArgs.sidbStoreId = row.o_SIDBStoreId;
    otherArgs.mediaCopyId = row.o_mediaCopyId;
    return 0;
}
