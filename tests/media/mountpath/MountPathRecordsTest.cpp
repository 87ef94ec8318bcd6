// Mount path records and lists (ZQMMDBMountPath) over a real database: the
// conversion of rows into elements (path forms, writer limits, Centera and
// device ids), one mount path by id or by volume with its failure exits, the
// list of a library, the list of a media agent over mixed libraries, the
// element copy (every field), and the release operations.
#include "MountPathWorld.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBMountPath.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace mountpath_test;

// Exposes the facade's protected per-library members, so the media agent tests can inspect what a
// list leaves behind.
class Facade : public ZQMMDBMountPath {
public:
    using ZQMMDBMountPath::m_mountPathsPerLib;
    using ZQMMDBMountPath::m_numLibraries;
    using ZQMMDBMountPath::m_numMountPaths;
    using ZQMMDBMountPath::m_numMountPathsPerLib;
};

class MountPathRecords : public MountPathDbTest {
protected:
    // Reads the rows of library libraryId through the facade.
    int rowsOf(Facade& f, int libraryId, MMMountPath_t*& rows) { return f.getMountPathListForLibrary(libraryId, rows); }
};

std::string shown(const char* t) { return t ? t : "<null>"; }

// ---------------------------------------------------------------- conversion

TEST_F(MountPathRecords, PathFormsByMessageId)
{
    struct Case {
        const char* name;
        zqsPM_MediaManager msgId;
        const char* expected;
    };
    // For the media agent message, "ZQ_MAGNETIC" is appended with a "/" unless the name already
    // ends in "/": "" gives "/ZQ_MAGNETIC" and "D:/MP1/" gives "D:/MP1/ZQ_MAGNETIC". The plain
    // list message hands the name back as stored, including an empty one.
    const std::vector<Case> cases = {
        {"D:/MP1/", MM_MSG_LIST_MOUNT_PATHS_FOR_MA, "D:/MP1/ZQ_MAGNETIC"},
        {"D:\\MP1", MM_MSG_LIST_MOUNT_PATHS_FOR_MA, "D:\\MP1/ZQ_MAGNETIC"}, // only "/" counts as final separator
        {"", MM_MSG_LIST_MOUNT_PATHS_FOR_MA, "/ZQ_MAGNETIC"},
        {"/mnt/disk1", MM_MSG_LIST_MOUNT_PATHS_FOR_MA, "/mnt/disk1/ZQ_MAGNETIC"},
        {"D:/MP1/", MM_MSG_LIST_MOUNT_PATHS, "D:/MP1/"},
        {"D:\\MP1", MM_MSG_LIST_MOUNT_PATHS, "D:\\MP1"},
        {"", MM_MSG_LIST_MOUNT_PATHS, ""},
    };
    addLibrary(1, 3);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MountPathSpec m;
        // Ids 1, 2, … follow case order, and the rows come back in id order, so rows[i] belongs to
        // case i.
        m.id = static_cast<int>(i) + 1;
        m.name = cases[i].name;
        addMountPath(m);
    }
    Facade f;
    MMMountPath_t* rows = nullptr;
    ASSERT_EQ(static_cast<int>(cases.size()), rowsOf(f, 1, rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + " / " + std::to_string(cases[i].msgId));
        MMSMountpathInfo* entries = nullptr;
        // One row at a time, each with its own message id.
        MMMountPath_t* one = &rows[i];
        ASSERT_TRUE(f.moveDBToResponse(entries, one, 1, 1, cases[i].msgId));
        ASSERT_NE(nullptr, entries);
        EXPECT_EQ(cases[i].expected, shown(entries[0].mountPathName));
        // The converted array is released with delete[], apart from the rows it was made from.
        delete[] entries;
    }
    f.deleteMountPathList(rows);
    // Deleting the row list also sets the caller's pointer to null.
    EXPECT_EQ(nullptr, rows);
}

