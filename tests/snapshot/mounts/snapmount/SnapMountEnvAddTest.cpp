// Recording the mount side of a set (addMountVolSnaps): mount volumes,
// snaps and maps, mount-side metadata and the clone-environment entry with
// its id maps, all in the caller's transaction.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

class SnapMountEnvAddTest : public ZqDbTest {
protected:
    // Volumes 11 and 12 on snap 21 (maps 31 and 32, map 31 naming the
    // volume-manager entry 41); metadata of the set, the volumes and the snap.
    static SMVolSnapInfo sourceSet()
    {
        SMVolSnapInfo set;
        set.setJobId(80);
        SMVolumeInfo a = newVolume(11, 70);
        // Given relative to now; add turns it into an absolute time.
        a.setTestEnvReservationTime(3600);
        a.setMountPath("/mnt/a");
        set.addVolume(a);
        set.addVolume(newVolume(12, 70));
        set.addSnap(newSnap(21));
        // Map 31 names metadata 41, so the volume-manager entry is copied and the map is pointed
        // at the copy.
        SMVolSnapMapInfo m31 = newMap(11, 21, 41, MMSM_DBOP_STORED);
        m31.setSMVolSnapMapId(31);
        set.addVolSnapMap(m31);
        SMVolSnapMapInfo m32 = newMap(12, 21, 0, MMSM_DBOP_STORED);
        m32.setSMVolSnapMapId(32);
        set.addVolSnapMap(m32);
        set.addMetaData(newMetaData(41, 2, SM_REF_SET, 0, "volume manager", MMSM_DBOP_STORED));
        // Type 38 is the one item whose reference in the set moves to the mount volume; the
        // expectations below show the others keep their source reference in the set.
        set.addMetaData(newMetaData(42, 38, SM_REF_VOLUME, 11, "clone app", MMSM_DBOP_STORED));
        set.addMetaData(newMetaData(43, 6, SM_REF_VOLUME, 12, "of volume 12", MMSM_DBOP_STORED));
        set.addMetaData(newMetaData(44, 7, SM_REF_SNAP, 21, "of snap 21", MMSM_DBOP_STORED));
        // Volume 99 is not in the set: the item is stored with ref id 0, and 99 shows up in the id
        // map as 99:0.
        set.addMetaData(newMetaData(45, 8, SM_REF_VOLUME, 99, "of no volume here", MMSM_DBOP_STORED));
        set.addMetaData(newMetaData(46, 9, SM_REF_VOLUME, 11, "transient", MMSM_DBOP_TRANSIENT));
        return set;
    }

    // Runs addMountVolSnaps in a transaction and commits whatever it wrote.
    int add(SMVolSnapInfo& set)
    {
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        const int rc = facade.addMountVolSnaps(set, &tran);
        // Commits even when add fails, so a failed add's partial writes can be inspected
        // afterwards.
        EXPECT_EQ(0, tran.commitTran());
        return rc;
    }

