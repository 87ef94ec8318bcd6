// Single-record writes of the snapshot facade over the real tables, and the
// metadata lists.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <ctime>
#include <list>
#include <string>

namespace {

// Each test gets its own facade and a log sink; the tests search the sink with contains for the
// messages the facade logs on failure, and rows counts a table's rows through the base fixture's
// db.
class SnapRecordWritesTest : public ZqDbTest {
protected:
    // The table name is pasted straight into the query, so pass a plain table name such as
    // "SMSnap".
    int rows(const char* table) { return static_cast<int>(db->queryInt(std::string("SELECT COUNT(*) FROM ") + table)); }

    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
};

// Each kind of record is added, and each add replaces the provisional id with the one the database
// gives and marks the record stored.
TEST_F(SnapRecordWritesTest, AddsGiveDatabaseIdsAndStoredMode)
{
    // Taken before the add, so the creation time the add stamps can be checked to be no earlier
    // than this second.
    const long long before = std::time(nullptr);
    SMVolumeInfo volume;
    volume.setSMVolumeId(17);
    volume.setJobId(5);
    volume.setDbOpMode(MMSM_DBOP_ADD);
    // The add replaces id 17 with the database's id, so the row is looked up by the id the record
    // holds afterwards, not by 17.
    ASSERT_EQ(0, facade.addXDRInfoToDB(volume, nullptr));
    EXPECT_NE(17, volume.getSMVolumeId());
    EXPECT_GE(volume.getCreationTime(), static_cast<int>(before));
    EXPECT_EQ(MMSM_DBOP_STORED, volume.getDbOpMode());
    EXPECT_EQ(5,
              db->queryInt("SELECT JobId FROM SMVolume WHERE SMVolumeId = " + std::to_string(volume.getSMVolumeId())));

    // Each snap add appends "newId:oldId||" after any text already there; with ids -3 and -4 the
    // string grows from "keep||" to "keep||<first>:-3||<second>:-4||".
    std::string pairs = "keep||";
    SMSnapInfo first;
    first.setSMSnapId(-3);
    ASSERT_EQ(0, facade.addXDRInfoToDB(first, pairs, nullptr));
    SMSnapInfo second;
    second.setSMSnapId(-4);
    ASSERT_EQ(0, facade.addXDRInfoToDB(second, pairs, nullptr));
    EXPECT_EQ("keep||" + std::to_string(first.getSMSnapId()) + ":-3||" + std::to_string(second.getSMSnapId()) + ":-4||",
              pairs);

    SMMetaDataInfo metaData;
    metaData.setMetaDataId(-8);
    metaData.setMetaData("text");
    ASSERT_EQ(0, facade.addXDRInfoToDB(metaData, nullptr));
    EXPECT_GT(metaData.getMetaDataId(), 0);
    // The text is stored wrapped in an SMMetaDataInfo element with a CDATA section; the list reads
    // further down give it back unwrapped.
    EXPECT_EQ("<SMMetaDataInfo><![CDATA[text]]></SMMetaDataInfo>",
              db->queryText("SELECT MetaData FROM SMMetaData WHERE MetaDataId = " +
                            std::to_string(metaData.getMetaDataId())));

    SMVolSnapMapInfo map;
    // The map is built from the database ids the adds just returned, not from the provisional
    // ones.
    map.setSMVolumeId(volume.getSMVolumeId());
    map.setSMSnapId(first.getSMSnapId());
    ASSERT_EQ(0, facade.addXDRInfoToDB(map, nullptr));
    EXPECT_GT(map.getSMVolSnapMapId(), 0);
}

TEST_F(SnapRecordWritesTest, FailedAddKeepsTheRecordAndReportsTheTable)
{
    // The SMSnap insert fails with the message "constraint failed", so the test can check that the
    // record, the pairs string and the table are all left as they were.
    zqArmFault("INSERT INTO \"SMSnap\"", 1, 19, "constraint failed");
    SMSnapInfo snap;
    snap.setSMSnapId(-3);
    snap.setDbOpMode(MMSM_DBOP_ADD);
    std::string pairs;
    EXPECT_EQ(259, facade.addXDRInfoToDB(snap, pairs, nullptr));
    EXPECT_EQ(-3, snap.getSMSnapId());
    EXPECT_EQ(MMSM_DBOP_ADD, snap.getDbOpMode());
    EXPECT_EQ("", pairs);
    // The code 259 that the add returned is also what getErrorCode reports afterwards.
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("constraint failed"));
    EXPECT_TRUE(log.contains("Failed to add SMSnap with SnapShotEngineId [0]"));
    EXPECT_TRUE(log.contains("SMSnapInfo Dump - <<[SMSnapId[-3]"));
    EXPECT_EQ(0, rows("SMSnap"));
}