TEST_F(MountPathRecords, ConversionFieldsWriterLimitsAndForeignIds)
{
    addLibrary(1, 3);
    struct Case {
        int type;
        int maxConcurrentWriters;
        int maxReaders, maxWriters, maxReadersAndWriters;
        int foreignAgentId;
    };
    // Mount path i + 1: Centera 71 behind type 1, device 81 behind the
    // device types, nothing behind types 0 and 3.
    const std::vector<Case> cases = {
        {0, 5, -1, 5, -1, 0},
        {0, 0, -1, 0, -1, 0},
        {0, -1, kTypeMaxReaders, kTypeMaxWriters, kTypeMaxReadersAndWriters, 0},
        {1, 5, -1, 5, -1, 71},
        {2, 5, -1, 5, -1, 81},
        {3, 5, -1, 5, -1, 0},
        {4, 5, -1, 5, -1, 81},
        {7, -1, kTypeMaxReaders, kTypeMaxWriters, kTypeMaxReadersAndWriters, 81},
    };
    // Device 81 and Centera 71 must exist as rows for their links to count.
    db->exec("INSERT INTO MMDevice (deviceId) VALUES (81)");
    db->exec("INSERT INTO MMCenteraInfo (CenteraId) VALUES (71)");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MountPathSpec m;
        m.id = static_cast<int>(i) + 1;
        m.type = cases[i].type;
        m.maxConcurrentWriters = cases[i].maxConcurrentWriters;
        // Per-row values are derived from the id, so for index i the element shows numWriters 11 +
        // i, isOffline (i + 1) % 2 and offlineReason 21 + i.
        m.writers = 10 + m.id;
        m.offline = m.id % 2;
        m.offlineReason = 20 + m.id;
        m.enabled = 1;
        addMountPath(m);
        if (m.type == 1)
            linkDevice(71, m.id);
        else if (m.type == 2 || m.type >= 4)
            linkDevice(81, m.id);
    }
    Facade f;
    MMMountPath_t* rows = nullptr;
    const int count = rowsOf(f, 1, rows);
    ASSERT_EQ(static_cast<int>(cases.size()), count);
    MMSMountpathInfo* entries = nullptr;
    ASSERT_TRUE(f.moveDBToResponse(entries, rows, 1, count, MM_MSG_LIST_MOUNT_PATHS));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const MMSMountpathInfo& e = entries[i];
        EXPECT_EQ(i + 1, e.mountPathId);
        EXPECT_EQ(1, e.libraryId);
        EXPECT_EQ(1, e.flags);
        EXPECT_EQ(-1, e.numReaders);
        EXPECT_EQ(11 + i, e.numWriters);
        EXPECT_EQ((i + 1) % 2, e.isOffline);
        EXPECT_EQ(21 + i, e.offlineReason);
        EXPECT_EQ(cases[i].maxReaders, e.maxReaders);
        EXPECT_EQ(cases[i].maxWriters, e.maxWriters);
        EXPECT_EQ(cases[i].maxReadersAndWriters, e.maxReadersAndWriters);
        EXPECT_EQ(cases[i].type, e.mountPathType);
        EXPECT_EQ(cases[i].foreignAgentId, e.foreignAgentId);
        EXPECT_EQ(5, e.availSpace); // low 32 bits of the side's space
        EXPECT_EQ("mpuser", shown(e.userName));
        EXPECT_EQ("mp-secret", shown(e.userPassword));
        // The list conversion leaves the medium, side and reserve fields at 0, while
        // getMountPathInfo fills them (see InfoByIdAndByVolume).
        EXPECT_EQ(0, e.mediaId);
        EXPECT_EQ(0, e.mediaSideId);
        EXPECT_EQ(0, e.spaceReservedMB);
        EXPECT_EQ(0, e.maxDataToWriteMB);
        EXPECT_EQ(0, e.attribute);
    }
    delete[] entries;
    f.deleteMountPathList(rows);
}

TEST_F(MountPathRecords, ConversionWithoutRowsOrCountAllocatesNothing)
{
    Facade f;
    // The marker shows whether the conversion replaced the caller's pointer.
    MMSMountpathInfo marker;
    MMSMountpathInfo* entries = &marker;
    MMMountPath_t* rows = nullptr;
    // A zero or negative count returns true and leaves the caller's pointer as it was.
    EXPECT_TRUE(f.moveDBToResponse(entries, rows, 1, 0, MM_MSG_LIST_MOUNT_PATHS));
    EXPECT_EQ(&marker, entries);
    EXPECT_TRUE(f.moveDBToResponse(entries, rows, 1, -3, MM_MSG_LIST_MOUNT_PATHS));
    EXPECT_EQ(&marker, entries);
    // Rows missing: the array is made, the loop ends at once.
    entries = nullptr;
    // With a count of 2 but no rows, the array of 2 is still allocated and its elements are left
    // empty.
    EXPECT_TRUE(f.moveDBToResponse(entries, rows, 1, 2, MM_MSG_LIST_MOUNT_PATHS));
    ASSERT_NE(nullptr, entries);
    EXPECT_EQ(nullptr, entries[0].mountPathName);
    delete[] entries;
}

