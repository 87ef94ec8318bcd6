// Snapshot table classes over the real tables: add with the table's id and
// stamped times, full-row update, delete into the history, metadata lists
// and the reference lookup, failures.
#include "support/ZqTestDb.h"

#include "log/MMDebug.h"
#include "tables/snapshot/sets/SMControlHostDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Each table class is built over the fixture's MMDebug.
class SnapTablesTest : public ZqDbTest {
protected:
    MMDebug debug;
};

TEST_F(SnapTablesTest, VolumeLifecycle)
{
    SMVolumeDB table(debug);
    SMVolume_t row;
    row.SMVolumeId = 17; // ignored: the table gives the id
    row.JobId = 5;
    // A flag above 32 bits checks that the full 64-bit value is kept.
    row.VolumeFlags = 0x100000004LL;
    row.CreationTime = 1;
    // The apostrophe checks that quoted text round-trips through the insert unchanged.
    std::strcpy(row.SourcePath, "/data/it's");
    const long long before = std::time(nullptr);
    int id = 0;
    // addVolume writes the table's id into both id and row.SMVolumeId. It stamps CreationTime with
    // the current time, replacing the 1 set above.
    ASSERT_EQ(0, table.addVolume(row, id));
    EXPECT_GT(id, 0);
    EXPECT_NE(17, id);
    EXPECT_EQ(id, row.SMVolumeId);
    EXPECT_GE(row.CreationTime, before);

    SMVolume_t read;
    ASSERT_EQ(0, table.getInfo(id, read));
    EXPECT_EQ(5, read.JobId);
    EXPECT_EQ(0x100000004LL, read.VolumeFlags);
    EXPECT_STREQ("/data/it's", read.SourcePath);
    EXPECT_EQ(row.CreationTime, read.CreationTime);

    read.MountStatus = 59;
    std::strcpy(read.MountPath, "/mnt/x");
    read.MountStatusUpdateTime = 0;
    // The update writes the whole row and stamps MountStatusUpdateTime back into read, so the
    // stored value equals the struct's.
    ASSERT_EQ(0, table.updateVolume(read));
    EXPECT_GE(read.MountStatusUpdateTime, before);
    SMVolume_t updated;
    ASSERT_EQ(0, table.getInfo(id, updated));
    EXPECT_EQ(59, updated.MountStatus);
    EXPECT_STREQ("/mnt/x", updated.MountPath);
    EXPECT_EQ(read.MountStatusUpdateTime, updated.MountStatusUpdateTime);

    ASSERT_EQ(0, table.deleteVolume(id));
    SMVolume_t gone;
    // Reading a deleted id fails with -1, and the engine code is kept in getDBError.
    EXPECT_EQ(-1, table.getInfo(id, gone));
    EXPECT_EQ(100, table.getDBError());
    SMVolumeDeleted_t history;
    // The delete copies the row's last state into the history, so the history shows the updated
    // mount status and path with a HistoryTime set.
    ASSERT_EQ(0, table.getDeletedInfo(id, history));
    EXPECT_EQ(59, history.MountStatus);
    EXPECT_STREQ("/mnt/x", history.MountPath);
    EXPECT_GT(history.HistoryTime.year, 2000);

    EXPECT_EQ(0, table.deleteVolume(id)); // nothing there: no failure
    // An id of 0 is likewise no failure.
    EXPECT_EQ(0, table.deleteVolume(0));

    // Ids are never given again.
    SMVolume_t next;
    int nextId = 0;
    ASSERT_EQ(0, table.addVolume(next, nextId));
    // The new id is greater than the deleted one, even after a delete.
    EXPECT_GT(nextId, id);

    SMVolume_t missing;
    missing.SMVolumeId = 9999;
    // Unlike updateMetaData below, updating a volume id with no row fails rather than adding one.
    EXPECT_EQ(-1, table.updateVolume(missing));
    EXPECT_EQ(100, table.getDBError());
}

