// Calls of the mount side that succeed (snap reservations and their
// extension, the mount side recorded and written back, clone environments
// read, the coordinator's target devices, the mount status time of linked
// volumes, the id maps and the clones due for clean-up) leave the error
// state whole: as an earlier failure left it, or clean where the call resets
// it first. Each runs on a new facade and on one holding an earlier failure,
// against the same filled database.
#include "snapshot/mounts/SnapMountScene.h"
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/TestSettings.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Fills one database per test with a stored job 70 set and a job 80 clone of it, plus
// reservations, then runs each success case through zqExpectWholeAfterSuccesses. That helper calls
// each case on a new facade and on one holding an earlier failure and compares the return with the
// expected value. By default the error state must come out as it went in; cases marked
// ZqAfterSuccess::Cleared must leave it reset. Most cases run their call inside
// snapMountCommitted's transaction. kConsoleJobOfSuccesses is the console job that reservations
// are handed to or made under.
constexpr int kConsoleJobOfSuccesses = ZQMMDBbase::kConsoleJobId;

class SnapMountSuccessStateTest : public ZqDbTest {
protected:
    // Job 70 wrote volumes A and B on snap S (engine 9, array 3) with
    // metadata of A and S. Mount job 80 cloned them on host 21 (mount
    // volumes MA and MB, mount snap MS, the clone-environment entry), its
    // reservation run out, the mount volumes mounted (59) and exported
    // (flag 64), with an active test clone of the job: a clone due for
    // clean-up. A and B are mounted (59); job 70 holds a job mount
    // reservation of A (count 1), job 72 one of mount volume MA (period 30).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // A local facade used only to fill the database; the cases get facades of their own from
        // the helper.
        ZQMMDBSnapInfo facade;
        // Rows for engine 9 and control host 3, which the snap below names.
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}});
        SMVolSnapInfo source;
        source.setJobId(70);
        source.addVolume(newVolume(-1, 70));
        source.addVolume(newVolume(-2, 70));
        SMSnapInfo snap = newSnap(-11);
        snap.setControlHostId(3);
        snap.setSnapShotEngineId(9);
        source.addSnap(snap);
        source.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        source.addMetaData(newMetaData(-22, 7, SM_REF_SNAP, -11, "of S"));
        source.addVolSnapMap(newMap(-1, -11));
        source.addVolSnapMap(newMap(-2, -11));
        // Stores job 70's set; its stored ids are then read back from the set.
        ASSERT_EQ(0, facade.addXDRInfoToDB(source, nullptr)) << facade.m_errorString;
        A = source.volumes().front().getSMVolumeId();
        B = source.volumes().back().getSMVolumeId();
        S = source.snaps().front().getSMSnapId();

        clone.setJobId(80);
        // Copied by value, so the source keeps its own host and reservation; -60 gives the clone a
        // reservation that has already run out.
        for (SMVolumeInfo volume : source.volumes()) {
            volume.setMountHostId(21);
            volume.setTestEnvReservationTime(-60);
            clone.addVolume(volume);
        }
        clone.addSnap(source.snaps().front());
        for (const SMVolSnapMapInfo& map : source.volSnapMaps())
            clone.addVolSnapMap(map);
        // Only A's metadata goes with the clone.
        clone.addMetaData(source.metaData().front());
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, facade.addMountVolSnaps(clone, &tran)) << facade.m_errorString;
        ASSERT_EQ(0, tran.commitTran());
        // addMountVolSnaps leaves A's mount volume id in reserve field 3.
        MA = clone.volumes().front().getReserveField3();
        // An active test clone of job 80; together with the mounted, exported rows below, it makes
        // the clone one due for clean-up.
        db->insert("SMTestCloneDetails", {{"OpJobId", "80"}, {"OpStatus", "1"}, {"Flags", "0"}});
        db->exec("UPDATE SMMountVolume SET MountStatus = 59, VolumeFlagsEx = 64");
        db->exec("UPDATE SMVolume SET MountStatus = 59");
        // Job 70's reservation of A at volume level (mount volume 0) with count 1; job 72's below
        // names mount volume MA with period 30.
        db->insert(
            "SMSnapResource",
            {{"JobId", "70"}, {"SMVolumeId", n(A)}, {"MountVolumeId", "0"}, {"Flags", "128"}, {"RefCount", "1"}});
        db->insert("SMSnapResource",
                   {{"JobId", "72"},
                    {"SMVolumeId", n(A)},
                    {"MountVolumeId", n(MA)},
                    {"Flags", "128"},
                    {"RefCount", "1"},
                    {"ExpiryPeriod", "30"}});
    }

    // A set of job jobId with actions over the volumes given (each at
    // mount level when its mount volume is not 0), operation type opType.
    static SMVolSnapInfo setOfVolumes(int jobId, int actions, const std::vector<std::pair<int, int>>& volumes,
                                      int opType = 3)
    {
        // Each pair is a volume id and its mount volume id; the volumes are built for job 70
        // whatever jobId is.
        SMVolSnapInfo set;
        set.setJobId(jobId);
        set.setMountJobId(jobId);
        set.setSnapActionFlags(actions);
        set.setSnapOpType(opType);
        for (const auto& v : volumes) {
            SMVolumeInfo volume = newVolume(v.first, 70);
            volume.setMountVolumeId(v.second);
            set.addVolume(volume);
        }
        return set;
    }

    static SMSnapShotEngineInfo engineOfInterval(int minutes)
    {
        SMSnapShotEngineInfo engine;
        engine.setMountStatusUpdateExpiryInterval(minutes);
        return engine;
    }

    // Mount job 80's environment as the set reads ask for it.
    static SMVolSnapInfo environment()
    {
        // These flags let the environment reads find job 80's clone; the cases expect two volumes
        // back.
        SMVolSnapInfo set;
        set.setJobId(80);
        set.setMountJobId(80);
        set.setRetrieveValidFlags(0x400000);
        set.setSnapActionFlags(0x20000);
        return set;
    }

    SMVolSnapInfo clone;
    int A = 0, B = 0, S = 0, MA = 0;
};

