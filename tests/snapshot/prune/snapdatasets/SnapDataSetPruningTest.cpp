// Prune work of an external data-management product, one record per media
// agent and kind: aged datasets and members as the database reads them
// (snaps gone), the storage services of deleted storage policies and
// copies, and the shapes only canned rows give (repeats, failure rows,
// failed lookups), which leave the caller's list as it was.
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/ArchGroupCopyCleanupByMA.h"
#include "Db/Proc/MM_SMGetAgedDataSetsAndMembersByMA.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record as "agent/type: members | datasets | services | arrays", each
// list of ids (services "relation.node.policy.copy.deletes", datasets
// "id.array.relation").
std::string describe(const std::vector<SMDataSetAndMemberPruneInfo>& list)
{
    std::string out;
    for (const SMDataSetAndMemberPruneInfo& r : list) {
        out += std::to_string(r.getMediaAgentId()) + "/" + std::to_string(r.getOpType()) + ":";
        for (const SMDataSetMemberOpInfo& m : r.dataSetMembers())
            out += " " + std::to_string(m.getDataSetMemberId()) + "=" + m.getExtDataSetMemberId() + "(" +
                m.getExtDataSetMemberName() + ")";
        out += " |";
        for (const SMDataSetOpInfo& d : r.dataSets())
            out += " " + std::to_string(d.getDataSetId()) + "." + std::to_string(d.getControlHostId()) + "." +
                std::to_string(d.getSMRelationId()) + "=" + d.getExtDataSetId();
        out += " |";
        for (const SMRelationOpInfo& s : r.storageServices()) {
            out += " " + std::to_string(s.getSMRelationId()) + "=" + s.getExtRelationId();
            if (r.getOpType() == SM_DATASET_PRUNE_STORAGE_SERVICES)
                out += "." + std::to_string(s.getSMRelationNodeId()) + "=" + s.getExtRelationNodeId() + "." +
                    std::to_string(s.getArchGroupId()) + "." + std::to_string(s.getArchGroupCopyId()) + "." +
                    (s.getIsDeletePolicy() ? "del" : "keep");
        }
        out += " |";
        for (const SMControlHostInfo& h : r.controlHosts())
            out += " " + std::to_string(h.getControlHostId()) + "=" + h.getSMArrayId();
        out += "\n";
    }
    return out;
}

class SnapDataSetPruningTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Arrays 3 and 4 with access nodes 50 and 60; array 9 has none.
        db->exec(
            "INSERT INTO SMControlHost (ControlHostId, SMArrayId) VALUES (3, 'arr-3'), (4, 'arr-4'), (9, 'arr-9')");
        db->exec("INSERT INTO SMArrayController (ControlHostId, ClientId) VALUES (3, 0), (3, 50), (3, 51), (4, 60)");
        db->exec("INSERT INTO SMRelation (SMRelationId, ArchGroupId, ArchGroupCopyId, ExtRelationId, ExtRelationName,"
                 " ControlHostId) VALUES (8, 1, 11, 'rel-8', 'eight', 3)");
        db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (101)");
    }

    void agedFixture()
    {
        // 1: its snap is gone (aged). 2: a live snap; its member 21 is aged,
        // 22 is not. 3: aged through its member 31 alone. 4: never mapped.
        // 5: aged, but its array has no access node.
        db->exec("INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES "
                 "(1, 3, 8, 'ds-1'), (2, 3, 8, 'ds-2'), (3, 4, 0, 'ds-3'), (4, 3, 8, 'ds-4'), (5, 9, 8, 'ds-5')");
        db->exec("INSERT INTO SMDataSetMember (DataSetMemberId, DataSetId, ExtDataSetMemberId, ExtDataSetMemberName) "
                 "VALUES (21, 2, 'm-21', 'lun 21'), (22, 2, 'm-22', 'lun 22'), (31, 3, 'm-31', 'lun 31')");
        db->exec("INSERT INTO SMSnapToDataSetMap (SMSnapId, DataSetId) VALUES (100, 1), (101, 2), (104, 5)");
        db->exec("INSERT INTO SMSnapDataSetMemberMap (SMSnapId, DataSetMemberId) VALUES (102, 21), (101, 22), "
                 "(103, 31)");
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapDataSetPruningTest, AgedDataSetsAndMembersPerMediaAgentMembersFirst)
{
    agedFixture();
    std::vector<SMDataSetAndMemberPruneInfo> list(3);
    facade.setErrorCode(17); // an earlier failure does not make this call one
    ASSERT_EQ(0, facade.getDatasetsAndMembersForPruning(list, nullptr)) << facade.m_errorString;
    EXPECT_EQ("50/2: 21=m-21(lun 21) | 2.3.8=ds-2 | 8=rel-8 | 3=arr-3\n"
              "50/1: | 1.3.8=ds-1 | 8=rel-8 | 3=arr-3\n"
              "60/1: | 3.4.0=ds-3 | 0= | 4=arr-4\n",
              describe(list));

    // Nothing aged: an empty list.
    db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (100), (102), (103), (104)");
    ASSERT_EQ(0, facade.getDatasetsAndMembersForPruning(list, nullptr));
    EXPECT_TRUE(list.empty());
}

