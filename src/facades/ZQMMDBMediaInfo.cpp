/*
 * Builds the media description that a data mover needs for one volume. getMediaInfoForDM reads one
 * row from the MMS2FillMediaInfoForDM procedure and copies its fields into the response. For disk
 * media it adds credentials, the store's deduplication block size and a composed volumePath. The
 * form of that path depends on the OML version, the mount path type and the access bits of a
 * device controller. Each name part of the path passes unsafeReason first and each composed path
 * is checked against kVolumePathMax, so a refused or too long path leaves volumePath unwritten and
 * returns -1. A hardware encryption key in the row reaches the response in a newly allocated
 * buffer.
 */
#include "facades/ZQMMDBMediaInfo.h"

#include "Db/Proc/MMGetStorageAcceleratorCredentials.h"
#include "Db/Proc/MMS2FillMediaInfoForDM.h"
#include "facades/ZqFacadeSupport.h"
#include "services/ArMgrDBInterface.h"
#include "sys/ZqString.h"
#include "tables/MMDeviceControllerDB.h"
#include "tables/MMDeviceDB.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <cstring>
#include <list>
#include <new>
#include <string>

namespace {

// ---- Media description for a data mover: fixed values ----

const char kDmTag[] = "ZQMMDBMediaInfo::getMediaInfoForDM";
const char kDmTraceTag[] = "getMediaInfoForDM";

// Only this media type gets credentials, a block size and a volumePath.
constexpr int kDiskMediaType = 10001;
constexpr int kOmlVersion1 = 1;

// Mount path types.
constexpr int kMountPathNoPath1 = 2;
constexpr int kMountPathNoPath2 = 6;
// Types 4, 5 and 7 take their path from a device controller, and types 2 and 6 get none. Any other
// type uses the mount path name with the volume folder, unless the OML version is 1.
constexpr int kMountPathDevice1 = 4;
constexpr int kMountPathDevice2 = 5;
constexpr int kMountPathDevice3 = 7;

// Device access type bits of a device controller.
constexpr int kAccessPreferred = 8;
constexpr int kAccessIP = 16;
constexpr int kAccessFC = 32;
// When none of these bits is set, the controller's folder starts a plain path. kAccessPreferred
// (8) is not among them, so a controller with only that bit also gets a plain path.
constexpr int kAccessTransports = 176; // IP | FC | iSCSI (128)

// When this bit is set in the row's mount path attributes, the host field becomes a list of
// cluster peers.
constexpr int kMountPathClusterAttribute = 64;

const char kPathSeparator[] = "/";
const char kVolumeFolder[] = "ZQ_MAGNETIC";
// Used only for OML version 1 paths; other versions use kVolumeFolder.
const char kVolumeFolderV1[] = "ZQ_Magnetic";
const char kFieldDelimiter[] = "|";
const char kPeerDelimiter[] = "##";

// Characters of volumePath without its terminator.
constexpr int kVolumePathMax = static_cast<int>(sizeof(REL100MMMediaInfoForDM::volumePath)) - 1;
// Characters of the device text that are not name parts: the four field
// delimiters and three path separators, and the volume folder name.
constexpr int kDeviceTextFixed = 7 + 11;

// True when the path text holds a ".." folder (between separators "/" or
// "\", or at either end).
bool hasParentFolder(const char* text)
{
    const char* p = text;
    while (*p) {
        const char* end = p;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        // A segment counts only when it is exactly two dots: "a/../b" is refused, while "a..b" and
        // "..." are not.
        if (end - p == 2 && p[0] == '.' && p[1] == '.')
            return true;
        // Steps past a separator but stops on the terminator, so a final segment such as the one
        // in "a/.." is still tested, and a trailing "/" ends the loop.
        p = *end ? end + 1 : end;
    }
    return false;
}

// True when the text holds a delimiter of the device access text.
bool hasDelimiter(const char* text)
{
    // A single "#" is allowed: "a#b" passes, while "a##b" and "a|b" do not.
    return std::strstr(text, kFieldDelimiter) != nullptr || std::strstr(text, kPeerDelimiter) != nullptr;
}

// What makes a name part unsafe, or null when it is safe. deviceText: the
// part goes into a device access text (delimiters matter); peer: it is a
// cluster peer followed by "##" (a "#" at either end would merge with it).
const char* unsafeReason(const char* text, bool deviceText, bool peer)
{
    if (hasParentFolder(text))
        return "a \"..\" folder";
    if (deviceText && hasDelimiter(text))
        return "a delimiter (\"|\" or \"##\") of the device access text";
    if (peer) {
        const std::size_t n = std::strlen(text);
        // For example, the peer "node#" followed by "##" would read "node###", where the delimiter
        // no longer sits in one place.
        if (n > 0 && (text[0] == '#' || text[n - 1] == '#'))
            return "a \"#\" that merges with the peer delimiter";
    }
    return nullptr;
}

std::string decimal(int value)
{
    // 16 bytes hold any 32-bit int: "-2147483648" is 11 characters plus the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

// Copies a credential into a response field after clearing all of it.
template <std::size_t N> void replaceCredential(char (&field)[N], const char* value)
{
    // Clearing the whole field first leaves no byte of a longer earlier value behind the new
    // terminator.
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
    // Shared by the lambdas below and the other error paths as the text for setError and for the
    // error lines.
    char text[MMS2_ERROR_TEXT_SIZE];

    // Refuses a composed text: code 103, the reason in the error holder and
    // the error line; volumePath stays unwritten.
    auto refuse = [&](int line, const char* what, const char* value, const char* reason) {
        std::snprintf(text, sizeof text, "Refused to compose the path of volume [%d]: the %s [%s] holds %s", volumeId,
                      what, value, reason);
        setError(MM_ERR_BAD_ARGUMENT, text);
        m_bDBError = false;
        m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, line, text);
        return -1;
    };
    // Returns 0 when the part is safe, or -1 through refuse; deviceText adds the delimiter check
    // for parts of the device access text.
    auto checkPart = [&](int line, const char* what, const char* value, bool deviceText) {
        const char* reason = unsafeReason(value, deviceText, false);
        return reason == nullptr ? 0 : refuse(line, what, value, reason);
    };
    auto tooLong = [&](int line, std::size_t needed) {
        std::snprintf(text, sizeof text, "Refused to compose the path of volume [%d]: %zu characters do not fit in %d",
                      volumeId, needed, kVolumePathMax);
        setError(MM_ERR_BAD_ARGUMENT, text);
        m_bDBError = false;
        m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, line, text);
        return -1;
    };

