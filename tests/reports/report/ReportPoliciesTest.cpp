// Storage policy, copy and data path lookups of the report facade over real
// tables: the names of a media group's first stream, the policies and copies
// of a medium's volumes, the data paths of a copy and the policies and copies
// using a library.
#include "reports/report/ReportFixture.h"

#include "support/ZqProcRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture whose SetUp seeds the policy tables each test reads; tests add their own media,
// libraries and data paths on top.
class ReportPoliciesTest : public ReportTest {
protected:
    // Inserts an archGroup row; incrSP holds the id of another policy row, whose name the volume
    // lookup reports as incrSPName.
    void addPolicy(int id, const std::string& name, int incrSP = 0)
    {
        db->insertRow("archGroup", {{"id", id}, {"name", name}, {"incrSP", incrSP}});
    }
    void addCopy(int id, int policyId, int copy, const std::string& name)
    {
        db->insertRow("archGroupCopy", {{"id", id}, {"archGroupId", policyId}, {"copy", copy}, {"name", name}});
    }
    // The SQL is built by concatenating the numbers through n(); the rows get no explicit id.
    void addStream(int policyId, int copyId, int mediaGroupId)
    {
        db->exec("INSERT INTO archStream (archGroupId, archGroupCopyId, mediaGroupId) VALUES (" + n(policyId) + ", " +
                 n(copyId) + ", " + n(mediaGroupId) + ")");
    }
    // The base SetUp must run first so db exists. Media group 5 is written by copies 20 (primary)
    // and 21 (offsite) of policy 2, group 6 only by copy 21, and group 7 by none.
    void SetUp() override
    {
        ReportTest::SetUp();
        addPolicy(1, "incremental");
        addPolicy(2, "weekly", 1);
        addCopy(20, 2, 1, "primary");
        addCopy(21, 2, 2, "offsite");
        addStream(2, 20, 5);
        addStream(2, 21, 5);
        addStream(2, 21, 6);
    }
};

TEST_F(ReportPoliciesTest, NamesOfAMediaGroupsFirstStream)
{
    // The buffers start as "x", so the test can see that the call overwrites them and that a
    // failed lookup clears them.
    char policy[1021] = "x", copy[1021] = "x";
    // Group 5 has two streams, and the one inserted first (copy 20, "primary") is the one
    // reported.
    ASSERT_EQ(1, rpt.getSPInfoByMediaGroupId(5, policy, copy)) << rpt.m_errorString;
    EXPECT_STREQ("weekly", policy);
    EXPECT_STREQ("primary", copy);
    ASSERT_EQ(1, rpt.getSPInfoByMediaGroupId(6, policy, copy));
    EXPECT_STREQ("offsite", copy);

    // Group 7 has no stream: the call answers 0, empties both buffers, sets the expected error
    // code and logs the group id.
    EXPECT_EQ(0, rpt.getSPInfoByMediaGroupId(7, policy, copy));
    EXPECT_STREQ("", policy);
    EXPECT_STREQ("", copy);
    EXPECT_EQ(262, rpt.m_errorCode);
    EXPECT_TRUE(logged("Error getOneRow for media group [7] in RptGetSPInfo."));
}

TEST_F(ReportPoliciesTest, PoliciesAndCopiesOfAMediumsVolumesInStep)
{
    addTape(9, "BC9");
    addSide(90, 9);
    addVolume(901, 9, 90, 5);
    addVolume(902, 9, 90, 5);
    addVolume(903, 9, 90, 8); // a media group without streams

    // Each vector starts with one entry to show that results are appended after it: 1 + 4 pairs =
    // 5.
    std::vector<AGInfo_t> policies(1);
    std::vector<AGCInfo_t> copies(1);
    // Volumes 901 and 902 are each in group 5, which has two streams, giving four policy/copy
    // pairs; volume 903's group 8 has no stream and adds none.
    ASSERT_EQ(1, rpt.getAGListByMediaId(9, policies, copies)) << rpt.m_errorString;
    ASSERT_EQ(5u, policies.size());
    ASSERT_EQ(5u, copies.size());
    EXPECT_EQ(2, policies[1].storagePolicy);
    EXPECT_EQ("weekly", policies[1].storagePolicyName);
    EXPECT_EQ(1, policies[1].incrSP);
    EXPECT_EQ("incremental", policies[1].incrSPName);
    // Copy numbers alternate per volume in stream insertion order: copy 20, then copy 21.
    const int copyNumbers[] = {1, 2, 1, 2}; // each volume with both streams
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(copyNumbers[i], copies[i + 1].storagePolicyCopy);
    EXPECT_EQ("offsite", copies[2].storagePolicyCopyName);

    // Tape 10 has no volumes: the call still answers 1 and appends nothing.
    addTape(10, "BC10");
    ASSERT_EQ(1, rpt.getAGListByMediaId(10, policies, copies));
    EXPECT_EQ(5u, policies.size());
}

