// Reading clone and mount environments (their mount rows over the source
// records), and bringing a set read earlier into line with the database:
// the staleness check, the refresh in place, the rebuild from mounted
// volumes and the ids of shared snaps.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetVolSnaps.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SnapCloneEnvReadTest : public ZqDbTest {
protected:
    // Job 70: volumes A and B on snap S (engine 9, array 3), metadata of A
    // (type 6) and of S (type 99). Mount job 80 mounted A as mount volume
    // MA (host 21) and S as mount snap MS, with a mount map of A's map; the
    // mount volume carries its own type-6 item, which hides A's.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 1)");
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}});
        SMVolSnapInfo set;
        set.setJobId(70);
        SMVolumeInfo a = newVolume(-1, 70);
        a.setMountPath("/src/a");
        set.addVolume(a);
        set.addVolume(newVolume(-2, 70));
        SMSnapInfo s = newSnap(-11);
        s.setControlHostId(3);
        s.setSnapShotEngineId(9);
        set.addSnap(s);
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "source of A"));
        set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -11, "source of S"));
        set.addVolSnapMap(newMap(-1, -11, 0));
        set.addVolSnapMap(newMap(-2, -11, 0));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
        A = set.volumes().front().getSMVolumeId();
        B = set.volumes().back().getSMVolumeId();
        S = set.snaps().front().getSMSnapId();
        mapA = set.volSnapMaps().front().getSMVolSnapMapId();
        volumeB = set.volumes().back();
        mapB = set.volSnapMaps().back();

        SMVolumeDB volumes(*ZQSnapInfoAccess::debug(facade));
        SMMountVolume_t mv;
        facade.createMountVolumeDbFromVolumeInfo(set.volumes().front(), 80, 1000, 0, mv);
        mv.MountHostId = 21;
        mv.MountStatus = 59;
        zqstrcpy(mv.MountPath, "/mnt/clone");
        ASSERT_EQ(0, volumes.addMountVolume(mv, MA, nullptr));
        SMSnapDB snaps(*ZQSnapInfoAccess::debug(facade));
        SMMountSnap_t ms;
        facade.createMountSnapDbFromSnapInfo(set.snaps().front(), 80, 1000, ms);
        zqstrcpy(ms.SnapDevice, "/dev/clone");
        ASSERT_EQ(0, snaps.addMountSnap(ms, MS, nullptr));
        SMVolSnapMapDB maps(*ZQSnapInfoAccess::debug(facade));
        SMMountMap_t mm;
        facade.createMountMapDbFromMapInfo(set.volSnapMaps().front(), 80, {{A, MA}}, {{S, MS}}, mm);
        ASSERT_EQ(0, maps.addMountMap(mm, MM, nullptr));
        SMMetaDataInfo mountSide = newMetaData(-1, 6, SM_REF_MOUNT_VOLUME, MA, "mount side of A");
        ASSERT_EQ(0, facade.addXDRInfoToDB(mountSide, nullptr));
    }

    // The environment of mount job 80.
    static SMVolSnapInfo mountSet(int actionFlags)
    {
        SMVolSnapInfo set;
        set.setJobId(80);
        set.setMountJobId(80);
        set.setRetrieveValidFlags(0x400000);
        set.setSnapActionFlags(actionFlags);
        return set;
    }

    ZQMMDBSnapInfo facade;
    ScopedTestSettings settings;
    int A = 0, B = 0, S = 0, mapA = 0, MA = 0, MS = 0, MM = 0;
    SMVolumeInfo volumeB;
    SMVolSnapMapInfo mapB;
};

