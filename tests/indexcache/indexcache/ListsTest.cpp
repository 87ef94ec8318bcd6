// Listings for media agents: the pool-cache-path tree by host and cache type
// with each cache's local values, the release-11 identities, the shared
// caches and the access paths of one cache, and their releases.
#include "IdxFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class ListsTest : public IdxFixture {
protected:
    // Pool 1 (ageing 30): cache 10 without owner and cache 11 owned by media
    // agent 9. Pool 2 (shared): cache 20 of type 2. Media agent 5 has paths
    // 100 (cache 10), 110 (cache 11) and 200 (cache 20); media agent 9 has
    // path 190 (cache 10).
    void SetUp() override
    {
        IdxFixture::SetUp();
        addClient(5);
        addClient(9);
        addPool(1, "pool1", 0, 30);
        addPool(2, "pool2", 1, 40);
        addCache(10, 1, 0, 1, "c10");
        addCache(11, 1, 9, 1, "c11");
        addCache(20, 2, 0, 2, "c20");
        set("IdxCache", "lastUpdateTime = 1000, ageingDiskSpacePercentage = 50, fillUpOrder = 7", "1");
        addPath(100, 10, 5);
        addPath(110, 11, 5);
        addPath(200, 20, 5);
        addPath(190, 10, 9);
        set("IdxAccessPath", "localTimestamp = 2000, localAgeingDiskSpacePercentage = 60, localAgeingDays = 70", "1");
    }
    // pool(caches(paths)) of a tree, e.g. "1[10(100),11(110)]".
    static std::string shape(const MMGetIndexCacheListForMAResp& tree)
    {
        std::string out;
        for (int p = 0; p < tree.numIndexPools; ++p) {
            const MMIndexPoolCompInfo& pool = tree.indexPools[p];
            out += (p ? " " : "") + std::to_string(pool.poolInfo.idxPoolId) + "[";
            for (int c = 0; c < pool.numIndexCaches; ++c) {
                const MMIndexCacheCompInfo& cache = pool.indexCaches[c];
                out += (c ? "," : "") + std::to_string(cache.cacheInfo.idxCacheId) + "(";
                for (int a = 0; a < cache.numIndexAccess; ++a)
                    out += (a ? "," : "") + std::to_string(cache.indexAccess[a].idxAccessPathId);
                out += ")";
            }
            out += "]";
        }
        return out;
    }
    static MMGetIndexCacheListForMAReq request(int mmHostClientId, int hostClientId)
    {
        MMGetIndexCacheListForMAReq req;
        req.mmHostClientId = mmHostClientId;
        req.hostClientId = hostClientId;
        return req;
    }
};

TEST_F(ListsTest, TreeOfAHostAndCacheType)
{
    struct Case {
        int mmHostClientId;
        int hostClientId;
        const char* shape;
    };
    const Case cases[] = {
        {5, 0, "1[10(100),11(110)]"},             // host 5, type 0 stands for 1
        {(2 << 24) | 5, 0, "2[20(200)]"},         // host 5, type 2
        {(2 << 24) | 9, 5, "1[10(100),11(110)]"}, // hostClientId wins, with type 1
        {0, 0, "1[10(100,190),11(110)]"},         // every media agent's type-1 paths
        {(3 << 24) | 5, 0, ""},                   // no path of that type
    };
    for (const Case& c : cases) {
        MMGetIndexCacheListForMAReq req = request(c.mmHostClientId, c.hostClientId);
        MMGetIndexCacheListForMAResp resp;
        ASSERT_EQ(0, idx->getIndexCacheList(req, resp)) << c.shape;
        EXPECT_EQ(c.shape, shape(resp));
        idx->freeDriveIndexCacheListResp(resp);
        EXPECT_EQ(nullptr, resp.indexPools);
        EXPECT_EQ(0, resp.numIndexPools);
        idx->freeDriveIndexCacheListResp(resp); // a second release frees nothing
    }
    EXPECT_TRUE(log.contains("There are no indexAccessPaths for MMHostClientId [5]. This is normal ONLY if this is "
                             "the first media agent start"));
}

