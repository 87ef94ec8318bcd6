// Updating whole volume-snapshot sets: records added and updated with every
// provisional id moved, the bookkeeping over the real procedure bodies, the
// mount-side and early routes, references that name nothing, and one unit
// per call (every statement failing in turn, with and without a caller's
// transaction, leaves the database and the set as they were and the lock
// free). Sets are stored through the library's own add first.
#include "SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "sys/FXLocks.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kAppAware = 0x20000;
constexpr long long kReplicaVolume = 0x100000000LL;
constexpr long long kSharedSnaps = 0x20000000000LL;
constexpr long long kInlineReplica = 0x10000000000LL;
constexpr int kIoFault = 10; // the engine's I/O error: a failure of the database, not a busy one

// Ids the add gave the base set.
struct BaseIds {
    int A = 0, B = 0, S1 = 0, S2 = 0, mdA = 0, mapA = 0;
};

class SnapSetUpdateTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        const char* base = std::getenv("ZQ_TEST_TMP");
        fs::path root = (base != nullptr && base[0] != '\0') ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        std::string tmpl = (root / "setupdate-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_tmp = tmpl;
        setenv("ZQMMDB_LOCK_DIR", (m_tmp / "locks").c_str(), 1);
        settings.set("DebugLevel", "3");
    }
    void TearDown() override
    {
        unsetenv("ZQMMDB_LOCK_DIR");
        std::error_code ec;
        fs::remove_all(m_tmp, ec);
        ZqDbTest::TearDown();
    }

    long long count(const std::string& what) { return db->queryInt("SELECT COUNT(*) FROM " + what); }

    // True when another holder could take the volume-snapshot lock now.
    static bool lockFree()
    {
        FXNamedMutex probe(ZQ_RM_VOL_SNAP_LOCK);
        const bool taken = probe.TryLock();
        if (taken)
            probe.Unlock();
        return taken;
    }

    // Job 70 of operation type jobOpType, engine 60 and array 3, copy 5 of
    // policy 1 (which copy 4 feeds and copy 6 replicates), application 9 of
    // that policy, the archive-file copies of 501 and 502, the link of the
    // application-aware archive file 501 (mounted on no VM, flags 4). Then
    // the base set through the library's add: application-aware volume A
    // (archive file 501) on snap S1 with metadata mdA, volume B (502) on S2,
    // metadata of S1 and of the job.
    void fillTables(int jobOpType, BaseIds& ids)
    {
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, " + n(jobOpType) + ")");
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "60"}, {"SnapEngineName", "'engine sixty'"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}, {"SMHostName", "'array3'"}});
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy, sourceCopyId, isActive) VALUES "
                 "(4, 1, 1, 0, 1), (5, 1, 1, 4, 1), (6, 1, 1, 5, 1)");
        db->exec("INSERT INTO APP_Application (id, dataArchGrpID, logArchGrpID) VALUES (9, 1, 0)");
        db->exec("INSERT INTO archFileCopy (archFileId, kelVaneId, archCopyId) VALUES (501, 2, 5), (502, 2, 5)");
        db->exec("INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID, flags) VALUES (501, 5, '', 4)");

        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(70);
        SMVolumeInfo a = newVolume(-1);
        a.setArchFileId(501);
        a.setCopyId(5);
        a.setKelVaneId(2);
        a.setAppId(9);
        a.setSourcePath("/data/a");
        a.setVolumeFlags(kAppAware);
        set.addVolume(a);
        SMVolumeInfo b = newVolume(-2);
        b.setArchFileId(502);
        b.setCopyId(5);
        b.setKelVaneId(2);
        set.addVolume(b);
        for (int id : {-11, -12}) {
            SMSnapInfo s = newSnap(id);
            s.setControlHostId(3);
            s.setSnapShotEngineId(60);
            set.addSnap(s);
        }
        set.addMetaData(newMetaData(-21, 2, SM_REF_VOLUME, -1, "of A"));
        set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -11, "of S1"));
        set.addMetaData(newMetaData(-23, 2, SM_REF_SET, 70, "of job 70"));
        set.addVolSnapMap(newMap(-1, -11, -21));
        set.addVolSnapMap(newMap(-2, -12, 0));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
        auto v = set.volumes().begin();
        ids.A = (v++)->getSMVolumeId();
        ids.B = v->getSMVolumeId();
        ids.S1 = set.snaps().front().getSMSnapId();
        ids.S2 = set.snaps().back().getSMSnapId();
        ids.mdA = set.metaData().front().getMetaDataId();
        ids.mapA = set.volSnapMaps().front().getSMVolSnapMapId();
        stored = set;
    }

    // The stored set as a service holds it after the add, changed: A
    // mounted (59), S1's status 7, mdA's text, a new snap -7 on A with the
    // external identifiers of an auxiliary copy, a copy region of S1 and
    // the VM that A is mounted on.
    SMVolSnapInfo changedSet()
    {
        SMVolSnapInfo set = stored;
        set.volumeListBegin()->setMountStatus(59);
        set.snapListBegin()->setSnapStatus(7);
        set.metaDataListBegin()->setMetaData("of A, changed");
        SMSnapInfo snap = newSnap(-7);
        snap.setControlHostId(3);
        snap.setSnapShotEngineId(60);
        set.addSnap(snap);
        set.addVolSnapMap(newMap(ids.A, -7, 0));
        set.addMetaData(newMetaData(-31, 25, SM_REF_SNAP, -7, "ext-job"));
        set.addMetaData(newMetaData(-32, 26, SM_REF_SNAP, -7, "ext-instance"));
        set.addMetaData(newMetaData(-33, 27, SM_REF_SNAP, -7, "ext-version"));
        set.addMetaData(newMetaData(-34, 28, SM_REF_SNAP, -7, "ds-1"));
        set.addMetaData(newMetaData(-35, 6, SM_REF_SNAP, ids.S1, "cloud;contentId:12;regionId:3;"));
        set.addMetaData(newMetaData(0, 87, SM_REF_VOLUME, ids.A, "vm-guid-1", MMSM_DBOP_TRANSIENT));
        set.setSnapOpType(6);
        set.setSnapShotEngineId(60);
        return set;
    }

    // A set that differs from given only in its status and error.
    static void expectAsGiven(const SMVolSnapInfo& given, const SMVolSnapInfo& set, const std::string& what)
    {
        SMVolSnapInfo expected = given;
        expected.setStatus(set.getStatus());
        expected.setErrorCode(set.getErrorCode());
        expected.setErrorString(set.getErrorString());
        std::string a, b;
        expected.dump(a);
        set.dump(b);
        EXPECT_EQ(a, b) << what;
    }

    fs::path m_tmp;
    ScopedTestSettings settings;
    RecordingLogSink log;
    SMVolSnapInfo stored;
    BaseIds ids;
};

