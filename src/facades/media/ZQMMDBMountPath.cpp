// Mount path facade: the class itself, the mount path element, mount path
// records and the lists of a library and of a media agent.
#include "facades/ZQMMDBMountPath.h"

#include "ZQMMDBMountPathText.h"
#include "db/ZqReadScope.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/drives/MMCenteraInfoDB.h"
#include "tables/drives/MMDeviceDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/media/MMMediaSideDB.h"
#include "tables/media/MMMountPathDB.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace zqmountpath;

namespace {

// Builds mount path elements from mount path table rows for three requests: one mount path, the
// list of one library, and the combined list of the disk libraries on a media agent's host. For a
// list, the rows are first copied into PathRows. ListLookups then reads side space, media, media
// types and Centera or device links for all rows at once, and convertPathRows fills each element,
// reading a single row where the batch read returned none. Texts move rather than copy, from row
// to element and from the per-library arrays to the response. The media agent arrays stay on the
// facade until the next media agent list or destruction.
constexpr int kDiskLibraryType = 3;
constexpr char kVolumeFolder[] = "ZQ_MAGNETIC";

} // namespace

// Starts with no media agent lists, so releaseMediaAgentLists is a no-op until
// getMountPathListForMA allocates them.
ZQMMDBMountPath::ZQMMDBMountPath()
    : m_numMountPaths(0), m_numLibraries(0), m_numMountPathsPerLib(nullptr), m_mountPathsPerLib(nullptr)
{ }

// Frees whatever the last media agent list left in the per-library arrays, including elements
// whose texts were already moved into a response.
ZQMMDBMountPath::~ZQMMDBMountPath() { releaseMediaAgentLists(); }

// Relies on m_numLibraries matching the length of m_mountPathsPerLib. It leaves m_numLibraries as
// it is, so a caller that starts a new list must set it again, as getMountPathListForMA does.
void ZQMMDBMountPath::releaseMediaAgentLists()
{
    if (m_mountPathsPerLib != nullptr) {
        // Each element releases (and wipes) the texts it still holds.
        for (int i = 0; i < m_numLibraries; ++i) {
            delete[] m_mountPathsPerLib[i];
            m_mountPathsPerLib[i] = nullptr;
        }
        delete[] m_mountPathsPerLib;
        m_mountPathsPerLib = nullptr;
    }
    // The count array is freed even when the pointer array was never made, which covers the
    // failure after its own allocation in getMountPathListForMA.
    delete[] m_numMountPathsPerLib;
    m_numMountPathsPerLib = nullptr;
    m_numMountPaths = 0;
}

// ---------------------------------------------------------------- element

void ZQMMDBMountPath::deleteMountPathInfo(MMSMountpathInfo& element) { element.releaseTexts(); }

// Moves rather than copies, so one set of texts is never owned by two elements. Always returns
// true; the loop in getMountPathListForMA still checks the result and stops copying a library on
// false.
bool ZQMMDBMountPath::copyMountPathInfo(MMSMountpathInfo& destination, MMSMountpathInfo& source)
{
    // Moving an element onto itself would release its own texts before taking them, so that case
    // returns at once with nothing changed.
    if (&destination == &source)
        return true;
    // The texts move: the destination takes the source's texts (its own old
    // ones released) and the source is left without them.
    replaceText(destination.mountPathName, source.mountPathName, false);
    source.mountPathName = nullptr;
    replaceText(destination.userName, source.userName, false);
    source.userName = nullptr;
    // The password is the only text passed with the flag set, matching its handling as a secret
    // elsewhere in this file.
    replaceText(destination.userPassword, source.userPassword, true);
    source.userPassword = nullptr;

    // The remaining fields are plain values and are copied, so the source keeps them; only its
    // three texts are cleared.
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
    // Frees the element's texts before the header status; the two are independent, so the order
    // only matters to whoever reads the debug output.
    deleteMountPathInfo(resp.mountPathInfo);
    freeResponseStatus(resp.hdr);
}

// Safe to call on a response whose list was never set, since a null list is skipped and the
// pointer is cleared after freeing.
void ZQMMDBMountPath::freeListMountPathsResp(MMListMountPathsResp& resp)
{
    freeResponseStatus(resp.hdr);
    if (resp.mountPaths != nullptr) {
        // delete[] destroys every element of the array whatever the count
        // says, and each element releases (and wipes) its texts.
        delete[] resp.mountPaths;
        resp.mountPaths = nullptr;
    }
}

// ---------------------------------------------------------------- rows