    // 1. The procedure row.
    MMS2FillMediaInfoForDM proc(nullptr);
    // When setValues fails, getOneRow is skipped. Either code is reported the same way, as a
    // database error, with an empty string when getErrorStr gives null.
    int rc = proc.setValues(volumeId, flags);
    if (rc == 0)
        rc = getOneRow(&proc);
    if (rc != 0) {
        const char* diagnostic = proc.getErrorStr(rc);
        std::snprintf(text, sizeof text, "Failed to get media information for volume [%d], due to error %d, string %s",
                      volumeId, rc, diagnostic ? diagnostic : "");
        setError(MM_ERR_DATABASE, text);
        m_bDBError = true;
        m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
        return -1;
    }
    // row points into proc's data. proc lives until the method ends, so every later read of row
    // stays valid.
    const MMS2FillMediaInfoForDM_t& row = *proc.getDataPtr();

    // 2. The row's values.
    resp.mediaId = row.o_mediaID;
    zqstrcpy(resp.barCode, row.o_barCode);
    zqstrcpy(resp.uniqueId, row.o_uniqueID);
    resp.mediaType = row.o_mediaType;
    resp.numberOfSides = row.o_numberOfSides;
    resp.sideId = row.o_sideId;
    zqstrcpy(resp.sideName, row.o_sideName);
    // The OML counts as valid when the row says so or when the volume still has active files:
    // o_isOmlValid 0 with 3 active files gives 1.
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
    // reserveParam1 is written as text: for example, 7 gives ",MEDIAKELVANEID=7,". snprintf keeps
    // the text within the field.
    std::snprintf(resp.mediaKelVaneText, sizeof resp.mediaKelVaneText, ",MEDIAKELVANEID=%d,", row.o_reserveParam1);
    zqstrcpy(resp.volCClip, row.o_VolCClip);
    resp.magneticChunkFileIncrSizeMB = row.o_magneticChunkFileIncrSizeMB;

