// Drive controllers (ZQMMDBDcpInfo): the inputs of the controller procedure
// for each kind of request, the rows into entries, the empty answer 405 and
// the unknown host 897 from the procedure's body over real tables; other
// failure codes, a procedure without rows, counts that do not match the rows
// and the allocation failure (armed by the test) from procedure rows of the
// test's own; the reads of one controller and of a host's client id.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMS2GetDriveControllerlist.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDcpInfo.h"
#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Row = std::map<std::string, std::string>;

class DcpInfoTest : public ZqDbTest {
protected:
    // Canned rows in place of the procedure's body, for the shapes a real
    // body cannot give (rows followed by an error row, counts that disagree
    // with the rows, no row at all, a failing row).
    void useCannedRows()
    {
        rows = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMS2GetDriveControllerlist_t*>(nullptr)),
                                            "MMS2GetDriveControllerlist");
    }

    // The inputs of the last call: "text|a|b|c|d|e".
    std::string lastInputs() { return zqProcCalls(*db).back().substr(std::strlen("MMS2GetDriveControllerlist|")); }

    // A client and its media agent host.
    void addMediaAgent(int clientId, const std::string& name, const std::string& netHostName)
    {
        db->insert("APP_Client",
                   {{"id", std::to_string(clientId)},
                    {"name", ZqTestDatabase::lit(name)},
                    {"net_hostname", ZqTestDatabase::lit(netHostName)}});
        db->insert("MMHost", {{"ClientId", std::to_string(clientId)}});
    }
    // Controller number n of drive 6n on host 20n ("host<n>"), in the
    // tables.
    void addRealController(int n)
    {
        const std::string s = std::to_string(n);
        addMediaAgent(std::stoi("20" + s), "ma20" + s, "host" + s);
        db->insert("MMDriveController",
                   {{"DriveControllerId", "10" + s},
                    {"DriveControllerName", ZqTestDatabase::lit("dcp" + s)},
                    {"HostId", "20" + s},
                    {"SoftState", "3" + s},
                    {"IsActive", "1"},
                    {"DriveControllerType", "4" + s},
                    {"DriveAccessible", "1"},
                    {"DriveId", "6" + s},
                    {"DrivePoolId", "5" + s},
                    {"ScsiId", ZqTestDatabase::lit("0:0:" + s)},
                    {"AccessPath", ZqTestDatabase::lit("/dev/st" + s)}});
    }

    // Controller row number n of count.
    void addController(int n, int count)
    {
        const std::string s = std::to_string(n);
        rows->add({{"o_DCCount", std::to_string(count)},
                   {"o_DriveControllerId", "10" + s},
                   {"o_DCMMHostId", "20" + s},
                   {"o_DCClientId", "99"},
                   {"o_DCHostName", ZqProcRows::lit("host" + s)},
                   {"o_DCSoftState", "3" + s},
                   {"o_IsDCActive", "1"},
                   {"o_DCType", "4" + s},
                   {"o_DCName", ZqProcRows::lit("dcp" + s)},
                   {"o_DCSCSIId", ZqProcRows::lit("0:0:" + s)},
                   {"o_DriveAccessPath", ZqProcRows::lit("/dev/st" + s)},
                   {"o_DCEnabled", "1"},
                   {"o_DrivePoolId", "5" + s},
                   {"o_DriveId", "6" + s}});
    }

    std::unique_ptr<ZqProcRows> rows;
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBDcpInfo facade;
};