TEST_F(MountPathRecords, ConversionFailuresKeepTheArrayForTheCaller)
{
    addLibrary(1, 3);
    MountPathSpec first;
    first.id = 1;
    addMountPath(first);
    MountPathSpec second;
    second.id = 2;
    // Only mount path 2 takes its limits from the media type, so only it reads the medium and
    // media type. That is why those faults name mount path 2, while the side fault fails at mount
    // path 1.
    second.maxConcurrentWriters = -1;
    addMountPath(second);

    struct Case {
        const char* pattern;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"FROM \"MMMedia\"", "Failed to Get Info for Mount Path 2. Unable to retrieve Media Info from Media table"},
        {"FROM \"MMMediaType\"",
         "Failed to Get Info for Mount Path 2. Unable to retrieve Media Type Info for Media TypeId 10001"},
        {"FROM \"MMMediaSide\"", "Failed to Get Info for Mount Path 1. Unable to retrieve Media Side Info"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Facade f;
        MMMountPath_t* rows = nullptr;
        ASSERT_EQ(2, rowsOf(f, 1, rows));
        // The fault is armed after the rows are read, so only the conversion's statements can hit
        // it.
        zqArmFault(c.pattern, 1, 5, "disk I/O error");
        log.clear();
        MMSMountpathInfo* entries = nullptr;
        EXPECT_FALSE(f.moveDBToResponse(entries, rows, 1, 2, MM_MSG_LIST_MOUNT_PATHS));
        ASSERT_NE(nullptr, entries);
        // On failure the array is handed back with what was already filled, and the caller must
        // still delete it.
        EXPECT_NE(nullptr, entries[0].mountPathName); // what was filled stays
        EXPECT_EQ(259, f.getErrorCode());
        EXPECT_TRUE(logged(c.line));
        delete[] entries;
        f.deleteMountPathList(rows);
        zqDbClearFaults();
    }
}

// The rows a list takes from other tables are read for the whole list; a row
// missing there fails its element as a read of its own would.
TEST_F(MountPathRecords, ConversionFailsAtTheElementWhoseRowIsMissing)
{
    struct Case {
        const char* what;
        int maxConcurrentWriters; // -1: the limits of the media type
        const char* sql;          // makes mount path 2's row missing
        const char* line;
    };
    // Side 2002 and medium 1002 belong to mount path 2, as the comment on sql says. The media type
    // case points the medium at type 777, which has no row. Element 0 is whole, element 2 is never
    // filled, and the error string reports "no such row".
    const std::vector<Case> cases = {
        {"side", 5, "DELETE FROM MMMediaSide WHERE MediaSideId = 2002",
         "Failed to Get Info for Mount Path 2. Unable to retrieve Media Side Info"},
        {"medium", -1, "DELETE FROM MMMedia WHERE MediaId = 1002",
         "Failed to Get Info for Mount Path 2. Unable to retrieve Media Info from Media table"},
        {"media type", -1, "UPDATE MMMedia SET MediaTypeId = 777 WHERE MediaId = 1002",
         "Failed to Get Info for Mount Path 2. Unable to retrieve Media Type Info for Media TypeId 777"},
    };
    addLibrary(1, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three tables are emptied so each case starts from the same three mount paths.
        db->exec("DELETE FROM MMMountPath; DELETE FROM MMMediaSide; DELETE FROM MMMedia");
        for (int id : {1, 2, 3}) {
            MountPathSpec m;
            m.id = id;
            m.maxConcurrentWriters = c.maxConcurrentWriters;
            addMountPath(m);
        }
        db->exec(c.sql);
        log.clear();
        Facade f;
        MMMountPath_t* rows = nullptr;
        ASSERT_EQ(3, rowsOf(f, 1, rows));
        MMSMountpathInfo* entries = nullptr;
        EXPECT_FALSE(f.moveDBToResponse(entries, rows, 1, 3, MM_MSG_LIST_MOUNT_PATHS));
        ASSERT_NE(nullptr, entries);
        EXPECT_EQ(5, entries[0].availSpace); // the first element is whole
        EXPECT_EQ(c.maxConcurrentWriters == -1 ? kTypeMaxWriters : 5, entries[0].maxWriters);
        EXPECT_EQ(nullptr, entries[2].mountPathName); // none after the failing one
        EXPECT_EQ(259, f.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(f.m_errorString, "no such row"));
        EXPECT_TRUE(logged(c.line)) << (log.lines().empty() ? "" : log.lines().back().text);
        delete[] entries;
        f.deleteMountPathList(rows);
    }
}

// Of several devices linked to a mount path, the lowest id that exists as a
// device of the mount path's kind.
TEST_F(MountPathRecords, ForeignIdIsTheLowestLinkedOneOfItsKind)
{
    addLibrary(1, 3);
    db->exec("INSERT INTO MMDevice (deviceId) VALUES (81), (85)");
    db->exec("INSERT INTO MMCenteraInfo (CenteraId) VALUES (72), (95)");
    struct Case {
        int type;
        std::vector<int> links;
        int foreignAgentId;
    };
    // Only links to existing rows of the mount path's own kind count, and the lowest id wins. Type
    // 2 with 90, 85 and 81 gives 81 because 90 is not a device. Type 5 with 72 and 85 gives 85.
    // Type 1 with 95, 81 and 72 gives 72. A Centera type linked only to a device, or a mount path
    // with no links, gives 0.
    const std::vector<Case> cases = {
        {2, {90, 85, 81}, 81}, // 90 is no device
        {5, {72, 85}, 85},     // 72 is a Centera
        {1, {95, 81, 72}, 72}, // 81 is a device
        {1, {81}, 0},          {6, {}, 0},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        MountPathSpec m;
        m.id = static_cast<int>(i) + 1;
        m.type = cases[i].type;
        addMountPath(m);
        for (int device : cases[i].links)
            linkDevice(device, m.id);
    }
    // Read for the whole list: a read of one mount path's device would fail.
    zqArmFault("FROM \"MMDevice\" WHERE", 1, 5, "disk I/O error");
    zqArmFault("FROM \"MMCenteraInfo\" WHERE", 1, 5, "disk I/O error");
    Facade f;
    MMListMountPathsReq req;
    req.libraryId = 1;
    MMListMountPathsResp resp;
    // The list succeeds even with both faults armed, which shows that no per-element device or
    // Centera statement was run.
    ASSERT_EQ(0, f.getMountPathList(req, resp));
    ASSERT_EQ(cases.size(), resp.numMountPaths);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].foreignAgentId, resp.mountPaths[i].foreignAgentId) << i;
    f.freeListMountPathsResp(resp);
}