TEST_F(SnapCloneEnvReadTest, MountSideOverlaysTheSourceRecordsOnBothWays)
{
    for (const char* optimised : {"0", "1"}) {
        settings.set("nSnapDbOptimizationEnabled", optimised);
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = mountSet(0x20000);
        // The plain set read hands clone environments over.
        ASSERT_EQ(0, f.getVolSnapInfo(set, nullptr)) << optimised << ": " << f.m_errorString;
        ASSERT_EQ(1, set.numOfVolume()) << optimised;
        const SMVolumeInfo& volume = set.volumes().front();
        EXPECT_EQ(A, volume.getSMVolumeId());
        EXPECT_EQ(MA, volume.getReserveField3());
        EXPECT_EQ(21, volume.getMountHostId());
        EXPECT_EQ("/mnt/clone", volume.getMountPath());
        ASSERT_EQ(1, set.numOfSnap());
        EXPECT_EQ(S, set.snaps().front().getSMSnapId());
        EXPECT_EQ(MS, set.snaps().front().getReserveField3());
        EXPECT_EQ("/dev/clone", set.snaps().front().getSnapDevice());
        ASSERT_EQ(1, set.numOfVolSnapMap());
        EXPECT_EQ(mapA, set.volSnapMaps().front().getSMVolSnapMapId());
        EXPECT_EQ(MM, set.volSnapMaps().front().getReserveField3());
        EXPECT_EQ(1, set.numOfSnapShotEngine());
        EXPECT_EQ(1, set.numOfControlHost());
        // The mount side's type-6 item hides A's; S's item and the transient
        // clone-environment map record (0x20000) are there.
        std::vector<std::string> texts;
        for (const SMMetaDataInfo& m : set.metaData())
            texts.push_back(m.getMetaData());
        EXPECT_EQ((std::vector<std::string> {"mount side of A", "source of S",
                                             n(A) + ":" + n(MA) + ",|" + n(S) + ":" + n(MS) + ",|" + n(mapA) + ":" +
                                                 n(MM) + ","}),
                  texts)
            << optimised;
        EXPECT_EQ(SM_REF_VOLUME, set.metaData().front().getRefType());
        EXPECT_EQ(A, set.metaData().front().getRefId());
    }
}

TEST_F(SnapCloneEnvReadTest, AMissingMountRowFailsTheReadWithStatus60258)
{
    db->exec("DELETE FROM SMMountSnap");
    SMVolSnapInfo set = mountSet(0x800);
    EXPECT_EQ(259, facade.getVolSnapInfoForCloneEnv(set, nullptr));
    EXPECT_EQ(60258, set.getStatus());
    EXPECT_EQ(1, set.numOfVolume()) << "what was added before the failure stays";
}

TEST_F(SnapCloneEnvReadTest, ARowThatCarriesAnErrorFailsTheReadOnBothWays)
{
    // The listing gives the clone's row, then refuses: no real request draws
    // an error row after rows, so the rows are the test's own.
    ZqProcRows listing(*db, zqRowLayout(static_cast<MM_SMGetVolSnaps_t*>(nullptr)), "MM_SMGetVolSnaps");
    listing.add({{"o_SMVolSnapMapId", n(mapA)}, {"o_SMVolumeId", n(MA)}, {"o_SMSnapId", n(MS)}});
    listing.add({{"o_ErrorCode", "103"}, {"o_ErrorStr", ZqProcRows::lit("the mount job is not known")}});
    for (const char* optimised : {"0", "1"}) {
        SCOPED_TRACE(std::string("optimised: ") + optimised);
        settings.set("nSnapDbOptimizationEnabled", optimised);
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = mountSet(0x20000);
        EXPECT_EQ(103, f.getVolSnapInfoForCloneEnv(set, nullptr));
        EXPECT_EQ(103, f.getErrorCode());
        EXPECT_STREQ("the mount job is not known", f.m_errorString);
        EXPECT_EQ(60258, set.getStatus());
        EXPECT_EQ(103, set.getErrorCode());
        EXPECT_EQ(0, set.numOfVolume()) << "no clone of a refused listing is read";
    }
}