    SMMetaDataInfo storedMetaData(int id)
    {
        SMMetaDataDB table(*ZQSnapInfoAccess::debug(facade));
        auto row = std::make_unique<SMMetaData_t>();
        EXPECT_EQ(0, table.getInfo(id, *row, nullptr)) << id;
        SMMetaDataInfo record;
        facade.copyDBToXDRInfo(record, *row);
        return record;
    }
    std::unique_ptr<SMMountVolume_t> mountVolume(int id)
    {
        SMVolumeDB table(*ZQSnapInfoAccess::debug(facade));
        auto row = std::make_unique<SMMountVolume_t>();
        EXPECT_EQ(0, table.getMountVolumeInfo(id, *row, nullptr)) << id;
        return row;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapMountEnvAddTest, TheMountSideIsWrittenAndTheSetTakesItsIdsAndMaps)
{
    SMVolSnapInfo set = sourceSet();
    // Lower bound for the reservation times, which are computed from the clock during add.
    const long long before = std::time(nullptr);
    ASSERT_EQ(0, add(set)) << facade.m_errorString;

    // Volumes: mount rows of one creation time, reservation times made absolute.
    ASSERT_EQ(2, set.numOfVolume());
    const SMVolumeInfo& a = set.volumes().front();
    const SMVolumeInfo& b = set.volumes().back();
    // Each volume receives its mount-volume id in ReserveField3; the second volume is inserted
    // later, so its id is larger.
    const int MA = a.getReserveField3();
    const int MB = b.getReserveField3();
    ASSERT_GT(MA, 0);
    ASSERT_GT(MB, MA);
    // 3600 seconds after a moment between before and now.
    EXPECT_GE(a.getTestEnvReservationTime(), before + 3600);
    EXPECT_LE(a.getTestEnvReservationTime(), std::time(nullptr) + 3600);
    // Volume 12 had no reservation time, so it gets at least the current time.
    EXPECT_GE(b.getTestEnvReservationTime(), before);
    auto rowA = mountVolume(MA);
    auto rowB = mountVolume(MB);
    EXPECT_EQ(11, rowA->SMVolumeId);
    EXPECT_EQ(80, rowA->JobId);
    EXPECT_EQ(a.getTestEnvReservationTime(), rowA->TestEnvReservationTime);
    EXPECT_STREQ("/mnt/a", rowA->MountPath);
    EXPECT_EQ(rowA->CreationTime, rowB->CreationTime);
    EXPECT_EQ(0, rowA->MountStatus);

    // The clone-environment entry: last in the set, its id in every mount row.
    const SMMetaDataInfo& env = set.metaData().back();
    EXPECT_EQ(39, env.getMetaDataType());
    EXPECT_EQ(SM_REF_CLONE_ENV, env.getRefType());
    // The entry carries the job id 80 in ReserveField1.
    EXPECT_EQ(80, env.getReserveField1());
    EXPECT_EQ(MMSM_DBOP_ADD, env.getDbOpMode());
    const int envId = env.getMetaDataId();
    EXPECT_EQ(envId, rowA->ReserveField1);
    EXPECT_EQ(envId, a.getReserveField1());
    // The mount-snap id comes back in the snap's RetryCount.
    const int MS = set.snaps().front().getRetryCount();
    SMSnapDB snaps(*ZQSnapInfoAccess::debug(facade));
    SMMountSnap_t snapRow;
    ASSERT_EQ(0, snaps.getMountSnapInfo(MS, snapRow, nullptr));
    EXPECT_EQ(21, snapRow.SMSnapId);
    EXPECT_EQ(envId, snapRow.ReserveField1);
    // The mount-snap row keeps the job id in ReserveField4; the coordinator query relies on it.
    EXPECT_EQ(80, snapRow.ReserveField4);
    EXPECT_EQ(rowA->CreationTime, snapRow.CreationTime);

    // Maps: the volume-manager entry is replaced by its copy, on the mount
    // map row and in the set.
    const int copyId = static_cast<int>(db->queryInt("SELECT MetaDataId FROM SMMetaData WHERE MetaDataType = 2"));
    ASSERT_GT(copyId, 0);
    EXPECT_NE(41, copyId);
    EXPECT_EQ(copyId, set.volSnapMaps().front().getMetaDataId());
    SMVolSnapMapDB maps(*ZQSnapInfoAccess::debug(facade));
    SMMountMap_t mapRow;
    ASSERT_EQ(0, maps.getMountInfoByMountVolumeSnapId(MA, MS, mapRow, nullptr));
    EXPECT_EQ(31, mapRow.SMVolSnapMapId);
    EXPECT_EQ(copyId, mapRow.MetaDataId);
    // Each mount map points at the clone-environment entry as well.
    EXPECT_EQ(envId, mapRow.MountMetaDataId);
    const int MM31 = mapRow.SMMountMapId;
    ASSERT_EQ(0, maps.getMountInfoByMountVolumeSnapId(MB, MS, mapRow, nullptr));
    const int MM32 = mapRow.SMMountMapId;

    // The id maps, with the volume that only metadata named (as 0).
    const std::string maps3 =
        n(11) + ":" + n(MA) + ",12:" + n(MB) + ",99:0,|21:" + n(MS) + ",|31:" + n(MM31) + ",32:" + n(MM32) + ",";
    EXPECT_EQ(maps3, env.getMetaData());
    EXPECT_EQ(maps3, storedMetaData(envId).getMetaData());
    EXPECT_EQ(80, storedMetaData(envId).getReserveField1());

    // Mount-side metadata: where each item of the set went.
    struct Expect {
        const char* text;
        int refType, refId;             // in the set afterwards
        int storedRefType, storedRefId; // of the row written (0, 0: none)
    };
    const Expect expected[] = {
        {"clone app", SM_REF_VOLUME, MA, SM_REF_VOLUME, MA},
        {"of volume 12", SM_REF_VOLUME, 12, SM_REF_MOUNT_VOLUME, MB},
        {"of snap 21", SM_REF_SNAP, 21, SM_REF_MOUNT_SNAP, MS},
        {"of no volume here", SM_REF_VOLUME, 99, SM_REF_MOUNT_VOLUME, 0},
        {"transient", SM_REF_VOLUME, 11, 0, 0},
        {"volume manager", SM_REF_SET, 0, SM_REF_SET, 0},
    };
    // Six source items plus the clone-environment entry.
    ASSERT_EQ(7, set.numOfMetaData());
    auto it = set.metaData().begin();
    for (const Expect& e : expected) {
        EXPECT_EQ(e.text, it->getMetaData());
        EXPECT_EQ(e.refType, it->getRefType()) << e.text;
        EXPECT_EQ(e.refId, it->getRefId()) << e.text;
        // The volume-manager copy is stored as SM_REF_SET with ref id 0, so it is checked here
        // despite its zero pair.
        if (e.storedRefType != 0 || e.storedRefId != 0 || it->getMetaDataType() == 2) {
            const SMMetaDataInfo stored = storedMetaData(it->getMetaDataId());
            EXPECT_EQ(e.text, stored.getMetaData());
            EXPECT_EQ(e.storedRefType, stored.getRefType()) << e.text;
            EXPECT_EQ(e.storedRefId, stored.getRefId()) << e.text;
        } else {
            EXPECT_EQ(46, it->getMetaDataId()) << "a transient item is not written";
        }
        ++it;
    }
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMMetaData WHERE MetaData LIKE '%transient%'"));
}

TEST_F(SnapMountEnvAddTest, AnEmptySetStillGetsItsCloneEnvironmentEntry)
{
    SMVolSnapInfo set;
    set.setJobId(81);
    ASSERT_EQ(0, add(set));
    ASSERT_EQ(1, set.numOfMetaData());
    // Three empty segments, in the set and in the stored row alike.
    EXPECT_EQ("||", set.metaData().front().getMetaData());
    EXPECT_EQ("||", storedMetaData(set.metaData().front().getMetaDataId()).getMetaData());
}

TEST_F(SnapMountEnvAddTest, MountedAtCreationOnlyWithEngine60AndBothActionFlags)
{
    struct Case {
        int engine, actions, status;
    };
    // Status 59 only for engine 60 with both 0x80 and 0x10000000 set; missing either flag or using
    // engine 61 leaves 0.
    for (const Case& c : {Case {60, 0x80 | 0x10000000, 59}, Case {60, 0x80, 0}, Case {60, 0x10000000, 0},
                          Case {61, 0x80 | 0x10000000, 0}}) {
        SMVolSnapInfo set;
        set.setJobId(82);
        set.setSnapShotEngineId(c.engine);
        set.setSnapActionFlags(c.actions);
        set.addVolume(newVolume(11, 70));
        ASSERT_EQ(0, add(set));
        EXPECT_EQ(c.status, mountVolume(set.volumes().front().getReserveField3())->MountStatus)
            << c.engine << " " << c.actions;
        EXPECT_EQ(c.status, set.volumes().front().getMountStatus());
    }
}

TEST_F(SnapMountEnvAddTest, AFailureStopsAtOnceAndLeavesWhatWasWrittenToTheCaller)
{
    // The fault hits an SMMountVolume insert after one row has gone in.
    zqArmFault("INSERT INTO \"SMMountVolume\"", 2, 5, "database is locked");
    SMVolSnapInfo set = sourceSet();
    const int rc = add(set);
    EXPECT_NE(0, rc);
    EXPECT_EQ(facade.m_errorCode, rc);
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("database is locked"));
    EXPECT_EQ(0, set.getStatus()) << "the set's status is not touched";
    // Add stops at the failed insert: one volume row is in and no mount snap has been written.
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMMountVolume"));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMMountSnap"));
    // The volume-manager copy and the clone-environment entry were written before the volumes, so
    // they stay.
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMMetaData WHERE MetaDataType = 2"));
    const int envId = static_cast<int>(db->queryInt("SELECT MetaDataId FROM SMMetaData WHERE MetaDataType = 39"));
    // The entry still holds its first text: the id maps are only written once the mount rows
    // exist.
    EXPECT_EQ("<initial/>", storedMetaData(envId).getMetaData());
}

