// Inline replication of a committed set (whether the replica entries are to
// be made here, and making them), missing parents of replica snaps, and
// data-store replication per volume; the procedures' bodies over real tables.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMSPAsscToApp.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The same bit 32 value as the status requests' volume flag. Volumes carrying it are the replica
// requests in SnapReplicaRecordsTest.
constexpr long long kReplicaRequest = 0x100000000LL;

SMVolumeInfo volumeOf(int id, int jobId, int masterJobId, int copyId, long long flags, const std::string& path)
{
    SMVolumeInfo v = newVolume(id, jobId);
    v.setMasterJobId(masterJobId);
    v.setCopyId(copyId);
    v.setVolumeFlagsEx(flags);
    v.setSourcePath(path);
    return v;
}

TEST(SnapInlineReplRequests, ReplicaChildAndMissingParentRequests)
{
    // With no volume, the missing-parents builder answers -1, leaves only its opening tag in the
    // text, and replaces the stale failure with 103.
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    std::string text = "left over";
    zqLeaveStaleFailure(facade);
    EXPECT_EQ(-1, facade.buildXMLStrForMMSMAddMissingParentsForSnapReplica(set, text));
    EXPECT_EQ("<MM_SMAddMissingParentForSnapReplica>", text);
    zqExpectOwnFailure(facade, 103, "the set has no volume");

    set.addVolume(volumeOf(11, 80, 79, 7, 0, "/a"));
    set.addVolume(volumeOf(12, 80, 79, 8, 0, "/b"));
    set.addSnap(newSnap(21));
    set.addSnap(newSnap(22));
    // The replica-child request names the copy given to the call (7), followed by every volume in
    // set order. Its tags carry a space before the closing bracket.
    EXPECT_EQ(0, facade.buildXMLStrForMMSMAddReplicaChildForInlineSnap(set, 7, text));
    EXPECT_EQ("<MM_SMAddReplicaChildForInlineSnap ><ReplicaCopyId>7</ReplicaCopyId><SMVolumeId>11</SMVolumeId>"
              "<SMVolumeId>12</SMVolumeId></MM_SMAddReplicaChildForInlineSnap >",
              text);
    // CopyId 7 comes from the first volume; the second volume's copy 8 is not used. One lowercase
    // smsnapid element is written for each snap.
    EXPECT_EQ(0, facade.buildXMLStrForMMSMAddMissingParentsForSnapReplica(set, text));
    EXPECT_EQ("<MM_SMAddMissingParentForSnapReplica><CopyId>7</CopyId><smsnapid>21</smsnapid><smsnapid>22</smsnapid>"
              "</MM_SMAddMissingParentForSnapReplica>",
              text);
}

