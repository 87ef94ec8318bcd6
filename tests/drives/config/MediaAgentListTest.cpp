// Media agent lists of the configuration facade: the listing's pair from the
// media agent procedure (always asked with the fixed text ""), and the plain
// list from the host, client and operating system tables; both with every
// statement and non-throwing allocation failing in turn.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetMediaAgentList.h"
#include "facades/ZQMMDBConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using Row = std::map<std::string, std::string>;

// Drives two ZQMMDBConfig calls against a test database: getMediaAgentList70 fills an
// MMGetInfoForLDConfig70Resp from the media agent procedure's rows, and getMediaAgentListEx builds
// a plain list from the host, client and operating system tables. The fixture seeds client and
// MMHost rows directly. When a test needs a shape the real body cannot give, it swaps the
// procedure's body for ZqProcRows rows. The fixture's resp is released in TearDown, and the
// looping test also releases it between rounds. The plain-list tests use their own facade and
// response and release them by hand.
class MediaAgentListTest : public ZqDbTest {
protected:
    void TearDown() override
    {
        // This also runs on a response the looping test has already released, and on the partly
        // filled array a failing call leaves behind.
        facade.freeInfoForLDConfig(resp);
        ZqDbTest::TearDown();
    }

    // Builds one canned procedure row. numItems goes into o_NumItems, which the facade takes as
    // the number of entries to allocate, whatever number of rows actually arrives. lit quotes the
    // name so it lands as an SQL text literal, while the id stays a bare number.
    static Row agent(int clientId, int numItems)
    {
        return {{"o_ClientId", std::to_string(clientId)},
                {"o_clientName", ZqProcRows::lit("client" + std::to_string(clientId))},
                {"o_NumItems", std::to_string(numItems)}};
    }

    // A client and its media agent host row.
    void addAgent(int clientId, const char* name, const char* netHostName, int os, int type, int softState, int enabled,
                  int offlineReason, int attribute)
    {
        // The client row carries the name, network host name and operating system id that the
        // listing reports for this agent.
        db->insert("APP_Client",
                   {{"id", std::to_string(clientId)},
                    {"name", ZqTestDatabase::lit(name)},
                    {"net_hostname", ZqTestDatabase::lit(netHostName)},
                    {"simOperatingSystemId", std::to_string(os)}});
        // The MMHost row is what makes the client a media agent; a client with no such row is not
        // listed.
        db->insert("MMHost",
                   {{"ClientId", std::to_string(clientId)},
                    {"MmHostType", std::to_string(type)},
                    {"MmHostSoftState", std::to_string(softState)},
                    {"MmHostEnabled", std::to_string(enabled)},
                    {"OfflineReason", std::to_string(offlineReason)},
                    {"Attribute", std::to_string(attribute)}});
    }

    // Seeds a host for the plain list with raw SQL: client name cN, host name maN.example, soft
    // state 2, enabled 1 and offline reason 9. Attribute is not set, and the plain list then
    // reports attribute 0.
    void addHost(int clientId, int os, int type)
    {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId) VALUES (" +
                 std::to_string(clientId) + ", 'c" + std::to_string(clientId) + "', 'ma" + std::to_string(clientId) +
                 ".example', " + std::to_string(os) + ")");
        db->exec("INSERT INTO MMHost (ClientId, MmHostType, MmHostSoftState, MmHostEnabled, OfflineReason) VALUES (" +
                 std::to_string(clientId) + ", " + std::to_string(type) + ", 2, 1, 9)");
    }

    // Canned rows in place of the procedure's body, for the shapes a real
    // body cannot give (a count that disagrees with the rows, a failing row).
    ZqProcRows& cannedRows()
    {
        // Created on first use, so tests that only seed tables keep the procedure's real body.
        // Later calls return the same object, so added rows accumulate until the zqfx_ table is
        // cleared.
        if (!rows)
            rows = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetMediaAgentList_t*>(nullptr)),
                                                "MMConfigGetMediaAgentList");
        return *rows;
    }

    // Stays empty until cannedRows is first called.
    std::unique_ptr<ZqProcRows> rows;
    // Collects log lines for the log.contains checks on failure messages.
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBConfig facade;
    // Listing response shared by the tests and released in TearDown.
    MMGetInfoForLDConfig70Resp resp;
};

