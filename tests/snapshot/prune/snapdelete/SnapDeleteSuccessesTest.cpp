// What the deletion, unmount and clean-up lists, the table maintenance and
// the ageing and deleting of volumes leave in the facade's error holder when
// they succeed: a new facade stays clean, one holding an earlier failure
// keeps it whole, or is clean where the operation clears the error first;
// also where a step fails and the call goes on (a GUID lookup, a volume the
// procedure does not know or has aged already, a volume in error handed on).
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace snapdeletesuccesses {

constexpr long long kAppAwareFlag = 0x20000;
constexpr int kDeletingHost = 7;

class SnapDeleteSuccessesTest : public ZqDbTest {
protected:
    // Engine 2 and array 5. Host 7 is to delete volume 1 (snap 11, map 101
    // with map metadata 900, metadata 901 of the volume and 902 of the snap).
    // Plain volume 21 (map 121 to snap 31) and application-aware volume 22
    // (archive file 500 on copy 3, a mounted machine's GUID; map 122 to snap
    // 32) have mounts due for clean-up. Volumes 41 and 42 are live, 43 aged;
    // map 199 names a volume that is gone; history rows are old.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->exec("INSERT INTO SMSnapShotEngine (SnapShotEngineId, SnapVendorName) VALUES (2, 'v')");
        db->exec("INSERT INTO SMControlHost (ControlHostId, SnapShotEngineId, SMArrayId) VALUES (5, 2, 'a5')");
        db->exec(
            "INSERT INTO SMVolume (SMVolumeId, MountHostId, PruneFlags, CopyId, JobId) VALUES (1, 7, 1, 12, 3456)");
        db->exec("INSERT INTO SMVolume (SMVolumeId, VolumeFlags, ArchFileId, CopyId) VALUES (21, 0, 0, 3), "
                 "(22, " +
                 n(kAppAwareFlag) + ", 500, 3)");
        db->exec("INSERT INTO SMVolume (SMVolumeId, PruneFlags) VALUES (41, 0), (42, 0), (43, 1)");
        db->exec("INSERT INTO SMSnap (SMSnapId, ControlHostId, SnapShotEngineId) VALUES (11, 5, 2), (31, 5, 2), "
                 "(32, 5, 2)");
        db->exec("INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId, MetaDataId) VALUES "
                 "(101, 1, 11, 900), (121, 21, 31, 0), (122, 22, 32, 0), (199, 99, 11, 0)");
        db->exec("INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) VALUES "
                 "(900, 20, 3, 101, 'm900'), (901, 20, 1, 1, 'm901'), (902, 20, 2, 11, 'm902')");
        db->exec("INSERT INTO SMMountVolume (SMMountVolumeId, SMVolumeId, MountHostId, JobId, MountStatus, "
                 "LogicalUnmountTime) VALUES (1, 21, 4, 8, 1, 1000), (2, 22, 4, 9, 1, 1000)");
        db->exec("INSERT INTO SMMountMap (SMMountVolumeId, SMVolSnapMapId) VALUES (1, 121), (2, 122)");
        db->exec("INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID, flags) VALUES (500, 3, 'vm-1', 0)");
        db->exec("INSERT INTO SMVolumeDeleted (HistoryTime, SMVolumeId) VALUES ('2001-01-01 00:00:00', 98)");
    }

    // A set of these volumes (operation source opSource) for the ageing and
    // deleting of volumes.
    static SMVolSnapInfo volumesOf(const std::vector<int>& ids, int opSource = 2)
    {
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setOpSource(opSource);
        for (int id : ids)
            set.addVolume(newVolume(id));
        return set;
    }

    // Whether a set of the application-aware list carries the mounted
    // machine's GUID (transient metadata of type 87).
    static bool carriesGuid(const SMVolSnapInfo& set)
    {
        for (const SMMetaDataInfo& m : set.metaData())
            if (m.getMetaDataType() == 87 && m.getMetaData() == "vm-1")
                return true;
        return false;
    }
};

