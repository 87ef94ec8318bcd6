// Volume facade: volume records, the folder of a disk volume, the media of
// volumes, volume information, filters by volume state, and the choice of
// the data path that reads a volume.
#include "facades/ZQMMDBVolInfo.h"

#include "Db/Proc/MMS2GetMAAndDPForVolume.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "facades/ZqFacadeSupport.h"
#include "services/EvTask.h"
#include "services/ZQJobClient.h"
#include "services/ZQPI_Platform.h"
#include "services/ZQPI_ResourceManager.h"
#include "sys/ZqString.h"
#include "tables/MMBaseDB.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMMiscDB.h"
#include "tables/MMRecordingFormatsDB.h"
#include "tables/MMVolumeDB.h"
#include "tables/libraries/MMLibraryControllerDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/media/MMMediaGroupDB.h"
#include "tables/media/MMMediaSideDB.h"
#include "tables/media/MMMountPathDB.h"
#include "tables/media/MMResourceDB.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace {

// Media type id that getMagneticVolPath treats as magnetic; a side of any other media type makes
// it report isMagnetic false and return 0 with an empty path.
constexpr int kMagneticMediaType = 10001;
constexpr int kMagneticRecordingFormat = 10001;
constexpr int kErrSeveralSides = 295;
constexpr int kErrNoDrivePool = 322;
constexpr int kErrNoSide = 401;
constexpr int kErrVolumeReserved = 803;
constexpr int kRetcodeClientOnly = 346; // the database names the media agent, but no drive pool
constexpr int kFlagsKeepAll = 387;      // 0x183: every filter bit

constexpr int kEventRestoreByOtherAgent = 0x20000189;
constexpr int kMsgPendingNoDataPath = 0x2000019c;
constexpr int kTaskOptionReplication = 0x6b69526b;
constexpr int kJobPlatformType = 1;
constexpr int kPendingMessageType = 300;
constexpr int kAppTypeSkipsClientCheck = 81;
constexpr int kOpTypeRestore = 5;
constexpr int kOpTypeSkipsClientCheck = 29;
constexpr int kDrivePoolTypeNdmp = 3;

// Log tag shared by the data path choice and its two job client helpers, setJobMediaAgent and
// sendPendingCause.
const char kTagChoice[] = "ZQMMDBVolInfo::getMediaAgentAndDrivePoolForVolume";

// Job operation types for which setJobMediaAgent writes the chosen media agent into the job; any
// other type leaves the job untouched.
bool isMediaAgentJobType(int opType) { return opType == 5 || opType == 12 || opType == 40 || opType == 105; }

// A volume name used as one folder name: not empty, not "." or "..", no
// separator.
bool isPlainFolderName(const char* name)
{
    // For example "vol7" passes, while an empty name, ".", ".." or a null pointer fail before the
    // separator test.
    if (name == nullptr || *name == '\0' || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    // Either separator fails the name, so "a/b" and "a\\b" are both refused; this keeps a composed
    // magnetic path one folder below the ZQ_MAGNETIC folder.
    return std::strpbrk(name, "/\\") == nullptr;
}

// Releases a list of a table class at the end of a scope.
template <class Table, class Row> struct ListHolder {
    // Filled by a table's getList call through reference, so the holder must outlive every use of
    // the rows read from it.
    Row* list = nullptr;
    int count = 0;
    // Runs on every exit from the scope, including early error returns, so no caller frees a list
    // by hand.
    ~ListHolder() { Table::DeleteList(list, __FILE__, __LINE__); }
};

// Keeps the process-wide instance focus around a job client step: the step's
// platform base works for the running instance, and the focus is set back to
// it however the step ends.
class FocusStep {
public:
    // Copies the focus that is current now into the step's own platform base before any job client
    // work starts.
    FocusStep() { m_base.setFocus(ZQPI_Focus::getFocus().c_str()); }
    // Puts the process-wide focus back from the base, so a job client step that moves the focus
    // cannot leave it moved, even when it throws.
    ~FocusStep() { ZQPI_Focus::setFocus(m_base.getFocus()); }
    FocusStep(const FocusStep&) = delete;
    FocusStep& operator=(const FocusStep&) = delete;

    // Host name of the central server (empty when unknown).
    const char* hubHost()
    {
        // A failed lookup yields an empty string rather than stale bytes, so callers can always
        // pass the result on.
        if (!m_base.getHubkeeperHostName(m_host, sizeof m_host))
            m_host[0] = '\0';
        return m_host;
    }

private:
    ZQPI_PlatformBase m_base;
    char m_host[256] = {};
};

} // namespace

// ---------------------------------------------------------------- construction

ZQMMDBVolInfo::ZQMMDBVolInfo() : ZQMMDBVolInfo(-1) { }

// A volume id of -1 (the default constructor's value) names no volume until one is given; the
// spare flag and job manager context start off false.
ZQMMDBVolInfo::ZQMMDBVolInfo(int volumeId)
    : ZQMMDBbase(), m_volumeId(volumeId), m_isSpareVolume(false), m_dataPathKind(3), m_jmContext(false),
      m_failureType(0), m_pendingMessage()
{ }

