// Copy managers and their controllers (ZQMMDBCopyManager): the plain lists
// over real tables (order, cut texts, empty table, a failing read, a client
// that cannot be read), their releases, and the two lists of the
// configuration listing (order and no row from the procedures' bodies over
// real tables; sizing by the first row and a failing row from procedure rows
// of the test's own); the four lists with each statement and non-throwing
// allocation failing in turn.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetCopyManagerCtrlList.h"
#include "Db/Proc/MMConfigGetCopyManagerList.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBCopyManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using Calls = std::vector<std::string>;

// Fixture for the plain lists: each test gets its own facade and sinks. The helpers build each row
// as SQL text, so names go into the statement exactly as given.
class CopyManagerTest : public ZqDbTest {
protected:
    // Every column the plain list copies gets a value. The id goes into the model, serial and WWN
    // texts, so id 2 gives model2, sn2 and wwn2, with type 3, limit 8 and concurrency 2, which the
    // first test checks field by field.
    void addCopyManager(int id, const std::string& name, const std::string& manufacturer)
    {
        db->exec("INSERT INTO MMCopyManager (copyManagerId, copyMgrName, manufacturer, model, firmwareRevision, "
                 "serialNumber, wwnNumber, copyManagerType, concurrencyLimit, currentConcurrency) VALUES (" +
                 std::to_string(id) + ", '" + name + "', '" + manufacturer + "', 'model" + std::to_string(id) +
                 "', 'fw', 'sn" + std::to_string(id) + "', 'wwn" + std::to_string(id) + "', 3, 8, 2)");
    }
    // The SCSI id and access path are built from the control id. For example, id 5 gives scsi5 and
    // /dev/cm5, which the controller test reads back.
    void addControl(int id, int clientId, int copyManagerId)
    {
        db->exec("INSERT INTO MMCopyManagerCtrl (copyMgrCtrlId, clientId, copyManagerId, scsiId, accessPath) VALUES (" +
                 std::to_string(id) + ", " + std::to_string(clientId) + ", " + std::to_string(copyManagerId) +
                 ", 'scsi" + std::to_string(id) + "', '/dev/cm" + std::to_string(id) + "')");
    }

    // The sinks are declared before the facade. Members are destroyed in reverse order, so the
    // facade goes first and the sinks outlive everything it logs.
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBCopyManager facade;
};

// Rows go in as 3, 1, 2 and come back as 1, 2, 3. A 256-character name comes back as 255
// characters and a 16-character manufacturer as 15, so each field keeps one byte for the
// terminator.
TEST_F(CopyManagerTest, PlainListHasEveryCopyManagerInIdOrderWithTextsCutToTheirFields)
{
    addCopyManager(3, "third", "m3");
    addCopyManager(1, std::string(256, 'n'), std::string(16, 'v')); // both fill their row fields
    addCopyManager(2, "second", "m2");
    MMGetCopyMgrListResp resp;
    ASSERT_EQ(0, facade.getCopyMgrList(resp));
    ASSERT_EQ(3, resp.numCopyMgrs);
    EXPECT_EQ(1, resp.copyMgrList[0].copyManagerId);
    EXPECT_EQ(std::string(255, 'n'), resp.copyMgrList[0].copyMgrName);
    EXPECT_EQ(std::string(15, 'v'), resp.copyMgrList[0].manufacturer);
    const MMCopyMgr& second = resp.copyMgrList[1];
    EXPECT_EQ(2, second.copyManagerId);
    EXPECT_STREQ("second", second.copyMgrName);
    EXPECT_STREQ("model2", second.model);
    EXPECT_STREQ("fw", second.firmwareRevision);
    EXPECT_STREQ("sn2", second.serialNumber);
    EXPECT_STREQ("wwn2", second.wwnNumber);
    EXPECT_EQ(3, second.copyManagerType);
    EXPECT_EQ(8, second.concurrencyLimit);
    EXPECT_EQ(2, second.currentConcurrency);
    EXPECT_EQ(3, resp.copyMgrList[2].copyManagerId);

    // The status text is allocated with new[], as the release expects. It must be freed and its
    // pointer cleared along with the array and count.
    resp.respHdr.errorString = new char[8] {"status"};
    facade.freeCopyMgrList(resp);
    EXPECT_EQ(nullptr, resp.copyMgrList);
    EXPECT_EQ(0, resp.numCopyMgrs);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    // On a null array only the status goes; the count is left.
    resp.numCopyMgrs = 4;
    // The second release runs with the array already null. Only the header text is freed, and the
    // count of 4 survives.
    resp.respHdr.errorString = new char[8] {"status"};
    facade.freeCopyMgrList(resp);
    EXPECT_EQ(4, resp.numCopyMgrs);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
}

