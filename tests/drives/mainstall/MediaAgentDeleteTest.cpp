// Media agent deconfiguration (ZQMMDBMediaAgent::DeleteHost) over real
// tables: the store clean-up, the refusals, the copy manager controls and the
// index access path cascade.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBMediaAgent.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One facade serves a whole test, so error codes carry over between its calls unless reset.
class MediaAgentDeleteTest : public ZqDbTest {
protected:
    ScopedTestSettings settings;
    RecordingLogSink log;
    ZQMMDBMediaAgent ma;
    // Exactly "ma5" and its terminator, in a writable buffer passed to DeleteHost.
    char name5[4] = "ma5";

    void SetUp() override
    {
        ZqDbTest::SetUp();
        addMediaAgent(5);
        addMediaAgent(6);
    }
    // Each host gets copy manager controls 1 to 3, so tests can see host 5's controls go while
    // host 6's three stay.
    void addMediaAgent(int id, int attribute = 0)
    {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + n(id) + ", 'ma" + n(id) + "', 'ma" +
                 n(id) + ".example')");
        db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled, Attribute) VALUES (" + n(id) +
                 ", 1, 1, " + n(attribute) + ")");
        for (int copyManager = 1; copyManager <= 3; ++copyManager)
            db->exec("INSERT INTO MMCopyManagerCtrl (clientId, copyManagerId, scsiId, accessPath) VALUES (" + n(id) +
                     ", " + n(copyManager) + ", 'N/A', 'N/A')");
    }
    void addStore(int id) { db->exec("INSERT INTO IdxSIDBStore (SIDBStoreId) VALUES (" + n(id) + ")"); }
    void addSubStore(int store, int sub, int client, int inactive)
    {
        db->exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, ClientId, InactiveMarker) VALUES (" + n(store) +
                 ", " + n(sub) + ", " + n(client) + ", " + n(inactive) + ")");
    }
    void addCache(int id, int pool)
    {
        db->exec("INSERT INTO IdxCache (idxCacheId, idxPoolId) VALUES (" + n(id) + ", " + n(pool) + ")");
    }
    void addPool(int id) { db->exec("INSERT INTO IdxPool (idxPoolId) VALUES (" + n(id) + ")"); }
    void addPath(int id, int cache, int host)
    {
        db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, idxCacheId, hostClientId, password) VALUES (" + n(id) +
                 ", " + n(cache) + ", " + n(host) + ", 'dummy')");
    }
    long long count(const std::string& where) { return db->queryInt("SELECT COUNT(*) FROM " + where); }
    // These rows make DeleteHost treat the host as an active library server, which it refuses with
    // 65099 unless ForceDeconfigureLSMA is "1".
    void makeLibraryServer(int id)
    {
        db->exec("INSERT INTO APP_ClientPlatformType (deploymentId, clientId, platformType) VALUES (2, " + n(id) +
                 ", 2)");
        db->exec("UPDATE MMHost SET Attribute = 4096 WHERE ClientId = " + n(id));
    }
};

// Deletion removes the MMHost row and that host's controls but keeps the APP_Client row.
TEST_F(MediaAgentDeleteTest, PlainMediaAgentLosesControlsAndHost)
{
    ASSERT_EQ(0, ma.DeleteHost(name5, nullptr));
    EXPECT_EQ(0, count("MMHost WHERE ClientId = 5"));
    EXPECT_EQ(0, count("MMCopyManagerCtrl WHERE clientId = 5"));
    EXPECT_EQ(3, count("MMCopyManagerCtrl WHERE clientId = 6"));
    EXPECT_EQ(1, count("APP_Client WHERE id = 5"));

    // Gone already: 436, nothing removed.
    ma.m_errorCode = 0;
    EXPECT_EQ(-1, ma.DeleteHost(name5, nullptr));
    EXPECT_EQ(436, ma.getErrorCode());
    EXPECT_EQ(1, count("MMHost"));
    EXPECT_EQ(3, count("MMCopyManagerCtrl"));
    EXPECT_EQ(-1, ma.DeleteHost(nullptr, nullptr));
    EXPECT_EQ(103, ma.getErrorCode());
}