TEST_F(SnapMountSuccessStateTest, ReservationsLeaveTheErrorStateWhole)
{
    using F = ZQMMDBSnapInfo;
    // Each entry is a name, the call and the expected return; the helper runs it on both a new and
    // a failed facade.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"a job mount reservation counted again",
             [this](F& f) {
                 // Flag 0x80 on A's counted reservation raises RefCount from 1 to 2.
                 SMVolSnapInfo set = setOfVolumes(70, 0x80, {{A, 0}});
                 const int rc = snapMountCommitted([&](DBtran* t) { return f.addSnapResource(&set, t); });
                 EXPECT_EQ(2,
                           db->queryInt("SELECT RefCount FROM SMSnapResource WHERE MountVolumeId = 0 AND "
                                        "SMVolumeId = " +
                                        n(A)));
                 return rc;
             },
             0},
            {"a new reservation of a mount volume (its lookup finds no row)",
             [this](F& f) {
                 // MA + 1 names no mount volume row, so a new reservation is made.
                 SMVolSnapInfo set = setOfVolumes(71, 0x80, {{B, MA + 1}});
                 return snapMountCommitted([&](DBtran* t) { return f.addSnapResource(&set, t); });
             },
             0},
            {"a failover hands the reservation to the console (no period set)",
             [this](F& f) {
                 SMVolSnapInfo set = setOfVolumes(70, 0, {{A, 0}});
                 // With no action flags and ex flag 0x800000000, A's volume-level reservation
                 // passes to the console job, checked through its JobId.
                 set.setSnapActionFlagsEx(0x800000000LL);
                 const int rc = snapMountCommitted([&](DBtran* t) { return f.addSnapResource(&set, t); });
                 EXPECT_EQ(
                     kConsoleJobOfSuccesses,
                     db->queryInt("SELECT JobId FROM SMSnapResource WHERE MountVolumeId = 0 AND SMVolumeId = " + n(A)));
                 return rc;
             },
             0},
            {"a console mount of a volume not reserved",
             [this](F& f) {
                 SMVolSnapInfo set = setOfVolumes(kConsoleJobOfSuccesses, 0, {{B, 0}});
                 return snapMountCommitted([&](DBtran* t) { return f.addSnapResource(&set, t); });
             },
             0},
            {"a release of a counted reservation",
             [this](F& f) {
                 // Releasing job 70's reservation with count 1 leaves no volume-level row.
                 SMVolSnapInfo set = setOfVolumes(70, 0x80, {{A, 0}});
                 const int rc = snapMountCommitted([&](DBtran* t) { return f.deleteSnapResource(&set, t); });
                 EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMSnapResource WHERE MountVolumeId = 0"));
                 return rc;
             },
             0},
            {"a release of a mount volume's reservation, and of one not there",
             [this](F& f) {
                 // Job 72's reservation of MA is released; MA + 1 has none, and the call still
                 // returns 0.
                 SMVolSnapInfo set = setOfVolumes(72, 0x80, {{A, MA}, {B, MA + 1}});
                 return snapMountCommitted([&](DBtran* t) { return f.deleteSnapResource(&set, t); });
             },
             0},
            {"a release of every reservation of a deleted volume",
             [this](F& f) {
                 // Operation type 1 with no flags drops every reservation of A, including job 72's
                 // mount volume one.
                 SMVolSnapInfo set = setOfVolumes(70, 0, {{A, 0}}, 1);
                 const int rc = snapMountCommitted([&](DBtran* t) { return f.deleteSnapResource(&set, t); });
                 EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMSnapResource WHERE SMVolumeId = " + n(A)));
                 return rc;
             },
             0},
            {"a release of a set without volumes, with no transaction",
             [](F& f) {
                 // No volumes and a null transaction still return 0.
                 SMVolSnapInfo set = setOfVolumes(70, 0x80, {});
                 return f.deleteSnapResource(&set, nullptr);
             },
             0},
            {"an extension of mounted volumes, one without a reservation",
             [this](F& f) {
                 SMVolSnapInfo set = setOfVolumes(70, 0, {{A, 0}, {B, 0}});
                 set.addSnapShotEngine(engineOfInterval(15));
                 const int rc = snapMountCommitted([&](DBtran* t) { return f.extendSnapVolumeMount(set, t); });
                 // B has no reservation and is passed over; job 70's reservation ends with period
                 // 30 under an interval of 15.
                 EXPECT_EQ(30, db->queryInt("SELECT ExpiryPeriod FROM SMSnapResource WHERE JobId = 70"));
                 return rc;
             },
             0},
            {"an extension of a mount volume's reservation",
             [this](F& f) {
                 SMVolSnapInfo set = setOfVolumes(72, 0, {{A, MA}});
                 set.addSnapShotEngine(engineOfInterval(15));
                 const int rc = snapMountCommitted([&](DBtran* t) { return f.extendSnapVolumeMount(set, t); });
                 // Job 72's period of 30 from SetUp becomes 45 under an interval of 15.
                 EXPECT_EQ(45, db->queryInt("SELECT ExpiryPeriod FROM SMSnapResource WHERE JobId = 72"));
                 return rc;
             },
             0},
        },
        db.get());
}

