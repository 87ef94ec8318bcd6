// Media agent facade (ZQMMDBMediaAgent) over real tables: names, information
// with index access paths, library-server and online state, platform code,
// attribute bits, search server figures, and the deduplication question;
// the reads with each statement and non-throwing allocation failing in turn.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBLibInfo.h"
#include "facades/ZQMMDBMediaAgent.h"
#include "sys/ZqString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class MediaAgentTest : public ZqDbTest {
protected:
    ScopedTestSettings settings;
    RecordingLogSink log;
    // Members are built in declaration order, so ma is built after settings and log. A test that
    // changes a setting the facade reads when built must build its own facade afterwards, as the
    // information test does.
    ZQMMDBMediaAgent ma;

    // os and release default to 0. The network host name is name plus .example, which is what the
    // name list returns.
    void addClient(int id, const std::string& name, int os = 0, int release = 0)
    {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId, releaseId) VALUES (" + n(id) +
                 ", '" + name + "', '" + name + ".example', " + n(os) + ", " + n(release) + ")");
    }
    // Defaults give an online (soft state 1), enabled host of type 7 with attribute 0 and a
    // description.
    void addHost(int id, int soft = 1, int enabled = 1, int attribute = 0)
    {
        db->exec("INSERT INTO MMHost (ClientId, MmHostType, MmHostSoftState, MmHostEnabled, Attribute, Descript) "
                 "VALUES (" +
                 n(id) + ", 7, " + n(soft) + ", " + n(enabled) + ", " + n(attribute) + ", 'desc')");
    }
    void addMediaAgent(int id, const std::string& name, int os = 0, int release = 0)
    {
        addClient(id, name, os, release);
        addHost(id);
    }
    void addPlatformType(int client, int type)
    {
        db->exec("INSERT INTO APP_ClientPlatformType (deploymentId, clientId, platformType) VALUES (2, " + n(client) +
                 ", " + n(type) + ")");
    }
    void addLibrary(int id, int subType)
    {
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, LibrarySubType) VALUES (" + n(id) + ", 'lib" + n(id) +
                 "', " + n(subType) + ")");
    }
    // Each controller also gets a host info row with net host name server for the same client, so
    // the two rows always come together.
    void addController(int id, int library, int hostClient)
    {
        db->exec("INSERT INTO MMLibraryController (LibraryControllerId, LibraryControllerName, ClientId, LibraryId) "
                 "VALUES (" +
                 n(id) + ", 'lcp', " + n(hostClient) + ", " + n(library) + ")");
        db->exec("INSERT INTO MMLibraryHostInfo (LibraryControllerId, NetHostName, ClientId) VALUES (" + n(id) +
                 ", 'server', " + n(hostClient) + ")");
    }
};

// ---------------------------------------------------------------- names

TEST_F(MediaAgentTest, ListGivesHostNamesInClientIdOrderAndReleasesCleanly)
{
    // Agent 9 is added before 4, yet the list comes back with 4 first, so it is ordered by client
    // id, not by insertion. Client 5 has no host row and is left out.
    addMediaAgent(9, "nine");
    addMediaAgent(4, "four");
    addClient(5, "not-a-host");
    char** names = nullptr;
    int count = -1;
    ASSERT_EQ(0, ma.getMediaAgentList(names, count));
    ASSERT_EQ(2, count);
    // mediaAgentCount follows the live list: 2 while it is held, 0 after deleteList; deleteList
    // also accepts null.
    EXPECT_EQ(2, ma.mediaAgentCount);
    EXPECT_STREQ("four.example", names[0]);
    EXPECT_STREQ("nine.example", names[1]);
    ma.deleteList(names);
    EXPECT_EQ(0, ma.mediaAgentCount);
    ma.deleteList(nullptr);
}

TEST_F(MediaAgentTest, EmptyHostTableGivesEmptyArray)
{
    char** names = nullptr;
    int count = -1;
    ASSERT_EQ(0, ma.getMediaAgentList(names, count));
    EXPECT_EQ(0, count);
    // An empty host table still yields a non-null array with count 0, which deleteList must still
    // free.
    EXPECT_NE(nullptr, names);
    ma.deleteList(names);
}

