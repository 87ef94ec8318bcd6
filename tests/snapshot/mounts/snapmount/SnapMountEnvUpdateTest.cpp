// Writing the mount side of a set back (updateMountDetails): mount volume
// and mount snap rows found through the set's clone-environment entry, the
// mount-side metadata, and the SCSI export details when asked for.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

// Records a clone of volumes 11 and 12 and snap 21 through addMountVolSnaps before each test. The
// tests then check what updateMountDetails does: it writes the set's mount-side fields into the
// mount volume and mount snap rows, moves metadata items onto those rows and inserts items not yet
// stored. It calls MM_SMUpdateSCSIDetails only when action flag 0x40000000 is set. SetUp must run
// first, since it fills the shared set and the ids MA, MB and MS that every check looks mount rows
// up by. Each update runs in its own committed transaction, so later reads see its writes, and the
// set is changed in place and reused across calls.
class SnapMountEnvUpdateTest : public ZqDbTest {
protected:
    // Job 80 cloned volumes 11 and 12 of snap 21 on host 21, with an item of
    // volume 11 (type 6), one of snap 21 (type 7) and clone application
    // metadata of volume 12 (type 38).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        set.setJobId(80);
        for (int id : {11, 12}) {
            SMVolumeInfo volume = newVolume(id, 70);
            volume.setMountHostId(21);
            set.addVolume(volume);
        }
        set.addSnap(newSnap(21));
        SMVolSnapMapInfo map = newMap(11, 21, 0, MMSM_DBOP_STORED);
        map.setSMVolSnapMapId(31);
        set.addVolSnapMap(map);
        set.addMetaData(newMetaData(41, 6, SM_REF_VOLUME, 11, "volume item", MMSM_DBOP_STORED));
        set.addMetaData(newMetaData(42, 7, SM_REF_SNAP, 21, "snap item", MMSM_DBOP_STORED));
        set.addMetaData(newMetaData(43, 38, SM_REF_VOLUME, 12, "clone app", MMSM_DBOP_STORED));
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, facade.addMountVolSnaps(set, &tran)) << facade.m_errorString;
        ASSERT_EQ(0, tran.commitTran());
        // addMountVolSnaps leaves each mount volume id in its volume's reserve field 3 and the
        // mount snap id in the snap's retry count; the tests read mount rows by these ids.
        MA = set.volumes().front().getReserveField3();
        MB = set.volumes().back().getReserveField3();
        MS = set.snaps().front().getRetryCount();
    }

    // EXPECT rather than ASSERT, since gtest's ASSERT returns from the function and only fits void
    // ones; the rc goes back for the test to check.
    int update(SMVolSnapInfo& s)
    {
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        const int rc = facade.updateMountDetails(s, &tran);
        EXPECT_EQ(0, tran.commitTran());
        return rc;
    }
    // A failed read is reported but does not stop the test, which then goes on with the row as
    // built here.
    std::unique_ptr<SMMountVolume_t> mountVolume(int id)
    {
        SMVolumeDB table(*ZQSnapInfoAccess::debug(facade));
        auto row = std::make_unique<SMMountVolume_t>();
        EXPECT_EQ(0, table.getMountVolumeInfo(id, *row, nullptr));
        return row;
    }
    // Converted with the facade's copyDBToXDRInfo, so text, reference type and id compare as the
    // facade reports them.
    SMMetaDataInfo stored(int id)
    {
        SMMetaDataDB table(*ZQSnapInfoAccess::debug(facade));
        auto row = std::make_unique<SMMetaData_t>();
        EXPECT_EQ(0, table.getInfo(id, *row, nullptr));
        SMMetaDataInfo record;
        facade.copyDBToXDRInfo(record, *row);
        return record;
    }

    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    int MA = 0, MB = 0, MS = 0;
};

