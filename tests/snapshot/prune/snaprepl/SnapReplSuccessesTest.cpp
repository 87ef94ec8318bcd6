// What the auxiliary copy records, inline and data-store replication, replica
// groups and their reservations leave in the facade's error holder when they
// succeed: a new facade stays clean, one holding an earlier failure keeps it
// whole, or is clean where the operation clears the error first; also where
// a read finds no row and the call goes on (no chain of snapshot copies, no
// replica copy, no group of a snap), or a question answers no.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace snapreplsuccesses {

using Case = ZqSuccessCase<ZQMMDBSnapInfo>;

// Builds a volume of jobId on copyId under masterJobId with the given extended flags; kelVaneId 2
// matches the archFileCopy and JMJobStats rows the auxiliary-copy fixture inserts.
SMVolumeInfo volumeOf(int id, int jobId, int masterJobId, int copyId, long long flagsEx)
{
    SMVolumeInfo v = newVolume(id, jobId);
    v.setMasterJobId(masterJobId);
    v.setCopyId(copyId);
    v.setVolumeFlagsEx(flagsEx);
    v.setKelVaneId(2);
    return v;
}

// ---------------------------------------------------------------- auxiliary copy records

class SnapAuxCopySuccessesTest : public ZqDbTest {
protected:
    // Job 80 wrote volumes of archive files 7 and 8 (copy 5) on one snap.
    // Job 90 is an auxiliary copy, job 91 another operation; copy 3 copies
    // snapshot copy 2, which copies 1.
    void SetUp() override
    {
        // The base SetUp runs first, before anything here writes through db.
        ZqDbTest::SetUp();
        SMVolSnapInfo set;
        set.setJobId(80);
        // Volumes -7 and -8 carry archive files 7 and 8 and both map to the one snap -11, so the
        // snap is shared by two archive files of copy 5.
        for (int af : {7, 8}) {
            SMVolumeInfo v = volumeOf(-af, 80, 80, 5, 0);
            v.setArchFileId(af);
            set.addVolume(v);
            set.addVolSnapMap(newMap(-af, -11));
        }
        set.addSnap(newSnap(-11));
        ZQMMDBSnapInfo writer;
        // ASSERT_EQ in SetUp stops the fixture at the first failed write, with the facade's error
        // text in the message.
        ASSERT_EQ(0, writer.addXDRInfoToDB(set, nullptr)) << writer.m_errorString;
        // stored and snapId are taken after addXDRInfoToDB, so they hold whatever the write left
        // in the set, including the snap identifier the later cases use.
        stored = set;
        snapId = set.snaps().front().getSMSnapId();
        // These rows tie archive files 7 and 8 to copy 5; setArchFileReplicationStatus is expected
        // to mark both, giving the count of 2 checked below.
        db->exec("INSERT INTO archFileCopy (archFileId, kelVaneId, archCopyId) VALUES (7, 2, 5), (8, 2, 5)");
        // Jobs 90 and 91 differ only in opType; duplicatesCase shows the difference: job 90 on
        // copy 3 leaves one entry, job 91 on copy 3 leaves two.
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (90, 2, 13), (91, 2, 14)");
        // Chain 1 <- 2 <- 3 through sourceCopyId, so copy 3 is the third in the chain and copy 2
        // the second.
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy, sourceCopyId) VALUES (1, 1, 1, 0), "
                 "(2, 1, 1, 1), (3, 1, 1, 2)");
    }

    // A new set of job jobId to copy copyId with snap 17's identifier of
    // type 28 twice: only the chain's third copy drops the first.
    static SMVolSnapInfo newAuxCopySet(int jobId, int copyId)
    {
        // The set holds one volume and snap -17, plus two metadata entries of type 28 that both
        // refer to snap 17, so a removal shows as a count of 1 instead of 2.
        SMVolSnapInfo set;
        set.setJobId(jobId);
        set.addVolume(volumeOf(-1, jobId, jobId, copyId, 0));
        set.addSnap(newSnap(-17));
        set.addMetaData(newMetaData(-1, 28, SM_REF_SNAP, 17, "first"));
        set.addMetaData(newMetaData(-2, 28, SM_REF_SNAP, 17, "second"));
        return set;
    }
    // Every case expects checkAndRemoveSnapMetadataForAuxcopy to return true, and only entriesLeft
    // varies: job 90 on copy 3 gives 1, the other three cases give 2.
    static Case duplicatesCase(const char* what, int jobId, int copyId, int entriesLeft)
    {
        return {what,
                [jobId, copyId, entriesLeft](ZQMMDBSnapInfo& f) {
                    SMVolSnapInfo set = newAuxCopySet(jobId, copyId);
                    // The bool result becomes 1 or 0, so it can be compared with the case's
                    // expected int.
                    const bool kept = f.checkAndRemoveSnapMetadataForAuxcopy(set, nullptr);
                    EXPECT_EQ(entriesLeft, set.numOfMetaData());
                    return kept ? 1 : 0;
                },
                1};
    }

    // Job 80's set as it was after SetUp wrote it, copied into the cases.
    SMVolSnapInfo stored;
    // Identifier of the snap stored in SetUp, read from the set after the write.
    int snapId = 0;
};

