// The prune work lists of an external data-management product swept over
// every failing statement and every failing allocation (zqSweepRead): the
// aged datasets and members per media agent and the storage services of
// deleted policies and copies. Each failure is a non-zero result with a code
// and a text (a busy database with its flag), the caller's list as it was.
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class SnapDataSetReadSweepTest : public ZqDbTest {
protected:
    // Arrays 3 and 4 with access nodes 50 and 60; relation 8 of copy 11
    // (gone) of policy 1 with node 81, relation 9 of policy 2 (gone) with
    // node 91; dataset 1 aged (its snap gone), member 21 of dataset 2 aged.
    void fill()
    {
        db->exec("INSERT INTO SMControlHost (ControlHostId, SMArrayId) VALUES (3, 'arr-3'), (4, 'arr-4')");
        db->exec("INSERT INTO SMArrayController (ControlHostId, ClientId) VALUES (3, 50), (4, 60)");
        db->exec("INSERT INTO archGroup (id, name) VALUES (1, 'sp1')");
        db->exec("INSERT INTO SMRelation (SMRelationId, ArchGroupId, ArchGroupCopyId, ExtRelationId, ControlHostId) "
                 "VALUES (8, 1, 11, 'rel-8', 3), (9, 2, 21, 'rel-9', 4)");
        db->exec("INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtRelationNodeId) VALUES "
                 "(81, 8, 'n-81'), (91, 9, 'n-91')");
        db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (101)");
        db->exec("INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES "
                 "(1, 3, 8, 'ds-1'), (2, 3, 8, 'ds-2')");
        db->exec("INSERT INTO SMDataSetMember (DataSetMemberId, DataSetId, ExtDataSetMemberId, ExtDataSetMemberName) "
                 "VALUES (21, 2, 'm-21', 'lun 21'), (22, 2, 'm-22', 'lun 22')");
        db->exec("INSERT INTO SMSnapToDataSetMap (SMSnapId, DataSetId) VALUES (100, 1), (101, 2)");
        db->exec("INSERT INTO SMSnapDataSetMemberMap (SMSnapId, DataSetMemberId) VALUES (102, 21), (101, 22)");
    }

    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }
};

// A record as "agent/type:members/datasets/services/arrays" counts.
std::string counts(const std::vector<SMDataSetAndMemberPruneInfo>& list)
{
    std::string out;
    for (const SMDataSetAndMemberPruneInfo& r : list)
        out += std::to_string(r.getMediaAgentId()) + "/" + std::to_string(r.getOpType()) + ":" +
            std::to_string(r.dataSetMembers().size()) + "/" + std::to_string(r.dataSets().size()) + "/" +
            std::to_string(r.storageServices().size()) + "/" + std::to_string(r.controlHosts().size()) + ";";
    return out;
}

TEST_F(SnapDataSetReadSweepTest, PruneWorkLists)
{
    using Read = int (ZQMMDBSnapInfo::*)(std::vector<SMDataSetAndMemberPruneInfo>&, DBtran*);
    const struct {
        const char* name;
        Read read;
    } reads[] = {
        {"aged datasets and members", &ZQMMDBSnapInfo::getDatasetsAndMembersForPruning},
        {"storage services of deleted policies and copies", &ZQMMDBSnapInfo::getOCUMStorageServicesForPruning},
    };
    for (const auto& r : reads) {
        sweep(r.name, [&r] {
            ZQMMDBSnapInfo facade;
            std::vector<SMDataSetAndMemberPruneInfo> list(1);
            ZqReadSeen seen;
            seen.take((facade.*r.read)(list, nullptr), facade);
            if (seen.result != 0) {
                EXPECT_EQ(1u, list.size()) << "a failed read changed the caller's list";
            }
            seen.answer = counts(list);
            EXPECT_TRUE(seen.result != 0 || seen.answer.find("/1;") != std::string::npos) << seen.answer;
            return seen;
        });
    }
}

} // namespace
