// Adding and deleting whole volume-snapshot sets: provisional ids moved to
// database ids everywhere, the pair record, packed set-level metadata, and
// one unit per call (every record failing in turn leaves nothing behind).
#include "SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWriteIoFault = 10; // the engine's I/O error: a failure of the database, not a busy one

class SnapSetWriteTest : public ZqDbTest {
protected:
    long long count(const std::string& table) { return db->queryInt("SELECT COUNT(*) FROM " + table); }
    void clearTables()
    {
        db->exec("DELETE FROM SMVolume; DELETE FROM SMSnap; DELETE FROM SMVolSnapMap; DELETE FROM SMMetaData");
    }
    long long storedRows() { return count("SMVolume") + count("SMSnap") + count("SMVolSnapMap") + count("SMMetaData"); }

    // A set of four volumes, two snaps, metadata of a volume, of a snap and
    // of the set itself (packed), and three maps.
    static SMVolSnapInfo richSet()
    {
        SMVolSnapInfo set;
        set.setJobId(70);
        for (int id : {-1, -2, -3, -4})
            set.addVolume(newVolume(id));
        set.addSnap(newSnap(-11));
        set.addSnap(newSnap(-12));
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -2, "volume two"));
        set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -12, "snap twelve"));
        set.addMetaData(newMetaData(-23, 2, SM_REF_SET, 70, "set level"));
        set.addVolSnapMap(newMap(-1, -11, -21));
        set.addVolSnapMap(newMap(-2, -11, 0));
        set.addVolSnapMap(newMap(-3, -12, -22));
        return set;
    }

    // The same ids and modes as given: what a failed add leaves.
    static void expectAsGiven(const SMVolSnapInfo& set, const std::string& what)
    {
        std::vector<int> volumes, snaps;
        for (const SMVolumeInfo& v : set.volumes()) {
            volumes.push_back(v.getSMVolumeId());
            EXPECT_EQ(MMSM_DBOP_ADD, v.getDbOpMode()) << what;
        }
        for (const SMSnapInfo& s : set.snaps())
            snaps.push_back(s.getSMSnapId());
        EXPECT_EQ((std::vector<int> {-1, -2, -3, -4}), volumes) << what;
        EXPECT_EQ((std::vector<int> {-11, -12}), snaps) << what;
        EXPECT_EQ(3, set.numOfMetaData()) << what; // no pair record
        EXPECT_EQ(-1, set.volSnapMaps().front().getSMVolumeId()) << what;
    }

    RecordingLogSink log;
};

// Uses one volume and one snap. Metadata -3 refers to that volume, -4 refers to volume -9, which
// the set does not hold, and -5 is transient. The map carries no metadata id.
TEST_F(SnapSetWriteTest, ProvisionalIdsBecomeDatabaseIdsEverywhere)
{
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    set.setJobId(70);
    set.addVolume(newVolume(-1));
    set.addSnap(newSnap(-2));
    set.addMetaData(newMetaData(-3, 6, SM_REF_VOLUME, -1, "of the volume"));
    set.addMetaData(newMetaData(-4, 6, SM_REF_VOLUME, -9, "of no volume of the set"));
    set.addMetaData(newMetaData(-5, 87, SM_REF_VOLUME, -1, "transient", MMSM_DBOP_TRANSIENT));
    set.addVolSnapMap(newMap(-1, -2, 0));
    // A null transaction makes the facade run the add in a transaction of its own.
    ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));

    const int v = set.volumes().front().getSMVolumeId();
    const int s = set.snaps().front().getSMSnapId();
    EXPECT_GT(v, 0);
    EXPECT_GT(s, 0);
    // The metadata list keeps the given order (-3, -4, -5) and then the entry the add appends, so
    // each step of the iterator checks the next one.
    auto md = set.metaData().begin();
    EXPECT_EQ(v, md->getRefId());
    EXPECT_GT(md->getMetaDataId(), 0);
    // Metadata -4 pointed at volume -9, which no volume of the set carries, so its reference
    // becomes 0 rather than staying provisional.
    EXPECT_EQ(0, (++md)->getRefId());
    EXPECT_EQ(-5, (++md)->getMetaDataId()); // transient: not written
    // After the given three, the add appends a pair record on the new snap. Its text joins the
    // database snap id with the provisional id -2, for example "57:-2||" for snap 57.
    const SMMetaDataInfo& pairRecord = *(++md);
    EXPECT_EQ(83, pairRecord.getMetaDataType());
    EXPECT_EQ(SM_REF_SNAP, pairRecord.getRefType());
    EXPECT_EQ(s, pairRecord.getRefId());
    EXPECT_EQ(std::to_string(s) + ":-2||", pairRecord.getMetaData());
    EXPECT_EQ(MMSM_DBOP_TRANSIENT, pairRecord.getDbOpMode());
    const SMVolSnapMapInfo& map = set.volSnapMaps().front();
    EXPECT_EQ(v, map.getSMVolumeId());
    EXPECT_EQ(s, map.getSMSnapId());
    // A map metadata id of 0 means none, so it stays 0 and is not translated.
    EXPECT_EQ(0, map.getMetaDataId());

    EXPECT_EQ(1, count("SMVolume"));
    // Only -3 and -4 are written; the transient -5 and the transient pair record stay out of the
    // table.
    EXPECT_EQ(2, count("SMMetaData"));
    EXPECT_EQ(1,
              db->queryInt("SELECT COUNT(*) FROM SMVolSnapMap WHERE SMVolumeId = " + std::to_string(v) +
                           " AND SMSnapId = " + std::to_string(s) + " AND MetaDataId = 0"));
    EXPECT_EQ(0, set.getStatus());
}