TEST_F(SnapSetUpdateTest, RecordsAreWrittenWithNewIdsAndTheBookkeepingKeptInLine)
{
    fillTables(13, ids);
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIG_UNIX_MOUNT_ALL_VOLUME_FOR_VG_ENABLED', 1)");
    ZQMMDBSnapInfo facade(true);
    SMVolSnapInfo set = changedSet();
    ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << facade.m_errorString;
    EXPECT_TRUE(lockFree());
    EXPECT_TRUE(log.contains("Snap Lock Set by Function [ZQMMDBSnapInfo::updateXDRInfoToDB]"));
    EXPECT_TRUE(log.contains("Successfully updated MountStatusTime."));

    // Records: the new snap, its map and metadata under its database id.
    const SMSnapInfo& added = set.snaps().back();
    const int N = added.getSMSnapId();
    ASSERT_GT(N, ids.S2);
    EXPECT_EQ(MMSM_DBOP_STORED, added.getDbOpMode());
    EXPECT_EQ(N, set.volSnapMaps().back().getSMSnapId());
    EXPECT_EQ(1, count("SMVolSnapMap WHERE SMVolumeId = " + n(ids.A) + " AND SMSnapId = " + n(N)));
    EXPECT_EQ(4, count("SMMetaData WHERE RefType = 2 AND RefId = " + n(N) + " AND MetaDataType BETWEEN 25 AND 28"));
    EXPECT_EQ(59, db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = " + n(ids.A)));
    EXPECT_EQ(7, db->queryInt("SELECT SnapStatus FROM SMSnap WHERE SMSnapId = " + n(ids.S1)));
    std::list<SMMetaDataInfo> rows;
    ASSERT_EQ(0, facade.getMetaDataInfoByRefIdRefType(rows, ids.A, SM_REF_VOLUME, nullptr));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("of A, changed", rows.front().getMetaData());
    EXPECT_EQ(1, count("SMMetaData WHERE RefType = 0 AND RefId = 70")); // the job's packed row, updated in place
    EXPECT_EQ(0, count("SMMetaData WHERE MetaDataType IN (83, 87)"));   // transient: never written

    // Snap source ids: the transient pair record and the set's map.
    int pairRecords = 0;
    for (const SMMetaDataInfo& md : set.metaData()) {
        if (md.getMetaDataType() != 83)
            continue;
        ++pairRecords;
        EXPECT_EQ(n(N) + ":-7||", md.getMetaData());
        EXPECT_EQ(ids.S1, md.getRefId());
        EXPECT_EQ(MMSM_DBOP_TRANSIENT, md.getDbOpMode());
    }
    EXPECT_EQ(1, pairRecords); // the add's record, reused
    EXPECT_EQ((std::map<int, int> {{N, -7}}), set.getSnapSourceIdMap());

    // Auxiliary copy: archive files replicated, the dataset map, the new
    // snap's identifiers (and none for the snaps that brought none).
    EXPECT_EQ(2, count("archFileCopy WHERE replStatus = 1"));
    EXPECT_EQ(1, count("SMSnapToDataSetMap WHERE SMSnapId = " + n(N)));
    EXPECT_EQ("ext-version|ext-instance|ext-job|ds-1",
              db->queryText("SELECT ExtBackupVersionSID || '|' || ExtBackupInstanceSID || '|' || ExtJobSID || '|' || "
                            "DataSetSID FROM SMSnapExtJob WHERE AuxCopyJobId = 70 AND SMSnapId = " +
                            n(N)));
    EXPECT_EQ(1, count("SMSnapExtJob"));
    // The copy region of S1's archive file, and A's link to its VM.
    EXPECT_EQ("501|2|5|3|12",
              db->queryText("SELECT ArchFileId || '|' || KelVaneId || '|' || ArchCopyId || '|' || "
                            "RegionId || '|' || DBContentId FROM ArchFileCopyRegion"));
    EXPECT_EQ("vm-guid-1", db->queryText("SELECT mountVMGUID FROM ArchVSAAppAFLink WHERE archFileId = 501"));
    EXPECT_EQ(0, set.getStatus());
}

TEST_F(SnapSetUpdateTest, UpdateAfterUpdateKeepsOneRowPerRecordAndStoredIdentifiers)
{
    fillTables(13, ids);
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set = changedSet();
    ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr));
    const std::string once = db->queryText("SELECT group_concat(SMSnapId || ':' || ExtJobSID) FROM SMSnapExtJob");
    // A second change adds one more snap with identifiers of its own: the
    // first snap's identifiers stay, and nothing is written twice.
    set.addSnap(newSnap(-8));
    set.addVolSnapMap(newMap(ids.B, -8, 0));
    set.addMetaData(newMetaData(-41, 27, SM_REF_SNAP, -8, "ext-version-2"));
    ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << facade.m_errorString;
    EXPECT_EQ(4, count("SMSnap"));
    EXPECT_EQ(4, count("SMVolSnapMap"));
    EXPECT_EQ(1, count("ArchFileCopyRegion"));
    EXPECT_NE(std::string::npos,
              db->queryText("SELECT group_concat(SMSnapId || ':' || ExtJobSID) FROM SMSnapExtJob").find(once));
    EXPECT_EQ(2, count("SMSnapExtJob"));
}

