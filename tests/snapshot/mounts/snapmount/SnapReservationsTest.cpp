// Snap reservations of a set's volumes: taken and counted (addSnapResource),
// released (deleteSnapResource) and their periods extended for a mount
// (extendSnapVolumeMount), on the real reservation table.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/mounts/SMSnapResourceDB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Job id of the console; console sets are refused a second mount on a volume unless the new one
// carries 0x20, and a failover hands its row to this id.
constexpr int kConsole = ZQMMDBbase::kConsoleJobId;

// One SMSnapResource row as rows() reads it back: text holds ReserveFieldStr and period holds
// ExpiryPeriod, filled in the order the initializer in rows() lists the columns.
struct Row {
    int id, jobId, mountVolumeId, flags, volumeId, refCount, prevJobId;
    std::string text;
    int period;
};

// Each helper runs one facade call in its own transaction and returns the facade's code, so a test
// can check the table with rows() between steps.
class SnapReservationsTest : public ZqDbTest {
protected:
    // A set of job jobId over volume 11 (at mount level when mountVolumeId
    // is not 0).
    static SMVolSnapInfo setOf(int jobId, int actions, int mountVolumeId = 0)
    {
        // Whatever jobId is, the set holds the one volume 11 made by newVolume(11, 70), and its
        // job and mount job are both jobId; op type 3 is the default that the release cases
        // override.
        SMVolSnapInfo set;
        set.setJobId(jobId);
        set.setMountJobId(jobId);
        set.setSnapActionFlags(actions);
        set.setSnapOpType(3);
        SMVolumeInfo volume = newVolume(11, 70);
        volume.setMountVolumeId(mountVolumeId);
        set.addVolume(volume);
        return set;
    }
    int add(SMVolSnapInfo& set)
    {
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        const int rc = facade.addSnapResource(&set, &tran);
        // Commits only on success, so a failed add leaves no partial rows for the next step; the
        // EXPECT checks the commit or rollback itself, while rc goes back to the test unchanged.
        EXPECT_EQ(0, rc == 0 ? tran.commitTran() : tran.rollbackTran());
        return rc;
    }
    int release(SMVolSnapInfo& set)
    {
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        const int rc = facade.deleteSnapResource(&set, &tran);
        // Commits whatever the release returned, so work done on good volumes stays even when
        // another volume fails it; VolumesInErrorAndMissingTransactionsFailTheRelease relies on
        // this.
        EXPECT_EQ(0, tran.commitTran());
        return rc;
    }
    int extend(SMVolSnapInfo& set)
    {
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        const int rc = facade.extendSnapVolumeMount(set, &tran);
        // Commits even on -1, so an unchanged period after a refusal shows that the facade wrote
        // nothing before it refused.
        EXPECT_EQ(0, tran.commitTran());
        return rc;
    }
    void insert(int jobId, int mountVolumeId, int flags, int volumeId, int refCount, const std::string& text = "",
                int period = 0)
    {
        // Seeds rows straight through the table class, skipping the facade's rules, so a test can
        // set up duplicates, counts of 0 and any flags.
        SMSnapResourceDB table(*ZQSnapInfoAccess::debug(facade));
        SMSnapResource_t row;
        row.JobId = jobId;
        row.MountVolumeId = mountVolumeId;
        row.Flags = flags;
        row.SMVolumeId = volumeId;
        row.RefCount = refCount;
        row.ExpiryPeriod = period;
        // Text longer than the fixed field is cut and always ends in a terminator; "%s" keeps the
        // text from being read as a format.
        snprintf(row.ReserveFieldStr, sizeof row.ReserveFieldStr, "%s", text.c_str());
        int id = 0;
        // The new row's id is not used; a failing ASSERT here returns only from insert, and the
        // calling test carries on.
        ASSERT_EQ(0, table.addSnapResource(row, id, nullptr));
    }
    std::vector<Row> rows()
    {
        ZqAllowFullScans all;
        std::vector<Row> out;
        const long long count = db->queryInt("SELECT COUNT(*) FROM SMSnapResource");
        for (long long i = 0; i < count; ++i) {
            // Reads one row per offset in Id order with one query per column, so r[0] is the
            // oldest row; with 3 rows the offsets are 0, 1 and 2.
            const std::string where = " FROM SMSnapResource ORDER BY Id LIMIT 1 OFFSET " + std::to_string(i);
            auto num = [&](const char* column) {
                return static_cast<int>(db->queryInt(std::string("SELECT ") + column + where));
            };
            out.push_back(Row {num("Id"), num("JobId"), num("MountVolumeId"), num("Flags"), num("SMVolumeId"),
                               num("RefCount"), num("PrevJobId"), db->queryText("SELECT ReserveFieldStr" + where),
                               num("ExpiryPeriod")});
        }
        return out;
    }