// Only substore 10:1 is active, so the log counts one SIDB; the aged, the orphaned and store 11
// (whose only substore was aged) are cleared before the refusal, and the caller's commit keeps
// that clearing.
TEST_F(MediaAgentDeleteTest, ActiveSubStoreRefusesAfterClearingAgedAndOrphanedStores)
{
    addStore(10);
    addSubStore(10, 1, 5, 0); // active: blocks
    addSubStore(10, 2, 5, 7); // aged
    addStore(11);
    addSubStore(11, 1, 5, 7); // aged, the store's only one: the store goes too
    addSubStore(12, 1, 5, 0); // its store is gone: orphaned
    addStore(13);
    addSubStore(13, 1, 6, 7); // another host's: untouched
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(-1, ma.DeleteHost(name5, &tran));
    EXPECT_EQ(51008, ma.getErrorCode());
    EXPECT_TRUE(
        log.contains("Unable to delete host [5, ma5] since [1] SIDBs are still associated..Setting error to 51008"));
    // After the refusal the host row and its three controls are still there: the refusal comes
    // before any host removal.
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("10:1,13:1",
              db->queryText("SELECT group_concat(SIDBStoreId || ':' || SubStoreId) FROM (SELECT * FROM "
                            "IdxSIDBSubStore ORDER BY SIDBStoreId, SubStoreId)"));
    EXPECT_EQ("10,13",
              db->queryText("SELECT group_concat(SIDBStoreId) FROM (SELECT SIDBStoreId FROM IdxSIDBStore "
                            "ORDER BY SIDBStoreId)"));
    EXPECT_EQ(1, count("MMHost WHERE ClientId = 5"));
    EXPECT_EQ(3, count("MMCopyManagerCtrl WHERE clientId = 5"));
}

TEST_F(MediaAgentDeleteTest, LibraryServerRefusedUnlessForced)
{
    makeLibraryServer(5);
    EXPECT_EQ(-1, ma.DeleteHost(name5, nullptr));
    EXPECT_EQ(65099, ma.getErrorCode());
    EXPECT_TRUE(log.contains("Unable to delete host [5, ma5] since it is an active library server"));
    // "0" refuses like a missing setting; only "1" forces the deletion below.
    settings.set("ForceDeconfigureLSMA", "0");
    EXPECT_EQ(-1, ma.DeleteHost(name5, nullptr));
    EXPECT_EQ(65099, ma.getErrorCode());
    EXPECT_EQ(1, count("MMHost WHERE ClientId = 5"));

    // A check that cannot be made refuses too.
    zqArmFault("APP_ClientPlatformType", 1, 5, "disk I/O error");
    EXPECT_EQ(-1, ma.DeleteHost(name5, nullptr));
    EXPECT_TRUE(log.contains("Failed to check if host [5] is a LS host"));
    EXPECT_EQ(1, count("MMHost WHERE ClientId = 5"));

    settings.set("ForceDeconfigureLSMA", "1");
    ASSERT_EQ(0, ma.DeleteHost(name5, nullptr));
    EXPECT_TRUE(log.contains("RegKey ForceDeconfigureLSMA is set to [1]. Will force deconfigure LS host [5]"));
    EXPECT_EQ(0, count("MMHost WHERE ClientId = 5"));
}

// Path 3 was the last path of cache 101, the only cache of pool 1001, so path, cache and pool all
// go; path 4 takes cache 102, but pool 1002 still holds 103; path 2 keeps cache 100.
TEST_F(MediaAgentDeleteTest, AccessPathCascade)
{
    addPool(1000);
    addCache(100, 1000);
    addPath(1, 100, 5);
    addPath(2, 100, 6); // cache 100 keeps a path: stays
    addPool(1001);
    addCache(101, 1001);
    addPath(3, 101, 5); // last path of the pool's only cache: path, cache and pool go
    addPool(1002);
    addCache(102, 1002);
    addCache(103, 1002);
    addPath(4, 102, 5); // last path of cache 102, pool keeps cache 103
    ASSERT_EQ(0, ma.DeleteHost(name5, nullptr));
    EXPECT_EQ("2", db->queryText("SELECT group_concat(idxAccessPathId) FROM IdxAccessPath"));
    EXPECT_EQ("100,103",
              db->queryText("SELECT group_concat(idxCacheId) FROM (SELECT idxCacheId FROM IdxCache ORDER "
                            "BY idxCacheId)"));
    EXPECT_EQ("1000,1002",
              db->queryText("SELECT group_concat(idxPoolId) FROM (SELECT idxPoolId FROM IdxPool ORDER "
                            "BY idxPoolId)"));
    EXPECT_EQ(0, count("MMHost WHERE ClientId = 5"));
}