TEST_F(SnapMountEnvUpdateTest, MountRowsAndMetadataAreWrittenBackThroughTheIdMaps)
{
    // Volume 11 is mounted now (its row in another status, no reservation
    // time in the set); volume 12 carries a reservation time of its own.
    db->exec("UPDATE SMMountVolume SET CreationTime = CreationTime - 100, TestEnvReservationTime = 1000");
    // With creation time 100 s in the past and reservation 1000 in every mount row, the newly
    // mounted volume 11 should end with 1000 plus the seconds since creation, about 1100.
    auto a = set.volumeListBegin();
    a->setMountStatus(59);
    a->setTestEnvReservationTime(0);
    a->setMountPath("/mnt/now");
    // Host 22 is put in the set, but the row is expected to keep 21 because no flag asks for the
    // host to be rewritten.
    a->setMountHostId(22);
    auto b = std::next(a);
    // A reservation time of its own is written to the row as given: 5000.
    b->setTestEnvReservationTime(5000);
    set.snapListBegin()->setSnapDevice("/dev/clone21");
    // Every item, the last one included, gets a new text so that the write-back is visible.
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it)
        it->setMetaData(it->getMetaData() + " v2");
    // Read before the update. The set's last item also got " v2" above, so an unchanged stored
    // text shows the update does not write that item.
    const std::string envText = stored(set.metaData().back().getMetaDataId()).getMetaData();

    const long long before = std::time(nullptr);
    ASSERT_EQ(0, update(set)) << facade.m_errorString;
    auto rowA = mountVolume(MA);
    EXPECT_EQ(59, rowA->MountStatus);
    EXPECT_STREQ("/mnt/now", rowA->MountPath);
    // Bounds taken before and after the update: each is 1000 plus the seconds from CreationTime to
    // that moment, e.g. 1000 + 100 = 1100 when all of it falls in one second.
    EXPECT_GE(rowA->TestEnvReservationTime, 1000 + (before - rowA->CreationTime));
    EXPECT_LE(rowA->TestEnvReservationTime, 1000 + (std::time(nullptr) - rowA->CreationTime));
    EXPECT_EQ(21, rowA->MountHostId) << "the mount host is rewritten only when asked";
    EXPECT_EQ(5000, mountVolume(MB)->TestEnvReservationTime);

    SMSnapDB snaps(*ZQSnapInfoAccess::debug(facade));
    SMMountSnap_t snapRow;
    ASSERT_EQ(0, snaps.getMountSnapInfo(MS, snapRow, nullptr));
    EXPECT_STREQ("/dev/clone21", snapRow.SnapDevice);
    EXPECT_EQ(0, snapRow.ReserveField3);

    // Items back under their mount rows; the clone-environment entry as it was.
    struct Expect {
        const char* text;
        int refType, refId;
    };
    // Items in the order added: the volume item moves to mount volume MA, the snap item to mount
    // snap MS, and the volume-12 item keeps its volume reference type but names MB.
    auto it = set.metaData().begin();
    for (const Expect& e :
         {Expect {"volume item v2", SM_REF_MOUNT_VOLUME, MA}, Expect {"snap item v2", SM_REF_MOUNT_SNAP, MS},
          Expect {"clone app v2", SM_REF_VOLUME, MB}}) {
        const SMMetaDataInfo row = stored((it++)->getMetaDataId());
        EXPECT_EQ(e.text, row.getMetaData());
        EXPECT_EQ(e.refType, row.getRefType()) << e.text;
        EXPECT_EQ(e.refId, row.getRefId()) << e.text;
    }
    EXPECT_EQ(envText, stored(set.metaData().back().getMetaDataId()).getMetaData());

    // Already mounted: the reservation is not moved; a new mount host is
    // taken with the action flag and no error in the set.
    db->exec("UPDATE SMMountVolume SET TestEnvReservationTime = 1000");
    // Ex flag 0x2000000000 lets the mount host be rewritten; the row, already mounted by the first
    // update, keeps its reservation of 1000.
    set.setSnapActionFlagsEx(set.getSnapActionFlagsEx() | 0x2000000000LL);
    ASSERT_EQ(0, update(set));
    EXPECT_EQ(1000, mountVolume(MA)->TestEnvReservationTime);
    EXPECT_EQ(22, mountVolume(MA)->MountHostId);
}

TEST_F(SnapMountEnvUpdateTest, ScsiDetailsAreWrittenOnlyForAScsiServerMount)
{
    // The spy records calls of the procedure: none without an action flag, one with 0x40000000.
    zqSpyOnProcedure(*db, "MM_SMUpdateSCSIDetails");
    ASSERT_EQ(0, update(set)) << facade.m_errorString;
    EXPECT_TRUE(zqProcCalls(*db).empty());
    set.setSnapActionFlags(0x40000000);
    // The rc is not checked here; only the call count matters.
    update(set);
    EXPECT_EQ(1u, zqProcCalls(*db).size());
}

TEST_F(SnapMountEnvUpdateTest, WithoutItsEntryTheSetNamesNoMountRowAndFails)
{
    // A copy with no metadata has no clone-environment entry, so no mount row is found; the rc,
    // the stored code and a non-empty text must agree.
    SMVolSnapInfo bare = set;
    bare.setMetaDataList({});
    const int rc = update(bare);
    EXPECT_NE(0, rc);
    EXPECT_EQ(facade.m_errorCode, rc);
    EXPECT_STRNE("", facade.m_errorString);

    // Reset so that the next text comes from the injected failure, not from the one just left.
    facade.resetError();
    // The "database is locked" error injected on the mount snap update must reach the facade's
    // text.
    zqArmFault("UPDATE \"SMMountSnap\"", 1, 5, "database is locked");
    EXPECT_NE(0, update(set));
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("database is locked"));
}

TEST_F(SnapMountEnvUpdateTest, AnItemNotStoredYetIsAddedOnceAndKeepsItsId)
{
    // Id 0 marks an item not stored yet. It should be inserted once under mount snap MS and take
    // its new id into the set. On a second update it should stay a single row with the same id.
    set.addMetaData(newMetaData(0, 150, SM_REF_SNAP, 21, "target device"));
    ASSERT_EQ(0, update(set)) << facade.m_errorString;
    const int id = set.metaData().back().getMetaDataId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(SM_REF_MOUNT_SNAP, stored(id).getRefType());
    EXPECT_EQ(MS, stored(id).getRefId());
    ASSERT_EQ(0, update(set));
    EXPECT_EQ(id, set.metaData().back().getMetaDataId());
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMMetaData WHERE MetaDataType = 150"));
}

} // namespace
