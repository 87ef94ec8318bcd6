// The description of a drive handed to a data mover
// (ZQMMDBDriveInfo::getDriveInfoForDM) over the real drive, controller,
// pool, library, host and NDMP host tables and the database's own body:
// every column in its field, the access path of a disk drive, the NAS
// host and credentials of an NDMP drive pool only, texts terminated within
// their fields, no row and a database error giving 259 with the record
// untouched, and the password kept out of the log and wiped on release.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBDriveInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using Row = std::map<std::string, std::string>;

// A record as a caller hands it in: every byte set, so that a field this
// operation does not write, or a terminator it leaves out, shows.
std::unique_ptr<MMDriveInfoForDM> callersRecord()
{
    // make_unique value-initialises the record, then every byte, padding included, is overwritten
    // with 'K'. Any byte the call writes then differs from the fill. The cast to void* lets memset
    // take the address whatever the record's type.
    auto record = std::make_unique<MMDriveInfoForDM>();
    std::memset(static_cast<void*>(record.get()), 'K', sizeof *record);
    return record;
}

// True only when every byte still holds the 'K' fill from callersRecord, meaning the call wrote
// nothing at all, not even a terminator or padding.
bool untouched(const MMDriveInfoForDM& record)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        if (bytes[i] != 'K')
            return false;
    return true;
}

// Returns all N bytes of a char-array field, including any bytes after an embedded zero. A
// comparison therefore sees the whole field rather than stopping at the first terminator.
template <std::size_t N> std::string keptText(const char (&field)[N])
{
    return std::string(field, N); // the caller's bytes, no terminator among them
}

// The whole field: the text, then zeros up to the field's end.
template <std::size_t N> std::string zeroPadded(const std::string& text)
{
    // text must not be longer than N. For example, N of 16 and "VEND" give "VEND" followed by 12
    // zero bytes.
    return text + std::string(N - text.size(), '\0');
}

class DriveForDMTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        // The base class must run first, because the spy below needs the database it creates.
        ZqDbTest::SetUp();
        // Lets zqProcCalls report each call of this procedure with its argument, as checked in
        // EveryColumnReachesItsField.
        zqSpyOnProcedure(*db, "MMS2FillDriveInfoForDM");
    }

    // What the database shall answer for drive 21, by the procedure's
    // columns (SQL literals).
    static Row fullRow(int driveType, int poolType)
    {
        // Each value is distinct, so two swapped fields show up as a wrong number. Strings are
        // quoted because addDrive pastes these texts into SQL unchanged. driveType and poolType
        // are parameters because they decide whether the access path and the NAS fields are
        // written.
        return {{"o_driveID", "21"},
                {"o_driveName", "'drive21'"},
                {"o_driveAliasName", "'alias21'"},
                {"o_driveNumber", "2"},
                {"o_driveType", std::to_string(driveType)},
                {"o_vendor", "'VEND'"},
                {"o_model", "'MODEL'"},
                {"o_mediaId", "31"},
                {"o_volumeId", "32"},
                {"o_mountStatus", "1"},
                {"o_LastLogicalUnmountTime", "1700000000"},
                {"o_LastUseTime", "1700000100"},
                {"o_CurrentFileMarker", "17"},
                {"o_SlotName", "'slot 4'"},
                {"o_serialNumber", "'SN-21'"},
                {"o_driveElementAddress", "257"},
                {"o_slotElementAddress", "4100"},
                {"o_driveAttribute", "3"},
                {"o_opPhase", "5"},
                {"o_driveRequestId", "66"},
                {"o_masterPoolID", "41"},
                {"o_drivePoolID", "42"},
                {"o_libraryID", "43"},
                {"o_driveControllerID", "44"},
                {"o_driveControllerName", "'dc44'"},
                {"o_SCSIId", "'0:1:2'"},
                {"o_accessPath", "'/dev/nst0'"},
                {"o_driveClientID", "45"},
                {"o_mediaAgentAttribute", "4096"},
                {"o_drivePoolType", std::to_string(poolType)},
                {"o_doEject", "1"},
                {"o_scanIntervalInSec", "30"},
                {"o_hostName", "'host.not.copied'"},
                {"o_cleaningDurationSec", "120"},
                {"o_nasHostName", "'nas.example'"},
                {"o_login", "'ndmp-user'"},
                {"o_passwd", "'stored-pw-7'"},
                {"o_fileMarkerCacheType", "2"},
                {"o_SCSIDeviceIdentifier", "'naa.600'"}};
    }

    // Writes the drive, its type, master pool and library, its active
    // controller (and an inactive one, passed over), the controller's drive
    // pool, media agent host and client, and the pool's NDMP host with the
    // filer's client, so that the procedure answers r.
    void addDrive(const Row& r)
    {
        // Emptying every table first lets a test call addDrive once per loop case without key
        // clashes, as DriveTypeAndPoolTypeDecideWhatIsWritten does.
        for (const char* table : {"MMDrive", "MMDriveType", "MMMasterPool", "MMLibrary", "MMDriveController",
                                  "MMDrivePool", "MMHost", "APP_Client", "MMNDMPHostInfo"})
            db->exec(std::string("DELETE FROM ") + table);
        // at throws std::out_of_range for a column missing from r. A Row lacking a key therefore
        // fails the test instead of writing an empty value.
        const auto v = [&r](const char* column) { return r.at(column); };
        // Values are concatenated raw, so each must already be a valid SQL literal, as in fullRow
        // or ZqProcRows::lit. The element address, pool, controller and host values are not
        // columns of MMDrive; they come from the rows written below.
        db->exec("INSERT INTO MMDrive (DriveId, DriveName, AliasName, DriveNumber, DriveTypeId, DriveVendor, "
                 "DriveModel, MediaId, VolumeId, MountStatus, LastLogicalUnmountTime, LastUseTime, CurrentFileMarker, "
                 "SlotName, SerialNumber, SlotElementAddress, Attributes, OpPhase, RequestId, MasterPoolId, "
                 "FileMarkerCacheType, SCSIDeviceIdentifier) VALUES (" +
                 v("o_driveID") + "," + v("o_driveName") + "," + v("o_driveAliasName") + "," + v("o_driveNumber") +
                 "," + v("o_driveType") + "," + v("o_vendor") + "," + v("o_model") + "," + v("o_mediaId") + "," +
                 v("o_volumeId") + "," + v("o_mountStatus") + "," + v("o_LastLogicalUnmountTime") + "," +
                 v("o_LastUseTime") + "," + v("o_CurrentFileMarker") + "," + v("o_SlotName") + "," +
                 v("o_serialNumber") + "," + v("o_slotElementAddress") + "," + v("o_driveAttribute") + "," +
                 v("o_opPhase") + "," + v("o_driveRequestId") + "," + v("o_masterPoolID") + "," +
                 v("o_fileMarkerCacheType") + "," + v("o_SCSIDeviceIdentifier") + ")");
        // The drive type row supplies the cleaning duration and the eject flag.
        db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName, CleaningDurationSec, DoEject) VALUES (" +
                 v("o_driveType") + ", 'type', " + v("o_cleaningDurationSec") + "," + v("o_doEject") + ")");
        // The master pool links the drive to the library. With fullRow's values the library below
        // gets BaseAddress 257 - 2 + 1 = 256, so base plus drive number minus 1 returns 257.
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (" + v("o_masterPoolID") + "," +
                 v("o_libraryID") + ")");
        // The drive's element address: the library's base address plus the drive number minus 1.
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, BaseAddress) VALUES (" + v("o_libraryID") +
                 ", 'lib', " + v("o_driveElementAddress") + " - " + v("o_driveNumber") + " + 1)");
        // The active controller supplies the controller id, name, SCSI id, access path, drive pool
        // and host. The host is the client whose MMHost and APP_Client rows follow.
        db->exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName, HostId, IsActive, DriveId, "
                 "DrivePoolId, ScsiId, AccessPath) VALUES (" +
                 v("o_driveControllerID") + "," + v("o_driveControllerName") + "," + v("o_driveClientID") + ", 1, " +
                 v("o_driveID") + "," + v("o_drivePoolID") + "," + v("o_SCSIId") + "," + v("o_accessPath") + ")");
        // If the procedure took this inactive controller, the pool and client ids would read 98
        // and 99 instead of 42 and 45, and the tests would fail.
        db->exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName, HostId, IsActive, DriveId, "
                 "DrivePoolId) VALUES (1, 'inactive', 99, 0, " +
                 v("o_driveID") + ", 98)");
        // NDMP host 46 is fixed, and the NDMP host row below uses the same id.
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolType, ndmpHostId) VALUES (" + v("o_drivePoolID") +
                 "," + v("o_drivePoolType") + ", 46)");
        // MMHost supplies the media agent attribute and the scan interval.
        db->exec("INSERT INTO MMHost (ClientId, Attribute, ScanIntervalInSec) VALUES (" + v("o_driveClientID") + "," +
                 v("o_mediaAgentAttribute") + "," + v("o_scanIntervalInSec") + ")");
        // The media agent's net_hostname is o_hostName; no test here checks a record field against
        // it.
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + v("o_driveClientID") + ", 'ma', " +
                 v("o_hostName") + ")");
        // Client 47 is the NAS client; its net_hostname becomes the NAS host name.
        db->exec("INSERT INTO MMNDMPHostInfo (NDMPHostId, UserName, Password, NasClientId) VALUES (46, " +
                 v("o_login") + "," + v("o_passwd") + ", 47)");
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (47, 'filer', " + v("o_nasHostName") + ")");
    }

    // Captures log lines so that tests can check that the password never appears and that failures
    // name the drive.
    RecordingLogSink log;
    ZQMMDBDriveInfo facade;
};