// An empty table is an array of no entries, which the release frees.
TEST_F(CopyManagerTest, PlainListsOfEmptyTablesAreEmpty)
{
    // Even with no rows, both plain lists hand back a non-null zero-length array. The release
    // still has to free it and clear the pointer, and the error code stays 0.
    MMGetCopyMgrListResp managers;
    EXPECT_EQ(0, facade.getCopyMgrList(managers));
    EXPECT_EQ(0, managers.numCopyMgrs);
    EXPECT_NE(nullptr, managers.copyMgrList);
    facade.freeCopyMgrList(managers);
    EXPECT_EQ(nullptr, managers.copyMgrList);
    MMGetCopyMgrCtrlListResp controls;
    EXPECT_EQ(0, facade.getCopyMgrCtrlList(controls));
    EXPECT_EQ(0, controls.numCopyMgrCtrls);
    EXPECT_NE(nullptr, controls.copyMgrCtrlList);
    facade.freeCopyMgrCtrlList(controls);
    EXPECT_EQ(nullptr, controls.copyMgrCtrlList);
    EXPECT_EQ(0, facade.getErrorCode());
}

// A failed read of the copy manager table returns -1 and leaves code 259. The caller's count of 9
// is left untouched and no array is attached. The code number also appears in the log line.
TEST_F(CopyManagerTest, PlainListReadFailureLeavesTheResponseAndGivesTheTableError)
{
    addCopyManager(1, "one", "m");
    addControl(5, 501, 1);
    zqArmFault("FROM \"MMCopyManager\"", 1, 10, "disk I/O error");
    MMGetCopyMgrListResp managers;
    managers.numCopyMgrs = 9;
    EXPECT_EQ(-1, facade.getCopyMgrList(managers));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(9, managers.numCopyMgrs);
    EXPECT_EQ(nullptr, managers.copyMgrList);
    EXPECT_TRUE(log.contains("Failed to Get Copy Manager List, due to error 259"));

    // A fresh facade is used, so the 259 checked here comes from the controller table's read and
    // not from the earlier failure.
    zqArmFault("FROM \"MMCopyManagerCtrl\"", 1, 10, "disk I/O error");
    ZQMMDBCopyManager f;
    MMGetCopyMgrCtrlListResp controls;
    EXPECT_EQ(-1, f.getCopyMgrCtrlList(controls));
    EXPECT_EQ(259, f.getErrorCode());
    EXPECT_EQ(nullptr, controls.copyMgrCtrlList);
    EXPECT_TRUE(log.contains("Failed to Get Copy Manager Controller List, due to error 259"));
}

// Controller 6 points at client 777, which has no APP_Client row. The list still answers 0 with
// both entries, ordered 5 then 6 although they were inserted as 6 then 5. The unreadable host name
// is left empty, while code 259 and a log line stay in the facade.
TEST_F(CopyManagerTest, ControllerListGoesOnPastAClientThatCannotBeRead)
{
    db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (501, 'ma1', 'ma1.example')");
    addControl(6, 777, 2); // no such client
    addControl(5, 501, 1);
    MMGetCopyMgrCtrlListResp resp;
    ASSERT_EQ(0, facade.getCopyMgrCtrlList(resp));
    ASSERT_EQ(2, resp.numCopyMgrCtrls);
    const MMCopyMgrCtrl& first = resp.copyMgrCtrlList[0];
    EXPECT_EQ(5, first.copyMgrCtrlId);
    EXPECT_EQ(1, first.copyManagerId);
    EXPECT_EQ(501, first.clientId);
    EXPECT_STREQ("ma1.example", first.hostName);
    EXPECT_STREQ("/dev/cm5", first.accessPath);
    EXPECT_STREQ("scsi5", first.scsiId);
    const MMCopyMgrCtrl& second = resp.copyMgrCtrlList[1];
    EXPECT_EQ(6, second.copyMgrCtrlId);
    EXPECT_EQ(777, second.clientId);
    EXPECT_STREQ("", second.hostName);
    EXPECT_STREQ("scsi6", second.scsiId);
    EXPECT_EQ(259, facade.getErrorCode()); // the failed client read
    EXPECT_TRUE(log.contains("Failed to get Host Name for Id 777"));
    facade.freeCopyMgrCtrlList(resp);
    EXPECT_EQ(nullptr, resp.copyMgrCtrlList);
    EXPECT_EQ(0, resp.numCopyMgrCtrls);
    // A second release on the cleared response must be harmless.
    facade.freeCopyMgrCtrlList(resp);
}

