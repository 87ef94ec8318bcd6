// Provisioning table writes on the real tables: single records, the whole
// add, update and delete as one unit, their deletion rules, and the
// conversions between rows and messages they rest on.
#include "SProvFixture.h"

#include "Db/Platform/SProvArrayVolume.h"
#include "Db/Platform/SProvHost.h"
#include "Db/Platform/SProvLUN.h"
#include "db/DBtable.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to the fixture; each test seeds its own arrays, LUNs, hosts and mounts through the
// fixture's helpers, and the per-case tests below build a new database for every case.
class WritesTest : public SProvTest { };

// Converts a host row to a message and back, and checks that fields off the common path (a
// negative client id, the user group, the reserve number and text) make the round trip.
TEST_F(WritesTest, RowsAndMessagesConvertFieldByField)
{
    SProvHost_t host;
    host.HostId = 4;
    host.ClientId = -2;
    host.UserId = 6;
    host.UserGroupId = 7;
    host.Enabled = 1;
    host.Flags = 0x20;
    host.ReserveNumber1 = 9;
    host.ReserveNumber2 = 10;
    // Writing with the buffer's own size keeps ReserveText terminated whatever the text.
    std::snprintf(host.ReserveText, sizeof host.ReserveText, "%s", "text");
    MMSProvHostInfo info;
    facade.copyDBToXDRInfo(info, host);
    SProvHost_t back;
    EXPECT_EQ(0, facade.copyXDRInfoToDB(back, info));
    EXPECT_EQ(-2, back.ClientId);
    EXPECT_EQ(7, back.UserGroupId);
    EXPECT_EQ(0x20, back.Flags);
    EXPECT_EQ(10, back.ReserveNumber2); // carried, not lost
    EXPECT_STREQ("text", back.ReserveText);

    // A 1500-character reserve text comes back as exactly 1020 characters in the row, so an
    // overlong text is cut to that length rather than refused.
    MMSProvReserve reserve;
    sprovSetText(reserve, MMSProvReserve::kText, std::string(1500, 'r'));
    sprovSetPart(info, MMSProvHostInfo::kReserve, reserve);
    facade.copyXDRInfoToDB(back, info);
    EXPECT_EQ(std::string(1020, 'r'), back.ReserveText);

    // RetryCount is 5 before and 0 after, so the LUN conversion writes the whole row, including
    // columns the message does not set. By the fixture's argument order, lunInfo(1, 2, 3, 4) gives
    // LUN 1 and volume 4.
    MMSProvLUNInfo lun = lunInfo(1, 2, 3, 4);
    SProvLUN_t lunRow;
    lunRow.RetryCount = 5;
    EXPECT_EQ(0, facade.copyXDRInfoToDB(lunRow, lun));
    EXPECT_EQ(1, lunRow.LUNId);
    EXPECT_EQ(4, lunRow.ArrayVolumeId);
    EXPECT_EQ(0, lunRow.RetryCount);
    // An id wider than its column is refused, never cut: the row stays.
    SProvLUN_t untouched {};
    untouched.LUNId = 9;
    // Here (1 << 32) + 1 = 4294967297 needs 33 bits and is refused with 103. LUNId is still 9 and
    // ArrayVolumeId still 0, so nothing is written before the check fails.
    EXPECT_EQ(103, facade.copyXDRInfoToDB(untouched, lunInfo((1LL << 32) + 1, 2, 3, 4)));
    EXPECT_EQ(9, untouched.LUNId);
    EXPECT_EQ(0, untouched.ArrayVolumeId);
    // Clears the refusal from the shared facade before the volume conversions.
    facade.resetError();

    // The name set before the row-to-message conversion is still there after it, while VolumeId
    // comes from the row. Flags 64 then survives the trip back to a row.
    MMSProvArrayVolumeInfo volume;
    sprovSetText(volume, MMSProvArrayVolumeInfo::kName, "kept");
    SProvArrayVolume_t volumeRow;
    volumeRow.VolumeId = 12;
    volumeRow.Flags = 64;
    facade.copyDBToXDRInfo(volume, volumeRow);
    EXPECT_EQ("kept", sprovText(volume, MMSProvArrayVolumeInfo::kName));
    EXPECT_EQ(12, sprovInt(volume, MMSProvArrayVolumeInfo::kVolumeId));
    SProvArrayVolume_t volumeBack;
    facade.copyXDRInfoToDB(volumeBack, volume);
    EXPECT_EQ(12, volumeBack.VolumeId);
    EXPECT_EQ(64, volumeBack.Flags);
}