TEST_F(DriveForDMTest, EveryColumnReachesItsField)
{
    // Drive type 4 with pool type 3 is the combination in which both the access path and the NAS
    // fields are written.
    addDrive(fullRow(4, 3));
    auto record = callersRecord();
    // 0 means success.
    ASSERT_EQ(0, facade.getDriveInfoForDM(21, *record));
    // Exactly one procedure call is made, with the requested drive id.
    EXPECT_EQ(std::vector<std::string> {"MMS2FillDriveInfoForDM|21"}, zqProcCalls(*db));

    const MMDriveInfoForDM& r = *record;
    EXPECT_EQ(21, r.driveId);
    EXPECT_STREQ("drive21", r.driveName);
    EXPECT_STREQ("alias21", r.driveAliasName);
    EXPECT_EQ(2, r.driveNumber);
    EXPECT_EQ(4, r.driveType);
    EXPECT_STREQ("VEND", r.vendor);
    EXPECT_STREQ("MODEL", r.model);
    EXPECT_EQ(31, r.mediaId);
    EXPECT_EQ(32, r.volumeId);
    EXPECT_EQ(1, r.mountStatus);
    EXPECT_EQ(1700000000, r.lastLogicalUnmountTime);
    EXPECT_EQ(1700000100, r.lastUseTime);
    EXPECT_EQ(17, r.currentFileMarker);
    EXPECT_EQ(2, r.fileMarkerCacheType);
    EXPECT_STREQ("slot 4", r.slotName);
    EXPECT_STREQ("SN-21", r.serialNumber);
    EXPECT_EQ(257, r.driveElementAddress);
    EXPECT_EQ(4100, r.slotElementAddress);
    EXPECT_EQ(3, r.driveAttribute);
    EXPECT_EQ(5, r.opPhase);
    EXPECT_EQ(66, r.driveRequestId);
    EXPECT_EQ(41, r.masterPoolId);
    EXPECT_EQ(42, r.drivePoolId);
    EXPECT_EQ(43, r.libraryId);
    EXPECT_EQ(44, r.driveControllerId);
    EXPECT_STREQ("dc44", r.driveControllerName);
    EXPECT_STREQ("0:1:2", r.scsiId);
    EXPECT_STREQ("/dev/nst0", r.accessPath);
    EXPECT_EQ(45, r.clientId); // the drive's client id, in both fields
    EXPECT_EQ(45, r.driveClientId);
    EXPECT_EQ(4096, r.mediaAgentAttribute);
    EXPECT_EQ(3, r.drivePoolType);
    EXPECT_EQ(1, r.doEject);
    EXPECT_EQ(30, r.scanIntervalInSec);
    EXPECT_STREQ("naa.600", r.scsiDeviceIdentifier);
    // These fixed-width fields carry no bytes of the caller's after the text.
    EXPECT_EQ(zeroPadded<sizeof r.vendor>("VEND"), keptText(r.vendor));
    EXPECT_EQ(zeroPadded<sizeof r.model>("MODEL"), keptText(r.model));
    EXPECT_EQ(zeroPadded<sizeof r.slotName>("slot 4"), keptText(r.slotName));
    EXPECT_EQ(zeroPadded<sizeof r.serialNumber>("SN-21"), keptText(r.serialNumber));
    EXPECT_EQ(zeroPadded<sizeof r.scsiId>("0:1:2"), keptText(r.scsiId));
    EXPECT_EQ(zeroPadded<sizeof r.accessPath>("/dev/nst0"), keptText(r.accessPath));
    EXPECT_EQ(zeroPadded<sizeof r.scsiDeviceIdentifier>("naa.600"), keptText(r.scsiDeviceIdentifier));
    EXPECT_EQ(120, r.cleaningDurationSec);
    EXPECT_STREQ("nas.example", r.nasHostName);
    EXPECT_STREQ("ndmp-user", r.login);
    EXPECT_STREQ("stored-pw-7", r.password);
    // The password reaches the record, but no log line may hold it.
    EXPECT_FALSE(log.contains("stored-pw-7"));

    record->release();
    // After release, the whole width of the password field must be zeros, not just its first byte.
    EXPECT_EQ(std::string(sizeof r.password, '\0'), std::string(r.password, sizeof r.password));
}

