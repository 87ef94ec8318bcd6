// The operations of the snapshot facade's array bookkeeping and prune work
// that run units of their own (or, for the two prune work lists, read in the
// caller's transaction), each with a small fixture of its own: the cases of
// the tables that run them inside a caller's open transaction and against a
// database another connection holds locked.
#pragma once

#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapShotMsgs.h"

#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The code of the statements the cases make fail: an ordinary failure of
// one statement, not one after which the engine ends the transaction.
constexpr int kPruneUnitFault = SQLITE_CONSTRAINT;

// One row of the table of unit cases: a fixture to load, the operation to run, and the outcomes
// and database answers expected once every unit succeeds and once one unit refuses or fails.
struct PruneUnitCase {
    const char* name;
    // Empty text for the cases whose operation needs no rows to start from.
    const char* fixture; // SQL: the rows the operation works on
    // Runs the operation: its outcome (its result, or the code the request
    // reports where the result is always the same).
    std::function<int(ZQMMDBSnapInfo&, DBtran*)> run;
    // The value `run` returns when nothing fails. This is 0 for most rows, and 1 for the rows
    // whose call returns 1 on success (the JMMisc insert and the three active-snap operations).
    int done; // the outcome when every unit is done
    // Inside a caller's transaction, one unit refused (fault null) or failed
    // by the fault hook at the nth statement holding fault:
    const char* fault;
    // Which matching statement fails, counting from 1. For example, 2 with "UPDATE \"SMVolume\""
    // in the retry-count row fails the second volume update in the list.
    int nth;
    // May be -1, a fixed facade code such as 60913 or 259, or the raw fault code kPruneUnitFault,
    // depending on how the operation reports the failure.
    int failed;       // the outcome then
    const char* says; // in the facade's text or the log: what failed
    // Null for the two prune-list reads and the active-snap read, which leave no rows to check.
    const char* what; // SQL: what the units leave, as text (null: nothing written)
    // Compared as text with the single value the `what` query returns.
    const char* left; // its answer after the caller's commit
    // False for the two prune-list reads and the two volume updates.
    bool alone;       // starts a unit of its own without a caller's transaction
};

