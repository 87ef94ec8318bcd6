// Drive pools (ZQMMDBDrivePool) over real tables: the full description of an
// NDMP pool and of other pools (free-drive filter, maximum-switch rule,
// counts), the failure exits releasing the four lists, the drive counts of
// disk and other pools, the media agent names and the small setters.
#include "PoolWorld.h"

#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMDrivePool.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBDrivePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using pools::PoolWorld;

// The NDMP host's stored password must come back unchanged in host.password, yet it must never
// appear in the recorded log.
constexpr char kSecret[] = "stored-form-secret";
// This 70-character master pool name is expected back cut to 63 'm' characters.
const std::string kLongMasterName = std::string(70, 'm');

class DrivePoolInfoTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // PoolWorld writes its rows into the fixture's database. Each test gets a new facade, so
        // error fields start unset.
        world = std::make_unique<PoolWorld>(*db);
        facade = std::make_unique<ZQMMDBDrivePool>();

        world->addMediaAgent(20, "ma1");
        world->addClient(40, "filer1", "filer1.example");
        world->addNdmpHost(3, 40, "ndmpuser", kSecret);
        // The trailing 4 matches FMT30, FMT10, MT8 and MT7; OTHER and MT9 carry 5 and are absent
        // from the description. The 5 here is the count that pool 72's getNumDrives and the
        // bad-drive arithmetic (5 - 2 = 3) use, not the four drive rows.
        world->addMasterPool(10, kLongMasterName, 1, 5, 4);
        world->addDrivePool(71, "pool71", 10, 3, -1, 20, 3); // NDMP pool, no maximum switch
        world->addDrivePool(72, "pool72", 10, 1, 2, 20);     // tape pool
        // The last three arguments are enabled, broken and occupied, as the inline notes show.
        // Only 101 is enabled, not broken and free, so it is the one free drive.
        world->addDrive(101, 10, 1, 0, 0);                   // enabled, free
        world->addDrive(102, 10, 1, 0, 1);                   // enabled, occupied
        world->addDrive(103, 10, 1, 1, 0);                   // broken
        world->addDrive(104, 10, 0, 0, 0);                   // disabled
        // Three live reservations against two good drives give 2 - 3 = -1 available drives.
        world->reserveDrive(101, 10);
        world->reserveDrive(102, 10);
        world->reserveDrive(103, 10);
        world->reserveDrive(104, 10, true); // released: not counted
        // Formats are added with ids 30 then 10, and media types 8 then 7. The description is
        // expected in ascending order: 10, 30 and 7, 8.
        world->addRecordingFormat(30, "FMT30", 4);
        world->addRecordingFormat(10, "FMT10", 4);
        world->addRecordingFormat(50, "OTHER", 5);
        world->addMediaType(8, "MT8", 80, 4);
        world->addMediaType(7, "MT7", 70, 4);
        world->addMediaType(9, "MT9", 90, 5);
    }
    void TearDown() override
    {
        // info is released in TearDown, so a test that stops at an ASSERT still frees what
        // describe allocated.
        facade->freeGetDrivePoolInfoResp(info);
        ZqDbTest::TearDown();
    }

    // Results go into the fixture's info, which later describes overwrite and TearDown frees.
    int describe(int poolId)
    {
        MMGetDrivePoolInfoReq req;
        req.drivePoolId = poolId;
        return facade->getDrivePoolInfo(req, info);
    }
    // This checks that each of the four arrays is null and its count 0. The pool name is left to
    // each test.
    void expectListsReleased()
    {
        EXPECT_EQ(nullptr, info.drives);
        EXPECT_EQ(0, info.numDrives);
        EXPECT_EQ(nullptr, info.freeDrives);
        EXPECT_EQ(0, info.numFreeDrives);
        EXPECT_EQ(nullptr, info.recordingFormats);
        EXPECT_EQ(0, info.numRecordingFormats);
        EXPECT_EQ(nullptr, info.mediaTypes);
        EXPECT_EQ(0, info.numMediaTypes);
    }

    RecordingLogSink log;
    RecordingEventSink events;
    std::unique_ptr<PoolWorld> world;
    std::unique_ptr<ZQMMDBDrivePool> facade;
    // info is shared across describes within one test. The failure loop frees it before each
    // reuse.
    MMGetDrivePoolInfoResp info;
};

