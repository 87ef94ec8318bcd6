// Drive pool lists of the drive pool facade: the configuration listing's
// pair, the fat list and the id and name lists over the pool selection, the
// procedure list of a library, the storage policy copies of a pool, and
// their releases.
#include "drives/drivepool/PoolWorld.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetDrivePoolList.h"
#include "Db/Proc/MMS2GetDrivePoolListForERLib.h"
#include "Db/Proc/MMS2getArchGrpNCopyListByDPId.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDrivePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tests the drive pool facade's list reads over a PoolWorld fixture. getDrivePoolFatList and both
// forms of getDrivePoolList select pools by library and media agent, with kSelections giving the
// expected ids in order. getDrivePoolListForER and getStoragePolicyCopyPair go through named
// procedures watched with zqSpyOnProcedure. getDrivePoolFatList70 fills a configuration listing
// pair released through ZQMMDBConfig. Failures come from zqArmFault on a query text, or from
// ZqProcRows canned rows that end in a failing row. text() shows a null pointer as "<null>", so a
// null text never compares equal to an empty one.
std::string text(const char* value) { return value != nullptr ? value : "<null>"; }

class DrivePoolListsTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp comes first, so the world is built on the database it prepared.
        ZqDbTest::SetUp();
        world = std::make_unique<pools::PoolWorld>(*db);
    }

    // Media agents ma20 and ma21; filer client 30 behind NDMP host 5; master
    // pool 1 in library 3, master pool 2 in library 4; drive pools 71 (ma20,
    // mp1), 72 (NDMP, ma20, mp1), 73 (ma21, mp2), 74 (ma20, mp2), 75 (ma20,
    // mp1, after the NDMP pool).
    void addWorld()
    {
        world->addMediaAgent(20, "ma20");
        world->addMediaAgent(21, "ma21");
        world->addClient(30, "filer", "filer.example");
        world->addNdmpHost(5, 30, "root", "stored-pw");
        world->addMasterPool(1, "mp1", 3, 4, 0);
        world->addMasterPool(2, "mp2", 4, 2, 0);
        world->addDrivePool(71, "pool71", 1, 1, -1, 20);
        world->addDrivePool(72, "nas72", 1, 3, -1, 20, 5);
        world->addDrivePool(73, "pool73", 2, 1, -1, 21);
        world->addDrivePool(74, "pool74", 2, 1, -1, 20);
        world->addDrivePool(75, "pool75", 1, 1, -1, 20);
    }

    // Collects ids in response order, so comparisons against kSelections check order as well as
    // membership.
    static std::vector<int> ids(const MMGetDrivePoolList3Resp& resp)
    {
        std::vector<int> out;
        for (int i = 0; i < resp.numDrivePools; ++i)
            out.push_back(resp.drivePoolList[i].drivePoolId);
        return out;
    }

    std::unique_ptr<pools::PoolWorld> world;
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBDrivePool facade;
};

// libraryId and clientName form the request; ids are the pools expected, in ascending id order.
struct Selection {
    int libraryId;
    const char* clientName;
    std::vector<int> ids;
};

// Library 0 and -1 both select any library, and an empty name selects any media agent. For
// example, library 3 with "ma20" gives the mp1 pools of ma20 (71, 72, 75). Library 4 with no name
// adds ma20's pool 74 to ma21's 73. Library 9 has no master pool and so gives no pools.
const Selection kSelections[] = {
    {3, "ma20", {71, 72, 75}},
    {3, "", {71, 72, 75}},
    {0, "ma20", {71, 72, 74, 75}},
    {-1, "MA20", {71, 72, 74, 75}}, // names compare as the database does
    {0, "", {71, 72, 73, 74, 75}},
    {4, "ma21", {73}},
    {4, "", {73, 74}},
    {9, "", {}},
};

// ---------------------------------------------------------------- fat list