struct ZQMMDB_INTERNAL ZQMMDBMountPath::PathRow {
    // PathRow keeps only the columns that convertPathRows reads, so a list holds owned copies of
    // three texts and eight numbers per mount path.
    int mountPathId = 0;
    int mediaSideId = 0;
    int isEnabled = 0;
    int numberOfWriters = 0;
    int maxConcurrentWriters = 0;
    int isOffline = 0;
    int offlineReason = 0;
    int mountPathTypeId = 0;
    char* name = nullptr;
    char* userName = nullptr;
    char* userPassword = nullptr; // secret: wiped when released

    PathRow() = default;
    PathRow(const PathRow&) = delete;
    PathRow& operator=(const PathRow&) = delete;
    // Rows whose texts were swapped into an element hold whatever the element had before, and this
    // destructor releases that instead.
    ~PathRow() { releaseTexts(); }

    // Takes what an element keeps of row. Throws std::bad_alloc (the texts
    // made before stay here until released).
    void take(const MMMountPath_t& row)
    {
        // Releasing first lets a row be reused without leaking its earlier texts. Because the
        // numbers are set before the copies, a throw leaves new numbers with some texts missing.
        releaseTexts();
        mountPathId = row.MountPathId;
        mediaSideId = row.MediaSideId;
        isEnabled = row.IsEnabled;
        numberOfWriters = row.NumberOfWriters;
        maxConcurrentWriters = row.MaxConcurrentWriters;
        isOffline = row.IsOffline;
        offlineReason = row.OfflineReason;
        mountPathTypeId = row.MountPathTypeId;
        // Each text of row must be non-null, as strlen requires; the copy includes the terminating
        // NUL.
        name = copy(row.MountPathName);
        userName = copy(row.UserName);
        userPassword = copy(row.UserPassword);
    }

private:
    void releaseTexts()
    {
        delete[] name;
        name = nullptr;
        delete[] userName;
        userName = nullptr;
        // The password goes through zqWipeAndDelete instead of delete[], so its bytes are cleared
        // before the memory is returned.
        zqWipeAndDelete(userPassword);
    }
    static char* copy(const char* text)
    {
        const std::size_t size = std::strlen(text) + 1;
        char* out = new char[size];
        std::memcpy(out, text, size);
        return out;
    }
};

// In blocks that never move, however many there are.
struct ZQMMDB_INTERNAL ZQMMDBMountPath::PathRows {
    MMRowBlocks<PathRow> rows;

    // Throws std::bad_alloc.
    void add(const MMMountPath_t& row)
    {
        // commit runs only after take returns, so a row whose copy threw is not committed.
        rows.next().take(row);
        rows.commit();
    }
};

namespace {

// What the elements of a mount path list take from other tables, read for
// the whole list with one statement per table and kept in maps: the space and
// medium of each side, the media type of each medium (for mount paths that
// take their writer limits from it), the limits of each media type, and the
// Centera or storage device of each mount path on one. A row a read did not
// return is read for its element alone, as each was before, so a missing row
// fails its element with the same code and text; a read that failed (its
// table object holds the failure) fails the first element that needs it.
struct ListLookups {
    // The available space of a side and the medium on it, as returned by one batch read.
    struct Side {
        long long space;
        int mediaId;
    };
    // The default reader and writer limits of a media type, used only for mount paths whose own
    // writer limit is -1.
    struct Limits {
        int maxReaders;
        int maxWriters;
        int maxReadersAndWriters;
    };
    std::unordered_map<int, Side> sides;
    std::unordered_map<int, int> mediaTypes; // medium: its media type
    std::unordered_map<int, Limits> limits;  // media type: its defaults
    std::unordered_map<int, int> foreign;    // mount path: its Centera or storage device
    // Each counter holds the result of its batch read, 0 on success. A nonzero value makes the
    // matching find return nothing, so the element falls back to the error path and never to stale
    // or partial map contents.
    int sidesRead = 0, mediaRead = 0, typesRead = 0, foreignRead = 0;
    const MMS2BaseError* foreignFailed = nullptr; // the table whose read of the foreign ids failed