TEST_F(MediaAgentTest, ListFailsWithACodeWhenAClientCannotBeRead)
{
    addMediaAgent(1, "one");
    addHost(2); // no client record
    // names is seeded with a non-null pointer value, so the check proves the failing call reset it
    // to null. count stays 0 and the error code is 259.
    char** names = reinterpret_cast<char**>(1);
    int count = 0;
    EXPECT_EQ(-1, ma.getMediaAgentList(names, count));
    EXPECT_EQ(nullptr, names);
    EXPECT_EQ(0, count); // no names: no count
    EXPECT_EQ(259, ma.getErrorCode());
}

// ---------------------------------------------------------------- information

TEST_F(MediaAgentTest, InfoByNameOrIdWithSelectorAndAccessPath)
{
    addMediaAgent(3, "ma3", 0, 12);
    addMediaAgent(4, "ma4", 0, 13);
    // Path 41 has priority 1 and path 40 priority 2. The response picks 41, even though its id is
    // higher and it was inserted second.
    db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, hostClientId, accessPath, userName, password, priority) "
             "VALUES (40, 3, '/idx/second', 'u2', 'p2', 2), (41, 3, '/idx/first', 'u1', 'dummy', 1)");

    // The local facade below is built after DebugLevel is set to 8 and hides the fixture's member,
    // which was built before the setting. The access path count line is then expected in the log.
    settings.set("DebugLevel", "8");
    ZQMMDBMediaAgent ma; // reads the debug level when built

    MMGetMedAgentInfoReq req;
    req.clientName = "MA3"; // names compare without regard to case
    req.clientId = 4;       // the name wins
    MMGetMedAgentInfoResp resp;
    ASSERT_EQ(0, ma.getMediaAgentInfo(req, resp));
    EXPECT_EQ(3, resp.hostClientId);
    EXPECT_EQ(3, resp.selectedClientId);
    // 7 matches the MmHostType that addHost writes; the two 1s match its default soft state and
    // enabled values.
    EXPECT_EQ(7, resp.infoWord1);
    EXPECT_EQ(1, resp.infoWord2);
    EXPECT_EQ(1, resp.infoWord3);
    EXPECT_STREQ("/idx/first", resp.idxCachePath);
    EXPECT_STREQ("u1", resp.idxUserName);
    EXPECT_STREQ("dummy", resp.idxPassword);
    EXPECT_EQ(41, resp.accessPathNumber);
    EXPECT_TRUE(log.contains("[2] Access Paths returned for the media Agent with Host ClientID: [3]."));
    // After freeing, the password reads as an empty string, and a second free is accepted.
    ma.freeGetMedAgentInfoResp(resp);
    EXPECT_STREQ("", resp.idxPassword);
    ma.freeGetMedAgentInfoResp(resp);

    MMGetMedAgentInfoReq byId;
    byId.clientId = 4;
    MMGetMedAgentInfoResp second;
    // A stale user name is put in first, so the check proves the call clears it when the host has
    // no index paths.
    zqstrcpy(second.idxUserName, "stale");
    ASSERT_EQ(0, ma.getMediaAgentInfo(byId, second));
    EXPECT_EQ(4, second.hostClientId);
    EXPECT_EQ(4, second.selectedClientId); // release 13 selects the client record's id
    EXPECT_STREQ("", second.idxUserName);
    EXPECT_EQ(0, second.accessPathNumber);
    EXPECT_TRUE(log.contains("There are no indexAccessPaths for Host Client Id [4]."));
}

TEST_F(MediaAgentTest, InfoRefusesNoNameAndNoIdAndReportsUnknownMediaAgent)
{
    MMGetMedAgentInfoReq req;
    MMGetMedAgentInfoResp resp;
    // No name and client id 0 is refused with 103 before anything is logged. An id with no host
    // gives 259 and a log line.
    req.clientId = 0;
    EXPECT_EQ(-1, ma.getMediaAgentInfo(req, resp));
    EXPECT_EQ(103, ma.getErrorCode());
    EXPECT_TRUE(log.lines().empty());

    req.clientId = 77;
    EXPECT_EQ(-1, ma.getMediaAgentInfo(req, resp));
    EXPECT_EQ(259, ma.getErrorCode());
    EXPECT_TRUE(log.contains("Error in getting Info for Media Agent "));
}

// ---------------------------------------------------------------- library server and online