// Fixture for the configuration listing's two lists, which share one response. TearDown releases
// that response, so every test, including one that stops at a failed assertion, frees what the
// lists attached.
class CopyManagerListingTest : public CopyManagerTest {
protected:
    // Canned rows in place of both procedures' bodies, for the shapes a real
    // body cannot give (counts that disagree with the rows, failing rows).
    void useCannedRows()
    {
        // The pointer is null, so only its static type reaches zqRowLayout. Both canned tables
        // stand in under the procedures' own names.
        managers = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetCopyManagerList_t*>(nullptr)),
                                                "MMConfigGetCopyManagerList");
        controls =
            std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetCopyManagerCtrlList_t*>(nullptr)),
                                         "MMConfigGetCopyManagerCtrlList");
    }
    void TearDown() override
    {
        // The response is released before the base TearDown runs.
        ZQMMDBConfig().freeInfoForLDConfig(resp);
        CopyManagerTest::TearDown();
    }
    // o_NumItems is the count a row announces. The 16-character manufacturer lets the listing's
    // cut to 15 be checked.
    void addManager(int id, const char* name, int numItems)
    {
        managers->add({{"o_CopyManagerId", std::to_string(id)},
                       {"o_CopyMgrName", ZqProcRows::lit(name)},
                       {"o_Manufacturer", ZqProcRows::lit(std::string(16, 'v'))},
                       {"o_WWNNumber", ZqProcRows::lit("wwn")},
                       {"o_CopyManagerType", "4"},
                       {"o_ConcurrencyLimit", "6"},
                       {"o_CurrentConcurrency", "1"},
                       {"o_NumItems", std::to_string(numItems)}});
    }
    // The 64-character access path is expected back as 63 characters.
    void addControl70(int id, int numItems)
    {
        controls->add({{"o_CopyManagerCtrlId", std::to_string(id)},
                       {"o_clientId", "501"},
                       {"o_CopyManagerId", "2"},
                       {"o_SCSIId", ZqProcRows::lit("s" + std::to_string(id))},
                       {"o_AccessPath", ZqProcRows::lit(std::string(64, 'p'))},
                       {"o_MANetHostName", ZqProcRows::lit("unused")},
                       {"o_NumItems", std::to_string(numItems)}});
    }

    // These are set only by useCannedRows. Tests that do not call it run the procedures' real
    // bodies over the tables.
    std::unique_ptr<ZqProcRows> managers, controls;
    MMGetInfoForLDConfig70Resp resp;
};