    // One facade per test; its error code and m_errorString stay set across calls, which is why
    // tests call resetError before checking a new failure.
    ZQMMDBSnapInfo facade;
};

TEST_F(SnapReservationsTest, VolumeLevelReservationsAreCountedByKind)
{
    // Job mount (0x80): count 1, then 2.
    SMVolSnapInfo mount = setOf(70, 0x80);
    ASSERT_EQ(0, add(mount)) << facade.m_errorString;
    // A second add of the same kind for the same job and volume raises RefCount to 2 and does not
    // add a row.
    ASSERT_EQ(0, add(mount));
    auto r = rows();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(0x80, r[0].flags);
    EXPECT_EQ(2, r[0].refCount);
    EXPECT_EQ(0, r[0].mountVolumeId);

    // Browse (0x40) of job 71: the same text counts, another text starts over.
    SMVolSnapInfo browse = setOf(71, 0x40);
    browse.setReserveFieldStr("browse A");
    ASSERT_EQ(0, add(browse));
    ASSERT_EQ(0, add(browse));
    r = rows();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(0x40, r[1].flags);
    EXPECT_EQ(2, r[1].refCount);
    EXPECT_EQ("browse A", r[1].text);
    browse.setReserveFieldStr("browse B");
    // The other text keeps the same row (still r[1]) but sets its count back to 1 and stores the
    // new text.
    ASSERT_EQ(0, add(browse));
    r = rows();
    EXPECT_EQ(1, r[1].refCount);
    EXPECT_EQ("browse B", r[1].text);

    // 0x40 with operation source 2 is 0x42, not exactly 0x40: a new row
    // uncounted and without text; an existing one of the job unchanged.
    SMVolSnapInfo mixed = setOf(72, 0x40);
    // The source is ORed into the flags: 0x40 | 0x2 = 0x42, which is why this set is neither
    // counted nor given its text.
    mixed.setOpSource(2);
    mixed.setReserveFieldStr("ignored");
    ASSERT_EQ(0, add(mixed));
    ASSERT_EQ(0, add(mixed));
    r = rows();
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(0x42, r[2].flags);
    EXPECT_EQ(0, r[2].refCount);
    EXPECT_EQ("", r[2].text);

    // Two rows of one volume and job: a third is added.
    insert(73, 0, 0x80, 11, 1);
    insert(73, 0, 0x80, 11, 1);
    SMVolSnapInfo twice = setOf(73, 0x80);
    // Two matching rows already exist, so none is counted and a third is inserted: 3 earlier rows,
    // plus 2 seeded, plus 1 added, gives 6.
    ASSERT_EQ(0, add(twice));
    EXPECT_EQ(6u, rows().size());

    // Volumes already reserved are passed over.
    SMVolSnapInfo reserved = setOf(74, 0x80);
    // The only volume is marked reserved: the add returns 0 and inserts nothing, and the count
    // stays at 6.
    reserved.volumeListBegin()->setIsReserved(true);
    ASSERT_EQ(0, add(reserved));
    EXPECT_EQ(6u, rows().size());
}

TEST_F(SnapReservationsTest, OnlyOneConsoleMountUnlessItIsALiveBrowse)
{
    SMVolSnapInfo gui = setOf(kConsole, 0);
    ASSERT_EQ(0, add(gui));
    // A console set with no action flags stores only 0x2.
    EXPECT_EQ(0x2, rows()[0].flags);

    SMVolSnapInfo again = setOf(kConsole, 0);
    // The refusal code is returned and also copied into both the set's status and its error code.
    EXPECT_EQ(60275, add(again));
    EXPECT_EQ(60275, again.getStatus());
    EXPECT_EQ(60275, again.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);

    facade.resetError();
    SMVolSnapInfo live = setOf(kConsole, 0x20);
    ASSERT_EQ(0, add(live)) << facade.m_errorString;
    auto r = rows();
    ASSERT_EQ(1u, r.size());
    // The live browse joins the existing row: 0x2 | 0x20 = 0x22, still one row.
    EXPECT_EQ(0x22, r[0].flags);

    // A type-99 entry makes a console mount of kind 0x100: refused too.
    SMVolSnapInfo typed = setOf(kConsole, 0x20);
    typed.addMetaData(newMetaData(1, 99, SM_REF_SET, 0, "gui"));
    EXPECT_EQ(60275, add(typed));
}

