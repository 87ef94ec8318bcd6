// Every procedure and cursor that writes, swept: on a database with rows in
// every table each routine runs once; those that change the database are run
// again with each of their statements failing in turn (the layer's own, the
// statements of their SQL bodies and those their C++ routines run), and a
// call that fails must leave the database exactly as it was. Every routine
// whose statements may write (a statement that writes, or a call of a routine
// registered as one that writes) must change the filled database, so that
// none escapes the sweep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RoutineRuns.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbBackend.h"
#include "db/ZqTableFunction.h"
#include "support/ZqFaultSweep.h"

namespace {

// A provisioning request of client 1 and user 1 for one LUN.
std::string sprovRequest(int flags, int lunId, int volumeId)
{
    // Splices flags, lunId and volumeId into one request as decimal text; sprovRequest(0, 9, 9),
    // for example, names LUN 9 and array volume 9, the same volume id that kSweepFill inserts into
    // SProvArrayVolume.
    return "<MMSProvInfo><request><MMSProvRequest operationType=\"0\"><options><MMSProvRequestOptions "
           "requestId=\"req-1\" jobId=\"1\" flags=\"" +
        std::to_string(flags) +
        "\"><user><UserEntity userId=\"1\"/></user></MMSProvRequestOptions></options><client><ClientEntity "
        "clientId=\"1\"/></client></MMSProvRequest></request><LUNs><MMSProvLUNInfo LUNId=\"" +
        std::to_string(lunId) + "\" arrayVolumeId=\"" + std::to_string(volumeId) +
        "\" storagePoolId=\"1\" arrayNum=\"1\" status=\"0\"/></LUNs></MMSProvInfo>";
}

// Inputs that make a routine write on the filled database where the walk's
// inputs do not.
const std::map<std::string, std::vector<std::string>> kWriteInputs = {
    {"ArchCopyStartNewSIDBStore", {"1", "1", "1"}},
    {"ArchDeleteSnapArchiveFiles",
     {"<archDeleteSnapArchiveFiles><SMVolumeId>1</SMVolumeId></archDeleteSnapArchiveFiles>"}},
    {"ArchPruneSnapArchiveFiles",
     {"<archPruneSnapArchiveFiles><SMVolumeId>1</SMVolumeId></archPruneSnapArchiveFiles>"}},
    {"MMInsertAFileIdsForSIDBKeyPruning", {"9", "1", "1"}},
    {"MMS2ConfigureSIDBStoreAndSubStoreInfo",
     {"<EVGui_ParallelDedupConfigReq kelVaneId=\"1\" operation=\"77\" option=\"16\"><store><EVGui_IdxSIDBStore "
      "storeId=\"1\" kelVaneId=\"1\"/></store><config><EVGui_ParallelDedupConfig kelVaneId=\"1\"><mediaAgents>"
      "<EVGui_SIDBMAInfo><mediaAgent><EVGui_IdName id=\"1\"/></mediaAgent><subStores><EVGui_SubStoreInfo>"
      "<accessPath><EVGui_IdxAccessPath hostClientId=\"1\" path=\"/ddb/new\"/></accessPath></EVGui_SubStoreInfo>"
      "</subStores></EVGui_SIDBMAInfo></mediaAgents></EVGui_ParallelDedupConfig></config>"
      "</EVGui_ParallelDedupConfigReq>",
      "0"}},
    {"MMS2UpdateIndexCacheForInstall", {"1", "/new/cache", "user9", "secret9"}},
    {"MM_SMActiveSnapOperation",
     {"3",
      "<MM_SMActiveSnapOperation><ActiveSnapList><ActiveSnap SMSnapId=\"1\" ArrayName=\"a9\" SourceDevice=\"/s\" "
      "TargetDevice=\"/t\" Status=\"0\" Flags=\"0\"/></ActiveSnapList></MM_SMActiveSnapOperation>",
      "0", ""}},
    {"MM_SMAddEntityMap",
     {"<MM_SMAddEntityMap MappingType=\"10\"><Mapping ParentEntityId=\"1\" ChildEntityId=\"601\"/></MM_SMAddEntityMap>",
      "0"}},
    {"MM_SMAddMissingParentForSnapReplica",
     {"<MM_SMAddMissingParentForSnapReplica><CopyId>1</CopyId><smsnapid>1</smsnapid>"
      "</MM_SMAddMissingParentForSnapReplica>"}},
    {"MM_SMAddReplicaChildForInlineSnap",
     {"<MM_SMAddReplicaChildForInlineSnap><ReplicaCopyId>2</ReplicaCopyId><SMVolumeId>1</SMVolumeId>"
      "</MM_SMAddReplicaChildForInlineSnap>"}},
    {"MM_SMAddSnapAction",
     {"<MM_SMAddSnapAction><JobId>9</JobId><SnapOpType>1</SnapOpType><HostId>1</HostId><RequestId>1</RequestId>"
      "<SnapList><SMSnap SMSnapId=\"1\" Status=\"0\"/><SMSnap SMSnapId=\"2\" Status=\"0\"/></SnapList>"
      "</MM_SMAddSnapAction>",
      "0"}},
    {"MM_SMDeleteSnapAction",
     {"<MM_SMDeleteSnapAction><JobId>1</JobId><SnapOpType>1</SnapOpType><HostId>1</HostId><RequestId>1</RequestId>"
      "<SnapList><SMSnap SMSnapId=\"1\" Status=\"1\"/><SMSnap SMSnapId=\"2\" Status=\"0\"/></SnapList>"
      "</MM_SMDeleteSnapAction>",
      "0"}},
    {"MM_SMAddSnapToDatasetMap",
     {"<MM_SMAddSnapToDatasetMap><SnapToDatasetMap><SMSnapId>1</SMSnapId><ExtDataSetId>new</ExtDataSetId>"
      "</SnapToDatasetMap><SnapToDatasetMap><SMSnapId>2</SMSnapId><ExtDataSetId>new</ExtDataSetId>"
      "</SnapToDatasetMap></MM_SMAddSnapToDatasetMap>",
      "0", ""}},
    {"MM_SMAuxCopyCleanup",
     {"<MM_SMAuxCopyCleanup><ArchFileList><ArchFileCopy ArchFileId=\"1\" KelVaneId=\"1\" CopyId=\"1\"/>"
      "<ArchFileCopy ArchFileId=\"2\" KelVaneId=\"2\" CopyId=\"2\"/></ArchFileList></MM_SMAuxCopyCleanup>",
      "0", ""}},
    {"MM_SMAuxCopyCloseAF", {"1", "1", "2"}},
    {"MM_SMAuxCopyUpdateExt",
     {"<MM_SMAuxCopyUpdateExt><AuxCopyJobId>9</AuxCopyJobId><SMSnapId>1</SMSnapId><ExtBackupVersionSID>x"
      "</ExtBackupVersionSID><ExtBackupInstanceSID>x</ExtBackupInstanceSID><ExtJobSID>x</ExtJobSID><DataSetSID>x"
      "</DataSetSID></MM_SMAuxCopyUpdateExt>",
      "0", ""}},
    {"MM_SMExtendSnapMountRsrv",
     {"<ISVolMountRsrvList MountJobId=\"1\" ExpiryIntervalTime=\"5\"><VolToExtend SMVolumeId=\"1\" "
      "MountVolumeId=\"1\"/></ISVolMountRsrvList>",
      "0"}},
    {"MM_SMProcessDetachVMDisk",
     {"<MM_SMProcessDetachVMDisk><MountVMGuid>v1</MountVMGuid><ParetIndexAFId>1</ParetIndexAFId><ChildAFId>1"
      "</ChildAFId><ChildAFId>2</ChildAFId><Flags>0</Flags></MM_SMProcessDetachVMDisk>",
      "0", ""}},
    {"MM_SMSetArchFileReplicationStatus",
     {"<MM_SMSetArchFileReplicationStatus><JobId>1</JobId><SMSnapId>1</SMSnapId></MM_SMSetArchFileReplicationStatus>",
      "0", ""}},
    {"MM_SMSetSMSnapIndexMA",
     {"<MM_SMSetSMSnapIndexMAReq><JobIndexMAPair jobId=\"9\" kelVaneId=\"1\" snapIndexMAClientId=\"1\" flags=\"0\"/>"
      "<JobIndexMAPair jobId=\"1\" kelVaneId=\"1\" snapIndexMAClientId=\"2\" "
      "flags=\"0\"/></MM_SMSetSMSnapIndexMAReq>"}},
    {"MM_SMUpdateArrayClientId",
     {"<MM_SMUpdateArrayClientId><Array ArrayNum=\"1\" ClientId=\"2\"/><Array ArrayNum=\"2\" ClientId=\"3\"/>"
      "</MM_SMUpdateArrayClientId>",
      "0"}},
    {"MM_SMUpdateDSReplicationInfo",
     {"<MM_SMUpdateDSReplicationInfo><JobId>1</JobId><CopyId>1</CopyId></MM_SMUpdateDSReplicationInfo>", "0"}},
    {"MM_SMUpdateMAStats",
     {"<MM_SMUpdateMAStats><OpType>9</OpType><HostId>1</HostId><ActionFlags>0</ActionFlags></MM_SMUpdateMAStats>", "0",
      ""}},
    {"MM_SMUpdateMountStatusTime", {"<MM_SMUpdateSMVolumeTable><Id>1</Id><Id>2</Id></MM_SMUpdateSMVolumeTable>"}},
    {"MM_SMUpdateReconStatus",
     {"<MM_SMUpdateReconStatus><OpType>2</OpType><SnapShotEngineId>1</SnapShotEngineId><ControlHostId>1"
      "</ControlHostId><ReconJobId>9</ReconJobId><ReconHostId>1</ReconHostId><FirstSMSnapId>1</FirstSMSnapId>"
      "<LastSMSnapId>2</LastSMSnapId><TotalSnaps>2</TotalSnaps><InvalidSnaps>0</InvalidSnaps>"
      "</MM_SMUpdateReconStatus>"}},
    {"MM_SMUpdateSCSIDetails",
     {"<MM_SMUpdateSCSIDetails TgtClientd=\"1\" InitiatorClientId=\"1\"><MountSnap SMMountSnapId=\"1\" Target=\"t9\" "
      "LunNum=\"9\" LunSerialNum=\"s9\" InitiatorIQN=\"i9\"/><MountSnap SMMountSnapId=\"2\" Target=\"t8\" "
      "LunNum=\"8\" LunSerialNum=\"s8\" InitiatorIQN=\"i8\"/></MM_SMUpdateSCSIDetails>",
      "0"}},
    {"MM_SMUpdateSMVolumeTable",
     {"<MM_SMUpdateSMVolumeTable><Flags>3</Flags><MountStatus>90</MountStatus><Id>1</Id><Id>2</Id>"
      "</MM_SMUpdateSMVolumeTable>"}},
    {"MM_SMUpdateVolSnapsSMT",
     {"<MM_SMUpdateVolSnapsSMT><SMVolume SMVolumeId=\"1\" MountStatus=\"59\"/><SMSnap SMSnapId=\"1\" "
      "SnapStatus=\"20\"/></MM_SMUpdateVolSnapsSMT>"}},
    {"MM_SMUpdateVolumeProgress",
     {"<MM_SMUpdateVolumeProgress><ISSnapOpStat ReqId=\"9\" WorkerProcessId=\"9\" WorkerThreadId=\"9\"><Volume "
      "SMVolumeId=\"1\" MountVolumeId=\"1\"/><Volume SMVolumeId=\"2\" MountVolumeId=\"2\"/></ISSnapOpStat>"
      "</MM_SMUpdateVolumeProgress>",
      "0"}},
    // Copy 4 is gone; its storage service is left.
    {"ArchGroupCopyDelete", {"0", "4", "0", "0"}},
    {"MM_SMAddDFMDataSetMembers",
     {"<MM_SMAddDFMDataSetMembers><DataSetMember><Id>0</Id><ControlHostId>1</ControlHostId><AppId>1</AppId>"
      "<DataSetId>1</DataSetId><DataSetMemberId>0</DataSetMemberId><ExtDataSetId>v1</ExtDataSetId>"
      "<ExtDataSetMemberId>new</ExtDataSetMemberId><ExtDataSetMemberName>n</ExtDataSetMemberName><Flags>0</Flags>"
      "</DataSetMember></MM_SMAddDFMDataSetMembers>",
      "0", ""}},
    {"MM_SMAddSnapDataSetMemberMap",
     {"<MM_SMAddSnapDataSetMemberMap><SnapDataSetMemberMap><SMSnapId>1</SMSnapId><DataSetMemberId>2"
      "</DataSetMemberId></SnapDataSetMemberMap></MM_SMAddSnapDataSetMemberMap>",
      "0", ""}},
    {"MM_SMReserveReplicaGroups",
     {"<MM_SMReserveReplicaGroups><CopyId>1</CopyId><AppId>1</AppId><ReplicaGroup><ReplicaGroupId>1"
      "</ReplicaGroupId><SrcEntityId>1</SrcEntityId><TgtEntityId>2</TgtEntityId><GroupId>g9</GroupId><GroupName>n"
      "</GroupName><GroupType>0</GroupType><Flags>0</Flags></ReplicaGroup><ReplicaEntity><ReplicaEntityId>1"
      "</ReplicaEntityId><ArrayNum>1</ArrayNum><EntityType>1</EntityType><EntityId>e9</EntityId><EntityName>n"
      "</EntityName><Flags>0</Flags></ReplicaEntity><ReplicaEntity><ReplicaEntityId>2</ReplicaEntityId><ArrayNum>1"
      "</ArrayNum><EntityType>1</EntityType><EntityId>e8</EntityId><EntityName>n</EntityName><Flags>0</Flags>"
      "</ReplicaEntity></MM_SMReserveReplicaGroups>"}},
    {"MM_SMSnapToReplGroupAssoc",
     {"<MM_SMSnapToReplGroupAssoc><CopyId>2</CopyId><AppId>2</AppId><Assoc replicaGroupId=\"1\" snapId=\"1\"/>"
      "<Assoc replicaGroupId=\"2\" snapId=\"1\"/></MM_SMSnapToReplGroupAssoc>"}},
    {"SProv_CleanupOperation", {sprovRequest(0, 9, 9), "0", ""}},
    {"SProv_PreProcessSProvMapOperation", {sprovRequest(0, 1, 1), "0", ""}},
    {"SProv_PreProcessSProvMapOperationKorvid", {sprovRequest(9, 1, 1), "0", ""}},
    {"SProv_UpdateKorvidSProvInfo", {sprovRequest(0, 1, 1), "0", ""}},
    {"Sprov_UpdateSProvInfo", {sprovRequest(0, 1, 1), "0", ""}},
};

// After the filled database's rows: what makes those inputs write.
const char* const kSweepFill[] = {
    // Store 1 not sealed (a partition is added to it, or it is sealed).
    "UPDATE IdxSIDBStore SET SealedTime = 0 WHERE SIDBStoreId = 1",
    // Volume 1 neither mounted nor aged (it is aged or deleted).
    "UPDATE SMMountVolume SET MountStatus = 0 WHERE SMVolumeId = 1",
    "UPDATE SMVolume SET PruneFlags = 0 WHERE SMVolumeId = 1",
    // Archive-file copies open and not replicated.
    "UPDATE archFileCopy SET isClosed = 0, replStatus = 0",
    // Snaps without replica parents.
    "DELETE FROM SMSnapReplicaParent",
    // A second snap on volume 1's map, from the same job and path.
    "INSERT INTO SMVolSnapMap (SMVolumeId, SMSnapId) VALUES (1, 2)",
    // A dangling map (its snap is gone).
    "INSERT INTO SMVolSnapMap (SMVolumeId, SMSnapId) VALUES (3, 99)",
    // History rows older than the history keeps.
    "UPDATE SMVolumeDeleted SET HistoryTime = '2000-01-01 00:00:00'",
    "UPDATE SMSnapDeleted SET HistoryTime = '2000-01-01 00:00:00'",
    "UPDATE SMVolSnapMapDeleted SET HistoryTime = '2000-01-01 00:00:00'",
    "UPDATE SMMetaDataDeleted SET HistoryTime = '2000-01-01 00:00:00'",
    // An array volume no LUN uses.
    "INSERT INTO SProvArrayVolume (VolumeId, StoragePoolId, ArrayNum, Name) VALUES (9, 1, 1, 'vol9')",
};

// Returns a pointer into kWriteInputs, which stays valid because the map is a constant that is
// never changed, or nullptr when the routine has no entry. With nullptr, runRoutine falls back to
// routineInputs() and then to its defaults.
const std::vector<std::string>* writeInputs(const ZqCatalogEntry& e)
{
    const auto found = kWriteInputs.find(e.name);
    return found == kWriteInputs.end() ? nullptr : &found->second;
}

// Whether any statement of the routine may write, decided as the layer
// decides it.
bool mayWrite(const ZqCatalogEntry& e, zqdb::BackendConn& conn)
{
    // Entries whose headerType is 3 are judged by their sqliteQuery text. Every other entry
    // routines() yields (headerType 2) is judged by its routine body.
    const std::string text = e.headerType == 3 ? e.sqliteQuery : e.routineBody;
    std::vector<std::string> parts;
    // A failed split is recorded as a test failure under the routine's name, but the loop still
    // goes on over whatever parts came out.
    EXPECT_EQ(0, conn.split(text, parts)) << e.name;
    for (const std::string& part : parts) {
        std::unique_ptr<zqdb::BackendStmt> st;
        // Counting a statement that cannot be prepared as a write errs toward "may write". The
        // test below then demands that such a routine change the filled database, through
        // kWriteInputs if needed.
        if (conn.prepare(part, st) != 0)
            return true; // uses what an earlier statement makes
        // readOnly() is the backend's own verdict on the prepared statement. callsWritingRoutine
        // also catches a statement that looks read-only but calls a routine registered as one that
        // writes.
        if (!st->readOnly() || zqdb::callsWritingRoutine(part))
            return true;
    }
    // Reached only when every part prepared and none may write. Text that splits into no parts at
    // all also lands here.
    return false;
}

// For each routine, the order is: judge whether it may write, reload the filled copy, run it once
// and compare contents. Only if it changed something are its statements failed one by one.
TEST(RoutineFaultSweep, AFailedCallOfARoutineThatWritesLeavesNothing)
{
    // The filled database, made once.
    char dir[] = "/tmp/zqdb-sweep-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX of dir in place. If it fails, the ASSERT ends the test
    // before anything has been created that would need removing.
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string filled = std::string(dir) + "/filled.sqlite";
    // The filled database is built once and saved to a file. Each routine, and each faulted run,
    // then starts from that same file instead of refilling every table.
    std::unique_ptr<ZqTestDatabase> db(new ZqTestDatabase);
    fillEveryTable(*db);
    for (const char* change : kSweepFill)
        db->exec(change);
    db->saveCopy(filled);

    std::unique_ptr<zqdb::BackendConn> conn;
    std::string openError;
    // This connection to the saved copy is used only by mayWrite, to split and prepare statements.
    // Routines are run through db.
    ASSERT_EQ(0, zqdb::openBackend(filled, false, zqdb::OpenOptions(), conn, openError)) << openError;

    int swept = 0;
    int runs = 0;
    for (const ZqCatalogEntry* e : routines()) {
        SCOPED_TRACE(e->name);
        // The write judgment is made before loadCopy. It reads only statement text and prepares
        // statements, so it does not depend on the rows.
        const bool declared = mayWrite(*e, *conn);
        // Reloading before every routine keeps one routine's writes from changing what the next
        // one sees. The comparison at 245 relies on this fresh start.
        db->loadCopy(filled);
        // The whole database's contents as one string. Any changed, added or removed row makes the
        // later snapshot differ.
        const std::string before = db->contents();
        std::string error;
        // ASSERT stops the whole test at the first routine whose ordinary run fails. The sweep is
        // meaningful only if the unfaulted call succeeds.
        ASSERT_GE(runRoutine(*e, error, writeInputs(*e)), 0) << error;
        const bool wrote = db->contents() != before;
        // Both directions are checked. A routine judged able to write must change the filled
        // database, so none is skipped by the sweep. One judged read-only must leave it unchanged.
        EXPECT_EQ(declared, wrote) << (declared ? "its statements may write, but it changed nothing: give it inputs "
                                                  "that make it write (kWriteInputs)"
                                                : "it changed the database, though none of its statements may write");
        // Routines that left the database unchanged get no fault sweep.
        if (!wrote)
            continue;
        ++swept;
        // The reset callback reloads the filled copy before each run, and the run callback maps
        // runRoutine's row count to 0 and its -1 to -1. The returned number, printed below as
        // statements, is added to runs.
        runs += zqSweepFaults(
            db, "", [&] { db->loadCopy(filled); },
            [&] {
                // Clearing the error first keeps a message from an earlier run from satisfying the
                // check in the callback below.
                error.clear();
                // Any row count, zero included, counts as success.
                return runRoutine(*e, error, writeInputs(*e)) >= 0 ? 0 : -1;
            },
            [&](const ZqSweepRun& run) {
                // Only failed runs are checked here, and only for a non-empty error text.
                if (run.result != 0) {
                    EXPECT_FALSE(error.empty()) << "a failed call leaves its error text";
                }
            });
    }
    // The counts are printed so the sweep's coverage can be read in the test output.
    std::printf("routines that write, swept: %d (%d statements)\n", swept, runs);
    // Guards against a vacuous pass in which no routine wrote and so nothing was swept.
    EXPECT_GT(swept, 0);

    // The connection and the database are released first so their files are closed before being
    // unlinked. The -wal and -shm names are SQLite's write-ahead-log side files, which may or may
    // not exist.
    conn.reset();
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        unlink((filled + suffix).c_str());
    // rmdir removes only an empty directory, so it depends on all three unlinks above having
    // removed their files.
    rmdir(dir);
}

} // namespace