// References that name no record of the set.
TEST_F(SnapSetUpdateTest, ReferencesToNoRecordOfTheSetFailWith60201AndChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(SMVolSnapInfo&, const BaseIds&)> change;
        bool snaps, metaData;
        const char* line;
    };
    const Case cases[] = {
        {"a map's snap not visited (snap flag clear)", [](SMVolSnapInfo&, const BaseIds&) {}, false, false,
         "Failed to locate the old SMSnapId referenced by SMVolSnapMap."},
        {"a map's stored metadata id held by no record",
         [](SMVolSnapInfo& s, const BaseIds&) { s.volSnapMapListBegin()->setMetaDataId(9999); }, true, true,
         "Failed to locate the new MetaDataId [9999] referenced by SMVolSnapMap."},
        {"a map's new metadata id held by no record",
         [](SMVolSnapInfo& s, const BaseIds&) { s.volSnapMapListBegin()->setMetaDataId(-77); }, true, true,
         "Failed to locate the old MetaDataId [-77] referenced by SMVolSnapMap."},
        {"metadata to write naming no volume of the set",
         [](SMVolSnapInfo& s, const BaseIds&) { s.addMetaData(newMetaData(-5, 6, SM_REF_VOLUME, -99, "lost")); }, true,
         true, "Failed to locate the old SMVolumeId reference by metadata"},
        {"metadata to write naming no snap of the set",
         [](SMVolSnapInfo& s, const BaseIds&) { s.addMetaData(newMetaData(-5, 6, SM_REF_SNAP, -99, "lost")); }, true,
         true, "Failed to locate the old SMSnapId reference by metadata"},
    };
    fillTables(1, ids);
    const std::string before = db->contents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        ZQMMDBSnapInfo facade(true);
        SMVolSnapInfo set = stored;
        set.snapListBegin()->setSnapStatus(7);
        c.change(set, ids);
        const SMVolSnapInfo given = set;
        EXPECT_EQ(SM_ERR_SET_REFERENCE_NOT_FOUND,
                  facade.updateXDRInfoToDB(set, true, c.snaps, c.metaData, true, nullptr));
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(SM_STATUS_VOLSNAP_UPDATE_FAILED, set.getStatus());
        EXPECT_EQ(SM_ERR_SET_REFERENCE_NOT_FOUND, set.getErrorCode());
        EXPECT_NE('\0', facade.m_errorString[0]);
        expectAsGiven(given, set, c.name);
        EXPECT_EQ(before, db->contents());
        EXPECT_TRUE(lockFree());
    }

    // A transient record is never written: a reference of its that names
    // nothing (the add's pair record of a set without snaps) stays as it is.
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo snapless;
    snapless.setJobId(70);
    snapless.addMetaData(newMetaData(0, 5, SM_REF_SET, 70, "job only"));
    ASSERT_EQ(0, facade.addXDRInfoToDB(snapless, nullptr));
    snapless.addMetaData(newMetaData(-1, 6, SM_REF_SET, 70, "more"));
    ASSERT_EQ(0, facade.updateXDRInfoToDB(snapless, true, true, true, true, nullptr)) << facade.m_errorString;
    std::list<SMMetaDataInfo> rows;
    ASSERT_EQ(0, facade.getMetaDataInfoByRefIdRefType(rows, 70, SM_REF_SET, nullptr));
    ASSERT_EQ(1u, rows.size());
    std::list<SMMetaDataInfo> entries;
    rows.front().unpack(entries);
    EXPECT_EQ(2u, entries.size());
}