// A clone exported by a SCSI server (0x40) or live-browsed (0x20), as the
// first volume's flags say, gets the export details of its mount snaps on
// the plain way only: the target and the LUN text as transient metadata of
// the source snap. A failed read of them fails the read with 60258.
TEST_F(SnapCloneEnvReadTest, ThePlainWayAttachesTheScsiDetailsOfExportedClones)
{
    db->insert("SMSCSIExport",
               {{"SMMountSnapId", n(MS)},
                {"TargetIQN", "'iqn.target:a'"},
                {"LunNum", "3"},
                {"LunSerialNum", "'serial-3'"},
                {"InitiatorIQN", "'iqn.host:b'"}});
    zqSpyOnProcedure(*db, "MM_SMGetSCSIDetails");
    const auto scsiTexts = [](const SMVolSnapInfo& set) {
        std::vector<std::string> texts;
        for (const SMMetaDataInfo& m : set.metaData())
            if (m.getMetaDataType() == 114 || m.getMetaDataType() == 115) {
                EXPECT_EQ(SM_REF_SNAP, m.getRefType());
                EXPECT_EQ(MMSM_DBOP_TRANSIENT, m.getDbOpMode());
                texts.push_back(std::to_string(m.getMetaDataType()) + "@" + std::to_string(m.getRefId()) + ":" +
                                m.getMetaData());
            }
        return texts;
    };

    SMVolSnapInfo plain = mountSet(0x800);
    ASSERT_EQ(0, facade.getVolSnapInfoForCloneEnvWithoutDbOpt(plain, nullptr)) << facade.m_errorString;
    EXPECT_TRUE(scsiTexts(plain).empty()) << "a clone that is not exported reads no details";
    EXPECT_TRUE(zqProcCalls(*db).empty());

    for (const char* flags : {"64", "32"}) {
        db->exec(std::string("UPDATE SMMountVolume SET VolumeFlagsEx = ") + flags);
        const std::size_t calls = zqProcCalls(*db).size();
        SMVolSnapInfo optimised = mountSet(0x800);
        ASSERT_EQ(0, facade.getVolSnapInfoForCloneEnvDbOpt(optimised, nullptr)) << facade.m_errorString;
        EXPECT_TRUE(scsiTexts(optimised).empty()) << flags;
        EXPECT_EQ(calls, zqProcCalls(*db).size()) << "the optimised way reads no details; " << flags;

        SMVolSnapInfo set = mountSet(0x800);
        ASSERT_EQ(0, facade.getVolSnapInfoForCloneEnvWithoutDbOpt(set, nullptr)) << facade.m_errorString;
        EXPECT_EQ(
            (std::vector<std::string> {"115@" + n(S) + ":iqn.target:a", "114@" + n(S) + ":3|serial-3|iqn.host:b"}),
            scsiTexts(set))
            << flags;
        EXPECT_EQ(0, set.getStatus()) << flags;
    }
    EXPECT_EQ(2u, zqProcCalls(*db).size());

    // An error an earlier call left in the facade does not fail the read.
    facade.setErrorCode(259);
    SMVolSnapInfo again = mountSet(0x800);
    EXPECT_EQ(0, facade.getVolSnapInfoForCloneEnvWithoutDbOpt(again, nullptr));
    EXPECT_EQ(2u, scsiTexts(again).size());

    RecordingLogSink log;
    ZQMMDBSnapInfo other;
    zqArmFault("EXEC MM_SMGetSCSIDetails", 1, 5, "database is locked");
    SMVolSnapInfo failed = mountSet(0x800);
    EXPECT_EQ(5, other.getVolSnapInfoForCloneEnvWithoutDbOpt(failed, nullptr));
    EXPECT_EQ(60258, failed.getStatus());
    EXPECT_EQ(1, failed.numOfVolume()) << "what was read before stays";
    EXPECT_TRUE(log.contains("Failed to get SCSI details with error [5:")) << "the facade's code and text";
    EXPECT_NE(std::string::npos, std::string(other.m_errorString).find("database is locked"));
}