class SnapInlineReplTest : public ZqDbTest {
protected:
    // Storage policy 50: snapshot copy 5, its active replica copy 6 (a
    // snapshot copy of 5); snapshot copy 8 has the inactive replica 7; copy
    // 9 has none. Subclient 30 writes its data to policy 50, subclient 31
    // its logs, subclient 32 to policy 99.
    void SetUp() override
    {
        // The isActive column separates the active replica 6 of copy 5 from the inactive replica 7
        // of copy 8. Copy 9 has no copy that names it as its source.
        ZqDbTest::SetUp();
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy, sourceCopyId, isActive) VALUES "
                 "(5, 50, 1, 0, 1), (6, 50, 1, 5, 1), (8, 50, 1, 0, 1), (7, 50, 1, 8, 0), (9, 50, 1, 0, 1)");
        db->exec("INSERT INTO APP_Application (id, clientId, dataArchGrpID, logArchGrpID) VALUES (30, 1, 50, 0), "
                 "(31, 1, 0, 50), (32, 1, 99, 0)");
    }

    // A committed set of inline job 80 on copyId for subclient appId.
    static SMVolSnapInfo inlineSet(int copyId, int appId, long long engineCaps = 0x10000, long long snapFlags = 0)
    {
        // The engine's default capability 0x10000 is the one the cases treat as inline
        // replication; 0x20000 is not. The single volume's master job is the job itself (80).
        SMVolSnapInfo set;
        set.setJobId(80);
        set.setAppId(appId);
        SMSnapShotEngineInfo engine;
        engine.setCapabilitiesEx(engineCaps);
        set.addSnapShotEngine(engine);
        set.addVolume(volumeOf(11, 80, 80, copyId, 0, "/a"));
        SMSnapInfo snap = newSnap(21);
        snap.setSnapFlagsEx(snapFlags);
        set.addSnap(snap);
        return set;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapInlineReplTest, ReplicaEntriesAreMadeHereOnlyForAnActiveAssociatedReplicaCopy)
{
    // A volume flagged 0x100000 on the replica copy 6 makes the call skip (1). The same flag on
    // copy 9 does not, and the call answers 0.
    SMVolSnapInfo withReplicaVolume = inlineSet(5, 30);
    withReplicaVolume.addVolume(volumeOf(12, 80, 80, 6, 0x100000, "/a"));
    SMVolSnapInfo otherCopyFlagged = inlineSet(5, 30);
    otherCopyFlagged.addVolume(volumeOf(12, 80, 80, 9, 0x100000, "/a"));
    struct Case {
        const char* what;
        SMVolSnapInfo set;
        int result, replicaCopyId;
        bool failJob, asked;
    } cases[] = {
        {"engine does not replicate inline", inlineSet(5, 30, 0x20000), 1, -1, false, false},
        {"no replica copy", inlineSet(9, 30), 1, -1, false, false},
        {"inactive replica copy", inlineSet(8, 30), 1, 7, false, false},
        {"associated through the data policy", inlineSet(5, 30), 0, 6, false, true},
        {"associated through the log policy", inlineSet(5, 31), 0, 6, false, true},
        {"replica volume already in the set", withReplicaVolume, 1, 6, false, true},
        {"flagged volume of another copy", otherCopyFlagged, 0, 6, false, true},
        {"not associated", inlineSet(5, 32), 1, 6, false, true},
        {"association unknown", inlineSet(5, 999), 0, 6, true, true},
    };
    // The spy and the cleared call list make `asked` reflect only this case. The outputs are
    // seeded with 42 and true so each case shows they are written. replicaCopyId becomes -1 when
    // there is no replica copy, and failJob ends true only when the association is unknown.
    for (Case& c : cases) {
        zqSpyOnProcedure(*db, "MM_SMSPAsscToApp");
        zqClearProcCalls(*db);
        int replicaCopyId = 42;
        bool failJob = true;
        EXPECT_EQ(c.result, facade.skipCreateCloneForInLineReplication(c.set, replicaCopyId, failJob)) << c.what;
        EXPECT_EQ(c.replicaCopyId, replicaCopyId) << c.what;
        EXPECT_EQ(c.failJob, failJob) << c.what;
        EXPECT_EQ(c.asked, !zqProcCalls(*db).empty()) << c.what;
    }
    // The association the procedure refused leaves its code in the facade.
    EXPECT_EQ(2, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);

    // A replica copy that cannot be read is no copy without one: the job fails.
    zqArmFault("archGroupCopy", 1, 5, "database is locked");
    SMVolSnapInfo set = inlineSet(5, 30);
    int replicaCopyId = 42;
    bool failJob = false;
    EXPECT_EQ(0, facade.skipCreateCloneForInLineReplication(set, replicaCopyId, failJob));
    EXPECT_TRUE(failJob);
}

TEST_F(SnapInlineReplTest, TheCriticalBranchRaisesItsEventInstead)
{
    RecordingEventSink events;
    // Snap flag 0x400000000 makes the call answer 1 without failing the job. It raises one
    // critical event, whose single argument is the job id 80.
    SMVolSnapInfo set = inlineSet(5, 30, 0x10000, 0x400000000LL);
    int replicaCopyId = 0;
    bool failJob = true;
    EXPECT_EQ(1, facade.skipCreateCloneForInLineReplication(set, replicaCopyId, failJob));
    EXPECT_FALSE(failJob);
    const std::vector<RecordedEvent> raised = events.events();
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(0x2000021c, raised[0].eventId);
    EXPECT_EQ(EvSeverity::Critical, raised[0].severity);
    ASSERT_EQ(1u, raised[0].args.size());
    EXPECT_EQ(80, raised[0].args[0].i32);
}

