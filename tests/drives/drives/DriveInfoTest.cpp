// Drive description (ZQMMDBDriveInfo::getDriveInfo), the drive lists by host
// and extended, and the drive properties, over real tables: statistics and
// limits, recording formats, attribute bits, element address, the controller
// selector, the failure exits, and the attribute mask.
#include "DriveWorld.h"

#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBDriveInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using drives::DriveWorld;

// Fixture over real tables. SetUp builds a DriveWorld on the test database and calls the virtual
// populate, so the override in DriveListTest runs. Calling it from SetUp rather than from a
// constructor makes the virtual call reach the override.
class DriveInfoTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        world = std::make_unique<DriveWorld>(*db);
        populate();
    }
    // A fresh database with the rows of populate(), faults cleared.
    void rebuild()
    {
        // Faults are cleared before the database is dropped, so an armed fault cannot hit the
        // inserts of the new population.
        zqDbClearFaults();
        // world holds a reference to db, so it is destroyed first and never refers to a dead
        // database.
        world.reset();
        db.reset();
        db = std::make_unique<ZqTestDatabase>();
        world = std::make_unique<DriveWorld>(*db);
        populate();
    }
    // The formats of type 4 are added out of id order (30, 10, 20), so the ordered result in the
    // description test proves sorting by id. Type 5 and its format 40 must not appear for drive 1.
    // Controllers 11 and 12 both belong to drive 1; the tests show 12 is taken, with pool 71.
    virtual void populate()
    {
        world->addDriveType(4, "LTO4", 2, 1);
        world->addRecordingFormat(30, "ULTRIUM4-C", 4);
        world->addRecordingFormat(10, "ULTRIUM4", 4);
        world->addRecordingFormat(20, "ULTRIUM3", 4);
        world->addDriveType(5, "DLT", 3, 0);
        world->addRecordingFormat(40, "DLT-IV", 5);
        world->addLibrary(1, "lib1", 256, "LIB-GUID");
        world->addDrive(1, "drive1", 1, 4, 1);
        world->addController(11, 1, 2, 0, 70);
        world->addController(12, 1, 2, 1, 71);
    }
    void TearDown() override
    {
        // Releasing a response twice is harmless, so tests that free info themselves can still end
        // here.
        facade.freeGetDriveInfoResp(info);
        ZqDbTest::TearDown();
    }

    // The selector defaults to 0, which returns the controller fields.
    MMGetDriveInfoReq request(int driveId, int ctrlSelector = 0)
    {
        MMGetDriveInfoReq req;
        req.driveId = driveId;
        req.ctrlSelector = ctrlSelector;
        return req;
    }

    std::unique_ptr<DriveWorld> world;
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBDriveInfo facade;
    MMGetDriveInfoResp info;
};