TEST_F(SnapRecordWritesTest, VolumeUpdateReadsFirstAndRefusesADeletedVolume)
{
    // Each case gives the stored mount status, the one written, the expected return and what the
    // row holds after; 99 then 2 is refused with SM_ERR_UPDATE_DELETED_VOLUME and the row keeps
    // 99, while 59 then 2 succeeds and the row holds 2.
    struct Case {
        int stored, written, result, after;
    } cases[] = {{99, 99, 0, 99}, {99, 2, SM_ERR_UPDATE_DELETED_VOLUME, 99}, {59, 2, 0, 2}};
    for (const Case& c : cases) {
        // A new facade for each case, so getErrorCode reflects only that case's update.
        ZQMMDBSnapInfo writer;
        SMVolumeInfo volume;
        volume.setMountStatus(c.stored);
        volume.setPruneFlags(5);
        ASSERT_EQ(0, writer.addXDRInfoToDB(volume, nullptr));
        volume.setMountStatus(c.written);
        volume.setPruneFlags(3); // stored 5 stays
        // Zeroed so that a positive value after a successful update shows the update stamped the
        // time itself.
        volume.setMountStatusUpdateTime(0);
        EXPECT_EQ(c.result, writer.updateXDRInfoToDB(volume, nullptr)) << c.stored << "->" << c.written;
        const std::string id = std::to_string(volume.getSMVolumeId());
        EXPECT_EQ(c.after, db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = " + id));
        // PruneFlags written as 3 is not saved: the row still holds the 5 from the add.
        EXPECT_EQ(5, db->queryInt("SELECT PruneFlags FROM SMVolume WHERE SMVolumeId = " + id));
        if (c.result == 0)
            EXPECT_GT(volume.getMountStatusUpdateTime(), 0);
        else
            EXPECT_EQ(SM_ERR_UPDATE_DELETED_VOLUME, writer.getErrorCode());
    }

    SMVolumeInfo missing;
    missing.setSMVolumeId(4242);
    // With no row for id 4242, the update fails at the read it does first, as the logged retrieve
    // message shows.
    EXPECT_EQ(259, facade.updateXDRInfoToDB(missing, nullptr));
    EXPECT_TRUE(log.contains("Failed to retrieve SMVolume info for volume with SMVolumeId [4242]"));
}

TEST_F(SnapRecordWritesTest, UpdatesOfSnapsMapsAndMetaData)
{
    SMSnapInfo snap;
    std::string pairs;
    ASSERT_EQ(0, facade.addXDRInfoToDB(snap, pairs, nullptr));
    snap.setSnapStatus(5);
    // A bit above the low 32, to check that the update writes the whole 64-bit word to SnapFlags.
    snap.setSnapFlagsEx(1LL << 33);
    ASSERT_EQ(0, facade.updateXDRInfoToDB(snap, nullptr));
    EXPECT_EQ(1LL << 33,
              db->queryInt("SELECT SnapFlags FROM SMSnap WHERE SMSnapId = " + std::to_string(snap.getSMSnapId())));

    SMVolSnapMapInfo map;
    ASSERT_EQ(0, facade.addXDRInfoToDB(map, nullptr));
    map.setMetaDataId(31);
    ASSERT_EQ(0, facade.updateXDRInfoToDB(map, nullptr));
    // SMVolSnapMap holds only this one row, so the query needs no filter.
    EXPECT_EQ(31, db->queryInt("SELECT MetaDataId FROM SMVolSnapMap"));
    SMVolSnapMapInfo noMap;
    noMap.setSMVolSnapMapId(999);
    EXPECT_EQ(259, facade.updateXDRInfoToDB(noMap, nullptr));
    EXPECT_TRUE(log.contains("Failed to update row in SMVolSnapMap table for SMVolSnapMapId[999]"));

    // A stored record keeps its id; one without a row gets one and is
    // refilled from the row as stored.
    SMMetaDataInfo stored;
    stored.setMetaData("one");
    ASSERT_EQ(0, facade.addXDRInfoToDB(stored, nullptr));
    const int storedId = stored.getMetaDataId();
    stored.setMetaData("two");
    ASSERT_EQ(0, facade.updateXDRInfoToDB(stored, nullptr));
    EXPECT_EQ(storedId, stored.getMetaDataId());
    // Id -5 has no row, so the update inserts one, and the record takes a new id above storedId.
    SMMetaDataInfo fresh;
    fresh.setMetaDataId(-5);
    fresh.setMetaData("three");
    fresh.setReserveField3(9);
    ASSERT_EQ(0, facade.updateXDRInfoToDB(fresh, nullptr));
    EXPECT_GT(fresh.getMetaDataId(), storedId);
    EXPECT_EQ("three", fresh.getMetaData());
    EXPECT_EQ(0, fresh.getReserveField3()); // refilled from the row
    // Two rows: updating stored replaced its row rather than adding a second one.
    EXPECT_EQ(2, rows("SMMetaData"));
}

TEST_F(SnapRecordWritesTest, DeletesByIdAndTheIdZeroRule)
{
    // Any statement on the tables of a skipped delete would fail.
    struct Case {
        const char* table;
        bool callsTable;
    } cases[] = {{"SMMetaData", false}, {"SMSnap\"", false}, {"SMVolume\"", true}, {"SMVolSnapMap\"", true}};
    for (const Case& c : cases) {
        // Cleared on each round so that only this case's table is armed.
        zqDbClearFaults();
        // Any statement naming the table fails, so 259 shows that deleting a record with the
        // default id 0 reached the table, and 0 shows that the delete was skipped.
        zqArmFault(c.table, 0, 1, "no statement expected");
        ZQMMDBSnapInfo deleter;
        int rc = 0;
        if (std::string(c.table) == "SMMetaData") {
            SMMetaDataInfo record;
            rc = deleter.deleteXDRInfoFromDB(record, nullptr);
        } else if (std::string(c.table) == "SMSnap\"") {
            SMSnapInfo record;
            rc = deleter.deleteXDRInfoFromDB(record, nullptr);
        } else if (std::string(c.table) == "SMVolume\"") {
            SMVolumeInfo record;
            rc = deleter.deleteXDRInfoFromDB(record, nullptr);
        } else {
            SMVolSnapMapInfo record;
            rc = deleter.deleteXDRInfoFromDB(record, nullptr);
        }
        EXPECT_EQ(c.callsTable ? 259 : 0, rc) << c.table;
    }
    zqDbClearFaults();

    SMVolumeInfo volume;
    ASSERT_EQ(0, facade.addXDRInfoToDB(volume, nullptr));
    // Deleting a stored volume removes its SMVolume row and leaves exactly one row in
    // SMVolumeDeleted.
    ASSERT_EQ(0, facade.deleteXDRInfoFromDB(volume, nullptr));
    EXPECT_EQ(0, rows("SMVolume"));
    EXPECT_EQ(1, rows("SMVolumeDeleted"));
}

TEST_F(SnapRecordWritesTest, MetaDataListsComeBackUnwrappedAndEmptyListsAreNoFailure)
{
    // Type 6 twice and 87 once, all with RefType 1 and RefId 12, so the list by reference has
    // three entries and the list by type has one.
    for (int type : {6, 87, 6}) {
        SMMetaDataInfo entry;
        entry.setRefType(1);
        entry.setRefId(12);
        entry.setMetaDataType(type);
        entry.setMetaData("value " + std::to_string(type));
        ASSERT_EQ(0, facade.addXDRInfoToDB(entry, nullptr));
    }
    // Volume 12 with JobId 3 and CopyId 4 is what lets the lookup by job 3 and copy 4 find the
    // three entries with RefId 12.
    db->exec("INSERT INTO SMVolume (SMVolumeId, JobId, CopyId) VALUES (12, 3, 4)");

    std::list<SMMetaDataInfo> list(1); // emptied first
    ASSERT_EQ(0, facade.getMetaDataInfoByRefIdRefType(list, 12, 1, nullptr));
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("value 6", list.front().getMetaData());
    ASSERT_EQ(0, facade.getMetaDataInfoByRefId(list, 12, 1, 87, nullptr));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("value 87", list.front().getMetaData());
    ASSERT_EQ(0, facade.getMetaDataListByRefTypeJobIdCopyId(list, 1, 3, 4, nullptr));
    EXPECT_EQ(3u, list.size());
    // A RefId with no rows is no failure: the call returns 0 and the list ends empty.
    ASSERT_EQ(0, facade.getMetaDataInfoByRefIdRefType(list, 13, 1, nullptr));
    EXPECT_TRUE(list.empty());

    list.resize(2);
    // With the list query failing, the call returns -1 while getErrorCode gives 259, and the list,
    // given two entries first, ends empty.
    zqArmFault("FROM \"SMMetaData\"", 1, 5, "database is locked");
    EXPECT_EQ(-1, facade.getMetaDataInfoByRefIdRefType(list, 12, 1, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get Metadata list by RefType for RefId[12], RefType[1] with Err[259:"));
}

} // namespace