TEST_F(SnapReservationsTest, AFailoverHandsTheRowToTheConsoleWithAPeriod)
{
    struct Case {
        const char* hours; // configuration value (null: none)
        int period;
    };
    // No setting and "0" give the same period, 262800 * 60; "5" gives 300, which is 5 * 60, so the
    // setting is scaled by 60.
    for (const Case& c : {Case {nullptr, 262800 * 60}, Case {"0", 262800 * 60}, Case {"5", 300}}) {
        // Rows and the setting are cleared on each pass so that no case leaks into the next.
        db->exec("DELETE FROM SMSnapResource");
        db->exec("DELETE FROM MMConfigs WHERE name = 'MMCONFIG_SNAP_FAILOVER_EXPIRY_INTERVAL_HOURS'");
        if (c.hours != nullptr)
            db->insert("MMConfigs", {{"name", "'MMCONFIG_SNAP_FAILOVER_EXPIRY_INTERVAL_HOURS'"}, {"value", c.hours}});
        insert(70, 0, 0x80, 11, 1);
        SMVolSnapInfo set = setOf(70, 0x80);
        // Adds bit 0x800000000 to the extended flags and keeps the others; this bit asks for the
        // hand-over.
        set.setSnapActionFlagsEx(set.getSnapActionFlagsEx() | 0x800000000LL);
        ASSERT_EQ(0, add(set)) << facade.m_errorString;
        auto r = rows();
        ASSERT_EQ(1u, r.size());
        EXPECT_EQ(kConsole, r[0].jobId);
        EXPECT_EQ(70, r[0].prevJobId);
        // The seeded 0x80 plus 0x200, set on hand-over.
        EXPECT_EQ(0x280, r[0].flags);
        EXPECT_EQ(1, r[0].refCount) << "not counted once handed over";
        EXPECT_EQ(c.period, r[0].period) << (c.hours ? c.hours : "none");
    }
}

TEST_F(SnapReservationsTest, MountLevelReservationsAreKeptPerMountVolume)
{
    SMVolSnapInfo mount = setOf(70, 0x80, 501);
    ASSERT_EQ(0, add(mount));
    auto r = rows();
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(501, r[0].mountVolumeId);
    // Unlike a volume-level row, a new mount-level row starts at 0, so the second add brings it to
    // 1.
    EXPECT_EQ(0, r[0].refCount) << "a new mount-level row starts uncounted";
    ASSERT_EQ(0, add(mount));
    EXPECT_EQ(1, rows()[0].refCount);

    SMVolSnapInfo live = setOf(kConsole, 0x20, 502);
    ASSERT_EQ(0, add(live));
    SMVolSnapInfo other = setOf(kConsole, 0, 502);
    // The console rule holds per mount volume too: refused on 502 after the live browse, leaving 2
    // rows.
    EXPECT_EQ(60275, add(other));
    EXPECT_EQ(2u, rows().size());
}

TEST_F(SnapReservationsTest, AddingNeedsAStartedTransactionAndReportsTableFailures)
{
    SMVolSnapInfo set = setOf(70, 0x80);
    // With no transaction the facade returns 290, and the set's status becomes 60275.
    EXPECT_EQ(290, facade.addSnapResource(&set, nullptr));
    EXPECT_EQ(60275, set.getStatus());
    // A transaction that was never started is refused the same way as a null one.
    DBtran idle;
    SMVolSnapInfo again = setOf(70, 0x80);
    facade.resetError();
    EXPECT_EQ(290, facade.addSnapResource(&again, &idle));

    facade.resetError();
    zqArmFault("INSERT INTO \"SMSnapResource\"", 1, 5, "database is locked");
    SMVolSnapInfo failing = setOf(70, 0x80);
    // The add fails on the armed insert and is rolled back; the set's error code is the returned
    // code, and the table's text reaches m_errorString.
    const int rc = add(failing);
    EXPECT_NE(0, rc);
    EXPECT_EQ(rc, failing.getErrorCode());
    EXPECT_EQ(60275, failing.getStatus());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("database is locked"));
}