TEST_F(DriveInfoTest, DescribesTheDriveWithTypeFormatsLibraryAndActiveController)
{
    MMGetDriveInfoReq req = request(1);
    ASSERT_EQ(0, facade.getDriveInfo(req, info));

    EXPECT_EQ(501, info.mediaId);
    EXPECT_STREQ("drive1", info.driveName);
    EXPECT_STREQ("alias of drive1", info.aliasName);
    EXPECT_STREQ("lib1", info.libraryName);
    EXPECT_STREQ("alias of lib1", info.libraryAliasName);
    EXPECT_STREQ("VEND", info.vendor);
    EXPECT_STREQ("MODEL", info.model);
    EXPECT_STREQ("FW 2", info.firmwareRevision);
    EXPECT_STREQ("SN-1", info.serialNumber);
    EXPECT_STREQ("WWN-1", info.wwn);
    EXPECT_EQ(1, info.driveNumber);
    EXPECT_EQ(0, info.broken);
    EXPECT_EQ(1, info.enabled);
    EXPECT_EQ(1, info.cleaningRequired);
    EXPECT_EQ(7, info.offlineReason);
    EXPECT_EQ(3, info.softState);
    EXPECT_STREQ("DRV-GUID", info.driveGuid);
    EXPECT_STREQ("private", info.privateData);
    EXPECT_EQ(1, info.isOccupied);
    EXPECT_EQ(256, info.elementAddress); // base 256 + drive number 1 - 1
    EXPECT_EQ(3, info.attribute);

    // The active controller (12), not the other one of the drive.
    EXPECT_EQ(1, info.ctrlFound);
    EXPECT_EQ(12, info.dcpId);
    EXPECT_EQ(71, info.drivePoolId);
    EXPECT_STREQ("0:0:12", info.scsiId);
    EXPECT_STREQ("/dev/nst12", info.accessPath);

    // Statistics: the drive's numbers in values, the type's limits in
    // thresholds, the low 32 bits of the 64-bit times.
    const MMSdriveThresholds& v = info.values;
    EXPECT_EQ(4, v.driveType);
    EXPECT_STREQ("LTO4", v.driveTypeString);
    EXPECT_EQ(2, v.driveCategory);
    const int drive[] = {v.numRestoresLifeTime,   v.numBackupsLifeTime,   v.numMountsLifeTime,
                         v.numSoftErrsSinceClean, v.numSoftErrsLifeTime,  v.numHardErrsSinceClean,
                         v.numHardErrsLifeTime,   v.numMtsUsedSinceClean, v.numMtsUsedLifeTime};
    // The drive's statistics are 101 to 109, in the order listed.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(101 + i, drive[i]) << i;
    EXPECT_EQ(0, v.cleaningDurationSec);
    EXPECT_EQ(5, v.lastCleanTime);   // 0x1'00000005
    EXPECT_EQ(8, v.lastServiceTime); // 0x2'00000008
    const MMSdriveThresholds& t = info.thresholds;
    EXPECT_EQ(4, t.driveType);
    EXPECT_STREQ("LTO4", t.driveTypeString);
    EXPECT_EQ(2, t.driveCategory);
    EXPECT_EQ(0, t.numRestoresLifeTime);
    EXPECT_EQ(0, t.numBackupsLifeTime);
    EXPECT_EQ(0, t.numMountsLifeTime);
    const int limits[] = {t.numSoftErrsSinceClean, t.numSoftErrsLifeTime,  t.numHardErrsSinceClean,
                          t.numHardErrsLifeTime,   t.numMtsUsedSinceClean, t.numMtsUsedLifeTime};
    // The type's limits are 41 to 46, in the order listed.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(41 + i, limits[i]) << i;
    EXPECT_EQ(0, t.lastCleanTime);
    EXPECT_EQ(0, t.lastServiceTime);

    // The formats of the drive's type only, by id.
    ASSERT_EQ(3, info.numRecordingFormats);
    ASSERT_NE(nullptr, info.recordingFormats);
    EXPECT_EQ(10, info.recordingFormats[0].recordingFormatId);
    EXPECT_STREQ("ULTRIUM4", info.recordingFormats[0].recordingFormatName);
    EXPECT_EQ(20, info.recordingFormats[1].recordingFormatId);
    EXPECT_EQ(30, info.recordingFormats[2].recordingFormatId);
    EXPECT_STREQ("ULTRIUM4-C", info.recordingFormats[2].recordingFormatName);

    facade.freeGetDriveInfoResp(info);
    // The release sets the pointer to null, which is why the second release below does nothing.
    EXPECT_EQ(nullptr, info.recordingFormats);
    facade.freeGetDriveInfoResp(info); // harmless again
}

