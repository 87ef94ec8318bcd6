// The database's bodies of procedures that no facade of the library reads
// yet, run through their bindings over real tables: the mount paths of a
// copy with their status in both modes, the medium in a drive with its
// storage policy and copy, the capacity and free space of a subclient.
#include "support/ZqTestDb.h"

#include "Db/Proc/MMGetAGandAGCInfoForDriveId.h"
#include "Db/Proc/MMGetCapacityAndFreeSpaceForSubclient.h"
#include "Db/Proc/MMGetListOfMountPathStatusForCopy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class StoragePolicyProcedureBodyTest : public ZqDbTest {
protected:
    // Copy copyId of storage policy policyId (its default copy) writes
    // through drive pool poolId of master pool poolId of library libraryId.
    void addCopyInLibrary(int policyId, int copyId, int poolId, int libraryId)
    {
        db->exec("INSERT OR IGNORE INTO archGroup (id, name, defaultCopy) VALUES (" + n(policyId) + ", 'SP" +
                 n(policyId) + "', " + n(copyId) + ")");
        db->exec("INSERT OR IGNORE INTO archGroupCopy (id, archGroupId, name) VALUES (" + n(copyId) + ", " +
                 n(policyId) + ", 'copy" + n(copyId) + "')");
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (" + n(poolId) + ", " + n(libraryId) + ")");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId) VALUES (" + n(poolId) + ", " + n(poolId) + ")");
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag) VALUES (" + n(copyId) +
                 ", " + n(poolId) + ", 1, 4)");
    }
    // Mount path id of library libraryId on side id (capacity and free space in MB).
    void addMountPath(int id, int libraryId, int enabled, int offline, int reason, int attribute,
                      long long capacityMB = 0, long long freeMB = 0)
    {
        db->exec("INSERT INTO MMMediaSide (MediaSideId, CapacityMB, sideCounter4) VALUES (" + n(id) + ", " +
                 n(capacityMB) + ", " + n(freeMB) + ")");
        db->exec("INSERT INTO MMMountPath (MountPathId, MountPathName, MediaSideId, LibraryId, IsEnabled, IsOffline, "
                 "OfflineReason, Attribute) VALUES (" +
                 n(id) + ", 'mp" + n(id) + "', " + n(id) + ", " + n(libraryId) + ", " + n(enabled) + ", " + n(offline) +
                 ", " + n(reason) + ", " + n(attribute) + ")");
    }

    std::vector<std::vector<int>> mountPathStatus(int copyId, int mode)
    {
        MMGetListOfMountPathStatusForCopy st(nullptr);
        EXPECT_EQ(0, st.setValues(copyId, mode));
        std::vector<std::vector<int>> rows;
        int counter = 0;
        int rc;
        while ((rc = getNextRow(&st, &counter)) == 0) {
            const MMGetListOfMountPathStatusForCopy_t* r = st.getDataPtr();
            rows.push_back({r->o_MountPathId, r->o_Status, r->o_reserveParam});
        }
        EXPECT_EQ(100, rc) << st.getErrorStr(rc);
        return rows;
    }
};

TEST_F(StoragePolicyProcedureBodyTest, MountPathsOfACopyWithTheirStatus)
{
    addCopyInLibrary(50, 5, 30, 3);
    addCopyInLibrary(50, 5, 40, 4); // a second data path of the copy, in library 4
    addCopyInLibrary(60, 6, 90, 9); // another copy's library
    addMountPath(10, 3, 1, 0, 0, 0x40);
    addMountPath(11, 3, 1, 1, 7, 0x1);
    addMountPath(12, 3, 0, 0, 0, 0x2);
    addMountPath(13, 4, 1, 0, 0, 0);
    addMountPath(14, 9, 1, 0, 0, 0);

    // Mode 0: 1 online, 0 offline, with the attribute bits.
    EXPECT_EQ((std::vector<std::vector<int>> {{10, 1, 0x40}, {11, 0, 0x1}, {12, 0, 0x2}, {13, 1, 0}}),
              mountPathStatus(5, 0));
    // Mode 1: 0 usable, else the offline reason (1 when none is stored).
    EXPECT_EQ((std::vector<std::vector<int>> {{10, 0, 0}, {11, 7, 0}, {12, 1, 0}, {13, 0, 0}}), mountPathStatus(5, 1));
    EXPECT_TRUE(mountPathStatus(99, 0).empty());
}