// ---------------------------------------------------------------- description

TEST_F(DrivePoolInfoTest, DescribesAnNdmpPoolWithItsHostDrivesFormatsAndMediaTypes)
{
    ASSERT_EQ(0, describe(71));

    ASSERT_NE(nullptr, info.drivePoolName);
    EXPECT_STREQ("pool71", info.drivePoolName);
    EXPECT_EQ(6, info.softState);
    EXPECT_EQ(1, info.enabled);
    EXPECT_EQ(77, info.copyManagerCtrlId);
    EXPECT_EQ(10, info.masterPoolId);
    EXPECT_EQ(std::string(63, 'm'), info.masterPoolName); // cut to 63
    EXPECT_EQ(1, info.libraryId);
    EXPECT_EQ(5, info.maxSwitchForHost); // -1 in the pool: the master pool's drives

    // Counts: good = enabled and not broken (101, 102); bad = 5 - 2; three
    // live reservations make the available count negative.
    EXPECT_EQ(2, info.numGoodDrives);
    EXPECT_EQ(3, info.numBadDrives);
    EXPECT_EQ(-1, info.numAvailableDrives);

    // The list covers every drive of master pool 10, in id order, whatever its state. Each drive
    // has name "drive<id>" and an empty alias.
    ASSERT_EQ(4, info.numDrives);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(101 + i, info.drives[i].driveId);
        EXPECT_EQ("drive" + std::to_string(101 + i), info.drives[i].driveName);
        EXPECT_STREQ("", info.drives[i].aliasName);
    }
    ASSERT_EQ(1, info.numFreeDrives); // enabled, not broken, not occupied
    EXPECT_EQ(101, info.freeDrives[0].driveId);
    EXPECT_STREQ("drive101", info.freeDrives[0].driveName);

    ASSERT_EQ(2, info.numRecordingFormats);
    EXPECT_EQ(10, info.recordingFormats[0].recordingFormatId);
    EXPECT_STREQ("FMT10", info.recordingFormats[0].recordingFormatName);
    EXPECT_EQ(30, info.recordingFormats[1].recordingFormatId);
    ASSERT_EQ(2, info.numMediaTypes);
    EXPECT_EQ(7, info.mediaTypes[0].mediaTypeId);
    EXPECT_STREQ("MT7", info.mediaTypes[0].mediaTypeName);
    EXPECT_EQ(70, info.mediaTypes[0].mediaTypeValue);
    EXPECT_EQ(80, info.mediaTypes[1].mediaTypeValue);

    const MMNDMPHostInfoMsg& host = info.ndmpHostInfo;
    EXPECT_STREQ("filer1.example", host.hostName);
    EXPECT_STREQ("ndmpuser", host.userName);
    EXPECT_STREQ(kSecret, host.password);
    EXPECT_EQ(40, host.clientId);
    EXPECT_EQ(34, host.hostValue4);
    EXPECT_FALSE(log.contains(kSecret));

    // The release nulls the name, empties the four lists, and blanks the password held in the NDMP
    // entry's own array. Running it again must change nothing.
    facade->freeGetDrivePoolInfoResp(info);
    EXPECT_EQ(nullptr, info.drivePoolName);
    expectListsReleased();
    EXPECT_EQ('\0', info.ndmpHostInfo.password[0]);
    facade->freeGetDrivePoolInfoResp(info); // a second release does nothing
}

