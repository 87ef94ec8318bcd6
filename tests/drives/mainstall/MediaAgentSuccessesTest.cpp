// Media agent install, deconfiguration and enabled state that succeed leave
// the error holder whole: an install with its three copy manager controls
// (nothing to skip), deconfigurations (with aged and orphaned stores, with
// the access path cascade, of a library server forced, and past a cache path
// list that cannot be read, which the operation takes for "not the last
// path"), and the enabled state on its own and in the caller's transaction,
// on a new facade (clean after) and on one holding an earlier failure (kept
// as it was).
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBMediaAgent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MediaAgentSuccessesTest : public ZqDbTest {
protected:
    // Media agents 5 (disabled; its three copy manager controls, aged
    // sub-stores of store 10, an orphaned sub-store of the gone store 12,
    // access paths 1 and 3 in caches 100 (shared with media agent 6) and 101
    // (its pool's only cache)) and 6; client 7 not installed yet.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        for (const int id : {5, 6, 7})
            db->insertRow("APP_Client",
                          {{"id", id}, {"name", "ma" + n(id)}, {"net_hostname", "ma" + n(id) + ".example"}});
        for (const int id : {5, 6}) {
            db->insertRow("MMHost", {{"ClientId", id}, {"MmHostSoftState", 1}, {"MmHostEnabled", id == 5 ? 0 : 1}});
            for (int copyManager = 1; copyManager <= 3; ++copyManager)
                db->insertRow(
                    "MMCopyManagerCtrl",
                    {{"clientId", id}, {"copyManagerId", copyManager}, {"scsiId", "N/A"}, {"accessPath", "N/A"}});
        }
        db->insertRow("IdxSIDBStore", {{"SIDBStoreId", 10}});
        db->insertRow("IdxSIDBSubStore",
                      {{"SIDBStoreId", 10}, {"SubStoreId", 1}, {"ClientId", 5}, {"InactiveMarker", 7}});
        db->insertRow("IdxSIDBSubStore",
                      {{"SIDBStoreId", 12}, {"SubStoreId", 1}, {"ClientId", 5}, {"InactiveMarker", 7}});
        for (const int pool : {1000, 1001})
            db->insertRow("IdxPool", {{"idxPoolId", pool}});
        db->insertRow("IdxCache", {{"idxCacheId", 100}, {"idxPoolId", 1000}});
        db->insertRow("IdxCache", {{"idxCacheId", 101}, {"idxPoolId", 1001}});
        const int paths[][3] = {{1, 100, 5}, {2, 100, 6}, {3, 101, 5}}; // id, cache, host
        for (const auto& p : paths)
            db->insertRow(
                "IdxAccessPath",
                {{"idxAccessPathId", p[0]}, {"idxCacheId", p[1]}, {"hostClientId", p[2]}, {"password", "dummy"}});
    }

    long long count(const std::string& where) { return db->queryInt("SELECT COUNT(*) FROM " + where); }

    ScopedTestSettings settings;
    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(MediaAgentSuccessesTest, InstallDeconfigurationAndStateKeepTheHolder)
{
    using F = ZQMMDBMediaAgent;
    auto install = [this](bool inTransaction) {
        return [=](F& f) {
            char name[] = "ma7";
            DBtran tran;
            if (inTransaction) {
                EXPECT_EQ(0, tran.startTran());
            }
            const int rc = f.AddHost(name, 0, inTransaction ? &tran : nullptr);
            if (inTransaction) {
                EXPECT_EQ(0, tran.commitTran());
            }
            EXPECT_EQ(3, count("MMCopyManagerCtrl WHERE clientId = 7"));
            return rc;
        };
    };
    auto remove = [this](const char* armed) {
        return [=](F& f) {
            // The second cache path list read: that of cache 101, whose last
            // path this is.
            if (armed != nullptr)
                zqArmFault(armed, 2, 5, "disk I/O error");
            char name[] = "ma5";
            const int rc = f.DeleteHost(name, nullptr);
            zqDbClearFaults();
            EXPECT_EQ(0, count("MMHost WHERE ClientId = 5"));
            EXPECT_EQ(0, count("IdxAccessPath WHERE hostClientId = 5"));
            EXPECT_EQ(armed != nullptr ? 1 : 0, count("IdxCache WHERE idxCacheId = 101"));
            return rc;
        };
    };
    auto status = [this](bool enable, bool inTransaction) {
        return [=](F& f) {
            f.mediaAgentClientId = 5;
            DBtran tran;
            if (inTransaction) {
                EXPECT_EQ(0, tran.startTran());
            }
            const int rc = f.setMediaAgentStatus(enable, inTransaction ? &tran : nullptr);
            if (inTransaction) {
                EXPECT_EQ(0, tran.commitTran());
            }
            EXPECT_EQ(enable ? 1 : 0, db->queryInt("SELECT MmHostEnabled FROM MMHost WHERE ClientId = 5"));
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"AddHost", install(false), 0},
            {"AddHost in the caller's transaction", install(true), 0},
            {"DeleteHost", remove(nullptr), 0},
            // The cache's path list cannot be read: the path goes, the cache stays.
            {"DeleteHost past a cache path list that cannot be read", remove("idxCacheId = "), 0},
            {"DeleteHost of a library server, forced",
             [&](F& f) {
                 db->exec("INSERT INTO APP_ClientPlatformType (deploymentId, clientId, platformType) VALUES (2, 5, 2)");
                 db->exec("UPDATE MMHost SET Attribute = 4096 WHERE ClientId = 5");
                 settings.set("ForceDeconfigureLSMA", "1");
                 char name[] = "ma5";
                 const int rc = f.DeleteHost(name, nullptr);
                 settings.set("ForceDeconfigureLSMA", "0");
                 return rc;
             },
             0},
            {"setMediaAgentStatus enabling", status(true, false), 0},
            {"setMediaAgentStatus disabling in the caller's transaction", status(false, true), 0},
        },
        db.get());
}

} // namespace