TEST_F(DrivePoolListsTest, FatListSelectsAndDescribesEachPool)
{
    addWorld();
    for (const Selection& s : kSelections) {
        SCOPED_TRACE(std::to_string(s.libraryId) + "/" + s.clientName);
        MMGetDrivePoolList3Req req;
        req.libraryId = s.libraryId;
        zqstrcpy(req.clientName, s.clientName);
        MMGetDrivePoolList3Resp resp;
        // A nonzero code left in the header must be reset to 0 by a successful call.
        resp.respHdr.errorCode = 5; // cleared
        ASSERT_EQ(0, facade.getDrivePoolFatList(req, resp));
        EXPECT_EQ(0, resp.respHdr.errorCode);
        EXPECT_EQ(s.ids, ids(resp));
        for (int i = 0; i < resp.numDrivePools; ++i) {
            const MMDrivePoolFatInfo& e = resp.drivePoolList[i];
            SCOPED_TRACE(e.drivePoolId);
            const bool inMp1 = e.drivePoolId == 71 || e.drivePoolId == 72 || e.drivePoolId == 75;
            EXPECT_EQ(inMp1 ? 1 : 2, e.masterDrivePoolId);
            EXPECT_EQ(inMp1 ? 3 : 4, e.libraryId);
            // Every pool of the world carries copy manager controller 77.
            EXPECT_EQ(77, e.copyManagerCtrlId);
            EXPECT_EQ(e.drivePoolId == 73 ? "ma21.example" : "ma20.example", text(e.maHostName));
            // Only the NDMP pool 72 gets proxy texts: the host name of client 30 and the login and
            // password of NDMP host 5. Every other pool leaves all three null.
            if (e.drivePoolId == 72) {
                EXPECT_EQ("nas72", text(e.drivePoolName));
                EXPECT_EQ(3, e.drivePoolType);
                EXPECT_EQ("filer.example", text(e.proxyClientHost));
                EXPECT_EQ("root", text(e.proxyClientLogin));
                EXPECT_EQ("stored-pw", text(e.proxyClientPassword));
            } else {
                EXPECT_EQ("pool" + n(e.drivePoolId), text(e.drivePoolName));
                EXPECT_EQ(1, e.drivePoolType);
                EXPECT_EQ(nullptr, e.proxyClientHost);
                EXPECT_EQ(nullptr, e.proxyClientLogin);
                EXPECT_EQ(nullptr, e.proxyClientPassword);
            }
        }
        // The release nulls the array and zeroes the count, so repeating it frees nothing twice.
        facade.freeGetDrivePoolList3Resp(resp);
        EXPECT_EQ(nullptr, resp.drivePoolList);
        EXPECT_EQ(0, resp.numDrivePools);
        facade.freeGetDrivePoolList3Resp(resp); // harmless twice
    }
    // The proxy password is copied into the entry but must never appear in the log.
    EXPECT_FALSE(log.contains("stored-pw"));
}

// An NDMP pool whose host holds empty texts still gets owned proxy texts.
TEST_F(DrivePoolListsTest, FatListGivesAnNdmpPoolOwnedProxyTextsEvenWhenEmpty)
{
    world->addMediaAgent(20, "ma20");
    world->addClient(30, "filer", "");
    world->addNdmpHost(5, 30, "", "");
    world->addMasterPool(1, "mp1", 3, 4, 0);
    world->addDrivePool(72, "", 1, 3, -1, 20, 5);
    MMGetDrivePoolList3Req req;
    MMGetDrivePoolList3Resp resp;
    ASSERT_EQ(0, facade.getDrivePoolFatList(req, resp));
    ASSERT_EQ(1, resp.numDrivePools);
    const MMDrivePoolFatInfo& e = resp.drivePoolList[0];
    EXPECT_EQ("", text(e.drivePoolName));
    EXPECT_EQ("", text(e.proxyClientHost));
    EXPECT_EQ("", text(e.proxyClientLogin));
    EXPECT_EQ("", text(e.proxyClientPassword));
    facade.freeGetDrivePoolList3Resp(resp);
}