TEST_F(SnapSetUpdateTest, EarlyReturnsAndTheMountSideRoutesWriteNoRecord)
{
    fillTables(1, ids);
    const std::string before = db->contents();

    // Hardware only: nothing locked or written.
    {
        ZQMMDBSnapInfo facade(true);
        SMVolSnapInfo set = changedSet();
        set.setOpMode(SM_OPMODE_HW_ONLY);
        EXPECT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr));
        EXPECT_TRUE(log.contains("OpMode [1] set as HW-only so skipping DB op - updateXDRInfoToDB"));
        EXPECT_EQ(before, db->contents());
    }
    // A backup of a volume marked for deletion, under the lock flag: nothing
    // at all; without the flag the update goes on.
    {
        ZQMMDBSnapInfo locked(true);
        log.clear();
        SMVolSnapInfo set = stored;
        set.setSnapOpType(1);
        set.volumeListBegin()->setMountStatus(90);
        set.snapListBegin()->setSnapStatus(7);
        EXPECT_EQ(0, locked.updateXDRInfoToDB(set, true, true, true, true, nullptr));
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(before, db->contents());
        ZQMMDBSnapInfo unlocked;
        EXPECT_EQ(0, unlocked.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << unlocked.m_errorString;
        EXPECT_EQ(90, db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = " + n(ids.A)));
    }
    // Extending a mount's reservation is the whole update: the volumes (all
    // mounted) are not written, and an unmounted one fails it.
    {
        db->exec("UPDATE SMVolume SET MountStatus = 59");
        const std::string mounted = db->contents();
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set = stored;
        set.setSnapActionFlags(0x80 | 0x20);
        set.volumeListBegin()->setMountStatus(12);
        EXPECT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << facade.m_errorString;
        EXPECT_EQ(mounted, db->contents());
        db->exec("UPDATE SMVolume SET MountStatus = 79 WHERE SMVolumeId = " + n(ids.B));
        const std::string unmounted = db->contents();
        const SMVolSnapInfo given = set;
        EXPECT_EQ(60347, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr));
        expectAsGiven(given, set, "unmounted volume");
        EXPECT_EQ(unmounted, db->contents());
    }
}