TEST_F(DriveInfoTest, TextsWiderThanTheirFieldsAreCutAndTerminated)
{
    const std::string name(1024, 'n');
    const std::string alias(4096, 'a');
    const std::string typeName(16, 't');
    // ZqTestDatabase::lit quotes the long texts for the UPDATE statements.
    db->exec("UPDATE MMDrive SET DriveName = " + ZqTestDatabase::lit(name) +
             ", AliasName = " + ZqTestDatabase::lit(alias) +
             ", DriveVendor = '0123456789abcdef', PrivateData = " + ZqTestDatabase::lit(std::string(256, 'p')) +
             ", ExternalGUID = " + ZqTestDatabase::lit(std::string(33, 'g')) + " WHERE DriveId = 1");
    db->exec("UPDATE MMDriveType SET DriveTypeName = " + ZqTestDatabase::lit(typeName) + " WHERE DriveTypeId = 4");
    db->exec("UPDATE MMLibrary SET LibraryName = " + ZqTestDatabase::lit(std::string(128, 'l')) +
             ", AliasName = " + ZqTestDatabase::lit(std::string(512, 'b')) + " WHERE LibraryId = 1");
    db->exec("UPDATE MMRecordingFormats SET RecordingFormatName = " + ZqTestDatabase::lit(std::string(32, 'r')) +
             " WHERE RecordingFormatId = 10");
    db->exec("UPDATE MMDriveController SET ScsiId = " + ZqTestDatabase::lit(std::string(32, 's')) +
             ", AccessPath = " + ZqTestDatabase::lit(std::string(64, 'x')) + " WHERE DriveControllerId = 12");

    MMGetDriveInfoReq req = request(1);
    ASSERT_EQ(0, facade.getDriveInfo(req, info));
    EXPECT_EQ(std::string(1023, 'n'), info.driveName);
    EXPECT_EQ(std::string(1023, 'a'), info.aliasName);
    // The 16-character type name is cut to 15 characters plus the terminator in both the values
    // and the thresholds copies.
    EXPECT_EQ(std::string(15, 't'), info.values.driveTypeString);
    EXPECT_EQ(std::string(15, 't'), info.thresholds.driveTypeString);
    EXPECT_STREQ("0123456789abcde", info.vendor);
    EXPECT_EQ(std::string(255, 'p'), info.privateData);
    // A 33-character GUID keeps 32 characters.
    EXPECT_EQ(std::string(32, 'g'), info.driveGuid);
    EXPECT_EQ(std::string(127, 'l'), info.libraryName);
    EXPECT_EQ(std::string(127, 'b'), info.libraryAliasName);
    // Only format 10 is renamed, and it sorts first.
    EXPECT_EQ(std::string(31, 'r'), info.recordingFormats[0].recordingFormatName);
    EXPECT_EQ(std::string(31, 's'), info.scsiId);
    EXPECT_EQ(std::string(63, 'x'), info.accessPath);
}

// Bit 1: the drive type's capability number is above 0; bit 2: the
// library's external GUID is not empty.
TEST_F(DriveInfoTest, AttributeBitsComeFromTheTypeCapabilityAndTheLibraryGuid)
{
    struct Case {
        int capability;
        const char* guid;
        int attribute;
    };
    // capability 7 with GUID "G" gives 3, both bits set. -1 is not above 0, so it sets no bit.
    const Case cases[] = {{0, "", 0}, {1, "", 1}, {0, "G", 2}, {7, "G", 3}, {-1, "", 0}, {-1, "X", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.capability) + " '" + c.guid + "'");
        db->exec("UPDATE MMDriveType SET capabilityNumber = " + n(c.capability) + " WHERE DriveTypeId = 4");
        db->exec("UPDATE MMLibrary SET ExternalGUID = " + ZqTestDatabase::lit(c.guid) + " WHERE LibraryId = 1");
        MMGetDriveInfoReq req = request(1);
        // A fresh facade and response for each case, released at the end of the iteration.
        ZQMMDBDriveInfo one;
        MMGetDriveInfoResp resp;
        ASSERT_EQ(0, one.getDriveInfo(req, resp));
        EXPECT_EQ(c.attribute, resp.attribute);
        one.freeGetDriveInfoResp(resp);
    }
}

TEST_F(DriveInfoTest, ElementAddressIsTheLibraryBasePlusTheDriveNumberMinusOne)
{
    struct Case {
        int base;
        int number;
        int address;
    };
    // 256 + 4 - 1 = 259. 0 + 0 - 1 = -1 shows that the result is not clamped.
    const Case cases[] = {{256, 1, 256}, {256, 4, 259}, {0, 1, 0}, {0, 0, -1}, {500, 0, 499}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.base) + "+" + std::to_string(c.number));
        // No WHERE clause: the fixture has a single library and drive.
        db->exec("UPDATE MMLibrary SET BaseAddress = " + n(c.base));
        db->exec("UPDATE MMDrive SET DriveNumber = " + n(c.number));
        MMGetDriveInfoReq req = request(1);
        ZQMMDBDriveInfo one;
        MMGetDriveInfoResp resp;
        ASSERT_EQ(0, one.getDriveInfo(req, resp));
        EXPECT_EQ(c.address, resp.elementAddress);
        EXPECT_EQ(c.number, resp.driveNumber);
        one.freeGetDriveInfoResp(resp);
    }
}

