// RP store configuration of a host (ZQMMDBMountPath::getRPStoreConfigForHost)
// over real tables and the procedure's body: stores with their XML
// schedules, the controller access of one host or of every controller of
// the device, a failure part-way that leaves a releasable response, texts
// that do not fit, a database error from procedure rows of the test's own.
#include "MountPathWorld.h"

#include "Db/Proc/MMGetRPStoresForHost.h"
#include "facades/ZQMMDBMountPath.h"
#include "support/ZqProcRows.h"

#include <string>
#include <vector>

namespace {

using namespace mountpath_test;

// The fixture checks RP store configuration over library 4, which has three mount paths on devices
// 81 to 83, controllers for some of the devices and three stores. Each test reaches the facade
// through call(), which clears the log first, so the log checks see only that call. The shared
// resp is released in TearDown; a second release after a test's own is harmless, as the first test
// shows. traceLevel is declared before facade so the debug level is set when the facade is built.
class RPStoreConfig : public MountPathDbTest {
protected:
    // Mount paths 1, 2, 3 on devices 81, 82, 83. Device 81 has controllers
    // 11 (host 9), 12 (host 12, disabled) and 13 (host 13); device 82 one of
    // host 12; device 83 none. Stores 1, 2, 3 on mount paths 1, 2, 3.
    void SetUp() override
    {
        MountPathDbTest::SetUp();
        // Library 4 is added without an agent, so it has no library controller.
        addLibrary(4, 3);
        for (int id = 1; id <= 3; ++id) {
            MountPathSpec m;
            m.id = id;
            m.libraryId = 4;
            addMountPath(m);
            // Mount path id sits on device 80 + id, so 1 is on 81 and 3 is on 83.
            addDevice(80 + id, id);
        }
        addController(11, 81, 9, 1, 1, "/mnt/h9", "user9", "secret9");
        // Controller 12 is disabled and not accessible; it still appears when every controller is
        // listed.
        addController(12, 81, 12, 0, 0, "/mnt/h12", "user12", "secret12");
        addController(13, 81, 13, 1, 1, "/mnt/h13", "user13", "secret13");
        addController(14, 82, 12, 1, 1, "/mnt/b12", "userB", "secretB");
        addStore(1, "rp-one", 1, "<sched a=\"1\"/>");
        addStore(2, "rp-two", 2, "<sched b=\"2\"/>");
        // Store 3 has a null schedule, to set against store 2's empty one in the first test.
        addStore(3, "rp-three", 3, nullptr);
    }
    void TearDown() override
    {
        facade.freeRPStoreConfigResp(resp);
        MountPathDbTest::TearDown();
    }

    // xml: the off-peak schedule (null: none).
    void addStore(int id, const std::string& name, int mountPathId, const char* xml)
    {
        // The numbers grow with id: store 1 gets 10, 100 and flags 7, and store 3 gets 30, 300 and
        // flags 9, as the log line checked below shows.
        db->insertRow("MMRPStore",
                      {{"RPStoreId", id},
                       {"RPStoreName", name},
                       {"LibraryId", 4},
                       {"CurrMountPathId", mountPathId},
                       {"KelVaneId", 2},
                       {"MinSpacePerRPStoreGB", 10 * id},
                       {"MaxSpacePerRPStoreGB", 100 * id},
                       {"Flags", id + 6},
                       {"OffPeakScheduleXML", xml}});
    }

    int call(int rpStoreId, int hostId)
    {
        log.clear();
        // appId is always 7; rpStoreId 0 means every store and hostId 0 means every controller of
        // the device.
        return facade.getRPStoreConfigForHost(rpStoreId, 7, hostId, resp);
    }