TEST_F(SnapSetWriteTest, StoredRecordsKeepTheirIdsAndHardwareOnlySetsAreNotWritten)
{
    // Seeds the row that the STORED volume names, with JobId 70, so a later read shows whether the
    // set's JobId 99 was written.
    db->exec("INSERT INTO SMVolume (SMVolumeId, JobId) VALUES (500, 70)");
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    SMVolumeInfo stored = newVolume(500);
    stored.setDbOpMode(MMSM_DBOP_STORED);
    stored.setJobId(99); // not written
    set.addVolume(stored);
    set.addSnap(newSnap(-2));
    set.addMetaData(newMetaData(-3, 6, SM_REF_VOLUME, 500, "of the stored volume"));
    set.addVolSnapMap(newMap(500, -2, -3));
    ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
    EXPECT_EQ(500, set.volumes().front().getSMVolumeId());
    EXPECT_EQ(70, db->queryInt("SELECT JobId FROM SMVolume WHERE SMVolumeId = 500"));
    EXPECT_EQ(500, set.metaData().front().getRefId());
    EXPECT_EQ(500, set.volSnapMaps().front().getSMVolumeId());
    // The map's provisional metadata id -3 is replaced by the id the database gave that metadata,
    // as is done for volumes and snaps.
    EXPECT_EQ(set.metaData().front().getMetaDataId(), set.volSnapMaps().front().getMetaDataId());

    SMVolSnapInfo hardware = richSet();
    // In hardware-only mode the add returns 0, writes no row and leaves every id and mode as
    // given.
    hardware.setOpMode(SM_OPMODE_HW_ONLY);
    const long long before = storedRows();
    ASSERT_EQ(0, facade.addXDRInfoToDB(hardware, nullptr));
    EXPECT_EQ(before, storedRows());
    expectAsGiven(hardware, "hardware only");
}

TEST_F(SnapSetWriteTest, SetLevelMetaDataIsOnePackedRowAddedThenUpdated)
{
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo first;
    first.addMetaData(newMetaData(0, 2, SM_REF_SET, 70, "one"));
    first.addMetaData(newMetaData(0, 3, SM_REF_SET, 70, "two"));
    ASSERT_EQ(0, facade.addXDRInfoToDB(first, nullptr));
    // Two set-level entries of job 70 land in a single row keyed by RefType 0 and RefId 70, not
    // one row each.
    EXPECT_EQ(1, count("SMMetaData WHERE RefType = 0 AND RefId = 70"));
    const long long rowId = db->queryInt("SELECT MetaDataId FROM SMMetaData WHERE RefType = 0");

    SMVolSnapInfo second;
    second.addMetaData(newMetaData(0, 2, SM_REF_SET, 70, "three"));
    // The second add rewrites the existing packed row in place, keeping its MetaDataId. The row's
    // content becomes the new set's entries only, so the earlier type 3 entry is gone.
    ASSERT_EQ(0, facade.addXDRInfoToDB(second, nullptr));
    EXPECT_EQ(1, count("SMMetaData WHERE RefType = 0 AND RefId = 70"));
    EXPECT_EQ(rowId, db->queryInt("SELECT MetaDataId FROM SMMetaData WHERE RefType = 0"));

    std::list<SMMetaDataInfo> rows;
    ASSERT_EQ(0, facade.getMetaDataInfoByRefIdRefType(rows, 70, SM_REF_SET, nullptr));
    ASSERT_EQ(1u, rows.size());
    std::list<SMMetaDataInfo> entries;
    // unpack splits the packed text back into one SMMetaDataInfo per entry.
    rows.front().unpack(entries);
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ("three", entries.front().getMetaData());
}