TEST_F(MediaAgentTest, LibraryServerAndOnlineDecisions)
{
    // 1: no library server platform type -> neither, host not read (there is none)
    addClient(1, "plain");
    addPlatformType(1, 1);
    // 2: attribute bit 0x1000, offline
    addClient(2, "byattr");
    // Client 2 counts as a library server through the attribute alone, without any library or
    // controller.
    addHost(2, 0, 1, 0x1000);
    addPlatformType(2, 2);
    // 3: library of sub type 3 through a controller, online
    addClient(3, "bylib");
    addHost(3, 1, 1, 0);
    addPlatformType(3, 1);
    addPlatformType(3, 2);
    addLibrary(30, 3);
    addController(300, 30, 3);
    // 4: only a library of another sub type, soft state 1 but disabled
    addClient(4, "other");
    addHost(4, 1, 0, 0);
    addPlatformType(4, 6);
    addLibrary(40, 1);
    addController(400, 40, 4);

    struct Case {
        int client;
        bool ls;
        bool online;
    } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}, {4, false, false}};
    for (const Case& c : cases) {
        // Outputs start at the opposite of the expected answer, so outputs the call leaves
        // untouched fail the checks.
        bool ls = !c.ls;
        bool online = !c.online;
        ASSERT_EQ(0, ma.isLSMediaAgentAndOnline(c.client, ls, online)) << c.client;
        EXPECT_EQ(c.ls, ls) << c.client;
        EXPECT_EQ(c.online, online) << c.client;
    }
}

TEST_F(MediaAgentTest, LibraryServerQuestionFailsWhenAReadFails)
{
    addClient(3, "bylib");
    addHost(3);
    addPlatformType(3, 2);
    addLibrary(30, 3);
    addController(300, 30, 3);
    bool ls = true, online = true;

    // Each armed fault makes a statement naming that table fail. The call then returns -1 with
    // error 259, and both outputs, which started true, are reset to false.
    zqArmFault("MMLibraryHostInfo", 1, 5, "disk I/O error");
    EXPECT_EQ(-1, ma.isLSMediaAgentAndOnline(3, ls, online));
    EXPECT_FALSE(ls);
    EXPECT_FALSE(online);
    EXPECT_EQ(259, ma.getErrorCode());

    zqArmFault("APP_ClientPlatformType", 1, 5, "disk I/O error");
    EXPECT_EQ(-1, ma.isLSMediaAgentAndOnline(3, ls, online));
    EXPECT_EQ(259, ma.getErrorCode());

    // no host row for a library server client
    addClient(8, "nohost");
    // Client 8 has platform type 2 but no host row, so the call fails and the agent id is logged.
    addPlatformType(8, 2);
    EXPECT_EQ(-1, ma.isLSMediaAgentAndOnline(8, ls, online));
    EXPECT_TRUE(log.contains("Error in getting Info for Media Agent [8]"));
}

TEST_F(MediaAgentTest, LSLibrariesOfAHostAreUniqueSortedAndGoInFront)
{
    // Host 3 controls libraries 9 and 4 of sub type 3 (library 4 through two controllers) and
    // library 5 of sub type 1; controller 61 also puts library 9 under host 6.
    addLibrary(9, 3);
    addLibrary(4, 3);
    addLibrary(5, 1);
    addController(91, 9, 3);
    addController(41, 4, 3);
    addController(42, 4, 3);
    addController(51, 5, 3);
    addController(61, 9, 6); // another host
    ZQMMDBLibInfo libInfo;
    // Starting from {20}, the result {4, 9, 20} holds each sub type 3 library once, sorted, placed
    // before the entries already there. Library 5 and host 6's controller add nothing.
    std::vector<std::int32_t> ids {20};
    ASSERT_EQ(0, libInfo.getLSLibraryListForHost(3, ids));
    EXPECT_EQ((std::vector<std::int32_t> {4, 9, 20}), ids);

    std::vector<std::int32_t> none {7};
    // An unknown host succeeds and leaves the vector as given.
    ASSERT_EQ(0, libInfo.getLSLibraryListForHost(99, none));
    EXPECT_EQ((std::vector<std::int32_t> {7}), none);

    // With the library read failing, the vector is left as it was, the call returns -1 and the
    // error code is 259.
    zqArmFault("FROM \"MMLibrary\"", 1, 5, "disk I/O error");
    std::vector<std::int32_t> kept {1};
    EXPECT_EQ(-1, libInfo.getLSLibraryListForHost(3, kept));
    EXPECT_EQ((std::vector<std::int32_t> {1}), kept);
    EXPECT_EQ(259, libInfo.getErrorCode());
}

// ---------------------------------------------------------------- platform