namespace pruneunits {

// Builds the query that lists every SMRelationId in ascending order as one comma-joined text.
// IFNULL turns an empty table into '' instead of NULL, so a row expecting nothing left compares
// against an empty string.
inline std::string relations()
{
    return "SELECT IFNULL(group_concat(SMRelationId), '') FROM (SELECT SMRelationId FROM SMRelation ORDER BY 1)";
}

// Policies 1 and 3 are deleted, policy 5 lives; copy 7 (of policy 5) is
// deleted, copy 8 lives. Array 3 has access node 50.
constexpr const char kPolicies[] =
    "INSERT INTO archGroup (id, name) VALUES (5, 'sp5');"
    "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (8, 5, 'c8');"
    "INSERT INTO SMControlHost (ControlHostId, SMArrayId) VALUES (3, 'arr-3');"
    "INSERT INTO SMArrayController (ControlHostId, ClientId) VALUES (3, 50);"
    "INSERT INTO SMRelation (SMRelationId, ArchGroupId, ArchGroupCopyId, ExtRelationId, ControlHostId) VALUES "
    "(1, 1, 11, 'r1', 3), (3, 3, 31, 'r3', 3), (5, 5, 8, 'r5', 3), (7, 5, 7, 'r7', 3);"
    "INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtRelationNodeId) VALUES "
    "(11, 1, 'n11'), (31, 3, 'n31'), (51, 5, 'n51'), (71, 7, 'n71');"
    "INSERT INTO SMReplicaGroupMap (ReplicaGroupId, CopyId, AppId) VALUES (9, 7, 30), (9, 8, 30);";

// Datasets 5, 6 and 7 of array 3 with members 1, 2 (of 5), 3 (of 6), 4 and
// 8 (of 7), mapped to snaps 21 and 22.
constexpr const char kDataSets[] =
    "INSERT INTO SMSnap (SMSnapId) VALUES (21), (22);"
    "INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES (5, 3, 0, 'ds-5'), "
    "(6, 3, 0, 'ds-6'), (7, 3, 0, 'ds-7');"
    "INSERT INTO SMDataSetMember (DataSetMemberId, DataSetId, ExtDataSetMemberId) VALUES (1, 5, 'm1'), "
    "(2, 5, 'm2'), (3, 6, 'm3'), (4, 7, 'm4'), (8, 7, 'm8');"
    "INSERT INTO SMSnapDataSetMemberMap (SMSnapId, DataSetMemberId) VALUES (21, 1), (22, 3), (21, 4), (22, 8);"
    "INSERT INTO SMSnapToDataSetMap (SMSnapId, DataSetId) VALUES (21, 5), (22, 6), (21, 7);";

// Volumes 7 (retry count 3, prune flags 0), 8 (4, 6) and 9 (5, 2).
constexpr const char kVolumes[] =
    "INSERT INTO SMVolume (SMVolumeId, KelVaneId, MountStatus, RetryCount, PruneFlags) VALUES "
    "(7, 2, 79, 3, 0), (8, 2, 79, 4, 6), (9, 2, 59, 5, 2);";

// Builds, in memory, the same three volumes kVolumes inserts, with the same retry counts and prune
// flags under job 70, so the retry and prune-flag operations work on rows that exist.
inline SMVolSnapInfo volumes()
{
    SMVolSnapInfo set;
    set.setJobId(70);
    const int rows[][3] = {{7, 3, 0}, {8, 4, 6}, {9, 5, 2}};
    for (const auto& r : rows) {
        SMVolumeInfo volume = newVolume(r[0]);
        volume.setRetryCount(r[1]);
        volume.setPruneFlags(r[2]);
        set.addVolume(volume);
    }
    return set;
}

// Builds a reservation request for copy 5, app 30, job 70. Groups 1 and 2 share source entity 11
// and target entities 12 and 13. Entity 11 is on array 3 and entities 12 and 13 on array 4, the
// ids the reservation row's fixture gives its two control hosts.
inline SMArrayReplicaInfo reservation()
{
    SMArrayReplicaInfo r;
    r.setReqCopyId(5);
    r.setReqAppId(30);
    r.setReqJobId(70);
    const int groups[][3] = {{1, 11, 12}, {2, 11, 13}};
    for (const auto& g : groups) {
        SMReplicaGroupInfo group;
        group.setReplicaGroupId(g[0]);
        group.setSrcEntityId(g[1]);
        group.setTgtEntityId(g[2]);
        group.setGroupId("grp-" + std::to_string(g[0]));
        group.setGroupType(2);
        r.addReplicaGroup(group);
    }
    const int entities[][2] = {{11, 3}, {12, 4}, {13, 4}};
    for (const auto& e : entities) {
        SMReplicaEntityInfo entity;
        entity.setReplicaEntityId(e[0]);
        entity.setArrayNum(e[1]);
        entity.setEntityType(1);
        entity.setEntityId("vol-" + std::to_string(e[0]));
        r.addReplicaEntity(entity);
    }
    return r;
}

// Builds an active-snap message for job 77 with snaps 1 and 2 on array "a", sources s1 and s2. The
// same four fields appear in the rows the read and delete fixtures insert, and the op type selects
// the operation each case names.
inline SMActiveSnapInfoMsg activeSnaps(int opType)
{
    SMActiveSnapInfoMsg msg;
    msg.setOpType(opType);
    msg.setJobId(77);
    for (int id : {1, 2}) {
        SMActiveSnapInfo info;
        info.setSMSnapId(id);
        info.setArrayName("a");
        info.setSourceDevice("s" + std::to_string(id));
        info.setTargetDevice("t");
        msg.addActiveSnapInfo(info);
    }
    return msg;
}

// Builds a job record whose fields are all fixed except the external job identifier, so a list of
// two records differs only in that text.
inline SMDFMJobInfo dfmJob(const char* extJob)
{
    SMDFMJobInfo job;
    job.setAuxCopyJobId(90);
    job.setKelVaneId(2);
    job.setArchGroupCopyId(5);
    job.setControlHostId(7);
    job.setDataSetId(11);
    job.setDataSetSID("ds-11");
    job.setExtJobSID(extJob);
    job.setStatus(1);
    return job;
}

// Builds a member of dataset 5 on control host 3 for app 30 and job 70. The external identifier
// also serves as the member's name.
inline SMDataSetMemberInfo member(const char* extId)
{
    SMDataSetMemberInfo m;
    m.setAppId(30);
    m.setControlHostId(3);
    m.setDataSetId(5);
    m.setExtDataSetMemberId(extId);
    m.setExtDataSetMemberName(extId);
    m.setJobId(70);
    return m;
}

// Asks for three snapshots, of archive files 11, 12 and 13 on paths /a, /b and /c. All use engine
// 7 and control host 5, the ids the snapshot row's fixture inserts.
inline int createSnapShots(ZQMMDBSnapInfo& f)
{
    MM_SMSnapShotInfo entries[3];
    for (int i = 0; i < 3; ++i) {
        entries[i].archFileId = 11 + i;
        entries[i].srcClientId = 3;
        entries[i].snapShotEngine = 7;
        entries[i].controlHostId = 5;
        entries[i].jobId = 40;
        // The copied texts are two-character literals written into the entry's fixed path field.
        std::strcpy(entries[i].srcMountPath, i == 0 ? "/a" : i == 1 ? "/b" : "/c");
    }
    MM_SMCreateSnapShotReq req;
    req.numSnapShots = 3;
    req.snapShots = entries;
    MM_SMCreateSnapShotResp resp;
    const int rc = f.createSnapShotsForPaths(req, resp);
    // The response is freed whatever rc is, before rc is returned, so the case's outcome is only
    // the call's return code.
    f.freeCreateSnapShotsResp(resp);
    return rc;
}

} // namespace pruneunits