TEST_F(SnapReservationsTest, ReleasesLowerCountsAndDeleteAtZero)
{
    // Job mount counted twice: one release leaves 1, the next deletes.
    insert(70, 0, 0x80, 11, 2);
    SMVolSnapInfo mount = setOf(70, 0x80);
    ASSERT_EQ(0, release(mount)) << facade.m_errorString;
    ASSERT_EQ(1u, rows().size());
    EXPECT_EQ(1, rows()[0].refCount);
    ASSERT_EQ(0, release(mount));
    // At 0 a job-mount row is deleted, not kept.
    EXPECT_TRUE(rows().empty());

    // A browse row loses its kind at 0 and stays; a release at 0 does nothing.
    insert(71, 0, 0x40 | 0x2, 11, 1, "browse");
    SMVolSnapInfo browse = setOf(71, 0x40);
    ASSERT_EQ(0, release(browse));
    ASSERT_EQ(1u, rows().size());
    // A 0x40 row reaching 0 loses 0x40 but keeps its 0x2 and stays in the table.
    EXPECT_EQ(0x2, rows()[0].flags);
    EXPECT_EQ(0, rows()[0].refCount);
    ASSERT_EQ(0, release(browse));
    EXPECT_EQ(1u, rows().size());

    // No row: skipped, no failure.
    SMVolSnapInfo none = setOf(72, 0x80);
    EXPECT_EQ(0, release(none));
}

TEST_F(SnapReservationsTest, ReleasesByOperationTypeAndSource)
{
    struct Case {
        int opType, opSource;
        size_t left; // of the rows of jobs 70 and 71 on volume 11
    };
    // Both rows start at count 0. Types 4 and 1 delete both; type 3 deletes both with source 3 but
    // only one with source 2; type 2 deletes none. A release for job 70 can therefore remove job
    // 71's row.
    for (const Case& c : {Case {4, 0, 0}, Case {1, 0, 0}, Case {3, 3, 0}, Case {3, 2, 1}, Case {2, 0, 2}}) {
        db->exec("DELETE FROM SMSnapResource");
        insert(70, 0, 0x2, 11, 0);
        insert(71, 0, 0x2, 11, 0);
        SMVolSnapInfo set = setOf(70, 0);
        set.setSnapOpType(c.opType);
        set.setOpSource(c.opSource);
        ASSERT_EQ(0, release(set)) << c.opType << "/" << c.opSource;
        EXPECT_EQ(c.left, rows().size()) << c.opType << "/" << c.opSource;
    }
}

TEST_F(SnapReservationsTest, AMountLevelReleaseLooksUpByJobAndDeletesByMountJob)
{
    insert(70, 501, 0x80, 11, 2);
    insert(90, 501, 0x80, 11, 0);
    SMVolSnapInfo set = setOf(70, 0x80, 501);
    // The mount job (90) differs from the job (70) on purpose, so the lookup and the delete hit
    // different rows.
    set.setMountJobId(90);
    ASSERT_EQ(0, release(set));
    auto r = rows();
    ASSERT_EQ(2u, r.size());
    // The first release lowers job 70's row from 2 to 1 and leaves job 90's row alone.
    EXPECT_EQ(1, r[0].refCount);
    ASSERT_EQ(0, release(set));
    r = rows();
    ASSERT_EQ(1u, r.size()) << "count 0: the mount job's row goes";
    EXPECT_EQ(70, r[0].jobId);
    EXPECT_EQ(1, r[0].refCount) << "the count that reached 0 is not written, the row deleted is the mount job's";
}

TEST_F(SnapReservationsTest, VolumesInErrorAndMissingTransactionsFailTheRelease)
{
    insert(70, 0, 0x2, 11, 0);
    SMVolSnapInfo set = setOf(70, 0);
    set.setSnapOpType(4);
    SMVolumeInfo bad = newVolume(12, 70);
    // Volume 12 already carries error 77: volume 11 is still released, yet the call returns 77 and
    // the set's status becomes 60276.
    bad.setErrorCode(77);
    bad.setErrorString("mount failed");
    set.addVolume(bad);
    EXPECT_EQ(77, release(set));
    EXPECT_EQ(60276, set.getStatus());
    EXPECT_TRUE(rows().empty()) << "the other volume was released";

    facade.resetError();
    SMVolSnapInfo noTran = setOf(70, 0);
    EXPECT_EQ(290, facade.deleteSnapResource(&noTran, nullptr));
    EXPECT_EQ(60276, noTran.getStatus());
    SMVolSnapInfo empty;
    // A set with no volumes returns 0 even without a transaction.
    EXPECT_EQ(0, facade.deleteSnapResource(&empty, nullptr));
}

// ---------------------------------------------------------------- extension