TEST_F(DcpInfoTest, RequestsBecomeTheProcedureInputs)
{
    struct Case {
        const char* hostName;
        int driveId;
        const char* inputs;
    };
    const Case cases[] = {
        {nullptr, 0, "|0|0|0|0|0"},
        {":ALLDRIVE:", 0, "|0|0|0|1|0"},
        {"ma1", 7, "('ma1')|7|0|0|0|0"},
        {"ma1", -5, "('ma1')|0|0|0|0|0"},
        // A quote inside the name is doubled: the name stays one name.
        {"o'neil') OR ('1'='1", 0, "('o''neil'') OR (''1''=''1')|0|0|0|0|0"},
    };
    addRealController(1);
    addMediaAgent(1, "ma1", "ma1.example");
    addMediaAgent(2, "o'neil') OR ('1'='1", "oneil.example");
    addMediaAgent(3, "a", "a.example");
    addMediaAgent(4, "b", "b.example");
    zqSpyOnProcedure(*db, "MMS2GetDriveControllerlist", 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        MMGetDcpListReq req;
        req.hostName = c.hostName;
        req.driveId = c.driveId;
        MMGetDcpListResp resp;
        EXPECT_EQ(0, facade.getDcpList(req, resp));
        EXPECT_EQ(c.inputs, lastInputs());
        facade.freeGetDcpListResp(resp);
    }

    // The listing: its text unchanged, the flag in the fourth place in mode 2.
    const std::pair<int, const char*> modes[] = {
        {1, "('a','b')|0|0|0|0|0"}, {0, "('a','b')|0|0|0|0|0"}, {2, "('a','b')|0|0|1|0|0"}};
    for (const auto& m : modes) {
        MMGetInfoForLDConfig70Resp resp;
        EXPECT_EQ(0, facade.getDcpList70("('a','b')", resp, m.first));
        EXPECT_EQ(m.second, lastInputs());
        delete[] resp.dcpList;
    }
}

TEST_F(DcpInfoTest, RowsFillTheEntriesInOrder)
{
    for (int n = 1; n <= 3; ++n)
        addRealController(n);
    MMGetDcpListReq req; // every host
    MMGetDcpListResp resp;
    ASSERT_EQ(0, facade.getDcpList(req, resp));
    ASSERT_EQ(3, resp.numDcps);
    EXPECT_EQ(3, resp.totalDcps);
    for (int i = 0; i < 3; ++i) {
        const std::string s = std::to_string(i + 1);
        const MMDcpInfo2& e = resp.dcpList[i];
        EXPECT_EQ(std::stoi("10" + s), e.dcpId);
        EXPECT_EQ(std::stoi("20" + s), e.hostId);
        EXPECT_EQ("host" + s, std::string(e.hostName));
        EXPECT_EQ(std::stoi("3" + s), e.softState);
        EXPECT_EQ(1, e.isActive);
        EXPECT_EQ(0, e.dcpReserved);
        EXPECT_EQ(std::stoi("4" + s), e.dcpType);
        EXPECT_EQ("dcp" + s, std::string(e.dcpName));
        EXPECT_EQ("0:0:" + s, std::string(e.scsiId));
        EXPECT_EQ("/dev/st" + s, std::string(e.accessPath));
        EXPECT_EQ(std::stoi("5" + s), e.drivePoolId);
        EXPECT_EQ(std::stoi("6" + s), e.driveId);
        EXPECT_EQ(0, e.dcpSpare);
    }
    facade.freeGetDcpListResp(resp);
    EXPECT_EQ(nullptr, resp.dcpList);
    EXPECT_EQ(0, resp.numDcps);
    facade.freeGetDcpListResp(resp); // harmless twice

    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getDcpList70("", listing, 2));
    ASSERT_EQ(3u, listing.numDcps);
    EXPECT_EQ(102, listing.dcpList[1].dcpId);
    EXPECT_EQ(202, listing.dcpList[1].hostId);
    EXPECT_STREQ("dcp2", listing.dcpList[1].dcpName);
    EXPECT_STREQ("/dev/st3", listing.dcpList[2].accessPath);
    EXPECT_EQ(63, listing.dcpList[2].driveId);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
}