TEST_F(SnapInlineReplTest, AssociationCheckOutcomesTheBodyCannotGive)
{
    bool associated = true;
    // Subclient 32 writes to policy 99, so copy 6 of policy 50 is not associated, and the call
    // still answers 0.
    EXPECT_EQ(0, facade.isArchGroupCopyAssociatedToSubClient(6, 32, associated));
    EXPECT_FALSE(associated);
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMSPAsscToApp_t*>(nullptr)), "MM_SMSPAsscToApp");
    associated = true;
    // With no answer row the call fails with -1 and leaves 100 in the facade.
    EXPECT_EQ(-1, facade.isArchGroupCopyAssociatedToSubClient(6, 30, associated));
    EXPECT_EQ(100, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    rows.add({{"o_IsAssociated", "1"}, {"o_ErrorCode", "-3"}, {"o_ErrorStr", ZqProcRows::lit("refused")}});
    // A row with o_ErrorCode -3 is returned as the result and becomes the facade code, while
    // o_IsAssociated from that same row still sets associated to true.
    EXPECT_EQ(-3, facade.isArchGroupCopyAssociatedToSubClient(6, 30, associated));
    EXPECT_TRUE(associated);
    EXPECT_EQ(-3, facade.getErrorCode());
    EXPECT_STREQ("refused", facade.m_errorString);
}

class SnapReplicaRecordsTest : public SnapInlineReplTest {
protected:
    // Master job 79 wrote volume M (/a) on copy 5 with snap P; inline job 80
    // (master 79) wrote volumes A (/a) and B (/b) on copy 5 with snaps S1 and
    // S2, then volume R (/a) on replica copy 6 with snap S3.
    void SetUp() override
    {
        // The master job is stored first so that its snap P has a real id, parentSnap, which the
        // missing-parent test expects.
        SnapInlineReplTest::SetUp();
        SMVolSnapInfo master;
        master.setJobId(79);
        master.addVolume(volumeOf(-1, 79, 79, 5, 0, "/a"));
        master.addSnap(newSnap(-2));
        master.addVolSnapMap(newMap(-1, -2));
        ASSERT_EQ(0, facade.addXDRInfoToDB(master, nullptr));
        parentSnap = master.snaps().front().getSMSnapId();

        SMVolSnapInfo job;
        job.setJobId(80);
        // A is on copy 5 with the replica-request bit, B is on copy 5 without it, and R is on copy
        // 6 with it. All three have master job 79, not their own job 80.
        job.addVolume(volumeOf(-1, 80, 79, 5, kReplicaRequest, "/a"));
        job.addVolume(volumeOf(-2, 80, 79, 5, 0, "/b"));
        job.addVolume(volumeOf(-3, 80, 79, 6, kReplicaRequest, "/a"));
        job.addSnap(newSnap(-11));
        job.addSnap(newSnap(-12));
        job.addSnap(newSnap(-13));
        job.addVolSnapMap(newMap(-1, -11));
        job.addVolSnapMap(newMap(-2, -12));
        job.addVolSnapMap(newMap(-3, -13));
        ASSERT_EQ(0, facade.addXDRInfoToDB(job, nullptr));
        stored = job;
    }

    // The stored set with only the volumes and snaps of the given indexes.
    SMVolSnapInfo part(std::vector<int> volumes, std::vector<int> snaps)
    {
        SMVolSnapInfo set;
        set.setJobId(80);
        // The ranges are copied into vectors so that they can be picked by index.
        std::vector<SMVolumeInfo> v(stored.volumes().begin(), stored.volumes().end());
        std::vector<SMSnapInfo> s(stored.snaps().begin(), stored.snaps().end());
        for (int i : volumes)
            set.addVolume(v[i]);
        for (int i : snaps)
            set.addSnap(s[i]);
        return set;
    }

