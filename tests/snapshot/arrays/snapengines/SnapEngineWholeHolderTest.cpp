// A call that succeeds leaves the facade's error holder whole: as an earlier
// failure left it, or clean where the operation clears it when it starts
// (the replication check, the reconciliation batches, the snap actions).
// Engines, snap-to-snap relations, replication settings, reconciliation,
// LVM mount status and snap actions over real rows and the procedures' real
// bodies.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Marks cases whose operation clears the error holder when it starts. After their success the
// holder is expected clean, not as an earlier failure left it.
constexpr ZqAfterSuccess kClearsFirst = ZqAfterSuccess::Cleared;

class SnapEngineWholeHolderTest : public ZqDbTest {
protected:
    // Engines 2 (reconciliation) and 3 ("NETAPP"); relations 1 (copy 40, 11
    // -> 12) and 2 (copy 41, 12 -> 13). Storage policy 7 has a setting of
    // application 12 (copy 70, array 21) and replicates by array 21
    // (protocol 1, copy 41); policy 8 has neither. Array 5 has snaps 7 and 8
    // with metadata, on volumes of media agents 40 and 41, and statistics
    // of an earlier job 99. Volumes 60 and 61 map snaps 30 and 31.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Engine 2 has only a name. Engine 3 carries SCSI vendor NETAPP, which the vendor choice
        // below resolves to.
        db->insertRow("SMSnapShotEngine", {{"SnapShotEngineId", 2}, {"SnapEngineName", "engine-2"}});
        db->insertRow("SMSnapShotEngine",
                      {{"SnapShotEngineId", 3}, {"SnapVendorName", "NetApp"}, {"SCSIVendorName", "NETAPP"}});
        // Every array used below (5, 11, 12, 13 and 21) is placed on engine 2.
        for (int id : {5, 11, 12, 13, 21})
            db->insertRow("SMControlHost", {{"ControlHostId", id}, {"SnapShotEngineId", 2}});
        // Each row is relation id, copy, source array and target array. Array 12 is the target of
        // relation 1 and the source of relation 2.
        const int relations[][4] = {{1, 40, 11, 12}, {2, 41, 12, 13}};
        for (const auto& r : relations)
            db->insertRow("SMSnapToSnap",
                          {{"SnapToSnapId", r[0]}, {"CopyId", r[1]}, {"SrcCtrlHostId", r[2]}, {"TgtCtrlHostId", r[3]}});
        db->exec("INSERT INTO archGroup (id, name) VALUES (7, 'sp7'), (8, 'sp8')");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (41, 7, 'Primary')");
        // Application 12's replication setting under policy 7 names array 21. The next row makes
        // array 21 replicate policy 7 with protocol 1.
        db->insertRow("SMDataSetToSubClientMap",
                      {{"SubClientId", 12}, {"ArchGroupId", 7}, {"CopyId", 70}, {"ControlHostId", 21}});
        db->insertRow("ArchGroupControlHost",
                      {{"ArchGroupId", 7}, {"ControlHostId", 21}, {"SMReplicationProtocolType", 1}});
        // For snaps 7 and 8 on array 5: volumes 57 and 58, with source clients 40 and 41, and
        // metadata rows 107 and 108 that refer to each snap.
        for (int snap : {7, 8}) {
            db->insertRow("SMSnap", {{"SMSnapId", snap}, {"ControlHostId", 5}, {"SnapShotEngineId", 2}});
            db->insertRow("SMVolume", {{"SMVolumeId", snap + 50}, {"SourceClientId", snap + 33}});
            db->insertRow("SMVolSnapMap", {{"SMVolumeId", snap + 50}, {"SMSnapId", snap}});
            db->insertRow("SMMetaData",
                          {{"MetaDataId", snap + 100}, {"MetaDataType", 3}, {"RefType", 2}, {"RefId", snap}});
        }
        // Job 99's earlier statistics, which a first reconciliation batch removes unless its
        // statistics update fails.
        db->insertRow("SMReconStats", {{"ControlHostId", 5}, {"ReconJobId", 99}});
        for (int volume : {60, 61}) {
            db->insertRow("SMVolume", {{"SMVolumeId", volume}});
            // Snaps 30 and 31 are SMSnapId volume - 30, each mapped to its volume 60 or 61.
            db->insertRow("SMSnap", {{"SMSnapId", volume - 30}, {"SnapStatus", 5}});
            db->insertRow("SMVolSnapMap", {{"SMVolumeId", volume}, {"SMSnapId", volume - 30}});
        }
    }
};

