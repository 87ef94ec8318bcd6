// Mount paths of the configuration listing
// (ZQMMDBMountPath::getMountPathList70): the mount paths of the named media
// agents from the procedure's body over real tables; every column in its
// field (each with a value of its own), counts that disagree with the rows
// and a failing row from procedure rows of the test's own.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetMountPathList.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBMountPath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Row = std::map<std::string, std::string>;

// Checks ZQMMDBMountPath::getMountPathList70, which runs MMConfigGetMountPathList with the media
// agent text it is given and copies each row into an MMSMountpathInfo of the listing response. One
// test seeds the real tables the procedure reads and traces which mount paths and limits come
// back. The others replace the body with ZqProcRows rows to set every column, counts that disagree
// with the rows, or a failing row. The mount path facade fills the response, but a separate
// ZQMMDBConfig releases it, in TearDown and between loop rounds.
class MountPathListTest : public ZqDbTest {
protected:
    // Canned rows in place of the procedure's body: each column a value of
    // its own (the body always gives -1 readers and no valid data size),
    // counts that disagree with the rows, failing rows.
    void useCannedRows()
    {
        // Replaces the procedure's body for the rest of the test; tests that skip this go through
        // the real body over their seeded tables.
        rows = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetMountPathList_t*>(nullptr)),
                                            "MMConfigGetMountPathList");
    }
    void TearDown() override
    {
        // The config facade's freeInfoForLDConfig releases what the mount path facade allocated;
        // the looping test releases too, before this runs again.
        config.freeInfoForLDConfig(resp);
        ZqDbTest::TearDown();
    }

    // One canned row with the given id and name and fixed user and password texts. numItems
    // becomes o_NumItems, which sets how many entries are allocated, whatever number of rows
    // comes.
    static Row path(int id, int numItems, const std::string& name = "/mnt/p")
    {
        return {{"o_mountPathID", std::to_string(id)},
                {"o_pathName", ZqProcRows::lit(name)},
                {"o_userName", "'user'"},
                {"o_userPassword", "'secret'"},
                {"o_NumItems", std::to_string(numItems)}};
    }

    std::unique_ptr<ZqProcRows> rows;
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBConfig config; // releases the response
    // Fills the response; after a failure the tests read getErrorCode and m_bDBError from it.
    ZQMMDBMountPath facade;
    MMGetInfoForLDConfig70Resp resp;
};

TEST_F(MountPathListTest, RowsFillTheElementsInArrivalOrder)
{
    useCannedRows();
    // Each column gets a value of its own, so a column copied into the wrong field shows up as a
    // mismatch.
    Row first = path(31, 2, "/mnt/first");
    first["o_libID"] = "4";
    first["o_flags"] = "1";
    first["o_availSpace"] = "1000";
    first["o_numReaders"] = "2";
    first["o_numWriters"] = "3";
    first["o_maxReaders"] = "4";
    first["o_maxWriters"] = "5";
    first["o_maxReadersAndWriters"] = "6";
    first["o_mediaID"] = "7";
    first["o_mediaSideID"] = "8";
    first["o_isOffline"] = "1";
    first["o_offlineReason"] = "9";
    first["o_mountPathType"] = "2";
    first["o_foreignAgantId"] = "10";
    first["o_mountPathSpaceReservedInMb"] = "11";
    first["o_maxDataToWriteMB"] = "12";
    // -1 checks that the valid data size is kept as a signed 64-bit value.
    first["o_sizeOfValidData"] = "-1";
    first["o_attribute"] = "13";
    first["o_magneticChunkFileIncrSizeMB"] = "14";
    rows->add(first);
    // An empty path and empty user and password texts. The path comes back as an empty text, but
    // the user name and password come back null.
    Row second = path(32, 2, "");
    second["o_userName"] = "''";
    second["o_userPassword"] = "''";
    rows->add(second);

    // The media agent text reaches the procedure unchanged.
    ASSERT_EQ(0, facade.getMountPathList70("('ma1')", resp));
    EXPECT_EQ(std::vector<std::string> {"MMConfigGetMountPathList|('ma1')"}, zqProcCalls(*db));
    ASSERT_EQ(2u, resp.numMountPaths);
    const MMSMountpathInfo& e = resp.mountPathList[0];
    EXPECT_EQ(31, e.mountPathId);
    EXPECT_EQ(4, e.libraryId);
    EXPECT_STREQ("/mnt/first", e.mountPathName);
    EXPECT_EQ(1, e.flags);
    EXPECT_EQ(1000, e.availSpace);
    EXPECT_EQ(2, e.numReaders);
    EXPECT_EQ(3, e.numWriters);
    EXPECT_EQ(4, e.maxReaders);
    EXPECT_EQ(5, e.maxWriters);
    EXPECT_EQ(6, e.maxReadersAndWriters);
    EXPECT_STREQ("user", e.userName);
    EXPECT_STREQ("secret", e.userPassword);
    EXPECT_EQ(7, e.mediaId);
    EXPECT_EQ(8, e.mediaSideId);
    EXPECT_EQ(1, e.isOffline);
    EXPECT_EQ(9, e.offlineReason);
    EXPECT_EQ(2, e.mountPathType);
    EXPECT_EQ(10, e.foreignAgentId);
    EXPECT_EQ(11, e.spaceReservedMB);
    EXPECT_EQ(12, e.maxDataToWriteMB);
    EXPECT_EQ(-1LL, e.sizeOfValidData);
    EXPECT_EQ(13, e.attribute);
    const MMSMountpathInfo& f = resp.mountPathList[1];
    EXPECT_EQ(32, f.mountPathId);
    ASSERT_NE(nullptr, f.mountPathName); // an empty path is an empty text
    EXPECT_STREQ("", f.mountPathName);
    EXPECT_EQ(nullptr, f.userName);
    EXPECT_EQ(nullptr, f.userPassword);
    // The password text must appear in no log line.
    EXPECT_FALSE(log.contains("secret"));
}

