// Calls of the set operations that succeed leave the error holder whole: as
// an earlier failure left it, or clean where the operation clears it when it
// starts (the whole-set add, delete and update, the host volume sizes). Each
// runs over real rows and the real procedure bodies, on a new facade and on
// one that failed before.
#include "SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/SMArray.h"
#include "Db/Platform/SMMetaData.h"
#include "Db/Proc/MM_SMGetVolSnaps.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "sys/FXLocks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

using SnapSuccess = ZqSuccessCase<ZQMMDBSnapInfo>;
// Used as a case's third field to mark an operation that clears the holder when it starts. After
// such a success, even on a facade that failed before, the holder is expected clean. Cases without
// it expect the earlier failure to be kept as it was.
constexpr ZqAfterSuccess kSnapCleared = ZqAfterSuccess::Cleared;

// SetUp stores one whole set through the facade and keeps the ids the database gave it. The cases
// capture this fixture and read those ids only when they run, so they always see the values SetUp
// recorded.
class SnapSetSuccessesTest : public ZqDbTest {
protected:
    // Job 70 (operation type 1): volume A (archive file 501) on snaps S1
    // (LUN 1) and S2, volume B (502) on S1, all of engine 9 and array 3;
    // metadata of A (on its map to S1), of S1 and of array 3. A managed snap
    // limit of 5.
    void SetUp() override
    {
        // The base SetUp has to run first, because every insert below goes through db.
        ZqDbTest::SetUp();
        // opType starts at 1. Two cases later change job 70's opType (to 59 and to 13) inside
        // their own bodies before they call the facade.
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 1)");
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}, {"SnapEngineName", "'engine nine'"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}, {"SMHostName", "'array3'"}});
        // The host volume sizes case expects a total of 3000, which comes from this row. S1 points
        // at LUN 1, while S2 gets LUN 0, which has no SMLUN row.
        db->insert("SMLUN", {{"Id", "1"}, {"TotalSpaceBytes", "3000"}, {"UsedSpaceBytes", "1000"}});
        // checkManagedSnap must report a limit of exactly 5, and this row is where that value
        // comes from.
        db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MANAGED_SNAP_LIMIT', 5)");
        ZQMMDBSnapInfo facade;
        // This metadata refers to control host 3 rather than to a set member. The "metadata of a
        // reference" case reads it back by ref id 3 and expects one row.
        SMMetaDataInfo ofArray = newMetaData(-1, 129, SM_REF_CONTROL_HOST, 3, "of array 3");
        // A failed ASSERT here leaves SetUp early, so no case runs against a half-filled database.
        ASSERT_EQ(0, facade.addXDRInfoToDB(ofArray, nullptr)) << facade.m_errorString;

        // Inside the set, members point at each other by negative ids (-1 and -2 for volumes, -11
        // and -12 for snaps, -21 and -22 for metadata). The lines after the add read the stored
        // ids back out of this same set.
        SMVolSnapInfo set;
        set.setJobId(70);
        for (int id : {-1, -2}) {
            SMVolumeInfo v = newVolume(id);
            // The two archive file ids are what tell volume A (501) apart from volume B (502).
            v.setArchFileId(id == -1 ? 501 : 502);
            v.setCopyId(5);
            v.setKelVaneId(2);
            set.addVolume(v);
        }
        for (int id : {-11, -12}) {
            SMSnapInfo s = newSnap(id);
            s.setSnapShotEngineId(9);
            s.setControlHostId(3);
            // S1 sits on LUN 1 and S2 on LUN 0.
            s.setLunId(id == -11 ? 1 : 0);
            set.addSnap(s);
        }
        // This metadata's reference -1 is volume A, so it is stored against A. The reads by
        // reference and by job copy each expect to find just this one row, "of A".
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        set.addMetaData(newMetaData(-22, 6, SM_REF_SNAP, -11, "of S1"));
        // The third argument attaches metadata -21 to the A–S1 map. Because this map is added
        // first, volSnapMaps().front() below is the A–S1 map.
        set.addVolSnapMap(newMap(-1, -11, -21));
        // B is mapped only to S1, while A is mapped to both S1 and S2.
        set.addVolSnapMap(newMap(-2, -11));
        set.addVolSnapMap(newMap(-1, -12));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr)) << facade.m_errorString;
        // This copy is taken after the add, so it carries the stored ids. The whole-set and
        // builder cases each work on their own copy of it.
        stored = set;
        // front() and back() follow the order of the add calls, so A is volume -1, B is volume -2,
        // S1 is snap -11 and S2 is snap -12.
        A = set.volumes().front().getSMVolumeId();
        B = set.volumes().back().getSMVolumeId();
        S1 = set.snaps().front().getSMSnapId();
        S2 = set.snaps().back().getSMSnapId();
        mdA = set.metaData().front().getMetaDataId();
        mapA = set.volSnapMaps().front().getSMVolSnapMapId();
    }

    // The snaps of job 70, as a service asks for them.
    static SMVolSnapInfo jobSet()
    {
        // Both the job id and the snap job id are set to 70. The plain, optimised and tool reads
        // each expect to get back the 2 volumes of SetUp from this set.
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setSnapJobId(70);
        return set;
    }

    // A validation's set of job 90 on host 21 over the given stored volumes
    // and what they are mapped to.
    SMVolSnapInfo validationSet(const std::vector<int>& volumeIds) const
    {
        // This set belongs to job 90 and names each volume only by its stored id, with mount host
        // 21 and source client 5. Every volume is mapped to S1, and the map is marked
        // MMSM_DBOP_STORED rather than added.
        SMVolSnapInfo set;
        set.setJobId(90);
        for (int id : volumeIds) {
            SMVolumeInfo v;
            v.setSMVolumeId(id);
            v.setMountHostId(21);
            v.setSourceClientId(5);
            set.addVolume(v);
            set.addVolSnapMap(newMap(id, S1, 0, MMSM_DBOP_STORED));
        }
        // The snap carries nothing but S1's stored id.
        SMSnapInfo s;
        s.setSMSnapId(S1);
        set.addSnap(s);
        return set;
    }

    // A validation of validationSet({A}) by one of the five.
    std::function<int(ZQMMDBSnapInfo&)> validation(int (ZQMMDBSnapInfo::*validate)(SMVolSnapInfo&, DBtran*)) const
    {
        // The set is built inside the lambda, so it uses A as it stands after SetUp. Besides the
        // return code, the set's own status has to stay 0.
        return [this, validate](ZQMMDBSnapInfo& f) {
            SMVolSnapInfo set = validationSet({A});
            const int rc = (f.*validate)(set, nullptr);
            EXPECT_EQ(0, set.getStatus());
            return rc;
        };
    }

    // A request builder of the facade over the stored set; 0 when it wrote
    // a request.
    std::function<int(ZQMMDBSnapInfo&)> builder(int (ZQMMDBSnapInfo::*build)(SMVolSnapInfo&, std::string&)) const
    {
        // The case copies stored each time it runs, so whatever a builder changes in the set never
        // reaches another case.
        return [this, build](ZQMMDBSnapInfo& f) {
            SMVolSnapInfo set = stored;
            std::string text;
            const int rc = (f.*build)(set, text);
            // A return code of 0 is not enough on its own: the builder must also have written some
            // request text.
            EXPECT_FALSE(text.empty());
            return rc;
        };
    }

    // The tool's set: its request as transient metadata of type 96.
    static SMVolSnapInfo toolSet(const std::string& request, int flags)
    {
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setRetrieveValidFlags(flags);
        // The request travels as metadata of type 96 with ref type SM_REF_SET, id 0 and
        // MMSM_DBOP_TRANSIENT.
        set.addMetaData(newMetaData(0, 96, SM_REF_SET, 0, request, MMSM_DBOP_TRANSIENT));
        return set;
    }

    SMVolSnapInfo stored;
    int A = 0, B = 0, S1 = 0, S2 = 0, mdA = 0, mapA = 0;
};

