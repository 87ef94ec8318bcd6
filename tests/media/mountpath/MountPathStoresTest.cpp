// Mount paths of a deduplication store and of a storage policy copy
// (ZQMMDBMountPath::getMountPathListForStore, getMountPathListForCopy) over
// real tables and the procedures' bodies: the access path by device access
// type, the credentials, refused name parts, online states with their
// traces; counts that disagree with the rows and database errors mid-list
// from procedure rows of the test's own; the releases.
#include "MountPathWorld.h"

#include "Db/Proc/MMGetListOfMountPathStatusForCopy.h"
#include "Db/Proc/MMGetMountpathListForStore.h"
#include "facades/ZQMMDBMountPath.h"
#include "support/ZqProcRows.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mountpath_test;
using Row = std::map<std::string, std::string>;

// archCopySidbStore ties store 70 to copy 60, and copy 60's data path leads through drive pool 40
// and master pool 30 to library 4. So listing either id reaches the same mount paths.
constexpr int kStore = 70;
constexpr int kCopy = 60;

// Each test gets one facade and one request/response pair per list. TearDown releases both
// responses whether or not a test filled them, so tests that release early rely on a second
// release doing nothing.
class MountPathStores : public MountPathDbTest {
protected:
    // Library 4 (disk) behind drive pool 40 of master pool 30; data path of
    // copy 60, which store 70 writes to; media agent 5 "ma1".
    void SetUp() override
    {
        // Runs before the inserts below, which all go through db.
        MountPathDbTest::SetUp();
        addLibrary(4, 3);
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (30, 4)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId, clientId) VALUES (40, 30, 5)");
        // Copy 61 has no data path, so the empty-copy test reaches no mount path through it.
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId) VALUES (" + n(kCopy) + ", 40, 5)");
        // Store 70 reaches library 4 only through this row, so store 71 gives an empty list.
        db->exec("INSERT INTO archCopySidbStore (CopyId, SIDBStoreId) VALUES (" + n(kCopy) + ", " + n(kStore) + ")");
        // The client's id and name make up the middle of each device text, e.g.
        // "IP|16|5|ma1|8|...". The refusal test renames this client per case.
        db->exec("INSERT INTO APP_Client (id, name) VALUES (5, 'ma1')");
    }
    void TearDown() override
    {
        // Runs before the base TearDown, so the facade still exists while both responses are
        // released.
        facade.freeListMountPathsResp(storeResp);
        facade.freeMountPathsForCopyResp(copyResp);
        MountPathDbTest::TearDown();
    }

    // Mount path id named name in library 4; with an access type (0 or
    // more) on a device of its own, set up through a controller of client 5
    // with that type and folder.
    void addStorePath(int id, const std::string& name, int accessType, const std::string& folder = "E:\\Dev1")
    {
        // The attribute and original id are derived from the id so expectations can be computed.
        // For example, id 8 gets attribute 108 and original id 308.
        MountPathSpec m;
        m.id = id;
        m.libraryId = 4;
        m.name = name;
        m.type = 2;
        m.attribute = 100 + id;
        m.origId = 300 + id;
        addMountPath(m);
        // A negative access type leaves the mount path without a device. Its credentials then come
        // from the mount path itself, "mpuser" in the expectations.
        if (accessType < 0)
            return;
        // Device and controller ids are offset by 500 and 600 so each mount path gets rows of its
        // own. For example, mount path 9 uses device 509 and controller 609.
        db->exec("INSERT INTO MMDevice (deviceId, deviceName) VALUES (" + n(500 + id) + ", 'dev')");
        db->insertRow("MMDeviceController",
                      {{"deviceControllerId", 600 + id},
                       {"clientId", 5},
                       {"deviceId", 500 + id},
                       {"folder", folder},
                       {"userName", "dev-user"},
                       {"userPassword", "dev-secret"},
                       {"DeviceAccessType", accessType}});
        // Links the mount path to its device and controller; the controller's folder and
        // credentials are reached only through this row.
        db->exec("INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceId, DeviceControllerId) VALUES (" + n(id) +
                 ", " + n(500 + id) + ", " + n(600 + id) + ")");
    }

    // The log is cleared first, so logged() and anyLineHolds() see only the lines of this call.
    int listStore(int storeId = kStore)
    {
        log.clear();
        storeReq.storeId = storeId;
        return facade.getMountPathListForStore(storeReq, storeResp);
    }
    int listCopy(int copyId)
    {
        log.clear();
        copyReq.copyId = copyId;
        return facade.getMountPathListForCopy(copyReq, copyResp);
    }

    // Traces up to level 8, from before the facade reads its level.
    struct TraceLevel {
        ScopedTestSettings settings;
        TraceLevel() { settings.set("DebugLevel", "8"); }
    } traceLevel;
    // Members are built in declaration order, so the facade must stay below traceLevel to see
    // DebugLevel 8 when it is constructed.
    ZQMMDBMountPath facade;
    MMListMountPathsForStoreReq storeReq;
    MMListMountPathsForStoreResp storeResp;
    MMGetMountPathsForCopyReq copyReq;
    MMGetMountPathsForCopyResp copyResp;
};