class SnapMountExtensionTest : public SnapReservationsTest {
protected:
    void SetUp() override
    {
        SnapReservationsTest::SetUp();
        // Every volume the extension touches is seeded with status 59; 58 on a mount volume and 0
        // on a volume are refused below.
        db->insert("SMVolume", {{"SMVolumeId", "11"}, {"MountStatus", "59"}});
        db->insert("SMVolume", {{"SMVolumeId", "12"}, {"MountStatus", "59"}});
        db->insert("SMMountVolume", {{"SMMountVolumeId", "501"}, {"SMVolumeId", "12"}, {"MountStatus", "59"}});
    }
    // Job 70 over volume 11 and mount volume 501 of volume 12, engine
    // interval 45.
    static SMVolSnapInfo mountedSet()
    {
        // 0x80 | 0x20 = 0xA0 on volume 11, plus volume 12 mounted as 501.
        SMVolSnapInfo set = setOf(70, 0x80 | 0x20);
        SMVolumeInfo mounted = newVolume(12, 70);
        mounted.setMountVolumeId(501);
        set.addVolume(mounted);
        SMSnapShotEngineInfo engine;
        engine.setMountStatusUpdateExpiryInterval(45);
        set.addSnapShotEngine(engine);
        return set;
    }
};

TEST_F(SnapMountExtensionTest, PeriodsGrowByTheAmountOrStartFromTheEngineInterval)
{
    struct Case {
        const char* text; // type-100 entry (null: none)
        int amount;
    };
    // "30" is used as the amount; text that is not a number, "0" and no entry all fall back to the
    // engine interval, 45.
    for (const Case& c : {Case {"30", 30}, Case {"abc", 45}, Case {"0", 45}, Case {nullptr, 45}}) {
        db->exec("DELETE FROM SMSnapResource");
        insert(70, 0, 0x80, 11, 1, "", 100);
        insert(70, 0, 0x80, 11, 1, "", 100); // only the first is extended
        // Period 0 starts from 45 before the amount is added: "30" gives 75, the fallback gives
        // 90.
        insert(70, 501, 0x80, 12, 1, "", 0);
        SMVolSnapInfo set = mountedSet();
        if (c.text != nullptr)
            set.addMetaData(newMetaData(1, 100, SM_REF_SET, 0, c.text));
        ASSERT_EQ(0, extend(set)) << facade.m_errorString;
        auto r = rows();
        ASSERT_EQ(3u, r.size());
        // The first matching row grows from 100, to 130 with "30".
        EXPECT_EQ(100 + c.amount, r[0].period) << (c.text ? c.text : "none");
        EXPECT_EQ(100, r[1].period);
        EXPECT_EQ(45 + c.amount, r[2].period) << "a period of 0 starts from the engine interval";
    }
}

TEST_F(SnapMountExtensionTest, AnUnmountedVolumeRefusesTheWholeExtension)
{
    insert(70, 0, 0x80, 11, 1, "", 100);
    insert(70, 501, 0x80, 12, 1, "", 100);
    db->exec("UPDATE SMMountVolume SET MountStatus = 58 WHERE SMMountVolumeId = 501");
    SMVolSnapInfo set = mountedSet();
    // Mount volume 501 is at 58: the extension returns -1, the status is 60347, and no period
    // changes.
    EXPECT_EQ(-1, extend(set));
    EXPECT_EQ(60347, set.getStatus());
    EXPECT_EQ(100, rows()[0].period) << "nothing changes before every volume passed";

    db->exec("UPDATE SMMountVolume SET MountStatus = 59");
    db->exec("UPDATE SMVolume SET MountStatus = 0 WHERE SMVolumeId = 11");
    SMVolSnapInfo again = mountedSet();
    EXPECT_EQ(-1, extend(again));
    EXPECT_EQ(60347, again.getStatus());
}

TEST_F(SnapMountExtensionTest, AMountVolumeNeedsItsReservationWhileASourceVolumeMayHaveNone)
{
    insert(70, 501, 0x80, 12, 1, "", 10);
    SMVolSnapInfo set = mountedSet();
    ASSERT_EQ(0, extend(set)) << "volume 11 has no reservation: passed over";
    // Only the mount row exists: 10 + 45 = 55, and volume 11 is passed over.
    EXPECT_EQ(55, rows()[0].period);

    db->exec("DELETE FROM SMSnapResource");
    insert(70, 0, 0x80, 11, 1, "", 10);
    SMVolSnapInfo missing = mountedSet();
    // Mount volume 501 has no row: -1 with an error text, but the set's status stays 0.
    EXPECT_EQ(-1, extend(missing));
    EXPECT_EQ(0, missing.getStatus()) << "a failed extension leaves the set alone";
    EXPECT_STRNE("", facade.m_errorString);
}

} // namespace