TEST_F(ReportPoliciesTest, DataPathsOfACopy)
{
    addLibrary(4, 3, "lib");
    db->exec("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (30, 'ma30', 'ma30.example', 16)");
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (40, 'master', 4)");
    db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId, drivePoolType) VALUES (50, 'pool', "
             "40, 2)");
    addSpareGroup(60, "scratch", 1);
    db->exec("INSERT INTO IdxCache (idxCacheId, cacheName) VALUES (70, 'cache70'), (71, 'cache71')");
    // Host 30 has two index access paths: cache 71 with priority 2 and cache 70 with priority 1.
    db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, idxCacheId, hostClientId, priority) VALUES (1, 71, 30, 2), "
             "(2, 70, 30, 1)");
    db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, hostClientId, dataPathFlag, spareGroupId, "
             "chunkSizeMB, blockSizeKB, hwEncryption) VALUES (81, 20, 50, 30, 5, 60, 4096, 256, 1), (80, 20, 50, 30, "
             "0, 60, 0, 0, 0), (82, 21, 50, 30, 0, 60, 0, 0, 0)");

    std::vector<MMS2getCopyFailOverConfig_t> paths;
    // The test expects data path 81 as the second entry, although it was inserted before 80.
    ASSERT_EQ(1, rpt.getDataPathByCopy(20, &paths)) << rpt.m_errorString;
    ASSERT_EQ(2u, paths.size());
    const MMS2getCopyFailOverConfig_t& p = paths[1];
    EXPECT_EQ(81, p.o_DataPathId);
    EXPECT_EQ(30, p.o_MAId);
    EXPECT_STREQ("ma30", p.o_MAName);
    EXPECT_EQ(16, p.o_MAReleaseId);
    EXPECT_STREQ("ma30.example", p.o_hostName);
    EXPECT_EQ(4, p.o_libId);
    EXPECT_STREQ("Alias lib", p.o_libName);
    EXPECT_EQ(3, p.o_libType);
    EXPECT_STREQ("master", p.o_masterPoolName);
    EXPECT_STREQ("pool", p.o_drivePoolName);
    EXPECT_EQ(2, p.o_drivePoolTypeId);
    EXPECT_EQ(5, p.o_DataPathFlag);
    EXPECT_STREQ("scratch", p.o_spareGroupName);
    EXPECT_EQ(70, p.o_IdxCacheId);
    EXPECT_STREQ("cache70", p.o_IdxCacheName);
    EXPECT_EQ(4096, p.o_ChunkSizeMB);
    EXPECT_EQ(256, p.o_FlushBlockSizeKB);
    EXPECT_EQ(1, p.o_HWEncryption);
    EXPECT_EQ(2, p.o_priority);

    // A copy with no data paths answers 1 and leaves the two earlier entries untouched.
    ASSERT_EQ(1, rpt.getDataPathByCopy(99, &paths)); // a copy without data paths
    EXPECT_EQ(2u, paths.size());

    // Scripts the rows the stored procedure returns: one row and then a failing row. The read
    // answers 0, keeps the row fetched before the failure (2 + 1 = 3) and logs the copy id.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MMS2getCopyFailOverConfig_t*>(nullptr)),
                    "MMS2getCopyFailOverConfig");
    rows.add({{"o_DataPathId", "7"}});
    rows.addFailingRow();
    EXPECT_EQ(0, rpt.getDataPathByCopy(20, &paths));
    EXPECT_EQ(3u, paths.size());
    EXPECT_TRUE(logged("Error fetching data path for copy [20]. Error ["));
}

TEST_F(ReportPoliciesTest, PoliciesAndCopiesUsingALibrary)
{
    // Only the ids matter here. Drive pools 50 and 51 sit in master pool 40 of library 4, and data
    // paths 80 and 81 tie copies 20 and 21 of policy 2 to them.
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (40, 4)");
    db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId) VALUES (50, 40), (51, 40)");
    db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId) VALUES (80, 20, 50), (81, 21, 51)");
    // Both lists start with -1 to show that pairs are appended after the existing entries.
    std::vector<std::int32_t> policies = {-1}, copies = {-1};
    ASSERT_EQ(1, rpt.getArchGrpNCopyListByLibId(4, policies, copies)) << rpt.m_errorString;
    EXPECT_EQ((std::vector<std::int32_t> {-1, 2, 2}), policies);
    EXPECT_EQ((std::vector<std::int32_t> {-1, 20, 21}), copies);

    // Makes the statement that reads MMDataPath fail with the given text. The read answers 0,
    // appends nothing to the three entries and logs that text.
    zqArmFault("MMDataPath", 1, 5, "disk I/O error");
    EXPECT_EQ(0, rpt.getArchGrpNCopyListByLibId(4, policies, copies));
    EXPECT_EQ(3u, policies.size());
    EXPECT_TRUE(logged("Error fetching archGrpNCopy list for lib [4]. Error [disk I/O error"));
}

} // namespace