TEST_F(MountPathRecords, MediaAgentPathsRefuseUnsafeNames)
{
    addLibrary(1, 3);
    // The last name shows that ".." between "\" separators counts as a segment too.
    const std::vector<std::string> names = {"/mnt/a|b", "/mnt/a##b", "/mnt/../etc", "..", "D:\\x\\..\\y"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        MountPathSpec m;
        m.id = static_cast<int>(i) + 1;
        m.name = names[i];
        addMountPath(m);
    }
    Facade f;
    MMMountPath_t* rows = nullptr;
    ASSERT_EQ(static_cast<int>(names.size()), rowsOf(f, 1, rows));
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        MMSMountpathInfo* entries = nullptr;
        MMMountPath_t* one = &rows[i];
        // Composing a media agent path refuses the name, leaves the element's path null and sets
        // the unsafe-text code.
        EXPECT_FALSE(f.moveDBToResponse(entries, one, 1, 1, MM_MSG_LIST_MOUNT_PATHS_FOR_MA));
        EXPECT_EQ(MM_MOUNTPATH_ERR_UNSAFE_TEXT, f.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(f.m_errorString, "cannot be handed to a media agent"));
        ASSERT_NE(nullptr, entries);
        EXPECT_EQ(nullptr, entries[0].mountPathName);
        delete[] entries;
        // Names are handed on unchanged where nothing is composed.
        entries = nullptr;
        EXPECT_TRUE(f.moveDBToResponse(entries, one, 1, 1, MM_MSG_LIST_MOUNT_PATHS));
        EXPECT_EQ(names[i], shown(entries[0].mountPathName));
        delete[] entries;
    }
    f.deleteMountPathList(rows);
    // A name like "a..b" holds no ".." segment.
    db->exec("UPDATE MMMountPath SET MountPathName = '/mnt/a..b/c.' WHERE MountPathId = 1");
    // The rows were deleted above, so they are read again into the same pointer.
    ASSERT_EQ(static_cast<int>(names.size()), rowsOf(f, 1, rows));
    MMSMountpathInfo* entries = nullptr;
    EXPECT_TRUE(f.moveDBToResponse(entries, rows, 1, 1, MM_MSG_LIST_MOUNT_PATHS_FOR_MA));
    EXPECT_EQ("/mnt/a..b/c./ZQ_MAGNETIC", shown(entries[0].mountPathName));
    delete[] entries;
    f.deleteMountPathList(rows);
}

// ---------------------------------------------------------------- one mount path

