// The media agent facade's queries and attribute writes that succeed leave
// the error holder whole: the names (and none), the information by name and
// by id (with and without index access paths), the library server and
// online answers (yes and no), the platform code, the attribute read and
// write, the search server figures of each version and the deduplication
// question (yes and no), on a new facade (clean after) and on one holding an
// earlier failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBMediaAgent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture whose SetUp seeds the rows that each successful query in the test below reads.
class MediaAgentQueriesSuccessesTest : public ZqDbTest {
protected:
    // Media agents 3 (release 12, Unix, two index access paths, a
    // deduplication store, a library server through the library of sub type
    // 3 it controls, online) and 4 (release 13, offline, nothing else); client
    // 5 is no media agent (no library server platform type).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Operating system 12 is the one addMediaAgent gives every media agent, and the platform
        // case expects its name Unix to map to code 5.
        db->insertRow("simOperatingSystem", {{"id", 12}, {"osName", "Unix"}});
        // Soft state 1 makes agent 3 the online one, while agent 4 with soft state 0 is the
        // offline case; agent 4 also has release 13 where agent 3 has 12.
        addMediaAgent(3, 12, 1);
        addMediaAgent(4, 13, 0);
        // Client 5 gets no MMHost row, so no media agent host record exists for it.
        db->insertRow("APP_Client", {{"id", 5}, {"name", "plain"}, {"net_hostname", "plain.example"}});
        // Priority is path minus 39, so path 40 has priority 1 and path 41 priority 2. The by-name
        // info case expects path 40, the one with priority 1, not the higher id.
        for (const int path : {40, 41})
            db->insertRow("IdxAccessPath",
                          {{"idxAccessPathId", path},
                           {"hostClientId", 3},
                           {"accessPath", "/idx/" + n(path)},
                           {"userName", "u"},
                           {"password", "dummy"},
                           {"priority", path - 39}});
        // The deduplication store on client 3 is why the deduplication question expects 1 for it
        // and 0 for agent 4.
        db->insertRow("IdxSIDBStore", {{"SIDBStoreId", 1}, {"ClientId", 3}});
        // Client 3 gets platform types 1 and 2, client 4 only 2 and client 5 only 1. The library
        // server question expects no server for client 5, and none for client 4 either, since
        // client 4 has type 2 but no library.
        for (const int type : {1, 2})
            db->insertRow("APP_ClientPlatformType", {{"deploymentId", 2}, {"clientId", 3}, {"platformType", type}});
        db->insertRow("APP_ClientPlatformType", {{"deploymentId", 2}, {"clientId", 4}, {"platformType", 2}});
        db->insertRow("APP_ClientPlatformType", {{"deploymentId", 2}, {"clientId", 5}, {"platformType", 1}});
        // Sub type 3 is the library kind the library server question looks for. Controller 300
        // ties library 30 to client 3, and the host info row completes the chain that question
        // reads.
        db->insertRow("MMLibrary", {{"LibraryId", 30}, {"LibraryName", "lib30"}, {"LibrarySubType", 3}});
        db->insertRow(
            "MMLibraryController",
            {{"LibraryControllerId", 300}, {"LibraryControllerName", "lcp"}, {"ClientId", 3}, {"LibraryId", 30}});
        db->insertRow("MMLibraryHostInfo", {{"LibraryControllerId", 300}, {"NetHostName", "server"}, {"ClientId", 3}});
    }

    // Adds a client row and its MMHost row of type 7, enabled, with the given release and soft
    // state; every agent gets operating system 12.
    void addMediaAgent(int id, int release, int softState)
    {
        db->insertRow("APP_Client",
                      {{"id", id},
                       {"name", "ma" + n(id)},
                       {"net_hostname", "ma" + n(id) + ".example"},
                       {"simOperatingSystemId", 12},
                       {"releaseId", release}});
        db->insertRow("MMHost",
                      {{"ClientId", id}, {"MmHostType", 7}, {"MmHostSoftState", softState}, {"MmHostEnabled", 1}});
    }

    // Held as members, so they exist for every case the test runs.
    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(MediaAgentQueriesSuccessesTest, QueriesAndAttributeWritesKeepTheHolder)
{
    using F = ZQMMDBMediaAgent;
    // Builds a case that reads the name list. With empty set, it first deletes every MMHost row
    // inside the case, so the list is read with no media agents and is expected to hold 0 names.
    auto names = [this](bool empty, int expected) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMHost");
            // count starts at -1, so a call that never writes it fails the count check; deleteList
            // then frees whatever array came back.
            char** list = nullptr;
            int count = -1;
            const int rc = f.getMediaAgentList(list, count);
            EXPECT_EQ(expected, count);
            f.deleteList(list);
            return rc;
        };
    };
    // Builds a case that reads information by name or, with a null name, by id. It checks the
    // access path number: 40 for agent 3, which has index paths, and 0 for agent 4, which has
    // none.
    auto info = [](const char* name, int clientId, int accessPath) {
        return [=](F& f) {
            MMGetMedAgentInfoReq req;
            req.clientName = name;
            req.clientId = clientId;
            MMGetMedAgentInfoResp resp;
            const int rc = f.getMediaAgentInfo(req, resp, nullptr);
            EXPECT_EQ(accessPath, resp.accessPathNumber);
            // The response is freed inside the case right after its check.
            f.freeGetMedAgentInfoResp(resp);
            return rc;
        };
    };
    // Builds a library server case. Both outputs start at the opposite of their expected values,
    // so a call that leaves them untouched fails the checks.
    auto libraryServer = [](int clientId, bool expectedServer, bool expectedOnline) {
        return [=](F& f) {
            bool server = !expectedServer;
            bool online = !expectedOnline;
            const int rc = f.isLSMediaAgentAndOnline(clientId, server, online);
            EXPECT_EQ(expectedServer, server);
            EXPECT_EQ(expectedOnline, online);
            return rc;
        };
    };
    // configured starts at -1, outside the 0 and 1 the cases expect, so an unwritten output shows.
    auto ddbOrMountPath = [](int clientId, int expected) {
        return [=](F& f) {
            int configured = -1;
            const int rc = f.isDDBOrMPConfiguredInBase(clientId, configured);
            EXPECT_EQ(expected, configured);
            return rc;
        };
    };
    // Each entry is a label, a call on the facade and the return code 0 it must give; the last
    // argument is the test database.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getMediaAgentList", names(false, 2), 0},
            {"getMediaAgentList without media agents", names(true, 0), 0},
            {"getMediaAgentInfo by name, with access paths", info("ma3", 0, 40), 0},
            {"getMediaAgentInfo by id, without access paths", info(nullptr, 4, 0), 0},
            {"isLSMediaAgentAndOnline of a library server online", libraryServer(3, true, true), 0},
            {"isLSMediaAgentAndOnline of a host that serves no library", libraryServer(4, false, false), 0},
            {"isLSMediaAgentAndOnline of a client without the platform type", libraryServer(5, false, false), 0},
            {"getMediaAgentPlatform",
             [](F& f) {
                 MMGetMediaAgentPlatformReq req;
                 req.clientName = "ma3";
                 MMGetMediaAgentPlatformResp resp;
                 const int rc = f.getMediaAgentPlatform(req, resp);
                 // Agent 3's operating system is Unix, so the expected platform code is 5.
                 EXPECT_EQ(5, resp.platformCode);
                 f.freeGetMediaAgentPlatformResp(resp);
                 return rc;
             },
             0},
            {"getMediaAgentAttribute",
             [](F& f) {
                 int attribute = -1;
                 const int rc = f.getMediaAgentAttribute(3, attribute);
                 // The MMHost rows were inserted without an Attribute value, and the read expects
                 // 0 for agent 3.
                 EXPECT_EQ(0, attribute);
                 return rc;
             },
             0},
            {"setMediaAgentAttributeByMask", [](F& f) { return f.setMediaAgentAttributeByMask(3, 0x40, 0x40); }, 0},
            {"updateSearchServerCoreInfo",
             [](F& f) {
                 MMUpdateMASearchServerCoreInfoReq req;
                 // Only key1 is set, naming agent 3; the rest of the request keeps its defaults.
                 req.key1 = 3;
                 MMUpdateMASearchServerCoreInfoResp resp;
                 const int rc = f.updateSearchServerCoreInfo(req, resp);
                 f.freeUpdateMASearchServerCoreInfoResp(resp);
                 return rc;
             },
             0},
            {"updateSearchServerCoreInfoV2",
             [](F& f) {
                 MMUpdateMASearchServerCoreInfoV2Req req;
                 // key1 stays at its default here. The media agent tests show a V2 request with
                 // key1 and key2 both 0 refused with 103, so a nonzero key2 is what lets this case
                 // succeed.
                 req.key2 = 4;
                 MMUpdateMASearchServerCoreInfoResp resp;
                 return f.updateSearchServerCoreInfoV2(req, resp);
             },
             0},
            {"updateSearchServerCoreInfoV3",
             [](F& f) {
                 MMUpdateMASearchServerCoreInfoV3Req req;
                 req.key1 = 3;
                 req.value10 = 10;
                 MMUpdateMASearchServerCoreInfoResp resp;
                 return f.updateSearchServerCoreInfoV3(req, resp);
             },
             0},
            {"isDDBOrMPConfiguredInBase of a store's host", ddbOrMountPath(3, 1), 0},
            {"isDDBOrMPConfiguredInBase of a host without either", ddbOrMountPath(4, 0), 0},
        },
        db.get());
}

} // namespace