TEST_F(MediaAgentListTest, RowsFillTheEntriesInArrivalOrder)
{
    // Three media agents; the procedure lists them by network host name.
    addAgent(3, "client3", "ma3.example", -1, 2, 4, 1, 5, 64);
    // Host names sort ma3 < mb1 < mc2, so rows arrive as clients 3, 1, 2. Entry 0 being client 3
    // shows the array keeps the procedure's order, not the client ids' order.
    addAgent(1, "client1", "mb1.example", 12, 1, 0, 1, 0, 0);
    addAgent(2, "client2", "mc2.example", 12, 1, 0, 1, 0, 0);
    // Component 3's InstallDir property appears as installDir on client 3's entry.
    db->insert("APP_ClientProp", {{"componentNameId", "3"}, {"attrName", "'InstallDir'"}, {"attrVal", "'/opt/zq'"}});
    // Records each call of the procedure with its argument, so the call list can be compared next.
    zqSpyOnProcedure(*db, "MMConfigGetMediaAgentList");

    // The listing text "('ma1')" is handed in, but the recorded call shows "" as the argument.
    ASSERT_EQ(0, facade.getMediaAgentList70("('ma1')", resp));
    // The procedure is asked with "" whatever the listing hands in.
    EXPECT_EQ(std::vector<std::string> {"MMConfigGetMediaAgentList|\"\""}, zqProcCalls(*db));
    ASSERT_EQ(3u, resp.numMediaAgents);
    const MMMediaAgentInfoExStruct70& e = resp.mediaAgentList[0];
    EXPECT_EQ(64, e.attribute);
    EXPECT_STREQ("ma3.example", e.netHostName);
    EXPECT_STREQ("client3", e.clientName);
    EXPECT_EQ(2, e.hostType);
    EXPECT_EQ(4, e.softState);
    EXPECT_EQ(1, e.enabled);
    EXPECT_EQ(5, e.offlineReason);
    EXPECT_EQ(3, e.clientId);
    EXPECT_EQ(-1LL, e.simOsId);
    EXPECT_STREQ("/opt/zq", e.installDir);
    EXPECT_EQ(1, resp.mediaAgentList[1].clientId);
    EXPECT_EQ(2, resp.mediaAgentList[2].clientId);
}

TEST_F(MediaAgentListTest, NoRowLeavesThePairAlone)
{
    // A client that is no media agent is not listed.
    db->insert("APP_Client", {{"id", "4"}, {"name", "'c4'"}, {"net_hostname", "'c4.example'"}});
    // With no row the call still succeeds and leaves count 0 and a null array; it does not
    // allocate an empty one.
    EXPECT_EQ(0, facade.getMediaAgentList70("()", resp));
    EXPECT_EQ(0u, resp.numMediaAgents);
    EXPECT_EQ(nullptr, resp.mediaAgentList);
}