TEST_F(MountPathRecords, InfoByIdAndByVolume)
{
    addLibrary(4, 3);
    MountPathSpec m;
    m.id = 9;
    m.libraryId = 4;
    m.type = 2;
    m.maxConcurrentWriters = -1;
    addMountPath(m);
    addDevice(81, 9);
    addVolume(12, 9, 0);

    struct Case {
        int mountPathId, volumeId;
    };
    // The mount path can be given by id, by volume, or both, and all three give the same answer.
    for (const Case& c : {Case {9, 0}, Case {0, 12}, Case {9, 12}}) {
        SCOPED_TRACE(std::to_string(c.mountPathId) + "/" + std::to_string(c.volumeId));
        Facade f;
        MMMountPathInfoReq req;
        req.mountPathId = c.mountPathId;
        req.volumeId = c.volumeId;
        MMMountPathInfoResp resp;
        ASSERT_EQ(0, f.getMountPathInfo(req, resp));
        // When only the volume is given, the facade writes the volume's mount path id back into
        // the request.
        EXPECT_EQ(9, req.mountPathId); // from the volume when not given
        const MMSMountpathInfo& e = resp.mountPathInfo;
        EXPECT_EQ(9, e.mountPathId);
        EXPECT_EQ(4, e.libraryId);
        EXPECT_EQ(mediaOf(9), e.mediaId);
        EXPECT_EQ(sideOf(9), e.mediaSideId);
        EXPECT_EQ("/mnt/mp1", shown(e.mountPathName));
        EXPECT_EQ("mpuser", shown(e.userName));
        EXPECT_EQ("mp-secret", shown(e.userPassword));
        EXPECT_EQ(1, e.flags);
        EXPECT_EQ(-1, e.numReaders);
        EXPECT_EQ(3, e.numWriters);
        EXPECT_EQ(-1, e.maxReaders);
        // MaxConcurrentWriters -1 takes the media type's writers, while the reader limits stay -1.
        EXPECT_EQ(kTypeMaxWriters, e.maxWriters);
        EXPECT_EQ(-1, e.maxReadersAndWriters);
        EXPECT_EQ(100, e.spaceReservedMB);
        EXPECT_EQ(200, e.maxDataToWriteMB);
        EXPECT_EQ(0x40, e.attribute);
        EXPECT_EQ(5, e.availSpace);
        EXPECT_EQ(2, e.mountPathType);
        EXPECT_EQ(81, e.foreignAgentId);
        EXPECT_EQ(0, e.sizeOfValidData);
        EXPECT_FALSE(anyLineHolds("mp-secret"));
        f.freeMountPathInfoResp(resp);
        // The release sets the password to null, so the second release finds nothing to free.
        EXPECT_EQ(nullptr, resp.mountPathInfo.userPassword);
        f.freeMountPathInfoResp(resp);
    }
}

TEST_F(MountPathRecords, InfoFailureExits)
{
    // Mount path 9 is whole; 10 lies on a medium of a library that does not
    // exist.
    addLibrary(4, 3);
    for (int id : {9, 10}) {
        MountPathSpec m;
        m.id = id;
        // Mount path 10 is placed in library 99, which has no row, so its library lookup fails
        // without any fault.
        m.libraryId = id == 10 ? 99 : 4;
        m.maxConcurrentWriters = -1;
        addMountPath(m);
    }
    addVolume(12, 9, 0);

    struct Case {
        const char* what;
        int mountPathId, volumeId;
        const char* pattern; // fault armed, or null
        const char* line;
    };
    // With neither a mount path nor a volume given, no mount path is read. The call then fails at
    // the medium lookup for mount path 0 with the same 259.
    const std::vector<Case> cases = {
        {"mount path", 9, 0, "FROM \"MMMountPath\"", "Failed to Get Info for Mount Path 9 due to error 259, string: "},
        {"unknown mount path", 77, 0, nullptr, "Failed to Get Info for Mount Path 77 due to error 259"},
        {"mount path of volume", 0, 12, "FROM \"MMMountPath\"",
         "Failed to Get Info for Mount Path by Vol 12 due to error 259"},
        {"neither id", 0, 0, nullptr,
         "Failed to Get Info for Mount Path 0. Unable to retrieve Library Info from Media table due to error 259"},
        {"medium", 9, 0, "FROM \"MMMedia\"",
         "Failed to Get Info for Mount Path 9. Unable to retrieve Library Info from Media table"},
        {"library", 10, 0, nullptr,
         "Failed to Get Info for Mount Path 10. Unable to retrieve Library Info from Media table"},
        {"media type", 9, 0, "FROM \"MMMediaType\"",
         "Failed to Get Info for Mount Path 9. Unable to retrieve Media Type Info for Media TypeId[10001]"},
        {"media side", 9, 0, "FROM \"MMMediaSide\"",
         "Failed to Get Info for Mount Path 9. Unable to retrieve Media Side Info from MediaSide table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pattern)
            zqArmFault(c.pattern, 1, 5, "disk I/O error");
        log.clear();
        Facade f;
        MMMountPathInfoReq req;
        req.mountPathId = c.mountPathId;
        req.volumeId = c.volumeId;
        MMMountPathInfoResp resp;
        EXPECT_EQ(-1, f.getMountPathInfo(req, resp));
        EXPECT_EQ(259, f.getErrorCode());
        EXPECT_TRUE(logged(c.line)) << (log.lines().empty() ? "" : log.lines().back().text);
        f.freeMountPathInfoResp(resp);
        f.freeMountPathInfoResp(resp);
        zqDbClearFaults();
    }
}

// ---------------------------------------------------------------- lists

TEST_F(MountPathRecords, ListOfALibrary)
{
    addLibrary(1, 3);
    // Inserted out of order, the rows come back sorted by id as 1, 2, 3.
    for (int id : {3, 1, 2}) {
        MountPathSpec m;
        m.id = id;
        m.name = "/mnt/mp" + std::to_string(id);
        addMountPath(m);
    }
    Facade f;
    MMListMountPathsReq req;
    req.libraryId = 1;
    MMListMountPathsResp resp;
    ASSERT_EQ(0, f.getMountPathList(req, resp));
    ASSERT_EQ(3u, resp.numMountPaths);
    ASSERT_NE(nullptr, resp.mountPaths);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(i + 1, resp.mountPaths[i].mountPathId);
        EXPECT_EQ("/mnt/mp" + std::to_string(i + 1), shown(resp.mountPaths[i].mountPathName));
    }
    f.freeListMountPathsResp(resp);
    EXPECT_EQ(nullptr, resp.mountPaths);
    // Releasing frees and nulls the array but leaves numMountPaths as it was, so a second release
    // must rely on the null pointer.
    EXPECT_EQ(3u, resp.numMountPaths); // the count is kept
    f.freeListMountPathsResp(resp);

    // A library without mount paths: an empty list.
    req.libraryId = 2;
    // A library without mount paths succeeds with a count of 0 and no array.
    MMListMountPathsResp empty;
    EXPECT_EQ(0, f.getMountPathList(req, empty));
    EXPECT_EQ(0u, empty.numMountPaths);
    EXPECT_EQ(nullptr, empty.mountPaths);
}

