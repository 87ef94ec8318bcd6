// Master drive pools (ZQMMDBMasterPoolInfo): one pool with its bad and
// reserved drives, the pools of a library or of all, the master pools of the
// configuration listing, their releases, and renaming and describing a pool;
// the reads with each statement and non-throwing allocation failing in turn.
#include "drives/drivepool/PoolWorld.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqReadSweep.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetMasterPoolList.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBMasterPoolInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// 70 characters: the facade reads give back only the first 63, while the table keeps all 70, as
// the refusal test reads back.
const std::string kLongName(70, 'm');

// One facade instance serves most tests. Cases that check error codes make their own fresh
// instance, so an error left by an earlier case cannot leak in.
class MasterPoolTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // The pool builder needs the database that the base SetUp opens, so it is made only after
        // that.
        world = std::make_unique<pools::PoolWorld>(*db);
    }

    // Canned rows in place of the listing procedure's body, for the shapes a
    // real body cannot give (a count that disagrees with the rows, a failing
    // row).
    ZqProcRows& cannedListing()
    {
        // Made on the first call and reused afterwards. Built from the row layout of the
        // procedure's result type, so the canned rows have the columns the facade reads.
        if (!listing)
            listing = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetMasterPoolList_t*>(nullptr)),
                                                   "MMConfigGetMasterPoolList");
        return *listing;
    }

    // SoftState is id + 1 and Enabled is id % 2, so each pool's values differ and can be checked
    // against its id: pool 1 gives 2 and 1, pool 2 gives 3 and 0.
    void addMasterPool(int id, const std::string& name, int libraryId, int drives, int maxSwitch)
    {
        db->insertRow("MMMasterPool",
                      {{"MasterPoolId", id},
                       {"MasterPoolName", name},
                       {"SoftState", id + 1},
                       {"Enabled", id % 2},
                       {"LibraryId", libraryId},
                       {"NumberOfDrives", drives},
                       {"MaxSwitchForHost", maxSwitch}});
    }

    // Pool 1 of library 5: 10 drives stored, 7 of them good (plus 1
    // disabled, 2 broken), 2 drives reserved now (a third reservation is
    // released already). Pool 2 of library 5 and pool 3 of library 6 have no
    // drives and no reservations.
    void addThreePools()
    {
        // MaxSwitchForHost -1 here: the one-pool read and the plain list report it as the drive
        // count, 10.
        addMasterPool(1, kLongName, 5, 10, -1);
        addMasterPool(2, "second", 5, 4, 2);
        addMasterPool(3, "third", 6, 0, -1);
        // Drive ids run 1 to 11 in the order added; reservations below name drives 1 to 3.
        int id = 1;
        // Seven drives of pool 1 counted as good: bad drives come out as stored drives minus good
        // ones, 10 - 7 = 3 for pool 1 and 4 - 0 = 4 for pool 2.
        for (int i = 0; i < 7; ++i)
            world->addDrive(id++, 1, 1, 0, i % 2);
        world->addDrive(id++, 1, 0, 0, 0);
        world->addDrive(id++, 1, 1, 1, 0);
        world->addDrive(id++, 1, 0, 1, 0);
        // Drive 11 is in pool 2 but not counted as good there, so pool 2 still reports 4 bad
        // drives.
        world->addDrive(id++, 2, 0, 1, 0); // another pool
        // The third reservation is passed as released, so pool 1 counts 2 reserved drives, not 3.
        world->reserveDrive(1, 1);
        world->reserveDrive(2, 1);
        world->reserveDrive(3, 1, true);
    }

    std::unique_ptr<pools::PoolWorld> world;
    std::unique_ptr<ZqProcRows> listing;
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBMasterPoolInfo facade;
};

// ---------------------------------------------------------------- one pool