ZQMMDBVolInfo::~ZQMMDBVolInfo() = default;

// Once set, the data path choice no longer writes the media agent into the job nor sends a pending
// cause through a job client; the caller is then expected to handle both.
void ZQMMDBVolInfo::setJmContext() { m_jmContext = true; }

// Keeps the pending message so a caller can read why no data path was found after
// getMediaAgentAndDrivePoolForVolume_AF returns -1.
void ZQMMDBVolInfo::setErrorMessageContainer(EvMessageContainer& message) { m_pendingMessage = message; }

void ZQMMDBVolInfo::setOwnError(int code, bool dbError) { zqSetCode(*this, code, dbError); }

// ---------------------------------------------------------------- counters

int ZQMMDBVolInfo::incrNumFiles(int numberOfFiles, DBtran* tran)
{
    // Clears the previous call's error so a success leaves no stale code behind.
    resetError();
    MMBaseDB base(m_debug);
    int error = 0;
    // A failure to start the transaction stops the call before the active file counter is touched.
    if (base.startTransaction(tran, error) != 0) {
        zqPassError(*this, base);
        return -1;
    }
    MMVolumeDB volumes(m_debug);
    // Adds numberOfFiles to the volume's active file count inside the same transaction tran.
    if (volumes.incrementActiveFiles(m_volumeId, numberOfFiles, tran) == -1) {
        zqPassError(*this, volumes);
        return -1;
    }
    return 0;
}

int ZQMMDBVolInfo::decrNumFiles(int numberOfFiles, int decrementValue, DBtran* tran)
{
    // Clears the previous call's error before the reservation check can set a new one.
    resetError();
    MMBaseDB base(m_debug);
    int error = 0;
    if (base.startTransaction(tran, error) != 0) {
        zqPassError(*this, base);
        return -1;
    }
    MMResourceDB resources(m_debug, false);
    bool reserved = false;
    // The reservation state decides how the counter is decremented, so it is read first, in the
    // same transaction.
    if (resources.isVolumeReserved(m_volumeId, reserved, tran) == -1) {
        zqPassError(*this, resources);
        return -1;
    }
    // A reserved volume still gets its counter decremented, but with decrementValue forced to -1,
    // and the call records error 803 and returns -1 even when the update succeeds.
    if (reserved) {
        decrementValue = -1;
        setOwnError(kErrVolumeReserved, true);
    }
    MMVolumeDB volumes(m_debug);
    if (volumes.decrementActiveFiles(m_volumeId, numberOfFiles, decrementValue, tran) == -1) {
        zqPassError(*this, volumes);
        return -1;
    }
    // Returns -1 for a reserved volume so the caller sees the reservation, although the database
    // update itself succeeded.
    return reserved ? -1 : 0;
}

// ---------------------------------------------------------------- magnetic volume path