TEST_F(MediaAgentListTest, ArrayNeverTakesMoreRowsThanAnnounced)
{
    struct Case {
        int announced;
        int rows;
        unsigned expected;
    };
    // {2,4,2}: two entries are kept from four rows. {0,2,0} and {-1,2,0}: a zero or negative count
    // allocates nothing and drops the rows. {3,1,3}: three entries are allocated though only one
    // row arrived, so the id check stops at the rows that came.
    for (const Case c : {Case {2, 4, 2}, Case {0, 2, 0}, Case {-1, 2, 0}, Case {3, 1, 3}}) {
        SCOPED_TRACE(c.announced);
        // Called before the DELETE so the canned table exists in the first round; the DELETE then
        // clears the previous round's rows.
        cannedRows();
        db->exec("DELETE FROM zqfx_MMConfigGetMediaAgentList");
        for (int i = 0; i < c.rows; ++i)
            cannedRows().add(agent(10 + i, c.announced));
        ASSERT_EQ(0, facade.getMediaAgentList70("", resp));
        EXPECT_EQ(c.expected, resp.numMediaAgents);
        EXPECT_EQ(c.expected == 0, resp.mediaAgentList == nullptr);
        for (unsigned i = 0; i < c.expected && i < static_cast<unsigned>(c.rows); ++i)
            EXPECT_EQ(static_cast<int>(10 + i), resp.mediaAgentList[i].clientId);
        // Releases between rounds so each call starts from an empty pair.
        facade.freeInfoForLDConfig(resp);
    }
}

TEST_F(MediaAgentListTest, DatabaseErrorOnTheSecondRowGives262AndKeepsTheFirstEntry)
{
    // The row announces three entries. It fills entry 0, and the failing row then stops the read:
    // the call returns -1 with code 262, and the three-entry array stays in resp for TearDown.
    cannedRows().add(agent(7, 3));
    cannedRows().addFailingRow();
    EXPECT_EQ(-1, facade.getMediaAgentList70("", resp));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    ASSERT_EQ(3u, resp.numMediaAgents);
    ASSERT_NE(nullptr, resp.mediaAgentList);
    EXPECT_EQ(7, resp.mediaAgentList[0].clientId);
    EXPECT_EQ(0, resp.mediaAgentList[1].clientId);
    EXPECT_TRUE(log.contains("Retrieving Media Agents list failed. Error Code ["));
    EXPECT_EQ(0, resp.respHdr.errorCode); // the list does not write the header
}

TEST_F(MediaAgentListTest, PlainListHasEveryHostWithClientAndOperatingSystem)
{
    // Hosts 5 and 4 point at operating systems 12 and 13, whose ids come back in simOsId.
    db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (12, 'Unix'), (13, 'Windows')");
    addHost(5, 12, 1);
    addHost(4, 13, 3);
    // A facade of its own; this response is not covered by TearDown.
    ZQMMDBConfig config;
    MMGetMediaAgentListExReq req;
    MMGetMediaAgentListExResp r;
    ASSERT_EQ(0, config.getMediaAgentListEx(req, r));
    ASSERT_EQ(2u, r.numMediaAgents);
    EXPECT_EQ(4, r.mediaAgentList[0].clientId); // by client id
    EXPECT_STREQ("ma4.example", r.mediaAgentList[0].netHostName);
    EXPECT_EQ(3, r.mediaAgentList[0].hostType);
    EXPECT_EQ(2, r.mediaAgentList[0].softState);
    EXPECT_EQ(1, r.mediaAgentList[0].enabled);
    EXPECT_EQ(9, r.mediaAgentList[0].offlineReason);
    EXPECT_EQ(13, r.mediaAgentList[0].simOsId);
    EXPECT_EQ(0, r.mediaAgentList[0].attribute);
    EXPECT_EQ(5, r.mediaAgentList[1].clientId);
    EXPECT_EQ(12, r.mediaAgentList[1].simOsId);
    // A header text allocated with new[] checks that freeMediaAgentListEx also frees it and nulls
    // respHdr.errorString.
    r.respHdr.errorString = new char[2] {'x', '\0'};
    config.freeMediaAgentListEx(r);
    EXPECT_EQ(nullptr, r.mediaAgentList);
    EXPECT_EQ(0u, r.numMediaAgents);
    EXPECT_EQ(nullptr, r.respHdr.errorString);
    // A second release of the emptied response must be harmless.
    config.freeMediaAgentListEx(r);
}