TEST_F(MediaAgentTest, PlatformCodeFromOperatingSystemName)
{
    struct Case {
        const char* os;
        int code;
    } cases[] = {{"Unix", 5}, {"UNIX", 5}, {"netware", 10}, {"Windows", 3}, {"wINDOWS", 3}, {"Linux", 1}};
    int id = 1;
    for (const Case& c : cases) {
        // Case number id gets operating system id times 10, so agent 2 has system 20, named UNIX;
        // the lookup by the name ma2 after the loop therefore expects 5.
        db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (" + n(id * 10) + ", '" + c.os + "')");
        addMediaAgent(id, "ma" + n(id), id * 10);
        MMGetMediaAgentPlatformReq req;
        req.clientId = id;
        MMGetMediaAgentPlatformResp resp;
        ASSERT_EQ(0, ma.getMediaAgentPlatform(req, resp)) << c.os;
        EXPECT_EQ(id * 10, resp.simOsId);
        EXPECT_EQ(c.code, resp.platformCode) << c.os;
        ma.freeGetMediaAgentPlatformResp(resp);
        ++id;
    }
    MMGetMediaAgentPlatformReq byName;
    byName.clientName = "ma2";
    MMGetMediaAgentPlatformResp resp;
    ASSERT_EQ(0, ma.getMediaAgentPlatform(byName, resp));
    EXPECT_EQ(5, resp.platformCode);

    MMGetMediaAgentPlatformReq unknown;
    unknown.clientName = "nobody";
    // An unknown name fails with a log line naming it. A request with neither id nor name is
    // refused with 103.
    EXPECT_EQ(-1, ma.getMediaAgentPlatform(unknown, resp));
    EXPECT_TRUE(log.contains("Error in getting Info for Media Agent nobody.  "));
    MMGetMediaAgentPlatformReq nothing; // no id, no name: refused, no crash
    EXPECT_EQ(-1, ma.getMediaAgentPlatform(nothing, resp));
    EXPECT_EQ(103, ma.getErrorCode());
}

// ---------------------------------------------------------------- attribute

TEST_F(MediaAgentTest, AttributeByMaskKeepsBitsOutsideTheMask)
{
    addMediaAgent(3, "ma3");
    // Trace from 0x0F0F. Mask 0 changes nothing, and mask -1 takes all of 0x1234. Value 0x00F0
    // under mask 0x00FF gives (0x1234 & ~0xFF) | 0xF0 = 0x12F0. Value 0 under mask 0x1000 clears
    // that bit, turning 0x12F0 into 0x02F0.
    db->exec("UPDATE MMHost SET Attribute = 0x0F0F WHERE ClientId = 3");
    struct Case {
        int value, mask, expected;
    } cases[] = {{0x7777, 0, 0x0F0F}, {0x1234, -1, 0x1234}, {0x00F0, 0x00FF, 0x12F0}, {0, 0x1000, 0x02F0}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, ma.setMediaAgentAttributeByMask(3, c.value, c.mask));
        int attribute = 0;
        ASSERT_EQ(0, ma.getMediaAgentAttribute(3, attribute));
        EXPECT_EQ(c.expected, attribute) << std::hex << c.value << " " << c.mask;
    }
    int untouched = 55;
    // Agent 4 has no host. The read fails, leaves the output at 55 and logs the id, and the write
    // fails too.
    EXPECT_EQ(-1, ma.getMediaAgentAttribute(4, untouched));
    EXPECT_EQ(55, untouched);
    EXPECT_TRUE(log.contains("Error in getting Info for Media AgentId[4].  "));
    EXPECT_EQ(-1, ma.setMediaAgentAttributeByMask(4, 1, 1));

    // A failing update of MMHost gives -1, a log line and error 259.
    zqArmFault("UPDATE \"MMHost\"", 1, 5, "disk I/O error");
    EXPECT_EQ(-1, ma.setMediaAgentAttributeByMask(3, 1, 1));
    EXPECT_TRUE(log.contains("Error in set Attribute Info for Media AgentId[3].  "));
    EXPECT_EQ(259, ma.getErrorCode());
}

// ---------------------------------------------------------------- search server figures