// ---------------------------------------------------------------- store list

TEST_F(MountPathStores, StorePathsByDeviceAccessType)
{
    struct Case {
        int id;
        int accessType; // -1: no device
        const char* folder;
        const char* path;
    };
    // Access type 0 gives folder\name\ZQ_MAGNETIC. Types 16, 32, 48 and 128 prefix
    // "kind|type|client id|client name|mount path id|" with kinds IP, FC, IP and ISCSI. Type 8
    // with an empty folder, like no device at all, gives "\name\ZQ_MAGNETIC".
    const std::vector<Case> cases = {
        {7, 0, "E:\\Dev1", "E:\\Dev1\\MP7\\ZQ_MAGNETIC"},
        {8, 16, "E:\\Dev1", "IP|16|5|ma1|8|E:\\Dev1\\MP8\\ZQ_MAGNETIC"},
        {9, 32, "E:\\Dev1", "FC|32|5|ma1|9|E:\\Dev1\\MP9\\ZQ_MAGNETIC"},
        {10, 48, "E:\\Dev1", "IP|48|5|ma1|10|E:\\Dev1\\MP10\\ZQ_MAGNETIC"},
        {11, 128, "E:\\Dev1", "ISCSI|128|5|ma1|11|E:\\Dev1\\MP11\\ZQ_MAGNETIC"},
        {12, 8, "", "\\MP12\\ZQ_MAGNETIC"},
        {13, -1, "", "\\MP13\\ZQ_MAGNETIC"},
    };
    // Element i of the response is compared with case i, so the list is expected in the order the
    // mount paths are added.
    for (const Case& c : cases)
        addStorePath(c.id, "MP" + n(c.id), c.accessType, c.folder);
    // A mount path of another library is not the store's.
    addLibrary(5, 3);
    // Mount path 20 sits in library 5; a count of seven shows it is left out of the store's list.
    MountPathSpec other;
    other.id = 20;
    other.libraryId = 5;
    addMountPath(other);

    ASSERT_EQ(0, listStore());
    ASSERT_EQ(cases.size(), storeResp.numMountPaths);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("mount path " + n(c.id));
        const MMSMountpathInfo2& e = storeResp.mountPaths[i];
        EXPECT_EQ(c.id, e.mountPathId);
        EXPECT_STREQ(c.path, e.mountPathName);
        EXPECT_EQ(2, e.mountPathType);
        EXPECT_EQ(300 + c.id, e.originalMountPathId);
        EXPECT_EQ(100 + c.id, e.mountPathAttributes);
        // The controller's credentials; a mount path without one has its own.
        EXPECT_STREQ(c.accessType < 0 ? "mpuser" : "dev-user", e.userName);
        EXPECT_STREQ(c.accessType < 0 ? "mp-secret" : "dev-secret", e.userPassword);
    }
    // The passwords are copied into the response, yet no log line of the call may hold
    // "dev-secret" or "mp-secret".
    EXPECT_FALSE(anyLineHolds("secret"));

    // The release frees the elements, keeps the count; a second one is harmless.
    facade.freeListMountPathsResp(storeResp);
    // The release nulls the array but leaves the count at seven, so the second release meets a
    // null array.
    EXPECT_EQ(nullptr, storeResp.mountPaths);
    EXPECT_EQ(cases.size(), storeResp.numMountPaths);
    facade.freeListMountPathsResp(storeResp);
}