TEST_F(SnapAuxCopySuccessesTest, RecordsThatSucceedLeaveTheHolderWhole)
{
    // The members are copied into locals so the case lambdas capture values, not the fixture.
    const int snap = snapId;
    const SMVolSnapInfo set = stored;
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"buildSetArchFileReplStatusXmlString",
             [set](ZQMMDBSnapInfo& f) {
                 // Each run works on its own copy of the const set, so a case that runs more than
                 // once never sees what an earlier run changed.
                 SMVolSnapInfo copy = set;
                 std::string text;
                 return f.buildSetArchFileReplStatusXmlString(copy, text);
             },
             0},
            {"setArchFileReplicationStatus",
             [this, set](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo copy = set;
                 // Archive files 7 and 8 both belong to copy 5, so both archFileCopy rows should
                 // end with replStatus 1.
                 const int rc = f.setArchFileReplicationStatus(copy, nullptr);
                 // Held only around the count query below.
                 ZqAllowFullScans all;
                 EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM archFileCopy WHERE replStatus = 1"));
                 return rc;
             },
             0},
            {"buildAddSnaptoDSMapXmlString",
             [snap](ZQMMDBSnapInfo& f) {
                 std::string text;
                 // One snap mapped to a dataset name that carries markup characters, as the
                 // builder's input.
                 return f.buildAddSnaptoDSMapXmlString({{snap, "ds<1>"}}, text);
             },
             0},
            {"addSnapToDatasetMap",
             [snap](ZQMMDBSnapInfo& f) {
                 // Same map as the builder case, written for job 80.
                 return f.addSnapToDatasetMap(80, {{snap, "ds<1>"}}, nullptr);
             },
             0},
            {"addSnapToDatasetMap, no map", [](ZQMMDBSnapInfo& f) { return f.addSnapToDatasetMap(80, {}, nullptr); },
             0},
            {"closeArchFile", [](ZQMMDBSnapInfo& f) { return f.closeArchFile(5, 7, 8, nullptr); }, 0},
            {"updateExtJob",
             [snap](ZQMMDBSnapInfo& f) { return f.updateExtJob(90, snap, "v<1>", "i&2", "j", "d", nullptr); }, 0},
            duplicatesCase("checkAndRemoveSnapMetadataForAuxcopy, the chain's third copy", 90, 3, 1),
            duplicatesCase("checkAndRemoveSnapMetadataForAuxcopy, a copy that is no third copy (no row)", 90, 2, 2),
            duplicatesCase("checkAndRemoveSnapMetadataForAuxcopy, another operation", 91, 3, 2),
            duplicatesCase("checkAndRemoveSnapMetadataForAuxcopy, no job", static_cast<int>(ZQMMDBbase::kConsoleJobId),
                           3, 2),
        },
        db.get());
}

// ---------------------------------------------------------------- inline and data-store replication