TEST_F(WritesTest, SingleRecordsAddOnceAndDeleteByTheirIds)
{
    // This host has no id, so the add must assign one and write it back into the message; the row
    // check below reads it from there.
    MMSProvHostInfo host;
    sprovSetEntityId<ClientEntity>(host, MMSProvHostInfo::kClient, 11);
    sprovSetEntityId<UserEntity>(host, MMSProvHostInfo::kUser, 3);
    ASSERT_EQ(0, facade.addXDRInfoToDB(host, nullptr));
    const long long hostId = sprovInt(host, MMSProvHostInfo::kHostId);
    EXPECT_EQ(1, rows("SProvHost", "HostId = " + n(hostId) + " AND ClientId = 11"));

    MMSProvArrayVolumeInfo volume;
    sprovSetInt(volume, MMSProvArrayVolumeInfo::kVolumeId, 100);
    sprovSetInt(volume, MMSProvArrayVolumeInfo::kStoragePoolId, 10);
    ASSERT_EQ(0, facade.addXDRInfoToDB(volume, nullptr));
    ASSERT_EQ(0, facade.addXDRInfoToDB(volume, nullptr)); // exists: nothing added
    EXPECT_EQ(1, rows("SProvArrayVolume", "VolumeId = 100 AND StoragePoolId = 10"));

    // LUN id 0 asks for a new LUN, whose assigned id is written back into the message.
    MMSProvLUNInfo lun = lunInfo(0, 1, 10, 100);
    ASSERT_EQ(0, facade.addXDRInfoToDB(lun, nullptr));
    const long long lunId = sprovInt(lun, MMSProvLUNInfo::kLUNId);
    EXPECT_GT(lunId, 0);

    // The single-LUN update keeps what the message does not carry.
    db->exec("UPDATE SProvLUN SET Name = 'mine', Status = 59 WHERE LUNId = " + n(lunId));
    // Name and Status were set in the table directly, not in the message, so the check shows the
    // update leaves columns the message does not carry.
    sprovSetInt(lun, MMSProvLUNInfo::kFlags, 6);
    ASSERT_EQ(0, facade.updateXDRInfoToDB(lun, nullptr));
    EXPECT_EQ(1, rows("SProvLUN", "LUNId = " + n(lunId) + " AND Flags = 6 AND Name = 'mine' AND Status = 59"));
    // LUN 999 has no row, so the update answers non-zero.
    MMSProvLUNInfo missing = lunInfo(999, 1, 10, 100);
    EXPECT_NE(0, facade.updateXDRInfoToDB(missing, nullptr));

    // Each delete goes by the id held in its message, and the three tables end up empty.
    EXPECT_EQ(0, facade.deleteXDRInfoFromDB(lun, nullptr));
    EXPECT_EQ(0, facade.deleteXDRInfoFromDB(volume, nullptr));
    EXPECT_EQ(0, facade.deleteXDRInfoFromDB(host, nullptr));
    EXPECT_EQ(0, rows("SProvLUN") + rows("SProvArrayVolume") + rows("SProvHost"));

    // With the delete statement made to fail, the host delete answers 259 and leaves a text in the
    // error string.
    zqArmFault("DELETE FROM", 1, 5, "database is locked (injected)");
    EXPECT_EQ(259, facade.deleteXDRInfoFromDB(host, nullptr));
    EXPECT_NE('\0', facade.m_errorString[0]);
}

TEST_F(WritesTest, WholeAddCompletesWhatIsMissingAndIsOneUnit)
{
    // A message with no LUNs is a successful no-op.
    MMSProvInfo empty = message();
    EXPECT_EQ(0, facade.addXDRInfoToDB(empty, nullptr));

    // LUN 5 already exists on array 1, pool 10 and volume 100. The new LUN names array 2, pool 20
    // and volume 200, which the add creates first. That leaves two LUN rows, so LUN 5 is not added
    // again.
    array(1, 10, 100);
    lun(5, 1, 10, 100);
    MMSProvInfo info = message();
    setLUNs(info, {lunInfo(5, 1, 10, 100), lunInfo(0, 2, 20, 200)});
    ASSERT_EQ(0, facade.addXDRInfoToDB(info, nullptr));
    EXPECT_EQ(1, rows("SProvArray", "ArrayNum = 2"));
    EXPECT_EQ(1, rows("SProvStoragePool", "PoolId = 20 AND ArrayNum = 2"));
    EXPECT_EQ(1, rows("SProvArrayVolume", "VolumeId = 200 AND StoragePoolId = 20")); // the LUN's own volume
    const long long newId = sprovInt(lunsOf(info).back(), MMSProvLUNInfo::kLUNId);
    EXPECT_EQ(1, rows("SProvLUN", "LUNId = " + n(newId) + " AND ArrayVolumeId = 200"));
    EXPECT_EQ(2, rows("SProvLUN"));

    // The second new LUN fails to go in: nothing of the call stays, the first
    // one's id stays in the message, which is marked 60264.
    MMSProvInfo two = message();
    setLUNs(two, {lunInfo(0, 3, 30, 300), lunInfo(0, 3, 30, 301)});
    // A full snapshot of the tables is compared after the failure. It shows that the array, pool,
    // volumes and first LUN written earlier in the same call are rolled back as well.
    const std::string before = db->contents();
    zqArmFault("INSERT INTO \"SProvLUN\"", 2, 19, "constraint failed (injected)");
    EXPECT_NE(0, facade.addXDRInfoToDB(two, nullptr));
    EXPECT_EQ(before, db->contents());
    EXPECT_GT(sprovInt(lunsOf(two).front(), MMSProvLUNInfo::kLUNId), 0);
    EXPECT_EQ(60264, sprovInt(two, MMSProvInfo::kStatus));
    EXPECT_EQ(60264, sprovInt(two, MMSProvInfo::kErrorCode));
}