TEST_F(SnapMountSuccessStateTest, TheMountSideAndItsReadsLeaveTheErrorStateWhole)
{
    using F = ZQMMDBSnapInfo;
    // A mount of B on host 22 to record; a multi-node mount (engine 87,
    // mode 2) whose coordinator has no target devices.
    auto mountOfB = [this](int engine) {
        SMVolSnapInfo set;
        set.setJobId(90);
        set.setSnapShotEngineId(engine);
        set.setVSAMountMode(2);
        SMVolumeInfo volume = newVolume(B, 70);
        volume.setMountHostId(22);
        set.addVolume(volume);
        set.addSnap(newSnap(S));
        SMVolSnapMapInfo map = newMap(B, S, 0, MMSM_DBOP_STORED);
        set.addVolSnapMap(map);
        return set;
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"a mount recorded",
             [&](F& f) {
                 SMVolSnapInfo set = mountOfB(0);
                 return snapMountCommitted([&](DBtran* t) { return f.addMountVolSnaps(set, t); });
             },
             0},
            {"a multi-node mount recorded with the coordinator's devices",
             [&](F& f) {
                 SMVolSnapInfo set = mountOfB(87);
                 return snapMountCommitted([&](DBtran* t) { return f.addMountVolSnaps(set, t); });
             },
             0},
            {"a mount written back, with its SCSI export details",
             [this](F& f) {
                 SMVolSnapInfo set = clone;
                 // The clone as written in SetUp, with flag 0x40000000 so that the SCSI details
                 // are written too.
                 set.setSnapActionFlags(0x40000000);
                 return snapMountCommitted([&](DBtran* t) { return f.updateMountDetails(set, t); });
             },
             0},
            {"the coordinator's target devices (none)",
             [this](F& f) {
                 SMVolSnapInfo set = clone;
                 // A false result becomes -1, so the helper sees it as a failure.
                 return f.copyMNMCordinatorSnapMetadata(set, nullptr) ? 0 : -1;
             },
             0},
            {"the mount status time of linked volumes",
             [this](F& f) {
                 SMVolSnapInfo set = setOfVolumes(70, 0, {{A, 0}, {B, 0}});
                 return f.updateVolumeMountStatusTimeForLinkedVolumes(set, 0, nullptr);
             },
             0},
            {"the id maps of an environment",
             [this](F& f) {
                 std::map<int, int> volumes, snaps, maps;
                 // The maps built from the clone's metadata are turned back into text; two volume
                 // entries and a non-empty text are expected.
                 f.createCloneEnvMapFromMetadata(clone, volumes, snaps, maps);
                 std::string text;
                 f.createCloneEnvMetaDataStringFromMap(volumes, snaps, maps, text);
                 EXPECT_EQ(2u, volumes.size());
                 return text.empty() ? -1 : 0;
             },
             0},
            {"the environment read, the plain way (with SCSI details)",
             [](F& f) {
                 SMVolSnapInfo set = environment();
                 // Both ways of reading the environment must return the clone's two volumes.
                 const int rc = f.getVolSnapInfoForCloneEnvWithoutDbOpt(set, nullptr);
                 EXPECT_EQ(2, set.numOfVolume());
                 return rc;
             },
             0},
            {"the environment read, the optimised way",
             [](F& f) {
                 SMVolSnapInfo set = environment();
                 const int rc = f.getVolSnapInfoForCloneEnvDbOpt(set, nullptr);
                 EXPECT_EQ(2, set.numOfVolume());
                 return rc;
             },
             0},
            {"the environment read as the setting chooses (optimised, own transaction)",
             [](F& f) {
                 // The settings last only for this call; with both on, the read takes the
                 // optimised way in a transaction of its own.
                 ScopedTestSettings settings;
                 settings.set("nSnapDbOptimizationEnabled", "1");
                 settings.set("nSnapGetTransEnabled", "1");
                 SMVolSnapInfo set = environment();
                 return f.getVolSnapInfoForCloneEnv(set, nullptr);
             },
             0},
        },
        db.get());
}