    // Throws std::bad_alloc.
    template <class Rows>
    void read(const Rows& rows, MMMediaSideDB& mediaSideDb, MMMediaDB& mediaDb, MMMediaTypeDB& mediaTypeDb,
              MMCenteraInfoDB& centeraDb, MMDeviceDB& deviceDb)
    {
        // keys is reused for each table in turn; centeraPaths and devicePaths split mount paths by
        // type, 1 meaning Centera.
        std::vector<long long> keys, centeraPaths, devicePaths;
        keys.reserve(static_cast<std::size_t>(rows.size()));
        rows.each([&](const auto& row) {
            keys.push_back(row.mediaSideId);
            if (row.mountPathTypeId == 1)
                centeraPaths.push_back(row.mountPathId);
            else if (zqmountpath::onStorageDevice(row.mountPathTypeId))
                devicePaths.push_back(row.mountPathId);
        });
        sides.reserve(keys.size());
        // Duplicate side ids in keys are harmless, because emplace keeps the first entry for each
        // id.
        sidesRead = mediaSideDb.getSpaceByIds(keys, [&](int sideId, int mediaId, long long space) {
            sides.emplace(sideId, Side {space, mediaId});
        });

        keys.clear();
        rows.each([&](const auto& row) {
            // Only rows that take their limits from the media type need the medium's type, and
            // only when their side was found.
            const Side* side = row.maxConcurrentWriters == -1 ? findSide(row.mediaSideId) : nullptr;
            if (side != nullptr)
                keys.push_back(side->mediaId);
        });
        mediaTypes.reserve(keys.size());
        mediaRead = mediaDb.getTypesByIds(
            keys, [&](int mediaId, int mediaTypeId) { mediaTypes.emplace(mediaId, mediaTypeId); });

        keys.clear();
        // Several media can share a media type, so keys may repeat here too; limits keeps one
        // entry per type.
        for (const auto& medium : mediaTypes)
            keys.push_back(medium.second);
        typesRead = mediaTypeDb.getListByIds(keys, [&](const MMMediaType_t& type) {
            limits.emplace(
                type.MediaTypeId,
                Limits {type.DefaultMaxReaders, type.DefaultMaxConcurrentWriters, type.DefaultMaxReadersAndWriters});
        });

        foreign.reserve(centeraPaths.size() + devicePaths.size());
        // Of several links, the lowest id.
        const auto keep = [&](int mountPathId, int id) {
            const auto it = foreign.emplace(mountPathId, id).first;
            it->second = std::min(it->second, id);
        };
        // The device ids are read only when the Centera read succeeded. foreignFailed names
        // whichever table was read last, so a Centera failure points at centeraDb and the device
        // read never runs.
        foreignRead = centeraDb.getIdsByMountPaths(centeraPaths, keep);
        foreignFailed = &centeraDb;
        if (foreignRead == 0) {
            foreignRead = deviceDb.getIdsByMountPaths(devicePaths, keep);
            foreignFailed = &deviceDb;
        }
    }

    // Returns null both when the side read failed and when it returned no row for sideId; callers
    // tell these apart through sidesRead.
    const Side* findSide(int sideId) const
    {
        if (sidesRead != 0)
            return nullptr;
        const auto it = sides.find(sideId);
        return it == sides.end() ? nullptr : &it->second;
    }
    // The media type of the medium on side sideId, or -1 when not read.
    int findMediaType(int sideId) const
    {
        // A failed media read yields -1 even if the side is known, so convertPathLimits takes its
        // failure branch instead of reading the medium row by row.
        const Side* side = mediaRead == 0 ? findSide(sideId) : nullptr;
        if (side == nullptr)
            return -1;
        const auto it = mediaTypes.find(side->mediaId);
        return it == mediaTypes.end() ? -1 : it->second;
    }
    const Limits* findLimits(int mediaTypeId) const
    {
        if (typesRead != 0)
            return nullptr;
        const auto it = limits.find(mediaTypeId);
        return it == limits.end() ? nullptr : &it->second;
    }
};

} // namespace

// Shared failure reporting for both ways of reading a library's rows. Its return value becomes the
// count returned by those readers.
int ZQMMDBMountPath::pathRowsFailed(const MMS2BaseError& table, int libraryId)
{
    static const char kTag[] = "ZQMMDBMountPath::getMountPathListForLibrary";
    return zqTableFailed(*this, m_debug, table, kTag,
                         ":%s:%d: Failed to Get List of Mount Paths for Library %d due to error %d, string: %s",
                         ZQ_FILE, __LINE__, libraryId);
}

// Hands out the table's own row array. The caller frees it with deleteMountPathList, and on
// failure gets the result of pathRowsFailed instead of a count.
int ZQMMDBMountPath::getMountPathListForLibrary(int libraryId, MMMountPath_t*& rows)
{
    MMMountPathDB mountPathDb(m_debug);
    int count = 0;
    if (mountPathDb.getListForLibrary(libraryId, rows, count, nullptr) != 0)
        return pathRowsFailed(mountPathDb, libraryId);
    return count;
}

// Streams rows straight into PathRows without an intermediate array. On success the returned count
// equals the number of committed rows. A bad_alloc thrown by add is not caught here.
int ZQMMDBMountPath::readPathRows(int libraryId, PathRows& rows)
{
    MMMountPathDB mountPathDb(m_debug);
    if (mountPathDb.getEachForLibrary(
            libraryId, [&](const MMMountPath_t& row) { rows.add(row); }, nullptr) != 0)
        return pathRowsFailed(mountPathDb, libraryId);
    return static_cast<int>(rows.rows.size());
}

