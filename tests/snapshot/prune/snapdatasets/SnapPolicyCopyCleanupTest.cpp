// What deleted storage policies and copies left in the snapshot tables,
// removed one policy or copy per transaction: policies first, ascending; a
// policy or copy that still exists, or whose unit fails, stays as it was
// and the next one runs; only a transaction that does not start or commit
// ends the call.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class SnapPolicyCopyCleanupTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Policies 1 and 3 are deleted, policy 5 lives; copy 7 (of policy
        // 5) is deleted, copy 8 lives.
        db->exec("INSERT INTO archGroup (id, name) VALUES (5, 'sp5')");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (8, 5, 'c8')");
        db->exec("INSERT INTO SMRelation (SMRelationId, ArchGroupId, ArchGroupCopyId, ExtRelationId, ControlHostId) "
                 "VALUES (1, 1, 11, 'r1', 3), (3, 3, 31, 'r3', 3), (5, 5, 8, 'r5', 3), (7, 5, 7, 'r7', 3)");
        db->exec("INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtRelationNodeId) VALUES "
                 "(11, 1, 'n11'), (12, 1, 'n12'), (31, 3, 'n31'), (51, 5, 'n51'), (71, 7, 'n71')");
        db->exec("INSERT INTO ArchGroupControlHost (ArchGroupId, ControlHostId) VALUES (1, 3), (3, 3), (5, 3)");
        db->exec("INSERT INTO SMDataSetToSubClientMap (SubClientId, ArchGroupId, CopyId) VALUES (40, 1, 11), "
                 "(41, 5, 7), (42, 5, 8)");
        db->exec("INSERT INTO SMArrayReplicaPairs (ArchGroupCopyId, SrcArrayNum, TgtArrayNum) VALUES (7, 3, 4), "
                 "(8, 3, 4)");
        db->exec("INSERT INTO SMReplicaGroupMap (ReplicaGroupId, CopyId, AppId) VALUES (9, 7, 30), (9, 8, 30)");
        db->exec("INSERT INTO SMSnapToReplicaGroupMap (SMSnapId, AppId, CopyId, ReplicaGroupId) VALUES "
                 "(21, 30, 7, 9), (22, 30, 8, 9)");
        zqSpyOnProcedure(*db, "archGroupCopyDelete", 2);
    }

    // What is left: relations, nodes, policy arrays, application rows,
    // pairs, reservations, snap associations (ids by table, "|" between).
    std::string left()
    {
        ZqAllowFullScans all;
        std::string out;
        const char* const columns[][2] = {{"SMRelationId", "SMRelation"},
                                          {"SMRelationNodeId", "SMRelationNode"},
                                          {"ArchGroupId", "ArchGroupControlHost"},
                                          {"SubClientId", "SMDataSetToSubClientMap"},
                                          {"ArchGroupCopyId", "SMArrayReplicaPairs"},
                                          {"CopyId", "SMReplicaGroupMap"},
                                          {"CopyId", "SMSnapToReplicaGroupMap"}};
        for (const auto& c : columns)
            out += (out.empty() ? "" : "|") +
                db->queryText(std::string("SELECT group_concat(x) FROM (SELECT ") + c[0] + " AS x FROM " + c[1] +
                              " ORDER BY x)");
        return out;
    }

    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
};

TEST_F(SnapPolicyCopyCleanupTest, PoliciesThenCopiesAscendingALivePolicyIsRefused)
{
    ASSERT_EQ(0, facade.dbCleanupDeletedStoragePolicyCopies({5, 3, 1}, {7}, nullptr)) << facade.m_errorString;
    // Every call is noted as it is made, also that for policy 5, whose unit
    // was rolled back.
    EXPECT_EQ((std::vector<std::string> {"archGroupCopyDelete|1|0", "archGroupCopyDelete|3|0",
                                         "archGroupCopyDelete|5|0", "archGroupCopyDelete|0|7"}),
              zqProcCalls(*db));
    EXPECT_TRUE(log.contains("Stored procedure ArchGroupCopyDelete returns AM error [1] for storage policy [5]"));
    EXPECT_EQ("5|51|5|42|8|8|8", left());
    EXPECT_EQ(0, facade.getErrorCode());

    // Nothing named: nothing runs.
    ASSERT_EQ(0, facade.dbCleanupDeletedStoragePolicyCopies({}, {}, nullptr));
    EXPECT_EQ(4u, zqProcCalls(*db).size());
}

TEST_F(SnapPolicyCopyCleanupTest, AFailedUnitLeavesItsPolicyAndTheNextOneRuns)
{
    // Policy 1's unit fails at its third statement, after its nodes and
    // relation went: all of it comes back. Policy 3 and copy 7 still go.
    zqArmFault("DELETE FROM ArchGroupControlHost", 1, 5, "database is locked (injected)");
    ASSERT_EQ(0, facade.dbCleanupDeletedStoragePolicyCopies({1, 3}, {7}, nullptr)) << facade.m_errorString;
    EXPECT_EQ("1,5|11,12,51|1,5|40,42|8|8|8", left());
    EXPECT_TRUE(log.contains("Stored procedure ArchGroupCopyDelete returns DB error [database is locked (injected)] "
                             "for storage policy [1]"));
    EXPECT_TRUE(log.contains("Clean-up of left over entries is done for already deleted storage policy copy[7]"));
}

TEST_F(SnapPolicyCopyCleanupTest, ATransactionThatDoesNotStartOrCommitEndsTheCall)
{
    zqArmFault("BEGIN", 1, 5, "database is locked (injected)");
    EXPECT_EQ(-1, facade.dbCleanupDeletedStoragePolicyCopies({1}, {7}, nullptr));
    EXPECT_EQ(290, facade.getErrorCode());
    EXPECT_TRUE(zqProcCalls(*db).empty());

    // Policy 1 commits; policy 3's commit fails, so it and copy 7 stay.
    zqArmFault("COMMIT", 2, 13, "disk full (injected)");
    ZQMMDBSnapInfo other;
    EXPECT_EQ(-1, other.dbCleanupDeletedStoragePolicyCopies({1, 3}, {7}, nullptr));
    EXPECT_EQ(254, other.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(other.m_errorString).find("disk full"));
    EXPECT_EQ("3,5,7|31,51,71|3,5|41,42|7,8|7,8|7,8", left());
}

} // namespace