TEST_F(SnapSetWriteTest, EveryStatementFailingInTurnLeavesNothingAndTheSetAsGiven)
{
    std::unique_ptr<ZQMMDBSnapInfo> facade;
    SMVolSnapInfo set;
    // The check below gets each run's result. A result of 0 must mean the whole set was written;
    // any other must leave the tables empty and the set as given, with the error recorded on both
    // the set and the facade.
    const int statements = zqSweepFaults(
        db, "",
        [&] {
            // The job already has its packed row: the add updates it.
            db->exec("INSERT INTO SMMetaData (MetaDataType, RefType, RefId, MetaData) VALUES (0, 0, 70, "
                     "'SMPACK1:2,3,old')");
        },
        [&] {
            // Each run gets a fresh facade and a fresh set, so error state or translated ids from
            // an earlier run cannot carry into the next.
            facade = std::make_unique<ZQMMDBSnapInfo>();
            set = richSet();
            return facade->addXDRInfoToDB(set, nullptr);
        },
        [&](const ZqSweepRun& run) {
            if (run.result == 0) {
                EXPECT_EQ(4, count("SMVolume"));
                EXPECT_EQ(3, count("SMVolSnapMap"));
                // The seeded packed row is updated rather than joined by a second one, so exactly
                // one set-level row remains.
                EXPECT_EQ(1, count("SMMetaData WHERE RefType = 0"));
                return;
            }
            // run.statement names the failing statement in any failure message.
            expectAsGiven(set, run.statement);
            EXPECT_EQ(SM_STATUS_VOLSNAP_ADD_FAILED, set.getStatus());
            EXPECT_EQ(run.result, set.getErrorCode());
            EXPECT_EQ(run.result, facade->getErrorCode());
            EXPECT_FALSE(set.getErrorString().empty());
            // The facade keeps its own message as well as the one copied onto the set.
            EXPECT_NE('\0', facade->m_errorString[0]);
        },
        kWriteIoFault, "disk I/O error (injected)");
    // BEGIN, per record a write (the volume update a read too), the packed
    // row's lookup and update, COMMIT.
    EXPECT_GE(statements, 1 + 4 + 2 + 2 + 2 + 3 + 1);
    // These messages appear only if the sweep reached the volume insert, the commit, the begin and
    // the packed-row lookup, so each failure path was taken at least once.
    EXPECT_TRUE(log.contains("Failed to insert data into SMVolume table."));
    EXPECT_TRUE(log.contains("Failed to commit database transaction after volume and snap records are added."));
    EXPECT_TRUE(log.contains("Failed to start database transaction to add volume and snap records."));
    EXPECT_TRUE(log.contains("Failed to get MetaDataId for RefType[0] RefId[70] in SMMetaData"));
}

TEST_F(SnapSetWriteTest, ASetWhoseThirdVolumeFailedGoesInWholeOnTheNextTry)
{
    // Arms the third SMVolume insert to fail, so two volumes are already written at that point and
    // must be undone.
    zqArmFault("INSERT INTO \"SMVolume\"", 3, kWriteIoFault, "disk I/O error");
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set = richSet();
    EXPECT_EQ(259, facade.addXDRInfoToDB(set, nullptr));
    EXPECT_EQ(0, storedRows());
    expectAsGiven(set, "third volume");
    EXPECT_EQ(SM_STATUS_VOLSNAP_ADD_FAILED, set.getStatus());

    zqDbClearFaults();
    // The failed add set status, error code and string, so they are reset by hand. The ids are
    // still provisional, so the same set can be added again.
    set.setStatus(0);
    set.setErrorCode(0);
    set.setErrorString("");
    ZQMMDBSnapInfo again;
    ASSERT_EQ(0, again.addXDRInfoToDB(set, nullptr));
    EXPECT_EQ(4, count("SMVolume"));
    EXPECT_EQ(3, count("SMVolSnapMap"));
    // Every map joins a stored volume, so the retry wrote the maps with the new database ids.
    EXPECT_EQ(3, count("SMVolSnapMap m JOIN SMVolume v ON v.SMVolumeId = m.SMVolumeId"));
}