// The set of job 70 with snaps 30 and 31 on volumes 60 and 61, of array 5.
SMVolSnapInfo jobSet()
{
    // The set matches the rows of SetUp: job 70 on array 5, with snaps 30 and 31 on volumes 60 and
    // 61.
    SMVolSnapInfo set;
    set.setJobId(70);
    set.setControlHostId(5);
    set.setSnapOpType(4);
    set.setSourceClientId(31);
    set.setRequestId(12);
    for (int volume : {60, 61}) {
        set.addVolume(newVolume(volume));
        set.addSnap(newSnap(volume - 30));
    }
    return set;
}

// isReplicationEnabled for id of kind: enabled as given.
std::function<int(ZQMMDBSnapInfo&)> replicationCheck(int id, int kind, bool enabled)
{
    return [=](ZQMMDBSnapInfo& f) {
        // on starts opposite to the expected answer, so the check must set it. The text must come
        // back empty on success.
        bool on = !enabled;
        int protocol = -1;
        std::string text;
        const int rc = f.isReplicationEnabled(id, kind, on, protocol, text, nullptr);
        EXPECT_EQ(enabled, on);
        EXPECT_EQ("", text);
        return rc;
    };
}

// getSnapToSnapList with selector for id: count relations.
std::function<int(ZQMMDBSnapInfo&)> relationList(int id, int selector, std::size_t count)
{
    return [=](ZQMMDBSnapInfo& f) {
        // The list starts with three placeholder entries. The expected counts, including 0, show
        // the call leaves only the matched relations.
        std::vector<SMSnapToSnapInfo> relations(3);
        const int rc = f.getSnapToSnapList(relations, id, selector);
        EXPECT_EQ(count, relations.size());
        return rc;
    };
}

TEST_F(SnapEngineWholeHolderTest, EnginesAndReplicationKeepOrClearTheHolder)
{
    // The relation cases trace the rows of SetUp. Selector 1 with copy 40 matches relation 1,
    // selector 2 with source 12 and selector 4 with target 13 each match relation 2, and selector
    // 9 matches none.
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"an engine",
             [](ZQMMDBSnapInfo& f) {
                 SMSnapShotEngineInfo engine;
                 // Engine 3 is read by its id.
                 return f.getSnapShotEngineInfo(engine, 3, nullptr);
             },
             0},
            {"every engine",
             [](ZQMMDBSnapInfo& f) {
                 std::vector<SMSnapShotEngineInfo> engines;
                 const int rc = f.getSnapShotEngineList(engines, 0);
                 EXPECT_EQ(2u, engines.size());
                 return rc;
             },
             0},
            {"the engine chosen for a vendor",
             [](ZQMMDBSnapInfo& f) {
                 SMSnapShotEngineInfo wanted;
                 wanted.setSCSIVendorName("NETAPP");
                 std::vector<SMSnapShotEngineInfo> engines {wanted};
                 // The NETAPP vendor name resolves to engine 3, and the one-entry list stays one
                 // entry.
                 const int rc = f.getAutoSnapShotEngine(engines, 0);
                 EXPECT_EQ(1u, engines.size());
                 return rc;
             },
             0},
            {"every relation", relationList(0, 0, 2), 0},
            {"relations of a copy", relationList(40, 1, 1), 0},
            {"relations of a source array", relationList(12, 2, 1), 0},
            {"relations of a target array", relationList(13, 4, 1), 0},
            {"relations of no selector", relationList(12, 9, 0), 0},
            {"replication settings of an application",
             [](ZQMMDBSnapInfo& f) {
                 SMControlHostInfo host;
                 SMAppReplConfigInfo config;
                 std::string text;
                 const int rc = f.getAppReplicationConfig(12, 7, 0, host, config, text, nullptr);
                 // Application 12 under policy 7 resolves to array 21 from its setting row.
                 EXPECT_EQ(21, host.getControlHostId());
                 return rc;
             },
             0},
            {"replication settings added",
             [](ZQMMDBSnapInfo& f) {
                 std::string text;
                 // Adding a default-constructed setting succeeds with 0.
                 return f.addAppReplicationConfig(SMAppReplConfigInfo(), 0, text, nullptr);
             },
             0},
            // The replication check is told by the facade's code: it clears
            // first.
            {"replication of a policy", replicationCheck(7, 1, true), 0, kClearsFirst},
            {"replication of a copy", replicationCheck(41, 2, true), 0, kClearsFirst},
            {"replication of an application's policy", replicationCheck(12, 0, false), 0, kClearsFirst},
            {"replication of a policy without an array", replicationCheck(8, 1, false), 0, kClearsFirst},
        },
        db.get());
}

