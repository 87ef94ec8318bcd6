// Mount paths of the configuration listing
// (ZQMMDBMountPath::getMountPathList70) against procedure rows of the
// test's own.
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

// Each test stubs MMConfigGetMountPathList with rows it adds through ZqProcRows, calls the mount
// path facade, and inspects the response, which TearDown releases through ZQMMDBConfig.
class MountPathListTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // The cast null pointer carries only the row type, choosing the layout of
        // MMConfigGetMountPathList_t for the stub's rows.
        rows = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetMountPathList_t*>(nullptr)),
                                            "MMConfigGetMountPathList");
    }
    void TearDown() override
    {
        // Releases whatever getMountPathList70 put into resp, also when an ASSERT ended the test
        // halfway.
        config.freeInfoForLDConfig(resp);
        ZqDbTest::TearDown();
    }

    // Builds one procedure row whose values are SQL literal text: numbers as digits, texts quoted;
    // o_NumItems is the row count the procedure announces, which sizes the response array.
    static Row path(int id, int numItems, const std::string& name = "/mnt/p")
    {
        return {{"o_mountPathID", std::to_string(id)},
                {"o_pathName", ZqProcRows::lit(name)},
                {"o_userName", "'user'"},
                {"o_userPassword", "'secret'"},
                {"o_NumItems", std::to_string(numItems)}};
    }

    std::unique_ptr<ZqProcRows> rows;
    // Collects log output, so a test can check that a password never reached the log.
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBConfig config; // releases the response
    ZQMMDBMountPath facade;
    // Filled by the facade and released by config.
    MMGetInfoForLDConfig70Resp resp;
};

// Every column of the first row carries a distinct value, so two swapped fields would show as a
// mismatch; the second row tests empty texts.
TEST_F(MountPathListTest, RowsFillTheElementsInArrivalOrder)
{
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
    first["o_sizeOfValidData"] = "-1";
    first["o_attribute"] = "13";
    first["o_magneticChunkFileIncrSizeMB"] = "14";
    rows->add(first);
    // Empty credentials here come back as null pointers, while the empty path name comes back as
    // an empty text.
    Row second = path(32, 2, "");
    second["o_userName"] = "''";
    second["o_userPassword"] = "''";
    rows->add(second);

    ASSERT_EQ(0, facade.getMountPathList70("('ma1')", resp));
    // The in-list text reaches the procedure unchanged as its only argument.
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
    // The password is copied into the response but must never appear in the log.
    EXPECT_FALSE(log.contains("secret"));
}

// With no row, the count stays 0 and no array is allocated.
TEST_F(MountPathListTest, NoRowLeavesThePairAlone)
{
    EXPECT_EQ(0, facade.getMountPathList70("()", resp));
    EXPECT_EQ(0u, resp.numMountPaths);
    EXPECT_EQ(nullptr, resp.mountPathList);
}

// Each case is (announced count, rows returned, elements expected): {2,3,2} drops the extra row,
// while an announced 0 or -5 gives no array at all, however many rows follow.
TEST_F(MountPathListTest, ArrayNeverTakesMoreRowsThanAnnounced)
{
    struct Case {
        int announced;
        int rows;
        unsigned expected;
    };
    for (const Case c : {Case {2, 3, 2}, Case {0, 2, 0}, Case {-5, 2, 0}}) {
        SCOPED_TRACE(c.announced);
        // The stub table is cleared for each case; otherwise rows of earlier cases would be
        // returned too.
        db->exec("DELETE FROM zqfx_MMConfigGetMountPathList");
        for (int i = 0; i < c.rows; ++i)
            rows->add(path(40 + i, c.announced));
        ASSERT_EQ(0, facade.getMountPathList70("", resp));
        EXPECT_EQ(c.expected, resp.numMountPaths);
        EXPECT_EQ(c.expected == 0, resp.mountPathList == nullptr);
        for (unsigned i = 0; i < c.expected; ++i)
            EXPECT_EQ(static_cast<int>(40 + i), resp.mountPathList[i].mountPathId);
        // Released before the next case reuses resp.
        config.freeInfoForLDConfig(resp);
    }
}

// Two rows, then a row that fails: the call returns -1 with code 262 and the DB error flag set.
// The array is already sized to the announced 4, the two rows read stay filled, and the third
// element stays zeroed.
TEST_F(MountPathListTest, DatabaseErrorOnTheThirdRowKeepsTheElementsRead)
{
    rows->add(path(1, 4));
    rows->add(path(2, 4));
    rows->addFailingRow();
    EXPECT_EQ(-1, facade.getMountPathList70("('ma1')", resp));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    ASSERT_EQ(4u, resp.numMountPaths);
    EXPECT_EQ(1, resp.mountPathList[0].mountPathId);
    EXPECT_STREQ("user", resp.mountPathList[1].userName);
    EXPECT_EQ(0, resp.mountPathList[2].mountPathId);
    // The failure is logged with its error code.
    EXPECT_TRUE(log.contains("Retrieving mount path list failed. Error Code ["));
}

} // namespace