TEST_F(MediaAgentTest, SearchServerFiguresOfEachVersionAreStoredAndReplaced)
{
    MMUpdateMASearchServerCoreInfoResp resp;
    MMUpdateMASearchServerCoreInfoReq v1;
    v1.key1 = 3;
    v1.key2 = 0;
    // The largest unsigned 64-bit value reads back from the table as -1, the same bits taken as
    // signed.
    v1.value1 = 18446744073709551615ull;
    v1.value5 = 5;
    ASSERT_EQ(0, ma.updateSearchServerCoreInfo(v1, resp));
    EXPECT_EQ("-1|5|0|3|0|0",
              db->queryText("SELECT value1 || '|' || value5 || '|' || value6 || '|' || value8 || '|' || "
                            "value9 || '|' || value10 FROM MASearchServerCoreInfo WHERE key1 = 3"));

    MMUpdateMASearchServerCoreInfoV3Req v3;
    v3.key1 = 3;
    v3.key2 = 0;
    v3.value1 = 1;
    v3.value6 = 6;
    v3.value7 = 7;
    v3.value8 = 8;
    v3.value9 = 9;
    v3.value10 = 10;
    // The V3 request with the same key1 3 replaces the row rather than adding one. One row
    // remains, and value5, set by the first request, now reads 0.
    ASSERT_EQ(0, ma.updateSearchServerCoreInfoV3(v3, resp));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM MASearchServerCoreInfo"));
    EXPECT_EQ("1|0|6|7|8|9|10",
              db->queryText("SELECT value1 || '|' || value5 || '|' || value6 || '|' || value7 || "
                            "'|' || value8 || '|' || value9 || '|' || value10 FROM "
                            "MASearchServerCoreInfo"));

    MMUpdateMASearchServerCoreInfoV2Req v2;
    v2.key1 = 0;
    v2.key2 = 4;
    v2.value8 = 2;
    // With key1 0 and key2 4, the V2 request stores a row that is found by key2.
    ASSERT_EQ(0, ma.updateSearchServerCoreInfoV2(v2, resp));
    EXPECT_EQ(2, db->queryInt("SELECT value8 FROM MASearchServerCoreInfo WHERE key2 = 4"));

    // Both keys 0: the request is refused with 103.
    v2.key2 = 0;
    EXPECT_EQ(-1, ma.updateSearchServerCoreInfoV2(v2, resp));
    EXPECT_EQ(103, ma.getErrorCode());

    // A failing statement on the table gives -1, error 259 and a log line; the shared response is
    // freed at the end.
    zqArmFault("MASearchServerCoreInfo", 1, 5, "disk I/O error");
    EXPECT_EQ(-1, ma.updateSearchServerCoreInfo(v1, resp));
    EXPECT_EQ(259, ma.getErrorCode());
    EXPECT_TRUE(log.contains("Error in updating for Media Agent Search Server Core Info"));
    ma.freeUpdateMASearchServerCoreInfoResp(resp);
}

// ---------------------------------------------------------------- deduplication database or mount path

TEST_F(MediaAgentTest, DDBOrMountPathQuestion)
{
    // 3 hosts a deduplication store, 5 a sub-store, 6 reaches a device that
    // holds a mount path, 4 none of these; 8 only reaches a device without one.
    for (int id : {3, 4, 5, 6, 8})
        addMediaAgent(id, "ma" + n(id));
    db->exec("INSERT INTO IdxSIDBStore (SIDBStoreId, ClientId) VALUES (1, 3)");
    db->exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, ClientId) VALUES (2, 1, 5)");
    db->exec("INSERT INTO MMDeviceController (deviceControllerId, clientId, deviceId) VALUES (1, 6, 40), (2, 8, 41)");
    // Mount path 12 sits on device 40 only, so client 6's controller counts and client 8's, on
    // device 41, does not.
    db->exec("INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceId) VALUES (12, 40)");
    struct Case {
        int id;
        int configured;
    } cases[] = {{3, 1}, {4, 0}, {5, 1}, {6, 1}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        int configured = -1;
        ASSERT_EQ(0, ma.isDDBOrMPConfiguredInBase(c.id, configured));
        EXPECT_EQ(c.configured, configured);
    }

    // A media agent the database does not know: its return code.
    int configured = 42;
    // For unknown agent 77, the routine's code 261 becomes the error code and is logged;
    // configured keeps 42 and the error string is filled.
    EXPECT_EQ(-1, ma.isDDBOrMPConfiguredInBase(77, configured));
    EXPECT_TRUE(log.contains("returned error code [261] for Media Agent Id [77]"));
    EXPECT_EQ(42, configured);
    EXPECT_EQ(261, ma.getErrorCode());
    EXPECT_NE('\0', ma.m_errorString[0]);
}