// Store 71 has no archCopySidbStore row; the call still succeeds and writes a zero count and a
// null array.
TEST_F(MountPathStores, StoreWithoutMountPathsGivesAnEmptyList)
{
    ASSERT_EQ(0, listStore(kStore + 1));
    EXPECT_EQ(0u, storeResp.numMountPaths);
    EXPECT_EQ(nullptr, storeResp.mountPaths);
}

TEST_F(MountPathStores, NamePartsThatChangeTheTextAreRefused)
{
    struct Case {
        const char* what;
        std::string name;
        int accessType;
        std::string folder;
        std::string client;
        bool refused;
    };
    // Each case keeps a plain mount path 1 and varies mount path 2. Refused: "..", "|" or "##" in
    // a name, or "|" in a host name that enters a device text. A host with "|" passes under type
    // 0, where no device text is built; "MP..1" and "E:\Dev.1" also pass.
    const std::vector<Case> cases = {
        {"folder with ..", "MP1", 0, "E:\\Dev1\\..\\Other", "ma1", true},
        {"name with a delimiter", "MP|1", 16, "E:\\Dev1", "ma1", true},
        {"name with ##", "MP##1", 0, "E:\\Dev1", "ma1", true},
        {"name that is ..", "..", 0, "E:\\Dev1", "ma1", true},
        {"host with a delimiter", "MP1", 16, "E:\\Dev1", "ma|1", true},
        {"host name outside a device text", "MP1", 0, "E:\\Dev1", "ma|1", false},
        {"dots inside a name", "MP..1", 16, "E:\\Dev.1", "ma1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts over from empty mount path, device and media tables, so ids 1 and 2
        // can be reused.
        db->exec("DELETE FROM MMMountPathToStorageDevice; DELETE FROM MMDeviceController; DELETE FROM MMDevice; "
                 "DELETE FROM MMMountPath; DELETE FROM MMMediaSide; DELETE FROM MMMedia;");
        db->exec("UPDATE APP_Client SET name = " + ZqTestDatabase::lit(c.client) + " WHERE id = 5");
        addStorePath(1, "MP0", 0);
        addStorePath(2, c.name, c.accessType, c.folder);
        // Clears the previous case's error so getErrorCode() reflects only this call.
        facade.resetError();
        const int rc = listStore();
        if (!c.refused) {
            EXPECT_EQ(0, rc);
            EXPECT_EQ(2u, storeResp.numMountPaths);
        } else {
            // A refusal returns -1 with error 103 and no database error. The log names both the
            // mount path and the store.
            EXPECT_EQ(-1, rc);
            EXPECT_EQ(103, facade.getErrorCode());
            EXPECT_FALSE(facade.m_bDBError);
            EXPECT_TRUE(logged("Mount path [2] of store [70]"));
            // No half list is handed out.
            EXPECT_EQ(0u, storeResp.numMountPaths);
            EXPECT_EQ(nullptr, storeResp.mountPaths);
        }
        // Released each round because the next call fills the same response.
        facade.freeListMountPathsResp(storeResp);
    }
}

// ZqProcRows makes MMGetMountpathListForStore return rows the test adds, laid out as
// MMGetMountpathListForStore_t. The rows are kept in zqfx_MMGetMountpathListForStore, which each
// case empties.
class MountPathStoreRows : public MountPathStores {
protected:
    void SetUp() override
    {
        MountPathStores::SetUp();
        rows = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMGetMountpathListForStore_t*>(nullptr)),
                                            "MMGetMountpathListForStore");
    }
    // Values are SQL literals, hence the quoting. Folder "D:" turns mount path 1 into
    // "D:\MP1\ZQ_MAGNETIC".
    static Row path(int id)
    {
        return {{"o_MountPathId", n(id)},
                {"o_MountpathName", ZqProcRows::lit("MP" + n(id))},
                {"o_FolderPath", ZqProcRows::lit("D:")},
                {"o_userName", "'u'"},
                {"o_userPassword", "'row-secret'"}};
    }
    std::unique_ptr<ZqProcRows> rows;
};