class SnapInlineReplSuccessesTest : public ZqDbTest {
protected:
    // Policy 50: snapshot copy 5 with its active replica copy 6; copy 8 with
    // the inactive replica 7; copy 9 without one. Subclient 30 writes to
    // policy 50, subclient 32 to policy 99. Master job 79 wrote volume /a on
    // copy 5; inline job 80 (master 79) volumes /a and /b on copy 5 and /a
    // on replica copy 6, each with a snap of its own.
    void SetUp() override
    {
        // Base SetUp runs before the rows below are written.
        ZqDbTest::SetUp();
        // Copy 5 has the active replica 6, copy 8 only the inactive replica 7, and copy 9 none;
        // skipCase traces these three as 0, 1 and 1.
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy, sourceCopyId, isActive) VALUES "
                 "(5, 50, 1, 0, 1), (6, 50, 1, 5, 1), (8, 50, 1, 0, 1), (7, 50, 1, 8, 0), (9, 50, 1, 0, 1)");
        // Subclient 30 writes to policy 50, which holds copy 6; subclient 32 writes to policy 99,
        // which holds no copy here.
        db->exec("INSERT INTO APP_Application (id, clientId, dataArchGrpID, logArchGrpID) VALUES (30, 1, 50, 0), "
                 "(32, 1, 99, 0)");
        ZQMMDBSnapInfo writer;
        SMVolSnapInfo master;
        master.setJobId(79);
        // Master job 79's own volume /a on copy 5, mapped to its own snap.
        master.addVolume(pathVolume(-1, 79, 5, 0, "/a"));
        master.addSnap(newSnap(-2));
        master.addVolSnapMap(newMap(-1, -2));
        ASSERT_EQ(0, writer.addXDRInfoToDB(master, nullptr)) << writer.m_errorString;
        SMVolSnapInfo job;
        job.setJobId(80);
        // Volumes 0 and 2 carry kReplicaRequest, and volume 1 (/b) does not; volume 2 sits on
        // replica copy 6.
        job.addVolume(pathVolume(-1, 80, 5, kReplicaRequest, "/a"));
        job.addVolume(pathVolume(-2, 80, 5, 0, "/b"));
        job.addVolume(pathVolume(-3, 80, 6, kReplicaRequest, "/a"));
        // Volume -i maps to snap -10 - i, so volumes 1, 2 and 3 get snaps -11, -12 and -13.
        for (int i = 1; i <= 3; ++i) {
            job.addSnap(newSnap(-10 - i));
            job.addVolSnapMap(newMap(-i, -10 - i));
        }
        ASSERT_EQ(0, writer.addXDRInfoToDB(job, nullptr)) << writer.m_errorString;
        // The written volumes and snaps are kept in order, so jobSet indexes 0 to 2 address /a on
        // 5, /b on 5 and /a on 6.
        volumes.assign(job.volumes().begin(), job.volumes().end());
        snaps.assign(job.snaps().begin(), job.snaps().end());
    }

    // The value lies above the 32-bit range, so it needs long long, as does the flagsEx parameter.
    static constexpr long long kReplicaRequest = 0x100000000LL;

    // Every volume built here names job 79 as its master, whatever jobId it has.
    static SMVolumeInfo pathVolume(int id, int jobId, int copyId, long long flagsEx, const char* path)
    {
        SMVolumeInfo v = volumeOf(id, jobId, 79, copyId, flagsEx);
        v.setSourcePath(path);
        return v;
    }
    // Job 80's stored set with the volumes and snaps of these indexes.
    SMVolSnapInfo jobSet(const std::vector<int>& volumeIndexes, const std::vector<int>& snapIndexes) const
    {
        SMVolSnapInfo set;
        set.setJobId(80);
        for (int i : volumeIndexes)
            set.addVolume(volumes[i]);
        for (int i : snapIndexes)
            set.addSnap(snaps[i]);
        return set;
    }
    // A committed set of job 80 on copyId for subclient appId, its engine
    // replicating inline (or not: engineCaps).
    static SMVolSnapInfo inlineSet(int copyId, int appId, long long engineCaps = 0x10000)
    {
        // Volume 11 on copyId and snap 21, with the job and subclient that
        // skipCreateCloneForInLineReplication looks up.
        SMVolSnapInfo set;
        set.setJobId(80);
        set.setAppId(appId);
        SMSnapShotEngineInfo engine;
        engine.setCapabilitiesEx(engineCaps);
        set.addSnapShotEngine(engine);
        set.addVolume(volumeOf(11, 80, 80, copyId, 0));
        set.addSnap(newSnap(21));
        return set;
    }
    // Each case expects failJob false and the given rc: 0 only for copy 5 with subclient 30 and
    // the inline engine, 1 for every other set below.
    static Case skipCase(const char* what, SMVolSnapInfo set, int result)
    {
        return {what,
                [set](ZQMMDBSnapInfo& f) {
                    SMVolSnapInfo copy = set;
                    int replicaCopyId = 0;
                    // failJob starts true so the check shows the call writes false itself.
                    bool failJob = true;
                    const int rc = f.skipCreateCloneForInLineReplication(copy, replicaCopyId, failJob);
                    EXPECT_FALSE(failJob);
                    return rc;
                },
                result};
    }

    // Job 80's volumes and snaps as stored, filled by SetUp.
    std::vector<SMVolumeInfo> volumes;
    std::vector<SMSnapInfo> snaps;
};