// Which controllers the procedure's body selects: those of the named host
// (by client or network host name; every host without a name), of one drive
// (every drive for drive id 0 or the all-drives flag); a host the database
// does not know, or one without a network host name, is 897.
TEST_F(DcpInfoTest, ControllersOfAHostAndADrive)
{
    addMediaAgent(1, "ma1", "ma1.example");
    addMediaAgent(2, "ma2", "ma2.example");
    addMediaAgent(3, "ma3", "");
    const int controllers[][3] = {{11, 1, 61}, {12, 1, 62}, {13, 2, 61}}; // id, host, drive
    for (const auto& c : controllers)
        db->insert("MMDriveController",
                   {{"DriveControllerId", std::to_string(c[0])},
                    {"HostId", std::to_string(c[1])},
                    {"DriveId", std::to_string(c[2])}});
    struct Case {
        const char* hostName;
        int driveId;
        std::vector<int> ids; // empty: 405
        int result;
    };
    const Case cases[] = {
        {nullptr, 0, {11, 13, 12}, 0},
        {"ma1", 0, {11, 12}, 0},
        {"ma1.example", 0, {11, 12}, 0},
        {"ma1", 62, {12}, 0},
        {nullptr, 61, {11, 13}, 0},
        {":ALLDRIVE:", 61, {11, 13, 12}, 0},
        {"ma2", 62, {}, 0},
        {"nobody", 0, {}, -1},
        {"ma3", 0, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hostName ? c.hostName : "null") + " " + std::to_string(c.driveId));
        MMGetDcpListReq req;
        req.hostName = c.hostName;
        req.driveId = c.driveId;
        MMGetDcpListResp resp;
        ZQMMDBDcpInfo dcp;
        EXPECT_EQ(c.result, dcp.getDcpList(req, resp));
        std::vector<int> ids;
        for (int i = 0; i < resp.numDcps; ++i)
            ids.push_back(resp.dcpList[i].dcpId);
        EXPECT_EQ(c.ids, ids);
        EXPECT_EQ(c.result == 0 ? 0 : 897, dcp.getErrorCode());
        dcp.freeGetDcpListResp(resp);
    }

    // The listing: the named media agents, every one in mode 2.
    const std::pair<const char*, std::vector<int>> listings[] = {{"('ma2')", {13}}, {"('ma1','ma2')", {11, 13, 12}}};
    for (const auto& l : listings) {
        MMGetInfoForLDConfig70Resp listing;
        ASSERT_EQ(0, facade.getDcpList70(l.first, listing, 0));
        std::vector<int> ids;
        for (unsigned i = 0; i < listing.numDcps; ++i)
            ids.push_back(listing.dcpList[i].dcpId);
        EXPECT_EQ(l.second, ids);
        ZQMMDBConfig().freeInfoForLDConfig(listing);
    }
    MMGetInfoForLDConfig70Resp all;
    ASSERT_EQ(0, facade.getDcpList70("", all, 2));
    EXPECT_EQ(3u, all.numDcps);
    ZQMMDBConfig().freeInfoForLDConfig(all);
}

// Texts as long as their columns hold are cut to fit the entry's fields.
TEST_F(DcpInfoTest, TextsLongerThanTheirFieldsAreCut)
{
    addRealController(1);
    db->exec("UPDATE MMDriveController SET DriveControllerName = " + ZqTestDatabase::lit(std::string(255, 'n')) +
             ", ScsiId = " + ZqTestDatabase::lit(std::string(255, 's')) +
             ", AccessPath = " + ZqTestDatabase::lit(std::string(255, 'p')) + " WHERE DriveControllerId = 101");
    MMGetDcpListReq req;
    MMGetDcpListResp resp;
    ASSERT_EQ(0, facade.getDcpList(req, resp));
    ASSERT_EQ(1, resp.numDcps);
    EXPECT_EQ(std::string(143, 'n'), resp.dcpList[0].dcpName);
    EXPECT_EQ(std::string(31, 's'), resp.dcpList[0].scsiId);
    EXPECT_EQ(std::string(63, 'p'), resp.dcpList[0].accessPath);
    facade.freeGetDcpListResp(resp);

    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getDcpList70("", listing, 2));
    ASSERT_EQ(1u, listing.numDcps);
    EXPECT_EQ(std::string(143, 'n'), listing.dcpList[0].dcpName);
    EXPECT_EQ(std::string(31, 's'), listing.dcpList[0].scsiId);
    EXPECT_EQ(std::string(63, 'p'), listing.dcpList[0].accessPath);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
}