TEST_F(DrivePoolInfoTest, AnotherPoolTypeKeepsItsMaximumSwitchAndLeavesTheNdmpEntry)
{
    // "untouched" must survive describing the tape pool, which shows that only NDMP pools fill
    // ndmpHostInfo.
    std::strcpy(info.ndmpHostInfo.hostName, "untouched");
    ASSERT_EQ(0, describe(72));
    // Pool 72's own maximum switch of 2 is kept. Only pool 71's -1 is replaced by the master
    // pool's 5.
    EXPECT_EQ(2, info.maxSwitchForHost);
    EXPECT_STREQ("untouched", info.ndmpHostInfo.hostName);
    EXPECT_EQ(4, info.numDrives);
}

TEST_F(DrivePoolInfoTest, APoolWhoseDrivesAreAllOccupiedHasNoFreeDriveArray)
{
    // Master pool 20 has only occupied drives, so there is no free-drive array at all. With no
    // reservations there, available equals the 2 good drives.
    world->addMasterPool(20, "mp20", 2, 2, 4);
    world->addDrivePool(73, "pool73", 20, 1, 1, 20);
    world->addDrive(201, 20, 1, 0, 1);
    world->addDrive(202, 20, 1, 0, 1);
    ASSERT_EQ(0, describe(73));
    EXPECT_EQ(2, info.numDrives);
    EXPECT_EQ(0, info.numFreeDrives);
    EXPECT_EQ(nullptr, info.freeDrives);
    EXPECT_EQ(2, info.numAvailableDrives); // no reservation in this master pool
}

TEST_F(DrivePoolInfoTest, APoolIdOfZeroOrBelowIsRefusedWith103)
{
    // Both 0 and -4 are refused before any database read: m_bDBError stays false, the text names
    // the id, and no pool name is set.
    for (const int poolId : {0, -4}) {
        ZQMMDBDrivePool one;
        MMGetDrivePoolInfoReq req;
        req.drivePoolId = poolId;
        EXPECT_EQ(-1, one.getDrivePoolInfo(req, info));
        EXPECT_EQ(103, one.m_errorCode);
        EXPECT_NE(nullptr, std::strstr(one.m_errorString, ("drive pool id " + std::to_string(poolId)).c_str()));
        EXPECT_FALSE(one.m_bDBError);
        EXPECT_EQ(nullptr, info.drivePoolName);
    }
}