    // Traces up to level 8, from before the facade reads its level.
    struct TraceLevel {
        // Members are built in declaration order, so this runs before facade is constructed and
        // reads the level.
        ScopedTestSettings settings;
        TraceLevel() { settings.set("DebugLevel", "8"); }
    } traceLevel;
    ZQMMDBMountPath facade;
    MMGetRPStoreConfigResp resp;
};

TEST_F(RPStoreConfig, EveryControllerOfTheDeviceWithoutAHost)
{
    // Store 2's schedule becomes empty text while store 3's stays null; both are expected to give
    // a null pointer.
    db->exec("UPDATE MMRPStore SET OffPeakScheduleXML = '' WHERE RPStoreId = 2");
    ASSERT_EQ(0, call(0, 0));
    ASSERT_EQ(3u, resp.numRPStores);

    const MMRPStoreConfigList& one = resp.rpStoreList[0];
    EXPECT_EQ(1, one.rpStoreId);
    EXPECT_STREQ("rp-one", one.rpStoreName);
    EXPECT_EQ(4, one.libraryId);
    EXPECT_EQ(1, one.currMountPathId);
    EXPECT_EQ(2, one.kelVaneId);
    EXPECT_EQ(10, one.minSpacePerRPStoreGB);
    EXPECT_EQ(100, one.maxSpacePerRPStoreGB);
    EXPECT_EQ(7, one.flags);
    EXPECT_STREQ("<sched a=\"1\"/>", one.offPeakScheduleXML);
    // Every controller, the disabled one too, in controller order.
    ASSERT_EQ(3u, one.numMountPaths);
    const char* folders[] = {"/mnt/h9", "/mnt/h12", "/mnt/h13"};
    const char* users[] = {"user9", "user12", "user13"};
    const char* passwords[] = {"secret9", "secret12", "secret13"};
    const int hosts[] = {9, 12, 13};
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(1, one.mountPaths[j].mountPathId);
        EXPECT_EQ(hosts[j], one.mountPaths[j].clientId);
        EXPECT_STREQ(folders[j], one.mountPaths[j].mountPath);
        EXPECT_STREQ(users[j], one.mountPaths[j].userName);
        EXPECT_STREQ(passwords[j], one.mountPaths[j].password);
    }

    // An empty or null schedule gives no text and no schedule trace.
    EXPECT_EQ(nullptr, resp.rpStoreList[1].offPeakScheduleXML);
    EXPECT_EQ(nullptr, resp.rpStoreList[2].offPeakScheduleXML);
    EXPECT_EQ(1u, resp.rpStoreList[1].numMountPaths);
    EXPECT_STREQ("/mnt/b12", resp.rpStoreList[1].mountPaths[0].mountPath);
    // A device without controllers: an empty array.
    EXPECT_EQ(0u, resp.rpStoreList[2].numMountPaths);
    // Even with no controllers the array is allocated, only with zero entries.
    EXPECT_NE(nullptr, resp.rpStoreList[2].mountPaths);

    EXPECT_TRUE(logged("RPStore[1] OffPeakSchedule[<sched a=\"1\"/>]."));
    EXPECT_FALSE(logged("RPStore[2] OffPeakSchedule"));
    EXPECT_TRUE(logged("RPStore[3] Lib[4] MP[3] flags[9] MinSpace[30] MaxSpace[300]."));
    // No password text reaches the log.
    EXPECT_FALSE(anyLineHolds("secret"));

    // The release keeps the count and nulls the array; again it is harmless.
    facade.freeRPStoreConfigResp(resp);
    // The release nulls the list but keeps the count, so a later call on the same response must
    // reset the count itself.
    EXPECT_EQ(nullptr, resp.rpStoreList);
    EXPECT_EQ(3u, resp.numRPStores);
    facade.freeRPStoreConfigResp(resp);
}

TEST_F(RPStoreConfig, OneHostsControllerAndAFailurePartWay)
{
    // Host 9 has controller 11 on device 81, but device 82 has only host 12's. The call stops at
    // store 2 and returns -1, leaving store 3 as it was allocated.
    ASSERT_EQ(-1, call(0, 9));
    EXPECT_TRUE(logged("Failed to get the deviceController Info for hostId [9] and Device[82]."));
    EXPECT_NE(0, facade.getErrorCode());
    ASSERT_EQ(3u, resp.numRPStores);
    const MMRPStoreConfigList& one = resp.rpStoreList[0];
    ASSERT_EQ(1u, one.numMountPaths);
    EXPECT_EQ(9, one.mountPaths[0].clientId);
    EXPECT_STREQ("/mnt/h9", one.mountPaths[0].mountPath);
    EXPECT_STREQ("secret9", one.mountPaths[0].password);
    // The failing store has its numbers, name and schedule but no entries.
    const MMRPStoreConfigList& two = resp.rpStoreList[1];
    EXPECT_EQ(2, two.rpStoreId);
    EXPECT_STREQ("rp-two", two.rpStoreName);
    EXPECT_STREQ("<sched b=\"2\"/>", two.offPeakScheduleXML);
    EXPECT_EQ(0u, two.numMountPaths);
    EXPECT_EQ(nullptr, two.mountPaths);
    // The one after it is untouched.
    EXPECT_EQ(0, resp.rpStoreList[2].rpStoreId);
    EXPECT_EQ(nullptr, resp.rpStoreList[2].mountPaths);

    // Host 12 reaches the second store.
    facade.freeRPStoreConfigResp(resp);
    // Host 12's controller 14 is on device 82, the device of store 2's mount path.
    ASSERT_EQ(0, call(2, 12));
    ASSERT_EQ(1u, resp.numRPStores);
    EXPECT_EQ(2, resp.rpStoreList[0].rpStoreId);
    ASSERT_EQ(1u, resp.rpStoreList[0].numMountPaths);
    EXPECT_EQ(12, resp.rpStoreList[0].mountPaths[0].clientId);
    EXPECT_EQ(2, resp.rpStoreList[0].mountPaths[0].mountPathId);
}