// The controller is read on every call; the selector -1 only keeps its
// fields out of the response.
TEST_F(DriveInfoTest, ControllerSelectorAndAMissingActiveController)
{
    struct Case {
        const char* what;
        int selector;
        bool activeController;
        int ctrlFound;
        int dcpId;
    };
    // With selector -1 the controller is still found (ctrlFound 1), but dcpId and the other
    // controller fields stay zero. Selector 5 behaves like 0.
    const Case cases[] = {
        {"selector -1, controller there", -1, true, 1, 0},      {"selector 0, controller there", 0, true, 1, 12},
        {"selector 5, controller there", 5, true, 1, 12},       {"selector 0, no active controller", 0, false, 0, 0},
        {"selector -1, no active controller", -1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only controller 12 is toggled. When it is inactive, ctrlFound is 0, so controller 11 is
        // never taken.
        db->exec(std::string("UPDATE MMDriveController SET IsActive = ") + (c.activeController ? "1" : "0") +
                 " WHERE DriveControllerId = 12");
        MMGetDriveInfoReq req = request(1, c.selector);
        ZQMMDBDriveInfo one;
        MMGetDriveInfoResp resp;
        ASSERT_EQ(0, one.getDriveInfo(req, resp));
        EXPECT_EQ(c.ctrlFound, resp.ctrlFound);
        EXPECT_EQ(c.dcpId, resp.dcpId);
        // The pool id, SCSI id and access path appear only together with a controller id.
        EXPECT_EQ(c.dcpId != 0 ? 71 : 0, resp.drivePoolId);
        EXPECT_STREQ(c.dcpId != 0 ? "0:0:12" : "", resp.scsiId);
        EXPECT_STREQ(c.dcpId != 0 ? "/dev/nst12" : "", resp.accessPath);
        EXPECT_STREQ("drive1", resp.driveName); // the rest of the description is there
        // A missing active controller is not an error.
        EXPECT_EQ(0, one.getErrorCode());
        one.freeGetDriveInfoResp(resp);
    }
}

TEST_F(DriveInfoTest, ATypeWithoutRecordingFormatsHasNoArray)
{
    // Only the links are removed; the format rows stay, yet none is reported.
    db->exec("DELETE FROM MMDriveTypeToRecFormat WHERE DriveTypeId = 4");
    MMGetDriveInfoReq req = request(1);
    ASSERT_EQ(0, facade.getDriveInfo(req, info));
    EXPECT_EQ(0, info.numRecordingFormats);
    EXPECT_EQ(nullptr, info.recordingFormats);
}

// Every failure releases the recording formats (read list and array) and
// leaves what was filled before in the response.
TEST_F(DriveInfoTest, FailureExitsReleaseTheRecordingFormats)
{
    struct Case {
        const char* what;
        const char* fault; // or null
        const char* setup; // or null
        bool logged;
        bool typeFilled;
    };
    // logged shows which exits write a log line: the failing format read and the missing master
    // pool do not. typeFilled shows which exits come after the drive type is filled, leaving
    // values.driveType at 4.
    const Case cases[] = {
        {"no drive", nullptr, "DELETE FROM MMDrive", true, false},
        {"drive read fails", "FROM \"MMDrive\"", nullptr, true, false},
        {"no drive type", nullptr, "DELETE FROM MMDriveType", true, false},
        {"recording formats fail", "FROM \"MMRecordingFormats\"", nullptr, false, true},
        {"no master pool", nullptr, "DELETE FROM MMMasterPool", false, true},
        {"library read fails", "FROM \"MMLibrary\"", nullptr, true, true},
        {"no library", nullptr, "DELETE FROM MMLibrary", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setups delete rows and arm faults, so each case starts from a rebuilt database.
        rebuild();
        if (c.setup != nullptr)
            db->exec(c.setup);
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        log.clear();

        MMGetDriveInfoReq req = request(1);
        ZQMMDBDriveInfo one;
        MMGetDriveInfoResp resp;
        EXPECT_EQ(-1, one.getDriveInfo(req, resp));
        EXPECT_EQ(259, one.getErrorCode());
        EXPECT_NE(0u, std::strlen(one.m_errorString));
        // Unlike getDriveInfoForDM, the error flag stays false here, even for failed reads.
        EXPECT_FALSE(one.m_bDBError);
        EXPECT_EQ(0, resp.numRecordingFormats);
        // Even the exits after the formats are read, such as the missing master pool, leave no
        // array and a count of 0.
        EXPECT_EQ(nullptr, resp.recordingFormats);
        EXPECT_EQ(c.typeFilled ? 4 : 0, resp.values.driveType);
        EXPECT_EQ(c.logged, !log.lines().empty());
        one.freeGetDriveInfoResp(resp);
    }
}

TEST_F(DriveInfoTest, ZeroesTheWholeResponseFirst)
{
    info.respHdr.errorCode = 9;
    info.ctrlFound = 1;
    info.dcpId = 99;
    std::strcpy(info.scsiId, "stale");
    info.reserved = 5;
    // With the drive missing the call fails, so the checks below show the zeroing happens before
    // the first read.
    db->exec("DELETE FROM MMDrive");
    MMGetDriveInfoReq req = request(1, -1);
    EXPECT_EQ(-1, facade.getDriveInfo(req, info));
    EXPECT_EQ(0, info.respHdr.errorCode);
    EXPECT_EQ(0, info.ctrlFound);
    EXPECT_EQ(0, info.dcpId);
    EXPECT_STREQ("", info.scsiId);
    EXPECT_EQ(0, info.reserved);
}

// ---------------------------------------------------------------- drive lists

class DriveListTest : public DriveInfoTest {
protected:
    // Drive 2 is in library 2 (base 10) with drive number 3, and its controller 21 has host 6 and
    // pool 72. Hosts 2 and 6 reach drives 1 and 2. Media agent 8 has no controller.
    void populate() override
    {
        DriveInfoTest::populate();
        world->addLibrary(2, "lib2", 10, "");
        world->addDrive(2, "drive2", 2, 5, 3);
        world->addDrive(3, "drive3", 1, 4, 2); // no controller: no media agent reaches it
        world->addController(21, 2, 6, 1, 72);
        world->addMediaAgent(2, "ma-two");
        world->addMediaAgent(6, "ma-six");
        world->addMediaAgent(8, "ma-eight");
    }
    void TearDown() override
    {
        // Both list responses are freed here; the release of info follows in the base class.
        facade.freeGetDriveListByHostResp(byHost);
        facade.freeGetDriveListExResp(ex);
        DriveInfoTest::TearDown();
    }

    MMGetDriveListByHostResp byHost;
    MMGetDriveListExResp ex;
};

TEST_F(DriveListTest, ByHostListsTheDrivesOfOneMediaAgentOrOfAll)
{
    struct Case {
        const char* host;
        std::vector<int> ids;
    };
    // A null host lists every drive reachable through a media agent, so drive 3 is absent.
    // "MA-SIX" finds ma-six, so the match ignores case. ma-eight gives an empty list with a null
    // array.
    const Case cases[] = {{nullptr, {1, 2}}, {"ma-two", {1}}, {"MA-SIX", {2}}, {"ma-eight", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host != nullptr ? c.host : "<all>");
        MMGetDriveListByHostReq req;
        req.hostName = c.host;
        MMGetDriveListByHostResp resp;
        ASSERT_EQ(0, facade.getDriveList(req, resp));
        ASSERT_EQ(static_cast<int>(c.ids.size()), resp.numDrives);
        if (c.ids.empty()) {
            EXPECT_EQ(nullptr, resp.driveList);
        }
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(c.ids[i], resp.driveList[i].driveId);
            EXPECT_EQ("drive" + n(c.ids[i]), resp.driveList[i].driveName);
            EXPECT_EQ("alias of drive" + n(c.ids[i]), resp.driveList[i].aliasName);
        }
        facade.freeGetDriveListByHostResp(resp);
        // The release sets the array pointer to null.
        EXPECT_EQ(nullptr, resp.driveList);
    }
}

TEST_F(DriveListTest, ByHostFailuresLeaveTheResponseAsItWas)
{
    struct Case {
        const char* what;
        const char* host;
        const char* fault;
    };
    // The host name containing quotes must match as one literal name. It finds no host rather than
    // widening the query.
    const Case cases[] = {
        {"unknown host", "nobody", nullptr},
        {"host name holding a quote", "x' OR '1'='1", nullptr},
        {"host read fails", "ma-two", "FROM \"MMHost\""},
        {"drive list of the host fails", "ma-two", "FROM \"MMDrive\""},
        {"list of all fails", nullptr, "FROM \"MMDrive\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zqDbClearFaults();
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        MMGetDriveListByHostReq req;
        req.hostName = c.host;
        MMGetDriveListByHostResp resp;
        // 77 is a sentinel showing that the count is not touched on failure.
        resp.numDrives = 77;
        ZQMMDBDriveInfo one;
        EXPECT_EQ(-1, one.getDriveList(req, resp));
        EXPECT_EQ(259, one.getErrorCode());
        EXPECT_EQ(77, resp.numDrives);
        EXPECT_EQ(nullptr, resp.driveList);
    }
}

TEST_F(DriveListTest, ExtendedListDescribesEveryDriveOfEveryMediaAgent)
{
    MMGetDriveListExReq req;
    ASSERT_EQ(0, facade.getDriveListEx(req, ex));
    ASSERT_EQ(2, ex.numDrives);
    const MMDriveInfoEx& a = ex.driveList[0];
    EXPECT_EQ(1, a.driveId);
    EXPECT_EQ(501, a.mediaId);
    EXPECT_STREQ("drive1", a.driveName);
    EXPECT_STREQ("lib1", a.libraryName);
    EXPECT_STREQ("alias of lib1", a.libraryAliasName);
    EXPECT_EQ(256, a.elementAddress);
    EXPECT_EQ(3, a.attribute);
    EXPECT_EQ(4, a.values.driveType);
    EXPECT_EQ(101, a.values.numRestoresLifeTime);
    EXPECT_EQ(5, a.values.lastCleanTime);
    EXPECT_EQ(0, a.thresholds.numRestoresLifeTime);
    EXPECT_EQ(46, a.thresholds.numMtsUsedLifeTime);
    EXPECT_STREQ("FW 2", a.firmwareRevision);
    EXPECT_STREQ("DRV-GUID", a.driveGuid);
    EXPECT_EQ(1, a.isOccupied);
    const MMDriveInfoEx& b = ex.driveList[1];
    EXPECT_EQ(2, b.driveId);
    EXPECT_STREQ("lib2", b.libraryName);
    // Drive 2's type has capability 0 and its library GUID is empty.
    EXPECT_EQ(12, b.elementAddress); // 10 + 3 - 1
    EXPECT_EQ(0, b.attribute);       // capability 0, no library GUID
    EXPECT_STREQ("DLT", b.values.driveTypeString);
    EXPECT_EQ(51, b.thresholds.numSoftErrsSinceClean);
    EXPECT_EQ(3, b.values.driveCategory);
}

TEST_F(DriveListTest, ExtendedListStopsAtTheFirstFailingReadAndKeepsTheArray)
{
    struct Case {
        const char* what;
        const char* setup;
        int code;
    };
    // Each case breaks only drive 2's rows, so drive 1 is filled and drive 2 stays empty.
    const Case cases[] = {
        {"second drive's type missing", "DELETE FROM MMDriveType WHERE DriveTypeId = 5", 259},
        {"second drive's master pool missing", "DELETE FROM MMMasterPool WHERE MasterPoolId = 20", 259},
        {"second drive's library missing", "DELETE FROM MMLibrary WHERE LibraryId = 2", 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rebuild();
        db->exec(c.setup);

        MMGetDriveListExReq req;
        MMGetDriveListExResp resp;
        ZQMMDBDriveInfo one;
        EXPECT_EQ(-1, one.getDriveListEx(req, resp));
        EXPECT_EQ(c.code, one.getErrorCode());
        // The count and the array survive the failure, so the caller must still release them.
        ASSERT_EQ(2, resp.numDrives);
        ASSERT_NE(nullptr, resp.driveList);
        EXPECT_STREQ("drive1", resp.driveList[0].driveName);
        EXPECT_STREQ("", resp.driveList[1].driveName);
        one.freeGetDriveListExResp(resp); // the array goes with the release (sanitizer)
        EXPECT_EQ(nullptr, resp.driveList);
    }
}

TEST_F(DriveListTest, EmptyDriveTableGivesEmptyLists)
{
    // With no drive rows both lists succeed, with a count of 0 and no array.
    db->exec("DELETE FROM MMDrive");
    MMGetDriveListExReq exReq;
    EXPECT_EQ(0, facade.getDriveListEx(exReq, ex));
    EXPECT_EQ(0, ex.numDrives);
    EXPECT_EQ(nullptr, ex.driveList);
    MMGetDriveListByHostReq req;
    EXPECT_EQ(0, facade.getDriveList(req, byHost));
    EXPECT_EQ(0, byHost.numDrives);
    EXPECT_EQ(nullptr, byHost.driveList);
}

TEST_F(DriveListTest, ReleasesFreeTheHeaderTextAndTheArrayOnce)
{
    MMGetDriveListExReq req;
    ASSERT_EQ(0, facade.getDriveListEx(req, ex));
    // "failure" is 7 characters plus its terminator, allocated with new[] so that the release can
    // free it.
    ex.respHdr.errorString = new char[8] {"failure"};
    facade.freeGetDriveListExResp(ex);
    EXPECT_EQ(nullptr, ex.respHdr.errorString);
    EXPECT_EQ(nullptr, ex.driveList);
    EXPECT_EQ(2, ex.numDrives); // the count is kept
    // A second release finds null pointers and does nothing.
    facade.freeGetDriveListExResp(ex);
}

// ---------------------------------------------------------------- drive properties

TEST_F(DriveInfoTest, AttributeByMaskSetsTheMaskedBitsAndKeepsTheOthers)
{
    struct Case {
        int stored;
        int value;
        int mask;
        int result;
    };
    // The result is (stored & ~mask) | (value & mask). For example, 0x55 & 0x0F is 0x05 and 0xAA &
    // 0xF0 is 0xA0, giving 0xA5.
    const Case cases[] = {
        {0x0F, 0x00, 0x00, 0x0F},              // mask 0 writes the stored value back
        {0x0F, 0x30, -1, 0x30},                // mask all ones writes the value
        {0x0F, 0x00, 0x03, 0x0C},              // clear two bits
        {0x00, 0xFF, 0x10, 0x10},              // set one bit, the value's others ignored
        {0x55, 0xAA, 0xF0, 0xA5},              // mixed
        {-1, 0, 0x40000000, -1 & ~0x40000000}, // high bits
        {0, -1, static_cast<int>(0x80000000u), static_cast<int>(0x80000000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.value) + " " + std::to_string(c.mask));
        db->exec("UPDATE MMDrive SET Attributes = " + n(c.stored) + " WHERE DriveId = 1");
        EXPECT_EQ(0, facade.setDriveAttributeByMask(1, c.value, c.mask));
        EXPECT_EQ(c.result, db->queryInt("SELECT Attributes FROM MMDrive WHERE DriveId = 1"));
        // 12345 is a sentinel; the read must overwrite it.
        std::int32_t attribute = 12345;
        EXPECT_EQ(0, facade.getDriveAttribute(1, attribute));
        EXPECT_EQ(c.result, attribute);
    }
}

TEST_F(DriveInfoTest, AttributeByMaskRunsOnTheCallersTransaction)
{
    db->exec("UPDATE MMDrive SET Attributes = 1 WHERE DriveId = 1");
    {
        // DBtran comes from db/DBtable.h. The transaction is started here and rolled back at the
        // end of the block.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Passing the transaction makes the update part of it instead of a separate write.
        EXPECT_EQ(0, facade.setDriveAttributeByMask(1, 6, 6, &tran));
        std::int32_t attribute = 0;
        EXPECT_EQ(0, facade.getDriveAttribute(1, attribute)); // same thread: sees the write
        EXPECT_EQ(7, attribute);
        tran.rollbackTran();
    }
    // The rollback undid the write, so the stored value is back to 1.
    EXPECT_EQ(1, db->queryInt("SELECT Attributes FROM MMDrive WHERE DriveId = 1"));
}

TEST_F(DriveInfoTest, AttributeReadAndWriteFailures)
{
    std::int32_t attribute = 42;
    // Drive 9 does not exist: the call gives -1 with code 259, and the output keeps its 42.
    EXPECT_EQ(-1, facade.getDriveAttribute(9, attribute));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(42, attribute);

    ZQMMDBDriveInfo other;
    EXPECT_EQ(-1, other.setDriveAttributeByMask(9, 1, 1));
    EXPECT_EQ(259, other.getErrorCode());

    ZQMMDBDriveInfo failing;
    // The fault makes the UPDATE fail, so the stored attribute stays at 0.
    zqArmFault("UPDATE \"MMDrive\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, failing.setDriveAttributeByMask(1, 1, 1));
    EXPECT_EQ(259, failing.getErrorCode());
    EXPECT_EQ(0, db->queryInt("SELECT Attributes FROM MMDrive WHERE DriveId = 1"));
}

TEST_F(DriveInfoTest, AliasAndDescriptionAreStoredAsGiven)
{
    // The quote and statement text are stored verbatim, and the read-back shows the drive row
    // still exists.
    const std::string alias = "tape'; DELETE FROM MMDrive; --";
    EXPECT_EQ(0, facade.setAliasName(1, alias.c_str()));
    EXPECT_EQ(alias, db->queryText("SELECT AliasName FROM MMDrive WHERE DriveId = 1"));
    const std::string description(5000, 'd');
    EXPECT_EQ(0, facade.setDescription(1, description.c_str()));
    EXPECT_EQ(description, db->queryText("SELECT Descript FROM MMDrive WHERE DriveId = 1"));
    // 4096 characters is the longest alias accepted; 4097 is refused with 103 in
    // SettersReportTheTableError.
    const std::string longest(4096, 'a');
    EXPECT_EQ(0, facade.setAliasName(1, longest.c_str()));
    EXPECT_EQ(longest, db->queryText("SELECT AliasName FROM MMDrive WHERE DriveId = 1"));
}

TEST_F(DriveInfoTest, SettersReportTheTableError)
{
    struct Case {
        const char* what;
        int code;
        int (*call)(ZQMMDBDriveInfo&);
    };
    // Static, because the lambdas below convert to plain function pointers only when they capture
    // nothing.
    static const std::string tooLong(4097, 'a');
    // 259 is given for a missing row, and 103 for a null or over-long text.
    const Case cases[] = {
        {"alias of a missing drive", 259, [](ZQMMDBDriveInfo& f) { return f.setAliasName(9, "x"); }},
        {"null alias", 103, [](ZQMMDBDriveInfo& f) { return f.setAliasName(1, nullptr); }},
        {"alias too long", 103, [](ZQMMDBDriveInfo& f) { return f.setAliasName(1, tooLong.c_str()); }},
        {"description of a missing drive", 259, [](ZQMMDBDriveInfo& f) { return f.setDescription(9, "x"); }},
        {"null description", 103, [](ZQMMDBDriveInfo& f) { return f.setDescription(1, nullptr); }},
        {"missing controller", 259, [](ZQMMDBDriveInfo& f) { return f.setDriveAccessibleByDrvNCtrlId(1, 99); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBDriveInfo one;
        EXPECT_EQ(-1, c.call(one));
        EXPECT_EQ(c.code, one.getErrorCode());
        EXPECT_NE(0u, std::strlen(one.m_errorString));
    }
    // None of the failing setters changed drive 1's alias.
    EXPECT_EQ("alias of drive1", db->queryText("SELECT AliasName FROM MMDrive WHERE DriveId = 1"));
}

TEST_F(DriveInfoTest, AccessibleMarksTheControllerAndIgnoresTheDriveId)
{
    // Every controller starts inaccessible with offline reason 5.
    db->exec("UPDATE MMDriveController SET DriveAccessible = 0, OfflineReason = 5");
    // Drive 12345 does not exist, yet the call succeeds, because only the controller id selects
    // the row.
    EXPECT_EQ(0, facade.setDriveAccessibleByDrvNCtrlId(12345, 12));
    EXPECT_EQ(1, db->queryInt("SELECT DriveAccessible FROM MMDriveController WHERE DriveControllerId = 12"));
    EXPECT_EQ(0, db->queryInt("SELECT OfflineReason FROM MMDriveController WHERE DriveControllerId = 12"));
    // Controller 11 keeps its values, so only the named controller is changed.
    EXPECT_EQ(0, db->queryInt("SELECT DriveAccessible FROM MMDriveController WHERE DriveControllerId = 11"));
    EXPECT_EQ(5, db->queryInt("SELECT OfflineReason FROM MMDriveController WHERE DriveControllerId = 11"));
}

} // namespace

TEST(DriveInfoRelease, FreesArraysWhateverTheCount)
{
    // A response whose count was zeroed still hands its arrays back: the leak
    // checker fails this test when a release keeps them.
    ZQMMDBDriveInfo facade;
    MMGetDriveInfoResp info;
    info.recordingFormats = new MMSRecordFormats[2];
    // The count is 0, yet the release must still free the array.
    info.numRecordingFormats = 0;
    facade.freeGetDriveInfoResp(info);
    EXPECT_EQ(nullptr, info.recordingFormats);

    MMGetDriveListByHostResp byHost;
    // The array is allocated directly; the release must free it and set the pointer to null.
    byHost.driveList = new MMDriveInfo[3];
    facade.freeGetDriveListByHostResp(byHost);
    EXPECT_EQ(nullptr, byHost.driveList);

    MMGetDriveListExResp ex;
    ex.driveList = new MMDriveInfoEx[1];
    ex.numDrives = 1;
    facade.freeGetDriveListExResp(ex);
    EXPECT_EQ(nullptr, ex.driveList);
    EXPECT_EQ(1, ex.numDrives); // the count is kept
}