// Another return code, and no row at all: shapes of the test's own.
TEST_F(MediaAgentTest, DDBOrMountPathQuestionReturnCodeAndNoRow)
{
    // The routine is replaced by a query on its argument. A negative id returns code 7, id 3
    // reports configured, and id 99 returns no row at all.
    db->installRoutine("MMIsDDBOrMPConfiguredInBase",
                       "SELECT CASE WHEN ?1 < 0 THEN 7 ELSE 0 END AS r_retCode, "
                       "CASE WHEN ?1 = 3 THEN 1 ELSE 0 END AS r_isConfigured WHERE ?1 <> 99");
    int configured = 42;
    EXPECT_EQ(-1, ma.isDDBOrMPConfiguredInBase(-2, configured));
    EXPECT_TRUE(log.contains("returned error code [7] for Media Agent Id [-2]"));
    EXPECT_EQ(7, ma.getErrorCode()); // the procedure's code
    // No row gives 262 with DB Error[100] in the log, yet m_bDBError stays false; through both
    // failures configured keeps 42.
    EXPECT_EQ(-1, ma.isDDBOrMPConfiguredInBase(99, configured));
    EXPECT_TRUE(log.contains("failed for Media Agent Id [99]. DB Error[100]"));
    EXPECT_EQ(262, ma.getErrorCode()); // no row: the procedure answered nothing
    EXPECT_FALSE(ma.m_bDBError);
    EXPECT_EQ(42, configured);
}

TEST_F(MediaAgentTest, ReadsFailOnEveryFault)
{
    // Seeds two agents, an index path, platform type 2 and a sub type 3 library under agent 3, so
    // each read can succeed when nothing fails.
    auto fill = [&] {
        db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (10, 'Linux')");
        addMediaAgent(3, "ma3", 10, 12);
        addMediaAgent(4, "ma4", 10, 13);
        db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, hostClientId, accessPath, userName, password, "
                 "priority) VALUES (41, 3, '/idx/first', 'u1', 'dummy', 1)");
        addPlatformType(3, 2);
        addLibrary(30, 3);
        addController(300, 30, 3);
    };
    // Each read returns its code and checks that success comes with the full answer: two names,
    // access path 41, or a library server that is online.
    const std::function<int(ZQMMDBMediaAgent&)> reads[] = {
        [](ZQMMDBMediaAgent& f) {
            char** names = nullptr;
            int count = -1;
            const int rc = f.getMediaAgentList(names, count);
            // A positive count without an array fails this check, whatever the return code.
            EXPECT_FALSE(count > 0 && names == nullptr);
            EXPECT_TRUE(rc != 0 || count == 2);
            f.deleteList(names);
            return rc;
        },
        [](ZQMMDBMediaAgent& f) {
            MMGetMedAgentInfoReq req;
            req.clientName = "ma3";
            MMGetMedAgentInfoResp resp;
            const int rc = f.getMediaAgentInfo(req, resp);
            EXPECT_TRUE(rc != 0 || resp.accessPathNumber == 41);
            f.freeGetMedAgentInfoResp(resp);
            return rc;
        },
        [](ZQMMDBMediaAgent& f) {
            bool ls = false;
            bool online = false;
            const int rc = f.isLSMediaAgentAndOnline(3, ls, online);
            EXPECT_TRUE(rc != 0 || (ls && online));
            return rc;
        },
        [](ZQMMDBMediaAgent& f) {
            MMGetMediaAgentPlatformReq req;
            req.clientId = 3;
            MMGetMediaAgentPlatformResp resp;
            int rc = f.getMediaAgentPlatform(req, resp);
            f.freeGetMediaAgentPlatformResp(resp);
            int attribute = 0;
            // The attribute is read only after the platform call succeeds, so a single failure
            // code is returned.
            if (rc == 0)
                rc = f.getMediaAgentAttribute(3, attribute);
            return rc;
        },
        [](ZQMMDBMediaAgent& f) {
            int configured = -1;
            return f.isDDBOrMPConfiguredInBase(3, configured);
        },
    };
    for (const auto& read : reads) {
        // Every run builds a new facade, makes the read and records its code together with the
        // facade in ZqReadSeen.
        zqSweepRead(db, fill, [&] {
            ZqReadSeen seen;
            ZQMMDBMediaAgent f;
            const int rc = read(f);
            seen.take(rc, f);
            return seen;
        });
    }
}

} // namespace