TEST_F(SnapSetSuccessesTest, RecordsAndWholeSetsLeaveTheHolderWhole)
{
    // These are references into stored, captured by reference by the lambdas below. They stay
    // valid because stored outlives the zqExpectWholeAfterSuccesses call in this test body.
    const SMVolumeInfo& storedA = stored.volumes().front();
    const SMSnapInfo& storedS1 = stored.snaps().front();
    const SMMetaDataInfo& storedMdA = stored.metaData().front();
    const SMVolSnapMapInfo& storedMapA = stored.volSnapMaps().front();
    // Each case gives a name, a call on the facade, the return code expected from it and,
    // optionally, kSnapCleared.
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            // The facade's core and its conversions.
            {"a request kind of 0 to 6",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set;
                 std::string text;
                 // The request kind is 3, cast from an int, and the set is empty.
                 return f.buildInputXmlString(set, static_cast<MMSMVSXmlType>(3), text);
             },
             0},
            {"a settings switch read",
             [](ZQMMDBSnapInfo& f) { return f.isDBOptimizationEnabled(MMSM_REGKEY_GET_TRANS) ? 1 : 0; }, 0},
            {"a metadata record as a row",
             [](ZQMMDBSnapInfo& f) {
                 // The target row is created on the heap and freed when the case ends.
                 auto row = std::make_unique<SMMetaData_t>();
                 return f.copyXDRInfoToDB(*row, newMetaData(4, 6, SM_REF_VOLUME, 1, "a text"));
             },
             0},
            {"an array record with its Properties as a row",
             [](ZQMMDBSnapInfo& f) {
                 SMArrayInfo record;
                 record.setProperties("<Properties/>");
                 auto row = std::make_unique<SMArray_t>();
                 return f.copyXDRInfoToDB(*row, record);
             },
             0},
            // Single records.
            {"a metadata record added",
             [this](ZQMMDBSnapInfo& f) {
                 // Id -5 with type 7 refers to the stored volume A, not to a member of some set.
                 SMMetaDataInfo record = newMetaData(-5, 7, SM_REF_VOLUME, A, "new");
                 return f.addXDRInfoToDB(record, nullptr);
             },
             0},
            {"a volume added",
             [](ZQMMDBSnapInfo& f) {
                 SMVolumeInfo record = newVolume(-5);
                 return f.addXDRInfoToDB(record, nullptr);
             },
             0},
            {"a snap added",
             [](ZQMMDBSnapInfo& f) {
                 SMSnapInfo record = newSnap(-15);
                 std::string pairs;
                 // This overload of the snap add takes an extra string argument.
                 return f.addXDRInfoToDB(record, pairs, nullptr);
             },
             0},
            {"a map added",
             [this](ZQMMDBSnapInfo& f) {
                 // B–S2 is the one pairing SetUp did not map.
                 SMVolSnapMapInfo record = newMap(B, S2);
                 return f.addXDRInfoToDB(record, nullptr);
             },
             0},
            {"a metadata record updated",
             [&storedMdA](ZQMMDBSnapInfo& f) {
                 SMMetaDataInfo record = storedMdA;
                 record.setMetaData("of A, changed");
                 return f.updateXDRInfoToDB(record, nullptr);
             },
             0},
            {"a metadata record updated that has no row yet (added)",
             [this](ZQMMDBSnapInfo& f) {
                 // Id 987654 has no row yet even though the record is marked stored. The case name
                 // says the update then adds it.
                 SMMetaDataInfo record = newMetaData(987654, 7, SM_REF_VOLUME, A, "new", MMSM_DBOP_STORED);
                 return f.updateXDRInfoToDB(record, nullptr);
             },
             0},
            {"a volume updated",
             [&storedA](ZQMMDBSnapInfo& f) {
                 SMVolumeInfo record = storedA;
                 // Mount status 59 is the only field changed, so the update has a real difference
                 // to write.
                 record.setMountStatus(59);
                 return f.updateXDRInfoToDB(record, nullptr);
             },
             0},
            {"a snap updated",
             [&storedS1](ZQMMDBSnapInfo& f) {
                 SMSnapInfo record = storedS1;
                 record.setSnapStatus(7);
                 return f.updateXDRInfoToDB(record, nullptr);
             },
             0},
            {"a map updated",
             [&storedMapA](ZQMMDBSnapInfo& f) {
                 SMVolSnapMapInfo record = storedMapA;
                 // The map is written back exactly as it was stored.
                 return f.updateXDRInfoToDB(record, nullptr);
             },
             0},
            {"a metadata record deleted",
             [&storedMdA](ZQMMDBSnapInfo& f) {
                 SMMetaDataInfo record = storedMdA;
                 return f.deleteXDRInfoFromDB(record, nullptr);
             },
             0},
            {"a map deleted",
             [&storedMapA](ZQMMDBSnapInfo& f) {
                 SMVolSnapMapInfo record = storedMapA;
                 return f.deleteXDRInfoFromDB(record, nullptr);
             },
             0},
            {"a volume deleted",
             [this](ZQMMDBSnapInfo& f) {
                 // back() here is volume B, and in the next case it is snap S2.
                 SMVolumeInfo record = stored.volumes().back();
                 return f.deleteXDRInfoFromDB(record, nullptr);
             },
             0},
            {"a snap deleted",
             [this](ZQMMDBSnapInfo& f) {
                 SMSnapInfo record = stored.snaps().back();
                 return f.deleteXDRInfoFromDB(record, nullptr);
             },
             0},
            {"the metadata of a reference and type",
             [this](ZQMMDBSnapInfo& f) {
                 std::list<SMMetaDataInfo> list;
                 // Of the two metadata rows of type 6 added in SetUp, only "of A" refers to volume
                 // A.
                 const int rc = f.getMetaDataInfoByRefId(list, A, SM_REF_VOLUME, 6, nullptr);
                 EXPECT_EQ(1u, list.size());
                 return rc;
             },
             0},
            {"the metadata of a reference",
             [](ZQMMDBSnapInfo& f) {
                 std::list<SMMetaDataInfo> list;
                 const int rc = f.getMetaDataInfoByRefIdRefType(list, 3, SM_REF_CONTROL_HOST, nullptr);
                 EXPECT_EQ(1u, list.size());
                 return rc;
             },
             0},
            {"the metadata of a job's volumes of a copy",
             [](ZQMMDBSnapInfo& f) {
                 std::list<SMMetaDataInfo> list;
                 // Job 70's copy 5 holds volume metadata only on A, so exactly one row comes back.
                 const int rc = f.getMetaDataListByRefTypeJobIdCopyId(list, SM_REF_VOLUME, 70, 5, nullptr);
                 EXPECT_EQ(1u, list.size());
                 return rc;
             },
             0},
            {"the metadata of a mount job, none",
             [](ZQMMDBSnapInfo& f) {
                 std::list<SMMetaDataInfo> list;
                 // No mount job 80 rows exist in this fixture, so the case expects 0 together with
                 // an empty list.
                 return f.getMetaDataListByRefTypeMDTypeMountJobId(list, SM_REF_MOUNT_SNAP, 6, 80, nullptr);
             },
             0},
            // Whole sets: each clears the holder when it starts.
            {"a whole set added",
             [](ZQMMDBSnapInfo& f) {
                 // Job 71 is new, so this add does not collide with job 70's rows. Its map carries
                 // metadata -21 in the same way SetUp's A–S1 map does.
                 SMVolSnapInfo set;
                 set.setJobId(71);
                 set.addVolume(newVolume(-1, 71));
                 set.addSnap(newSnap(-11));
                 set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of the new volume"));
                 set.addVolSnapMap(newMap(-1, -11, -21));
                 return f.addXDRInfoToDB(set, nullptr);
             },
             0, kSnapCleared},
            {"a whole set added in hardware-only mode",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set;
                 // The set is empty apart from the hardware-only mode.
                 set.setOpMode(SM_OPMODE_HW_ONLY);
                 return f.addXDRInfoToDB(set, nullptr);
             },
             0, kSnapCleared},
            {"a whole set deleted",
             [this](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = stored;
                 return f.deleteXDRInfoFromDB(set, nullptr);
             },
             0, kSnapCleared},
            {"a whole set updated, a snap added",
             [this](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = stored;
                 // The set changes the first volume and the first snap and adds snap -7, which is
                 // mapped to A and has metadata of its own. All four true flags are passed.
                 set.volumeListBegin()->setMountStatus(59);
                 set.snapListBegin()->setSnapStatus(7);
                 set.addSnap(newSnap(-7));
                 set.addVolSnapMap(newMap(A, -7));
                 set.addMetaData(newMetaData(-31, 6, SM_REF_SNAP, -7, "of the new snap"));
                 return f.updateXDRInfoToDB(set, true, true, true, true, nullptr);
             },
             0, kSnapCleared},
            {"a whole set of a replicating job updated (the replication check asked)",
             [this](ZQMMDBSnapInfo& f) {
                 // Job 70 becomes opType 59. Application 12's data group 40 is tied to control
                 // host 3 with replication protocol type 2, and the set names application 12 and
                 // engine id 3, which leads the update into the replication check.
                 db->exec("UPDATE JMJobStats SET opType = 59 WHERE jobId = 70");
                 db->exec("INSERT INTO APP_Application (id, dataArchGrpID) VALUES (12, 40)");
                 db->exec("INSERT INTO ArchGroupControlHost (ArchGroupId, ControlHostId, SMReplicationProtocolType) "
                          "VALUES (40, 3, 2)");
                 SMVolSnapInfo set = stored;
                 set.setAppId(12);
                 set.setSnapShotEngineId(3);
                 set.snapListBegin()->setSnapStatus(7);
                 return f.updateXDRInfoToDB(set, true, true, true, true, nullptr);
             },
             0, kSnapCleared},
        },
        db.get());
}

