// Removal of access paths, caches and pools: refusals without force, the
// order of forced removal and where a failure stops it, and the
// deconfiguration of an access path with its cache and pool, also inside a
// caller's transaction.
#include "IdxFixture.h"

#include "db/DBtable.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqStaleFailure.h"

#include <memory>
#include <string>

namespace {

class RemoveTest : public IdxFixture {
protected:
    // Pool 1 with caches 10 (paths 100, 101) and 11 (paths 110, 111).
    void SetUp() override
    {
        IdxFixture::SetUp();
        addPool(1);
        addCache(10, 1);
        addCache(11, 1);
        addPath(100, 10, 5);
        addPath(101, 10, 6);
        addPath(110, 11, 5);
        addPath(111, 11, 6);
    }
    std::string ids(const std::string& column, const std::string& table)
    {
        return text("SELECT group_concat(" + column + ") FROM (SELECT " + column + " FROM " + table + " ORDER BY " +
                    column + ")");
    }
};

TEST_F(RemoveTest, CacheAndPoolNeedForceWhileNotEmpty)
{
    MMDeleteIndexCacheReq cacheReq;
    cacheReq.idxCacheId = 10;
    MMDeleteIndexCacheResp cacheResp;
    EXPECT_EQ(-1, idx->deleteIndexCache(cacheReq, cacheResp));
    EXPECT_EQ(103, idx->getErrorCode());
    EXPECT_TRUE(log.contains("Index cache id [10] has a list of access paths and cannot bedeleted"));
    MMDeleteIndexPoolReq poolReq;
    poolReq.idxPoolId = 1;
    MMDeleteIndexPoolResp poolResp;
    EXPECT_EQ(-1, idx->deleteIndexPool(poolReq, poolResp));
    EXPECT_TRUE(log.contains("Index pool id [1] has a list of Index Caches and cannot bedeleted"));
    EXPECT_EQ(4, count("IdxAccessPath"));
    EXPECT_EQ(2, count("IdxCache"));

    // Forced: the cache's paths, then the cache.
    cacheReq.force = 1;
    ASSERT_EQ(0, idx->deleteIndexCache(cacheReq, cacheResp));
    EXPECT_EQ("110,111", ids("idxAccessPathId", "IdxAccessPath"));
    EXPECT_EQ("11", ids("idxCacheId", "IdxCache"));

    // A cache without paths goes whatever the force word; a path's removal
    // leaves its cache and pool.
    MMDeleteIndexAccessReq pathReq;
    MMDeleteIndexAccessResp pathResp;
    for (int path : {110, 111}) {
        pathReq.idxAccessPathId = path;
        ASSERT_EQ(0, idx->deleteIndexCacheAcessPath(pathReq, pathResp));
    }
    EXPECT_EQ(1, count("IdxCache"));
    EXPECT_EQ(-1, idx->deleteIndexCacheAcessPath(pathReq, pathResp)); // gone already
    EXPECT_TRUE(log.contains("Failed to get delete row with access path id [111]"));
    cacheReq.idxCacheId = 11;
    cacheReq.force = 0;
    ASSERT_EQ(0, idx->deleteIndexCache(cacheReq, cacheResp));
    EXPECT_EQ(0, count("IdxCache"));
    EXPECT_EQ(1, count("IdxPool"));
}

TEST_F(RemoveTest, ForcedPoolRemovalStopsAtTheFirstFailure)
{
    MMDeleteIndexPoolReq req;
    req.idxPoolId = 1;
    req.force = 1;
    MMDeleteIndexPoolResp resp;
    // The second cache's removal fails: the first cache and all four paths
    // are gone, the second cache and the pool stay.
    zqArmFault("DELETE FROM \"IdxCache\"", 2, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->deleteIndexPool(req, resp));
    EXPECT_EQ("", ids("idxAccessPathId", "IdxAccessPath"));
    EXPECT_EQ("11", ids("idxCacheId", "IdxCache"));
    EXPECT_EQ(1, count("IdxPool"));
    EXPECT_EQ(259, idx->getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get delete row with Index Cache id [11]"));

    // A path list that cannot be read stops it too.
    addPath(112, 11, 5);
    zqArmFault("FROM \"IdxAccessPath\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->deleteIndexPool(req, resp));
    EXPECT_TRUE(log.contains("Failed to get List of AccessPath for index cache id [11]"));
    EXPECT_EQ(1, count("IdxAccessPath"));

    ASSERT_EQ(0, idx->deleteIndexPool(req, resp));
    EXPECT_EQ(0, count("IdxPool"));
    EXPECT_EQ(0, count("IdxCache"));
    EXPECT_EQ(0, count("IdxAccessPath"));
}

TEST_F(RemoveTest, DeconfigurationTakesTheCacheAndPoolWithTheirLastMember)
{
    addPool(2);
    addCache(20, 2);
    addPath(200, 20, 5);
    struct Case {
        int path;
        const char* paths;
        const char* caches;
        const char* pools;
    };
    const Case cases[] = {
        {100, "101,110,111,200", "10,11,20", "1,2"}, // one of two paths: only the path
        {101, "110,111,200", "11,20", "1,2"},        // the last path of one of two caches: path and cache
        {200, "110,111", "11", "1"},                 // the only path of the only cache: path, cache and pool
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, idx->deconfigureAccessPath(c.path, nullptr)) << c.path;
        EXPECT_EQ(c.paths, ids("idxAccessPathId", "IdxAccessPath")) << c.path;
        EXPECT_EQ(c.caches, ids("idxCacheId", "IdxCache")) << c.path;
        EXPECT_EQ(c.pools, ids("idxPoolId", "IdxPool")) << c.path;
    }
    EXPECT_EQ(-1, idx->deconfigureAccessPath(999, nullptr));
    EXPECT_TRUE(log.contains("Could not get information for Access Path ID: 999"));
    EXPECT_EQ(2, count("IdxAccessPath"));

    // In the caller's transaction: a rollback restores all three removals.
    addCache(12, 1);
    addPath(120, 12, 5);
    set("IdxCache", "idxPoolId = 3", "idxCacheId = 12");
    addPool(3);
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, idx->deconfigureAccessPath(120, &tran));
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(1, count("IdxAccessPath WHERE idxAccessPathId = 120"));
    EXPECT_EQ(1, count("IdxCache WHERE idxCacheId = 12"));
    EXPECT_EQ(1, count("IdxPool WHERE idxPoolId = 3"));

    // A removal that fails: -1 with the table's error, the caller's to undo.
    zqArmFault("DELETE FROM \"IdxPool\"", 1, 10, "disk I/O error");
    DBtran second;
    ASSERT_EQ(0, second.startTran());
    EXPECT_EQ(-1, idx->deconfigureAccessPath(120, &second));
    EXPECT_EQ(0, second.rollbackTran());
    EXPECT_TRUE(log.contains("Unable to remove the index pool with the id [3]"));
    EXPECT_EQ(1, count("IdxCache WHERE idxCacheId = 12"));
}

TEST_F(RemoveTest, DeconfigurationFailingAtAnyStatementLeavesEverything)
{
    // The only path of the only cache of pool 3 beside pool 1: the path, the
    // cache and the pool go. Every statement fails in turn; the lists read on
    // the way are released however the call ends (the sanitizer's to see), and
    // the caller's rollback restores all of it.
    std::unique_ptr<ZQMMDBIdxInfo> facade;
    std::unique_ptr<DBtran> tran;
    bool started = false;
    const int statements = zqSweepFaults(
        db, "",
        [&] {
            addPool(1);
            addCache(10, 1);
            addPath(100, 10, 5);
            addPool(3);
            addCache(12, 3);
            addPath(120, 12, 5);
        },
        [&] {
            facade = std::make_unique<ZQMMDBIdxInfo>();
            tran = std::make_unique<DBtran>();
            started = tran->startTran() == 0;
            return started ? facade->deconfigureAccessPath(120, tran.get()) : -1;
        },
        [&](const ZqSweepRun& run) {
            if (run.failing == 0) {
                ASSERT_EQ(0, tran->commitTran());
                EXPECT_EQ("100", ids("idxAccessPathId", "IdxAccessPath"));
                EXPECT_EQ("10", ids("idxCacheId", "IdxCache"));
                EXPECT_EQ("1", ids("idxPoolId", "IdxPool"));
                return;
            }
            if (run.result != 0 && started) {
                EXPECT_NE(0, facade->getErrorCode()) << run.statement;
                EXPECT_NE('\0', facade->m_errorString[0]) << run.statement;
            }
            if (started)
                tran->rollbackTran();
        });
    // BEGIN, the path, its cache's paths, the path's removal, the cache, the
    // pool's caches, the cache's and the pool's removals.
    EXPECT_GE(statements, 8);
}

// Whether the path is its cache's last decides what goes with it: a list of
// the cache's paths that cannot be read fails the call before anything is
// removed (never the path alone, leaving its cache behind).
TEST_F(RemoveTest, DeconfigurationStopsWhenTheCachesPathsCannotBeRead)
{
    addPool(3);
    addCache(12, 3);
    addPath(120, 12, 5);
    zqExpectOwnFailures<ZQMMDBIdxInfo>(
        {
            {"the cache's paths",
             [](ZQMMDBIdxInfo& f) {
                 zqArmFault("FROM \"IdxAccessPath\"", 2, 10, "disk I/O error");
                 return f.deconfigureAccessPath(120, nullptr);
             },
             -1, 259, "database error 10 on IdxAccessPath: disk I/O error"},
        },
        db.get());
}

} // namespace