// Rows beyond the count of the first row, and a count of 0 or less, never
// write past the array.
TEST_F(DcpInfoTest, EntriesNeverTakeMoreThanTheArrayHolds)
{
    useCannedRows();
    addController(1, 2);
    addController(2, 2);
    addController(3, 2); // beyond the count
    MMGetDcpListReq req;
    MMGetDcpListResp resp;
    ASSERT_EQ(0, facade.getDcpList(req, resp));
    ASSERT_EQ(2, resp.numDcps);
    EXPECT_EQ(101, resp.dcpList[0].dcpId);
    EXPECT_EQ(102, resp.dcpList[1].dcpId);
    facade.freeGetDcpListResp(resp);

    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getDcpList70("", listing, 0));
    ASSERT_EQ(2u, listing.numDcps);
    EXPECT_EQ(102, listing.dcpList[1].dcpId);
    ZQMMDBConfig().freeInfoForLDConfig(listing);

    for (const char* count : {"0", "-4"}) {
        db->exec("DELETE FROM zqfx_MMS2GetDriveControllerlist");
        rows->add({{"o_DCCount", count}, {"o_DriveControllerId", "1"}});
        rows->add({{"o_DCCount", count}, {"o_DriveControllerId", "2"}});
        MMGetDcpListResp r;
        EXPECT_EQ(0, facade.getDcpList(req, r));
        EXPECT_EQ(0, r.numDcps);
        EXPECT_EQ(nullptr, r.dcpList);
        MMGetInfoForLDConfig70Resp l;
        EXPECT_EQ(0, facade.getDcpList70("", l, 0));
        EXPECT_EQ(0u, l.numDcps);
        EXPECT_EQ(nullptr, l.dcpList);
    }
}

// 405 is an empty list (what was read before it is dropped, not leaked);
// another code is a failure with that code and its text.
TEST_F(DcpInfoTest, ErrorRowsOfTheProcedure)
{
    // No controller at all: 405.
    MMGetDcpListReq req;
    MMGetDcpListResp resp;
    resp.numDcps = 9;
    resp.totalDcps = 9;
    EXPECT_EQ(0, facade.getDcpList(req, resp));
    EXPECT_EQ(0, resp.numDcps);
    EXPECT_EQ(0, resp.totalDcps);
    EXPECT_EQ(nullptr, resp.dcpList);
    MMGetInfoForLDConfig70Resp listing;
    listing.numDcps = 4;
    EXPECT_EQ(0, facade.getDcpList70("", listing, 1));
    EXPECT_EQ(0u, listing.numDcps);
    EXPECT_EQ(nullptr, listing.dcpList);

    // A named host the database does not know: 897.
    char expected[2048];
    ErrorTrans::getErrorString(897, expected, 2047, 0);
    ZQMMDBDcpInfo failing;
    EXPECT_EQ(-1, failing.getDcpList70("('ma1')", listing, 1));
    EXPECT_EQ(897, failing.getErrorCode());
    EXPECT_STREQ(expected, failing.m_errorString);
    EXPECT_FALSE(failing.m_bDBError);
    EXPECT_TRUE(log.contains("Retrieving drive controller list failed with error [897]"));

    // 405 after rows: the entries read before it are dropped, not leaked.
    useCannedRows();
    addController(1, 2);
    rows->add({{"o_ErrorCode", "405"}});
    EXPECT_EQ(0, facade.getDcpList(req, resp));
    EXPECT_EQ(nullptr, resp.dcpList); // sanitizer: the entries read were freed
    EXPECT_EQ(0, facade.getDcpList70("", listing, 1));
    EXPECT_EQ(nullptr, listing.dcpList);

    // Entries read before a failing row stay in the response for its release.
    db->exec("DELETE FROM zqfx_MMS2GetDriveControllerlist");
    addController(1, 2);
    rows->add({{"o_ErrorCode", "311"}});
    req.hostName = "ma9";
    ZQMMDBDcpInfo plain;
    EXPECT_EQ(-1, plain.getDcpList(req, resp));
    EXPECT_EQ(311, plain.getErrorCode());
    ErrorTrans::getErrorString(311, expected, 2047, 0);
    EXPECT_STREQ(expected, plain.m_errorString);
    ASSERT_EQ(2, resp.numDcps);
    EXPECT_EQ(101, resp.dcpList[0].dcpId);
    EXPECT_TRUE(log.contains("hostName [ma9], driveId [0]"));
    plain.freeGetDcpListResp(resp);
    EXPECT_EQ(nullptr, resp.dcpList);
}