TEST_F(RPStoreConfig, StoresOnOneMountPathGetEntriesOfTheirOwn)
{
    // All three stores now use mount path 1, where host 13 has controller 13.
    db->exec("UPDATE MMRPStore SET CurrMountPathId = 1");
    ASSERT_EQ(0, call(0, 13));
    ASSERT_EQ(3u, resp.numRPStores);
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(1u, resp.rpStoreList[i].numMountPaths);
        EXPECT_STREQ("/mnt/h13", resp.rpStoreList[i].mountPaths[0].mountPath);
    }
    // Each store gets its own array, even for the same mount path.
    EXPECT_NE(resp.rpStoreList[0].mountPaths, resp.rpStoreList[1].mountPaths);
}

TEST_F(RPStoreConfig, NoStoreLeavesTheResponse)
{
    // Store 44 does not exist: the call succeeds with no list.
    ASSERT_EQ(0, call(44, 0));
    EXPECT_EQ(0u, resp.numRPStores);
    EXPECT_EQ(nullptr, resp.rpStoreList);
    EXPECT_TRUE(logged("No RPStores returned for rpStoreId[44] appId[7] hostId [0]."));
}

TEST_F(RPStoreConfig, FailuresOfTheLookups)
{
    // setup breaks one lookup and undo restores it; code is the error code expected and line is a
    // log fragment expected.
    struct Case {
        const char* what;
        const char* setup;
        const char* undo;
        int code;
        const char* line;
    };
    // hex(zeroblob(n)) gives 2n zeros, and replacing each "00" leaves n characters, so the folder
    // becomes 1024 'f's and the password 2048 'p's.
    const std::vector<Case> cases = {
        {"mount path on no device", "DELETE FROM MMMountPathToStorageDevice WHERE MountPathId = 1",
         "INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceId) VALUES (1, 81)", 259,
         "Failed to get the device for mountPathId [1]."},
        {"folder that does not fit",
         "UPDATE MMDeviceController SET folder = replace(hex(zeroblob(1024)), '00', 'f') WHERE deviceControllerId = 11",
         "UPDATE MMDeviceController SET folder = '/mnt/h9' WHERE deviceControllerId = 11", 103,
         "The folder of device controller [11]"},
        {"password that does not fit",
         "UPDATE MMDeviceController SET userPassword = replace(hex(zeroblob(2048)), '00', 'p') "
         "WHERE deviceControllerId = 11",
         "UPDATE MMDeviceController SET userPassword = 'secret9' WHERE deviceControllerId = 11", 103,
         "The password of device controller [11]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec(c.setup);
        // The error is reset so that the code checked comes only from this case.
        facade.resetError();
        EXPECT_EQ(-1, call(1, 9));
        EXPECT_EQ(c.code, facade.getErrorCode());
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(1u, resp.numRPStores);
        EXPECT_EQ(nullptr, resp.rpStoreList[0].mountPaths);
        // The oversized password is not written to the log.
        EXPECT_FALSE(anyLineHolds("pppp"));
        facade.freeRPStoreConfigResp(resp);
        // The count is zeroed because the release keeps it.
        resp.numRPStores = 0;
        db->exec(c.undo);
        // After undo the same call succeeds, so each failure came from its setup alone.
        EXPECT_EQ(0, call(1, 9));
        facade.freeRPStoreConfigResp(resp);
        resp.numRPStores = 0;
    }
}

TEST_F(RPStoreConfig, DatabaseErrorLeavesTheResponse)
{
    // The procedure's result is replaced with the test's own rows: one store row, then a row that
    // fails.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MMGetRPStoresForHost_t*>(nullptr)), "MMGetRPStoresForHost");
    rows.add({{"o_rpStoreId", "1"}, {"o_currMountPathId", "1"}});
    rows.addFailingRow();
    // The database error gives code 259 and sets m_bDBError. It also leaves the response empty,
    // with no trace of the first row.
    EXPECT_EQ(-1, call(0, 0));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_TRUE(logged("Failed to execute stored procedure for hostId [0] Err["));
    EXPECT_EQ(0u, resp.numRPStores);
    EXPECT_EQ(nullptr, resp.rpStoreList);
}

} // namespace