TEST_F(SnapDataSetPruningTest, RepeatedRowsFailureRowsAndFailedLookups)
{
    agedFixture();
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetAgedDataSetsAndMembersByMA_t*>(nullptr)),
                    "MM_SMGetAgedDataSetsAndMembersByMA");
    // Member 21 twice under agent 5; dataset 1 in two rows of type 1.
    const std::map<std::string, std::string> member = {{"o_ControlHostId", "3"}, {"o_SMRelationId", "8"},
                                                       {"o_DataSetId", "2"},     {"o_DataSetMemberId", "21"},
                                                       {"o_OpType", "2"},        {"o_MAClientId", "5"}};
    const std::map<std::string, std::string> dataSet = {{"o_ControlHostId", "3"},
                                                        {"o_SMRelationId", "8"},
                                                        {"o_DataSetId", "1"},
                                                        {"o_OpType", "1"},
                                                        {"o_MAClientId", "5"}};
    rows.add(member);
    rows.add(member);
    rows.add(dataSet);
    rows.add(dataSet);
    std::vector<SMDataSetAndMemberPruneInfo> list;
    ASSERT_EQ(0, facade.getDatasetsAndMembersForPruning(list, nullptr)) << facade.m_errorString;
    EXPECT_EQ("5/2: 21=m-21(lun 21) 21=m-21(lun 21) | 2.3.8=ds-2 2.3.8=ds-2 | 8=rel-8 8=rel-8 | 3=arr-3 3=arr-3\n"
              "5/1: | 1.3.8=ds-1 | 8=rel-8 | 3=arr-3\n",
              describe(list));
    const std::string before = describe(list);

    struct Case {
        const char* what;
        std::map<std::string, std::string> row; // empty: a row that fails the read
        int code;
    };
    const Case cases[] = {
        {"failure row", {{"o_ErrCode", "9"}, {"o_ErrMsg", ZqProcRows::lit("no aged list")}}, 9},
        {"member without a row", {{"o_DataSetMemberId", "77"}, {"o_OpType", "2"}}, 100},
        {"dataset without a row", {{"o_DataSetId", "78"}, {"o_OpType", "1"}}, 100},
        {"array without a row", {{"o_ControlHostId", "79"}}, 100},
        {"database error", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("DELETE FROM zqfx_MM_SMGetAgedDataSetsAndMembersByMA");
        rows.add(member);
        if (c.row.empty())
            rows.addFailingRow();
        else
            rows.add(c.row);
        rows.add(dataSet);
        ZQMMDBSnapInfo fresh;
        const int result = fresh.getDatasetsAndMembersForPruning(list, nullptr);
        EXPECT_NE(0, result);
        EXPECT_EQ(result, fresh.getErrorCode());
        if (c.code != 0) {
            EXPECT_EQ(c.code, result);
        }
        EXPECT_NE('\0', fresh.m_errorString[0]);
        EXPECT_EQ(before, describe(list));
    }
}