TEST_F(SnapInlineReplSuccessesTest, ReplicationThatSucceedsLeavesTheHolderWhole)
{
    // Adds volume 12 on replica copy 6 with volume flag 0x100000 to the otherwise rc 0 set, and
    // that alone makes the answer 1.
    SMVolSnapInfo withReplicaVolume = inlineSet(5, 30);
    SMVolumeInfo replica = volumeOf(12, 80, 80, 6, 0);
    replica.setVolumeFlags(0x100000);
    withReplicaVolume.addVolume(replica);
    // Volumes /a and /b on copy 5 with their snaps.
    const SMVolSnapInfo sources = jobSet({0, 1}, {0, 1});
    // Volume /a with job 80 as its own master; the cases using it expect nothing to be asked or
    // sent, yet still rc 0.
    SMVolSnapInfo ownMaster = jobSet({0}, {0});
    ownMaster.volumeListBegin()->setMasterJobId(80);
    // Volume /a on replica copy 6 and its snap.
    const SMVolSnapInfo replicaSnap = jobSet({2}, {2});
    // Volume /a with no snap.
    const SMVolSnapInfo firstVolume = jobSet({0}, {});
    // Turns a member function taking a set and a transaction into a case that runs it on a copy of
    // set with no transaction.
    const auto onSet = [](const SMVolSnapInfo& set, int (ZQMMDBSnapInfo::*run)(SMVolSnapInfo&, DBtran*)) {
        return [set, run](ZQMMDBSnapInfo& f) {
            SMVolSnapInfo copy = set;
            return (f.*run)(copy, nullptr);
        };
    };
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"isArchGroupCopyAssociatedToSubClient",
             [](ZQMMDBSnapInfo& f) {
                 // Copy 6 belongs to policy 50 and subclient 30 writes to policy 50, so associated
                 // should be set true.
                 bool associated = false;
                 const int rc = f.isArchGroupCopyAssociatedToSubClient(6, 30, associated);
                 EXPECT_TRUE(associated);
                 return rc;
             },
             0},
            {"isArchGroupCopyAssociatedToSubClient, not associated",
             [](ZQMMDBSnapInfo& f) {
                 // associated starts true so the check shows the call writes false for subclient
                 // 32, whose policy 99 holds no copy 6.
                 bool associated = true;
                 const int rc = f.isArchGroupCopyAssociatedToSubClient(6, 32, associated);
                 EXPECT_FALSE(associated);
                 return rc;
             },
             0},
            skipCase("skipCreateCloneForInLineReplication, to be made here", inlineSet(5, 30), 0),
            skipCase("skipCreateCloneForInLineReplication, no replica copy (no row)", inlineSet(9, 30), 1),
            skipCase("skipCreateCloneForInLineReplication, an inactive replica copy", inlineSet(8, 30), 1),
            skipCase("skipCreateCloneForInLineReplication, not associated", inlineSet(5, 32), 1),
            skipCase("skipCreateCloneForInLineReplication, no inline engine", inlineSet(5, 30, 0x20000), 1),
            skipCase("skipCreateCloneForInLineReplication, the replica volume in the set", withReplicaVolume, 1),
            {"buildXMLStrForMMSMAddReplicaChildForInlineSnap",
             [sources](ZQMMDBSnapInfo& f) {
                 // Sources are volumes /a and /b on copy 5, built toward replica copy 6.
                 SMVolSnapInfo copy = sources;
                 std::string text;
                 return f.buildXMLStrForMMSMAddReplicaChildForInlineSnap(copy, 6, text);
             },
             0},
            {"buildXMLStrForMMSMAddMissingParentsForSnapReplica",
             [sources](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo copy = sources;
                 std::string text;
                 return f.buildXMLStrForMMSMAddMissingParentsForSnapReplica(copy, text);
             },
             0},
            {"addInlineReplicaSMVolumeEntries",
             [this, sources](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo copy = sources;
                 // Two source volumes, /a and /b, so two SMVolumeReplicaChild rows are expected on
                 // copy 6.
                 const int rc = f.addInlineReplicaSMVolumeEntries(copy, 6, nullptr);
                 ZqAllowFullScans all;
                 EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolumeReplicaChild WHERE ReplicaCopyId = 6"));
                 return rc;
             },
             0},
            {"AddReplicaChildForInlineSnap",
             [sources](ZQMMDBSnapInfo& f) {
                 // Same two source volumes as the builder case, added on copy 6.
                 SMVolSnapInfo copy = sources;
                 return f.AddReplicaChildForInlineSnap(copy, 6, nullptr);
             },
             0},
            {"AddReplicaChildForInlineSnap, a set of its own master (nothing asked)",
             [ownMaster](ZQMMDBSnapInfo& f) {
                 // Job 80 named as its own master: the case expects rc 0 with nothing asked.
                 SMVolSnapInfo copy = ownMaster;
                 return f.AddReplicaChildForInlineSnap(copy, 6, nullptr);
             },
             0},
            {"AddMissingParentsForSnapReplica, a set of its own master (nothing asked)",
             onSet(ownMaster, &ZQMMDBSnapInfo::AddMissingParentsForSnapReplica), 0},
            {"AddMissingParentsForSnapReplica", onSet(replicaSnap, &ZQMMDBSnapInfo::AddMissingParentsForSnapReplica),
             0},
            {"updateDataStoreReplicationInfo", onSet(firstVolume, &ZQMMDBSnapInfo::updateDataStoreReplicationInfo), 0},
            {"updateDataStoreReplicationInfo, a set of its own master (nothing sent)",
             onSet(ownMaster, &ZQMMDBSnapInfo::updateDataStoreReplicationInfo), 0},
        },
        db.get());
}