// Only the first volume of the set decides on the SCSI details: a second
// mount volume exported by a SCSI server does not make the read ask for them.
TEST_F(SnapCloneEnvReadTest, OnlyTheFirstVolumeDecidesOnTheScsiDetails)
{
    SMVolumeDB volumes(*ZQSnapInfoAccess::debug(facade));
    SMMountVolume_t mv;
    facade.createMountVolumeDbFromVolumeInfo(volumeB, 80, 1000, 0, mv);
    int MB = 0;
    ASSERT_EQ(0, volumes.addMountVolume(mv, MB, nullptr));
    SMVolSnapMapDB maps(*ZQSnapInfoAccess::debug(facade));
    SMMountMap_t mm;
    facade.createMountMapDbFromMapInfo(mapB, 80, {{B, MB}}, {{S, MS}}, mm);
    int MMB = 0;
    ASSERT_EQ(0, maps.addMountMap(mm, MMB, nullptr));
    zqSpyOnProcedure(*db, "MM_SMGetSCSIDetails");

    struct Case {
        int first, second;
        std::size_t calls;
    };
    for (const Case& c : {Case {0, 0x40, 0}, Case {0x40, 0, 1}}) {
        db->exec("UPDATE SMMountVolume SET VolumeFlagsEx = " + n(c.first) + " WHERE SMMountVolumeId = " + n(MA));
        db->exec("UPDATE SMMountVolume SET VolumeFlagsEx = " + n(c.second) + " WHERE SMMountVolumeId = " + n(MB));
        const std::size_t before = zqProcCalls(*db).size();
        SMVolSnapInfo set = mountSet(0x800);
        ASSERT_EQ(0, facade.getVolSnapInfoForCloneEnvWithoutDbOpt(set, nullptr)) << facade.m_errorString;
        ASSERT_EQ(2, set.numOfVolume());
        ASSERT_EQ(MA, set.volumes().front().getReserveField3()) << "the first volume is A's mount";
        EXPECT_EQ(c.calls, zqProcCalls(*db).size() - before) << c.first << "/" << c.second;
    }
}

// ---------------------------------------------------------------- refresh

TEST_F(SnapCloneEnvReadTest, ExemptSetsAreNeverRead)
{
    struct Case {
        int actionFlags;
        bool multiMountEngine;
    } cases[] = {{0x800, false}, {0x10000000, true}, {0x80, false}};
    db->exec("DROP TABLE SMVolume"); // any read would fail
    for (const Case& c : cases) {
        SMVolSnapInfo set;
        set.setSnapActionFlags(c.actionFlags);
        set.addVolume(newVolume(A));
        if (c.multiMountEngine) {
            SMSnapShotEngineInfo engine;
            engine.setCapabilitiesEx(0x4000000);
            set.addSnapShotEngine(engine);
        }
        EXPECT_EQ(1, facade.checkAndRefreshVolSnapInfo(set)) << c.actionFlags;
    }
    // Multi mount without an engine is no exemption: the volume is read.
    SMVolSnapInfo set;
    set.setSnapActionFlags(0x10000000);
    set.addVolume(newVolume(A));
    EXPECT_EQ(0, facade.checkAndRefreshVolSnapInfo(set));
}