TEST_F(MountPathRecords, ListFailuresShowOnlyInTheErrorHolder)
{
    addLibrary(1, 3);
    MountPathSpec m;
    addMountPath(m);

    // The read fails: 0, the response untouched.
    {
        Facade f;
        zqArmFault("FROM \"MMMountPath\"", 1, 5, "disk I/O error");
        MMListMountPathsReq req;
        req.libraryId = 1;
        MMListMountPathsResp resp;
        resp.numMountPaths = 42;
        // The failed read still returns 0 and leaves the caller's count of 42 untouched, so only
        // getErrorCode shows the failure.
        EXPECT_EQ(0, f.getMountPathList(req, resp));
        EXPECT_EQ(42u, resp.numMountPaths);
        EXPECT_EQ(nullptr, resp.mountPaths);
        EXPECT_EQ(259, f.getErrorCode());
        EXPECT_TRUE(logged("Failed to Get List of Mount Paths for Library 1 due to error 259, string: "));
        zqDbClearFaults();
    }
    // The conversion fails: 0, the response empty.
    {
        Facade f;
        zqArmFault("FROM \"MMMediaSide\"", 1, 5, "disk I/O error");
        MMListMountPathsReq req;
        req.libraryId = 1;
        MMListMountPathsResp resp;
        // A failed conversion also returns 0, but the response is left empty, with count 0 and no
        // array.
        EXPECT_EQ(0, f.getMountPathList(req, resp));
        EXPECT_EQ(0u, resp.numMountPaths);
        EXPECT_EQ(nullptr, resp.mountPaths);
        EXPECT_EQ(259, f.getErrorCode());
        f.freeListMountPathsResp(resp);
        zqDbClearFaults();
    }
}

class MediaAgentList : public MountPathRecords {
protected:
    // Media agent 7: library 1 (type 1, one mount path), library 2 (disk,
    // mount paths 21 and 22), library 3 (disk, 31 to 33, 32 on device 90).
    void SetUp() override
    {
        MountPathRecords::SetUp();
        addHost(7);
        addLibrary(1, 1, 7);
        addLibrary(2, 3, 7);
        addLibrary(3, 3, 7);
        addLibrary(4, 3); // another agent's
        for (int id : {11, 21, 22, 31, 32, 33, 41}) {
            MountPathSpec m;
            m.id = id;
            // Each mount path's library is its id divided by 10: 11 goes to library 1 and 41 to
            // library 4, which belongs to another agent.
            m.libraryId = id / 10;
            m.name = "/mnt/mp" + std::to_string(id);
            m.type = id == 32 ? 2 : 0;
            addMountPath(m);
        }
        // Mount path 32 is the only device-type one, linked to device 90.
        addDevice(90, 32);
    }
};