// Shapes a real body cannot give: a count that disagrees with the rows, a
// database error after some rows, no row at all.
TEST_F(MountPathStoreRows, CountsAndFailuresFromTheRows)
{
    struct Case {
        const char* what;
        int announced; // -100: no count row at all
        int pathRows;
        bool failAfter;
        int rc;
        std::uint32_t count;
    };
    // The first row's o_MountPathId carries the count. Announced 1 with 3 rows gives one element;
    // announced 3 with 1 row gives one; -4 gives none and a null array. A failing row after any
    // rows gives -1 and no list.
    const std::vector<Case> cases = {
        {"as announced", 2, 2, false, 0, 2},
        {"more rows than announced", 1, 3, false, 0, 1},
        {"fewer rows than announced", 3, 1, false, 0, 1},
        {"a negative count", -4, 2, false, 0, 0},
        {"database error after a row", 2, 1, true, -1, 0},
        {"database error on the count row", 2, 0, true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("DELETE FROM zqfx_MMGetMountpathListForStore");
        // With no path rows, the failing row takes the place of the count row itself.
        if (c.failAfter && c.pathRows == 0) {
            rows->addFailingRow();
        } else {
            rows->add({{"o_MountPathId", n(c.announced)}});
            for (int i = 0; i < c.pathRows; ++i)
                rows->add(path(i + 1));
            if (c.failAfter)
                rows->addFailingRow();
        }
        facade.resetError();
        EXPECT_EQ(c.rc, listStore());
        EXPECT_EQ(c.count, storeResp.numMountPaths);
        EXPECT_EQ(c.count == 0, storeResp.mountPaths == nullptr);
        for (std::uint32_t i = 0; i < c.count && storeResp.mountPaths != nullptr; ++i) {
            EXPECT_EQ(static_cast<int>(i) + 1, storeResp.mountPaths[i].mountPathId);
            EXPECT_STREQ(("D:\\MP" + n(i + 1) + "\\ZQ_MAGNETIC").c_str(), storeResp.mountPaths[i].mountPathName);
        }
        if (c.rc != 0) {
            // Database failures give 259 with m_bDBError set, unlike refusals, which give 103
            // without it.
            EXPECT_EQ(259, facade.getErrorCode());
            EXPECT_TRUE(facade.m_bDBError);
            EXPECT_TRUE(logged("Failed to execute stored procedure for store [70]"));
        }
        EXPECT_FALSE(anyLineHolds("row-secret"));
        facade.freeListMountPathsResp(storeResp);
        // The release keeps the count, so it is zeroed here. A case whose call leaves the response
        // alone would otherwise see the previous case's count.
        storeResp.numMountPaths = 0;
    }

    // No row at all: 0 and the response untouched.
    db->exec("DELETE FROM zqfx_MMGetMountpathListForStore");
    // A marker value: with not even a count row, the call returns 0 without writing the response.
    storeResp.numMountPaths = 77;
    EXPECT_EQ(0, listStore());
    EXPECT_EQ(77u, storeResp.numMountPaths);
    EXPECT_EQ(nullptr, storeResp.mountPaths);
}

// ---------------------------------------------------------------- copy list

TEST_F(MountPathStores, CopyMountPathsWithTheirState)
{
    MountPathSpec online;
    online.id = 3;
    online.libraryId = 4;
    online.attribute = 9;
    addMountPath(online);
    // Same library as mount path 3; only the id, the offline flag and the attribute differ.
    MountPathSpec offline = online;
    offline.id = 4;
    offline.offline = 1;
    offline.attribute = 0;
    addMountPath(offline);

    ASSERT_EQ(0, listCopy(kCopy));
    ASSERT_EQ(2u, copyResp.numMountPaths);
    EXPECT_EQ(3, copyResp.mountPaths[0].mountPathId);
    // Status is 1 for online and 0 for offline. The flags carry the mount path's attribute, 9 here
    // and 0 for mount path 4.
    EXPECT_EQ(1, copyResp.mountPaths[0].status);
    EXPECT_EQ(9, copyResp.mountPaths[0].flags);
    EXPECT_EQ(4, copyResp.mountPaths[1].mountPathId);
    EXPECT_EQ(0, copyResp.mountPaths[1].status);
    EXPECT_TRUE(logged("MountPath [3] is [Online] flags[9]."));
    EXPECT_TRUE(logged("MountPath [4] is [Offline] flags[0]."));

    // Unlike the store release, this one also zeroes the count.
    facade.freeMountPathsForCopyResp(copyResp);
    EXPECT_EQ(nullptr, copyResp.mountPaths);
    EXPECT_EQ(0u, copyResp.numMountPaths);
    facade.freeMountPathsForCopyResp(copyResp);
}

TEST_F(MountPathStores, CopyIdBelowOneIsRefusedBeforeTheDatabase)
{
    // The spy records procedure calls; the empty record at the end shows neither id reached the
    // database.
    zqSpyOnProcedure(*db, "MMGetListOfMountPathStatusForCopy");
    for (int copyId : {0, -3}) {
        SCOPED_TRACE(copyId);
        // A preset count shows that a refused call zeroes it.
        copyResp.numMountPaths = 5;
        EXPECT_EQ(-1, listCopy(copyId));
        EXPECT_EQ(103, facade.getErrorCode());
        // Here a refusal does set m_bDBError, while the store list's refusals leave it clear.
        EXPECT_TRUE(facade.m_bDBError);
        EXPECT_EQ(0u, copyResp.numMountPaths);
        EXPECT_TRUE(logged("Invalid copyId [" + n(copyId) + "] specified"));
    }
    EXPECT_TRUE(zqProcCalls(*db).empty());
}

TEST_F(MountPathStores, CopyWithoutMountPathsLeavesTheResponse)
{
    // A marker value: copy 61 has no data path, and the call succeeds without writing the
    // response.
    copyResp.numMountPaths = 9;
    EXPECT_EQ(0, listCopy(kCopy + 1));
    EXPECT_EQ(9u, copyResp.numMountPaths);
    EXPECT_EQ(nullptr, copyResp.mountPaths);
    EXPECT_TRUE(logged("No mountpaths returned for copyId [61]."));
    // Zeroed so the release in TearDown meets a zero count with a null array.
    copyResp.numMountPaths = 0;
}

TEST_F(MountPathStores, CopyRowsOfTheTestsOwn)
{
    ZqProcRows copyRows(*db, zqRowLayout(static_cast<MMGetListOfMountPathStatusForCopy_t*>(nullptr)),
                        "MMGetListOfMountPathStatusForCopy");
    // o_reserveParam becomes the element's flags. Only status 1 is logged as Online; -1 is logged
    // as Offline but kept as the element's status.
    copyRows.add({{"o_MountPathId", "1"}, {"o_Status", "1"}, {"o_reserveParam", "4"}});
    copyRows.add({{"o_MountPathId", "2"}, {"o_Status", "0"}});
    copyRows.add({{"o_MountPathId", "3"}, {"o_Status", "-1"}});
    ASSERT_EQ(0, listCopy(kCopy));
    ASSERT_EQ(3u, copyResp.numMountPaths);
    const char* states[] = {"Online", "Offline", "Offline"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(logged("MountPath [" + n(i + 1) + "] is [" + states[i] + "]"));
    EXPECT_EQ(4, copyResp.mountPaths[0].flags);
    EXPECT_EQ(-1, copyResp.mountPaths[2].status);

    // A database error after a row: 259, the response released.
    facade.freeMountPathsForCopyResp(copyResp);
    // The failing row follows the three good rows, so the error comes mid-list. The response is
    // still released to a zero count and a null array.
    copyRows.addFailingRow();
    EXPECT_EQ(-1, listCopy(kCopy));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(0u, copyResp.numMountPaths);
    EXPECT_EQ(nullptr, copyResp.mountPaths);
    EXPECT_TRUE(logged("Failed to execute stored procedure for copyId [60] Err["));
}

} // namespace