TEST_F(MediaAgentListTest, PlainListWithoutHostsIsAnEmptyArray)
{
    ZQMMDBConfig config;
    MMGetMediaAgentListExReq req;
    MMGetMediaAgentListExResp r;
    ASSERT_EQ(0, config.getMediaAgentListEx(req, r));
    EXPECT_EQ(0u, r.numMediaAgents);
    // Unlike the listing pair, the plain list allocates an array even for zero hosts, so the
    // release must null it.
    EXPECT_NE(nullptr, r.mediaAgentList);
    config.freeMediaAgentListEx(r);
    EXPECT_EQ(nullptr, r.mediaAgentList);
}

TEST_F(MediaAgentListTest, PlainListStopsAtTheFirstFailingRead)
{
    db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (12, 'Unix')");
    addHost(1, 12, 1);
    addHost(2, 12, 1);
    db->exec("DELETE FROM APP_Client WHERE id = 2"); // the second host's client is gone
    ZQMMDBConfig config;
    MMGetMediaAgentListExReq req;
    MMGetMediaAgentListExResp r;
    // Host 2's client lookup fails, giving -1, code 259 and a message naming
    // MMMiscDB::getClientInfo. Entry 0 was filled before that, and the two-entry array stays
    // allocated.
    EXPECT_EQ(-1, config.getMediaAgentListEx(req, r));
    EXPECT_EQ(259, config.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(config.m_errorString, "MMMiscDB::getClientInfo"));
    EXPECT_TRUE(log.contains("Failed to get mediaAgent name for host 2."));
    ASSERT_EQ(2u, r.numMediaAgents);
    EXPECT_EQ(1, r.mediaAgentList[0].clientId);
    EXPECT_EQ(0, r.mediaAgentList[1].clientId);
    config.freeMediaAgentListEx(r);

    // The operating system read, and the host list itself, fail the same way.
    zqArmFault("FROM \"simOperatingSystem\"", 1, 10, "disk I/O error");
    ZQMMDBConfig second;
    EXPECT_EQ(-1, second.getMediaAgentListEx(req, r));
    EXPECT_NE(nullptr, std::strstr(second.m_errorString, "MMMiscDB::getSimInfo"));
    EXPECT_TRUE(log.contains("Failed to get Sim OS info for clinet 1."));
    second.freeMediaAgentListEx(r);
    // The MMHost read fails before any entry exists, so no array is allocated.
    zqArmFault("FROM \"MMHost\"", 1, 10, "disk I/O error");
    ZQMMDBConfig third;
    EXPECT_EQ(-1, third.getMediaAgentListEx(req, r));
    EXPECT_NE(nullptr, std::strstr(third.m_errorString, "MMHostDB::getList"));
    EXPECT_EQ(nullptr, r.mediaAgentList);
}

TEST_F(MediaAgentListTest, ListsFailOnEveryFault)
{
    auto fill = [&] {
        db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (1, 'Linux')");
        addAgent(11, "ma11", "ma11.example", 1, 1, 2, 1, 0, 0);
        addAgent(12, "ma12", "ma12.example", 1, 1, 2, 1, 0, 0);
    };
    // zqSweepRead reruns fill and the body with each read failing in turn. In every run a count
    // above zero must come with an array, and a success must list both agents.
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBConfig f;
        MMGetInfoForLDConfig70Resp listing;
        const int rc = f.getMediaAgentList70("", listing);
        seen.take(rc, f);
        EXPECT_FALSE(listing.numMediaAgents > 0 && listing.mediaAgentList == nullptr);
        EXPECT_TRUE(rc != 0 || listing.numMediaAgents == 2u);
        f.freeInfoForLDConfig(listing);
        return seen;
    });
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBConfig f;
        MMGetMediaAgentListExReq req;
        MMGetMediaAgentListExResp plain;
        const int rc = f.getMediaAgentListEx(req, plain);
        seen.take(rc, f);
        EXPECT_FALSE(plain.numMediaAgents > 0 && plain.mediaAgentList == nullptr);
        EXPECT_TRUE(rc != 0 || plain.numMediaAgents == 2u);
        f.freeMediaAgentListEx(plain);
        return seen;
    });
}

} // namespace