// A null list is left alone; otherwise the table object frees it, given the file and line for its
// own tracking.
void ZQMMDBMountPath::deleteMountPathList(MMMountPath_t*& rows)
{
    if (rows == nullptr)
        return;
    MMMountPathDB mountPathDb(m_debug);
    mountPathDb.DeleteList(rows, __FILE__, __LINE__);
}

// Converts an array from getMountPathListForLibrary by first copying it into PathRows. The input
// rows stay owned by the caller, and entries is only set once convertPathRows allocates.
bool ZQMMDBMountPath::moveDBToResponse(MMSMountpathInfo*& entries, MMMountPath_t*& rows, int libraryId, int count,
                                       zqsPM_MediaManager msgId)
{
    static const char kTag[] = "MLMMountPath::moveDBToResponse";
    if (count <= 0)
        return true;
    PathRows pathRows;
    try {
        // The null check lets a caller pass a positive count with no array. The loop then copies
        // nothing, and convertPathRows fills no elements.
        for (int i = 0; i < count && rows != nullptr; ++i)
            pathRows.add(rows[i]);
    } catch (const std::bad_alloc&) {
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for mount path list", ZQ_FILE, __LINE__);
        zqNoMemory(*this, m_debug);
        return false;
    }
    return convertPathRows(entries, pathRows, libraryId, count, msgId);
}

// One table object and row of each kind, and the lookups read for the whole
// list, serve every element of a list.
struct ZQMMDB_INTERNAL ZQMMDBMountPath::PathTables {
    // All five table objects share the facade's debug object, so their failures are logged in the
    // same place.
    explicit PathTables(MMDebug& debug)
        : mediaDb(debug), mediaTypeDb(debug), mediaSideDb(debug), centeraDb(debug), deviceDb(debug)
    { }

    MMMediaDB mediaDb;
    MMMedia_t media;
    MMMediaTypeDB mediaTypeDb;
    MMMediaType_t mediaType;
    MMMediaSideDB mediaSideDb;
    MMMediaSide_t mediaSide;
    MMCenteraInfoDB centeraDb;
    MMDeviceDB deviceDb;
    // Read once per list in convertPathRows, then consulted by every element before any per-row
    // read.
    ListLookups lookups;
};

namespace {
const char kConvertTag[] = "MLMMountPath::moveDBToResponse";
} // namespace

bool ZQMMDBMountPath::convertPathRows(MMSMountpathInfo*& entries, PathRows& rows, int libraryId, int count,
                                      zqsPM_MediaManager msgId)
{
    static const char kTag[] = "MLMMountPath::moveDBToResponse";
    if (count <= 0)
        return true;

    // The array is sized by the requested count, which can exceed the rows actually read; elements
    // past those rows stay as default-constructed.
    MMSMountpathInfo* list = new (std::nothrow) MMSMountpathInfo[count];
    if (list == nullptr) {
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for mount path list", ZQ_FILE, __LINE__);
        zqNoMemory(*this, m_debug);
        return false;
    }
    // entries is set before anything can fail, so the caller owns the array, and the texts moved
    // into it, on every later return.
    entries = list;

    PathTables tables(m_debug);
    // used bounds the loop by both the rows read and the array size. For example, 5 rows with
    // count 3 convert only the first 3.
    const int used = std::min(rows.rows.size(), count);
    try {
        tables.lookups.read(rows.rows, tables.mediaSideDb, tables.mediaDb, tables.mediaTypeDb, tables.centeraDb,
                            tables.deviceDb);
    } catch (const std::bad_alloc&) {
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for mount path list", ZQ_FILE, __LINE__);
        zqNoMemory(*this, m_debug);
        return false;
    }

    // Only the media agent list gets the volume folder appended to each path name, together with
    // the check on unsafe names.
    const bool forMediaAgent = msgId == MM_MSG_LIST_MOUNT_PATHS_FOR_MA;
    for (int i = 0; i < used; ++i) {
        PathRow& row = rows.rows.at(i);
        MMSMountpathInfo& e = list[i];
        if (!convertPathName(row, e, forMediaAgent))
            return false;
        e.flags = row.isEnabled;
        e.libraryId = libraryId;
        // List elements never carry a reader count; only writers are tracked per mount path.
        e.numReaders = -1;
        e.numWriters = row.numberOfWriters;
        e.mountPathId = row.mountPathId;
        e.isOffline = row.isOffline;
        e.offlineReason = row.offlineReason;
        // The three lookups run in this order and stop at the first failure. An element that fails
        // keeps the texts and numbers already set, and later elements stay untouched.
        if (!convertPathLimits(row, e, tables) || !convertPathForeignAgent(row, e, tables) ||
            !convertPathSpace(row, e, tables))
            return false;
    }
    return true;
}