// The access path of a disk drive and the NAS fields of a drive pool other
// than an NDMP pool are the caller's.
TEST_F(DriveForDMTest, DriveTypeAndPoolTypeDecideWhatIsWritten)
{
    struct Case {
        int driveType;
        int poolType;
        bool accessPathWritten;
        bool nasWritten;
    };
    // The cases show that type 10001 leaves the access path as the caller's bytes. Pool type 3 is
    // the only one of these pool types whose NAS host, login and password are written.
    const Case cases[] = {
        {4, 3, true, true},           {10001, 3, false, true}, {4, 1, true, false},
        {10001, 10001, false, false}, {4, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.driveType) + "/" + std::to_string(c.poolType));
        // addDrive empties the tables, so each case starts from only its own rows.
        addDrive(fullRow(c.driveType, c.poolType));
        auto record = callersRecord();
        ASSERT_EQ(0, facade.getDriveInfoForDM(21, *record));
        const MMDriveInfoForDM& r = *record;
        if (c.accessPathWritten) {
            EXPECT_STREQ("/dev/nst0", r.accessPath);
        } else {
            // The call must not even write a terminator into a field it skips.
            EXPECT_EQ(std::string(sizeof r.accessPath, 'K'), keptText(r.accessPath));
        }
        if (c.nasWritten) {
            EXPECT_STREQ("nas.example", r.nasHostName);
            EXPECT_STREQ("ndmp-user", r.login);
            EXPECT_STREQ("stored-pw-7", r.password);
        } else {
            EXPECT_EQ(std::string(sizeof r.nasHostName, 'K'), keptText(r.nasHostName));
            EXPECT_EQ(std::string(sizeof r.login, 'K'), keptText(r.login));
            EXPECT_EQ(std::string(sizeof r.password, 'K'), keptText(r.password));
        }
        // The pool type and both client ids are written whatever the drive and pool types are.
        EXPECT_EQ(c.poolType, r.drivePoolType);
        EXPECT_EQ(45, r.clientId);
        EXPECT_EQ(r.clientId, r.driveClientId);
        // Each case's record is released before the next one.
        record->release();
    }
}