// The mount paths a media agent reaches: on a device it has a controller of
// (limits from the media type when the path sets none, the device as its
// foreign agent), or in the master pool of one of its drive pools (its own
// writer limit); another agent's path is not listed.
TEST_F(MountPathListTest, MountPathsOfTheNamedMediaAgents)
{
    for (int id : {1, 2})
        db->insert("APP_Client",
                   {{"id", std::to_string(id)},
                    {"name", ZqTestDatabase::lit("ma" + std::to_string(id))},
                    {"net_hostname", ZqTestDatabase::lit("ma" + std::to_string(id) + ".example")}});
    // Path 31 sets MaxConcurrentWriters to -1 and no reader limits. Its entry shows 4, 5 and 6,
    // the media type's default readers, writers and combined limits.
    db->insert("MMMediaType",
               {{"MediaTypeId", "10001"},
                {"DefaultMaxReaders", "4"},
                {"DefaultMaxConcurrentWriters", "5"},
                {"DefaultMaxReadersAndWriters", "6"}});
    db->insert("MMMedia", {{"MediaId", "7"}, {"MediaTypeId", "10001"}, {"LibraryId", "4"}});
    // Side 8's sideCounter4 of 1000 comes back as path 31's availSpace.
    db->insert("MMMediaSide", {{"MediaSideId", "8"}, {"MediaId", "7"}, {"sideCounter4", "1000"}});
    db->insert("MMMountPath",
               {{"MountPathId", "31"},
                {"MountPathName", "'/mnt/first'"},
                {"MediaSideId", "8"},
                {"UserName", "'user'"},
                {"UserPassword", "'secret'"},
                {"IsEnabled", "1"},
                {"NumberOfWriters", "3"},
                {"MaxConcurrentWriters", "-1"},
                {"IsOffline", "1"},
                {"OfflineReason", "9"},
                {"MountPathTypeId", "2"},
                {"MaxDataToWriteMB", "12"},
                {"MagneticSpaceRsrvInMB", "11"},
                {"Attribute", "13"},
                {"LibraryId", "4"},
                {"MagneticChunkFileIncrSizeMB", "14"}});
    // Device 10 sits under path 31 and is controlled by client 1 (ma1), so the path is listed with
    // foreignAgentId 10.
    db->insert("MMDevice", {{"deviceId", "10"}, {"deviceName", "'lun10'"}});
    db->insert("MMMountPathToStorageDevice", {{"MountPathId", "31"}, {"DeviceId", "10"}});
    db->insert("MMDeviceController", {{"deviceControllerId", "1"}, {"clientId", "1"}, {"deviceId", "10"}});
    // Master pool 20 holds drive pool 21 of client 1, so path 32 in that pool is listed with its
    // own 5 writers and -1 for the limits it does not set.
    db->insert("MMMasterPool", {{"MasterPoolId", "20"}, {"LibraryId", "5"}});
    db->insert("MMDrivePool", {{"drivePoolId", "21"}, {"masterPoolId", "20"}, {"clientId", "1"}});
    db->insert("MMMountPath",
               {{"MountPathId", "32"},
                {"MountPathName", "''"},
                {"MaxConcurrentWriters", "5"},
                {"MasterPoolId", "20"},
                {"LibraryId", "5"}});
    // Path 33 is on device 11, which only client 2 controls, so a call for ma1 leaves it out and
    // the count stays at two.
    db->insert("MMMountPath", {{"MountPathId", "33"}, {"MountPathName", "'/mnt/ma2'"}, {"LibraryId", "6"}});
    db->insert("MMDeviceController", {{"deviceControllerId", "2"}, {"clientId", "2"}, {"deviceId", "11"}});
    db->insert("MMMountPathToStorageDevice", {{"MountPathId", "33"}, {"DeviceId", "11"}});
    zqSpyOnProcedure(*db, "MMConfigGetMountPathList");

    ASSERT_EQ(0, facade.getMountPathList70("('ma1')", resp));
    EXPECT_EQ(std::vector<std::string> {"MMConfigGetMountPathList|('ma1')"}, zqProcCalls(*db));
    ASSERT_EQ(2u, resp.numMountPaths);
    const MMSMountpathInfo& e = resp.mountPathList[0];
    EXPECT_EQ(31, e.mountPathId);
    EXPECT_EQ(4, e.libraryId);
    EXPECT_STREQ("/mnt/first", e.mountPathName);
    EXPECT_EQ(1, e.flags);
    EXPECT_EQ(1000, e.availSpace);
    EXPECT_EQ(-1, e.numReaders);
    EXPECT_EQ(3, e.numWriters);
    EXPECT_EQ(4, e.maxReaders);
    EXPECT_EQ(5, e.maxWriters);
    EXPECT_EQ(6, e.maxReadersAndWriters);
    EXPECT_STREQ("user", e.userName);
    EXPECT_STREQ("secret", e.userPassword);
    EXPECT_EQ(7, e.mediaId);
    EXPECT_EQ(8, e.mediaSideId);
    EXPECT_EQ(1, e.isOffline);
    EXPECT_EQ(9, e.offlineReason);
    EXPECT_EQ(2, e.mountPathType);
    EXPECT_EQ(10, e.foreignAgentId);
    EXPECT_EQ(11, e.spaceReservedMB);
    EXPECT_EQ(12, e.maxDataToWriteMB);
    EXPECT_EQ(0LL, e.sizeOfValidData);
    EXPECT_EQ(13, e.attribute);
    const MMSMountpathInfo& f = resp.mountPathList[1];
    EXPECT_EQ(32, f.mountPathId);
    EXPECT_EQ(5, f.libraryId);
    ASSERT_NE(nullptr, f.mountPathName); // an empty path is an empty text
    EXPECT_STREQ("", f.mountPathName);
    EXPECT_EQ(-1, f.maxReaders);
    EXPECT_EQ(5, f.maxWriters);
    EXPECT_EQ(-1, f.maxReadersAndWriters);
    // No device controller is tied to path 32, so its foreign agent is 0.
    EXPECT_EQ(0, f.foreignAgentId);
    EXPECT_EQ(nullptr, f.userName);
    EXPECT_EQ(nullptr, f.userPassword);
    EXPECT_FALSE(log.contains("secret"));
}