bool ZQMMDBMountPath::convertPathName(PathRow& row, MMSMountpathInfo& e, bool forMediaAgent)
{
    // Every conversion step logs under the same tag, so a list failure reads the same whichever
    // step failed.
    static const char* const kTag = kConvertTag;
    // Path: for a media agent, the folder of its volumes under the mount
    // path.
    if (forMediaAgent && zqUnsafePathPart(row.name, ZqPartRule::DeviceText) != nullptr) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "Mount path [%d]: its name holds \"|\", \"##\" or a \"..\" segment and cannot be handed to "
                      "a media agent",
                      row.mountPathId);
        // The unsafe name is reported as a request error, not a database one, by setting the code
        // and clearing m_bDBError.
        setError(MM_MOUNTPATH_ERR_UNSAFE_TEXT, text);
        m_bDBError = false;
        m_debug.Error(kTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
        return false;
    }
    if (forMediaAgent) {
        const std::size_t nameLength = std::strlen(row.name);
        // The extra 13 bytes fit an added slash, the 11 characters of kVolumeFolder and the NUL.
        // For example, "/data" (5) takes 18 bytes and becomes "/data/ZQ_MAGNETIC", which is 17
        // characters.
        e.mountPathName = new (std::nothrow) char[nameLength + 13];
        if (e.mountPathName == nullptr) {
            m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for mount path list", ZQ_FILE, __LINE__);
            zqNoMemory(*this, m_debug);
            return false;
        }
        std::memcpy(e.mountPathName, row.name, nameLength + 1);
        // The slash is added only when the name does not already end in one, so "/data/" also
        // gives "/data/ZQ_MAGNETIC". An empty name becomes "/ZQ_MAGNETIC".
        if (nameLength == 0 || row.name[nameLength - 1] != '/')
            std::strcat(e.mountPathName, "/");
        std::strcat(e.mountPathName, kVolumeFolder);
    } else {
        // A swap rather than a copy: the element takes the row's text without allocating, and the
        // row releases whatever the element held before.
        std::swap(e.mountPathName, row.name);
    }
    std::swap(e.userName, row.userName);
    std::swap(e.userPassword, row.userPassword);
    return true;
}

bool ZQMMDBMountPath::convertPathLimits(const PathRow& row, MMSMountpathInfo& e, PathTables& tables)
{
    static const char* const kTag = kConvertTag;
    // A writer limit of -1 means the media type's defaults apply. Any other value is the mount
    // path's own writer limit, and reader limits are then reported as -1.
    if (row.maxConcurrentWriters != -1) {
        e.maxReaders = -1;
        e.maxWriters = row.maxConcurrentWriters;
        e.maxReadersAndWriters = -1;
        return true;
    }
    ListLookups& lookups = tables.lookups;
    MMMedia_t& media = tables.media;
    media.MediaTypeId = lookups.findMediaType(row.mediaSideId);
    // A -1 media type with a successful batch read means the side or medium was missing from it,
    // so the medium is read for this mount path alone. A failed batch read is reported through
    // mediaDb, which still holds that failure.
    if (media.MediaTypeId == -1 &&
        (lookups.mediaRead != 0 || tables.mediaDb.getInfoByMountPathId(row.mountPathId, media, nullptr) != 0)) {
        zqTableFailed(*this, m_debug, tables.mediaDb, kTag,
                      ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Info from Media "
                      "table due to error %d, string: %s",
                      ZQ_FILE, __LINE__, row.mountPathId);
        return false;
    }
    const ListLookups::Limits* known = lookups.findLimits(media.MediaTypeId);
    if (known != nullptr) {
        e.maxReaders = known->maxReaders;
        e.maxWriters = known->maxWriters;
        e.maxReadersAndWriters = known->maxReadersAndWriters;
        return true;
    }
    MMMediaType_t& mediaType = tables.mediaType;
    // When the batch read succeeded but lacked this media type, it is read singly. When the batch
    // read failed, its failure is reported without another read.
    if (lookups.typesRead != 0 || tables.mediaTypeDb.getInfo(media.MediaTypeId, mediaType, nullptr) != 0) {
        zqTableFailed(*this, m_debug, tables.mediaTypeDb, kTag,
                      ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Type Info "
                      "for Media TypeId %d due to error %d, string: %s",
                      ZQ_FILE, __LINE__, row.mountPathId, media.MediaTypeId);
        return false;
    }
    e.maxReaders = mediaType.DefaultMaxReaders;
    e.maxWriters = mediaType.DefaultMaxConcurrentWriters;
    e.maxReadersAndWriters = mediaType.DefaultMaxReadersAndWriters;
    return true;
}