// ---------------------------------------------------------------- replica groups

SMReplicaEntityInfo replicaEntity(int id, int arrayNum, const std::string& entityId)
{
    // An entity of type 1 on arrayNum whose name is derived from entityId.
    SMReplicaEntityInfo e;
    e.setReplicaEntityId(id);
    e.setArrayNum(arrayNum);
    e.setEntityType(1);
    e.setEntityId(entityId);
    e.setEntityName("svm " + entityId);
    return e;
}

SMReplicaGroupInfo replicaGroup(int id, int src, int tgt, const std::string& groupId)
{
    // A group of type 2 from entity src to entity tgt, named from groupId.
    SMReplicaGroupInfo g;
    g.setReplicaGroupId(id);
    g.setSrcEntityId(src);
    g.setTgtEntityId(tgt);
    g.setGroupId(groupId);
    g.setGroupName("group " + groupId);
    g.setGroupType(2);
    return g;
}

// Copy 5, application 30: groups 1 (11 -> 12) and 2 (11 -> 13).
SMArrayReplicaInfo reservationRequest()
{
    // Job 70's request: groups 1 and 2 share source entity 11 on array 3, and their targets 12 and
    // 13 are on array 4.
    SMArrayReplicaInfo r;
    r.setReqCopyId(5);
    r.setReqAppId(30);
    r.setReqJobId(70);
    r.addReplicaGroup(replicaGroup(1, 11, 12, "grp-1"));
    r.addReplicaGroup(replicaGroup(2, 11, 13, "grp-2"));
    r.addReplicaEntity(replicaEntity(11, 3, "vol-1"));
    r.addReplicaEntity(replicaEntity(12, 4, "vol-2"));
    r.addReplicaEntity(replicaEntity(13, 4, "vol-3"));
    return r;
}