// Every failing lookup stops the whole list: -1 with the table's code and
// text and the line naming what failed; what was filled stays for the
// release, later entries zero.
TEST_F(DrivePoolListsTest, FatListStopsAtTheFirstFailingLookup)
{
    addWorld();
    // pattern and nth pick which query fails. client and libraryId form the request. filled and
    // count describe the array left after the failure, and line is the expected log substring.
    struct Case {
        const char* pattern;
        int nth;
        const char* client;
        int filled; // entries with their id set
        int count;  // numDrivePools after the failure
        const char* line;
        int libraryId = 0;
    } cases[] = {
        {"FROM \"MMHost\"", 1, "ma20", 0, 0, "Failed to get Host Info for host ma20 due to error 259"},
        {"FROM \"MMDrivePool\"", 1, "", 0, 0, "Failed to get DrivePool List due to error 259"},
        // The master pools, media agents, NDMP hosts and proxies are each read
        // once for the list: a failed read fails the first entry needing it.
        {"FROM \"MMMasterPool\"", 1, "", 1, 5, "Failed to Library Id for Drive Pool pool71 due to error 259"},
        {"FROM \"APP_Client\"", 1, "", 1, 5, "Failed to get APP_Client Info for Drive Pool pool71 due to error"},
        {"FROM \"MMNDMPHostInfo\"", 1, "", 2, 5, "Failed to retrive NDMP infofor DrivePool 72, NDMPHostId 5, due"},
        {"FROM \"APP_Client\"", 2, "", 2, 5, "Failed to get APP_Client Info for APP_Client 30 due to error"},
        // A library and a media agent: the media agent's record is read once, before any entry.
        {"FROM \"APP_Client\"", 1, "ma20", 0, 0, "Failed to get APP_Client Info for APP_Client 20 due to error", 3},
    };
    // Traced counts: the master pool read fails while filling entry 0 of the 5 allocated, so only
    // its id is set. NDMP host 5 and its proxy client 30 are first needed by pool 72 at index 1,
    // so entries 0 and 1 carry ids. With library 3 and ma20, client 20's record is read before any
    // entry, so no array is left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        zqDbClearFaults();
        log.clear();
        // The fault raises database code 5, but getErrorCode still reports the facade's own 259.
        zqArmFault(c.pattern, c.nth, 5, "database is locked");
        ZQMMDBDrivePool fresh;
        MMGetDrivePoolList3Req req;
        req.libraryId = c.libraryId;
        zqstrcpy(req.clientName, c.client);
        MMGetDrivePoolList3Resp resp;
        EXPECT_EQ(-1, fresh.getDrivePoolFatList(req, resp));
        EXPECT_EQ(259, fresh.getErrorCode());
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(c.count, resp.numDrivePools);
        for (int i = 0; i < resp.numDrivePools; ++i)
            EXPECT_EQ(i < c.filled, resp.drivePoolList[i].drivePoolId != 0) << i;
        // The first entry after the filled ones must be fully zero, so its name pointer is null.
        if (c.count > 0 && c.filled < c.count) {
            EXPECT_EQ(nullptr, resp.drivePoolList[c.filled].drivePoolName); // the later entries zero
        }
        fresh.freeGetDrivePoolList3Resp(resp); // everything freed (sanitizer)
        EXPECT_EQ(nullptr, resp.drivePoolList);
    }
}

