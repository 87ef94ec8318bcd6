// Release-8.0 snapshot records: conversions between the flat records and
// the rows of the older snapshot table, control hosts, engines and snap
// reservations, the completion of a snapshot record with its control host
// and engine, and the releases of the responses.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/SMControlHost.h"
#include "Db/Platform/SMSnapResource.h"
#include "Db/Tbl/SMSnapShotEngine.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapShotMsgs.h"
#include "tables/snapshot/arrays/SMSnapShotDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// SetUp seeds control host 5 and engine 7, which the completion tests read back.
class LegacyRecordsTest : public ZqDbTest {
protected:
    // Control host 5 (engine 7) and engine 7 with capability bits above 31.
    void SetUp() override
    {
        // The base SetUp runs first because the inserts below go through its db.
        ZqDbTest::SetUp();
        db->insert("SMControlHost",
                   {{"ControlHostId", "5"},
                    {"SnapShotEngineId", "7"},
                    {"SMHostName", "'array5'"},
                    {"SMArrayId", "'ARR-5'"},
                    {"SMHostPassword", "'secret5'"}});
        // The Capabilities value 0x300000005 sets bits 32 and 33; the record keeps only 5, as the
        // conversion test checks.
        db->insert("SMSnapShotEngine",
                   {{"SnapShotEngineId", "7"},
                    {"SnapVendorName", "'vendor'"},
                    {"SnapEngineName", "'engine'"},
                    {"Capabilities", std::to_string(0x300000005LL)},
                    {"SnapShotEngineFlags", "-1"},
                    {"MountCacheExpiryInterval", "11"},
                    {"MountStatusUpdateExpiryInterval", "12"}});
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(LegacyRecordsTest, SnapShotTextsAreCutToTheRecordAndHeapTextsCopiedWhenPresent)
{
    SMSnapShot_t row;
    const std::string longText(5000, 'p');
    // 4096 of the 5000 characters go into the row; the record keeps only 1023 of them.
    std::strcpy(row.SrcMountPath, longText.substr(0, 4096).c_str());
    // A 160-character label is kept as 39 characters in the record.
    std::strcpy(row.SnapShotLabel, std::string(160, 'l').c_str());
    row.SnapShotId = 3;
    row.ArchFileId = 16;
    row.KelVaneId = 17;
    row.AppTypeId = 18;
    row.CopyId = 19;
    row.JobId = 21;
    row.SnapShotFlags = 0x100;
    row.ReserveField3 = 29;
    // SnapShotTime does not reach the record, and going back the row's own value (42) is kept.
    row.SnapShotTime = 99; // not carried
    row.MetaData = new char[6];
    std::strcpy(row.MetaData, "meta1");

    MM_SMSnapShotInfo record;
    // Filling with 'x' and no terminator shows that the conversion writes the terminator itself
    // after the 1023 characters.
    std::memset(record.srcMountPath, 'x', sizeof record.srcMountPath);
    facade.copyDBToXDRStruct(record, row);
    EXPECT_EQ(std::string(1023, 'p'), record.srcMountPath);
    EXPECT_EQ(std::string(39, 'l'), record.snapShotLabel);
    EXPECT_EQ(3, record.snapShotId);
    EXPECT_EQ(16, record.archFileId);
    EXPECT_EQ(17, record.kelVaneId);
    EXPECT_EQ(18, record.appTypeId);
    EXPECT_EQ(19, record.copyId);
    EXPECT_EQ(21, record.jobId);
    EXPECT_EQ(0x100, record.snapShotFlags);
    EXPECT_EQ(29, record.reserveField3);
    ASSERT_NE(nullptr, record.metaData);
    EXPECT_STREQ("meta1", record.metaData);

    // Back into a row: the record's members, the row's own kept.
    SMSnapShot_t back;
    back.SnapShotTime = 42;
    facade.copyXDRStructToDB(back, record);
    EXPECT_EQ(std::string(1023, 'p'), back.SrcMountPath);
    EXPECT_EQ(std::string(39, 'l'), back.SnapShotLabel);
    EXPECT_EQ(16, back.ArchFileId);
    EXPECT_EQ(21, back.JobId);
    EXPECT_EQ(42, back.SnapShotTime);
    EXPECT_STREQ("meta1", back.MetaData);

    // A null or empty heap text leaves the destination's.
    SMSnapShot_t empty;
    // Here MetaData is absent, and on the next call empty; both times the record keeps "meta1".
    facade.copyDBToXDRStruct(record, empty);
    EXPECT_STREQ("meta1", record.metaData);
    empty.MetaData = new char[1]();
    facade.copyDBToXDRStruct(record, empty);
    EXPECT_STREQ("meta1", record.metaData);

    // The record copy takes the members carried between records too.
    record.carriedField1 = 22;
    std::strcpy(record.carriedFieldStr, "carried");
    record.isValid = 1;
    record.controlHost.ControlHostId = 5;
    MM_SMSnapShotInfo copy;
    // The copy takes the carried members and gets its own metaData buffer (the pointers differ).
    // The control host is left at 0.
    facade.copySnapShotInfo(copy, record);
    EXPECT_EQ(22, copy.carriedField1);
    EXPECT_STREQ("carried", copy.carriedFieldStr);
    EXPECT_EQ(1, copy.isValid);
    EXPECT_STREQ("meta1", copy.metaData);
    EXPECT_NE(record.metaData, copy.metaData);
    EXPECT_EQ(0, copy.controlHost.ControlHostId);
}

TEST_F(LegacyRecordsTest, ControlHostEngineAndReservationConversions)
{
    SMControlHost_t row;
    row.ControlHostId = 5;
    row.SMHostPortNumber = 443;
    // A 2000-character host name is cut to 1023 in the record and stays 1023 on the way back.
    std::strcpy(row.SMHostName, std::string(2000, 'h').c_str());
    std::strcpy(row.SMHostPassword, "pw");
    std::strcpy(row.SMHostDescription, "kept");
    row.SMHostOption = 6;
    REL80_MM_SMControlHostInfo record;
    facade.copyDBToXDRStruct(record, row);
    EXPECT_EQ(std::string(1023, 'h'), record.SMHostName);
    EXPECT_STREQ("pw", record.SMHostPassword);
    EXPECT_EQ(443, record.SMHostPortNumber);
    EXPECT_EQ(6, record.SMHostOption);
    SMControlHost_t back;
    std::strcpy(back.SMHostDescription, "own");
    back.ClientId = 9;
    // The row keeps its own members that the record lacks, here the description and ClientId 9.
    facade.copyXDRStructToDB(back, record);
    EXPECT_EQ(5, back.ControlHostId);
    EXPECT_EQ(std::string(1023, 'h'), back.SMHostName);
    EXPECT_STREQ("own", back.SMHostDescription);
    EXPECT_EQ(9, back.ClientId);

    SMSnapShotEngine_t engine;
    engine.SnapShotEngineId = 7;
    engine.Capabilities = 0x300000005LL;
    // Only the low 32 bits survive: 0x1FFFFFFFF becomes 0xFFFFFFFF, read as -1, and 0x300000005
    // becomes 5.
    engine.SnapShotEngineFlags = 0x1FFFFFFFFLL;
    REL80_MM_SMSnapShotEngineInfo engineRecord {};
    facade.copyDBToXDRStruct(engineRecord, engine);
    EXPECT_EQ(5, engineRecord.Capabilities);
    EXPECT_EQ(-1, engineRecord.SnapShotEngineFlags);
    SMSnapResource_t resource;
    resource.Id = 1;
    resource.JobId = 2;
    resource.MountVolumeId = 3;
    resource.Flags = 4;
    MM_SMSnapReservationInfo reservation;
    reservation.reserveField1 = 8;
    // Id goes to reservationId, MountVolumeId to key.snapShotId and JobId to key.jobId.
    // reserveField1 is reset from 8 to 0.
    facade.copyDBToXDRStruct(reservation, resource);
    EXPECT_EQ(1, reservation.reservationId);
    EXPECT_EQ(3, reservation.key.snapShotId);
    EXPECT_EQ(2, reservation.key.jobId);
    EXPECT_EQ(0, reservation.reserveField1);
    SMSnapResource_t row2;
    row2.Flags = 7;
    // Going back, the row's Flags of 7 is overwritten with 0.
    facade.copyXDRStructToDB(row2, reservation);
    EXPECT_EQ(1, row2.Id);
    EXPECT_EQ(2, row2.JobId);
    EXPECT_EQ(3, row2.MountVolumeId);
    EXPECT_EQ(0, row2.Flags);
}

TEST_F(LegacyRecordsTest, CompletionReadsOnlyWhatTheRecordLacks)
{
    SMSnapShot_t row;
    row.SnapShotId = 3;
    row.ControlHostId = 5;
    row.SnapShotEngineId = 7;
    MM_SMSnapShotInfo record;
    // Returns 1 after reading host 5 (password included) and engine 7 from the tables seeded in
    // SetUp.
    EXPECT_EQ(1, facade.fillSnapShotInfoXDR(row, record));
    EXPECT_EQ(3, record.snapShotId);
    EXPECT_STREQ("array5", record.controlHost.SMHostName);
    EXPECT_STREQ("secret5", record.controlHost.SMHostPassword);
    EXPECT_STREQ("engine", record.snapShotEngineInfo.SnapEngineName);
    EXPECT_EQ(5, record.snapShotEngineInfo.Capabilities);

    // Everything there already: nothing copied, nothing read.
    zqArmFault("SMControlHost", 1, 5, "no read expected");
    zqArmFault("SMSnapShotEngine", 1, 5, "no read expected");
    SMSnapShot_t other;
    other.SnapShotId = 3;
    std::strcpy(other.SrcMountPath, "other");
    // The record already holds snapshot 3 with its host and engine, so other's path is not copied
    // in.
    EXPECT_EQ(1, facade.fillSnapShotInfoXDR(other, record));
    EXPECT_STREQ("", record.srcMountPath);

    // The right control host but another engine: the engine is read (and fails).
    record.snapShotEngine = 8;
    EXPECT_EQ(0, facade.fillSnapShotInfoXDR(row, record));
    EXPECT_EQ(261, facade.getErrorCode());
    EXPECT_EQ(7, record.snapShotEngineInfo.SnapShotEngineId);

    // No control host and no engine: nothing to read.
    ZQMMDBSnapInfo fresh;
    SMSnapShot_t bare;
    bare.SnapShotId = 4;
    MM_SMSnapShotInfo bareRecord;
    // With neither a control host nor an engine id there is nothing to read: 1 and code 0.
    EXPECT_EQ(1, fresh.fillSnapShotInfoXDR(bare, bareRecord));
    EXPECT_EQ(0, fresh.getErrorCode());
}

TEST_F(LegacyRecordsTest, CompletionFailures)
{
    // A control host that does not exist: the table's error, no engine read.
    RecordingLogSink log;
    SMSnapShot_t row;
    row.SnapShotId = 3;
    row.ControlHostId = 6;
    row.SnapShotEngineId = 7;
    MM_SMSnapShotInfo record;
    // Control host 6 does not exist. The completion returns 0 with the table's error and never
    // reads the engine, whose id stays 0.
    EXPECT_EQ(0, facade.fillSnapShotInfoXDR(row, record));
    EXPECT_NE(0, facade.getErrorCode());
    EXPECT_NE('\0', facade.m_errorString[0]);
    EXPECT_EQ(0, record.snapShotEngineInfo.SnapShotEngineId);
    EXPECT_TRUE(log.contains("Unable to get controlhost info for controlHostId [6]"));

    // An engine that does not exist: 261 with a text that names it.
    ZQMMDBSnapInfo fresh;
    SMDeletedSnapShot_t deleted;
    deleted.SnapShotId = 4;
    deleted.ControlHostId = 5;
    deleted.SnapShotEngineId = 9;
    MM_SMSnapShotInfo deletedRecord;
    deletedRecord.snapShotId = 4;
    deletedRecord.mountHostId = 77; // zeroed: the deleted row is always copied
    // Engine 9 does not exist: 261 with a text naming it. Host 5 was still filled in, and the
    // deleted row was copied, zeroing mountHostId.
    EXPECT_EQ(0, fresh.fillSnapShotInfoXDR(deleted, deletedRecord));
    EXPECT_EQ(261, fresh.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(fresh.m_errorString).find("SnapShotEngine [9]")) << fresh.m_errorString;
    EXPECT_EQ(0, deletedRecord.mountHostId);
    EXPECT_STREQ("array5", deletedRecord.controlHost.SMHostName);
    EXPECT_TRUE(log.contains("Could not get snapshotengine row for SnapShotEngine [9]"));
}

TEST_F(LegacyRecordsTest, ReleasesFreeOnceAndMayBeRepeated)
{
    MM_SMCreateSnapShotResp resp;
    resp.numSnapShots = 2;
    resp.snapShots = new MM_SMSnapShotInfo[2];
    resp.snapShots[1].metaData = new char[4]();
    resp.hdr.errorString = new char[3]();
    // The release nulls the array and the status text and zeroes the count, so the second call
    // below finds nothing left to free.
    facade.freeCreateSnapShotsResp(resp);
    EXPECT_EQ(nullptr, resp.snapShots);
    EXPECT_EQ(0, resp.numSnapShots);
    EXPECT_EQ(nullptr, resp.hdr.errorString);
    facade.freeCreateSnapShotsResp(resp);

    MM_SMGetSnapReservationsResp reservations;
    reservations.numReservations = 1;
    reservations.reservations = new MM_SMSnapReservationInfo[1];
    facade.freeGetSnapReservationsListResp(reservations);
    facade.freeGetSnapReservationsListResp(reservations);
    EXPECT_EQ(nullptr, reservations.reservations);

    MM_SMReserveForMountSnapResp mount;
    mount.numEntries = 1;
    mount.entries = new MM_SMSnapShotAndResourceIdInfo[1];
    facade.freeReserveForMountSnapResp(mount);
    facade.freeReserveForMountSnapResp(mount);
    EXPECT_EQ(0, mount.numEntries);

    MM_SMGetSnapShotInfoResp info;
    info.snapShot.metaData = new char[2]();
    facade.freeGetSnapShotInfoResp(info);
    EXPECT_EQ(nullptr, info.snapShot.metaData);
    facade.freeGetSnapShotInfoResp(info);

    REL80_MM_SMGetControlHostInfoResp host;
    std::strcpy(host.controlHost.SMHostPassword, "pw");
    // Releasing a control host response also empties the password text.
    facade.freeGetControlHostInfoResp(host);
    EXPECT_STREQ("", host.controlHost.SMHostPassword);
}

} // namespace