// The Centera row or storage device behind the mount path (0 when none is
// linked); a read that failed fails the element.
bool ZQMMDBMountPath::convertPathForeignAgent(const PathRow& row, MMSMountpathInfo& e, PathTables& tables)
{
    static const char* const kTag = kConvertTag;
    const ListLookups& lookups = tables.lookups;
    e.mountPathType = row.mountPathTypeId;
    // Mount paths that are neither Centera (type 1) nor on a storage device keep the
    // foreignAgentId they already had, which is not set here.
    if (row.mountPathTypeId != 1 && !onStorageDevice(row.mountPathTypeId))
        return true;
    if (lookups.foreignRead != 0) {
        zqTableFailed(*this, m_debug, *lookups.foreignFailed, kTag,
                      ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve its Centera or storage "
                      "device due to error %d, string: %s",
                      ZQ_FILE, __LINE__, row.mountPathId);
        return false;
    }
    // A mount path with no linked row gets 0; with several, the lowest id kept during the batch
    // read.
    const auto linked = lookups.foreign.find(row.mountPathId);
    e.foreignAgentId = linked != lookups.foreign.end() ? linked->second : 0;
    return true;
}

bool ZQMMDBMountPath::convertPathSpace(const PathRow& row, MMSMountpathInfo& e, PathTables& tables)
{
    static const char* const kTag = kConvertTag;
    const ListLookups& lookups = tables.lookups;
    // The batch space is used when present; otherwise one side row is read into the shared
    // tables.mediaSide.
    const ListLookups::Side* side = lookups.findSide(row.mediaSideId);
    if (side != nullptr) {
        e.availSpace = low32(side->space);
        return true;
    }
    // A failed batch read is reported through mediaSideDb without retrying, so every element after
    // it would fail the same way; the loop stops at the first one.
    if (lookups.sidesRead != 0 || tables.mediaSideDb.getInfo(row.mediaSideId, tables.mediaSide, nullptr) != 0) {
        zqTableFailed(*this, m_debug, tables.mediaSideDb, kTag,
                      ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Side Info from "
                      "MediaSide table due to error %d, string: %s",
                      ZQ_FILE, __LINE__, row.mountPathId);
        return false;
    }
    e.availSpace = low32(tables.mediaSide.sideCounter4);
    return true;
}

// ---------------------------------------------------------------- lists

int ZQMMDBMountPath::getMountPathList(MMListMountPathsReq& req, MMListMountPathsResp& resp)
{
    // The scope spans both the row read and the conversion, so every table read of one list
    // happens inside it.
    ZqReadScope reads;
    PathRows rows;
    const int count = readPathRows(req.libraryId, rows);
    // A negative count is a failed read. The response is then left as it was, and the failure is
    // recorded only on the facade by pathRowsFailed.
    if (count >= 0) {
        resp.numMountPaths = static_cast<std::uint32_t>(count);
        MMSMountpathInfo* entries = nullptr;
        if (convertPathRows(entries, rows, req.libraryId, count, MM_MSG_LIST_MOUNT_PATHS)) {
            // With no rows, entries stays null, so the response's list is not set.
            if (count > 0)
                resp.mountPaths = entries;
        } else {
            // What was converted goes, with the texts of its elements.
            delete[] entries;
            resp.mountPaths = nullptr;
            resp.numMountPaths = 0;
        }
    }
    // Returns 0 whether or not the list was built; a caller finds failures through the facade's
    // error state and an empty response.
    return 0;
}