// Returns a fresh vector on every call. The lambdas capture nothing, so each row can run against
// any facade and transaction.
inline std::vector<PruneUnitCase> pruneUnitCases()
{
    using namespace pruneunits;
    // Static because each row stores only the pointer from c_str(). A local string would be
    // destroyed on return and leave those `what` fields dangling.
    static const std::string kRelations = relations();
    return {
        {"clean-up of deleted policies and copies, a live policy refused", kPolicies,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             // Relations 1, 3, 5 and 7 start in the table. Policy 5 is refused as live, while
             // policy 3 and copy 7 are cleaned up, leaving "1,5". Nothing is armed here: the
             // failure is the refusal, named in `says`.
             return f.dbCleanupDeletedStoragePolicyCopies({5, 3}, {7}, t);
         },
         0, nullptr, 0, 0, "returns AM error [1] for storage policy [5]", kRelations.c_str(), "1,5", true},
        {"clean-up of deleted policies and copies, a copy's storage services fail", kPolicies,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             // The armed fault fails the third DELETE FROM SMReplicaGroupMap, which falls in copy
             // 7's unit. Policies 1 and 3 are still removed while relation 7 comes back, leaving
             // "5,7".
             return f.dbCleanupDeletedStoragePolicyCopies({1, 3}, {7}, t);
         },
         0, "DELETE FROM SMReplicaGroupMap", 3, 0,
         "returns DB error [constraint failed (injected)] for storage policy copy[7]", kRelations.c_str(), "5,7", true},
        {"storage services of deleted policies and copies listed", kPolicies,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             // Read-only prune list: only the outcome is checked. A failed first call returns the
             // raw fault code instead of -1.
             std::vector<SMDataSetAndMemberPruneInfo> list;
             return f.getOCUMStorageServicesForPruning(list, t);
         },
         0, "EXEC archGroupCopyCleanupByMA", 1, kPruneUnitFault, "injected", nullptr, nullptr, false},
        {"aged datasets and members listed", kDataSets,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             std::vector<SMDataSetAndMemberPruneInfo> list;
             // Like the storage-services list, this runs only inside a caller's transaction (alone
             // is false), and the result list is discarded.
             return f.getDatasetsAndMembersForPruning(list, t);
         },
         0, "EXEC MM_SMGetAgedDataSetsAndMembersByMA", 1, kPruneUnitFault, "injected", nullptr, nullptr, false},
        {"aged datasets and members deleted, a dataset's unit fails", kDataSets,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             // Dataset 5's unit fails at its dataset delete. Dataset 6, member 3 and member 4,
             // with their maps, still go, leaving datasets 5 and 7, members 1, 2 and 8, and maps
             // to members 1 and 8.
             return f.dbCleanupAgedDataSetsAndMembers({5, 6}, {4}, t);
         },
         0, "DELETE FROM SMDataSet WHERE", 1, -1, "Failed to delete DFM Datasets",
         "SELECT (SELECT group_concat(DataSetId) FROM SMDataSet) || '|' || "
         "(SELECT group_concat(DataSetMemberId) FROM SMDataSetMember) || '|' || "
         "(SELECT group_concat(DataSetMemberId) FROM SMSnapDataSetMemberMap)",
         "5,7|1,2,8|1,8", true},
        {"dataset members added, the procedure fails part-way", kDataSets,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             // The fixture holds five members. A failure at the second insert returns 60913
             // directly, and the expected count of 5 shows neither new member stays after the
             // caller commits.
             std::vector<SMDataSetMemberInfo> members = {member("n1"), member("n2")};
             std::string text;
             return f.addDataSetMembers(members, text, t);
         },
         0, "INSERT INTO SMDataSetMember", 2, 60913, "injected", "SELECT COUNT(*) FROM SMDataSetMember", "5", true},
        {"snaps mapped to dataset members, the procedure fails part-way", kDataSets,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             // Maps snap 22 to member 1 and snap 21 to member 2, neither of which the fixture maps
             // yet. After the second insert fails, the count stays at the fixture's four.
             std::vector<SMSnapDataSetMemberMapInfo> maps(2);
             maps[0].setSMSnapId(22);
             maps[0].setDataSetMemberId(1);
             maps[1].setSMSnapId(21);
             maps[1].setDataSetMemberId(2);
             return f.mapSnapDataSetMembers(maps, t);
         },
         0, "INSERT OR IGNORE INTO SMSnapDataSetMemberMap", 2, -1, "injected",
         "SELECT COUNT(*) FROM SMSnapDataSetMemberMap", "4", true},
        {"external job records written, the second fails", "",
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             // Starts from an empty table. The two records differ only in external job id, and a
             // failure of the second procedure call leaves no job row at all.
             return f.updateDFMJobInfo({dfmJob("j1"), dfmJob("j2")}, t);
         },
         0, "EXEC MM_SMAuxCopyUpdateDFM", 2, -1, "injected", "SELECT COUNT(*) FROM SMDFMJob", "0", true},
        {"retry counts raised, a volume fails", kVolumes,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             SMVolSnapInfo set = volumes();
             // The fault fails the second volume update. Volume 7's raised count 3→4 is kept,
             // volume 8 stays 4 and volume 9 stays 5, giving "4,4,5".
             return f.increaseRetryCount(&set, t);
         },
         0, "UPDATE \"SMVolume\"", 2, 259, "Failed to increase retryCount for SMVolumeId[8]",
         "SELECT group_concat(RetryCount) FROM (SELECT RetryCount FROM SMVolume ORDER BY SMVolumeId)", "4,4,5", false},
        {"prune flags set, a volume fails", kVolumes,
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             SMVolSnapInfo set = volumes();
             // The answer "1,6,2" shows only volume 7 set to 1. The failure names volume 9, so
             // here the second matching update is volume 9's.
             return f.updatePruneFlags(&set, 1, t);
         },
         0, "UPDATE \"SMVolume\"", 2, 259, "Failed to update PruneFlags to [1] for SMVolumeId[9]",
         "SELECT group_concat(PruneFlags) FROM (SELECT PruneFlags FROM SMVolume ORDER BY SMVolumeId)", "1,6,2", false},
        {"replica groups reserved, the reservation fails part-way",
         "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (5, 1, 'c5');"
         "INSERT INTO SMControlHost (ControlHostId, SMArrayId) VALUES (3, 'a3'), (4, 'a4');",
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             SMArrayReplicaInfo r = reservation();
             // A return of 1 means the call ran, and the outcome is then the request's own error
             // code (0 done, kPruneUnitFault failed). Any other return becomes -1. The answer
             // "0|0|0" shows no entity, group or map row stays.
             return f.updateReplicaGroupInfo(r, t) == 1 ? r.getErrorCode() : -1;
         },
         0, "INSERT OR IGNORE INTO SMReplicaGroupMap", 2, kPruneUnitFault, "injected",
         "SELECT (SELECT COUNT(*) FROM SMReplicaEntities) || '|' || (SELECT COUNT(*) FROM SMReplicaGroup) || '|' || "
         "(SELECT COUNT(*) FROM SMReplicaGroupMap)",
         "0|0|0", true},
        {"VM disks detached, the procedure fails part-way",
         "INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID) VALUES (11, 1, 'vm-1'), (12, 1, 'vm-1');",
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             SMAppAwareSnapInfo info;
             info.setMountVMGuid("vm-1");
             info.setParetIndexAFId(5);
             info.addChildAFId(11);
             info.addChildAFId(12);
             info.setFlags(3);
             // The fixture links archive files 11 and 12 to vm-1 and the request names both. The
             // answer "vm-1,vm-1" shows the first file's update is undone when the second fails.
             return f.processDetachVMDisk(info, t);
         },
         0, "UPDATE ArchVSAAppAFLink", 2, -1, "injected",
         "SELECT group_concat(mountVMGUID) FROM (SELECT mountVMGUID FROM ArchVSAAppAFLink ORDER BY archFileId)",
         "vm-1,vm-1", true},
        {"client of a job recorded, the insert fails", "",
         [](ZQMMDBSnapInfo& f, DBtran* t) { return f.addClientToJMMiscTable(2, 70, 9, t); }, 1,
         "INSERT INTO \"JMMisc\"", 1, 0, "Failed to insert a database row in table [JMMisc]",
         "SELECT COUNT(*) FROM JMMisc WHERE jobId = 70", "0", true},
        {"active snaps read",
         "INSERT INTO SMActiveSnap (SMSnapId, ArrayName, SourceDevice, TargetDevice) VALUES "
         "(1, 'a', 's1', 't');",
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             SMActiveSnapInfoMsg msg = activeSnaps(1);
             // Reads through op type 1. The outcome is 1 on success and 0 on failure, and nothing
             // is written.
             return f.getActiveSnaps(msg, 0, t);
         },
         1, "zq_SMActiveSnapOperation", 1, 0, "Failed to Get Active Snaps", nullptr, nullptr, true},
        {"active snaps set, the procedure fails part-way", "",
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             SMActiveSnapInfoMsg msg = activeSnaps(3);
             // Starts from an empty table. A failure at the second insert leaves no row with a
             // positive ActiveSnapId.
             return f.setActiveSnaps(msg, 0, t);
         },
         1, "INSERT INTO SMActiveSnap", 2, 0, "Failed to set active snaps",
         "SELECT COUNT(*) FROM SMActiveSnap WHERE ActiveSnapId > 0", "0", true},
        {"active snaps deleted, the procedure fails part-way",
         "INSERT INTO SMActiveSnap (SMSnapId, ArrayName, SourceDevice, TargetDevice) VALUES (1, 'a', 's1', 't'), "
         "(2, 'a', 's2', 't');",
         [](ZQMMDBSnapInfo& f, DBtran* t) {
             SMActiveSnapInfoMsg msg = activeSnaps(5);
             // The fixture holds snaps 1 and 2. A failure at the second delete leaves both, so the
             // first delete is undone.
             return f.deleteActiveSnaps(msg, 0, t);
         },
         1, "DELETE FROM SMActiveSnap", 2, 0, "Failed to delete active snaps",
         "SELECT COUNT(*) FROM SMActiveSnap WHERE ActiveSnapId > 0", "2", true},
        {"array aliases merged in the thread's transaction, the write fails",
         "INSERT INTO SMControlHost (ControlHostId, SMHostName, SMArrayId) VALUES (5, 'array5', 'arr5');",
         [](ZQMMDBSnapInfo& f, DBtran*) {
             // The caller's transaction is ignored: the aliases are written in the thread's
             // transaction. The first metadata insert fails with 259 and leaves the table empty.
             SMControlHostInfo record;
             record.setControlHostId(5);
             record.setSMArrayId("arr5");
             return f.updateArrayAliases({"x", "y"}, record);
         },
         0, "INSERT INTO \"SMMetaData\"", 1, 259, "injected", "SELECT COUNT(*) FROM SMMetaData", "0", true},
        {"snapshots created for paths in the thread's transaction, the second fails",
         "INSERT INTO SMSnapShotEngine (SnapShotEngineId, SnapEngineName) VALUES (7, 'engine');"
         "INSERT INTO SMControlHost (ControlHostId, SnapShotEngineId, SMArrayId) VALUES (5, 7, 'ARR-5');",
         [](ZQMMDBSnapInfo& f, DBtran*) { return createSnapShots(f); }, 0, "SnapShotName", 2, -1, "injected",
         "SELECT COUNT(*) FROM SMSnapShot WHERE SnapShotId > 0", "0", true},
        {"dangling entries removed, the procedure fails part-way",
         "INSERT INTO SMVolume (SMVolumeId) VALUES (1); INSERT INTO SMSnap (SMSnapId) VALUES (11);"
         "INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId) VALUES (101, 1, 11), (102, 2, 11);"
         "INSERT INTO SMMetaData (MetaDataId, RefType, RefId) VALUES (902, 1, 2);",
         [](ZQMMDBSnapInfo& f, DBtran* t) { return f.cleanupDanglingSnapEntries(t); }, 0,
         "INSERT OR REPLACE INTO SMMetaDataDeleted", 1, -1, "injected",
         "SELECT (SELECT COUNT(*) FROM SMVolSnapMap) || '|' || (SELECT COUNT(*) FROM SMVolSnapMapDeleted)", "2|0",
         true},
        {"snapshot history pruned, the procedure fails part-way",
         "INSERT INTO SMVolSnapMapDeleted (HistoryTime, SMVolSnapMapId) VALUES ('2001-01-01 00:00:00', 101);"
         "INSERT INTO SMMetaDataDeleted (HistoryTime, MetaDataId) VALUES ('2001-01-01 00:00:00', 901);"
         "INSERT INTO SMSnapDeleted (HistoryTime, SMSnapId) VALUES ('2001-01-01 00:00:00', 11);",
         [](ZQMMDBSnapInfo& f, DBtran* t) { return f.pruneSnapHistoryTables(t); }, 0, "DELETE FROM SMSnapDeleted", 1,
         kPruneUnitFault, "injected",
         "SELECT (SELECT COUNT(*) FROM SMVolSnapMapDeleted) || '|' || (SELECT COUNT(*) FROM SMMetaDataDeleted)", "1|1",
         true},
    };
}