    // 3. Only disk media get a path, credentials and the store's block size.
    if (resp.mediaType == kDiskMediaType) {
        // 4. The mount path's stored credentials.
        zqstrcpy(resp.mountPathUserName, row.o_mountPathUserName);
        zqstrcpy(resp.mountPathPassword, row.o_mountPathPassword);

        // 5. The deduplication block size of the store's storage policy.
        if (row.o_SIDBStoreId > 0) {
            MMMiscDB misc(m_debug);
            ArchGroupCopy_t copy;
            if (misc.getCopyInfoForStore(row.o_SIDBStoreId, copy) != 0)
                return zqTableFailed(*this, m_debug, misc, kDmTag,
                                     ":%s:%d: Failed to get the copy info for SIDBStoreid [%d]. Error [%d: %s]",
                                     ZQ_FILE, __LINE__, row.o_SIDBStoreId);

            ArchGroup_t policy;
            if (misc.getSPInfo(copy.archGroupId, policy) != 0)
                return zqTableFailed(*this, m_debug, misc, kDmTag,
                                     ":%s:%d: Failed to get the StoragePolicy info for archGroupId[%d]. Error [%d: %s]",
                                     ZQ_FILE, __LINE__, copy.archGroupId);

            resp.siBlockSizeKB = policy.SIBlockSizeKB;
        }

        // 6. The path form.
        const int mountPathType = resp.mountPathTypeId;
        const bool deviceRoute = mountPathType == kMountPathDevice1 || mountPathType == kMountPathDevice2 ||
            mountPathType == kMountPathDevice3;
        // OML version 1 is tested before the mount path type, so every type, 2 and 6 included,
        // gets the form "<mount path name>/ZQ_Magnetic/Vol_<volumeId>": mount path "MP1" and
        // volume 42 give "MP1/ZQ_Magnetic/Vol_42".
        if (resp.omlVersion == kOmlVersion1) {
            if (checkPart(__LINE__, "mount path name", row.o_MountPathName, false) != 0)
                return -1;
            std::string path = std::string(row.o_MountPathName) + kPathSeparator + kVolumeFolderV1 + kPathSeparator +
                "Vol_" + decimal(volumeId);
            if (path.size() > static_cast<std::size_t>(kVolumePathMax))
                return tooLong(__LINE__, path.size());
            zqstrcpy(resp.volumePath, path.c_str());
        } else if (mountPathType == kMountPathNoPath1 || mountPathType == kMountPathNoPath2) {
            // No path for these mount paths.
        } else if (!deviceRoute) {
            if (checkPart(__LINE__, "mount path name", row.o_MountPathName, false) != 0 ||
                checkPart(__LINE__, "volume folder name", resp.volCClip, false) != 0)
                return -1;
            // Example: mount path "MP1" and volCClip "V_9" give "MP1/ZQ_MAGNETIC/V_9".
            std::string path =
                std::string(row.o_MountPathName) + kPathSeparator + kVolumeFolder + kPathSeparator + resp.volCClip;
            if (path.size() > static_cast<std::size_t>(kVolumePathMax))
                return tooLong(__LINE__, path.size());
            zqstrcpy(resp.volumePath, path.c_str());
        } else {
            // 7. The access controller of the device.
            MMDeviceControllerDB controllers(m_debug);
            MMMiscDB misc(m_debug);
            MMDeviceController_t access;
            // Without a media agent name, the row's own device controller is used and the
            // credentials stay those of the row.
            const bool mediaAgentNamed = mediaAgentName != nullptr && mediaAgentName[0] != '\0';
            if (!mediaAgentNamed) {
                if (controllers.getInfo(row.o_DeviceControllerId, access) != 0)
                    return zqTableFailed(
                        *this, m_debug, controllers, kDmTag,
                        ":%s:%d: Failed to get devctrl information for devctrlId [%d], due to error %d, string %s",
                        ZQ_FILE, __LINE__, row.o_DeviceControllerId);

            } else {
                MMDeviceDB devices(m_debug);
                MMDevice_t device;
                // The device is read before the override check, but its deviceId is used only in
                // the branch without a storage accelerator.
                if (devices.getInfoByMountPath(resp.mountPathId, device) != 0)
                    return zqTableFailed(
                        *this, m_debug, devices, kDmTag,
                        ":%s:%d: Failed to get device info for mountPath [%d], due to error %d, string %s", ZQ_FILE,
                        __LINE__, resp.mountPathId);

                ArMgrDBInterface archiveManager;
                bool overrideApplicable = false;
                bool clientIsCoreMA = false;
                // A nonzero result returns -1 after an error line, without a setError call.
                if (archiveManager.isCoreMAOverrideApplicable(0, 0, resp.libraryId, overrideApplicable, clientIsCoreMA,
                                                              mediaAgentName) != 0) {
                    m_debug.Error(
                        kDmTag,
                        ":%s:%d: Error in determining if isCoreMAOverrideApplicable for client[%s] libraryId[%d]",
                        ZQ_FILE, __LINE__, mediaAgentName, resp.libraryId);
                    return -1;
                }
                // When the override applies and the named agent is not a core MA, the mount path's
                // storage accelerator supplies both the credentials and the controller.
                if (overrideApplicable && !clientIsCoreMA) {
                    // Storage accelerator: its own credentials and controller.
                    MMGetStorageAcceleratorCredentials accelerator(nullptr);
                    int arc = accelerator.setValues(resp.mountPathId);
                    if (arc == 0)
                        arc = getOneRow(&accelerator);
                    if (arc != 0) {
                        std::snprintf(text, sizeof text,
                                      "Failed to retrieve username and password for mountpath ID[%d] "
                                      "(MMGetStorageAcceleratorCredentials) ",
                                      resp.mountPathId);
                        setError(MM_ERR_DATABASE, text);
                        m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
                        return -1;
                    }
                    const MMGetStorageAcceleratorCredentials_t& credentials = *accelerator.getDataPtr();
                    replaceCredential(resp.mountPathUserName, credentials.o_userName);
                    replaceCredential(resp.mountPathPassword, credentials.o_password);
                    // The controller comes from the accelerator row's o_deviceCtrlID, not from the
                    // device.
                    if (controllers.getInfo(credentials.o_deviceCtrlID, access) != 0)
                        return zqTableFailed(
                            *this, m_debug, controllers, kDmTag,
                            ":%s:%d: Failed to get devctrl information for devctrlId [%d], due to error %d, string %s",
                            ZQ_FILE, __LINE__, credentials.o_deviceCtrlID);

                } else {
                    // The named media agent's own controller of the device.
                    APP_Client_t client;
                    if (misc.getClientInfo(mediaAgentName, client, nullptr, true) != 0)
                        return zqTableFailed(
                            *this, m_debug, misc, kDmTag,
                            ":%s:%d: Failed to get client info for MA [%s], due to error %d, string %s", ZQ_FILE,
                            __LINE__, mediaAgentName);

                    // The named agent's own controller of the device supplies the credentials
                    // below.
                    if (controllers.getInfoByHstAndDeviceId(client.id, device.deviceId, access) != 0)
                        return zqTableFailed(
                            *this, m_debug, controllers, kDmTag,
                            ":%s:%d: Failed to get devctrl information for host [%d, %s], device [%d], due "
                            "to error %d, string %s",
                            ZQ_FILE, __LINE__, client.id, mediaAgentName, device.deviceId);

                    replaceCredential(resp.mountPathUserName, access.userName);
                    replaceCredential(resp.mountPathPassword, access.userPassword);
                }
            }

            // 8. The device path.
            const int bits = access.DeviceAccessType;
            // With no transport bit, the path is "<controller folder>/<mount path
            // name>/ZQ_MAGNETIC/<volCClip>", for example "F1/MP1/ZQ_MAGNETIC/V_9".
            if ((bits & kAccessTransports) == 0) {
                if (checkPart(__LINE__, "controller folder", access.folder, false) != 0 ||
                    checkPart(__LINE__, "mount path name", row.o_MountPathName, false) != 0 ||
                    checkPart(__LINE__, "volume folder name", resp.volCClip, false) != 0)
                    return -1;
                std::string path = std::string(access.folder) + kPathSeparator + row.o_MountPathName + kPathSeparator +
                    kVolumeFolder + kPathSeparator + resp.volCClip;
                if (path.size() > static_cast<std::size_t>(kVolumePathMax))
                    return tooLong(__LINE__, path.size());
                zqstrcpy(resp.volumePath, path.c_str());
            } else {
                // IP wins over FC, and FC over iSCSI: bits 48 (IP and FC) give "IP|", while bits
                // 128 alone give "ISCSI|".
                const char* prefix = (bits & kAccessIP) ? "IP|" : (bits & kAccessFC) ? "FC|" : "ISCSI|";
                MMDeviceController_t preferred;
                // The preferred controller of the row's device, not the one from step 7, supplies
                // the client id, the host name and the folder; the step 7 controller gives only
                // the access bits.
                if (controllers.getDevCtrlInfoByAccessType(row.o_DeviceId, kAccessPreferred, preferred) != 0)
                    return zqTableFailed(
                        *this, m_debug, controllers, kDmTag,
                        ":%s:%d: Failed to get preferred devctrl information for device [%d], accType [%d], "
                        "due to error %d, string %s",
                        ZQ_FILE, __LINE__, row.o_DeviceId, kAccessPreferred);

                APP_Client_t preferredClient;
                if (misc.getClientInfo(preferred.clientId, preferredClient) != 0)
                    return zqTableFailed(
                        *this, m_debug, misc, kDmTag,
                        ":%s:%d: Failed to get preferred client info for MA [%d], due to error %d, string %s", ZQ_FILE,
                        __LINE__, preferred.clientId);

                // deviceText is true because these parts sit between the "|" fields of the device
                // access text.
                if (checkPart(__LINE__, "controller folder", preferred.folder, true) != 0 ||
                    checkPart(__LINE__, "mount path name", row.o_MountPathName, true) != 0 ||
                    checkPart(__LINE__, "volume folder name", resp.volCClip, true) != 0)
                    return -1;

                const std::string bitsText = decimal(bits);
                const std::string clientIdText = decimal(preferred.clientId);
                const std::string mountPathIdText = decimal(row.o_mountPathID);
                std::string hosts = preferredClient.name;
                bool hostsArePeers = false;

                if (row.o_mountPathAttributes & kMountPathClusterAttribute) {
                    std::list<std::string> peers;
                    // A failed peer lookup is logged, and the text keeps the preferred client's
                    // name as its single host.
                    if (misc.getPeersInClusterForMountPathId(resp.mountPathId, peers) != 0) {
                        zqTableFailed(*this, m_debug, misc, kDmTag,
                                      ":%s:%d: Failed to get peer list for cluster mount path[%d], due to error %d, "
                                      "string %s - continuing in non-load balanced mode for DM",
                                      ZQ_FILE, __LINE__, resp.mountPathId);
                    } else {
                        // Room for the peers: what the other parts leave of
                        // volumePath. A peer is taken only with its "##".
                        long room = static_cast<long>(kVolumePathMax) - kDeviceTextFixed -
                            static_cast<long>(std::strlen(prefix) + bitsText.size() + clientIdText.size() +
                                              mountPathIdText.size() + std::strlen(preferred.folder) +
                                              std::strlen(row.o_MountPathName) + std::strlen(resp.volCClip));
                        m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1,
                                        "Load Balancing Peer List - maxSize[%d], availSize[%ld].", kVolumePathMax,
                                        room);
                        std::string list;
                        for (const std::string& peer : peers) {
                            const long size = static_cast<long>(peer.size());
                            // A peer needs its own length plus 2 for "##". The first peer that
                            // does not fit ends the list, so later, shorter peers are not tried.
                            // With room 20, a peer of 18 fits and leaves 0.
                            if (room < size + 2) {
                                m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1,
                                                "Load Balancing Peer List - insufficient size for more peers.");
                                break;
                            }
                            // Only peers that fit are checked, and one unsafe peer refuses the
                            // whole path.
                            const char* reason = unsafeReason(peer.c_str(), true, true);
                            if (reason != nullptr)
                                return refuse(__LINE__, "cluster peer", peer.c_str(), reason);
                            list += peer;
                            list += kPeerDelimiter;
                            room -= size + 2;
                            m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1,
                                            "Load Balancing Peer List - peer[%s], size[%ld].", peer.c_str(), size);
                        }
                        // hosts becomes the peer list even when no peer fit; in that case the host
                        // field is empty.
                        hosts = list;
                        hostsArePeers = true;
                        m_debug.DebugMM(3, 0, kDmTraceTag, -1, -1,
                                        "Tessaloom Mount Path[%d] detected - sending cluster list to DM[%s].",
                                        resp.mountPathId, hosts.c_str());
                    }
                }
                // A peer list is not checked again, because each peer was checked as it was added.
                if (!hostsArePeers && checkPart(__LINE__, "host name", hosts.c_str(), true) != 0)
                    return -1;