TEST_F(DcpInfoTest, ProcedureWithoutRowsOrFailingToRun)
{
    useCannedRows();
    MMGetDcpListReq req;
    req.driveId = 4;
    MMGetDcpListResp resp;
    EXPECT_EQ(-1, facade.getDcpList(req, resp));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_TRUE(log.contains("hostname: [null], DriveId [4] - no row was returned"));

    // The listing: no row leaves the pair as it was.
    MMGetInfoForLDConfig70Resp listing;
    listing.numDcps = 0;
    ZQMMDBDcpInfo listFacade;
    EXPECT_EQ(0, listFacade.getDcpList70("", listing, 1));
    EXPECT_EQ(nullptr, listing.dcpList);

    // A database error: 262 for both; after a first row both fail and keep
    // the entries read for the release.
    zqArmFault("EXEC MMS2GetDriveControllerlist", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, listFacade.getDcpList70("", listing, 1));
    EXPECT_EQ(262, listFacade.getErrorCode());
    EXPECT_TRUE(log.contains("Error Code [10], Error String [disk I/O error]"));

    addController(1, 2);
    rows->addFailingRow();
    ZQMMDBDcpInfo plain;
    EXPECT_EQ(-1, plain.getDcpList(req, resp));
    EXPECT_EQ(262, plain.getErrorCode());
    EXPECT_TRUE(log.contains("Error String [integer overflow]  calling parameters: hostName [null], driveId [4]"));
    EXPECT_EQ(2, resp.numDcps);
    EXPECT_EQ(101, resp.dcpList[0].dcpId);
    plain.freeGetDcpListResp(resp);
    ZQMMDBDcpInfo listing2;
    EXPECT_EQ(-1, listing2.getDcpList70("", listing, 1));
    EXPECT_EQ(262, listing2.getErrorCode());
    ASSERT_EQ(2u, listing.numDcps);
    EXPECT_EQ(101, listing.dcpList[0].dcpId);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
}

// The entry array is the allocation that fails (armed one allocation after
// another until the list gives 104; the allocations before it are the
// statement's and the body's, which do without memory or fail otherwise).
TEST_F(DcpInfoTest, AllocationFailureIs104WithTheCriticalEvent)
{
    useCannedRows();
    rows->add({{"o_DCCount", "2"}, {"o_DriveControllerId", "101"}});
    rows->add({{"o_DCCount", "2"}, {"o_DriveControllerId", "102"}});
    bool seen = false;
    for (int nth = 1; nth < 50 && !seen; ++nth) {
        events.clear();
        log.clear();
        ZQMMDBDcpInfo one;
        MMGetDcpListReq req;
        req.hostName = "ma1";
        MMGetDcpListResp resp;
        zqDbFailAllocation(nth);
        const int rc = one.getDcpList(req, resp);
        zqDbFailAllocation(0);
        seen = one.getErrorCode() == 104;
        if (seen) {
            EXPECT_EQ(-1, rc);
            EXPECT_TRUE(one.m_bDBError);
            EXPECT_EQ(0, resp.numDcps);
            EXPECT_EQ(nullptr, resp.dcpList);
            EXPECT_TRUE(log.contains("No memory available to store the 2 rows returned. Calling parameters "
                                     "Hostname: ma1, DriveId: 0"));
            ASSERT_EQ(1u, events.events().size());
            EXPECT_EQ(0x20000001u, static_cast<unsigned>(events.events()[0].eventId));
        }
        one.freeGetDcpListResp(resp);
    }
    EXPECT_TRUE(seen);

    seen = false;
    for (int nth = 1; nth < 50 && !seen; ++nth) {
        ZQMMDBDcpInfo listFacade;
        MMGetInfoForLDConfig70Resp listing;
        zqDbFailAllocation(nth);
        const int rc = listFacade.getDcpList70("", listing, 1);
        zqDbFailAllocation(0);
        seen = listFacade.getErrorCode() == 104;
        if (seen) {
            EXPECT_EQ(-1, rc);
            EXPECT_TRUE(listFacade.m_bDBError);
            EXPECT_EQ(0u, listing.numDcps);
            EXPECT_EQ(nullptr, listing.dcpList);
        }
        ZQMMDBConfig().freeInfoForLDConfig(listing);
    }
    EXPECT_TRUE(seen);
}