TEST_F(SnapTablesTest, SnapAndMapLifecycle)
{
    SMSnapDB snaps(debug);
    SMSnap_t snap;
    // A negative flag and a retry count above 32 bits check signed and 64-bit columns.
    snap.SnapFlags = -2;
    snap.RetryCount = 0x700000000LL;
    std::strcpy(snap.SnapSourceDevice, "/dev/sdb");
    int snapId = 0;
    ASSERT_EQ(0, snaps.addSnap(snap, snapId));
    // addSnap stamps CreationTime as addVolume does.
    EXPECT_GT(snap.CreationTime, 0);
    snap.SnapStatus = 5;
    ASSERT_EQ(0, snaps.updateSnap(snap));
    SMSnap_t read;
    ASSERT_EQ(0, snaps.getInfo(snapId, read));
    EXPECT_EQ(-2, read.SnapFlags);
    EXPECT_EQ(0x700000000LL, read.RetryCount);
    EXPECT_EQ(5, read.SnapStatus);
    ASSERT_EQ(0, snaps.deleteSnap(snapId));
    SMSnapDeleted_t snapHistory;
    ASSERT_EQ(0, snaps.getDeletedInfo(snapId, snapHistory));
    EXPECT_STREQ("/dev/sdb", snapHistory.SnapSourceDevice);

    SMVolSnapMapDB maps(debug);
    SMVolSnapMap_t map;
    map.SMVolumeId = 3;
    map.SMSnapId = snapId;
    int mapId = 0;
    // The add succeeds although snap snapId was just deleted.
    ASSERT_EQ(0, maps.addVolSnapMap(map, mapId));
    map.MetaDataId = 12;
    ASSERT_EQ(0, maps.updateVolSnapMap(map));
    SMVolSnapMap_t readMap;
    ASSERT_EQ(0, maps.getInfo(mapId, readMap));
    EXPECT_EQ(12, readMap.MetaDataId);
    EXPECT_EQ(3, readMap.SMVolumeId);
    ASSERT_EQ(0, maps.deleteBySMVolSnapMapId(mapId));
    SMVolSnapMapDeleted_t mapHistory;
    ASSERT_EQ(0, maps.getDeletedInfo(mapId, mapHistory));
    // The history keeps the MetaDataId written by the update.
    EXPECT_EQ(12, mapHistory.MetaDataId);
}