TEST_F(SnapCloneEnvReadTest, CurrentSetsStayStaleOnesAreRefreshedKeepingTheCallersMountFields)
{
    SMVolSnapInfo set;
    set.setJobId(70);
    set.setSnapJobId(70);
    ASSERT_EQ(0, facade.getVolSnapInfo(set, nullptr)) << facade.m_errorString;
    // Stored plain metadata on a map compares equal out of its envelope.
    db->exec("UPDATE SMVolSnapMap SET MetaDataId = (SELECT MIN(MetaDataId) FROM SMMetaData WHERE RefType = 1) "
             "WHERE SMVolSnapMapId = " +
             n(mapA));
    set.reset(SM_RESET_RECORDS);
    ASSERT_EQ(0, facade.getVolSnapInfo(set, nullptr)) << facade.m_errorString;
    SMVolSnapInfo before = set;
    EXPECT_EQ(1, facade.checkAndRefreshVolSnapInfo(set));
    std::string a, b;
    set.dump(a);
    before.dump(b);
    EXPECT_EQ(b, a) << "no refresh needed";

    // The database moves on: A's mount status, S's device; the caller's
    // mount path stays, transient metadata survives.
    db->exec("UPDATE SMVolume SET MountStatus = 59, MountPath = '/db/path' WHERE SMVolumeId = " + n(A));
    db->exec("UPDATE SMSnap SET SnapDevice = '/dev/new' WHERE SMSnapId = " + n(S));
    set.volumeListBegin()->setMountPath("/caller/path");
    set.addMetaData(newMetaData(0, 87, SM_REF_VOLUME, A, "transient", MMSM_DBOP_TRANSIENT), true);
    EXPECT_EQ(1, facade.checkAndRefreshVolSnapInfo(set));
    EXPECT_EQ(59, set.volumes().front().getMountStatus());
    EXPECT_EQ("/caller/path", set.volumes().front().getMountPath());
    EXPECT_EQ("/dev/new", set.snaps().front().getSnapDevice());
    EXPECT_EQ("transient", set.metaData().back().getMetaData());

    // Mounted elsewhere: 60014.
    db->exec("UPDATE SMVolume SET MountHostId = 44 WHERE SMVolumeId = " + n(A));
    EXPECT_EQ(0, facade.checkAndRefreshVolSnapInfo(set));
    EXPECT_EQ(60014, facade.m_errorCode);
}

TEST_F(SnapCloneEnvReadTest, LiveBrowseIsRebuiltFromTheMountedVolumes)
{
    SMVolSnapInfo set;
    set.setJobId(80);
    set.setSnapActionFlags(0x20 | 0x40000000);
    SMVolumeInfo a = newVolume(A);
    a.setMountHostId(21);
    set.addVolume(a);
    ASSERT_EQ(1, facade.checkAndRefreshVolSnapInfo(set)) << facade.m_errorString;
    ASSERT_EQ(1, set.numOfVolume());
    EXPECT_EQ(MA, set.volumes().front().getReserveField3());
    EXPECT_EQ("/mnt/clone", set.volumes().front().getMountPath());
    EXPECT_EQ(1, set.numOfSnap());

    // No mount volume of the job: unchanged, 1.
    SMVolSnapInfo other;
    other.setJobId(81);
    other.setSnapActionFlags(0x20 | 0x40000000);
    other.addVolume(a);
    EXPECT_EQ(1, facade.checkAndRefreshVolSnapInfo(other));
    EXPECT_EQ(0, other.numOfSnap());
}

TEST_F(SnapCloneEnvReadTest, SharedSnapsTakeTheStoredIds)
{
    db->exec("UPDATE SMVolume SET MasterJobId = 7, CopyId = 5, VolumeFlags = 4294967296 WHERE JobId = 70");
    SMVolSnapInfo set;
    set.setJobId(70);
    set.setSnapJobId(70);
    set.setRetrieveValidFlags(0x8000);
    SMVolumeInfo v = newVolume(-5, 70);
    v.setSMVolumeId(A);
    v.setMasterJobId(7);
    v.setCopyId(5);
    v.setVolumeFlagsEx(0x100000000LL);
    set.addVolume(v);
    SMSnapInfo s = newSnap(-11); // the same source device as S
    set.addSnap(s);
    set.addVolSnapMap(newMap(A, -11, 0));
    set.addMetaData(newMetaData(-1, 99, SM_REF_SNAP, -11, "new"));
    ASSERT_TRUE(facade.updateSharedSnapsDetailsFromDB(set)) << facade.m_errorString;
    EXPECT_EQ(S, set.snaps().front().getSMSnapId());
    EXPECT_EQ(MMSM_DBOP_STORED, set.snaps().front().getDbOpMode());
    EXPECT_EQ(S, set.volSnapMaps().front().getSMSnapId());
    EXPECT_EQ(S, set.metaData().front().getRefId());

    // A first volume without the shared flag: nothing read.
    SMVolSnapInfo plain;
    plain.addVolume(newVolume(A));
    db->exec("DROP TABLE SMSnap");
    EXPECT_TRUE(facade.updateSharedSnapsDetailsFromDB(plain));
}

} // namespace