// On a caller's transaction the add is a unit inside it: a failed add
// undoes its own rows only and gives the set back as given, and the
// caller's transaction stays open for the caller to end.
TEST_F(SnapSetWriteTest, ACallersTransactionIsNeitherCommittedNorRolledBack)
{
    ZQMMDBSnapInfo facade;
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    zqArmFault("INSERT INTO \"SMSnap\"", 1, kWriteIoFault, "disk I/O error");
    SMVolSnapInfo set = richSet();
    // The add fails on its first snap insert, after the volumes are in.
    EXPECT_EQ(259, facade.addXDRInfoToDB(set, &tran));
    EXPECT_TRUE(tran.isStarted());
    EXPECT_EQ(SM_STATUS_VOLSNAP_ADD_FAILED, set.getStatus());
    expectAsGiven(set, "caller's transaction");
    // Committing the caller's transaction after the failure shows that the add's rows were already
    // undone inside it.
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(0, storedRows()) << "the failed add left rows in the caller's transaction";

    DBtran second(false);
    ASSERT_EQ(0, second.startTran());
    SMVolSnapInfo good = richSet();
    // A successful add on a caller's transaction also leaves it open, so nothing is stored until
    // the caller commits.
    ASSERT_EQ(0, facade.addXDRInfoToDB(good, &second));
    EXPECT_TRUE(second.isStarted());
    ASSERT_EQ(0, second.commitTran(false));
    EXPECT_EQ(4, count("SMVolume"));
}

TEST_F(SnapSetWriteTest, InconsistentSetsAreRefused)
{
    ZQMMDBSnapInfo adder;
    SMVolSnapInfo set = richSet();
    // The map names volume -7, which the set does not hold, so the add is refused before any
    // write.
    set.addVolSnapMap(newMap(-7, -11, 0)); // volume -7 is not in the set
    EXPECT_EQ(SM_ERR_INCONSISTENT_SET, adder.addXDRInfoToDB(set, nullptr));
    EXPECT_EQ(SM_STATUS_VOLSNAP_ADD_FAILED, set.getStatus());
    EXPECT_EQ(0, storedRows());
    EXPECT_TRUE(log.contains("Cannot add volume and snap data into database: Inconsistent data. Error [60200]"));
    EXPECT_TRUE(log.contains("SMVolSnapInfo Dump - <<["));

    ZQMMDBSnapInfo deleter;
    SMVolSnapInfo other = richSet();
    other.addVolume(newVolume(-1)); // two volumes of id -1
    EXPECT_EQ(SM_ERR_INCONSISTENT_SET, deleter.deleteXDRInfoFromDB(other, nullptr));
    // Unlike a refused add, a refused delete leaves the set's status at 0; the set's reason is
    // copied to the facade instead.
    EXPECT_EQ(0, other.getStatus());
    EXPECT_EQ(SM_ERR_INCONSISTENT_SET, deleter.getErrorCode()); // with the set's reason
    EXPECT_EQ(other.getErrorString(), deleter.m_errorString);
}

TEST_F(SnapSetWriteTest, DeleteRemovesTheWholeSetOrNothing)
{
    SMVolSnapInfo stored;
    std::unique_ptr<ZQMMDBSnapInfo> facade;
    SMVolSnapInfo set;
    const int statements = zqSweepFaults(
        db, "",
        [&] {
            stored = richSet();
            ZQMMDBSnapInfo adder;
            // The stored set now carries database ids, so the delete works on real rows.
            ASSERT_EQ(0, adder.addXDRInfoToDB(stored, nullptr));
            stored.addSnap(SMSnapInfo());         // id 0: skipped
            stored.addMetaData(SMMetaDataInfo()); // id 0: skipped
        },
        [&] {
            facade = std::make_unique<ZQMMDBSnapInfo>();
            // Each run deletes from its own copy of the stored set.
            set = stored;
            return facade->deleteXDRInfoFromDB(set, nullptr);
        },
        [&](const ZqSweepRun& run) {
            if (run.result == 0) {
                EXPECT_EQ(0, storedRows());
                // A successful delete moves all four volumes and three maps into the history
                // tables.
                EXPECT_EQ(4, count("SMVolumeDeleted"));
                EXPECT_EQ(3, count("SMVolSnapMapDeleted"));
                return;
            }
            EXPECT_EQ(run.result, facade->getErrorCode());
            if (run.failing > 1) { // BEGIN failing leaves the set untouched
                EXPECT_EQ(SM_STATUS_VOLSNAP_DELETE_FAILED, set.getStatus());
            }
        },
        kWriteIoFault, "disk I/O error (injected)");
    // 2 + 4 * 12 is a lower bound of 50 statements.
    EXPECT_GE(statements, 2 + 4 * (4 + 2 + 3 + 3));
    EXPECT_TRUE(log.contains("Failed to update SMVolSnapMap table."));
    EXPECT_TRUE(log.contains("Failed to delete from SMMetaData table."));
    EXPECT_TRUE(log.contains("Failed to start database transaction to delete volume and snap records."));
}

} // namespace