// Both lists get the same inList text, and the spy records each call as procedure|argument. The
// copy managers come back as A, B, C, which is name order and not id order (30, 10, 20). Only
// ma1's controls 7 and 8 appear, so ma2's control 9 is left out.
TEST_F(CopyManagerListingTest, RowsFillTheEntriesInArrivalOrder)
{
    // Copy managers A, B and C (listed by name); ma1 (client 501) has
    // controls 7 and 8 of copy manager 2, ma2 control 9.
    for (const auto& m : {std::make_pair(30, "A"), std::make_pair(10, "B"), std::make_pair(20, "C")})
        db->insert("MMCopyManager",
                   {{"copyManagerId", std::to_string(m.first)},
                    {"copyMgrName", ZqTestDatabase::lit(m.second)},
                    {"manufacturer", ZqTestDatabase::lit(std::string(16, 'v'))},
                    {"wwnNumber", "'wwn'"},
                    {"copyManagerType", "4"},
                    {"concurrencyLimit", "6"},
                    {"currentConcurrency", "1"}});
    db->insert("APP_Client", {{"id", "501"}, {"name", "'ma1'"}, {"net_hostname", "'ma1.example'"}});
    db->insert("APP_Client", {{"id", "502"}, {"name", "'ma2'"}, {"net_hostname", "'ma2.example'"}});
    for (const int id : {7, 8, 9})
        db->insert("MMCopyManagerCtrl",
                   {{"copyMgrCtrlId", std::to_string(id)},
                    {"clientId", id == 9 ? "502" : "501"},
                    {"copyManagerId", "2"},
                    {"scsiId", ZqTestDatabase::lit("s" + std::to_string(id))},
                    {"accessPath", ZqTestDatabase::lit(std::string(64, 'p'))}});
    zqSpyOnProcedure(*db, "MMConfigGetCopyManagerList");
    zqSpyOnProcedure(*db, "MMConfigGetCopyManagerCtrlList");
    ASSERT_EQ(0, facade.getCopyMgrList70("('ma1')", resp));
    ASSERT_EQ(0, facade.getCopyMgrCtrlList70("('ma1')", resp));
    EXPECT_EQ((Calls {"MMConfigGetCopyManagerList|('ma1')", "MMConfigGetCopyManagerCtrlList|('ma1')"}),
              zqProcCalls(*db));
    ASSERT_EQ(3u, resp.numCopyMgrs);
    EXPECT_STREQ("A", resp.copyMgrList[0].copyMgrName);
    EXPECT_STREQ("B", resp.copyMgrList[1].copyMgrName);
    EXPECT_STREQ("C", resp.copyMgrList[2].copyMgrName);
    const MMCopyMgr& a = resp.copyMgrList[0];
    EXPECT_EQ(30, a.copyManagerId);
    EXPECT_EQ(std::string(15, 'v'), a.manufacturer);
    EXPECT_STREQ("wwn", a.wwnNumber);
    EXPECT_EQ(4, a.copyManagerType);
    EXPECT_EQ(6, a.concurrencyLimit);
    EXPECT_EQ(1, a.currentConcurrency);
    ASSERT_EQ(2u, resp.numCopyMgrCtrls);
    const MMCopyMgrCtrl70& c = resp.copyMgrCtrlList[1];
    EXPECT_EQ(8, c.copyMgrCtrlId);
    EXPECT_EQ(2, c.copyManagerId);
    EXPECT_EQ(501, c.clientId);
    EXPECT_STREQ("s8", c.scsiId);
    EXPECT_EQ(std::string(63, 'p'), c.accessPath);
}

// With "()" no row comes back. Each list leaves its array pointer and count as the caller set
// them, and TearDown frees the kept arrays.
TEST_F(CopyManagerListingTest, NoRowLeavesThePairsAsTheyWere)
{
    MMCopyMgr* keptManagers = new MMCopyMgr[1];
    MMCopyMgrCtrl70* keptControls = new MMCopyMgrCtrl70[1];
    resp.copyMgrList = keptManagers;
    resp.numCopyMgrs = 1;
    resp.copyMgrCtrlList = keptControls;
    resp.numCopyMgrCtrls = 1;
    EXPECT_EQ(0, facade.getCopyMgrList70("()", resp));
    EXPECT_EQ(0, facade.getCopyMgrCtrlList70("()", resp));
    EXPECT_EQ(keptManagers, resp.copyMgrList);
    EXPECT_EQ(1u, resp.numCopyMgrs);
    EXPECT_EQ(keptControls, resp.copyMgrCtrlList);
    EXPECT_EQ(1u, resp.numCopyMgrCtrls);
}

// The first manager row announces 2, so the array holds 2 entries and the third row is dropped;
// the 5 on row B is ignored. The first control row announces 0, so the count is 0 and no array is
// attached, although two rows arrive.
TEST_F(CopyManagerListingTest, ArrayNeverTakesMoreRowsThanTheFirstRowAnnounced)
{
    useCannedRows();
    addManager(1, "A", 2);
    addManager(2, "B", 5); // only the first row's count counts
    addManager(3, "C", 2);
    addControl70(7, 0); // announces nothing
    addControl70(8, 1);
    ASSERT_EQ(0, facade.getCopyMgrList70("('ma1')", resp));
    ASSERT_EQ(2u, resp.numCopyMgrs);
    EXPECT_STREQ("B", resp.copyMgrList[1].copyMgrName);
    ASSERT_EQ(0, facade.getCopyMgrCtrlList70("('ma1')", resp));
    EXPECT_EQ(0u, resp.numCopyMgrCtrls);
    EXPECT_EQ(nullptr, resp.copyMgrCtrlList);
}