TEST_F(WritesTest, WholeUpdateAddsTheMissingOnceThenUpdatesEveryLUN)
{
    // LUN 5 exists, and the two LUNs with id 0 on volumes 101 and 102 are added once. Then all
    // three are updated to flags 3, and each new id is written back into the message.
    array(1, 10, 100);
    lun(5, 1, 10, 100);
    MMSProvInfo info = message();
    std::list<MMSProvLUNInfo> luns {lunInfo(5, 1, 10, 100), lunInfo(0, 1, 10, 101), lunInfo(0, 1, 10, 102)};
    for (MMSProvLUNInfo& l : luns)
        sprovSetInt(l, MMSProvLUNInfo::kFlags, 3);
    setLUNs(info, luns);
    ASSERT_EQ(0, facade.updateXDRInfoToDB(info, nullptr));
    EXPECT_EQ(3, rows("SProvLUN", "Flags = 3"));
    for (const MMSProvLUNInfo& l : lunsOf(info))
        EXPECT_GT(sprovInt(l, MMSProvLUNInfo::kLUNId), 0);

    // When the transaction itself cannot begin, the update answers 290 and the message is marked
    // 60264, as in the failed add.
    zqArmFault("BEGIN", 1, 5, "database is locked (injected)");
    EXPECT_EQ(290, facade.updateXDRInfoToDB(info, nullptr));
    EXPECT_EQ(60264, sprovInt(info, MMSProvInfo::kStatus));
}