TEST_F(SnapSetUpdateTest, CopyRegionsAreReadFromTheirRecordsAndWrittenOnce)
{
    struct Case {
        const char* text;
        const char* row; // "" : none written
    };
    const Case cases[] = {
        {"x;contentId:12;regionId:3;", "12|3"},
        {";contentId:12;", "12|0"},
        {";regionId:3;contentId:12;", "12|0"}, // a region before the content id is not its own
        {"no content id", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        db.reset();
        db = std::make_unique<ZqTestDatabase>();
        fillTables(1, ids);
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set = stored;
        set.setSnapOpType(11);
        set.setSnapShotEngineId(60);
        set.addMetaData(newMetaData(-5, 6, SM_REF_SNAP, ids.S2, c.text));
        ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << facade.m_errorString;
        EXPECT_EQ(c.row,
                  db->queryText("SELECT DBContentId || '|' || RegionId FROM ArchFileCopyRegion WHERE "
                                "ArchFileId = 502 AND ArchCopyId = 5 AND KelVaneId = 2"));
    }
    // An existing row stays as it is.
    db->exec("INSERT INTO ArchFileCopyRegion (ArchFileId, KelVaneId, ArchCopyId, RegionId, DBContentId) VALUES "
             "(501, 2, 5, 1, 1)");
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set = stored;
    set.setSnapOpType(6);
    set.setSnapShotEngineId(60);
    set.addMetaData(newMetaData(-5, 6, SM_REF_SNAP, ids.S1, ";contentId:12;regionId:3;"));
    ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr));
    EXPECT_EQ("1|1",
              db->queryText("SELECT DBContentId || '|' || RegionId FROM ArchFileCopyRegion WHERE ArchFileId = 501"));
}

// A snap replica of copy 5 (its master job 60 made snap P of the same path
// on copy 4): the replica volumes of inline replication go to copy 6, and
// the snaps find their parents.
TEST_F(SnapSetUpdateTest, ReplicaVolumesAndMissingParentsAreAdded)
{
    fillTables(1, ids);
    SMVolSnapInfo master;
    master.setJobId(60);
    SMVolumeInfo pv = newVolume(-1, 60);
    pv.setCopyId(4);
    pv.setSourcePath("/data/a");
    master.addVolume(pv);
    master.addSnap(newSnap(-2));
    master.addVolSnapMap(newMap(-1, -2, 0));
    ZQMMDBSnapInfo facade;
    ASSERT_EQ(0, facade.addXDRInfoToDB(master, nullptr));
    const int P = master.snaps().front().getSMSnapId();

    SMVolSnapInfo set = stored;
    set.setAppId(9);
    set.setSnapActionFlagsEx(kSharedSnaps | kInlineReplica);
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        it->setMasterJobId(60);
        it->setVolumeFlagsEx(it->getVolumeFlagsEx() | kReplicaVolume);
    }
    SMSnapShotEngineInfo engine;
    engine.setSnapShotEngineId(60);
    engine.setCapabilitiesEx(0x10000);
    set.addSnapShotEngine(engine);
    ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << facade.m_errorString;
    EXPECT_EQ(2, count("SMVolumeReplicaChild WHERE ReplicaCopyId = 6"));
    EXPECT_EQ(2, count("SMVolume WHERE CopyId = 6"));
    EXPECT_EQ(n(ids.S1) + ":5:" + n(P),
              db->queryText("SELECT SMSnapId || ':' || CopyId || ':' || ParentSnapId FROM SMSnapReplicaParent"));
}