TEST_F(MasterPoolTest, OnePoolReportsItsBadReservedDrivesAndMaxSwitch)
{
    addThreePools();
    struct Case {
        int id;
        int library, total, bad, reserved, maxSwitch;
        std::string name;
    } cases[] = {
        {1, 5, 10, 3, 2, 10, kLongName.substr(0, 63)}, // -1 stored: the number of drives
        {2, 5, 4, 4, 0, 2, "second"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MMGetMasterDrivePoolInfoReq req;
        req.masterPoolId = c.id;
        MMGetMasterDrivePoolInfoResp resp;
        // The header is preset to 77 to show that a successful read does not write the response
        // header.
        resp.respHdr.errorCode = 77;
        ASSERT_EQ(0, facade.getMasterPoolInfo(req, resp));
        const MMMasterDrivePoolInfo& info = resp.masterPoolInfo;
        EXPECT_EQ(c.id, info.masterPoolId);
        EXPECT_EQ(c.library, info.libraryId);
        EXPECT_EQ(c.total, info.totalDrives);
        EXPECT_EQ(c.bad, info.badDrives);
        EXPECT_EQ(c.reserved, info.reservedDrives);
        EXPECT_EQ(c.maxSwitch, info.maxSwitchForHost);
        EXPECT_EQ(c.name, info.masterPoolName);
        EXPECT_EQ(c.id + 1, info.softState);
        EXPECT_EQ(c.id % 2, info.enabled);
        EXPECT_EQ(77, resp.respHdr.errorCode); // header untouched
        facade.freeGetMasterDrivePoolInfoResp(resp);
    }
}

// Each case fails the first read of one table. The call stops there with -1, code 259, the failing
// reader named in m_errorString and a log line. Pool 99 fails the pool read without a fault.
TEST_F(MasterPoolTest, OnePoolStopsAtTheFirstFailingRead)
{
    addThreePools();
    struct Case {
        const char* pattern; // null: a pool that does not exist
        const char* table;
        const char* line;
    } cases[] = {
        {"FROM \"MMDrive\"", "MMDriveDB::getGoodDrvsInMasterPool", "Failed to get good drives for MasterPool 1"},
        {"FROM \"MMMasterPool\"", "MMMasterPoolDB::getInfo",
         "Failed to get MasterDrivePool Info for MasterDrivePool 1"},
        {"FROM \"MMResource\"", "MMResourceDB", "Failed to retrieve Number of drives reserved for Master PoolId[1]"},
        {nullptr, "MMMasterPoolDB::getInfo", "Failed to get MasterDrivePool Info for MasterDrivePool 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        zqDbClearFaults();
        log.clear();
        if (c.pattern != nullptr)
            zqArmFault(c.pattern, 1, 5, "database is locked");
        // A fresh facade per case keeps the code and text of the previous case out of the check.
        ZQMMDBMasterPoolInfo fresh;
        MMGetMasterDrivePoolInfoReq req;
        req.masterPoolId = c.pattern != nullptr ? 1 : 99;
        MMGetMasterDrivePoolInfoResp resp;
        EXPECT_EQ(-1, fresh.getMasterPoolInfo(req, resp));
        EXPECT_EQ(259, fresh.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(fresh.m_errorString, c.table)) << fresh.m_errorString;
        EXPECT_TRUE(log.contains(c.line));
        // Nothing is copied into the info when a read fails, so the pool id stays at the
        // response's initial 0.
        EXPECT_EQ(0, resp.masterPoolInfo.masterPoolId);
        fresh.freeGetMasterDrivePoolInfoResp(resp);
    }
}

// ---------------------------------------------------------------- plain list

TEST_F(MasterPoolTest, ListOfOneLibraryOrOfAll)
{
    addThreePools();
    struct Case {
        int libraryId;
        std::vector<int> ids;
    } cases[] = {{-1, {1, 2, 3}}, {5, {1, 2}}, {6, {3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.libraryId);
        MMGetMasterDrivePoolListReq req;
        req.libraryId = c.libraryId;
        MMGetMasterDrivePoolListResp resp;
        ASSERT_EQ(0, facade.getMasterPoolList(req, resp));
        ASSERT_EQ(c.ids.size(), resp.numMasterPools);
        EXPECT_EQ(static_cast<int>(c.ids.size()), resp.totalMasterPools);
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            const MMMasterDrivePoolInfo& e = resp.masterPools[i];
            EXPECT_EQ(c.ids[i], e.masterPoolId);
            // The list does not count good drives, so every entry shows 0 bad drives, even pool 1,
            // for which the one-pool read gives 3.
            EXPECT_EQ(0, e.badDrives);
            if (e.masterPoolId == 1) {
                EXPECT_EQ(kLongName.substr(0, 63), e.masterPoolName);
                EXPECT_EQ(10, e.totalDrives);
                EXPECT_EQ(10, e.maxSwitchForHost);
                EXPECT_EQ(2, e.reservedDrives);
            } else if (e.masterPoolId == 2) {
                EXPECT_EQ(2, e.maxSwitchForHost);
                EXPECT_EQ(0, e.reservedDrives);
            } else {
                // Pool 3 stores -1 and has no drives, so the substituted drive count is 0.
                EXPECT_EQ(0, e.maxSwitchForHost); // -1 stored, no drives
                EXPECT_EQ(6, e.libraryId);
            }
        }
        facade.freeGetMasterDrivePoolListResp(resp);
        // Release nulls the array pointer, which is why the second release below does nothing.
        EXPECT_EQ(nullptr, resp.masterPools);
        facade.freeGetMasterDrivePoolListResp(resp); // harmless twice
    }
}

// A library with no pools sets the count to 0 and leaves no array, but leaves the preset total of
// 9 unchanged.
TEST_F(MasterPoolTest, EmptyListKeepsTheTotalAndHoldsNoArray)
{
    addThreePools();
    MMGetMasterDrivePoolListReq req;
    req.libraryId = 42;
    MMGetMasterDrivePoolListResp resp;
    resp.totalMasterPools = 9;
    resp.numMasterPools = 3;
    EXPECT_EQ(0, facade.getMasterPoolList(req, resp));
    EXPECT_EQ(0u, resp.numMasterPools);
    EXPECT_EQ(nullptr, resp.masterPools);
    EXPECT_EQ(9, resp.totalMasterPools);
    facade.freeGetMasterDrivePoolListResp(resp);
}

TEST_F(MasterPoolTest, FailingListReadsLeaveWhatWasFilledForTheRelease)
{
    addThreePools();
    // The list itself.
    zqArmFault("FROM \"MMMasterPool\"", 1, 5, "database is locked");
    MMGetMasterDrivePoolListReq req;
    req.libraryId = -1;
    MMGetMasterDrivePoolListResp resp;
    EXPECT_EQ(-1, facade.getMasterPoolList(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "MMMasterPoolDB::getList"));
    EXPECT_TRUE(log.contains("Failed to get MasterDrivePool List due to error 259"));
    EXPECT_EQ(nullptr, resp.masterPools);

    // The reservations of the second pool.
    zqDbClearFaults();
    // The second reservation read (pool 2) fails. The array of three is already made, entry 0 is
    // complete, and entries 1 and 2 keep zeros.
    zqArmFault("FROM \"MMResource\"", 2, 5, "database is locked");
    ZQMMDBMasterPoolInfo fresh;
    // resp is reused after the first failure; its array pointer is still null from there.
    EXPECT_EQ(-1, fresh.getMasterPoolList(req, resp));
    EXPECT_EQ(259, fresh.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to retrieve Number of drives reserved for Master PoolId[2]"));
    ASSERT_EQ(3u, resp.numMasterPools);
    ASSERT_NE(nullptr, resp.masterPools);
    EXPECT_EQ(1, resp.masterPools[0].masterPoolId);
    EXPECT_EQ(2, resp.masterPools[0].reservedDrives);
    EXPECT_EQ(0, resp.masterPools[1].masterPoolId);
    EXPECT_EQ(0, resp.masterPools[2].masterPoolId);
    fresh.freeGetMasterDrivePoolListResp(resp); // all freed (sanitizer)
    EXPECT_EQ(nullptr, resp.masterPools);
    // Release frees the array but leaves the count, so callers must not trust the count after
    // release.
    EXPECT_EQ(3u, resp.numMasterPools);
}

// An array under a count of 0 is freed too (the leak checker watches).
TEST_F(MasterPoolTest, ListReleaseFreesAnArrayWhateverItsCount)
{
    // Release frees the array even when the count is 0, and frees the header's error text too,
    // nulling both and leaving the count at 0.
    MMGetMasterDrivePoolListResp resp;
    resp.masterPools = new MMMasterDrivePoolInfo[2];
    resp.numMasterPools = 0;
    resp.respHdr.errorString = new char[4] {'e', 'r', 'r', '\0'};
    facade.freeGetMasterDrivePoolListResp(resp);
    EXPECT_EQ(nullptr, resp.masterPools);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    EXPECT_EQ(0u, resp.numMasterPools);
}

// ---------------------------------------------------------------- listing

TEST_F(MasterPoolTest, ListingTakesTheProcedureRowsAsTheyStand)
{
    // ma1 has a drive pool in master pool 1, o'neil one in pool 2; pool 3
    // is nobody's. Pool 1 holds two drive reservations (a third one is
    // released already).
    world->addMediaAgent(11, "ma1");
    // The apostrophe in this name makes the in-list below double it; it must still match the
    // stored name.
    world->addMediaAgent(12, "o'neil");
    world->addMediaAgent(13, "ma3");
    // insert takes SQL literal text, so strings are quoted through lit() or written with their
    // quotes.
    db->insert("MMMasterPool",
               {{"MasterPoolId", "1"},
                {"MasterPoolName", ZqTestDatabase::lit(kLongName)},
                {"SoftState", "6"},
                {"Enabled", "1"},
                {"LibraryId", "5"},
                {"NumberOfDrives", "10"},
                {"MaxSwitchForHost", "-1"},
                {"DriveTypeId", "8"}});
    db->insert("MMMasterPool",
               {{"MasterPoolId", "2"},
                {"MasterPoolName", "'two'"},
                {"LibraryId", "6"},
                {"NumberOfDrives", "3"},
                {"MaxSwitchForHost", "2"}});
    db->insert("MMMasterPool", {{"MasterPoolId", "3"}, {"MasterPoolName", "'three'"}, {"LibraryId", "6"}});
    world->addDrivePool(21, "dp21", 1, 1, -1, 11);
    world->addDrivePool(22, "dp22", 2, 1, -1, 12);
    // Pool 3's only drive pool belongs to ma3, which is outside the in-list, so pool 3 is not
    // listed.
    world->addDrivePool(23, "dp23", 3, 1, -1, 13);
    world->reserveDrive(1, 1);
    world->reserveDrive(2, 1);
    world->reserveDrive(3, 1, true);
    // Records each call of the procedure with its argument, so the test can check that the in-list
    // is passed through unchanged.
    zqSpyOnProcedure(*db, "MMConfigGetMasterPoolList");

    MMGetInfoForLDConfig70Resp resp;
    ASSERT_EQ(0, facade.getMasterPoolList70("('ma1','o''neil')", resp));
    EXPECT_EQ(std::vector<std::string> {"MMConfigGetMasterPoolList|('ma1','o''neil')"}, zqProcCalls(*db));
    ASSERT_EQ(2u, resp.numMasterPools);
    const MMMasterDrivePoolInfo& a = resp.masterPoolList[0];
    EXPECT_EQ(1, a.masterPoolId);
    EXPECT_EQ(kLongName.substr(0, 63), a.masterPoolName);
    EXPECT_EQ(6, a.softState);
    EXPECT_EQ(1, a.enabled);
    EXPECT_EQ(5, a.libraryId);
    EXPECT_EQ(10, a.totalDrives);
    EXPECT_EQ(2, a.reservedDrives);
    // The listing keeps the stored -1, unlike the one-pool read and the plain list, which
    // substitute the drive count.
    EXPECT_EQ(-1, a.maxSwitchForHost); // no replacement in the listing
    // Bad drives are not counted in the listing, so the entry shows 0.
    EXPECT_EQ(0, a.badDrives);
    EXPECT_EQ(2, resp.masterPoolList[1].masterPoolId);
    EXPECT_STREQ("two", resp.masterPoolList[1].masterPoolName);
    ZQMMDBConfig().freeInfoForLDConfig(resp);
}

// The array never takes more entries than the first row announced.
TEST_F(MasterPoolTest, ListingArrayIsSizedByTheFirstRow)
{
    // The first row's o_NumItems fixes the array size, and later rows past it are dropped: {2,5,9}
    // gives 2 entries. A count of 0 or less, as in {0,0} or {-3,4}, gives no array at all.
    struct Case {
        std::vector<int> announced; // o_NumItems of each row
        unsigned entries;
    } cases[] = {{{1, 1, 1}, 1}, {{2, 5, 9}, 2}, {{0, 0}, 0}, {{-3, 4}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced.front());
        cannedListing();
        // Clears the canned rows of the previous case; the canned body itself stays in place.
        db->exec("DELETE FROM zqfx_MMConfigGetMasterPoolList");
        int id = 1;
        for (int count : c.announced)
            listing->add({{"o_MasterPoolId", n(id++)}, {"o_NumItems", n(count)}});
        MMGetInfoForLDConfig70Resp resp;
        // The in-list does not matter here, since the canned body returns its rows whatever it is
        // given.
        EXPECT_EQ(0, facade.getMasterPoolList70("()", resp));
        EXPECT_EQ(c.entries, resp.numMasterPools);
        EXPECT_EQ(c.entries == 0, resp.masterPoolList == nullptr);
        for (unsigned i = 0; i < c.entries; ++i)
            EXPECT_EQ(static_cast<int>(i + 1), resp.masterPoolList[i].masterPoolId);
        ZQMMDBConfig().freeInfoForLDConfig(resp);
    }
}

// When no rows come back, the facade does not touch the caller's array and count. The preset array
// is still released by the caller's release call.
TEST_F(MasterPoolTest, ListingWithoutRowsLeavesThePairAsItWas)
{
    MMGetInfoForLDConfig70Resp resp;
    MMMasterDrivePoolInfo* preset = new MMMasterDrivePoolInfo[1];
    resp.masterPoolList = preset;
    resp.numMasterPools = 1;
    EXPECT_EQ(0, facade.getMasterPoolList70("", resp));
    EXPECT_EQ(preset, resp.masterPoolList);
    EXPECT_EQ(1u, resp.numMasterPools);
    ZQMMDBConfig().freeInfoForLDConfig(resp);
}

TEST_F(MasterPoolTest, ListingReadErrorGives259AndKeepsTheRowsRead)
{
    // The first row announces 3 entries; the next row fails while it is being fetched.
    cannedListing().add({{"o_MasterPoolId", "1"}, {"o_NumItems", "3"}});
    cannedListing().addFailingRow();
    MMGetInfoForLDConfig70Resp resp;
    EXPECT_EQ(-1, facade.getMasterPoolList70("('ma1')", resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_TRUE(log.contains("Retrieving MasterPool list failed. Error Code ["));
    // The array of 3 stays, with only the first entry filled, so the caller's release still frees
    // it.
    ASSERT_EQ(3u, resp.numMasterPools);
    EXPECT_EQ(1, resp.masterPoolList[0].masterPoolId);
    EXPECT_EQ(0, resp.masterPoolList[1].masterPoolId);
    ZQMMDBConfig().freeInfoForLDConfig(resp);
    EXPECT_EQ(nullptr, resp.masterPoolList);
}

// ---------------------------------------------------------------- updates

// The listing's procedure failing leaves 259 with the list's text and the
// database's diagnostic after it; a busy database is marked busy.
TEST_F(MasterPoolTest, AFailedListingReadCarriesTheDatabasesDiagnostic)
{
    // Each case fails the procedure's execution with the given code and text; the response is
    // released whatever the outcome.
    auto listing = [](int code, const char* text) {
        return [=](ZQMMDBMasterPoolInfo& f) {
            zqArmFault("EXEC MMConfigGetMasterPoolList", 1, code, text);
            MMGetInfoForLDConfig70Resp r;
            const int rc = f.getMasterPoolList70("('ma1')", r);
            ZQMMDBConfig().freeInfoForLDConfig(r);
            EXPECT_TRUE(f.m_bDBError);
            // Only the code-5 case checks that the database code itself is kept in getDBError.
            if (code == 5) {
                EXPECT_EQ(5, f.getDBError());
            }
            return rc;
        };
    };
    // Each entry gives the case name, the call, the expected return of -1, code 259, and text
    // expected in the error.
    zqExpectOwnFailures<ZQMMDBMasterPoolInfo>(
        {
            {"master pool list", listing(10, "disk I/O error (injected)"), -1, 259,
             "Retrieving the master pool list failed: disk I/O error (injected)"},
            {"master pool list, busy", listing(5, "database is locked"), -1, 259, "database is locked"},
        },
        db.get());
}

TEST_F(MasterPoolTest, RenameAndDescribeStoreTheTextAsData)
{
    addThreePools();
    // Text with a quote, a statement separator and a comment marker comes back character for
    // character, and the table is still there for the queries that follow.
    const std::string hostile = "x'; DROP TABLE MMMasterPool; --";
    EXPECT_EQ(0, facade.setMasterpoolName(2, hostile.c_str(), nullptr));
    EXPECT_EQ(hostile, db->queryText("SELECT MasterPoolName FROM MMMasterPool WHERE MasterPoolId = 2"));
    EXPECT_EQ(0, facade.setDescription(2, "50% of 'all'", nullptr));
    EXPECT_EQ("50% of 'all'", db->queryText("SELECT Descript FROM MMMasterPool WHERE MasterPoolId = 2"));
    // Pool 3 keeps its name, so each update touches only the pool it names.
    EXPECT_EQ("third", db->queryText("SELECT MasterPoolName FROM MMMasterPool WHERE MasterPoolId = 3"));

    // On the caller's transaction: rolled back with it.
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Both writes run on the caller's transaction; the rollback undoes them, so pool 3's name
        // and description read as before.
        EXPECT_EQ(0, facade.setMasterpoolName(3, "renamed", &tran));
        EXPECT_EQ(0, facade.setDescription(3, "described", &tran));
        tran.rollbackTran();
    }
    EXPECT_EQ("third", db->queryText("SELECT MasterPoolName FROM MMMasterPool WHERE MasterPoolId = 3"));
    EXPECT_EQ("", db->queryText("SELECT Descript FROM MMMasterPool WHERE MasterPoolId = 3"));
}

TEST_F(MasterPoolTest, RenameAndDescribeRefusals)
{
    addThreePools();
    // 257 bytes is refused with 103; 256 bytes is accepted below.
    const std::string tooLong(257, 'n');
    struct Case {
        const char* what;
        bool rename;
        int id;
        const char* text;
        int code;
        int dbError;
    } cases[] = {
        {"null name", true, 1, nullptr, 103, 0},
        {"name of 257 bytes", true, 1, tooLong.c_str(), 103, 0},
        {"null description", false, 1, nullptr, 103, 0},
        {"no such pool (name)", true, 99, "x", 259, 100},
        {"no such pool (description)", false, 99, "x", 259, 100},
    };
    // Refusals leave pool 1's stored 70-character name in place, which the check after the loop
    // reads back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBMasterPoolInfo fresh;
        const int rc =
            c.rename ? fresh.setMasterpoolName(c.id, c.text, nullptr) : fresh.setDescription(c.id, c.text, nullptr);
        EXPECT_EQ(-1, rc);
        EXPECT_EQ(c.code, fresh.getErrorCode());
    }
    EXPECT_EQ(kLongName, db->queryText("SELECT MasterPoolName FROM MMMasterPool WHERE MasterPoolId = 1"));
    const std::string longest(256, 'k');
    EXPECT_EQ(0, facade.setMasterpoolName(1, longest.c_str(), nullptr));
    EXPECT_EQ(longest, db->queryText("SELECT MasterPoolName FROM MMMasterPool WHERE MasterPoolId = 1"));
}

TEST_F(MasterPoolTest, ReadsFailOnEveryFault)
{
    // Builds the same small world again for each pass of the sweep: two pools of library 5, drive
    // pool 21 of ma1 in pool 1, two drives, and one reservation.
    auto fill = [&] {
        pools::PoolWorld w(*db);
        w.addMediaAgent(11, "ma1");
        w.addMasterPool(1, "one", 5, 2, 0);
        w.addMasterPool(2, "two", 5, 0, 0);
        w.addDrivePool(21, "dp21", 1, 1, -1, 11);
        w.addDrive(101, 1, 1, 0, 0);
        w.addDrive(102, 1, 1, 1, 0);
        w.reserveDrive(101, 1);
        // A drive controller row ties drive 101 to host 11 and drive pool 21.
        db->exec("INSERT INTO MMDriveController (DriveControllerId, HostId, DriveId, DrivePoolId) VALUES "
                 "(1, 11, 101, 21)");
    };
    // Each probe uses a fresh facade and hands its return value and facade to ZqReadSeen; the
    // response is released on every path.
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBMasterPoolInfo f;
        MMGetMasterDrivePoolInfoReq req;
        req.masterPoolId = 1;
        MMGetMasterDrivePoolInfoResp resp;
        const int rc = f.getMasterPoolInfo(req, resp);
        seen.take(rc, f);
        f.freeGetMasterDrivePoolInfoResp(resp);
        return seen;
    });
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBMasterPoolInfo f;
        MMGetMasterDrivePoolListReq req;
        req.libraryId = -1;
        MMGetMasterDrivePoolListResp resp;
        const int rc = f.getMasterPoolList(req, resp);
        seen.take(rc, f);
        // Whichever step fails, a positive count must come with an array, so the release never
        // meets a count without storage.
        EXPECT_FALSE(resp.numMasterPools > 0 && resp.masterPools == nullptr);
        EXPECT_TRUE(rc != 0 || resp.numMasterPools == 2u);
        f.freeGetMasterDrivePoolListResp(resp);
        return seen;
    });
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBMasterPoolInfo f;
        MMGetInfoForLDConfig70Resp listing;
        const int rc = f.getMasterPoolList70("('ma1')", listing);
        seen.take(rc, f);
        EXPECT_FALSE(listing.numMasterPools > 0 && listing.masterPoolList == nullptr);
        // When the listing succeeds, only pool 1 is returned, since it is the only pool with a
        // drive pool of ma1.
        EXPECT_TRUE(rc != 0 || listing.numMasterPools == 1u);
        ZQMMDBConfig().freeInfoForLDConfig(listing);
        return seen;
    });
}

} // namespace
