// The index cache facade's reads under a failing statement and a failing
// allocation: pool, cache and access path records, capacity and disk usage,
// the staging cache, the listings and the catalog server reads each fail
// with a code and a text (a busy database told by the flag and
// getDBError()), never answer 0 after a fault, hand out no count above the
// entries there and leak nothing.
#include "IdxFixture.h"

#include "support/ZqReadSweep.h"

#include <cstring>
#include <string>

namespace {

// The sweeps below expect fixed counts that follow from the rows fill() adds: two pools, four
// paths, and host 5 with one path on each of caches 10, 11 and 20.
class IdxReadFaultsTest : public IdxFixture {
protected:
    // Media agents 5 and 9; pool 1 with cache 10 (owned by 9, catalog flags)
    // and cache 11; shared pool 2 with cache 20; paths 100 (cache 10, ma5),
    // 190 (cache 10, ma9), 110 (cache 11, ma5), 200 (cache 20, ma5).
    void fill()
    {
        addClient(5);
        addClient(9);
        addPool(1, "pool1", 0, 30);
        addPool(2, "pool2", 1, 40);
        // The third argument is the cache's owner client; cache 10's owner 9 is the client id the
        // catalog server read expects on success.
        addCache(10, 1, 9, 1, "c10");
        addCache(11, 1, 0, 1, "c11");
        addCache(20, 2, 0, 1, "c20");
        set("IdxCache", "cacheFlags = 4, totalCapacity = 77", "idxCacheId = 10");
        addPath(100, 10, 5);
        addPath(190, 10, 9);
        addPath(110, 11, 5);
        addPath(200, 20, 5);
        set("IdxAccessPath", "stagingCacheFlag = 1, stagingCachePath = '/stage'", "idxAccessPathId = 100");
    }
    // SCOPED_TRACE puts the read's name on every failure inside the sweep, and zqSweepRead is
    // given fill() to build the rows.
    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }
};

TEST_F(IdxReadFaultsTest, RecordsCapacityUsageAndStagingCache)
{
    sweep("getIndexPoolInfo", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMIndexPoolInfo info {};
        const int rc = f.getIndexPoolInfo(1, info);
        // The expected id is 1 only when rc is 0. After any fault, the zero-initialized record
        // must still read 0, so a failed read leaves nothing behind.
        EXPECT_EQ(rc == 0 ? 1 : 0, info.idxPoolId);
        seen.take(rc, f);
        return seen;
    });
    sweep("getIndexCacheInfo", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMIndexCacheInfo info {};
        // The name is compared only on success; after a failure the buffer's content is not
        // checked.
        const int rc = f.getIndexCacheInfo(10, 5, info);
        if (rc == 0) {
            EXPECT_STREQ("c10", info.cacheName);
        }
        seen.take(rc, f);
        return seen;
    });
    sweep("getIndexAccessInfo", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMIndexAccessInfo info {};
        const int rc = f.getIndexAccessInfo(100, info);
        EXPECT_EQ(rc == 0 ? 100 : 0, info.idxAccessPathId);
        seen.take(rc, f);
        return seen;
    });
    sweep("getIndexCacheTotalCapacity", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMIndexCacheReq3 req;
        req.idxCacheId = 10;
        MMIndexCacheResp2 resp;
        // Client 9 owns cache 10, and 77 comes from the set() in fill().
        const int rc = f.getIndexCacheTotalCapacity(req, resp, 9);
        EXPECT_EQ(rc == 0 ? 77 : 0, resp.totalCapacity);
        seen.take(rc, f);
        return seen;
    });
    sweep("getIndexCacheDiskUsage", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        // The outputs start at -1 and are never compared; each run checks only rc and the facade's
        // error state through take().
        int used = -1, other = -1, warning = -1, offline = -1;
        const int rc = f.getIndexCacheDiskUsage(10, used, other, warning, offline);
        seen.take(rc, f);
        return seen;
    });
    sweep("getIndexCacheDiskUsage2", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        int used = -1, other = -1, warning = -1, offline = -1;
        // Path 190 is cache 10's path on media agent 9, the cache's owner.
        const int rc = f.getIndexCacheDiskUsage2(10, 190, used, other, warning, offline);
        seen.take(rc, f);
        return seen;
    });
    sweep("getStagingCacheFlagAndPath", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMIndexAccessPathInfoReq req;
        // Host 5 reaches the staging flag and '/stage' through path 100, where fill() set them.
        req.operation = MM_IDX_GET_ACCESS_INFO;
        req.hostClientId = 5;
        MMIndexAccessPathInfoResp resp;
        const int rc = f.executeIndexAccessPathRequest(req, resp);
        if (rc == 0) {
            EXPECT_STREQ("/stage", resp.stagingCachePath);
        }
        seen.take(rc, f);
        return seen;
    });
}