// A row the list's reads do not hold is read for its entry alone: a missing
// NDMP host fails the list at the pool that names it, after the entries
// before it were filled.
TEST_F(DrivePoolListsTest, FatListFailsAtThePoolWhoseRowIsMissing)
{
    addWorld();
    world->addDrivePool(76, "nas76", 1, 3, -1, 20, 9);
    MMGetDrivePoolList3Req req;
    MMGetDrivePoolList3Resp resp;
    EXPECT_EQ(-1, facade.getDrivePoolFatList(req, resp));
    EXPECT_NE(0, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to retrive NDMP infofor DrivePool 76, NDMPHostId 9, due to error"));
    ASSERT_EQ(6, resp.numDrivePools);
    for (int i = 0; i < 6; ++i)
        EXPECT_NE(0, resp.drivePoolList[i].drivePoolId) << i;
    EXPECT_EQ("filer.example", text(resp.drivePoolList[1].proxyClientHost));
    facade.freeGetDrivePoolList3Resp(resp);
}

// ---------------------------------------------------------------- id and name lists

TEST_F(DrivePoolListsTest, RequestFormListsIdsAndNamesOfTheSameSelection)
{
    addWorld();
    for (const Selection& s : kSelections) {
        SCOPED_TRACE(std::to_string(s.libraryId) + "/" + s.clientName);
        MMGetDrivePoolList2Req req;
        req.libraryId = s.libraryId;
        zqstrcpy(req.clientName, s.clientName);
        MMGetDrivePoolList2Resp resp;
        // A count preset to -7 stays when the selection is empty, and the list stays null.
        resp.numDrivePools = -7; // left as set when nothing is found
        ASSERT_EQ(0, facade.getDrivePoolList(req, resp));
        if (s.ids.empty()) {
            EXPECT_EQ(-7, resp.numDrivePools);
            EXPECT_EQ(nullptr, resp.drivePoolList);
            continue;
        }
        ASSERT_EQ(static_cast<int>(s.ids.size()), resp.numDrivePools);
        for (std::size_t i = 0; i < s.ids.size(); ++i) {
            EXPECT_EQ(s.ids[i], resp.drivePoolList[i].drivePoolId);
            EXPECT_EQ(s.ids[i] == 72 ? std::string("nas72") : "pool" + n(s.ids[i]),
                      resp.drivePoolList[i].drivePoolName);
        }
        facade.freeGetDrivePoolList2Resp(resp);
        EXPECT_EQ(nullptr, resp.drivePoolList);
        // This release frees the array but leaves numDrivePools as it was.
        EXPECT_EQ(static_cast<int>(s.ids.size()), resp.numDrivePools); // the count stays
    }
}

TEST_F(DrivePoolListsTest, RequestFormHostLineHasTwoBlanksWhenALibraryIsGiven)
{
    addWorld();
    struct Case {
        int libraryId;
        const char* line;
    } cases[] = {{3, "Failed to get Host Info for  host nosuch due to error 259"},
                 {0, "Failed to get Host Info for host nosuch due to error 259"}};
    for (const Case& c : cases) {
        log.clear();
        MMGetDrivePoolList2Req req;
        req.libraryId = c.libraryId;
        zqstrcpy(req.clientName, "nosuch");
        MMGetDrivePoolList2Resp resp;
        ZQMMDBDrivePool fresh;
        EXPECT_EQ(-1, fresh.getDrivePoolList(req, resp));
        EXPECT_EQ(259, fresh.getErrorCode());
        EXPECT_TRUE(log.contains(c.line)) << c.libraryId;
        EXPECT_EQ(nullptr, resp.drivePoolList);
    }
}

// A client name that fills its whole field is read only up to the field.
TEST_F(DrivePoolListsTest, UnterminatedClientNameStaysInsideItsField)
{
    addWorld();
    MMGetDrivePoolList3Req req;
    // A name made of 'x' to the field's end matches no media agent, so the call ends in the host
    // lookup failure with 259.
    std::memset(req.clientName, 'x', sizeof req.clientName);
    MMGetDrivePoolList3Resp resp;
    EXPECT_EQ(-1, facade.getDrivePoolFatList(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    facade.freeGetDrivePoolList3Resp(resp);
}

// Arrays under a count of 0 are freed too (the leak checker watches).
TEST_F(DrivePoolListsTest, ReleasesFreeArraysWhateverTheirCount)
{
    // Besides the array, this release frees the header's errorString and nulls it.
    MMGetDrivePoolList2Resp list2;
    list2.drivePoolList = new MMDrivePoolInfo[2];
    list2.respHdr.errorString = new char[2] {'e', '\0'};
    facade.freeGetDrivePoolList2Resp(list2);
    EXPECT_EQ(nullptr, list2.drivePoolList);
    EXPECT_EQ(nullptr, list2.respHdr.errorString);

    MMGetDrivePoolList3Resp list3;
    // The per-entry texts of entry 1 are freed along with the array.
    list3.drivePoolList = new MMDrivePoolFatInfo[2];
    list3.drivePoolList[1].drivePoolName = new char[2] {'p', '\0'};
    list3.drivePoolList[1].proxyClientPassword = new char[2] {'s', '\0'};
    facade.freeGetDrivePoolList3Resp(list3);
    EXPECT_EQ(nullptr, list3.drivePoolList);
}

TEST_F(DrivePoolListsTest, ArgumentFormChoosesItsListByWhichIdsAreGiven)
{
    addWorld();
    struct Case {
        int clientId, libraryId;
        std::vector<int> ids;
    } cases[] = {
        {20, 3, {71, 72, 75}}, {20, 0, {71, 72, 74, 75}}, {0, 4, {73, 74}}, {-1, 3, {71, 72, 75}}, {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clientId) + "/" + std::to_string(c.libraryId));
        // A local array stands in for the output, so the empty case can show the pointer is left
        // unchanged.
        MMDrivePoolInfo untouched[1];
        MMDrivePoolInfo* list = untouched;
        int count = -1;
        ASSERT_EQ(0, facade.getDrivePoolList(c.clientId, c.libraryId, list, count));
        ASSERT_EQ(static_cast<int>(c.ids.size()), count);
        if (c.ids.empty()) {
            EXPECT_EQ(untouched, list); // not touched without pools
            continue;
        }
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(c.ids[static_cast<std::size_t>(i)], list[i].drivePoolId);
        // Releasing nulls the pointer, so the second release meets a null list and does nothing.
        facade.deleteDrivePoolListForER(list);
        EXPECT_EQ(nullptr, list);
        facade.deleteDrivePoolListForER(list);
    }

    // A failed pool query returns -1 with 259 and leaves the list pointer null.
    zqArmFault("FROM \"MMDrivePool\"", 1, 5, "database is locked");
    MMDrivePoolInfo* list = nullptr;
    int count = 0;
    EXPECT_EQ(-1, facade.getDrivePoolList(20, 3, list, count));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(nullptr, list);
    EXPECT_TRUE(log.contains("Failed to get DrivePool List due to error 259"));
}

// ---------------------------------------------------------------- procedure lists

TEST_F(DrivePoolListsTest, ProcedureListOfALibrary)
{
    // Library 3 has no drive pool; the two pools of library -4 (any id is
    // handed on) lie in its master pool 6.
    world->addMasterPool(6, "mp6", -4, 2, 0);
    // Both pools sit in master pool 6, whose library is -4.
    world->addDrivePool(71, "pool71", 6, 1, -1, 20);
    world->addDrivePool(72, std::string(1100, 'n'), 6, 1, -1, 20);
    zqSpyOnProcedure(*db, "MMS2GetDrivePoolListForERLib");
    MMDrivePoolInfo* list = nullptr;
    int count = 9;
    // No row resets count from 9 to 0 and leaves the list null.
    EXPECT_EQ(0, facade.getDrivePoolListForER(3, list, count)); // no row
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, count);

    ASSERT_EQ(0, facade.getDrivePoolListForER(-4, list, count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(71, list[0].drivePoolId);
    EXPECT_STREQ("pool71", list[0].drivePoolName);
    EXPECT_EQ(72, list[1].drivePoolId);
    EXPECT_EQ(std::string(1020, 'n'), list[1].drivePoolName);
    facade.deleteDrivePoolListForER(list);
    // Each call is recorded as procedure|argument in call order, showing that -4 reaches the
    // procedure unchanged.
    EXPECT_EQ((std::vector<std::string> {"MMS2GetDrivePoolListForERLib|3", "MMS2GetDrivePoolListForERLib|-4"}),
              zqProcCalls(*db));

    // A read error is reported, not passed off as a short list.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MMS2GetDrivePoolListForERLib_t*>(nullptr)),
                    "MMS2GetDrivePoolListForERLib");
    rows.add({{"DrivePoolId", "71"}, {"DrivePoolName", "'pool71'"}});
    rows.addFailingRow();
    EXPECT_EQ(-1, facade.getDrivePoolListForER(3, list, count));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, count);
}

TEST_F(DrivePoolListsTest, StoragePolicyCopiesOfAPool)
{
    // Copies 11 (of policy 1) and 12 (of policy 2, no name) write through
    // drive pool 71; copy 13 through another pool.
    db->insert("archGroup", {{"id", "1"}, {"name", "'sp one'"}});
    // Policy 2 has an empty name, which comes back as an empty groupName, not a null one.
    db->insert("archGroup", {{"id", "2"}, {"name", "''"}});
    db->insert("archGroupCopy", {{"id", "11"}, {"archGroupId", "1"}, {"name", "'primary'"}});
    // The doubled quote is SQL escaping; the copy name reads back as "it's".
    db->insert("archGroupCopy", {{"id", "12"}, {"archGroupId", "2"}, {"name", "'it''s'"}});
    db->insert("archGroupCopy", {{"id", "13"}, {"archGroupId", "2"}, {"name", "'other'"}});
    db->insert("MMDataPath", {{"copyId", "11"}, {"drivePoolId", "71"}, {"hostClientId", "20"}});
    db->insert("MMDataPath", {{"copyId", "12"}, {"drivePoolId", "71"}, {"hostClientId", "20"}});
    db->insert("MMDataPath", {{"copyId", "13"}, {"drivePoolId", "74"}, {"hostClientId", "20"}});
    zqSpyOnProcedure(*db, "MMS2getArchGrpNCopyListByDPId");

    MMStoragePolicyPair* pairs = nullptr;
    int count = 5;
    for (int id : {0, -3}) {
        EXPECT_EQ(0, facade.getStoragePolicyCopyPair(id, pairs, count));
        EXPECT_EQ(nullptr, pairs);
        EXPECT_EQ(0, count);
    }
    EXPECT_TRUE(zqProcCalls(*db).empty()); // the database is not asked

    // Copy 13 writes through pool 74, so pool 71 yields the two pairs for copies 11 and 12.
    ASSERT_EQ(0, facade.getStoragePolicyCopyPair(71, pairs, count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(1, pairs[0].groupId);
    EXPECT_EQ(11, pairs[0].copyId);
    EXPECT_STREQ("sp one", pairs[0].groupName);
    EXPECT_STREQ("primary", pairs[0].copyName);
    EXPECT_STREQ("", pairs[1].groupName);
    EXPECT_STREQ("it's", pairs[1].copyName);
    EXPECT_EQ(nullptr, pairs[1].gName);
    // deletePair nulls the array and zeroes the count; on a null array it does nothing.
    facade.deletePair(pairs, count);
    EXPECT_EQ(nullptr, pairs);
    EXPECT_EQ(0, count);
    facade.deletePair(pairs, count); // null: nothing

    // One good row, then a failing one: the result is -1 with 259 and m_bDBError, and the pairs
    // come back null with count 0 instead of one partial pair.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MMS2getArchGrpNCopyListByDPId_t*>(nullptr)),
                    "MMS2getArchGrpNCopyListByDPId");
    rows.add({{"groupId", "1"}, {"groupName", "'sp one'"}, {"copyId", "11"}, {"copyName", "'primary'"}});
    rows.addFailingRow();
    count = 3;
    EXPECT_EQ(-1, facade.getStoragePolicyCopyPair(71, pairs, count));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(nullptr, pairs);
    EXPECT_EQ(0, count);
}

// A pool list whose procedure fails leaves 259 with the list's text and the
// database's diagnostic after it, and the database-error flag; a busy
// database is marked busy.
TEST_F(DrivePoolListsTest, AFailedListReadCarriesTheDatabasesDiagnostic)
{
    using Read = std::function<int(ZQMMDBDrivePool&)>;
    // Wraps a read: it arms a fault on the procedure's EXEC text with the given code and text,
    // runs the read, and checks the database-error flag. For code 5 it also checks that getDBError
    // reports 5.
    auto failing = [](const char* procedure, int code, const char* text, Read read) {
        return [=](ZQMMDBDrivePool& f) {
            zqArmFault(procedure, 1, code, text);
            const int rc = read(f);
            EXPECT_TRUE(f.m_bDBError);
            if (code == 5) {
                EXPECT_EQ(5, f.getDBError());
            }
            return rc;
        };
    };
    // The listing is freed through ZQMMDBConfig even when the read failed, since a failed listing
    // can still hold entries.
    const Read listing = [](ZQMMDBDrivePool& f) {
        MMGetInfoForLDConfig70Resp r;
        const int rc = f.getDrivePoolFatList70("('ma20')", r);
        ZQMMDBConfig().freeInfoForLDConfig(r);
        return rc;
    };
    const Read ofLibrary = [](ZQMMDBDrivePool& f) {
        MMDrivePoolInfo* list = nullptr;
        int count = -1;
        const int rc = f.getDrivePoolListForER(3, list, count);
        EXPECT_EQ(nullptr, list);
        return rc;
    };
    const Read copies = [](ZQMMDBDrivePool& f) {
        MMStoragePolicyPair* pairs = nullptr;
        int count = -1;
        const int rc = f.getStoragePolicyCopyPair(71, pairs, count);
        EXPECT_EQ(nullptr, pairs);
        return rc;
    };
    const char* io = "disk I/O error (injected)";
    // Each entry gives a label, the read, the expected return -1, the code 259 and the expected
    // text. The I/O error cases expect the list's own text followed by the injected diagnostic.
    zqExpectOwnFailures<ZQMMDBDrivePool>(
        {
            {"listing pair", failing("EXEC MMConfigGetDrivePoolList", 10, io, listing), -1, 259,
             "Retrieving the drive pool list failed: disk I/O error (injected)"},
            {"pools of a library", failing("EXEC MMS2GetDrivePoolListForERLib", 10, io, ofLibrary), -1, 259,
             "Retrieving the drive pools of the library failed: disk I/O error (injected)"},
            {"copies of a pool", failing("EXEC MMS2getArchGrpNCopyListByDPId", 10, io, copies), -1, 259,
             "Retrieving the storage policy copies of the drive pool failed: disk I/O error (injected)"},
            {"listing pair, busy", failing("EXEC MMConfigGetDrivePoolList", 5, "database is locked", listing), -1, 259,
             "database is locked"},
            {"pools of a library, busy",
             failing("EXEC MMS2GetDrivePoolListForERLib", 5, "database is locked", ofLibrary), -1, 259,
             "database is locked"},
            {"copies of a pool, busy", failing("EXEC MMS2getArchGrpNCopyListByDPId", 5, "database is locked", copies),
             -1, 259, "database is locked"},
        },
        db.get());
}

// ---------------------------------------------------------------- configuration listing

class DrivePoolListingTest : public DrivePoolListsTest {
protected:
    // Canned rows in place of the procedure's body, for the shapes a real
    // body cannot give (a count that disagrees with the rows, a failing row).
    void useCannedRows()
    {
        // The canned rows are laid out as MMConfigGetDrivePoolList_t rows, with the o_ column
        // names the listing tests add.
        rows = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetDrivePoolList_t*>(nullptr)),
                                            "MMConfigGetDrivePoolList");
    }
    // resp is freed here, so tests may leave it filled, including after a failed read.
    void TearDown() override
    {
        ZQMMDBConfig().freeInfoForLDConfig(resp);
        DrivePoolListsTest::TearDown();
    }

    std::unique_ptr<ZqProcRows> rows;
    MMGetInfoForLDConfig70Resp resp;
};