int ZQMMDBMountPath::getMountPathListForMA(MMListMountPathsForMAReq& req, MMListMountPathsResp& resp)
{
    static const char kTag[] = "ZQMMDBMountPath::getMountPathListForMA";

    // The arrays of an earlier list on this facade go first.
    releaseMediaAgentLists();
    // Keeps releaseMediaAgentLists consistent if a step below fails before the real library count
    // is stored.
    m_numLibraries = 0;

    ZqReadScope reads;
    MMHostDB hostDb(m_debug);
    MMHost_t host;
    // Confirms the client is a known host before listing its libraries. The error comes from the
    // host table as is, with no message of its own.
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

    // A null list or negative count is treated as no libraries, so the arrays below are made with
    // length 0.
    if (libraries == nullptr || numLibraries < 0)
        numLibraries = 0;
    m_numLibraries = numLibraries;

    // Value-initialised to zero and null, so libraries that are skipped report 0 mount paths and
    // no list.
    m_numMountPathsPerLib = new (std::nothrow) std::int32_t[numLibraries]();
    if (m_numMountPathsPerLib == nullptr) {
        zqNoMemory(*this, m_debug);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory ", ZQ_FILE, __LINE__);
        libraryDb.DeleteList(libraries, __FILE__, __LINE__);
        return -1;
    }
    m_mountPathsPerLib = new (std::nothrow) MMSMountpathInfo*[numLibraries]();
    if (m_mountPathsPerLib == nullptr) {
        zqNoMemory(*this, m_debug);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory ", ZQ_FILE, __LINE__);
        libraryDb.DeleteList(libraries, __FILE__, __LINE__);
        delete[] m_numMountPathsPerLib;
        m_numMountPathsPerLib = nullptr;
        return -1;
    }

    m_numMountPaths = 0;
    bool failed = false;
    // Only disk libraries have mount paths listed; any other type keeps its zero count and null
    // list.
    for (int i = 0; i < numLibraries && libraries != nullptr; ++i) {
        if (libraries[i].LibraryTypeId != kDiskLibraryType)
            continue;
        PathRows rows;
        const int count = readPathRows(libraries[i].LibraryId, rows);
        // The count is stored before the check so releaseMediaAgentLists sees every library
        // already visited. A failed library holds a negative count and frees nothing of its own.
        m_numMountPathsPerLib[i] = count;
        if (count < 0) {
            failed = true;
            break;
        }
        if (!convertPathRows(m_mountPathsPerLib[i], rows, libraries[i].LibraryId, count,
                             MM_MSG_LIST_MOUNT_PATHS_FOR_MA)) {
            failed = true;
            break;
        }
        // m_numMountPaths sums the counts of converted libraries and sizes the combined response
        // below.
        m_numMountPaths += count;
    }
    if (failed) {
        libraryDb.DeleteList(libraries, __FILE__, __LINE__);
        // Any library's failure discards every library converted so far, and the call returns -1
        // with the response untouched.
        releaseMediaAgentLists();
        return -1;
    }

    if (m_numMountPaths > 0) {
        MMSMountpathInfo* entries = new (std::nothrow) MMSMountpathInfo[m_numMountPaths];
        if (entries == nullptr) {
            m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for response", ZQ_FILE, __LINE__);
            zqNoMemory(*this, m_debug);
            libraryDb.DeleteList(libraries, __FILE__, __LINE__);
            return -1;
        }
        // From here the response owns the combined array, while the per-library arrays keep their
        // text-less elements until the next release.
        resp.mountPaths = entries;
        resp.numMountPaths = static_cast<std::uint32_t>(m_numMountPaths);

        // Library by library, element by element; the index never passes
        // the number of elements the response was sized for.
        int index = 0;
        for (int i = 0; i < numLibraries; ++i) {
            MMSMountpathInfo* converted = m_mountPathsPerLib[i];
            // Moving library by library keeps each library's order. For example, disk libraries
            // with 2 and 3 mount paths fill indices 0 to 1, then 2 to 4.
            for (int k = 0; converted != nullptr && k < m_numMountPathsPerLib[i] && index < m_numMountPaths; ++k) {
                if (!copyMountPathInfo(entries[index], converted[k]))
                    break;
                ++index;
            }
        }
    }

    // The library rows are needed only for ids and types during conversion, so they are freed on
    // success as well.
    libraryDb.DeleteList(libraries, __FILE__, __LINE__);
    return 0;
}

// ---------------------------------------------------------------- one mount path

int ZQMMDBMountPath::fillMountPathElement(const char* tag, int mountPathId, const MMMountPath_t& row,
                                          const MMMedia_t& media, bool withTexts, MMSMountpathInfo& info,
                                          const std::function<int(const MMS2BaseError&)>& mediaTypeFailed)
{
    // Fills one element from a single row and its medium. Unlike the list path, reader limits are
    // always -1 and the media type's default applies only to writers.
    info.sizeOfValidData = 0;
    info.mountPathId = mountPathId;
    info.mediaId = media.MediaId;
    info.mediaSideId = row.MediaSideId;
    // withTexts lets a caller leave the three texts unset. When they are stored, a failure returns
    // -1 without reading the media type or side.
    if (withTexts &&
        !storeElementTexts(*this, m_debug, tag, info, row.MountPathName, row.UserName, row.UserPassword,
                           kRowTextsFailed))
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
        // mediaTypeFailed lets the caller word the error, for example with the media type id it
        // read.
        MMMediaTypeDB mediaTypeDb(m_debug);
        MMMediaType_t mediaType;
        if (mediaTypeDb.getDefaults(media.MediaTypeId, mediaType, nullptr) != 0)
            return mediaTypeFailed(mediaTypeDb);
        info.maxWriters = mediaType.DefaultMaxConcurrentWriters;
    } else {
        info.maxWriters = row.MaxConcurrentWriters;
    }
    info.maxReaders = -1;
    info.maxReadersAndWriters = -1;

    MMMediaSideDB mediaSideDb(m_debug);
    MMMediaSide_t mediaSide;
    if (mediaSideDb.getSpace(row.MediaSideId, mediaSide, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mediaSideDb, tag,
                             ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Media Side Info from "
                             "MediaSide table due to error %d, string: %s",
                             ZQ_FILE, __LINE__, row.MountPathId);
    // Space comes from a fresh side read here rather than from a batch, since only one mount path
    // is involved.
    info.availSpace = low32(mediaSide.sideCounter4);
    info.mountPathType = row.MountPathTypeId;
    return 0;
}