TEST_F(SnapDeleteSuccessesTest, ListsMaintenanceAndVolumeWritesLeaveTheHolderWhole)
{
    using Case = ZqSuccessCase<ZQMMDBSnapInfo>;
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            Case {"getVolSnapListToDelete",
                  [](ZQMMDBSnapInfo& f) {
                      std::list<SMVolSnapInfo> sets;
                      const int rc = f.getVolSnapListToDelete(kDeletingHost, sets, nullptr);
                      EXPECT_EQ(1u, sets.size());
                      return rc;
                  },
                  0, ZqAfterSuccess::Cleared},
            Case {"getVolSnapListToDelete, nothing to delete",
                  [](ZQMMDBSnapInfo& f) {
                      std::list<SMVolSnapInfo> sets(2);
                      const int rc = f.getVolSnapListToDelete(kDeletingHost + 1, sets, nullptr);
                      EXPECT_TRUE(sets.empty());
                      return rc;
                  },
                  0, ZqAfterSuccess::Cleared},
            Case {"getVolSnapToDelete",
                  [](ZQMMDBSnapInfo& f) {
                      SMVolSnapInfo set;
                      const int rc = f.getVolSnapToDelete(kDeletingHost, set, nullptr);
                      EXPECT_EQ(1, set.numOfVolume());
                      EXPECT_EQ(3, set.numOfMetaData());
                      return rc;
                  },
                  0, ZqAfterSuccess::Cleared},
            Case {"getVolSnapListForUnmount",
                  [](ZQMMDBSnapInfo& f) {
                      std::vector<SMVolSnapInfo> list;
                      const int rc = f.getVolSnapListForUnmount(list, nullptr);
                      EXPECT_EQ(1u, list.size());
                      return rc;
                  },
                  0, ZqAfterSuccess::Cleared},
            Case {"getVolSnapListForCleanupAppAware",
                  [](ZQMMDBSnapInfo& f) {
                      std::vector<SMVolSnapInfo> list;
                      const int rc = f.getVolSnapListForCleanupAppAware(list, nullptr);
                      EXPECT_EQ(1u, list.size());
                      EXPECT_TRUE(!list.empty() && carriesGuid(list.front()));
                      return rc;
                  },
                  0},
            Case {"getVolSnapListForCleanupAppAware, the GUID lookups failing (the list goes on without them)",
                  [](ZQMMDBSnapInfo& f) {
                      std::vector<SMVolSnapInfo> list;
                      zqArmFault("ArchVSAAppAFLink", 0, 10, "disk I/O error (injected)");
                      const int rc = f.getVolSnapListForCleanupAppAware(list, nullptr);
                      zqDbClearFaults();
                      EXPECT_EQ(1u, list.size());
                      EXPECT_TRUE(!list.empty() && !carriesGuid(list.front()));
                      return rc;
                  },
                  0},
            Case {"cleanupDanglingSnapEntries",
                  [this](ZQMMDBSnapInfo& f) {
                      const int rc = f.cleanupDanglingSnapEntries(nullptr);
                      ZqAllowFullScans all;
                      EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMVolSnapMapDeleted WHERE SMVolSnapMapId = 199"));
                      return rc;
                  },
                  0},
            Case {"pruneSnapHistoryTables", [](ZQMMDBSnapInfo& f) { return f.pruneSnapHistoryTables(nullptr); }, 0},
            Case {"ageVolumes, with a volume the procedure does not know and one aged already (no failures)",
                  [this](ZQMMDBSnapInfo& f) {
                      SMVolSnapInfo set = volumesOf({41, 40, 43});
                      const int rc = f.ageVolumes(&set, nullptr);
                      EXPECT_EQ(1, db->queryInt("SELECT PruneFlags FROM SMVolume WHERE SMVolumeId = 41"));
                      EXPECT_EQ(0, set.getErrorCode());
                      return rc;
                  },
                  0},
            Case {"ageVolumes, a volume in error handed on (operation source 3)",
                  [](ZQMMDBSnapInfo& f) {
                      SMVolSnapInfo set = volumesOf({41, 42}, 3);
                      set.volumeListBegin()->setErrorCode(77);
                      set.volumeListBegin()->setErrorString("agent failed");
                      return f.ageVolumes(&set, nullptr);
                  },
                  0},
            Case {"deleteVolumes",
                  [this](ZQMMDBSnapInfo& f) {
                      SMVolSnapInfo set = volumesOf({41, 42});
                      const int rc = f.deleteVolumes(&set, nullptr);
                      EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMVolume WHERE SMVolumeId IN (41, 42)"));
                      return rc;
                  },
                  0},
        },
        db.get());
}

} // namespace snapdeletesuccesses