TEST_F(MediaAgentDeleteTest, CachePathReadOutcomes)
{
    addPool(1001);
    addCache(101, 1001);
    addPath(3, 101, 5);
    // The cache's path list fails: only the path goes, the cache stays.
    zqArmFault("idxCacheId = ", 1, 5, "disk I/O error");
    ASSERT_EQ(0, ma.DeleteHost(name5, nullptr));
    EXPECT_EQ(0, count("IdxAccessPath"));
    EXPECT_EQ(1, count("IdxCache"));
    EXPECT_EQ(1, count("IdxPool"));
}

// Each failure leaves a code and a text of its own, never an earlier call's:
// the unknown host, a failed read, a control that cannot be removed, and a
// cache whose path list comes back empty although the host's paths name it.
// The host has no controls here, so a failure changes no row.
TEST_F(MediaAgentDeleteTest, AFailureLeavesItsOwnCodeAndText)
{
    db->exec("DELETE FROM MMCopyManagerCtrl WHERE clientId = 5");
    addPool(1001);
    addCache(101, 1001);
    addPath(3, 101, 5);
    // The fault is armed only when a pattern is given; the name is copied into a writable buffer
    // of the lambda's own.
    auto deleteHost = [](const char* name, const char* pattern, int code) {
        return [name, pattern, code](ZQMMDBMediaAgent& facade) {
            if (pattern != nullptr)
                zqArmFault(pattern, 1, code, code == 100 ? "no row" : "disk I/O error");
            char clientName[8];
            std::snprintf(clientName, sizeof clientName, "%s", name);
            return facade.DeleteHost(clientName, nullptr);
        };
    };
    zqExpectOwnFailures<ZQMMDBMediaAgent>(
        {
            {"no such host", deleteHost("ma9", nullptr, 0), -1, 436, "does not exist"},
            {"host read failed", deleteHost("ma5", "FROM \"MMHost\"", 10), -1, 259, "disk I/O error"},
            {"control removal failed", deleteHost("ma5", "DELETE FROM \"MMCopyManagerCtrl\"", 10), -1, 51003,
             "disk I/O error"},
            {"cache path list empty", deleteHost("ma5", "idxCacheId = ", 100), -1, 262,
             "index cache [101] of access path [3] has no access path"},
        },
        db.get());
    // The empty path list case also writes this line to the log.
    EXPECT_TRUE(log.contains("Weird error. GetListOfIndexPathsForIndexCache returned 0 access paths"));
}

// The control delete fails with code 5: the facade keeps 51003, marks a database error with code
// 5, and puts its own text before ": " and the table's message, while the host row stays.
TEST_F(MediaAgentDeleteTest, ControlRemovalFailureIs51003)
{
    zqArmFault("DELETE FROM \"MMCopyManagerCtrl\"", 2, 5, "disk I/O error");
    EXPECT_EQ(-1, ma.DeleteHost(name5, nullptr));
    EXPECT_EQ(51003, ma.getErrorCode());
    // Code 5 is the busy database: marked busy, the table's failure after
    // the code's text.
    EXPECT_TRUE(ma.m_bDBError);
    EXPECT_EQ(5, ma.getDBError());
    const std::string text = ma.m_errorString;
    EXPECT_EQ(0u, text.find("Failed to remove the copy manager controls of the media agent.: ")) << text;
    EXPECT_NE(std::string::npos, text.find("disk I/O error")) << text;
    EXPECT_TRUE(
        log.contains("Unable to delete Copy Manager Ctrl for MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID on host ma5"));
    EXPECT_EQ(1, count("MMHost WHERE ClientId = 5"));
}

} // namespace
