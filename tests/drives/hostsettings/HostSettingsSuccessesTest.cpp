// The host facade's calls that succeed leave the error holder whole: the
// index cache location written (on its own and in the caller's transaction)
// and read by each route (the access path of an older media agent, the cache
// path property of a newer one, a client that is not there: release 0, no
// failure), reservations, online state, description and the media agent of
// a drive pool, on a new facade (clean after) and on one holding an earlier
// failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Tbl/MMHost.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HostSettingsSuccessesTest : public ZqDbTest {
protected:
    // Media agent 5 (release 15, access path 1), 6 (release 16, a cache path
    // property) and 7 (offline); an access path 4 of client 77, which has no
    // client row; drive pool 70 of media agent 5.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        addMediaAgent(5, 15, 1);
        addMediaAgent(6, 16, 1);
        addMediaAgent(7, 16, 0);
        addAccessPath(1, 5, "/first");
        addAccessPath(4, 77, "/orphan");
        db->insertRow("APP_ClientProp", {{"componentNameId", 6}, {"attrName", "IdxCachePath"}, {"attrVal", "/idx6"}});
        db->insertRow("MMDrivePool", {{"drivePoolId", 70}, {"drivePoolName", "dp"}, {"clientId", 5}});
    }

    void addMediaAgent(int id, int release, int softState)
    {
        db->insertRow(
            "APP_Client",
            {{"id", id}, {"name", "ma" + n(id)}, {"net_hostname", "ma" + n(id) + ".example"}, {"releaseId", release}});
        db->insertRow("MMHost", {{"ClientId", id}, {"MmHostSoftState", softState}, {"MmHostEnabled", 1}});
    }
    void addAccessPath(int id, int hostId, const std::string& path)
    {
        db->insertRow("IdxAccessPath",
                      {{"idxAccessPathId", id},
                       {"hostClientId", hostId},
                       {"accessPath", path},
                       {"userName", "user" + n(id)},
                       {"password", "dummy" + n(id)},
                       {"priority", 1}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(HostSettingsSuccessesTest, LocationReservationsStateAndPoolReadsKeepTheHolder)
{
    using F = ZQMMDBHost;
    auto location = [](int clientId, const char* expected) {
        return [=](F& f) {
            char path[64], user[64], password[64];
            const int rc = f.getMediaAgentIdxCacheLocationUserNameAndPasswd(
                clientId, path, sizeof path, user, sizeof user, password, sizeof password, nullptr);
            EXPECT_STREQ(expected, path);
            return rc;
        };
    };
    auto online = [](int clientId, bool expected) {
        return [=](F& f) {
            bool answer = !expected;
            const int rc = f.isHostOnline(clientId, answer);
            EXPECT_EQ(expected, answer);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"setMediaAgentIndexCacheLocation",
             [this](F& f) {
                 char path[] = "/new";
                 char user[] = "svc";
                 char password[] = "dummy-secret";
                 const int rc = f.setMediaAgentIndexCacheLocation(5, path, user, password, nullptr);
                 EXPECT_EQ("/new", db->queryText("SELECT IndexCachePathName FROM MMHost WHERE ClientId = 5"));
                 return rc;
             },
             0},
            {"setMediaAgentIndexCacheLocation without an account, in the caller's transaction",
             [](F& f) {
                 DBtran tran;
                 EXPECT_EQ(0, tran.startTran());
                 char path[] = "/new";
                 const int rc = f.setMediaAgentIndexCacheLocation(5, path, nullptr, nullptr, true, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
            {"getMediaAgentIdxCacheLocationUserNameAndPasswd of an access path", location(5, "/first"), 0},
            {"getMediaAgentIdxCacheLocationUserNameAndPasswd of a cache path property", location(6, "/idx6"), 0},
            {"getMediaAgentIdxCacheLocationUserNameAndPasswd of a client that is not there", location(77, "/orphan"),
             0},
            {"setMaxReservations", [](F& f) { return f.setMaxReservations(5, 9, nullptr); }, 0},
            {"setMaxReservationsForMAClientId", [](F& f) { return f.setMaxReservationsForMAClientId(6, 3, nullptr); },
             0},
            {"isHostOnline of a host online", online(5, true), 0},
            {"isHostOnline of a host offline", online(7, false), 0},
            {"setDescription", [](F& f) { return f.setDescription(5, "new 'text'", nullptr); }, 0},
            {"getInfoByDrivePoolId",
             [](F& f) {
                 MMHost_t row;
                 const int rc = f.getInfoByDrivePoolId(70, row, nullptr);
                 EXPECT_EQ(5, row.ClientId);
                 return rc;
             },
             0},
            {"getMediaAgentNameAndIdByDrivePool",
             [](F& f) {
                 char name[8];
                 int id = 0;
                 const int rc = f.getMediaAgentNameAndIdByDrivePool(70, name, sizeof name, id, nullptr);
                 EXPECT_STREQ("ma5", name);
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