TEST_F(SnapTablesTest, MetaDataRowsListsAndReferenceLookup)
{
    SMMetaDataDB table(debug);
    // Rows without text leave MetaData unset, and the read back at list[1] shows it stored as a
    // null pointer.
    auto add = [&](int type, int refType, int refId, const char* text) {
        SMMetaData_t row;
        row.MetaDataType = type;
        row.RefType = refType;
        row.RefId = refId;
        if (text != nullptr) {
            row.MetaData = new char[std::strlen(text) + 1];
            std::strcpy(row.MetaData, text);
        }
        int id = 0;
        EXPECT_EQ(0, table.addMetaData(row, id));
        return id;
    };
    // Volumes 1 and 2 share job 40 but differ in CopyId; volume 3 belongs to job 41. Snap 10 maps
    // to volume 1 and snap 11 to volume 3.
    db->exec("INSERT INTO SMVolume (SMVolumeId, JobId, CopyId) VALUES (1, 40, 7), (2, 40, 8), (3, 41, 7)");
    db->exec("INSERT INTO SMVolSnapMap (SMVolumeId, SMSnapId) VALUES (1, 10), (3, 11)");
    const int a = add(6, 1, 1, "a");
    const int b = add(87, 1, 1, nullptr);
    add(6, 1, 2, "other copy");
    const int snapOfJob = add(6, 2, 10, "snap of job");
    add(6, 2, 11, "snap of other job");
    add(6, 5, 1, "array");

    SMMetaData_t* list = nullptr;
    int count = -1;
    // Both rows on volume 1 come back in id order, a then b.
    ASSERT_EQ(0, table.getMetaDataListByRefIdRefType(1, 1, list, count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(a, list[0].MetaDataId);
    EXPECT_STREQ("a", list[0].MetaData);
    EXPECT_EQ(b, list[1].MetaDataId);
    EXPECT_EQ(nullptr, list[1].MetaData);
    // Each returned list is released with DeleteList before list is filled again.
    SMMetaDataDB::DeleteList(list, __FILE__, __LINE__);

    ASSERT_EQ(0, table.getMetaDataList(1, 1, 87, list, count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(b, list[0].MetaDataId);
    SMMetaDataDB::DeleteList(list, __FILE__, __LINE__);

    struct Case {
        int refType, jobId, copyId;
        std::vector<std::string> texts;
    } cases[] = {{1, 40, 7, {"a", ""}}, {2, 40, 7, {"snap of job"}}, {5, 40, 7, {}}, {1, 42, 7, {}}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, table.getMetaDataListByRefTypeJobIdCopyId(c.refType, c.jobId, c.copyId, list, count));
        std::vector<std::string> texts;
        for (int i = 0; i < count; ++i)
            texts.push_back(list[i].MetaData ? list[i].MetaData : "");
        EXPECT_EQ(c.texts, texts) << c.refType << " " << c.jobId;
        SMMetaDataDB::DeleteList(list, __FILE__, __LINE__);
    }
    (void)snapOfJob;

    // No row: success with nothing.
    ASSERT_EQ(0, table.getMetaDataListByRefIdRefType(99, 1, list, count));
    EXPECT_EQ(0, count);
    // No matching row still returns 0, with count 0 and a null list.
    EXPECT_EQ(nullptr, list);

    SMMetaData_t found;
    int dbError = -1;
    // The lookup gives row a, and dbError 0 on success.
    ASSERT_EQ(0, table.getMetaDataByRefIdRefType(1, 1, found, nullptr, dbError));
    EXPECT_EQ(0, dbError);
    EXPECT_EQ(a, found.MetaDataId);
    SMMetaData_t none;
    // No row has RefId 5 with RefType 1, so the lookup fails with -1 and the engine code in
    // dbError.
    EXPECT_EQ(-1, table.getMetaDataByRefIdRefType(5, 1, none, nullptr, dbError));
    EXPECT_EQ(100, dbError);

    // An update of an id without a row adds it and gives the new id.
    SMMetaData_t fresh;
    fresh.MetaDataId = -3;
    fresh.MetaDataType = 9;
    ASSERT_EQ(0, table.updateMetaData(fresh));
    EXPECT_GT(fresh.MetaDataId, 0);
    SMMetaData_t stored;
    ASSERT_EQ(0, table.getInfo(fresh.MetaDataId, stored));
    EXPECT_EQ(9, stored.MetaDataType);
    // A stored row keeps its id; its text can go back to NULL.
    found.MetaDataType = 10;
    delete[] found.MetaData;
    found.MetaData = nullptr;
    ASSERT_EQ(0, table.updateMetaData(found));
    EXPECT_EQ(a, found.MetaDataId);
    EXPECT_EQ(1,
              db->queryInt("SELECT COUNT(*) FROM SMMetaData WHERE MetaDataId = " + std::to_string(a) +
                           " AND MetaData IS NULL AND MetaDataType = 10"));

    // The deleted row's history shows the updated type 10.
    ASSERT_EQ(0, table.deleteByMetaDataId(a));
    SMMetaDataDeleted_t history;
    ASSERT_EQ(0, table.getDeletedInfo(a, history));
    EXPECT_EQ(10, history.MetaDataType);
}

TEST_F(SnapTablesTest, ControlHostsAndEnginesByIdAndFailures)
{
    db->exec("INSERT INTO SMControlHost (ControlHostId, SMHostName, SMHostPassword, SpareHeapText) "
             "VALUES (4, 'array-4', 'pw', 'heap text')");
    db->exec("INSERT INTO SMSnapShotEngine (SnapShotEngineId, SnapVendorName, Capabilities) "
             "VALUES (3, 'Vendor', 8589934592)");
    SMControlHostDB hosts(debug);
    {
        // Scoped so the row and its heap text go before the rest of the test.
        SMControlHost_t host;
        ASSERT_EQ(0, hosts.getInfo(4, host));
        EXPECT_STREQ("array-4", host.SMHostName);
        EXPECT_STREQ("heap text", host.SpareHeapText); // released by the row
    }
    SMControlHost_t none;
    EXPECT_EQ(-1, hosts.getInfo(5, none));
    EXPECT_EQ(100, hosts.getDBError());

    SMSnapShotEngineDB engines(debug);
    SMSnapShotEngine_t engine;
    ASSERT_EQ(0, engines.getInfo(3, engine));
    // The value is above 32 bits, so it is read as 64-bit.
    EXPECT_EQ(8589934592LL, engine.Capabilities);
    EXPECT_STREQ("Vendor", engine.SnapVendorName);

    // Arms the first SMVolume insert to fail with engine code 5.
    zqArmFault("INSERT INTO \"SMVolume\"", 1, 5, "database is locked");
    SMVolumeDB volumes(debug);
    SMVolume_t row;
    int id = 0;
    EXPECT_EQ(-1, volumes.addVolume(row, id));
    // The table reports its own code, keeps the engine's code in getDBError and carries the
    // engine's message in m_errorString.
    EXPECT_EQ(259, volumes.getErrorCode());
    EXPECT_EQ(5, volumes.getDBError());
    EXPECT_NE(std::string::npos, std::string(volumes.m_errorString).find("database is locked"));
}

} // namespace