TEST_F(IdxReadFaultsTest, Listings)
{
    sweep("getIndexCacheList", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMGetIndexCacheListForMAReq req;
        req.mmHostClientId = 5;
        MMGetIndexCacheListForMAResp resp;
        const int rc = f.getIndexCacheList(req, resp);
        // This is checked before rc: whatever the outcome, a nonzero count must come with an
        // array, so the count never exceeds the entries handed out.
        EXPECT_TRUE(resp.numIndexPools == 0 || resp.indexPools != nullptr);
        if (rc == 0) {
            // Host 5's paths lie in caches of pools 1 and 2, so two pools are expected.
            EXPECT_EQ(2, resp.numIndexPools);
        }
        seen.take(rc, f);
        // The list is freed in every run, after take(), so a list that was only partly built is
        // released too.
        f.freeDriveIndexCacheListResp(resp);
        return seen;
    });
    sweep("getIndexCacheList11", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMGetIndexCacheListForMAReq req;
        req.mmHostClientId = 5;
        MMGetIndexCacheListForMAResp11 resp;
        const int rc = f.getIndexCacheList11(req, resp);
        EXPECT_TRUE(resp.numGuids == 0 || resp.guids != nullptr);
        if (rc == 0) {
            // Host 5 reaches three caches (10, 11, 20) through paths 100, 110 and 200, and three
            // are expected.
            EXPECT_EQ(3, resp.numGuids);
        }
        seen.take(rc, f);
        f.freeDriveIndexCacheListResp11(resp);
        return seen;
    });
    sweep("getSharedIndexCacheList", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMGetSharedIndexCacheListReq req;
        MMGetSharedIndexCacheListResp resp;
        const int rc = f.getSharedIndexCacheList(req, resp);
        EXPECT_TRUE(resp.numIndexCaches == 0 || resp.indexCaches != nullptr);
        // Only pool 2 was added with a third argument of 1, the shared pool, and it holds the
        // single cache 20.
        EXPECT_EQ(rc == 0 ? 1 : 0, resp.numIndexCaches);
        seen.take(rc, f);
        f.freeGetSharedIndexCacheListResponse(resp);
        return seen;
    });
    sweep("getIndexAPListForCache", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMGetAccessPathListForCacheIDReq req;
        req.idxCacheId = 10;
        MMGetAccessPathListForCacheIDResp resp;
        const int rc = f.getIndexAPListForCache(req, resp);
        EXPECT_TRUE(resp.numIndexAccess == 0 || resp.indexAccess != nullptr);
        // Cache 10 has two paths, 100 and 190.
        EXPECT_EQ(rc == 0 ? 2 : 0, resp.numIndexAccess);
        seen.take(rc, f);
        f.freeGetAccessPathListForCacheIDResponse(resp);
        return seen;
    });
}

TEST_F(IdxReadFaultsTest, CatalogServerReads)
{
    sweep("executeCatSvrRequest", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        MMCatalogServerReq req;
        std::strcpy(req.clientName, "ma5");
        MMCatalogServerResp resp;
        const int rc = f.executeCatSvrRequest(req, resp);
        // On success, the catalog server answered for the client named ma5 is client 9, owner of
        // cache 10.
        EXPECT_EQ(rc == 0 ? 9 : 0, resp.catalogServerInfo.clientId);
        seen.take(rc, f);
        return seen;
    });
    sweep("isCatalogServerConfiguredforMA", [] {
        ZqReadSeen seen;
        ZQMMDBIdxInfo f;
        bool configured = false;
        bool isCatalogServer = true;
        // isCatalogServer starts true, so a successful call must write false: media agent 5 has a
        // catalog server configured but is not one itself.
        const int rc = f.isCatalogServerConfiguredforMA(5, configured, isCatalogServer);
        if (rc == 0) {
            EXPECT_TRUE(configured);
            EXPECT_FALSE(isCatalogServer);
        }
        seen.take(rc, f);
        return seen;
    });
}

} // namespace