// Every failing read ends the description: -1 with the failing table's code
// and text, the four lists released; the name stays once it was copied.
TEST_F(DrivePoolInfoTest, AFailingReadReleasesTheFourLists)
{
    // pattern and nth choose which matching statement fails. "FROM \"MMDrive\"" matches twice: the
    // first is the good-drive read and the second the drive list. nameSet is false for the pool,
    // good-drive and NDMP failures and true for the master-pool read and those after it.
    struct Case {
        const char* name;
        const char* pattern;
        int nth;
        const char* table; // in the facade's text
        bool nameSet;
    } cases[] = {
        {"pool", "FROM \"MMDrivePool\"", 1, "MMDrivePoolDB", false},
        {"good drives", "FROM \"MMDrive\"", 1, "MMDriveDB::getGoodDrives", false},
        {"NDMP host", "FROM \"MMNDMPHostInfo\"", 1, "MMNDMPHostInfoDB", false},
        {"NDMP client", "FROM \"APP_Client\"", 1, "MMMiscDB", false},
        {"master pool", "FROM \"MMMasterPool\"", 1, "MMMasterPoolDB", true},
        {"reservations", "FROM \"MMResource\"", 1, "MMResourceDB", true},
        {"drive list", "FROM \"MMDrive\"", 2, "MMDriveDB::getListInMasterPool", true},
        {"recording formats", "MMDriveTypeToRecFormat", 1, "MMRecordingFormatsDB", true},
        {"media types", "MMDriveTypeToMediaType", 1, "MMMediaTypeDB", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This releases what the previous case left in info. Then it clears faults, so only this
        // case's fault is armed.
        facade->freeGetDrivePoolInfoResp(info);
        zqDbClearFaults();
        zqArmFault(c.pattern, c.nth, 5, "database is locked");
        // A new facade per case means the code 259 and the table named in its text come only from
        // this case's failure.
        ZQMMDBDrivePool fresh;
        MMGetDrivePoolInfoReq req;
        req.drivePoolId = 71;
        EXPECT_EQ(-1, fresh.getDrivePoolInfo(req, info));
        EXPECT_EQ(259, fresh.m_errorCode);
        EXPECT_NE(nullptr, std::strstr(fresh.m_errorString, c.table)) << fresh.m_errorString;
        expectListsReleased();
        EXPECT_EQ(c.nameSet, info.drivePoolName != nullptr);
        // The name set before a later failure is released here, so the next pass starts with it
        // null.
        fresh.freeGetDrivePoolInfoResp(info);
    }
}

// ---------------------------------------------------------------- counts and type

TEST_F(DrivePoolInfoTest, ADiskPoolCountsTheWritersOfItsLibrarysMountPaths)
{
    // Pool 81's library 3 has mount paths with 2, 3 and 5 writers, giving 10. Path 4 belongs to
    // library 9 and is excluded. Pool 82's library 4 has no paths, giving 0.
    world->addMasterPool(30, "disk mp", 3, 1, 0);
    world->addDrivePool(81, "disk81", 30, 10001, -1, 20);
    world->addMountPath(1, 3, 2);
    world->addMountPath(2, 3, 3);
    world->addMountPath(3, 3, 5);
    world->addMountPath(4, 9, 100); // another library
    world->addMasterPool(40, "empty disk mp", 4, 1, 0);
    world->addDrivePool(82, "disk82", 40, 10001, -1, 20);

    struct Case {
        int poolId;
        int drives;
    } cases[] = {{81, 10}, {82, 0}, {72, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.poolId);
        MMGetNumDrivesReq req;
        req.drivePoolId = c.poolId;
        MMGetNumDrivesResp resp;
        // -99 is a sentinel that proves numDrives is actually written, including pool 82's 0.
        resp.numDrives = -99;
        EXPECT_EQ(0, facade->getNumDrives(req, resp));
        EXPECT_EQ(c.drives, resp.numDrives);
        facade->freeGetNumDrivesResp(resp);
    }

    // The mount-path read is armed only after the loop, so the earlier counts succeeded. Pool 81
    // must now fail with 259.
    zqArmFault("FROM \"MMMountPath\"", 1, 5, "database is locked");
    MMGetNumDrivesReq req;
    req.drivePoolId = 81;
    MMGetNumDrivesResp resp;
    EXPECT_EQ(-1, facade->getNumDrives(req, resp));
    EXPECT_EQ(259, facade->m_errorCode);
}

TEST_F(DrivePoolInfoTest, BadDrivesAndPoolType)
{
    MMGetNumBadDrivesReq bad;
    bad.drivePoolId = 71;
    MMGetNumBadDrivesResp badResp;
    EXPECT_EQ(0, facade->getNumBadDrives(bad, badResp));
    // Pool 71's bad-drive count matches the description: 5 - 2 good = 3.
    EXPECT_EQ(3, badResp.numBadDrives);

    MMGetDrivePoolTypeReq type;
    type.drivePoolId = 71;
    MMGetDrivePoolTypeResp typeResp;
    EXPECT_EQ(0, facade->getDrivePoolType(type, typeResp));
    EXPECT_EQ(3, typeResp.drivePoolType);

    type.drivePoolId = 999;
    // An unknown pool fails, and the response type is also set to -1 rather than left at 3.
    EXPECT_EQ(-1, facade->getDrivePoolType(type, typeResp));
    EXPECT_EQ(-1, typeResp.drivePoolType);
}

// ---------------------------------------------------------------- media agent names

TEST_F(DrivePoolInfoTest, HostAndClientNamesOfThePoolsMediaAgent)
{
    MMGetDrivePoolHostReq hostReq;
    hostReq.drivePoolId = 72;
    MMGetDrivePoolHostResp hostResp;
    EXPECT_EQ(0, facade->getHostName(hostReq, hostResp));
    EXPECT_STREQ("ma1.example", hostResp.hostName);

    MMGetMAClientNameByDrivePoolReq clientReq;
    clientReq.drivePoolId = 72;
    MMGetMAClientNameByDrivePoolResp clientResp;
    EXPECT_EQ(0, facade->getMAClientName(clientReq, clientResp));
    EXPECT_STREQ("ma1", clientResp.clientName);

    // Pool id 0 is refused with a different code for each call: 923 for the host name and 398 for
    // the client name.
    hostReq.drivePoolId = 0;
    EXPECT_EQ(-1, facade->getHostName(hostReq, hostResp));
    EXPECT_EQ(923, facade->m_errorCode);
    clientReq.drivePoolId = 0;
    EXPECT_EQ(-1, facade->getMAClientName(clientReq, clientResp));
    EXPECT_EQ(398, facade->m_errorCode);
}

TEST_F(DrivePoolInfoTest, TheHostNameForACallersBufferIsBoundedAndNeedsTheHost)
{
    char name[MM_MA_HOST_NAME_SIZE];
    EXPECT_EQ(0, facade->getMANameForDrivePool(72, name, sizeof name));
    EXPECT_STREQ("ma1.example", name);

    char small[4];
    // A 4-byte buffer holds "ma1" and its terminator: "ma1.example" is cut to 3 characters and
    // still returns 0.
    EXPECT_EQ(0, facade->getMANameForDrivePool(72, small, sizeof small));
    EXPECT_STREQ("ma1", small);

    // A pool whose media agent has no host row: the read stops there and
    // does not fall back to whatever client 0 is.
    world->addClient(0, "zero", "wrong.example");
    // Pool 74's media agent 55 has no client or host row. Client 0 is seeded as a decoy the lookup
    // must not match.
    world->addDrivePool(74, "pool74", 10, 1, 1, 55);
    // "keep" must survive the failed lookup, which shows the caller's buffer is written only on
    // success.
    std::strcpy(name, "keep");
    EXPECT_EQ(-1, facade->getMANameForDrivePool(74, name, sizeof name));
    EXPECT_STREQ("keep", name);
    EXPECT_EQ(259, facade->m_errorCode);

    // A null buffer is refused with 103 even for pool 72, whose lookup would otherwise succeed.
    EXPECT_EQ(-1, facade->getMANameForDrivePool(72, nullptr, 10));
    EXPECT_EQ(103, facade->m_errorCode);
}

// ---------------------------------------------------------------- row, name, description

TEST_F(DrivePoolInfoTest, RenamesAndDescribesAPool)
{
    EXPECT_EQ(0, facade->setDrivepoolName(72, "renamed", nullptr));
    EXPECT_EQ(0, facade->setDescription(72, "a pool's description", nullptr));
    MMDrivePool_t row;
    // getInfo reads the row back, showing that both setters stored their values, including the
    // separately allocated description.
    ASSERT_EQ(0, facade->getInfo(72, row, nullptr));
    EXPECT_STREQ("renamed", row.drivePoolName);
    ASSERT_NE(nullptr, row.description);
    EXPECT_STREQ("a pool's description", row.description);

    EXPECT_EQ(-1, facade->setDrivepoolName(999, "x", nullptr));
    // A 300-character name is refused with 103. The unknown pool 999 above fails too, but its code
    // is not checked.
    EXPECT_EQ(-1, facade->setDrivepoolName(72, std::string(300, 'n').c_str(), nullptr));
    EXPECT_EQ(103, facade->m_errorCode);
    // A null description is refused, as is getInfo for pool 999, which has no row.
    EXPECT_EQ(-1, facade->setDescription(72, nullptr, nullptr));
    MMDrivePool_t missing;
    EXPECT_EQ(-1, facade->getInfo(999, missing, nullptr));
}

} // namespace