// Texts as long as their columns allow end within their fields, whatever
// the caller's record held.
TEST_F(DriveForDMTest, EveryTextIsTerminatedWithinItsField)
{
    // Each text is at least as long as its column allows. The comparisons read up to the first
    // zero, so each also proves a terminator within the field. A result one character shorter,
    // such as 1024 to 1023 or 32 to 31, means the field holds that many characters plus the
    // terminator. A text kept whole (vendor 16, SCSI device identifier 256, NAS host 255, password
    // 1024) fits its field.
    Row r = fullRow(4, 3);
    // ZqProcRows::lit turns the text into a SQL literal for addDrive.
    r["o_driveName"] = ZqProcRows::lit(std::string(1024, 'n'));
    r["o_driveAliasName"] = ZqProcRows::lit(std::string(4096, 'a'));
    r["o_vendor"] = ZqProcRows::lit(std::string(16, 'v'));
    r["o_model"] = ZqProcRows::lit(std::string(32, 'm'));
    r["o_SlotName"] = ZqProcRows::lit(std::string(32, 's'));
    r["o_serialNumber"] = ZqProcRows::lit(std::string(32, 'e'));
    r["o_driveControllerName"] = ZqProcRows::lit(std::string(144, 'c'));
    r["o_SCSIId"] = ZqProcRows::lit(std::string(32, 'i'));
    r["o_accessPath"] = ZqProcRows::lit(std::string(64, 'p'));
    r["o_SCSIDeviceIdentifier"] = ZqProcRows::lit(std::string(256, 'd'));
    r["o_nasHostName"] = ZqProcRows::lit(std::string(255, 'h'));
    r["o_login"] = ZqProcRows::lit(std::string(1024, 'l'));
    r["o_passwd"] = ZqProcRows::lit(std::string(1024, 'w'));
    addDrive(r);

    auto record = callersRecord();
    ASSERT_EQ(0, facade.getDriveInfoForDM(21, *record));
    const MMDriveInfoForDM& d = *record;
    EXPECT_EQ(std::string(1023, 'n'), d.driveName);
    EXPECT_EQ(std::string(1023, 'a'), d.driveAliasName);
    EXPECT_EQ(std::string(16, 'v'), d.vendor);
    EXPECT_EQ(std::string(31, 'm'), d.model);
    EXPECT_EQ(std::string(31, 's'), d.slotName);
    EXPECT_EQ(std::string(31, 'e'), d.serialNumber);
    EXPECT_EQ(std::string(143, 'c'), d.driveControllerName);
    EXPECT_EQ(std::string(31, 'i'), d.scsiId);
    EXPECT_EQ(std::string(63, 'p'), d.accessPath);
    EXPECT_EQ(std::string(256, 'd'), d.scsiDeviceIdentifier);
    EXPECT_EQ(std::string(255, 'h'), d.nasHostName);
    EXPECT_EQ(std::string(1023, 'l'), d.login);
    EXPECT_EQ(std::string(1024, 'w'), d.password); // a stored password arrives whole
    // No run of 64 'w' characters may appear in the log, so neither the password nor a long piece
    // of it is logged.
    EXPECT_FALSE(log.contains(std::string(64, 'w')));
}

TEST_F(DriveForDMTest, NoRowOrADatabaseErrorGives259AndLeavesTheRecord)
{
    struct Case {
        const char* what;
        bool addRow;
        const char* fault;
    };
    // Two cases: a missing row, and the procedure's execution failing. Both must give the same
    // result.
    const Case cases[] = {
        {"no row", false, nullptr},
        {"procedure fails", true, "EXEC MMS2FillDriveInfoForDM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With no MMDrive row, nothing is found for drive 21, whatever the other tables still hold
        // from the previous case.
        db->exec("DELETE FROM MMDrive");
        if (c.addRow)
            addDrive(fullRow(4, 3));
        // Faults are cleared before arming, so a fault from the previous case cannot fire here.
        zqDbClearFaults();
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        // Clearing the log means the "Drive [21]" line must come from this case.
        log.clear();
        auto record = callersRecord();
        // A fresh facade for each case, so the error code and the database-error flag cannot carry
        // over.
        ZQMMDBDriveInfo one;
        EXPECT_EQ(-1, one.getDriveInfoForDM(21, *record));
        EXPECT_EQ(259, one.getErrorCode());
        // Even the missing row sets the database-error flag in this operation.
        EXPECT_TRUE(one.m_bDBError);
        // Nothing of the caller's record is written on either failure, not even in part.
        EXPECT_TRUE(untouched(*record));
        EXPECT_TRUE(log.contains("Drive [21]"));
        record->release();
    }
}

TEST_F(DriveForDMTest, ANewRecordIsEmpty)
{
    MMDriveInfoForDM record;
    // A default-constructed record starts zeroed, with empty texts.
    EXPECT_EQ(0, record.driveId);
    EXPECT_STREQ("", record.driveName);
    EXPECT_STREQ("", record.password);
    EXPECT_EQ(0, record.cleaningDurationSec);
}

} // namespace