// After one good row the next row fails. The list returns -1 with code 259 and sets m_bDBError.
// The count stays at the 3 the first row announced, and entry 0 holds what was read. The
// controllers use a fresh facade, so their 259 is their own.
TEST_F(CopyManagerListingTest, FailingRowGives259AndKeepsTheEntriesRead)
{
    useCannedRows();
    addManager(1, "A", 3);
    managers->addFailingRow();
    addControl70(7, 2);
    controls->addFailingRow();
    EXPECT_EQ(-1, facade.getCopyMgrList70("('ma1')", resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_TRUE(log.contains("Retrieving Copy Manager list failed. Error Code ["));
    ASSERT_EQ(3u, resp.numCopyMgrs);
    EXPECT_STREQ("A", resp.copyMgrList[0].copyMgrName);

    ZQMMDBCopyManager f;
    EXPECT_EQ(-1, f.getCopyMgrCtrlList70("('ma1')", resp));
    EXPECT_EQ(259, f.getErrorCode());
    EXPECT_TRUE(f.m_bDBError);
    EXPECT_TRUE(log.contains("Retrieving Copy Manager Controllers list failed. Error Code ["));
    ASSERT_EQ(2u, resp.numCopyMgrCtrls);
    EXPECT_EQ(7, resp.copyMgrCtrlList[0].copyMgrCtrlId);
    // TearDown releases both pairs (sanitizer).
}

// Each sweep refills the tables with fill, then reruns the body with one statement or allocation
// failing at a time. Every run checks two things: a count is never above zero without an array,
// and a 0 answer means the full count of 2.
TEST_F(CopyManagerTest, ListsFailOnEveryFault)
{
    auto fill = [&] {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (501, 'ma1', 'ma1.example')");
        db->exec("INSERT INTO MMHost (ClientId) VALUES (501)");
        addCopyManager(1, "first", "m1");
        addCopyManager(2, "second", "m2");
        addControl(11, 501, 1);
        addControl(12, 501, 2);
    };
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBCopyManager f;
        MMGetCopyMgrListResp resp;
        const int rc = f.getCopyMgrList(resp);
        EXPECT_FALSE(resp.numCopyMgrs > 0 && resp.copyMgrList == nullptr);
        EXPECT_TRUE(rc != 0 || resp.numCopyMgrs == 2);
        f.freeCopyMgrList(resp);
        seen.take(rc, f);
        return seen;
    });
    // A controller's host name that could not be read is logged and left in
    // the holder; the list goes on and answers 0.
    ZqReadSweepOptions hostNameRead;
    // A failed APP_Client read does not need to fail the controller list. This predicate tells the
    // sweep which statements the list may go on past.
    hostNameRead.goesOnPast = [](const std::string& statement) {
        return statement.find("FROM \"APP_Client\"") != std::string::npos;
    };
    zqSweepRead(
        db, fill,
        [&] {
            ZqReadSeen seen;
            ZQMMDBCopyManager f;
            MMGetCopyMgrCtrlListResp ctrls;
            const int rc = f.getCopyMgrCtrlList(ctrls);
            EXPECT_FALSE(ctrls.numCopyMgrCtrls > 0 && ctrls.copyMgrCtrlList == nullptr);
            EXPECT_TRUE(rc != 0 || ctrls.numCopyMgrCtrls == 2);
            f.freeCopyMgrCtrlList(ctrls);
            seen.take(rc, f);
            return seen;
        },
        hostNameRead);
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBCopyManager f;
        MMGetInfoForLDConfig70Resp listing;
        // The controller listing runs only if the manager listing answered 0, so rc holds the
        // first failure. Both pairs are checked before the single release.
        int rc = f.getCopyMgrList70("('ma1')", listing);
        if (rc == 0)
            rc = f.getCopyMgrCtrlList70("('ma1')", listing);
        seen.take(rc, f);
        EXPECT_FALSE(listing.numCopyMgrs > 0 && listing.copyMgrList == nullptr);
        EXPECT_FALSE(listing.numCopyMgrCtrls > 0 && listing.copyMgrCtrlList == nullptr);
        EXPECT_TRUE(rc != 0 || (listing.numCopyMgrs == 2u && listing.numCopyMgrCtrls == 2u));
        ZQMMDBConfig().freeInfoForLDConfig(listing);
        return seen;
    });
}

} // namespace
