// Used index disk space: set and get on the cache row, by the owner rule for
// one media agent, and the check interval from the configuration.
#include "IdxFixture.h"

#include <string>

namespace {

class DiskUsageTest : public IdxFixture {
protected:
    // Cache 10 with media agent 5's path 100 and media agent 9's path 190.
    void SetUp() override
    {
        IdxFixture::SetUp();
        addPool(1);
        addCache(10, 1);
        addPath(100, 10, 5);
        addPath(190, 10, 9);
        set("IdxCache", "diskUsageMB = 1, otherDataMB = 2, warningThresholdMB = 3, offlineThresholdMB = 4",
            "idxCacheId = 10");
        set("IdxAccessPath",
            "localDiskUsageMB = 11, localOtherDataMB = 12, localWarningThresholdMB = 13, localOfflineThresholdMB = 14",
            "idxAccessPathId = 100");
    }
    static std::string figures(const MMUpdateIndexCacheDiskUsageResp& r)
    {
        return std::to_string(r.otherDataMB) + "," + std::to_string(r.warningThresholdMB) + "," +
            std::to_string(r.offlineThresholdMB) + "," + std::to_string(r.checkIntervalMins);
    }
};

TEST_F(DiskUsageTest, CacheRowSetAndGetWithTheCheckInterval)
{
    MMUpdateIndexCacheDiskUsageReq req;
    req.idxCacheId = 10;
    req.diskUsageMB = 500;
    for (int operation : {0, 2}) { // any value but 1 reads
        req.operation = operation;
        MMUpdateIndexCacheDiskUsageResp resp;
        ASSERT_EQ(0, idx->getsetIndexCacheDiskUsageMB(req, resp));
        EXPECT_EQ("2,3,4,-1", figures(resp)) << operation; // no interval configured
    }
    EXPECT_EQ(1, num("SELECT diskUsageMB FROM IdxCache WHERE idxCacheId = 10"));

    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_STRING_INDEXCACHE_CHECK_DISKUSAGE_MINS', 30)");
    req.operation = 1;
    MMUpdateIndexCacheDiskUsageResp resp;
    ASSERT_EQ(0, idx->getsetIndexCacheDiskUsageMB(req, resp));
    EXPECT_EQ(500, num("SELECT diskUsageMB FROM IdxCache WHERE idxCacheId = 10"));
    EXPECT_EQ(2, resp.otherDataMB); // the figure the table keeps beside it
    EXPECT_EQ(30, resp.checkIntervalMins);

    req.idxCacheId = 999;
    EXPECT_EQ(-1, idx->getsetIndexCacheDiskUsageMB(req, resp));
    EXPECT_EQ(30, resp.checkIntervalMins);
    EXPECT_TRUE(log.contains("Failed to update the amount of used indexing disk space [500],for idxCacheId [999]"));
    req.operation = 0;
    MMUpdateIndexCacheDiskUsageResp untouched;
    EXPECT_EQ(-1, idx->getsetIndexCacheDiskUsageMB(req, untouched));
    EXPECT_EQ(0, untouched.otherDataMB);
}

TEST_F(DiskUsageTest, OwnerRuleForOneMediaAgent)
{
    struct Case {
        int owner;
        const char* figures;  // what media agent 5 reads
        const char* cacheUse; // the cache row's used space after media agent 5 set 77
        const char* pathUse;  // path 100's used space after it
    };
    const Case cases[] = {
        {0, "2,3,4,-1", "77", "11"},   // no owner: the cache row
        {5, "2,3,4,-1", "77", "11"},   // the asking media agent owns it: the cache row
        {9, "12,13,14,-1", "1", "77"}, // another media agent owns it: its own path row
    };
    for (const Case& c : cases) {
        set("IdxCache", "ownerClientId = " + n(c.owner) + ", diskUsageMB = 1", "idxCacheId = 10");
        set("IdxAccessPath", "localDiskUsageMB = 11", "idxAccessPathId = 100");
        MMUpdateIndexCacheDiskUsageReq req;
        req.idxCacheId = 10;
        MMUpdateIndexCacheDiskUsageResp resp;
        ASSERT_EQ(0, idx->getsetIndexCacheDiskUsageMB2(req, resp, 5)) << c.owner;
        EXPECT_EQ(c.figures, figures(resp)) << c.owner;
        req.operation = 1;
        req.diskUsageMB = 77;
        ASSERT_EQ(0, idx->getsetIndexCacheDiskUsageMB2(req, resp, 5)) << c.owner;
        EXPECT_EQ(c.cacheUse, text("SELECT diskUsageMB FROM IdxCache WHERE idxCacheId = 10")) << c.owner;
        EXPECT_EQ(c.pathUse, text("SELECT localDiskUsageMB FROM IdxAccessPath WHERE idxAccessPathId = 100")) << c.owner;
    }
    // The row operation hands out the warning threshold before the offline
    // one.
    int used = 0, other = 0, warning = 0, offline = 0;
    ASSERT_EQ(0, idx->getIndexCacheDiskUsage(10, used, other, warning, offline));
    EXPECT_EQ(3, warning);
    EXPECT_EQ(4, offline);

    // An owned cache asked by a media agent without a path: the path read
    // fails, the outputs stay.
    addClient(6);
    set("IdxCache", "ownerClientId = 9", "idxCacheId = 10");
    MMUpdateIndexCacheDiskUsageReq req;
    req.idxCacheId = 10;
    MMUpdateIndexCacheDiskUsageResp resp;
    EXPECT_EQ(-1, idx->getsetIndexCacheDiskUsageMB2(req, resp, 6));
    EXPECT_EQ(0, resp.otherDataMB);
    req.operation = 1;
    EXPECT_EQ(-1, idx->getsetIndexCacheDiskUsageMB2(req, resp, 6));
    EXPECT_TRUE(log.contains("Failed to get info for accesspath[0]"));
}

} // namespace