TEST_F(SnapSetSuccessesTest, ReadsChecksAndValidationsLeaveTheHolderWhole)
{
    // Putting getpid() in the name keeps two test processes on one machine from sharing the same
    // named mutexes.
    const std::string lockName = "zq-set-successes-" + n(getpid());
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            // Set reads.
            {"the plain read",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 const int rc = f.getVolSnapInfoWithoutDbOpt(set, nullptr);
                 EXPECT_EQ(2, set.numOfVolume());
                 return rc;
             },
             0},
            {"the optimised read",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 const int rc = f.getVolSnapInfoDBOpt(set, nullptr);
                 EXPECT_EQ(2, set.numOfVolume());
                 return rc;
             },
             0},
            {"the read chosen, with the offline replication timeout",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 // According to the case name, flag 0x100000 requests the offline replication
                 // timeout.
                 set.setRetrieveValidFlags(0x100000);
                 return f.getVolSnapInfo(set, nullptr);
             },
             0},
            {"the read of an auxiliary copy job whose copy replicates (the replication check asked)",
             [this](ZQMMDBSnapInfo& f) {
                 // This makes job 70 an auxiliary copy (opType 13) and moves its volumes to copy
                 // 41, named 'Primary', in group 40. Group 40's link to control host 3 carries
                 // replication protocol type 1.
                 db->exec("UPDATE JMJobStats SET opType = 13 WHERE jobId = 70");
                 db->exec("UPDATE SMVolume SET CopyId = 41 WHERE JobId = 70");
                 db->exec("INSERT INTO archGroup (id, name) VALUES (40, 'sp')");
                 db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (41, 40, 'Primary')");
                 db->exec("INSERT INTO ArchGroupControlHost (ArchGroupId, ControlHostId, SMReplicationProtocolType) "
                          "VALUES (40, 3, 1)");
                 SMVolSnapInfo set = jobSet();
                 const int rc = f.getVolSnapInfoWithoutDbOpt(set, nullptr);
                 EXPECT_EQ(2, set.numOfVolume());
                 return rc;
             },
             0},
            {"the snap-only read",
             [this](ZQMMDBSnapInfo& f) {
                 // For this case rows supplies one MM_SMGetVolSnaps row, for S1 with o_IsValidAF
                 // set to 1. The read with flag 0x1000 must then yield exactly one snap.
                 ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetVolSnaps_t*>(nullptr)), "MM_SMGetVolSnaps");
                 rows.add({{"o_SMSnapId", n(S1)}, {"o_IsValidAF", "1"}});
                 SMVolSnapInfo set = jobSet();
                 set.setRetrieveValidFlags(0x1000);
                 const int rc = f.getVolSnapInfoForActiveSnap(set, nullptr);
                 EXPECT_EQ(1, set.numOfSnap());
                 return rc;
             },
             0},
            {"a set read earlier, refreshed after its volume changed",
             [this](ZQMMDBSnapInfo& f) {
                 // The set is read first, and then A's mount status is changed in the database.
                 // For that reason the refresh is expected to return 1, not 0.
                 SMVolSnapInfo set = jobSet();
                 EXPECT_EQ(0, f.getVolSnapInfoWithoutDbOpt(set, nullptr));
                 db->exec("UPDATE SMVolume SET MountStatus = 59 WHERE SMVolumeId = " + n(A));
                 return f.checkAndRefreshVolSnapInfo(set);
             },
             1},
            {"the shared snaps of a set taken from the database",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = jobSet();
                 EXPECT_EQ(0, f.getVolSnapInfoWithoutDbOpt(set, nullptr));
                 // Bit 0x100000000 is set in the first volume's extended flags. The case expects
                 // true, which maps to 1.
                 set.volumeListBegin()->setVolumeFlagsEx(0x100000000LL);
                 return f.updateSharedSnapsDetailsFromDB(set) ? 1 : 0;
             },
             1},
            // The tool's read and update.
            {"the tool's read",
             [](ZQMMDBSnapInfo& f) {
                 // The tool's request names SnapJobId 70, and the read must return SetUp's 2
                 // volumes.
                 SMVolSnapInfo set = toolSet("<MM_SMGetVolSnapsSMT><SnapJobId>70</SnapJobId></MM_SMGetVolSnapsSMT>", 0);
                 const int rc = f.getVolSnapInfoSMT(set, nullptr);
                 EXPECT_EQ(2, set.numOfVolume());
                 return rc;
             },
             0},
            {"the tool's update",
             [this](ZQMMDBSnapInfo& f) {
                 // The request sets A's MountStatus to 59 through attributes, and the set is
                 // passed with flags 0x8000.
                 SMVolSnapInfo set = toolSet("<MM_SMUpdateVolSnapsSMT><SMVolume SMVolumeId=\"" + n(A) +
                                                 "\" MountStatus=\"59\"/></MM_SMUpdateVolSnapsSMT>",
                                             0x8000);
                 return f.updateVolumeSnapsSMT(set, 0, nullptr);
             },
             0},
            // Checks, sizes, clean-up.
            {"managed snaps below their limit",
             [](ZQMMDBSnapInfo& f) {
                 // Job 90 with copy 5 stays under the limit of 5 from MMConfigs, so the check
                 // returns 0.
                 SMVolSnapInfo set;
                 set.setJobId(90);
                 set.setKelVaneId(2);
                 set.setCopyParam(5);
                 int count = -1, limit = -1;
                 const int rc = f.checkManagedSnap(set, count, limit);
                 EXPECT_EQ(5, limit);
                 return rc;
             },
             0},
            {"the sizes of a job's host volumes",
             [](ZQMMDBSnapInfo& f) {
                 // The total has to be 3000, LUN 1's size, reached from job 70 through S1. This
                 // case is also one of those that clear the holder.
                 unsigned long long total = 0, used = 0;
                 std::string text;
                 const int rc = f.getHostVolumeSizeDetails(70, 0, total, used, text, nullptr);
                 EXPECT_EQ(3000u, total);
                 return rc;
             },
             0, kSnapCleared},
            {"failed auxiliary copy attempts cleaned up",
             [this](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = stored;
                 return f.cleanupFailedAuxCopyAttempts(set, nullptr);
             },
             0},
            // Validations.
            {"a mount validated", validation(&ZQMMDBSnapInfo::mountValidation), 0},
            {"an unmount validated", validation(&ZQMMDBSnapInfo::unmountValidation), 0},
            {"a delete validated", validation(&ZQMMDBSnapInfo::deleteValidation), 0},
            {"a revert validated", validation(&ZQMMDBSnapInfo::revertValidation), 0},
            {"a preparation validated", validation(&ZQMMDBSnapInfo::prepareValidation), 0},
            // Requests.
            {"the listing request", builder(&ZQMMDBSnapInfo::buildGetVolSnapsXmlString), 0},
            {"the managed snap check's request", builder(&ZQMMDBSnapInfo::buildVolSnapsToManagedCheckXmlString), 0},
            {"the clean-up request", builder(&ZQMMDBSnapInfo::buildAuxCopyCleanupXmlString), 0},
            {"the mount request", builder(&ZQMMDBSnapInfo::buildVolSnapsToMountXmlString), 0},
            {"the unmount request", builder(&ZQMMDBSnapInfo::buildVolSnapsToUnmountXmlString), 0},
            {"the delete request", builder(&ZQMMDBSnapInfo::buildVolSnapsToDeleteXmlString), 0},
            {"the revert request", builder(&ZQMMDBSnapInfo::buildVolSnapsToRevertXmlString), 0},
            {"the preparation request", builder(&ZQMMDBSnapInfo::buildVolSnapsToPrepareXmlString), 0},
            {"the tool's request",
             [](ZQMMDBSnapInfo& f) {
                 // The request is an empty MM_SMGetVolSnapsSMT element.
                 SMVolSnapInfo set = toolSet("<MM_SMGetVolSnapsSMT/>", 0);
                 std::string text;
                 return f.buildVolSnapsSMTXmlString(set, text);
             },
             0},
            // The machine-wide locks.
            {"a timed and a plain lock taken and released",
             [&lockName](ZQMMDBSnapInfo& f) {
                 FXTimedLockable<FXNamedMutex> timed(lockName + "-timed");
                 FXNamedMutex plain(lockName + "-plain");
                 // Because && stops at the first false, each call runs only after the one before
                 // it succeeded. Any failure makes the case return -1.
                 const bool held =
                     f.snapLock(timed, "successes") && f.snapUnlock(timed) && f.doLock(plain) && f.doUnlock(plain);
                 return held ? 0 : -1;
             },
             0},
        },
        db.get());
}

} // namespace