TEST_F(SnapEngineWholeHolderTest, JobBookkeepingKeepsOrClearsTheHolder)
{
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"reconciliation statistics",
             [this](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 // A successful statistics update returns true, so this case's expected result is
                 // 1. It writes one row for job 70.
                 const bool written = f.updateReconStats(set, 0, 2);
                 EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMReconStats WHERE ReconJobId = 70"));
                 return written ? 1 : 0;
             },
             1},
            {"LVM mount status",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 return f.updateMountStatusForLVMSnaps(set, nullptr);
             },
             0},
            {"request documents",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 std::string xml;
                 // These calls only build request documents into xml, and only the last one's
                 // result is checked.
                 f.buildUpdateStatusForLVMXMLString(set, xml);
                 f.buildXMLStrForReconGetSnaps(70, 5, 10, 0, xml);
                 f.buildXMLStrForUpdateReconStatus(set, xml, 0, 2);
                 f.buildXMLStrForAddSnapAction(set, xml);
                 f.buildGetAutoEngineXMLString({}, 0, xml);
                 return f.buildXMLStrForDeleteSnapAction(set, xml);
             },
             0},
            // The reconciliation batches and the snap actions clear first:
            // their result is the facade's code.
            {"the first batch of a reconciliation",
             [this](ZQMMDBSnapInfo& f) {
                 int last = 0;
                 std::vector<SMVolSnapInfo> requests;
                 std::string text;
                 // The first batch, with last at 0, returns the two snaps of array 5 and removes
                 // job 99's earlier statistics.
                 const int rc = f.getSnapsForRecon(70, 5, 10, last, requests, text);
                 EXPECT_EQ(2u, requests.size());
                 EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMReconStats WHERE ReconJobId = 99"));
                 return rc;
             },
             0, kClearsFirst},
            {"the first batch, the earlier statistics not cleared",
             [this](ZQMMDBSnapInfo& f) {
                 // A failure of the statistics update does not fail the batch. The snaps still
                 // come back, and job 99's statistics stay.
                 zqArmFault("MM_SMUpdateReconStatus", 1, 10, "disk I/O error (injected)");
                 int last = 0;
                 std::vector<SMVolSnapInfo> requests;
                 std::string text;
                 const int rc = f.getSnapsForRecon(70, 5, 10, last, requests, text);
                 // Faults are cleared at once so no later case meets the injected failure.
                 zqDbClearFaults();
                 // last comes back 8, the higher of array 5's snaps 7 and 8.
                 EXPECT_EQ(8, last);
                 EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMReconStats WHERE ReconJobId = 99"));
                 return rc;
             },
             0, kClearsFirst},
            {"snap actions added",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 return f.addSnapAction(set);
             },
             0, kClearsFirst},
            {"snap actions ended",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 // A separate facade adds the actions first, so the facade under test records only
                 // the delete's outcome.
                 EXPECT_EQ(0, ZQMMDBSnapInfo().addSnapAction(set));
                 return f.deleteSnapAction(set);
             },
             0, kClearsFirst},
        },
        db.get());
}

} // namespace