TEST_F(MountPathListTest, NoRowLeavesThePairAlone)
{
    // An empty list text yields no rows: count 0 and no array.
    EXPECT_EQ(0, facade.getMountPathList70("()", resp));
    EXPECT_EQ(0u, resp.numMountPaths);
    EXPECT_EQ(nullptr, resp.mountPathList);
}

TEST_F(MountPathListTest, ArrayNeverTakesMoreRowsThanAnnounced)
{
    struct Case {
        int announced;
        int rows;
        unsigned expected;
    };
    useCannedRows();
    // {2,3,2}: the third row is dropped. {0,2,0} and {-5,2,0}: a count of zero or below allocates
    // nothing and the rows are ignored.
    for (const Case c : {Case {2, 3, 2}, Case {0, 2, 0}, Case {-5, 2, 0}}) {
        SCOPED_TRACE(c.announced);
        // Clears the previous round's rows; the canned table exists because useCannedRows ran
        // before the loop.
        db->exec("DELETE FROM zqfx_MMConfigGetMountPathList");
        for (int i = 0; i < c.rows; ++i)
            rows->add(path(40 + i, c.announced));
        ASSERT_EQ(0, facade.getMountPathList70("", resp));
        EXPECT_EQ(c.expected, resp.numMountPaths);
        EXPECT_EQ(c.expected == 0, resp.mountPathList == nullptr);
        for (unsigned i = 0; i < c.expected; ++i)
            EXPECT_EQ(static_cast<int>(40 + i), resp.mountPathList[i].mountPathId);
        config.freeInfoForLDConfig(resp);
    }
}

TEST_F(MountPathListTest, DatabaseErrorOnTheThirdRowKeepsTheElementsRead)
{
    useCannedRows();
    // Both rows announce four entries, so four are allocated. Rows 1 and 2 fill entries 0 and 1,
    // then the failing third row stops the read with -1 and 262, and the partial array stays in
    // resp for TearDown.
    rows->add(path(1, 4));
    rows->add(path(2, 4));
    rows->addFailingRow();
    EXPECT_EQ(-1, facade.getMountPathList70("('ma1')", resp));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    ASSERT_EQ(4u, resp.numMountPaths);
    EXPECT_EQ(1, resp.mountPathList[0].mountPathId);
    EXPECT_STREQ("user", resp.mountPathList[1].userName);
    // An entry no row reached reads mount path id 0.
    EXPECT_EQ(0, resp.mountPathList[2].mountPathId);
    EXPECT_TRUE(log.contains("Retrieving mount path list failed. Error Code ["));
}

} // namespace