int ZQMMDBMountPath::getMountPathInfo(MMMountPathInfoReq& req, MMMountPathInfoResp& resp)
{
    static const char kTag[] = "ZQMMDBMountPath::getMountPathInfo";
    MMSMountpathInfo& info = resp.mountPathInfo;
    ZqReadScope reads;

    MMMountPath_t row;
    MMMountPathDB mountPathDb(m_debug);
    // The mount path id wins when both ids are set. A volume id is used only to find the mount
    // path row and its id.
    if (req.mountPathId > 0) {
        if (mountPathDb.getElementColumns(req.mountPathId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path %d due to error %d, string: %s", ZQ_FILE,
                                 __LINE__, req.mountPathId);

    } else if (req.volumeId > 0) {
        if (mountPathDb.getInfoByVolId(req.volumeId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, mountPathDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path by Vol %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, req.volumeId);

        // Written back into the request so the reads below, and the caller, use the id that was
        // found.
        req.mountPathId = row.MountPathId;
    }

    // The medium, when its library exists, in one read; when either is
    // missing, each is read on its own, so the failure names the one that is.
    MMMediaDB mediaDb(m_debug);
    MMMedia_t media;
    const int both = mediaDb.getIdsWithLibraryByMountPathId(req.mountPathId, media, nullptr);
    // Only a missing row tries the separate reads; any other error fails the call at once.
    if (both != 0 && mediaDb.getDBError() != MM_DB_NO_ROW)
        return zqTableFailed(
            *this, m_debug, mediaDb, kTag,
            ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media table "
            "due to error %d, string: %s",
            ZQ_FILE, __LINE__, req.mountPathId);
    if (both != 0) {
        // Clears the no-row error so the separate reads below start fresh, and a failure there
        // reports its own error.
        mediaDb.resetError();
        if (mediaDb.getInfoByMountPathId(req.mountPathId, media, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, mediaDb, kTag,
                ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media table "
                "due to error %d, string: %s",
                ZQ_FILE, __LINE__, req.mountPathId);

        // Read only to confirm the library exists; its contents are not used.
        MMLibraryDB libraryDb(m_debug);
        MMLibrary_t library;
        if (libraryDb.getInfo(media.LibraryId, library, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, libraryDb, kTag,
                ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve Library Info from Media table "
                "due to error %d, string: %s",
                ZQ_FILE, __LINE__, req.mountPathId);
    }

    // Texts are stored here, so on a later failure they stay in the response for
    // freeMountPathInfoResp to release.
    const int filled =
        fillMountPathElement(kTag, req.mountPathId, row, media, true, info, [&](const MMS2BaseError& mediaTypeDb) {
            return zqTableFailed(*this, m_debug, mediaTypeDb, kTag,
                                 ":%s:%d: Failed to Get Info for Mount Path %d. Unable to "
                                 "retrieve Media Type Info for Media TypeId[%d] due to error %d, "
                                 "string: %s",
                                 ZQ_FILE, __LINE__, req.mountPathId, media.MediaTypeId);
        });
    if (filled != 0)
        return -1;

    // The Centera or storage device behind it: the lowest linked id of its
    // kind, 0 when none is linked; a read that fails fails the call.
    int lowest = 0;
    // 0 stands for none seen yet, so the first id is taken as is and later ones only lower it. For
    // example, links 9 then 3 leave 3.
    const auto keep = [&](int, int id) { lowest = lowest == 0 ? id : std::min(lowest, id); };
    const auto failed = [&](const MMS2BaseError& table) {
        return zqTableFailed(*this, m_debug, table, kTag,
                             ":%s:%d: Failed to Get Info for Mount Path %d. Unable to retrieve its Centera or storage "
                             "device due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.mountPathId);
    };
    // Type 1 reads Centera links and storage device types read device links; any other type
    // returns before foreignAgentId is set.
    if (row.MountPathTypeId == 1) {
        MMCenteraInfoDB centeraDb(m_debug);
        if (centeraDb.getIdsByMountPaths({req.mountPathId}, keep, nullptr) != 0)
            return failed(centeraDb);
    } else if (onStorageDevice(row.MountPathTypeId)) {
        MMDeviceDB deviceDb(m_debug);
        if (deviceDb.getIdsByMountPaths({req.mountPathId}, keep, nullptr) != 0)
            return failed(deviceDb);
    } else {
        return 0;
    }
    // Stays 0 when the read succeeded but found no link.
    info.foreignAgentId = lowest;
    return 0;
}