TEST_F(DrivePoolListingTest, RowsBecomeEntriesWithOwnedTexts)
{
    // ma20's NDMP pool 72 in master pool 1 (library 3), behind NDMP host 5
    // of the filer; its pool 71 without a name in master pool 2 (library 4);
    // ma21's pool 73 is not listed.
    world->addMediaAgent(20, "ma20");
    world->addMediaAgent(21, "ma21");
    world->addClient(30, "filer", "filer.example");
    world->addNdmpHost(5, 30, "root", "stored-pw");
    world->addMasterPool(1, "mp1", 3, 4, 0);
    world->addMasterPool(2, "mp2", 4, 2, 0);
    // Inserted directly so the pool carries cost category 8 and copy manager controller 77
    // alongside its NDMP host.
    db->insert("MMDrivePool",
               {{"drivePoolId", "72"},
                {"drivePoolName", "'nas72'"},
                {"masterPoolId", "1"},
                {"drivePoolType", "3"},
                {"copyManagerCtrlId", "77"},
                {"clientId", "20"},
                {"ndmpHostId", "5"},
                {"costCategoryId", "8"}});
    world->addDrivePool(71, "", 2, 1, -1, 20);
    world->addDrivePool(73, "pool73", 2, 1, -1, 21);
    zqSpyOnProcedure(*db, "MMConfigGetDrivePoolList");
    // The argument text is handed to the procedure verbatim, as the recorded call shows.
    ASSERT_EQ(0, facade.getDrivePoolFatList70("('ma20')", resp));
    EXPECT_EQ(std::vector<std::string> {"MMConfigGetDrivePoolList|('ma20')"}, zqProcCalls(*db));
    ASSERT_EQ(2u, resp.numDrivePools);
    const MMDrivePoolFatInfo70& a = resp.drivePoolList[0];
    EXPECT_EQ(72, a.drivePoolId);
    EXPECT_EQ("nas72", text(a.drivePoolName));
    EXPECT_EQ(20, a.maClientId);
    EXPECT_EQ(3, a.libraryId);
    EXPECT_EQ(3, a.drivePoolType);
    EXPECT_EQ(1, a.masterDrivePoolId);
    EXPECT_EQ("filer.example", text(a.proxyClientHost));
    EXPECT_EQ("root", text(a.proxyClientLogin));
    EXPECT_EQ("stored-pw", text(a.proxyClientPassword));
    EXPECT_EQ(77, a.copyManagerCtrlId);
    EXPECT_EQ(8, a.costCategory.costCategoryId);
    // Only the cost category id is filled; its first text stays null.
    EXPECT_EQ(nullptr, a.costCategory.categoryText1);
    const MMDrivePoolFatInfo70& b = resp.drivePoolList[1];
    EXPECT_EQ("", text(b.drivePoolName)); // an empty name is still an owned text
    // Pool 71 has no NDMP host, so its proxy texts stay null.
    EXPECT_EQ(nullptr, b.proxyClientHost);
    EXPECT_EQ(nullptr, b.proxyClientLogin);
    EXPECT_EQ(nullptr, b.proxyClientPassword);
    EXPECT_FALSE(log.contains("stored-pw"));
}