// The fixture's rows, described below, feed the fetch, JSON and reservation cases.
class SnapReplicaGroupSuccessesTest : public ZqDbTest {
protected:
    // Arrays 3 and 4; copy 5 has pairs 7 (3 -> 4) and 8 (4 -> 6, array 6
    // unknown). Snap 61 is in groups 4 and 9, snap 62 in group 5. Groups 5
    // and 6 (entity 7 -> 8, 8 not stored; 7 -> 7) are reserved for copy 12
    // and application 30. Snaps 21 and 22 have no group yet; group 9
    // exists.
    void SetUp() override
    {
        // Base SetUp runs before the rows below are written.
        ZqDbTest::SetUp();
        // Ids the table gives start above the ones written here.
        db->exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('SMReplicaEntities', 100), ('SMReplicaGroup', 200)");
        // Copy 5 is the copy that the reservation request and assocSet name.
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (5, 1, 'c5')");
        // Only arrays 3 and 4 have control hosts, so array 6 of pair 8 has none.
        db->exec("INSERT INTO SMControlHost (ControlHostId, SMArrayId, SVMUUID) VALUES (3, 'a3', 'u-3'), "
                 "(4, 'a4', 'u-4')");
        // Pair 7 is the first of copy 5, so its JSON starts with ReplicaPairId 7; copy 6 has no
        // pair and gives "[]".
        db->exec("INSERT INTO SMArrayReplicaPairs (ReplicaPairId, ArchGroupCopyId, SrcArrayNum, TgtArrayNum, Flags) "
                 "VALUES (7, 5, 3, 4, 0), (8, 5, 4, 6, -1)");
        // Snap 61 has two rows and 62 one, but fetchCase expects two entries for snaps 61, 62 and
        // 63, that is one per snap that has a row.
        db->exec("INSERT INTO SMSnapToReplicaGroupMap (SMSnapId, AppId, CopyId, ReplicaGroupId) VALUES "
                 "(61, 30, 5, 9), (61, 30, 5, 4), (62, 30, 5, 5)");
        // Entity 7 is stored on array 3; entity 8, the target of group 5, is not.
        db->exec("INSERT INTO SMReplicaEntities (ReplicaEntityId, ArrayNum, EntityType, EntityId, EntityName, Flags) "
                 "VALUES (7, 3, 2, 'e7', 'svm7', 0)");
        // Group 9 exists with no map row, which assocSet's "9" entries point to.
        db->exec("INSERT INTO SMReplicaGroup (ReplicaGroupId, SrcEntityId, TgtEntityId, GroupId, GroupName, GroupType, "
                 "Flags) VALUES (5, 7, 8, 'g1', 'grp1', 1, 0), (6, 7, 7, 'g2', 'grp2', 3, 0), (9, 1, 2, 'g9', 'grp9', "
                 "1, 0)");
        // Copy 12 with subclient 30 finds groups 5 and 6, and the JSON starts with group 5;
        // subclient 32 finds none and gives "".
        db->exec("INSERT INTO SMReplicaGroupMap (ReplicaGroupId, CopyId, AppId) VALUES (5, 12, 30), (6, 12, 30)");
        // Snaps 21 and 22 exist as rows, which assocSet refers to.
        db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (21), (22)");
    }

    // A set of copy 5 and application 30 with snaps 21 and 22, each in
    // group 9 when grouped.
    static SMVolSnapInfo assocSet(bool grouped)
    {
        // Volume 1 carries copy 5 and subclient 30, the keys the association is written under.
        SMVolSnapInfo s;
        SMVolumeInfo volume = newVolume(1);
        volume.setCopyId(5);
        volume.setAppId(30);
        s.addVolume(volume);
        // When grouped, each snap gets a transient type-108 entry whose text names group 9.
        for (int snap : {21, 22}) {
            s.addSnap(newSnap(snap));
            if (grouped)
                s.addMetaData(newMetaData(0, 108, SM_REF_SNAP, snap, "9", MMSM_DBOP_TRANSIENT));
        }
        // With grouped false the set has only the volume and the two snaps.
        return s;
    }
    // A set holding only snaps with these ids.
    static SMVolSnapInfo snapsOf(const std::vector<int>& ids)
    {
        // Starts as an empty set, so an empty id list gives a set with no snap.
        SMVolSnapInfo set;
        for (int id : ids)
            set.addSnap(newSnap(id));
        return set;
    }
    // The expected rc is always 0; groupsAfter is the number of metadata entries left in the set.
    static Case fetchCase(const char* what, const std::vector<int>& snapIds, int groupsAfter)
    {
        return {what,
                [snapIds, groupsAfter](ZQMMDBSnapInfo& f) {
                    SMVolSnapInfo set = snapsOf(snapIds);
                    const int rc = f.fetchReplicaGroupForSnaps(set, nullptr);
                    EXPECT_EQ(groupsAfter, set.numOfMetaData());
                    return rc;
                },
                0};
    }
    // A negative appId selects the pair query on copyId; any other value selects the group query
    // on copyId and appId.
    static Case jsonCase(const char* what, int copyId, int appId, const char* begins)
    {
        return {what,
                [copyId, appId, begins](ZQMMDBSnapInfo& f) {
                    // Seeded with text, so a non-empty prefix found at position 0 shows the call
                    // replaced the string.
                    std::string json = "left over";
                    const int rc = appId < 0 ? f.getReplicaPairInfoForOfflineRepl(copyId, json, nullptr)
                                             : f.getRelationInfoForOfflineRepl(copyId, appId, json, nullptr);
                    EXPECT_EQ(0u, json.find(begins)) << json;
                    return rc;
                },
                0};
    }
};