TEST_F(ListsTest, EntriesCarryRowsAndTheFirstPathsLocalValues)
{
    const std::string longName(200, 'n');
    set("IdxPool", "poolName = '" + longName + "'", "idxPoolId = 1");
    set("IdxAccessPath", "password = '" + std::string(MM_IDX_PASSWORD_MAX, 'p') + "'", "idxAccessPathId = 110");
    MMGetIndexCacheListForMAReq req = request(5, 0);
    MMGetIndexCacheListForMAResp resp;
    ASSERT_EQ(0, idx->getIndexCacheList(req, resp));
    ASSERT_EQ(1, resp.numIndexPools);
    const MMIndexPoolCompInfo& pool = resp.indexPools[0];
    EXPECT_EQ(127u, std::strlen(pool.poolInfo.poolName));
    // Cache 11 is owned by another media agent: it takes the path's time and
    // percentage; the pool came in with cache 10 (no owner) and keeps its
    // own ageing days.
    EXPECT_EQ(30, pool.poolInfo.ageingDays);
    const MMIndexCacheInfo& unowned = pool.indexCaches[0].cacheInfo;
    const MMIndexCacheInfo& owned = pool.indexCaches[1].cacheInfo;
    EXPECT_EQ(1000, unowned.timestamp);
    EXPECT_EQ(50, unowned.ageingDiskSpacePercentage);
    EXPECT_EQ(2000, owned.timestamp);
    EXPECT_EQ(60, owned.ageingDiskSpacePercentage);
    EXPECT_EQ(7, owned.fillUpOrder);
    const MMIndexAccessInfo& path = pool.indexCaches[1].indexAccess[0];
    EXPECT_EQ(5, path.hostClientId);
    EXPECT_STREQ("/idx/110", path.accessPath);
    EXPECT_EQ(MM_IDX_PASSWORD_MAX, std::strlen(path.password)); // the password whole
    idx->freeDriveIndexCacheListResp(resp);

    // A pool that comes in with a cache of another owner takes the path's
    // ageing days.
    set("IdxCache", "ownerClientId = 9", "idxCacheId = 10");
    ASSERT_EQ(0, idx->getIndexCacheList(req, resp));
    EXPECT_EQ(70, resp.indexPools[0].poolInfo.ageingDays);
    idx->freeDriveIndexCacheListResp(resp);
    set("IdxCache", "ownerClientId = 0", "idxCacheId = 10");

    // Owned by the listed media agent itself: the time is the path's, the
    // percentage and the pool's ageing days the rows'.
    set("IdxCache", "ownerClientId = 5", "idxCacheId = 11");
    ASSERT_EQ(0, idx->getIndexCacheList(req, resp));
    EXPECT_EQ(30, resp.indexPools[0].poolInfo.ageingDays);
    EXPECT_EQ(2000, resp.indexPools[0].indexCaches[1].cacheInfo.timestamp);
    EXPECT_EQ(50, resp.indexPools[0].indexCaches[1].cacheInfo.ageingDiskSpacePercentage);
    idx->freeDriveIndexCacheListResp(resp);

    // A cache that cannot be read fails the listing, the response as it came.
    zqArmFault("FROM \"IdxCache\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->getIndexCacheList(req, resp));
    EXPECT_EQ(nullptr, resp.indexPools);
    EXPECT_TRUE(log.contains("Failed to get Index Cache Info for cache id [10]"));
}

TEST_F(ListsTest, OneReadPerKindWhateverTheListsLength)
{
    // Every media agent's paths: their caches and pools are read in one
    // statement per kind, so thirty more of each take no more statements.
    MMGetIndexCacheListForMAReq req = request(0, 0);
    const auto statementsOfOneListing = [&] {
        MMGetIndexCacheListForMAResp resp;
        const unsigned long long before = zqDbStatementCount();
        EXPECT_EQ(0, idx->getIndexCacheList(req, resp)) << idx->m_errorString;
        const unsigned long long statements = zqDbStatementCount() - before;
        idx->freeDriveIndexCacheListResp(resp);
        return statements;
    };
    const unsigned long long few = statementsOfOneListing();
    for (int i = 0; i < 30; ++i) {
        addPool(300 + i);
        addCache(3000 + i, 300 + i, i % 2 ? 9 : 0);
        addPath(30000 + i, 3000 + i, i % 2 ? 5 : 9);
    }
    EXPECT_EQ(few, statementsOfOneListing());

    // A cache whose pool has no row fails the listing at that cache, as the
    // pool's own read does; the response stays as it came.
    set("IdxCache", "idxPoolId = 99", "idxCacheId = 11");
    MMGetIndexCacheListForMAResp resp;
    EXPECT_EQ(-1, idx->getIndexCacheList(req, resp));
    EXPECT_EQ(nullptr, resp.indexPools);
    EXPECT_EQ(259, idx->getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get Index pool Info for index pool id [99]"));
    // A pool read that fails fails the first path that needs a pool.
    set("IdxCache", "idxPoolId = 1", "idxCacheId = 11");
    zqArmFault("FROM \"IdxPool\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->getIndexCacheList(req, resp));
    EXPECT_EQ(nullptr, resp.indexPools);
    EXPECT_TRUE(log.contains("Failed to get Index pool Info for index pool id [1]"));
    EXPECT_NE(nullptr, std::strstr(idx->m_errorString, "disk I/O error"));
}

TEST_F(ListsTest, Release11AddsOneIdentityPerAccessEntry)
{
    db->exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (5, 'IndexConfigurationGuid', "
             "'cache-guid-5')");
    MMGetIndexCacheListForMAReq req = request(0, 0);
    MMGetIndexCacheListForMAResp11 resp;
    ASSERT_EQ(0, idx->getIndexCacheList11(req, resp));
    ASSERT_EQ(3, resp.numGuids); // paths 100 and 190 under cache 10, 110 under cache 11
    const char* names[] = {"ma5", "ma9", "ma5"};
    const char* cacheGuids[] = {"cache-guid-5", "", "cache-guid-5"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(names[i], resp.guids[i].clientName) << i;
        EXPECT_STREQ(cacheGuids[i], resp.guids[i].cacheGuid) << i;
        EXPECT_EQ("guid-" + std::string(names[i]), resp.guids[i].clientGuid) << i;
    }
    EXPECT_TRUE(log.contains("Failed to get cache GUID for clientID [9]due to error 100"));
    idx->freeDriveIndexCacheListResp11(resp);
    EXPECT_EQ(0, resp.numGuids);
    EXPECT_EQ(nullptr, resp.guids);
    idx->freeDriveIndexCacheListResp11(resp);

    // A client without a row still yields an entry (empty texts).
    db->exec("DELETE FROM APP_Client WHERE id = 9");
    ASSERT_EQ(0, idx->getIndexCacheList11(req, resp));
    ASSERT_EQ(3, resp.numGuids);
    EXPECT_STREQ("", resp.guids[1].clientName);
    idx->freeDriveIndexCacheListResp11(resp);

    // A read that fails is no missing row: the call fails, never giving an
    // empty identity for it.
    for (const char* table : {"FROM \"APP_Client\"", "FROM \"APP_ClientProp\""}) {
        SCOPED_TRACE(table);
        zqArmFault(table, 1, 10, "disk I/O error");
        EXPECT_EQ(-1, idx->getIndexCacheList11(req, resp));
        EXPECT_EQ(259, idx->getErrorCode());
        EXPECT_NE(std::string::npos, std::string(idx->m_errorString).find("disk I/O error"));
        idx->freeDriveIndexCacheListResp11(resp);
        zqDbClearFaults();
    }

    // An empty tree leaves the identities as the caller set them.
    MMGetIndexCacheListForMAReq none = request(42, 0);
    ASSERT_EQ(0, idx->getIndexCacheList11(none, resp));
    EXPECT_EQ(0, resp.numGuids);
    EXPECT_EQ(nullptr, resp.guids);
}

TEST_F(ListsTest, SharedCachesAndThePathsOfOneCache)
{
    MMGetSharedIndexCacheListReq sharedReq;
    MMGetSharedIndexCacheListResp shared;
    ASSERT_EQ(0, idx->getSharedIndexCacheList(sharedReq, shared));
    ASSERT_EQ(1, shared.numIndexCaches);
    EXPECT_EQ(20, shared.indexCaches[0].idxCacheId);
    EXPECT_EQ(2 << 24, shared.indexCaches[0].fillUpOrder); // the type in the top byte
    idx->freeGetSharedIndexCacheListResponse(shared);
    EXPECT_EQ(nullptr, shared.indexCaches);

    // A shared pool whose caches cannot be read fails the list instead of
    // passing a shorter one.
    set("IdxPool", "shared = 1", "idxPoolId = 1");
    zqArmFault("FROM \"IdxCache\"", 2, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->getSharedIndexCacheList(sharedReq, shared));
    EXPECT_EQ(0, shared.numIndexCaches);
    EXPECT_EQ(nullptr, shared.indexCaches);
    ASSERT_EQ(0, idx->getSharedIndexCacheList(sharedReq, shared));
    EXPECT_EQ(3, shared.numIndexCaches);
    idx->freeGetSharedIndexCacheListResponse(shared);
    db->exec("UPDATE IdxPool SET shared = 0");
    ASSERT_EQ(0, idx->getSharedIndexCacheList(sharedReq, shared));
    EXPECT_EQ(0, shared.numIndexCaches);

    // Every path of cache 10 with its media agent's host name, passwords
    // whole.
    set("IdxAccessPath", "password = '" + std::string(MM_IDX_PASSWORD_MAX, 'q') + "'", "idxAccessPathId = 190");
    MMGetAccessPathListForCacheIDReq pathsReq;
    pathsReq.idxCacheId = 10;
    MMGetAccessPathListForCacheIDResp paths;
    ASSERT_EQ(0, idx->getIndexAPListForCache(pathsReq, paths));
    ASSERT_EQ(2, paths.numIndexAccess);
    EXPECT_STREQ("ma5.example", paths.indexAccess[0].hostName);
    EXPECT_STREQ("ma9.example", paths.indexAccess[1].hostName);
    EXPECT_EQ(MM_IDX_PASSWORD_MAX, std::strlen(paths.indexAccess[1].accessInfo.password));
    idx->freeGetAccessPathListForCacheIDResponse(paths);
    EXPECT_EQ(nullptr, paths.indexAccess);
    EXPECT_EQ(0, paths.numIndexAccess);

    // A cache without paths: an empty list; a path whose client row is
    // missing: -1 and an empty response.
    pathsReq.idxCacheId = 12;
    ASSERT_EQ(0, idx->getIndexAPListForCache(pathsReq, paths));
    EXPECT_EQ(0, paths.numIndexAccess);
    db->exec("DELETE FROM APP_Client WHERE id = 9");
    pathsReq.idxCacheId = 10;
    EXPECT_EQ(-1, idx->getIndexAPListForCache(pathsReq, paths));
    EXPECT_EQ(0, paths.numIndexAccess);
    EXPECT_EQ(nullptr, paths.indexAccess);
    EXPECT_TRUE(log.contains("Failed to get APP_Client info due to error 259"));
}

} // namespace