TEST_F(DcpInfoTest, ReleaseFreesTheArrayWhateverTheCount)
{
    MMGetDcpListResp resp;
    resp.respHdr.errorString = new char[4] {'e', 'r', 'r', '\0'};
    resp.dcpList = new MMDcpInfo2[2];
    resp.numDcps = 0;
    resp.totalDcps = 2;
    facade.freeGetDcpListResp(resp);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    EXPECT_EQ(nullptr, resp.dcpList);
    EXPECT_EQ(2, resp.totalDcps);
}

TEST_F(DcpInfoTest, OneControllerById)
{
    db->exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName, HostId, SoftState, IsActive, "
             "DriveControllerType, DriveId, DrivePoolId, ScsiId, AccessPath) "
             "VALUES (7, 'path7', 3, 2, 1, 5, 11, 12, '1:0:2:0', '/dev/nst0')");
    MMGetDcpInfo2Resp resp;
    std::strcpy(resp.dcpInfo.hostName, "kept");
    resp.dcpInfo.dcpReserved = 9;
    ASSERT_EQ(0, facade.getDcpInfo(7, resp));
    const MMDcpInfo2& e = resp.dcpInfo;
    EXPECT_EQ(7, e.dcpId);
    EXPECT_STREQ("path7", e.dcpName);
    EXPECT_EQ(3, e.hostId);
    EXPECT_EQ(2, e.softState);
    EXPECT_EQ(1, e.isActive);
    EXPECT_EQ(5, e.dcpType);
    EXPECT_EQ(0, e.dcpReserved);
    EXPECT_STREQ("1:0:2:0", e.scsiId);
    EXPECT_STREQ("/dev/nst0", e.accessPath);
    EXPECT_EQ(12, e.drivePoolId);
    EXPECT_EQ(11, e.driveId);
    EXPECT_STREQ("kept", e.hostName);

    MMGetDcpInfo2Resp other;
    other.dcpInfo.dcpId = 55;
    EXPECT_NE(0, facade.getDcpInfo(8, other));
    EXPECT_EQ(55, other.dcpInfo.dcpId);
    EXPECT_EQ(259, facade.getErrorCode()); // the table's code and text, no line
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(DcpInfoTest, HostIdFromHostName)
{
    db->exec("INSERT INTO APP_Client (id, name) VALUES (42, 'ma1')");
    db->exec("INSERT INTO MMHost (ClientId) VALUES (42)");
    int hostId = -1;
    char name[] = "ma1";
    EXPECT_EQ(0, facade.getHostIdFromHostName(name, hostId));
    EXPECT_EQ(42, hostId);

    hostId = -1;
    char missing[] = "nobody";
    EXPECT_NE(0, facade.getHostIdFromHostName(missing, hostId));
    EXPECT_EQ(-1, hostId);
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get Host Info for nobody, due to error 259"));

    EXPECT_NE(0, facade.getHostIdFromHostName(nullptr, hostId));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(-1, hostId);
}

} // namespace