TEST_F(MediaAgentList, GathersTheDiskLibrariesInOrderAndCopiesEveryField)
{
    Facade f;
    MMListMountPathsForMAReq req;
    req.clientId = 7;
    MMListMountPathsResp resp;
    ASSERT_EQ(0, f.getMountPathListForMA(req, resp));
    // Five mount paths are expected: 11 is in library 1, which is not a disk library, and 41
    // belongs to another agent's library.
    ASSERT_EQ(5u, resp.numMountPaths);
    const int ids[] = {21, 22, 31, 32, 33};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(ids[i]);
        const MMSMountpathInfo& e = resp.mountPaths[i];
        EXPECT_EQ(ids[i], e.mountPathId);
        EXPECT_EQ(ids[i] / 10, e.libraryId);
        EXPECT_EQ("/mnt/mp" + std::to_string(ids[i]) + "/ZQ_MAGNETIC", shown(e.mountPathName));
        EXPECT_EQ("mpuser", shown(e.userName));
        EXPECT_EQ("mp-secret", shown(e.userPassword));
        // Every field of the converted element reaches the response.
        EXPECT_EQ(-1, e.numReaders);
        EXPECT_EQ(ids[i] == 32 ? 2 : 0, e.mountPathType);
        EXPECT_EQ(ids[i] == 32 ? 90 : 0, e.foreignAgentId);
        EXPECT_EQ(5, e.maxWriters);
        EXPECT_EQ(5, e.availSpace);
    }
    // The members: library 1 (not a disk library) has no array.
    EXPECT_EQ(5, f.m_numMountPaths);
    ASSERT_EQ(3, f.m_numLibraries);
    EXPECT_EQ(0, f.m_numMountPathsPerLib[0]);
    EXPECT_EQ(nullptr, f.m_mountPathsPerLib[0]);
    EXPECT_EQ(2, f.m_numMountPathsPerLib[1]);
    EXPECT_EQ(3, f.m_numMountPathsPerLib[2]);
    // The texts were moved into the response, so the per-library copy keeps only null pointers.
    EXPECT_EQ(nullptr, f.m_mountPathsPerLib[2][0].mountPathName); // moved into the response

    // A second list on the same facade replaces the members.
    MMListMountPathsResp again;
    // Listing again on the same facade replaces the per-library members, and both responses are
    // still released separately.
    ASSERT_EQ(0, f.getMountPathListForMA(req, again));
    EXPECT_EQ(5u, again.numMountPaths);
    f.freeListMountPathsResp(again);
    f.freeListMountPathsResp(resp);
    f.freeListMountPathsResp(resp);
}

TEST_F(MediaAgentList, WithoutDiskMountPathsTheResponseIsUntouched)
{
    addHost(8);
    addLibrary(5, 1, 8); // not a disk library
    addLibrary(6, 3, 8); // a disk library without mount paths
    addHost(9);          // the agent of no library
    // Host 8 has only a non-disk library and an empty disk library, and host 9 has no library.
    // Both succeed and leave the response's 42 and null array as they were.
    for (int client : {8, 9}) {
        SCOPED_TRACE(client);
        Facade f;
        MMListMountPathsForMAReq req;
        req.clientId = client;
        MMListMountPathsResp resp;
        resp.numMountPaths = 42;
        EXPECT_EQ(0, f.getMountPathListForMA(req, resp));
        EXPECT_EQ(42u, resp.numMountPaths);
        EXPECT_EQ(nullptr, resp.mountPaths);
    }
}

