// The snapshot facade's replication reads swept over every failing statement
// and every failing allocation (zqSweepRead): replica groups of a set's
// snaps, the array replica pairs and the replica groups of a copy for
// offline replication, the association of a replica copy with a subclient
// and the inline replication decision built on it. Each failure is a non-zero
// result (or the decision's failJob) with a code and a text, a busy database
// with its flag, never the clean run's answer with a failure hidden.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SnapReplReadSweepTest : public ZqDbTest {
protected:
    // Snap 21 in replica groups 4 and 9 of copy 5; copy 5's replica pairs 7
    // (arrays 3 -> 4) and 8 (4 -> 6); group 5 of copy 12 and subclient 30
    // with source entity 7 on array 3; storage policy 50: snapshot copy 5 and
    // its active replica copy 6; subclient 30 writes to policy 50; the site
    // is multi-tenant.
    void fill()
    {
        db->exec("INSERT INTO SMSnapToReplicaGroupMap (SMSnapId, AppId, CopyId, ReplicaGroupId) VALUES "
                 "(21, 30, 5, 9), (21, 30, 5, 4)");
        db->exec("INSERT INTO SMControlHost (ControlHostId, SMArrayId, SVMUUID) VALUES (3, 'svmA', 'u-3'), "
                 "(4, 'svmB', 'u-4')");
        db->exec("INSERT INTO SMArrayReplicaPairs (ReplicaPairId, ArchGroupCopyId, SrcArrayNum, TgtArrayNum, Flags) "
                 "VALUES (7, 5, 3, 4, 0), (8, 5, 4, 6, -1)");
        db->exec("INSERT INTO SMReplicaEntities (ReplicaEntityId, ArrayNum, EntityType, EntityId, EntityName, Flags) "
                 "VALUES (7, 3, 2, 'e7', 'svm7', 0)");
        db->exec("INSERT INTO SMReplicaGroup (ReplicaGroupId, SrcEntityId, TgtEntityId, GroupId, GroupName, GroupType, "
                 "Flags) VALUES (5, 7, 8, 'g1', 'grp1', 1, 0)");
        db->exec("INSERT INTO SMReplicaGroupMap (ReplicaGroupId, CopyId, AppId) VALUES (5, 12, 30)");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy, sourceCopyId, isActive) VALUES "
                 "(5, 50, 1, 0, 1), (6, 50, 1, 5, 1)");
        db->exec("INSERT INTO APP_Application (id, clientId, dataArchGrpID, logArchGrpID) VALUES (30, 1, 50, 0)");
        db->insert("MMConfigs", {{"name", "'MMS2_CONFIG_SNAP_MULTI_TENANT_SITE'"}, {"value", "1"}});
    }

    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }
};

TEST_F(SnapReplReadSweepTest, ReplicaGroupsAndPairs)
{
    sweep("replica groups of snaps", [] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.addSnap(newSnap(21));
        ZqReadSeen seen;
        seen.take(facade.fetchReplicaGroupForSnaps(set, nullptr), facade);
        for (const SMMetaDataInfo& m : set.metaData())
            seen.answer += std::to_string(m.getRefId()) + "=" + m.getMetaData() + ";";
        return seen;
    });
    sweep("replica pairs of a copy", [] {
        ZQMMDBSnapInfo facade;
        std::string json;
        ZqReadSeen seen;
        seen.take(facade.getReplicaPairInfoForOfflineRepl(5, json, nullptr), facade);
        seen.answer = json;
        return seen;
    });
    sweep("replica groups of a copy", [] {
        ZQMMDBSnapInfo facade;
        std::string json;
        ZqReadSeen seen;
        seen.take(facade.getRelationInfoForOfflineRepl(12, 30, json, nullptr), facade);
        seen.answer = json;
        return seen;
    });
}

TEST_F(SnapReplReadSweepTest, InlineReplication)
{
    sweep("association", [] {
        ZQMMDBSnapInfo facade;
        bool associated = false;
        ZqReadSeen seen;
        seen.take(facade.isArchGroupCopyAssociatedToSubClient(6, 30, associated), facade);
        seen.answer = std::to_string(associated);
        return seen;
    });
    sweep("inline replication decision", [] {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(80);
        set.setAppId(30);
        SMSnapShotEngineInfo engine;
        engine.setCapabilitiesEx(0x10000);
        set.addSnapShotEngine(engine);
        SMVolumeInfo volume = newVolume(11, 80);
        volume.setCopyId(5);
        set.addVolume(volume);
        set.addSnap(newSnap(21));
        int replicaCopyId = 0;
        bool failJob = false;
        const int rc = facade.skipCreateCloneForInLineReplication(set, replicaCopyId, failJob);
        ZqReadSeen seen;
        // failJob is the decision's failure.
        seen.take(failJob ? -1 : 0, facade);
        seen.answer = std::to_string(rc) + ":" + std::to_string(replicaCopyId);
        return seen;
    });
}

} // namespace