TEST_F(StoragePolicyProcedureBodyTest, TheMediumInADriveWithItsStoragePolicyAndCopy)
{
    db->exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (40, 'Policy', 41)");
    db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (41, 40, 'Primary')");
    db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName) VALUES (3, 'lib3', 'Library three')");
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (30, 3)");
    db->exec("INSERT INTO MMContainer (ContainerId, ContainerName) VALUES (8, 'box')");
    db->exec("INSERT INTO MMMedia (MediaId, UniqueId, BarCode, MediaFlags, ContainerId, CopyId) VALUES "
             "(31, 'U31', 'BC31', 5, 8, 41)");
    db->exec("INSERT INTO MMMediaSide (MediaSideId, MediaId) VALUES (311, 31), (312, 31)");
    db->exec("INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaSideId, VolumeFlags, NumberOfSoftErrors, "
             "NumberOfHardErrors, MediaGroupId) VALUES (1, 'a', 31, 311, 3, 1, 3, 0), (2, 'b', 31, 311, 3, 2, 4, 6), "
             "(3, 'c', 31, 312, 3, 5, 6, 0)");
    db->exec("INSERT INTO MMDrive (DriveId, AliasName, MediaId, MasterPoolId, SlotElementAddress, DriveOccupied, "
             "LSCSName) VALUES (21, 'drive 21', 31, 30, 4100, 1, 'lscs'), (22, 'drive 22', 0, 30, 0, 0, '')");

    MMGetAGandAGCInfoForDriveId st(nullptr);
    ASSERT_EQ(0, st.setValues(21));
    ASSERT_EQ(0, getOneRow(&st)) << st.getErrorStr(st.getLastErrorCode());
    const MMGetAGandAGCInfoForDriveId_t& r = *st.getDataPtr();
    EXPECT_EQ(31, r.o_mediaId);
    EXPECT_STREQ("BC31", r.o_barCode);
    EXPECT_STREQ("U31", r.o_uniqueId);
    EXPECT_EQ(40, r.o_archiveGroupId);
    EXPECT_STREQ("Policy", r.o_archiveGroupName);
    EXPECT_EQ(41, r.o_archiveGroupCopyId);
    EXPECT_STREQ("Primary", r.o_archiveGroupCopyName);
    EXPECT_EQ(1, r.o_isPrimaryCopy);
    EXPECT_EQ(21, r.o_driveId);
    EXPECT_STREQ("drive 21", r.o_driveAliasName);
    EXPECT_EQ(3, r.o_libraryId);
    EXPECT_STREQ("Library three", r.o_libraryName);
    EXPECT_EQ(5, r.o_mediaAttributes);
    EXPECT_EQ(8, r.o_containerId);
    EXPECT_STREQ("box", r.o_containerName);
    EXPECT_EQ(3, r.o_numberOfSoftErrors_A); // the volumes of the first side
    EXPECT_EQ(7, r.o_numberOfHardErrors_A);
    EXPECT_EQ(5, r.o_numberOfSoftErrors_B);
    EXPECT_EQ(6, r.o_numberOfHardErrors_B);
    EXPECT_EQ(1, r.o_isAged);
    EXPECT_EQ(1, r.o_isInMediaGroup);
    EXPECT_EQ(4100, r.o_slotElementAddress);
    EXPECT_EQ(1, r.o_DriveOccupied);
    EXPECT_STREQ("lscs", r.o_LSCSName);

    // An empty drive and a drive the database does not know: no row.
    for (int drive : {22, 99}) {
        SCOPED_TRACE(drive);
        MMGetAGandAGCInfoForDriveId none(nullptr);
        ASSERT_EQ(0, none.setValues(drive));
        EXPECT_EQ(100, getOneRow(&none));
    }
}

TEST_F(StoragePolicyProcedureBodyTest, CapacityAndFreeSpaceOfASubclient)
{
    addCopyInLibrary(50, 51, 30, 3);
    addMountPath(10, 3, 1, 0, 0, 0, 1000, 100);
    addMountPath(11, 3, 1, 0, 0, 0, 2000, 300);
    addMountPath(12, 4, 1, 0, 0, 0, 5000, 500); // not a library of the policy's copy
    db->exec("INSERT INTO archGroup (id, name, defaultCopy) VALUES (60, 'empty', 61)");
    db->exec("INSERT INTO APP_Application (id, clientId, appTypeId, dataArchGrpID) VALUES (7, 1, 1, 50), "
             "(8, 1, 1, 60)");
    struct Case {
        int subclient;
        int rc;
        long long capacity, free;
    } cases[] = {{7, 0, 3000, 400}, {8, 0, 0, 0}, {9, 100, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subclient);
        MMGetCapacityAndFreeSpaceForSubclient st(nullptr);
        ASSERT_EQ(0, st.setValues(c.subclient));
        ASSERT_EQ(c.rc, getOneRow(&st));
        if (c.rc == 0) {
            EXPECT_EQ(c.capacity, st.getDataPtr()->o_capacityMB);
            EXPECT_EQ(c.free, st.getDataPtr()->o_freeSpaceMB);
        }
    }
}

} // namespace