// The array never takes more entries than the first row announced.
TEST_F(DrivePoolListingTest, ArrayIsSizedByTheFirstRow)
{
    struct Case {
        std::vector<int> announced;
        unsigned entries;
    } cases[] = {{{1, 1, 1}, 1}, {{2, 7, 7}, 2}, {{0, 3}, 0}, {{-2}, 0}};
    useCannedRows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.announced.front());
        // Empties the canned table so each case sees only its own rows.
        db->exec("DELETE FROM zqfx_MMConfigGetDrivePoolList");
        int id = 1;
        for (int count : c.announced)
            rows->add({{"o_llDrivePoolId", n(id++)},
                       {"o_sDrivePoolName", "'p'"},
                       {"o_sProxyClientPassword", "'pw'"},
                       {"o_NumItems", n(count)}});
        MMGetInfoForLDConfig70Resp r;
        EXPECT_EQ(0, facade.getDrivePoolFatList70("()", r));
        EXPECT_EQ(c.entries, r.numDrivePools);
        EXPECT_EQ(c.entries == 0, r.drivePoolList == nullptr);
        for (unsigned i = 0; i < c.entries; ++i)
            EXPECT_EQ(static_cast<int>(i + 1), r.drivePoolList[i].drivePoolId);
        // Texts of rows beyond the announced count must be freed as well, which the sanitizer
        // watches.
        ZQMMDBConfig().freeInfoForLDConfig(r); // texts of dropped rows never leak (sanitizer)
    }
}