TEST_F(SnapMountEnvAddTest, AMultiNodeMountTakesTheCoordinatorsTargetDevicesAndSurvivesTheirFailure)
{
    // The coordinator of job 83 mounted snap 21 first, with its target device.
    SMVolSnapInfo coordinator;
    coordinator.setJobId(83);
    coordinator.addSnap(newSnap(21));
    // The coordinator's add creates the mount-snap row that the target device below refers to.
    ASSERT_EQ(0, add(coordinator));
    SMMetaDataInfo device =
        newMetaData(-1, 150, SM_REF_MOUNT_SNAP, coordinator.snaps().front().getRetryCount(), "target 21");
    ASSERT_EQ(0, facade.addXDRInfoToDB(device, nullptr));

    SMVolSnapInfo node;
    node.setJobId(83);
    // With engine 87 and VSA mount mode 2 the set is treated as a multi-node mount, and add copies
    // the coordinator's items.
    node.setSnapShotEngineId(87);
    node.setVSAMountMode(2);
    node.addSnap(newSnap(21));
    ASSERT_EQ(0, add(node));
    // The clone-environment entry plus the copied target device.
    ASSERT_EQ(2, node.numOfMetaData());
    const SMMetaDataInfo& copied = node.metaData().back();
    EXPECT_EQ(150, copied.getMetaDataType());
    EXPECT_EQ(SM_REF_SNAP, copied.getRefType());
    EXPECT_EQ(21, copied.getRefId());
    EXPECT_EQ("target 21", copied.getMetaData());
    EXPECT_EQ(MMSM_DBOP_ADD, copied.getDbOpMode());

    zqArmFault("zq_SMGetCordSnapMetadata", 1, 5, "database is locked");
    SMVolSnapInfo failing = node;
    // The copy starts without the clone-environment entry and the device copied earlier.
    failing.setMetaDataList({});
    // A failed coordinator read does not fail add: it returns 0 and the set gets only its
    // clone-environment entry.
    EXPECT_EQ(0, add(failing));
    EXPECT_EQ(1, failing.numOfMetaData());
}

} // namespace