TEST_F(SnapMountSuccessStateTest, TheClonesDueForCleanUpResetTheErrorStateFirst)
{
    using F = ZQMMDBSnapInfo;
    // Calls one listing method through a member pointer, with host argument 0 and no transaction;
    // the single clone of job 80 is expected.
    auto listed = [](F& f, int (F::*list)(std::map<int, SMVolSnapInfo>&, int, DBtran*)) {
        std::map<int, SMVolSnapInfo> clones;
        const int rc = (f.*list)(clones, 0, nullptr);
        EXPECT_EQ(1u, clones.size());
        return rc;
    };
    // Every case here is marked Cleared: the listing resets the error state before it runs, so
    // even the failed facade must come out clean.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"the plain way (with SCSI details)",
             [&](F& f) { return listed(f, &F::getVolumeClonesForCleanupWithoutDbOpt); }, 0, ZqAfterSuccess::Cleared},
            {"the optimised way", [&](F& f) { return listed(f, &F::getVolumeClonesForCleanupDbOpt); }, 0,
             ZqAfterSuccess::Cleared},
            {"as the setting chooses",
             [&](F& f) {
                 ScopedTestSettings settings;
                 settings.set("nSnapDbOptimizationEnabled", "1");
                 return listed(f, &F::getVolumeClonesForCleanup);
             },
             0, ZqAfterSuccess::Cleared},
            {"a host without clones",
             [](F& f) {
                 std::map<int, SMVolSnapInfo> clones;
                 // Host 22 holds no clone, and an empty listing still counts as a success.
                 const int rc = f.getVolumeClonesForCleanup(clones, 22, nullptr);
                 EXPECT_TRUE(clones.empty());
                 return rc;
             },
             0, ZqAfterSuccess::Cleared},
        },
        db.get());
}

} // namespace