TEST_F(DrivePoolListingTest, NoRowLeavesThePairAsTheListingSetIt)
{
    // The preset array is left to TearDown to free, since the call must not replace it.
    MMDrivePoolFatInfo70* preset = new MMDrivePoolFatInfo70[1];
    resp.drivePoolList = preset;
    resp.numDrivePools = 1;
    // An empty argument yields no row; the call returns 0 and keeps the preset pointer and count.
    EXPECT_EQ(0, facade.getDrivePoolFatList70("", resp));
    EXPECT_EQ(preset, resp.drivePoolList);
    EXPECT_EQ(1u, resp.numDrivePools);
}

TEST_F(DrivePoolListingTest, ReadErrorGives259AndKeepsTheEntriesRead)
{
    useCannedRows();
    // The first row announces 3 entries, so the array is sized 3 before the failing row arrives.
    rows->add({{"o_llDrivePoolId", "71"},
               {"o_sDrivePoolName", "'pool71'"},
               {"o_sProxyClientPassword", "'pw'"},
               {"o_NumItems", "3"}});
    rows->addFailingRow();
    EXPECT_EQ(-1, facade.getDrivePoolFatList70("('ma20')", resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_TRUE(log.contains("Retrieving DrivePool list failed. Error Code ["));
    // The three-entry array stays with entry 0 filled and entry 1 still zero; TearDown releases
    // it.
    ASSERT_EQ(3u, resp.numDrivePools);
    EXPECT_EQ("pool71", text(resp.drivePoolList[0].drivePoolName));
    EXPECT_EQ(nullptr, resp.drivePoolList[1].drivePoolName);
}

} // namespace