    int volumeId(int i) const
    {
        std::vector<SMVolumeInfo> v(stored.volumes().begin(), stored.volumes().end());
        return v[i].getSMVolumeId();
    }
    int snapId(int i) const
    {
        std::vector<SMSnapInfo> s(stored.snaps().begin(), stored.snaps().end());
        return s[i].getSMSnapId();
    }

    SMVolSnapInfo stored;
    int parentSnap = 0;
};

TEST_F(SnapReplicaRecordsTest, ReplicaVolumesAreAddedOnceOnTheReplicaCopyWithTheirMaps)
{
    SMVolSnapInfo set = part({0, 1}, {0, 1});
    // Volumes A and B, with snaps S1 and S2, get replica volumes on copy 6 flagged 0x100000, with
    // paths /a and /b mapped to S1 and S2. The second call adds nothing, so there are still
    // exactly 2 replica children. R is left out of the query because its bit-32 flag does not
    // include 1048576.
    EXPECT_EQ(0, facade.addInlineReplicaSMVolumeEntries(set, 6, nullptr));
    EXPECT_EQ(0, facade.addInlineReplicaSMVolumeEntries(set, 6, nullptr));
    ZqAllowFullScans all;
    EXPECT_EQ("/a:" + n(snapId(0)) + ",/b:" + n(snapId(1)),
              db->queryText("SELECT group_concat(x, ',') FROM (SELECT v.SourcePath || ':' || m.SMSnapId AS x "
                            "FROM SMVolume v JOIN SMVolSnapMap m ON m.SMVolumeId = v.SMVolumeId "
                            "WHERE v.CopyId = 6 AND v.JobId = 80 AND (v.VolumeFlags & 1048576) <> 0 "
                            "ORDER BY v.SMVolumeId)"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolumeReplicaChild WHERE ReplicaCopyId = 6"));
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(SnapReplicaRecordsTest, ReplicaRecordsAreAskedOnlyForAReplicaRequestOfAnotherMaster)
{
    zqSpyOnProcedure(*db, "MM_SMAddReplicaChildForInlineSnap");
    zqSpyOnProcedure(*db, "MM_SMAddMissingParentForSnapReplica");
    SMVolSnapInfo ownMaster = part({0}, {0});
    ownMaster.volumeListBegin()->setMasterJobId(80);
    SMVolSnapInfo noRequest = part({1}, {1});
    SMVolSnapInfo empty;
    // A first volume whose master is its own job, a set without the request bit, and an empty set
    // all answer 0 from both calls without sending anything.
    for (SMVolSnapInfo* set : {&ownMaster, &noRequest, &empty}) {
        EXPECT_EQ(0, facade.AddReplicaChildForInlineSnap(*set, 6, nullptr));
        EXPECT_EQ(0, facade.AddMissingParentsForSnapReplica(*set, nullptr));
    }
    SMVolSnapInfo set = part({0}, {0});
    // A replica copy of 0 is refused with -1, also before any procedure call.
    EXPECT_EQ(-1, facade.addInlineReplicaSMVolumeEntries(set, 0, nullptr));
    EXPECT_TRUE(zqProcCalls(*db).empty());
}

TEST_F(SnapReplicaRecordsTest, MissingParentsComeFromTheMasterJobOnTheSourceCopy)
{
    // S3 (volume R on copy 6) has as parent P, M's snap of /a on copy 5.
    SMVolSnapInfo set = part({2}, {2});
    // R's snap S3 gets P as its parent: P is master job 79's snap of the same path /a on source
    // copy 5. The repeated call adds no second row.
    EXPECT_EQ(0, facade.AddMissingParentsForSnapReplica(set, nullptr));
    EXPECT_EQ(0, facade.AddMissingParentsForSnapReplica(set, nullptr));
    ZqAllowFullScans all;
    EXPECT_EQ(n(snapId(2)) + ":6:" + n(parentSnap),
              db->queryText("SELECT group_concat(SMSnapId || ':' || CopyId || ':' || ParentSnapId, ',') "
                            "FROM SMSnapReplicaParent"));
}

TEST_F(SnapReplicaRecordsTest, AProcedureErrorRowFailsWithItsCodeAndText)
{
    SMVolSnapInfo set = part({0}, {0});
    // Volume 999 has no row. The whole request is refused with 103, so A gets no replica child
    // either.
    set.addVolume(volumeOf(999, 80, 79, 5, 0, "/x"));
    EXPECT_EQ(-1, facade.addInlineReplicaSMVolumeEntries(set, 6, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("volume 999 does not exist"));
    ZqAllowFullScans all;
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMVolumeReplicaChild"));
}

// A procedure whose rows cannot be read did not run through: the call fails
// with 259 and the database's diagnostic, and nothing of it is written. Its
// "Successfully ..." line is never written for it.
TEST_F(SnapReplicaRecordsTest, AProcedureThatFailsIsNeverTakenForOneThatRan)
{
    struct Case {
        const char* routine;
        std::function<int(ZQMMDBSnapInfo&, SMVolSnapInfo&)> call;
    };
    const Case cases[] = {
        {"zq_SMAddReplicaChildForInlineSnap",
         [](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) { return f.addInlineReplicaSMVolumeEntries(set, 6, nullptr); }},
        {"zq_SMAddMissingParentForSnapReplica",
         [](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) { return f.AddMissingParentsForSnapReplica(set, nullptr); }},
        {"zq_SMUpdateDSReplicationInfo",
         [](ZQMMDBSnapInfo& f, SMVolSnapInfo& set) { return f.updateDataStoreReplicationInfo(set, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.routine);
        RecordingLogSink log;
        SMVolSnapInfo set = part({2}, {2});
        ZQMMDBSnapInfo fresh;
        // Everything in the database is captured before the fault is armed, so the check after it
        // shows the failing call wrote nothing.
        const std::string before = db->contents();
        // The fault is armed on the routine's name, and each case arms and clears its own.
        zqArmFault(c.routine, 1, 10, "disk I/O error");
        EXPECT_EQ(-1, c.call(fresh, set));
        EXPECT_EQ(259, fresh.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(fresh.m_errorString).find("disk I/O error"));
        EXPECT_FALSE(log.contains("Successfully"));
        EXPECT_EQ(before, db->contents());
        zqDbClearFaults();
    }
}

TEST_F(SnapReplicaRecordsTest, DataStoreReplicationStopsAtTheFirstVolumeThatFails)
{
    SMVolSnapInfo set = part({0}, {});
    set.addVolume(volumeOf(31, 0, 79, 5, 0, "/c"));
    set.addVolume(volumeOf(32, 81, 79, 6, 0, "/d"));
    zqSpyOnProcedure(*db, "MM_SMUpdateDSReplicationInfo");
    // The volumes are sent one at a time. A (job 80, copy 5) succeeds and writes 80:5:2. Volume
    // 31, which has job 0, is refused with 103, and volume 32 is never sent, so exactly 2 calls
    // are recorded.
    EXPECT_EQ(-1, facade.updateDataStoreReplicationInfo(set, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(2u, zqProcCalls(*db).size());
    ZqAllowFullScans all;
    EXPECT_EQ("80:5:2",
              db->queryText("SELECT group_concat(JobId || ':' || CopyId || ':' || VolumeCount, ',') "
                            "FROM SMDataStoreReplication"));

    // A set whose first volume is its own master job sends nothing.
    SMVolSnapInfo own = part({0}, {});
    // When the first volume's master job is the job itself, the call answers 0 and sends nothing,
    // so the call count stays at 2.
    own.volumeListBegin()->setMasterJobId(80);
    ZQMMDBSnapInfo other;
    EXPECT_EQ(0, other.updateDataStoreReplicationInfo(own, nullptr));
    EXPECT_EQ(2u, zqProcCalls(*db).size());
}

} // namespace