TEST_F(WritesTest, WholeDeleteByOperationTypeAndLUNStatus)
{
    struct Case {
        const char* name;
        int operation;
        int familyType;
        int status;
        bool lunGoes;
        bool mountGoes;
        bool volumeGoes;
    };
    // Each row gives the operation type, the family type and the LUN's status. Going by the case
    // names, 39, 99, 59 and 79 are the statuses each operation acts on, and 12 is any other
    // status. For example, a create over status 12 deletes the LUN, its SMLUN row, its mount and
    // volume 100, and family 3 keeps the volume.
    const Case cases[] = {
        {"create: created LUN stays", 1, 0, 39, false, false, false},
        {"create: other LUN goes with its volume", 1, 0, 12, true, true, true},
        {"create, family 3: volume stays", 1, 3, 12, true, true, false},
        {"delete: deleted LUN goes", 2, 0, 99, true, true, true},
        {"delete: other LUN stays", 2, 0, 59, false, false, false},
        {"map: mapped LUN keeps its mounts", 3, 0, 59, false, false, false},
        {"map: other LUN loses its mounts", 3, 0, 12, false, true, false},
        {"unmap: unmapped LUN loses its mounts", 4, 0, 79, false, true, false},
        {"unmap: other LUN keeps them", 4, 0, 59, false, false, false},
        {"other operation: nothing", 7, 0, 99, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old database is released before the new one is built, so the two never exist
        // together, and each case starts from the same rows.
        db.reset();
        db.reset(new ZqTestDatabase());
        array(1, 10, 100);
        lun(5, 1, 10, 100, 0, c.status);
        host(8, 11, 4);
        mount(50, 5, 8);
        db->insert("SMArrayVolume", {{"Id", "100"}});
        db->insert("SMLUN", {{"Id", "5"}, {"ArrayVolumeId", "100"}});
        MMSProvInfo info = message(0, 0, 0, c.operation);
        MMSProvLUNInfo l = lunInfo(5, 1, 10, 100, c.status);
        MMSProvMountLUNInfo m;
        sprovSetInt(m, MMSProvMountLUNInfo::kMountLUNId, 50);
        sprovSetList(l, MMSProvLUNInfo::kMounts, std::list<MMSProvMountLUNInfo> {m});
        setLUNs(info, {l});
        MMSProvArrayFamilyInfo family;
        sprovSetInt(family, MMSProvArrayFamilyInfo::kFamilyType, c.familyType);
        sprovSetList(info, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
        // A new facade per case keeps one case's error state from reaching the next.
        ZQMMDBSProvInfo f;
        ASSERT_EQ(0, f.deleteXDRInfoFromDB(info, nullptr));
        EXPECT_EQ(c.lunGoes ? 0 : 1, rows("SProvLUN", "LUNId = 5"));
        EXPECT_EQ(c.lunGoes ? 0 : 1, rows("SMLUN", "Id = 5"));
        EXPECT_EQ(c.mountGoes ? 0 : 1, rows("SProvMountLUN", "LUNId = 5"));
        EXPECT_EQ(c.volumeGoes ? 0 : 1, rows("SProvArrayVolume", "VolumeId = 100"));
    }
}

TEST_F(WritesTest, WholeDeleteOfFamilyThreeRemovesVolumesMarkedExactly64)
{
    // Family type 3 removes a listed volume only when its flags are exactly 64. Flags 65 has the
    // same 64 bit set but keeps the volume.
    for (long long flags : {64LL, 65LL}) {
        SCOPED_TRACE(flags);
        db.reset();
        db.reset(new ZqTestDatabase());
        array(1, 10, 100);
        lun(5, 1, 10, 100, 0, 12); // stays: delete only removes status 99
        MMSProvArrayVolumeInfo volume;
        sprovSetInt(volume, MMSProvArrayVolumeInfo::kVolumeId, 100);
        sprovSetInt(volume, MMSProvArrayVolumeInfo::kFlags, flags);
        sprovSetText(volume, MMSProvArrayVolumeInfo::kName, "v100");
        MMSProvStoragePoolInfo pool;
        sprovSetInt(pool, MMSProvStoragePoolInfo::kStoragePoolId, 10);
        sprovSetList(pool, MMSProvStoragePoolInfo::kVolumes, std::list<MMSProvArrayVolumeInfo> {volume});
        MMSProvArrayInfo arrayInfo;
        sprovSetInt(arrayInfo, MMSProvArrayInfo::kArrayNum, 1);
        sprovSetList(arrayInfo, MMSProvArrayInfo::kStoragePools, std::list<MMSProvStoragePoolInfo> {pool});
        MMSProvArrayFamilyInfo family;
        sprovSetInt(family, MMSProvArrayFamilyInfo::kFamilyType, 3);
        sprovSetList(family, MMSProvArrayFamilyInfo::kArrays, std::list<MMSProvArrayInfo> {arrayInfo});
        MMSProvInfo info = message(0, 0, 0, 2);
        setLUNs(info, {lunInfo(5, 1, 10, 100, 12)});
        sprovSetList(info, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
        ZQMMDBSProvInfo f;
        ASSERT_EQ(0, f.deleteXDRInfoFromDB(info, nullptr));
        EXPECT_EQ(flags == 64 ? 0 : 1, rows("SProvArrayVolume", "VolumeId = 100"));
    }

    // No array family: refused before anything changes.
    MMSProvInfo bare = message(0, 0, 0, 1);
    setLUNs(bare, {lunInfo(5, 1, 10, 100, 12)});
    // A message with no array family is refused with 103, and LUN 5 is left in place.
    EXPECT_EQ(103, facade.deleteXDRInfoFromDB(bare, nullptr));
    EXPECT_EQ(1, rows("SProvLUN", "LUNId = 5"));
}

TEST_F(WritesTest, WholeDeleteFailureRollsBackItsOwnUnit)
{
    array(1, 10, 100);
    lun(5, 1, 10, 100, 0, 12);
    lun(6, 1, 10, 100, 0, 12);
    MMSProvInfo info = message(0, 0, 0, 1);
    setLUNs(info, {lunInfo(5, 1, 10, 100, 12), lunInfo(6, 1, 10, 100, 12)});
    MMSProvArrayFamilyInfo family;
    // A family with no type set is enough to get past the check that refuses a delete without one.
    sprovSetList(info, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
    const std::string before = db->contents();
    // Both LUNs are at status 12 under a create, so both would be deleted. Failing the second LUN
    // delete must also undo the first, and the snapshot comparison checks that.
    zqArmFault("DELETE FROM \"SProvLUN\"", 2, 5, "database is locked (injected)");
    EXPECT_EQ(259, facade.deleteXDRInfoFromDB(info, nullptr));
    EXPECT_EQ(before, db->contents());
}

} // namespace