TEST_F(SnapDataSetPruningTest, StorageServicesOfDeletedPoliciesAndCopiesPerNode)
{
    // Policy 1 lives but its copy 11 is gone; policy 2 is gone with its
    // copy 21; copy 12 of policy 1 lives.
    db->exec("INSERT INTO archGroup (id, name) VALUES (1, 'sp1')");
    db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (12, 1, 'c12')");
    db->exec("INSERT INTO SMRelation (SMRelationId, ArchGroupId, ArchGroupCopyId, ExtRelationId, ControlHostId) "
             "VALUES (9, 2, 21, 'rel-9', 4), (10, 1, 12, 'rel-10', 3), (13, 2, 22, 'rel-13', 9)");
    db->exec("INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtRelationNodeId) VALUES "
             "(81, 8, 'n-81'), (82, 8, 'n-82'), (91, 9, 'n-91'), (101, 10, 'n-101'), (131, 13, 'n-131')");
    std::vector<SMDataSetAndMemberPruneInfo> list;
    ASSERT_EQ(0, facade.getOCUMStorageServicesForPruning(list, nullptr)) << facade.m_errorString;
    EXPECT_EQ("50/3: | | 8=rel-8.81=n-81.1.11.keep 8=rel-8.82=n-82.1.11.keep | 3=arr-3 3=arr-3\n"
              "60/3: | | 9=rel-9.91=n-91.2.21.del | 4=arr-4\n",
              describe(list));

    // Canned rows: one relation's nodes under two agents, the first row of
    // a relation deciding its policy; then a failure row, which leaves the
    // list as it was.
    ZqProcRows rows(*db, zqRowLayout(static_cast<ArchGroupCopyCleanupByMA_t*>(nullptr)), "archGroupCopyCleanupByMA");
    rows.add({{"o_PolicyId", "1"},
              {"o_CopyId", "11"},
              {"o_SMRelationId", "8"},
              {"o_SMRelationNodeId", "82"},
              {"o_ControlHostId", "3"},
              {"o_MAClientId", "7"}});
    rows.add({{"o_PolicyId", "5"},
              {"o_CopyId", "55"},
              {"o_DeletePolicy", "1"},
              {"o_SMRelationId", "8"},
              {"o_SMRelationNodeId", "81"},
              {"o_ControlHostId", "3"},
              {"o_MAClientId", "6"}});
    ASSERT_EQ(0, facade.getOCUMStorageServicesForPruning(list, nullptr)) << facade.m_errorString;
    EXPECT_EQ("6/3: | | 8=rel-8.81=n-81.1.11.keep | 3=arr-3\n7/3: | | 8=rel-8.82=n-82.1.11.keep | 3=arr-3\n",
              describe(list));
    const std::string before = describe(list);
    rows.add({{"o_ErrCode", "12"}, {"o_ErrMsg", ZqProcRows::lit("copy cleanup list failed")}});
    EXPECT_EQ(12, facade.getOCUMStorageServicesForPruning(list, nullptr));
    EXPECT_STREQ("copy cleanup list failed", facade.m_errorString);
    EXPECT_EQ(before, describe(list));

    // A relation of 0 is looked up like any other and has no row.
    db->exec("DELETE FROM zqfx_archGroupCopyCleanupByMA");
    rows.add({{"o_SMRelationNodeId", "81"}, {"o_ControlHostId", "3"}});
    ZQMMDBSnapInfo fresh;
    EXPECT_EQ(100, fresh.getOCUMStorageServicesForPruning(list, nullptr));
    EXPECT_EQ(before, describe(list));
}

} // namespace