// The replication check of a replication job only decides what is written:
// its failure leaves the facade's error as it was.
TEST_F(SnapSetUpdateTest, AFailedReplicationCheckLeavesTheFacadeErrorAsItWas)
{
    fillTables(59, ids);
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set = stored;
    set.setAppId(9);
    set.setSnapShotEngineId(3);
    zqArmFault("ArchGroupControlHost", 1, 5, "database is locked");
    ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << facade.m_errorString;
    EXPECT_TRUE(log.contains("Failed to check if replication is enabled. Error [60902 -"));
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ('\0', facade.m_errorString[0]);
    EXPECT_EQ(0, count("archFileCopy WHERE replStatus = 1"));
}

// Every statement failing in turn (an error other than a busy database,
// which hands the set back untouched: SnapOwnUnitTest): the update fails
// cleanly (or, for the few reads that only decide what is written, goes on),
// leaving the database and the set as they were and the lock free; with a
// caller's transaction, once the caller rolls it back.
TEST_F(SnapSetUpdateTest, EveryStatementFailingInTurnLeavesNothingAndTheSetAsGiven)
{
    struct Fixture {
        const char* name;
        int jobOpType;
        std::function<SMVolSnapInfo()> set;
    };
    const Fixture fixtures[] = {
        {"records and auxiliary-copy bookkeeping", 13, [this] { return changedSet(); }},
        {"a retried auxiliary copy of a snap replica, added whole", 1,
         [] {
             // What the failed attempt left of archive files 501 and 502 (the
             // stored set) is cleaned up first; then the set is added, with
             // the LVM status of a backup and the replica records.
             SMVolSnapInfo set;
             set.setJobId(70);
             set.setAppId(9);
             set.setSnapOpType(1);
             set.setSnapActionFlagsEx(kSharedSnaps | kInlineReplica | 0x200000);
             for (int id : {-1, -2}) {
                 SMVolumeInfo v = newVolume(id);
                 v.setArchFileId(id == -1 ? 501 : 502);
                 v.setCopyId(5);
                 v.setKelVaneId(2);
                 v.setMasterJobId(60);
                 v.setVolumeFlagsEx(kReplicaVolume);
                 set.addVolume(v);
             }
             for (int id : {-11, -12}) {
                 SMSnapInfo s = newSnap(id);
                 s.setControlHostId(3);
                 s.setSnapShotEngineId(60);
                 set.addSnap(s);
             }
             set.addMetaData(newMetaData(-21, 2, SM_REF_VOLUME, -1, "of the new A"));
             set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -12, "of the new S2"));
             set.addMetaData(newMetaData(-23, 3, SM_REF_SET, 70, "of job 70, again"));
             set.addVolSnapMap(newMap(-1, -11, -21));
             set.addVolSnapMap(newMap(-2, -12, 0));
             SMSnapShotEngineInfo engine;
             engine.setCapabilitiesEx(0x10000);
             set.addSnapShotEngine(engine);
             return set;
         }},
    };
    // Statements whose failure is traced and the update goes on: the job's
    // type and the linked-volume setting (read as none), the VM link of an
    // application-aware volume, and the VM GUID lookup of the shared-snap read.
    const char* const goesOn[] = {"JMJobStats", "MMConfigs", "ArchVSAAppAFLink"};
    for (const Fixture& fixture : fixtures) {
        for (const bool callerTran : {false, true}) {
            SCOPED_TRACE(std::string(fixture.name) + (callerTran ? ", caller's transaction" : ", own transaction"));
            std::unique_ptr<ZQMMDBSnapInfo> facade;
            SMVolSnapInfo given, set;
            int updateResult = 0;
            bool updateRan = false;
            const int statements = zqSweepFaults(
                db, "",
                [&] {
                    fillTables(fixture.jobOpType, ids);
                    db->exec("INSERT INTO MMConfigs (name, value) VALUES "
                             "('MMCONFIG_UNIX_MOUNT_ALL_VOLUME_FOR_VG_ENABLED', 1)");
                },
                [&] {
                    facade = std::make_unique<ZQMMDBSnapInfo>(true);
                    set = fixture.set();
                    given = set;
                    updateRan = false;
                    if (!callerTran) {
                        updateRan = true;
                        return updateResult = facade->updateXDRInfoToDB(set, true, true, true, true, nullptr);
                    }
                    DBtran caller(false);
                    if (const int rc = caller.startTran(); rc != 0)
                        return rc;
                    updateRan = true;
                    updateResult = facade->updateXDRInfoToDB(set, true, true, true, true, &caller);
                    if (updateResult != 0) {
                        caller.rollbackTran();
                        return updateResult;
                    }
                    return caller.commitTran(false);
                },
                [&](const ZqSweepRun& run) {
                    EXPECT_TRUE(lockFree());
                    if (run.result == 0) {
                        if (run.failing != 0) {
                            bool allowed = false;
                            for (const char* what : goesOn)
                                allowed = allowed || run.statement.find(what) != std::string::npos;
                            EXPECT_TRUE(allowed) << "a failure reported as success";
                        }
                        EXPECT_EQ(0, set.getStatus());
                        return;
                    }
                    if (!updateRan || updateResult == 0)
                        return; // the caller's own start or commit
                    expectAsGiven(given, set, run.statement);
                    EXPECT_EQ(SM_STATUS_VOLSNAP_UPDATE_FAILED, set.getStatus());
                    EXPECT_EQ(updateResult, set.getErrorCode());
                    EXPECT_EQ(updateResult, facade->getErrorCode());
                    EXPECT_FALSE(set.getErrorString().empty());
                    EXPECT_NE('\0', facade->m_errorString[0]);
                },
                kIoFault, "disk I/O error (injected)");
            EXPECT_GE(statements, 20);
        }
    }
    EXPECT_TRUE(log.contains("Failed to commit database transaction after volume and snap records are updated."));
    EXPECT_TRUE(log.contains("Failed to start database transaction."));
    EXPECT_TRUE(log.contains("Failed to add missing parents for snap replica information"));
    EXPECT_TRUE(log.contains("Failed to create replica inline volume and snaps in db"));
    EXPECT_TRUE(log.contains("Failed to update external job for aux copy."));
    EXPECT_TRUE(log.contains("Failed to cleanup snap entries from previous auxcopy attempts."));
}