TEST_F(MediaAgentList, FailureExits)
{
    struct Case {
        const char* what;
        int clientId;
        const char* pattern;
        int nth;
        const char* line; // null: no line of its own
        int code;
    };
    // An unknown host and a failed host read fail with 259 and write no log line. Library 1 is not
    // a disk library, so the second MMMountPath read is library 3's.
    const std::vector<Case> cases = {
        {"unknown host", 99, nullptr, 0, nullptr, 259},
        {"host read", 7, "FROM \"MMHost\"", 1, nullptr, 259},
        {"library list", 7, "FROM \"MMLibrary\"", 1,
         "Failed to Get list of Libraries on Host 7 due to error 259, string: ", 259},
        {"mount paths of the second disk library", 7, "FROM \"MMMountPath\"", 2,
         "Failed to Get List of Mount Paths for Library 3 due to error 259", 259},
        // The sides of a library's mount paths are read in one statement: the
        // second library's fails at its first mount path.
        {"sides of the second disk library", 7, "FROM \"MMMediaSide\"", 2,
         "Failed to Get Info for Mount Path 31. Unable to retrieve Media Side Info", 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.pattern)
            zqArmFault(c.pattern, c.nth, 5, "disk I/O error");
        log.clear();
        Facade f;
        MMListMountPathsForMAReq req;
        req.clientId = c.clientId;
        MMListMountPathsResp resp;
        EXPECT_EQ(-1, f.getMountPathListForMA(req, resp));
        EXPECT_EQ(c.code, f.getErrorCode());
        if (c.line) {
            EXPECT_TRUE(logged(c.line)) << (log.lines().empty() ? "" : log.lines().back().text);
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        EXPECT_EQ(nullptr, resp.mountPaths);
        // After any failure the per-library members are reset, with a count of 0 and null arrays.
        EXPECT_EQ(0, f.m_numMountPaths);
        EXPECT_EQ(nullptr, f.m_mountPathsPerLib);
        EXPECT_EQ(nullptr, f.m_numMountPathsPerLib);
        f.freeListMountPathsResp(resp);
        zqDbClearFaults();
    }
}

TEST_F(MediaAgentList, AnUnsafeNameFailsTheList)
{
    db->exec("UPDATE MMMountPath SET MountPathName = '/mnt/../x' WHERE MountPathId = 31");
    Facade f;
    MMListMountPathsForMAReq req;
    req.clientId = 7;
    MMListMountPathsResp resp;
    // A single unsafe name in library 3 fails the whole list, and no array reaches the response.
    EXPECT_EQ(-1, f.getMountPathListForMA(req, resp));
    EXPECT_EQ(MM_MOUNTPATH_ERR_UNSAFE_TEXT, f.getErrorCode());
    EXPECT_EQ(nullptr, resp.mountPaths);
    EXPECT_TRUE(logged("Mount path [31]"));
}

// ---------------------------------------------------------------- element copy and release

TEST_F(MountPathRecords, CopyMovesTheTextsAndCopiesEveryNumber)
{
    Facade f;
    MMSMountpathInfo source;
    source.mountPathId = 1;
    source.libraryId = 2;
    source.mountPathName = new char[4] {'a', 'b', 'c', '\0'};
    source.flags = 3;
    source.availSpace = 4;
    source.numReaders = -1;
    source.numWriters = 5;
    source.maxReaders = 6;
    source.maxWriters = 7;
    source.maxReadersAndWriters = 8;
    source.userName = new char[2] {'u', '\0'};
    source.userPassword = new char[2] {'p', '\0'};
    source.mediaId = 9;
    source.mediaSideId = 10;
    source.isOffline = 11;
    source.offlineReason = 12;
    source.mountPathType = 13;
    source.foreignAgentId = 14;
    source.spaceReservedMB = 15;
    source.maxDataToWriteMB = 16;
    source.sizeOfValidData = 17;
    source.attribute = 18;

    MMSMountpathInfo destination;
    destination.userPassword = new char[4] {'o', 'l', 'd', '\0'}; // released, not leaked
    // The texts are moved, not duplicated: the source's pointers become null and the destination
    // takes them over. The destination's old password is released, as the comment above notes.
    ASSERT_TRUE(f.copyMountPathInfo(destination, source));
    EXPECT_EQ(nullptr, source.mountPathName);
    EXPECT_EQ(nullptr, source.userName);
    EXPECT_EQ(nullptr, source.userPassword);
    EXPECT_EQ("abc", shown(destination.mountPathName));
    EXPECT_EQ("u", shown(destination.userName));
    EXPECT_EQ("p", shown(destination.userPassword));
    const MMSMountpathInfo& d = destination;
    EXPECT_EQ(1, d.mountPathId);
    EXPECT_EQ(2, d.libraryId);
    EXPECT_EQ(3, d.flags);
    EXPECT_EQ(4, d.availSpace);
    EXPECT_EQ(-1, d.numReaders);
    EXPECT_EQ(5, d.numWriters);
    EXPECT_EQ(6, d.maxReaders);
    EXPECT_EQ(7, d.maxWriters);
    EXPECT_EQ(8, d.maxReadersAndWriters);
    EXPECT_EQ(9, d.mediaId);
    EXPECT_EQ(10, d.mediaSideId);
    EXPECT_EQ(11, d.isOffline);
    EXPECT_EQ(12, d.offlineReason);
    EXPECT_EQ(13, d.mountPathType);
    EXPECT_EQ(14, d.foreignAgentId);
    EXPECT_EQ(15, d.spaceReservedMB);
    EXPECT_EQ(16, d.maxDataToWriteMB);
    EXPECT_EQ(17, d.sizeOfValidData);
    EXPECT_EQ(18, d.attribute);

    // Absent source texts leave the destination without texts.
    MMSMountpathInfo empty;
    // A source without texts leaves the destination's texts null.
    ASSERT_TRUE(f.copyMountPathInfo(destination, empty));
    EXPECT_EQ(nullptr, destination.mountPathName);
    EXPECT_EQ(nullptr, destination.userPassword);

    // Deleting the element twice must do no harm, because the first deletion leaves its texts
    // null.
    f.deleteMountPathInfo(destination);
    f.deleteMountPathInfo(destination);
}

TEST_F(MountPathRecords, ReleasesAreSafeOnEmptyAndRepeatedCalls)
{
    Facade f;
    MMMountPathInfoResp info;
    info.hdr.errorString = new char[6] {'e', 'r', 'r', 'o', 'r', '\0'};
    f.freeMountPathInfoResp(info);
    EXPECT_EQ(nullptr, info.hdr.errorString);
    f.freeMountPathInfoResp(info);

    MMListMountPathsResp list;
    // A count without an array is released without touching any memory.
    list.numMountPaths = 3; // a count without an array
    f.freeListMountPathsResp(list);
    list.mountPaths = new MMSMountpathInfo[2];
    list.mountPaths[1].userPassword = new char[3] {'p', 'w', '\0'};
    // The array is released even when the count says 0, including the password at index 1.
    list.numMountPaths = 0; // an array whatever the count says
    f.freeListMountPathsResp(list);
    EXPECT_EQ(nullptr, list.mountPaths);
    f.freeListMountPathsResp(list);

    MMMountPath_t* rows = nullptr;
    // Deleting a null row list does nothing and leaves the pointer null.
    f.deleteMountPathList(rows);
    EXPECT_EQ(nullptr, rows);
}

} // namespace
