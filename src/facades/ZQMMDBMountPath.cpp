// Mount path facade: the class itself, the mount path element, mount path
// records and the lists of a library and of a media agent.
#include "facades/ZQMMDBMountPath.h"

#include "ZQMMDBMountPathText.h"
#include "db/ZqReadScope.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMCenteraInfoDB.h"
#include "tables/MMDeviceDB.h"
#include "tables/MMHostDB.h"
#include "tables/MMLibraryDB.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMediaSideDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMMountPathDB.h"

#include <cstring>
#include <new>

using namespace zqmountpath;

namespace {

// Only libraries whose LibraryTypeId equals this value get their mount paths listed for a media
// agent; any other library keeps count 0 and a null array.
constexpr int kDiskLibraryType = 3;
// Appended to every path sent to a media agent. Its 11 characters, plus a possible '/' and the
// terminator, make the 13 extra bytes allocated for each name in moveDBToResponse.
constexpr char kVolumeFolder[] = "ZQ_MAGNETIC";

} // namespace

// Starts with no media agent lists: null arrays and zero counts are what releaseMediaAgentLists
// expects to find when nothing was built.
ZQMMDBMountPath::ZQMMDBMountPath()
    : m_numMountPaths(0), m_numLibraries(0), m_numMountPathsPerLib(nullptr), m_mountPathsPerLib(nullptr)
{ }

// Frees the per-library arrays left by the last getMountPathListForMA, including elements whose
// texts were already moved into a response.
ZQMMDBMountPath::~ZQMMDBMountPath() { releaseMediaAgentLists(); }

// Frees what getMountPathListForMA keeps on the facade: each library's converted array, the
// pointer array, the per-library counts, and the total. Pointers are nulled, so a second call only
// meets null pointers. m_numLibraries is left as it is, so callers reset it themselves.
void ZQMMDBMountPath::releaseMediaAgentLists()
{
    // The loop trusts m_numLibraries to be the length the pointer array was allocated with;
    // getMountPathListForMA sets it before allocating.
    if (m_mountPathsPerLib != nullptr) {
        // Each element releases (and wipes) the texts it still holds.
        for (int i = 0; i < m_numLibraries; ++i) {
            // Libraries skipped by the type test, or never reached, hold null here, and delete[]
            // of null does nothing.
            delete[] m_mountPathsPerLib[i];
            m_mountPathsPerLib[i] = nullptr;
        }
        delete[] m_mountPathsPerLib;
        m_mountPathsPerLib = nullptr;
    }
    // Runs even when the pointer array was never allocated, since delete[] of null does nothing.
    delete[] m_numMountPathsPerLib;
    m_numMountPathsPerLib = nullptr;
    m_numMountPaths = 0;
}

// ---------------------------------------------------------------- element

void ZQMMDBMountPath::deleteMountPathInfo(MMSMountpathInfo& element) { element.releaseTexts(); }

// Moves the three texts and copies every scalar field from source to destination. It returns true
// in every path. The source keeps its scalars but no texts, so destroying it afterwards does not
// free what the destination now holds.
bool ZQMMDBMountPath::copyMountPathInfo(MMSMountpathInfo& destination, MMSMountpathInfo& source)
{
    // Without this guard, the lines below would null the very pointers just stored in the
    // destination, since both names refer to one element.
    if (&destination == &source)
        return true;
    // The texts move: the destination takes the source's texts (its own old
    // ones released) and the source is left without them.
    replaceText(destination.mountPathName, source.mountPathName, false);
    // Nulling the source after each move stops a later release of the source array, as in
    // releaseMediaAgentLists, from freeing the destination's text.
    source.mountPathName = nullptr;
    replaceText(destination.userName, source.userName, false);
    source.userName = nullptr;
    replaceText(destination.userPassword, source.userPassword, true);
    source.userPassword = nullptr;

    destination.mountPathId = source.mountPathId;
    destination.libraryId = source.libraryId;
    destination.flags = source.flags;
    destination.availSpace = source.availSpace;
    destination.numReaders = source.numReaders;
    destination.numWriters = source.numWriters;
    destination.maxReaders = source.maxReaders;
    destination.maxWriters = source.maxWriters;
    destination.maxReadersAndWriters = source.maxReadersAndWriters;
    destination.mediaId = source.mediaId;
    destination.mediaSideId = source.mediaSideId;
    destination.isOffline = source.isOffline;
    destination.offlineReason = source.offlineReason;
    destination.mountPathType = source.mountPathType;
    destination.foreignAgentId = source.foreignAgentId;
    destination.spaceReservedMB = source.spaceReservedMB;
    destination.maxDataToWriteMB = source.maxDataToWriteMB;
    destination.sizeOfValidData = source.sizeOfValidData;
    destination.attribute = source.attribute;
    return true;
}