int ZQMMDBVolInfo::getMagneticVolPath(char* path, int pathSize, bool& isMagnetic, unsigned long& controllerClientId,
                                      int& mountPathId, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBVolInfo::getMagneticVolPath";
    // A null buffer and a zero or negative size get different error codes but both return -1
    // before any output is written.
    if (path == nullptr || pathSize <= 0) {
        if (path == nullptr)
            zqNullArgument(*this, "path");
        else
            zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the path buffer has no room");
        m_debug.Error(kTag, ":%s:%d: No path buffer given for Volume %d", ZQ_FILE, __LINE__, m_volumeId);
        return -1;
    }
    // Defaults to magnetic; only a side whose media type differs clears this, and that case
    // returns 0 with an empty path.
    isMagnetic = true;
    path[0] = '\0';

    MMBaseDB base(m_debug);
    int error = 0;
    if (base.startTransaction(tran, error) != 0) {
        zqPassError(*this, base);
        return -1;
    }

    // Copies a failing table's code and text into this object.
    auto copyError = [this](const MMS2BaseError& table) { zqPassError(*this, table); };

    MMVolumeDB volumes(m_debug);
    MMVolume_t volume;
    // The volume row supplies the OML version and the name used to compose the path below.
    if (volumes.getInfo(m_volumeId, volume, tran) != 0) {
        copyError(volumes);
        m_debug.Error(kTag, ":%s:%d: Failed to Volume info Volume %d due to error %d, string: %s", ZQ_FILE, __LINE__,
                      m_volumeId, m_errorCode, m_errorString);
        return -1;
    }

    MMMediaSideDB sides(m_debug);
    ListHolder<MMMediaSideDB, MMMediaSide_t> sideList;
    if (sides.getListByVolId(m_volumeId, sideList.list, sideList.count, nullptr) != 0) {
        copyError(sides);
        m_debug.Error(kTag, ":%s:%d: Failed to GetSide info Volume %d due to error %d, string: %s", ZQ_FILE, __LINE__,
                      m_volumeId, m_errorCode, m_errorString);
        return -1;
    }
    // A magnetic path needs exactly one side; zero sides gives error 401 and several give error
    // 295.
    if (sideList.count == 0) {
        setOwnError(kErrNoSide, true);
        m_debug.Error(kTag, ":%s:%d: No sides for MagneticVolume %d ", ZQ_FILE, __LINE__, m_volumeId);
        return -1;
    }
    if (sideList.count > 1) {
        setOwnError(kErrSeveralSides, true);
        m_debug.Error(kTag, ":%s:%d: Too many sides for Volume %d ", ZQ_FILE, __LINE__, m_volumeId);
        return -1;
    }
    // The single side id is the key for both the media type and the mount path lookups.
    const int sideId = sideList.list[0].MediaSideId;

    MMMediaTypeDB mediaTypes(m_debug);
    MMMediaType_t mediaType;
    if (mediaTypes.getInfoBySideId(sideId, mediaType, tran) != 0) {
        copyError(mediaTypes);
        m_debug.Error(kTag, ":%s:%d: Failed to MediaTypeInfo for Mediaside %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, sideId, m_errorCode, m_errorString);
        return -1;
    }
    // A non-magnetic volume is not an error: the call returns 0 with isMagnetic false, an empty
    // path, and mountPathId and controllerClientId left as the caller passed them.
    if (mediaType.MediaTypeId != kMagneticMediaType) {
        isMagnetic = false;
        return 0;
    }

    MMMountPathDB mountPaths(m_debug);
    MMMountPath_t mountPath;
    if (mountPaths.getInfoBySideId(sideId, mountPath, tran) != 0) {
        copyError(mountPaths);
        m_debug.Error(kTag, ":%s:%d: Failed to MountPathInfo for mountpath %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, sideId, m_errorCode, m_errorString);
        return -1;
    }
    // The mount path id is written before the library and controller lookups, so a later failure
    // still leaves it set.
    mountPathId = mountPath.MountPathId;

    MMLibraryDB libraries(m_debug);
    MMLibrary_t library;
    if (libraries.getInfoByMountPathId(mountPath.MountPathId, library, tran) != 0) {
        copyError(libraries);
        m_debug.Error(kTag, ":%s:%d: Failed to GetLibrary info Mount Path %s due to error %d, string: %s", ZQ_FILE,
                      __LINE__, mountPath.MountPathName, m_errorCode, m_errorString);
        return -1;
    }

    MMLibraryControllerDB controllers(m_debug);
    MMLibraryController_t controller;
    if (controllers.getInfoForActiveCtrl(library.LibraryId, controller, tran) != 0) {
        copyError(controllers);
        m_debug.Error(kTag, ":%s:%d: Failed to GetActive LibraryCtrl info Mount Path %s due to error %d, string: %s",
                      ZQ_FILE, __LINE__, mountPath.MountPathName, m_errorCode, m_errorString);
        return -1;
    }
    // The controller's client id is widened through long, so its sign is kept as it is converted
    // to unsigned long.
    controllerClientId = static_cast<unsigned long>(static_cast<long>(controller.ClientId));

    int written = 0;
    // With OML version 1 the folder is built from the volume id, e.g. mount "/mnt/a" and id 42
    // give "/mnt/a/ZQ_Magnetic/Vol_42"; other versions use the volume name under "ZQ_MAGNETIC".
    if (volume.OMLVersion == 1) {
        written = std::snprintf(path, static_cast<std::size_t>(pathSize), "%s/%s/%s_%d", mountPath.MountPathName,
                                "ZQ_Magnetic", "Vol", volume.VolumeId);
    } else {
        // The volume name becomes a path component, so a name that is not a single folder name
        // fails the call with an empty path instead of reaching outside the mount path.
        if (!isPlainFolderName(volume.VolumeName)) {
            path[0] = '\0';
            char detail[96];
            std::snprintf(detail, sizeof detail, "the name of volume [%d] is not a folder name", m_volumeId);
            zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
            m_debug.Error(kTag, ":%s:%d: The name of Volume %d is not a folder name; no path is composed", ZQ_FILE,
                          __LINE__, m_volumeId);
            return -1;
        }
        written = std::snprintf(path, static_cast<std::size_t>(pathSize), "%s/%s/%s", mountPath.MountPathName,
                                "ZQ_MAGNETIC", volume.VolumeName);
    }
    // snprintf returns the length it wanted to write, so a value equal to or above pathSize means
    // truncation; e.g. a 30-character path in a 16-byte buffer empties the path and returns -1.
    if (written < 0 || written >= pathSize) {
        path[0] = '\0';
        char detail[96];
        std::snprintf(detail, sizeof detail, "the path of volume [%d] does not fit the buffer of %d bytes", m_volumeId,
                      pathSize);
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
        m_debug.Error(kTag, ":%s:%d: The path of Volume %d does not fit its buffer of %d bytes", ZQ_FILE, __LINE__,
                      m_volumeId, pathSize);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- media of volumes

int ZQMMDBVolInfo::getMediaInfoforVol(std::list<int>& volumeIds, std::list<ZQMMDBMedia_t*>& mediaList)
{
    static const char kTag[] = "ZQMMDBVolInfo::getMediaInfoforVol";
    // Each volume is looked up on its own; the output keeps the order of volumeIds, minus skipped
    // volumes.
    for (int volumeId : volumeIds) {
        MMMediaDB media(m_debug);
        ListHolder<MMMediaDB, MMMedia_t> list;
        if (media.getListByVolId(volumeId, list.list, list.count, nullptr) != 0) {
            zqTableFailed(*this, m_debug, media, kTag,
                          ":%s:%d: Failed to get Media List info for Volume %d due to error %d, string: %s", ZQ_FILE,
                          __LINE__, volumeId);
            emptyMediaList(mediaList);
            return -1;
        }
        // A volume with no medium or with several media adds no entry and is not an error.
        if (list.count != 1)
            continue;
        // Each entry is heap-allocated and owned by the list; the caller releases them with
        // emptyMediaList.
        ZQMMDBMedia_t* element = new (std::nothrow) ZQMMDBMedia_t;
        if (element == nullptr) {
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            setOwnError(MM_ERR_NO_MEMORY, false);
            emptyMediaList(mediaList);
            return -1;
        }
        const MMMedia_t& medium = list.list[0];
        element->volumeId = volumeId;
        element->mediaId = medium.MediaId;
        zqstrcpy(element->barCode, medium.BarCode);
        zqstrcpy(element->uniqueId, medium.UniqueId);
        element->mediaTypeId = medium.MediaTypeId;
        // push_back can throw on allocation, so the entry is deleted here to avoid leaking it when
        // the list does not take it.
        try {
            mediaList.push_back(element);
        } catch (const std::bad_alloc&) {
            delete element;
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            setOwnError(MM_ERR_NO_MEMORY, false);
            emptyMediaList(mediaList);
            return -1;
        }
    }
    return 0;
}

// Deletes every pointer in the list, including entries the caller put there before
// getMediaInfoforVol, then empties the list.
void ZQMMDBVolInfo::emptyMediaList(std::list<ZQMMDBMedia_t*>& mediaList)
{
    for (ZQMMDBMedia_t* element : mediaList)
        delete element;
    mediaList.clear();
}

// ---------------------------------------------------------------- volume information

int ZQMMDBVolInfo::getVolumeInfo(MMGetVolInfo2Req& req, MMGetVolInfo2Resp& resp)
{
    static const char kTag[] = "ZQMMDBVolInfo::getVolumeInfo";
    // The volume id comes from the request only; the object's own m_volumeId is not used here.
    const int volumeId = req.volumeId;

    MMVolumeDB volumes(m_debug);
    MMVolume_t volume;
    if (volumes.getInfo(volumeId, volume, nullptr) != 0)
        return zqTableFailed(*this, m_debug, volumes, kTag,
                             ":%s:%d: Failed to retrieve Volume Info for Volume id %d, due to error %d, string %s",
                             ZQ_FILE, __LINE__, volumeId);

    {
        MMMediaSideDB sides(m_debug);
        ListHolder<MMMediaSideDB, MMMediaSide_t> sideList;
        const int rc = sides.getListByVolId(volumeId, sideList.list, sideList.count, nullptr);
        // A successful read with no rows gets error 401 of its own, since the table holds no error
        // to copy in that case.
        if (rc != 0 || sideList.count == 0) {
            if (rc != 0)
                zqPassError(*this, sides);
            else
                setOwnError(kErrNoSide, true); // the read succeeded: no table error to copy
            m_debug.Error(kTag, ":%s:%d: Failed to retrieve Side Info for Volume id %d, due to error %d, string %s",
                          ZQ_FILE, __LINE__, volumeId, m_errorCode, m_errorString);
            return -1;
        }
        if (sideList.count > 1) {
            setOwnError(kErrSeveralSides, true);
            return -1;
        }
        // The side counter is read as unsigned 32 bits and stored as signed 32 bits, so the bit
        // pattern is kept as it is.
        resp.availSpace = static_cast<std::int32_t>(static_cast<std::uint32_t>(sideList.list[0].sideCounter4));
    }

    MMRecordingFormatsDB formats(m_debug);
    MMRecordingFormats_t format;
    // The recording format row supplies the format value copied into the response below.
    if (formats.getInfo(volume.RecordingFormatId, format, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, formats, kTag,
            ":%s:%d: Failed to retrieve RecordingFormat Info for RecordingFormat id %d, due to error %d, "
            "string %s",
            ZQ_FILE, __LINE__, volume.RecordingFormatId);

    resp.volumeFlags = volume.VolumeFlags;
    // The notFilled fields and mountPathId are always set to -1 so a reader can tell them apart
    // from real values.
    resp.notFilled1 = -1;
    resp.notFilled2 = -1;
    resp.recordingFormatId = volume.RecordingFormatId;
    resp.recordingFormatValue = format.RecordingFormatValue;
    resp.flushBlockSizeKB = volume.FlushBlockSizeKB;
    resp.notFilled3 = -1;
    resp.logicalBytesMB = volume.LogicalBytesMB;
    resp.physicalBytesMB = volume.PhysicalBytesMB;
    resp.lastFile = volume.LastFile;
    resp.numberOfActiveFiles = volume.NumberOfActiveFiles;
    resp.notFilled4 = -1;
    resp.numberOfRestores = volume.NumberOfRestores;
    resp.numberOfBackups = volume.NumberOfBackups;
    resp.numberOfMounts = volume.NumberOfMounts;
    resp.notFilled5 = -1;
    resp.numberOfSoftErrors = volume.NumberOfSoftErrors;
    resp.numberOfHardErrors = volume.NumberOfHardErrors;
    zqstrcpy(resp.volumeName, volume.VolumeName);

    MMMediaGroupDB groups(m_debug);
    MMMediaGroup_t group;
    // Only a missing row on a spare or foreign volume is tolerated, giving media group id 0; any
    // other failure returns through zqTableFailed.
    if (groups.getInfoByVolId(volumeId, group, nullptr) != 0) {
        // A spare or foreign volume may have no media group; a read that
        // fails is a failure whatever the volume.
        const bool noGroup = groups.getDBError() == MM_DB_NO_ROW &&
            (volume.VolumeFlags == VOLUME_STATUS_SPARE || volume.VolumeFlags == VOLUME_STATUS_FOREIGN);
        if (!noGroup)
            return zqTableFailed(
                *this, m_debug, groups, kTag,
                ":%s:%d: Failed to retrieve Volume Info for Volume id %d. Error while retrieve Media Group "
                "due to error %d, string %s",
                ZQ_FILE, __LINE__, volumeId);

        resp.mediaGroupId = 0;
    } else {
        resp.mediaGroupId = group.MediaGroupId;
    }

    // Stays -1 when the volume has no medium; with several media the first row's id is used.
    resp.mediaId = -1;
    {
        MMMediaDB media(m_debug);
        ListHolder<MMMediaDB, MMMedia_t> list;
        if (media.getListByVolId(volumeId, list.list, list.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, media, kTag,
                                 ":%s:%d: Failed to retrieve Media Id for Volume id %d due to error %d, string %s",
                                 ZQ_FILE, __LINE__, volumeId);

        if (list.count >= 1)
            resp.mediaId = list.list[0].MediaId;
    }

    resp.notFilled6 = -1;
    resp.notFilled7 = -1;
    resp.notFilled8 = -1;
    resp.notFilled9 = -1;
    resp.mountPathId = -1;

    // Only volumes of the magnetic recording format get a mount path id; others keep -1.
    if (volume.RecordingFormatId == kMagneticRecordingFormat) {
        // The mount path is extra information: a volume without a side, or a
        // side on no mount path, keeps -1; a read that fails fails the call.
        MMMediaSideDB sides(m_debug);
        ListHolder<MMMediaSideDB, MMMediaSide_t> sideList;
        if (sides.getListByVolId(volumeId, sideList.list, sideList.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, sides, kTag,
                                 ":%s:%d: Failed to retrieve Side Info for Volume id %d, due to error %d, string %s",
                                 ZQ_FILE, __LINE__, volumeId);
        if (sideList.count >= 1) {
            MMMountPathDB mountPaths(m_debug);
            MMMountPath_t mountPath;
            const int sideId = sideList.list[0].MediaSideId;
            // A missing mount path row leaves -1 and the call succeeds; any other database failure
            // fails the call.
            if (mountPaths.getInfoBySideId(sideId, mountPath, nullptr) == 0)
                resp.mountPathId = mountPath.MountPathId;
            else if (mountPaths.getDBError() != MM_DB_NO_ROW)
                return zqTableFailed(
                    *this, m_debug, mountPaths, kTag,
                    ":%s:%d: Failed to retrieve Mount Path Info for Side id %d, due to error %d, string %s", ZQ_FILE,
                    __LINE__, sideId);
        }
    }
    return 0;
}

// Only the response header's status is freed; the other fields are plain values and need no
// release.
int ZQMMDBVolInfo::freeGetVolInfo2Resp(MMGetVolInfo2Resp& resp)
{
    freeResponseStatus(resp.hdr);
    return 0;
}

// ---------------------------------------------------------------- filters

int ZQMMDBVolInfo::filterVolumeOnFlags(std::list<int>& volumeIds, int flags)
{
    static const char kTag[] = "ZQMMDBVolInfo::filterVolumeOnFlags";
    // All four filter bits set keeps every volume without reading the database.
    if (flags == kFlagsKeepAll)
        return 0;
    for (auto it = volumeIds.begin(); it != volumeIds.end();) {
        const int volumeId = *it;
        MMVolumeDB volumes(m_debug);
        MMVolume_t volume;
        if (volumes.getInfo(volumeId, volume, nullptr) != 0)
            return zqTableFailed(*this, m_debug, volumes, kTag,
                                 ":%s:%d: Failed to retrieve Volume Info for Volume id %d, due to error %d, string %s",
                                 ZQ_FILE, __LINE__, volumeId);

        const int state = volume.VolumeFlags;
        // Bit 0x1 keeps state 1, bit 0x2 keeps state 2 and bit 0x80 keeps any state but 3; e.g.
        // flags 0x3 keep states 1 and 2 and drop the rest unless 0x100 is also set.
        bool retained =
            ((flags & 0x1) && state == 1) || ((flags & 0x2) && state == 2) || ((flags & 0x80) && state != 3);
        // The medium is read only when the state bits have not already kept the volume, so a kept
        // volume costs one lookup.
        if (!retained && (flags & 0x100)) {
            MMMediaDB media(m_debug);
            ListHolder<MMMediaDB, MMMedia_t> list;
            if (media.getListByVolId(volumeId, list.list, list.count, nullptr) != 0)
                return zqTableFailed(
                    *this, m_debug, media, kTag,
                    ":%s:%d: Failed to retrieve Media Info for Volume id %d, due to error %d, string %s", ZQ_FILE,
                    __LINE__, volumeId);
            // A volume without a medium has no value to test: not retained.
            retained = list.count > 0 && list.list[0].mediaValue4 == 2;
        }
        // erase returns the next element, so the iterator stays valid while volumes are removed
        // from the list.
        if (retained)
            ++it;
        else
            it = volumeIds.erase(it);
    }
    return 0;
}

bool ZQMMDBVolInfo::filterVolumeOnFlags(int volumeState, int mediumValue, int flags)
{
    // Bit 0x80 here keeps state 3, and bit 0x100 keeps a medium value of 2, with no database read.
    const bool retain = flags == kFlagsKeepAll || ((flags & 0x1) && volumeState == 1) ||
        ((flags & 0x2) && volumeState == 2) || ((flags & 0x80) && volumeState == 3) ||
        ((flags & 0x100) && mediumValue == 2);
    // The result is inverted: true means the volume is to be dropped, false that it is kept.
    return !retain;
}

// ---------------------------------------------------------------- choice of a read data path

void ZQMMDBVolInfo::setJobMediaAgent(long long jobId, const char* mediaAgentName, int volumeId)
{
    // Every failure, including an exception, is only logged; the caller's data path choice is
    // never changed by this helper.
    try {
        bool matches = true;
        // The job's statistics row gives its operation type, which decides whether the media agent
        // is written.
        JMJobStats stats(nullptr);
        // The whole 64-bit job id is bound.
        int rc = stats.setWhere("jobId = %lld AND kelVaneId = %d", jobId, MM_LOCAL_KELVANE_ID);
        if (rc == 0)
            rc = getOneRow(&stats);
        // When the operation type cannot be read, matches stays true, so the media agent is still
        // written to the job.
        if (rc != 0) {
            m_debug.DebugMM(1, 0, "MOUNT   ", jobId, volumeId, "Failed to determine job type.");
        } else {
            const int opType = stats.getDataPtr()->opType;
            m_debug.DebugMM(3, 0, "MOUNT   ", jobId, volumeId, "Read job type as [%d]", opType);
            matches = isMediaAgentJobType(opType);
        }
        if (!matches)
            return;
        // The focus is held only while the job client is set up and used, and is put back when
        // this scope ends.
        FocusStep focus;
        std::unique_ptr<ZQJobClient> client(new ZQJobClient);
        // The media agent is written only when the client initialises against the central server's
        // host.
        if (client->init(focus.hubHost(), jobId, kJobPlatformType))
            client->setMediaAgent(mediaAgentName);
    } catch (const std::exception& e) {
        m_debug.Error(kTagChoice, ":%s:%d: Failed to set the media agent of JobId %lld: %s", ZQ_FILE, __LINE__, jobId,
                      e.what());
    } catch (...) {
        m_debug.Error(kTagChoice, ":%s:%d: Failed to set the media agent of JobId %lld", ZQ_FILE, __LINE__, jobId);
    }
}

void ZQMMDBVolInfo::sendPendingCause(long long jobId, const char* libraryAlias, const char* mediaAgentName,
                                     const char* barCode, int errorCodeId, int adviceCodeId)
{
    // Any exception from the focus, the client or the send is logged here and never reaches the
    // caller.
    try {
        FocusStep focus;
        std::unique_ptr<ZQJobClient> client;
        try {
            // An init failure is only logged; the message below is still sent whenever the client
            // object was built.
            client.reset(new ZQJobClient);
            client->init(focus.hubHost(), jobId, kJobPlatformType);
        } catch (...) {
            m_debug.Error(kTagChoice, ":%s:%d: Failed to setup and initialize the JobClient to send a pending reason ",
                          ZQ_FILE, __LINE__);
        }
        if (client) {
            *client << libraryAlias << mediaAgentName << barCode << errorCodeId << adviceCodeId;
            // The streamed library alias, media agent, bar code, error code id and advice code id
            // fill the pending message kMsgPendingNoDataPath.
            client->setPendingCauseAndCriticalEvent(
                kMsgPendingNoDataPath, 0, false, static_cast<EvMessageType>(kPendingMessageType), false,
                static_cast<JMGUIAlertColorLevel>(0), static_cast<JMPendingCauseFlags>(0), 0, 0);
        }
    } catch (const std::exception& e) {
        m_debug.Error(kTagChoice, ":%s:%d: Failed to send the pending reason of JobId %lld: %s", ZQ_FILE, __LINE__,
                      jobId, e.what());
    } catch (...) {
        m_debug.Error(kTagChoice, ":%s:%d: Failed to send the pending reason of JobId %lld", ZQ_FILE, __LINE__, jobId);
    }
}

// passThrough1, passThrough2 and passThroughText go to the database procedure unchanged;
// m_isSpareVolume and the resource manager's version check setting are the other inputs taken from
// outside the arguments.
int ZQMMDBVolInfo::getMediaAgentAndDrivePoolForVolume_AF(int volumeId, int proposedClientId, long long jobId,
                                                         ZQMMDBMediaAgentMedia_t& chosen, int passThrough1,
                                                         int passThrough2, int copyId, std::string passThroughText)
{
    // The procedure takes the job id as a 32-bit integer: a wider one would
    // name another job there, and is refused before anything is read.
    if (zqRefuseWideId(*this, jobId, "job id")) {
        m_debug.Error(kTagChoice, ":%s:%d: %s", ZQ_FILE, __LINE__, m_errorString);
        return -1;
    }
    MMS2GetMAAndDPForVolume proc(nullptr);
    ZQPI_ResourceManager resourceManager(&m_debug);
    // The resource manager's setting is passed as 1 or 0 so the procedure can skip its restore
    // version check.
    const int ignoreVersionCheck = resourceManager.isIgnoreRestoreVersionCheck() ? 1 : 0;
    int rc = proc.setValues(volumeId, m_isSpareVolume ? 1 : 0, proposedClientId, copyId, static_cast<int>(jobId),
                            ignoreVersionCheck, passThrough1, passThrough2, passThroughText.c_str());
    if (rc == 0)
        rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) // no row, or the database's failure (the flag set, busy marked)
        return zqFetchFailed(*this, proc, rc, MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
    const MMS2GetMAAndDPForVolume_t& row = *proc.getDataPtr();
    // Stored before the branch, so the failure type of the last choice is kept whether or not a
    // data path was found.
    m_failureType = row.i_failureType;

    // Success needs both a drive pool and a zero return code; every other row goes to the failure
    // path below.
    if (row.i_drivepoolId > 0 && row.i_retcode == 0) {
        zqstrcpy(chosen.mediaAgentName, row.s_mediaAgentName);
        chosen.clientId = row.i_clientId;
        chosen.nasClientId = row.i_nasClientId;
        chosen.clientReleaseId = row.i_clientReleaseId;
        zqstrcpy(chosen.filerName, row.s_filerName);
        chosen.hostId = row.i_hostId;
        chosen.drivePoolId = row.i_drivepoolId;
        chosen.drivePoolType = row.i_drivepoolType;
        chosen.libraryId = row.i_libraryId;
        chosen.libraryTypeId = row.i_libraryTypeId;
        chosen.libraryAttribute = row.i_libraryAttribute;
        zqstrcpy(chosen.libraryName, row.s_libraryName);
        zqstrcpy(chosen.libraryAliasName, row.s_libraryAliasName);
        m_debug.DebugMM(3, 0, "MOUNT   ", jobId, volumeId,
                        "DATAPATH SELECTED = <%d, %s>, DRIVEPOOL <%d> LIBRARY <%d, %s>", chosen.clientId,
                        chosen.mediaAgentName, chosen.drivePoolId, chosen.libraryId, chosen.libraryAliasName);

        // The job gets the chosen media agent only for a real job id and outside the job manager
        // context.
        if (jobId > 0 && !m_jmContext)
            setJobMediaAgent(jobId, row.s_mediaAgentName, volumeId);

        // The client check below runs only for a restore with a proposed client and a job id; all
        // other successes return 0 here.
        if (proposedClientId <= 0 || jobId <= 0 || row.i_jobOpType != kOpTypeRestore)
            return 0;

        // Restore: is the data read through another media agent (or NAS
        // filer) than the one proposed?
        JMJobInfo job(nullptr);
        // The whole 64-bit job id is bound.
        rc = job.setWhere("jobId = %lld", jobId);
        // The job's own operation type is read again from the job info table to test for the type
        // that skips the check.
        if (rc == 0)
            rc = getOneRow(&job);
        if (rc != 0) {
            m_debug.Error(kTagChoice, ":%s:%d: Failed to get jobOptype for the jobId [%llu], error [%s].", ZQ_FILE,
                          __LINE__, static_cast<unsigned long long>(jobId), job.getErrorStr(rc));
            return zqFetchFailed(*this, job, rc, MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
        }
        const int jobOpType = job.getDataPtr()->opType;

        // A non-empty replication option marks the job as a replication, which skips the client
        // check.
        EvTask task(jobId, 0, nullptr, false);
        std::string replication;
        rc = task.getOptionString(kTaskOptionReplication, replication, nullptr);
        if (rc != 0) {
            m_debug.Error(kTagChoice, ":%s:%d: Failed to check if this is a VSA replication JobId %llu.", ZQ_FILE,
                          __LINE__, static_cast<unsigned long long>(jobId));
            setOwnError(MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
            return -1;
        }
        const bool isReplication = !replication.empty();
        if (isReplication || jobOpType == kOpTypeSkipsClientCheck)
            return 0;

        EvRstTask restoreTask(jobId, 0, nullptr, false);
        long long appType = 0;
        rc = restoreTask.getAppTypeId(appType, nullptr);
        if (rc != 0) {
            m_debug.Error(kTagChoice, ":%s:%d: Failed to check the appType for current restore Job [Id %llu}.", ZQ_FILE,
                          __LINE__, static_cast<unsigned long long>(jobId));
            setOwnError(MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
            return -1;
        }
        // Restores of application type 81 skip the check as well.
        if (appType == kAppTypeSkipsClientCheck)
            return 0;

        MMMiscDB misc(m_debug);
        APP_Client_t client;
        if (misc.getClientInfo(proposedClientId, client, nullptr) != 0)
            return zqTableFailed(*this, m_debug, misc, kTagChoice,
                                 ":%s:%d: Failed APP_Client info for Host %d, due to error %d, string: %s", ZQ_FILE,
                                 __LINE__, proposedClientId);

        // For an NDMP drive pool the proposed client is compared with the NAS client and reported
        // by filer name; otherwise it is compared with the chosen media agent.
        const char* servedBy = nullptr;
        if (row.i_drivepoolType == kDrivePoolTypeNdmp) {
            if (proposedClientId != row.i_nasClientId)
                servedBy = row.s_filerName;
        } else if (proposedClientId != row.i_clientId) {
            servedBy = row.s_mediaAgentName;
        }
        // The event only informs that another agent or filer serves the restore; the choice still
        // stands and 0 is returned.
        if (servedBy) {
            m_debug << client.net_hostname << servedBy;
            m_debug.InfoEvent(kEventRestoreByOtherAgent, jobId, 0);
        }
        return 0;
    }

    const bool hasDrivePool = row.i_drivepoolId > 0;
    // With no drive pool and a zero return code the error is 322; otherwise the procedure's return
    // code is kept, e.g. drive pool 0 with code 346 records 346.
    const int code = hasDrivePool || row.i_retcode != 0 ? row.i_retcode : kErrNoDrivePool;
    setOwnError(code, false);
    // With return code 346 the database names a media agent but no drive pool, so only its client
    // id is handed back to the caller.
    if (!hasDrivePool && row.i_retcode == kRetcodeClientOnly)
        chosen.clientId = row.i_clientId;

    // An empty string stands for a library or media agent the row does not name, so the message
    // always has its five values.
    const char* libraryAlias = row.i_libraryId > 0 ? row.s_libraryAliasName : "";
    const char* mediaAgentName = row.i_clientId > 0 ? row.s_mediaAgentName : "";
    const int errorCodeId = getEvEventErrorCodeID(m_errorCode);
    const int adviceCodeId = getEvEventAdviseCode(m_errorCode);
    EvMessageContainer message;
    // The pending message is built on every failure so the caller can read it through the object
    // even when no job client is contacted.
    message.SetMessageID(kMsgPendingNoDataPath, true);
    message << libraryAlias << mediaAgentName << row.s_barCode << errorCodeId << adviceCodeId;
    setErrorMessageContainer(message);

    // The pending cause goes to the job only when no drive pool was found; a drive pool with a
    // nonzero return code only records the error.
    if (!hasDrivePool && jobId >= 1 && !m_jmContext)
        sendPendingCause(jobId, libraryAlias, mediaAgentName, row.s_barCode, errorCodeId, adviceCodeId);
    // Every failure returns -1 with the error code and pending message already set on the object.
    return -1;
}

int ZQMMDBVolInfo::getMediaAgentAndDrivePoolForVolume(int volumeId, int proposedClientId, long long jobId,
                                                      ZQMMDBMediaAgentMedia_t& chosen, int copyId)
{
    // Plain entry point: no pass-through values and empty text for the procedure.
    return getMediaAgentAndDrivePoolForVolume_AF(volumeId, proposedClientId, jobId, chosen, 0, 0, copyId, "");
}

// Uses copy id 0 and hands back only the drive pool id from the full choice.
int ZQMMDBVolInfo::getDrivePoolForMediaAgentAndVolume(int volumeId, int proposedClientId, long long jobId,
                                                      int& drivePoolId)
{
    ZQMMDBMediaAgentMedia_t chosen;
    if (getMediaAgentAndDrivePoolForVolume(volumeId, proposedClientId, jobId, chosen, 0) == -1)
        return -1;
    // drivePoolId is written only on success; on -1 it keeps the caller's value.
    drivePoolId = chosen.drivePoolId;
    return 0;
}

int ZQMMDBVolInfo::getDrivePoolForMediaAgentAndSpareVolume(int volumeId, int proposedClientId, long long jobId,
                                                           ZQMMDBMediaAgentMedia_t& chosen)
{
    // The spare flag holds for this call only: a later choice on the same
    // object is for a volume of its own.
    struct SpareScope {
        bool& flag;
        // m_isSpareVolume is set to true for the call and cleared to false on every exit,
        // including an exception.
        explicit SpareScope(bool& f) : flag(f) { flag = true; }
        ~SpareScope() { flag = false; }
    } spare(m_isSpareVolume);
    // Any nonzero result is reported as -1; the error and pending message stay on the object.
    return getMediaAgentAndDrivePoolForVolume(volumeId, proposedClientId, jobId, chosen, 0) == 0 ? 0 : -1;
}