// The plain and the optimised read give sets whose update writes the same
// rows: read, change, update on a fresh database for each, then compare.
TEST_F(SnapSetUpdateTest, SetsReadPlainAndOptimisedUpdateToTheSameRows)
{
    using Reader = int (ZQMMDBSnapInfo::*)(SMVolSnapInfo&, DBtran*);
    const Reader readers[] = {&ZQMMDBSnapInfo::getVolSnapInfoWithoutDbOpt, &ZQMMDBSnapInfo::getVolSnapInfoDBOpt};
    std::vector<std::string> tables;
    for (Reader read : readers) {
        db.reset();
        db = std::make_unique<ZqTestDatabase>();
        fillTables(1, ids);
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setSnapJobId(70);
        ASSERT_EQ(0, (facade.*read)(set, nullptr)) << facade.m_errorString;
        ASSERT_EQ(2, set.numOfVolume());

        // An unmount, with a new snap on B and changed records.
        set.setSnapOpType(3);
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            it->setMountStatus(79);
        for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
            if (it->getDbOpMode() == MMSM_DBOP_STORED)
                it->setMetaData(it->getMetaData() + " (read)");
        }
        set.addSnap(newSnap(-7));
        set.addVolSnapMap(newMap(ids.B, -7, 0));
        set.addMetaData(newMetaData(-8, 99, SM_REF_SNAP, -7, "of the new snap"));
        ASSERT_EQ(0, facade.updateXDRInfoToDB(set, true, true, true, true, nullptr)) << facade.m_errorString;

        EXPECT_EQ(3, count("SMSnap"));
        EXPECT_EQ(79, db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = " + n(ids.A)));
        EXPECT_EQ(1, count("SMMetaData WHERE MetaData LIKE '%(read)%' AND RefType = 1"));
        db->exec("UPDATE SMVolume SET MountStatusUpdateTime = 0, CreationTime = 0; UPDATE SMSnap SET CreationTime = 0");
        tables.push_back(db->contents());
    }
    EXPECT_EQ(tables[0], tables[1]);
}

} // namespace