TEST_F(SnapReplicaGroupSuccessesTest, GroupsDescriptionsAndReservationsLeaveTheHolderWhole)
{
    // The cases below run on the fixture's rows and count on the sequence values set in SetUp.
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            fetchCase("fetchReplicaGroupForSnaps", {61, 62, 63}, 2),
            fetchCase("fetchReplicaGroupForSnaps, snaps without a group", {63}, 0),
            fetchCase("fetchReplicaGroupForSnaps, no snap", {}, 0),
            jsonCase("getReplicaPairInfoForOfflineRepl", 5, -1, "[{ \"ReplicaPairId\":7"),
            jsonCase("getReplicaPairInfoForOfflineRepl, no pair", 6, -1, "[]"),
            jsonCase("getRelationInfoForOfflineRepl", 12, 30, "[{ \"ReplicaGroupId\": 5"),
            jsonCase("getRelationInfoForOfflineRepl, no group", 12, 32, ""),
            {"buildXMLStrForReservingReplicaGroups",
             [](ZQMMDBSnapInfo& f) {
                 // Groups 1 and 2 with entities 11 to 13, as the builder's input.
                 SMArrayReplicaInfo request = reservationRequest();
                 std::string xml;
                 return f.buildXMLStrForReservingReplicaGroups(request, xml);
             },
             0},
            {"updateReplicaGroupInfo, every group reserved",
             [](ZQMMDBSnapInfo& f) {
                 // Expected rc 1 with the holder Cleared, and the request's own error code 0.
                 SMArrayReplicaInfo request = reservationRequest();
                 const int rc = f.updateReplicaGroupInfo(request, nullptr);
                 EXPECT_EQ(0, request.getErrorCode());
                 // The group sequence starts at 200, so the first group written gets 201 in place
                 // of the request's id 1.
                 EXPECT_EQ(201, request.replicaGroups().front().getReplicaGroupId());
                 return rc;
             },
             1, ZqAfterSuccess::Cleared},
            {"buildXMLStrForUpdatingSnapToReplGroupAssoc",
             [](ZQMMDBSnapInfo& f) {
                 // Snaps 21 and 22 with a group 9 entry each.
                 SMVolSnapInfo set = assocSet(true);
                 std::string xml;
                 return f.buildXMLStrForUpdatingSnapToReplGroupAssoc(set, xml);
             },
             0},
            {"updateSnapToReplicaGroupAssoc",
             [](ZQMMDBSnapInfo& f) {
                 // Expected rc 0 with the holder Cleared after success.
                 SMVolSnapInfo set = assocSet(true);
                 return f.updateSnapToReplicaGroupAssoc(set, nullptr);
             },
             0, ZqAfterSuccess::Cleared},
            {"updateSnapToReplicaGroupAssoc, no group entry and none reserved",
             [](ZQMMDBSnapInfo& f) {
                 // No group entry and none reserved for copy 5: still rc 0 with the holder
                 // Cleared.
                 SMVolSnapInfo set = assocSet(false);
                 return f.updateSnapToReplicaGroupAssoc(set, nullptr);
             },
             0, ZqAfterSuccess::Cleared},
        },
        db.get());
}

} // namespace snapreplsuccesses