// ---------------------------------------------------------------- release

void ZQMMDBMountPath::freeMountPathInfoResp(MMMountPathInfoResp& resp)
{
    // The element's texts are released first, then the status in the header.
    deleteMountPathInfo(resp.mountPathInfo);
    freeResponseStatus(resp.hdr);
}

void ZQMMDBMountPath::freeListMountPathsResp(MMListMountPathsResp& resp)
{
    freeResponseStatus(resp.hdr);
    if (resp.mountPaths != nullptr) {
        // delete[] destroys every element of the array whatever the count
        // says, and each element releases (and wipes) its texts.
        delete[] resp.mountPaths;
        // Nulled so that a second free of the same response finds nothing to delete.
        resp.mountPaths = nullptr;
    }
}

// ---------------------------------------------------------------- rows

int ZQMMDBMountPath::getMountPathListForLibrary(int libraryId, MMMountPath_t*& rows)
{
    // Reads the mount path rows of one library into rows and returns their count. On a failed read
    // it returns what zqTableFailed gives back, and callers treat a negative result as failure.
    // The caller owns rows and frees them with deleteMountPathList.
    static const char kTag[] = "ZQMMDBMountPath::getMountPathListForLibrary";
    MMMountPathDB mountPathDb(m_debug);
    int count = 0;
    if (mountPathDb.getListForLibrary(libraryId, rows, count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mountPathDb, kTag,
                             ":%s:%d: Failed to Get List of Mount Paths for Library %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, libraryId);

    // A count of 0 is a success; rows may then still be set, and deleteMountPathList accepts
    // either case.
    return count;
}

void ZQMMDBMountPath::deleteMountPathList(MMMountPath_t*& rows)
{
    // Lets callers free rows on every path, including after an empty or failed read.
    if (rows == nullptr)
        return;
    MMMountPathDB mountPathDb(m_debug);
    mountPathDb.DeleteList(rows, __FILE__, __LINE__);
}

// Builds count response elements from the rows of one library. The new array is handed to entries
// before any element is filled, so on a false return the caller owns a partly filled array and
// must delete[] it. rows are only read, never freed. For MM_MSG_LIST_MOUNT_PATHS_FOR_MA each path
// is also checked and extended with kVolumeFolder.
bool ZQMMDBMountPath::moveDBToResponse(MMSMountpathInfo*& entries, MMMountPath_t*& rows, int libraryId, int count,
                                       zqsPM_MediaManager msgId)
{
    static const char kTag[] = "MLMMountPath::moveDBToResponse";
    // Nothing is allocated, and entries keeps whatever the caller put there (nullptr in both
    // callers).
    if (count <= 0)
        return true;

    MMSMountpathInfo* list = new (std::nothrow) MMSMountpathInfo[count];
    if (list == nullptr) {
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for mount path list", ZQ_FILE, __LINE__);
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        return false;
    }
    entries = list;

    // One table object and row of each kind serves every element.
    MMMediaDB mediaDb(m_debug);
    MMMedia_t media;
    MMMediaTypeDB mediaTypeDb(m_debug);
    MMMediaType_t mediaType;
    MMMediaSideDB mediaSideDb(m_debug);
    MMMediaSide_t mediaSide;
    MMCenteraInfoDB centeraDb(m_debug);
    MMCenteraInfo_t centera;
    MMDeviceDB deviceDb(m_debug);
    MMDevice_t device;

    const bool forMediaAgent = msgId == MM_MSG_LIST_MOUNT_PATHS_FOR_MA;
    // If rows is null the loop ends at once, and the elements stay as their constructor left them.
    for (int i = 0; i < count && rows != nullptr; ++i) {
        const MMMountPath_t& row = rows[i];
        MMSMountpathInfo& e = list[i];

        // Path: for a media agent, the folder of its volumes under the mount
        // path.
        const std::size_t nameLength = std::strlen(row.MountPathName);
        // One name that unsafePathPart rejects fails the whole conversion. The error goes through
        // setError with m_bDBError cleared, not through zqTableFailed.
        if (forMediaAgent && unsafePathPart(row.MountPathName)) {
            char text[512];
            std::snprintf(text, sizeof text,
                          "Mount path [%d]: its name holds \"|\", \"##\" or a \"..\" segment and cannot be handed to "
                          "a media agent",
                          row.MountPathId);
            setError(MM_MOUNTPATH_ERR_UNSAFE_TEXT, text);
            m_bDBError = false;
            m_debug.Error(kTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
            return false;
        }
        // Example: "/mnt/lib1" (9 characters) becomes "/mnt/lib1/ZQ_MAGNETIC", 21 characters plus
        // terminator, which is 9 + 13. A plain list request leaves the extra bytes unused.
        e.mountPathName = new (std::nothrow) char[nameLength + 13];
        if (e.mountPathName == nullptr) {
            m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for mount path list", ZQ_FILE, __LINE__);
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            return false;
        }
        // The terminator is copied too, so the strcat calls below have a string to append to.
        std::memcpy(e.mountPathName, row.MountPathName, nameLength + 1);
        if (forMediaAgent) {
            // The '/' is added only when missing. "/mnt/a" and "/mnt/a/" both end as
            // "/mnt/a/ZQ_MAGNETIC", and an empty name becomes "/ZQ_MAGNETIC".
            if (nameLength == 0 || row.MountPathName[nameLength - 1] != '/')
                std::strcat(e.mountPathName, "/");
            std::strcat(e.mountPathName, kVolumeFolder);
        }

        // The password is copied only after the user name succeeded. A null from zqOwnedText
        // counts as out of memory; texts already set stay in e and go when the array is deleted.
        e.userName = zqOwnedText(row.UserName);
        if (e.userName != nullptr)
            e.userPassword = zqOwnedText(row.UserPassword);
        if (e.userName == nullptr || e.userPassword == nullptr) {
            m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for mount path list", ZQ_FILE, __LINE__);
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            return false;
        }

        e.flags = row.IsEnabled;
        e.libraryId = libraryId;
        e.numReaders = -1;
        e.numWriters = row.NumberOfWriters;
        e.mountPathId = row.MountPathId;
        e.isOffline = row.IsOffline;
        e.offlineReason = row.OfflineReason;

        // A MaxConcurrentWriters of -1 means all three limits come from the media type of the
        // medium on this mount path. Otherwise only the writer limit comes from the row, and the
        // other two are -1. fillMountPathElement differs: it takes only the writer default.
        if (row.MaxConcurrentWriters == -1) {
            if (mediaDb.getInfoByMountPathId(row.MountPathId, media, nullptr) != 0) {
                zqTableFailed(*this, m_debug, mediaDb, kTag,
                              ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Info from Media "
                              "table due to error %d, string: %s",
                              ZQ_FILE, __LINE__, row.MountPathId);
                return false;
            }
            if (mediaTypeDb.getInfo(media.MediaTypeId, mediaType, nullptr) != 0) {
                zqTableFailed(*this, m_debug, mediaTypeDb, kTag,
                              ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Type Info for "
                              "Media TypeId %d due to error %d, string: %s",
                              ZQ_FILE, __LINE__, row.MountPathId, media.MediaTypeId);
                return false;
            }
            e.maxReaders = mediaType.DefaultMaxReaders;
            e.maxWriters = mediaType.DefaultMaxConcurrentWriters;
            e.maxReadersAndWriters = mediaType.DefaultMaxReadersAndWriters;
        } else {
            e.maxReaders = -1;
            e.maxWriters = row.MaxConcurrentWriters;
            e.maxReadersAndWriters = -1;
        }

        // The Centera row or storage device behind the mount path; a failed
        // read leaves 0 rather than the id of an earlier element.
        e.mountPathType = row.MountPathTypeId;
        if (row.MountPathTypeId == 1)
            e.foreignAgentId =
                centeraDb.getInfoByMountPath(e.mountPathId, centera, nullptr) == 0 ? centera.CenteraId : 0;
        else if (onStorageDevice(row.MountPathTypeId))
            e.foreignAgentId = deviceDb.getInfoByMountPath(e.mountPathId, device, nullptr) == 0 ? device.deviceId : 0;

        // Unlike the Centera and device reads, a failed media side read fails the whole
        // conversion.
        if (mediaSideDb.getInfo(row.MediaSideId, mediaSide, nullptr) != 0) {
            zqTableFailed(*this, m_debug, mediaSideDb, kTag,
                          ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Side Info from "
                          "MediaSide table due to error %d, string: %s",
                          ZQ_FILE, __LINE__, row.MountPathId);
            return false;
        }
        // availSpace is low32 of the side's sideCounter4, the same way fillMountPathElement sets
        // it.
        e.availSpace = low32(mediaSide.sideCounter4);
    }
    return true;
}

// ---------------------------------------------------------------- lists

int ZQMMDBMountPath::getMountPathList(MMListMountPathsReq& req, MMListMountPathsResp& resp)
{
    MMMountPath_t* rows = nullptr;
    const int count = getMountPathListForLibrary(req.libraryId, rows);
    if (count >= 0) {
        // Set before conversion and cleared again if conversion fails, so the count never
        // describes an array the response does not hold.
        resp.numMountPaths = static_cast<std::uint32_t>(count);
        MMSMountpathInfo* entries = nullptr;
        if (moveDBToResponse(entries, rows, req.libraryId, count, MM_MSG_LIST_MOUNT_PATHS)) {
            // With zero rows resp.mountPaths is not touched.
            if (count > 0)
                resp.mountPaths = entries;
        } else {
            // What was converted goes, with the texts of its elements.
            delete[] entries;
            resp.mountPaths = nullptr;
            resp.numMountPaths = 0;
        }
    }
    // Rows are freed on every path; after a failed read they are null and skipped.
    deleteMountPathList(rows);
    return 0;
}

int ZQMMDBMountPath::getMountPathListForMA(MMListMountPathsForMAReq& req, MMListMountPathsResp& resp)
{
    // Gathers, for the host named by req.clientId, the mount paths of each of its libraries of
    // type kDiskLibraryType. Each library is converted into its own array kept on the facade, then
    // all elements are moved into one response array. Returns 0, or -1 on any failure.
    static const char kTag[] = "ZQMMDBMountPath::getMountPathListForMA";

    // The arrays of an earlier list on this facade go first.
    releaseMediaAgentLists();
    // Reset here because releaseMediaAgentLists does not touch it.
    m_numLibraries = 0;

    MMHostDB hostDb(m_debug);
    MMHost_t host;
    // A missing host passes the table's error on through zqPassError and returns -1 without
    // logging.
    if (hostDb.getInfo(req.clientId, host, nullptr) != 0) {
        zqPassError(*this, hostDb);
        return -1;
    }

    MMLibraryDB libraryDb(m_debug);
    MMLibrary_t* libraries = nullptr;
    int numLibraries = 0;
    if (libraryDb.getListOnLibAgent(host.ClientId, libraries, numLibraries, nullptr) != 0)
        return zqTableFailed(*this, m_debug, libraryDb, kTag,
                             ":%s:%d: Failed to Get list of Libraries on Host %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.clientId);

    // A null list or a negative count counts as no libraries; new[] of 0 elements still returns a
    // usable pointer.
    if (libraries == nullptr || numLibraries < 0)
        numLibraries = 0;
    m_numLibraries = numLibraries;

    // The () zero-fills the counts, and below the pointers, so skipped libraries show count 0 and
    // a null array, which both the copy loop and releaseMediaAgentLists accept.
    m_numMountPathsPerLib = new (std::nothrow) std::int32_t[numLibraries]();
    if (m_numMountPathsPerLib == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory ", ZQ_FILE, __LINE__);
        libraryDb.DeleteList(libraries, __FILE__, __LINE__);
        return -1;
    }
    m_mountPathsPerLib = new (std::nothrow) MMSMountpathInfo*[numLibraries]();
    if (m_mountPathsPerLib == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory ", ZQ_FILE, __LINE__);
        libraryDb.DeleteList(libraries, __FILE__, __LINE__);
        delete[] m_numMountPathsPerLib;
        m_numMountPathsPerLib = nullptr;
        return -1;
    }

    m_numMountPaths = 0;
    bool failed = false;
    for (int i = 0; i < numLibraries && libraries != nullptr; ++i) {
        if (libraries[i].LibraryTypeId != kDiskLibraryType)
            continue;
        MMMountPath_t* rows = nullptr;
        const int count = getMountPathListForLibrary(libraries[i].LibraryId, rows);
        // A negative count is stored too; the copy loop's k < count test then never runs for it.
        m_numMountPathsPerLib[i] = count;
        if (count < 0) {
            failed = true;
            break;
        }
        // The array goes straight into m_mountPathsPerLib[i], so a half-filled one is freed by
        // releaseMediaAgentLists below, along with those of earlier libraries.
        if (!moveDBToResponse(m_mountPathsPerLib[i], rows, libraries[i].LibraryId, count,
                              MM_MSG_LIST_MOUNT_PATHS_FOR_MA)) {
            deleteMountPathList(rows);
            failed = true;
            break;
        }
        deleteMountPathList(rows);
        // The total across libraries sizes the single response array.
        m_numMountPaths += count;
    }
    // On failure resp is left untouched and nothing converted stays on the facade.
    if (failed) {
        libraryDb.DeleteList(libraries, __FILE__, __LINE__);
        releaseMediaAgentLists();
        return -1;
    }

    // With no mount paths at all, resp is not touched and the call still returns 0.
    if (m_numMountPaths > 0) {
        MMSMountpathInfo* entries = new (std::nothrow) MMSMountpathInfo[m_numMountPaths];
        // On this failure the per-library arrays stay on the facade until the next call or the
        // destructor.
        if (entries == nullptr) {
            m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for response", ZQ_FILE, __LINE__);
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            libraryDb.DeleteList(libraries, __FILE__, __LINE__);
            return -1;
        }
        // The response owns this array from here; freeListMountPathsResp frees it.
        resp.mountPaths = entries;
        resp.numMountPaths = static_cast<std::uint32_t>(m_numMountPaths);

        // Library by library, element by element; the index never passes
        // the number of elements the response was sized for.
        int index = 0;
        // The texts move out of the per-library elements; those elements, now without texts, stay
        // on the facade until the next call or the destructor.
        for (int i = 0; i < numLibraries; ++i) {
            MMSMountpathInfo* converted = m_mountPathsPerLib[i];
            for (int k = 0; converted != nullptr && k < m_numMountPathsPerLib[i] && index < m_numMountPaths; ++k) {
                if (!copyMountPathInfo(entries[index], converted[k]))
                    break;
                ++index;
            }
        }
    }

    // The library list is freed here on success; every failure path above frees it as well.
    libraryDb.DeleteList(libraries, __FILE__, __LINE__);
    return 0;
}

// ---------------------------------------------------------------- one mount path

int ZQMMDBMountPath::fillMountPathElement(const char* tag, int mountPathId, const MMMountPath_t& row,
                                          const MMMedia_t& media, bool withTexts, MMSMountpathInfo& info,
                                          const std::function<int(const MMS2BaseError&)>& mediaTypeFailed)
{
    info.sizeOfValidData = 0;
    info.mountPathId = mountPathId;
    info.mediaId = media.MediaId;
    info.mediaSideId = row.MediaSideId;
    // The texts are stored before any table read; if a later read fails they stay in info and go
    // with freeMountPathInfoResp.
    if (withTexts &&
        !storeElementTexts(m_debug, tag, info, row.MountPathName, row.UserName, row.UserPassword, kRowTextsFailed))
        return -1;
    info.libraryId = media.LibraryId;
    info.flags = row.IsEnabled;
    info.numReaders = -1;
    info.numWriters = row.NumberOfWriters;
    info.isOffline = row.IsOffline;
    info.offlineReason = row.OfflineReason;
    info.spaceReservedMB = row.MagneticSpaceRsrvInMB;
    info.maxDataToWriteMB = row.MaxDataToWriteMB;
    info.attribute = row.Attribute;

    // Writer limits: the mount path's own, or its media type's default.
    if (row.MaxConcurrentWriters == -1) {
        MMMediaTypeDB mediaTypeDb(m_debug);
        MMMediaType_t mediaType;
        if (mediaTypeDb.getInfo(media.MediaTypeId, mediaType, nullptr) != 0)
            return mediaTypeFailed(mediaTypeDb);
        info.maxWriters = mediaType.DefaultMaxConcurrentWriters;
    } else {
        info.maxWriters = row.MaxConcurrentWriters;
    }
    info.maxReaders = -1;
    info.maxReadersAndWriters = -1;

    MMMediaSideDB mediaSideDb(m_debug);
    MMMediaSide_t mediaSide;
    if (mediaSideDb.getInfo(row.MediaSideId, mediaSide, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mediaSideDb, tag,
                             ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Side Info from "
                             "MediaSide table due to error %d, string: %s",
                             ZQ_FILE, __LINE__, row.MountPathId);
    info.availSpace = low32(mediaSide.sideCounter4);
    info.mountPathType = row.MountPathTypeId;
    return 0;
}

// Locates the mount path by req.mountPathId when positive, otherwise by req.volumeId. It then
// reads its medium and library and fills resp.mountPathInfo. Returns 0, or a failure result from
// the first read that fails.
int ZQMMDBMountPath::getMountPathInfo(MMMountPathInfoReq& req, MMMountPathInfoResp& resp)
{
    static const char kTag[] = "ZQMMDBMountPath::getMountPathInfo";
    MMSMountpathInfo& info = resp.mountPathInfo;
    ZqReadScope reads;

    MMMountPath_t row;
    MMMountPathDB mountPathDb(m_debug);
    if (req.mountPathId > 0) {
        if (mountPathDb.getInfo(req.mountPathId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path %d due to error %d, string: %s", ZQ_FILE,
                                 __LINE__, req.mountPathId);

    } else if (req.volumeId > 0) {
        if (mountPathDb.getInfoByVolId(req.volumeId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path by Vol %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, req.volumeId);

        // The found id is written back into req, so every later read and message uses the mount
        // path id, and the caller sees it too.
        req.mountPathId = row.MountPathId;
    }

    // The medium and its library in one read; when either is missing, each
    // is read on its own, so the failure names the one that is.
    MMMediaDB mediaDb(m_debug);
    MMMedia_t media;
    MMLibrary_t library;
    const int both = mediaDb.getInfoWithLibraryByMountPathId(req.mountPathId, media, library, nullptr);
    // Only a no-row result falls back to separate reads; any other error fails the request at
    // once.
    if (both != 0 && mediaDb.getDBError() != MM_DB_NO_ROW)
        return zqTableFailed(
            *this, m_debug, mediaDb, kTag,
            ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media table "
            "due to error %d, string: %s",
            ZQ_FILE, __LINE__, req.mountPathId);
    if (both != 0) {
        // The combined read's error is reset before the separate reads begin.
        mediaDb.resetError();
        if (mediaDb.getInfoByMountPathId(req.mountPathId, media, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, mediaDb, kTag,
                ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media table "
                "due to error %d, string: %s",
                ZQ_FILE, __LINE__, req.mountPathId);

        MMLibraryDB libraryDb(m_debug);
        // A missing library still fails the request, even though the medium was found.
        if (libraryDb.getInfo(media.LibraryId, library, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, libraryDb, kTag,
                ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media table "
                "due to error %d, string: %s",
                ZQ_FILE, __LINE__, req.mountPathId);
    }

    // The lambda captures by reference, so its message shows req.mountPathId and the
    // media.MediaTypeId that was read.
    const int filled =
        fillMountPathElement(kTag, req.mountPathId, row, media, true, info, [&](const MMS2BaseError& mediaTypeDb) {
            return zqTableFailed(*this, m_debug, mediaTypeDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path %d. Unable to "
                                 "retrieve Media Type Info for Media TypeId[%d] due to error %d, "
                                 "string: %s",
                                 ZQ_FILE, __LINE__, req.mountPathId, media.MediaTypeId);
        });
    // Any non-zero result from fillMountPathElement becomes -1.
    if (filled != 0)
        return -1;

    // The results of these reads are not tested; a failed read gives 0.
    if (row.MountPathTypeId == 1) {
        MMCenteraInfoDB centeraDb(m_debug);
        MMCenteraInfo_t centera;
        info.foreignAgentId =
            centeraDb.getInfoByMountPath(req.mountPathId, centera, nullptr) == 0 ? centera.CenteraId : 0;
    } else if (onStorageDevice(row.MountPathTypeId)) {
        MMDeviceDB deviceDb(m_debug);
        MMDevice_t device;
        info.foreignAgentId = deviceDb.getInfoByMountPath(req.mountPathId, device, nullptr) == 0 ? device.deviceId : 0;
    }
    return 0;
}