                // Example: "IP|16|5|hostA|9|F1/MP1/ZQ_MAGNETIC/V_9"; with peers, the host field
                // reads like "n1##n2##".
                std::string path = std::string(prefix) + bitsText + kFieldDelimiter + clientIdText + kFieldDelimiter +
                    hosts + kFieldDelimiter + mountPathIdText + kFieldDelimiter + preferred.folder + kPathSeparator +
                    row.o_MountPathName + kPathSeparator + kVolumeFolder + kPathSeparator + resp.volCClip;
                if (path.size() > static_cast<std::size_t>(kVolumePathMax))
                    return tooLong(__LINE__, path.size());
                zqstrcpy(resp.volumePath, path.c_str());
            }
        }
    }

    // 9. Finish.
    resp.isInMediaGroup = row.o_isInMediaGroup;
    resp.mediaInfoFlags = row.o_mediaInfoFlags;
    // An empty key in the row leaves resp.hwEncKey as it was.
    if (row.o_HwEncKey[0] != '\0') {
        char* key = new (std::nothrow) char[MM_HW_ENC_KEY_SIZE];
        if (key == nullptr) {
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            std::snprintf(text, sizeof text, "Failed to allocate the hardware encryption key of volume [%d]", volumeId);
            setError(MM_ERR_NO_MEMORY, text);
            m_bDBError = false;
            m_debug.Error(kDmTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
            return -1;
        }
        // The buffer is zeroed before the copy, and the copy is bounded by MM_HW_ENC_KEY_SIZE.
        std::memset(key, 0, MM_HW_ENC_KEY_SIZE);
        zqstrcpy(key, row.o_HwEncKey, MM_HW_ENC_KEY_SIZE);
        // An earlier key is wiped and then released with delete[], so it must have come from
        // new[]; afterwards resp owns the new key.
        if (resp.hwEncKey != nullptr) {
            zqWipe(resp.hwEncKey, MM_HW_ENC_KEY_SIZE);
            delete[] resp.hwEncKey;
        }
        resp.hwEncKey = key;
    }
    // otherArgs is written only on success, after every step that can fail.
    otherArgs.isAged = row.o_isAged;
    otherArgs.sidbStoreId = row.o_SIDBStoreId;
    otherArgs.mediaCopyId = row.o_mediaCopyId;
    return 0;
}
