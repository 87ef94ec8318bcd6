// Catalog servers: the owner of the index cache of a media agent's first
// index cache access path, the staging mark, and what a failed read leaves.
#include "IdxFixture.h"

#include "support/ZqStaleFailure.h"

#include <cstring>
#include <string>

namespace {

class CatalogTest : public IdxFixture {
protected:
    // Media agents 5, 6 and 9 (the catalog server); cache 10 owned by 9 with
    // paths of 5 and 9; cache 20 without owner with a path of 6.
    void SetUp() override
    {
        IdxFixture::SetUp();
        addClient(5);
        addClient(6);
        addClient(9, "cat9", "cat9.example");
        addPool(1);
        addCache(10, 1, 9, 1, "c10");
        addCache(20, 1, 0, 1, "c20");
        set("IdxCache", "cacheFlags = 4", "idxCacheId = 10");
        addPath(100, 10, 5);
        addPath(190, 10, 9);
        addPath(200, 20, 6);
    }
};

TEST_F(CatalogTest, CatalogServerOfEachMediaAgent)
{
    struct Case {
        int mediaAgent;
        int clientId;
        const char* server;
        std::uint32_t flags;
        bool configured;
        bool isCatalogServer;
    };
    const Case cases[] = {
        {5, 9, "cat9.example*cat9*8400*8405", 4, true, false}, // cache owned by another media agent
        {9, 9, "cat9.example*cat9*8400*8405", 4, true, true},  // the owner itself
        {6, 0, "", 0, false, false},                           // no owner set
    };
    for (const Case& c : cases) {
        MMCatalogServerReq req;
        std::strcpy(req.clientName, ("ma" + n(c.mediaAgent)).c_str());
        if (c.mediaAgent == 9)
            std::strcpy(req.clientName, "cat9");
        MMCatalogServerResp resp;
        ASSERT_EQ(0, idx->executeCatSvrRequest(req, resp)) << c.mediaAgent;
        EXPECT_EQ(c.clientId, resp.catalogServerInfo.clientId) << c.mediaAgent;
        EXPECT_STREQ(c.server, resp.catalogServerInfo.catalogServer) << c.mediaAgent;
        EXPECT_EQ(c.flags, resp.catalogServerInfo.flags) << c.mediaAgent;
        bool configured = !c.configured;
        bool isCatalogServer = !c.isCatalogServer;
        ASSERT_EQ(0, idx->isCatalogServerConfiguredforMA(c.mediaAgent, configured, isCatalogServer));
        EXPECT_EQ(c.configured, configured) << c.mediaAgent;
        EXPECT_EQ(c.isCatalogServer, isCatalogServer) << c.mediaAgent;
    }
    EXPECT_TRUE(log.contains("Catalog server profile not set for this Media Agent"));

    // A staging path on any path of the cache adds 2, owner or not.
    set("IdxAccessPath", "stagingCachePath = '/stage'", "idxAccessPathId = 200");
    addPath(210, 20, 5); // media agent 5's second cache does not count
    MMCatalogServerInfo info;
    ASSERT_EQ(0, idx->getCatalogServerDetails("ma6", info));
    EXPECT_EQ(2u, info.flags);
    ASSERT_EQ(0, idx->getCatalogServerDetails("ma5", info));
    EXPECT_EQ(9, info.clientId);
    EXPECT_EQ(10, info.idxCacheId);
    EXPECT_STREQ("c10", info.cacheName);
}

TEST_F(CatalogTest, FailedReadsLeaveTheInfoAsItCame)
{
    addClient(7);
    MMCatalogServerInfo info;
    info.clientId = 77;
    // No access path: success, untouched; no such client: -1.
    EXPECT_EQ(0, idx->getCatalogServerDetails("ma7", info));
    EXPECT_EQ(77, info.clientId);
    bool configured = true;
    bool isCatalogServer = true;
    ASSERT_EQ(0, idx->isCatalogServerConfiguredforMA(7, configured, isCatalogServer));
    EXPECT_FALSE(configured);
    EXPECT_FALSE(isCatalogServer);
    EXPECT_EQ(-1, idx->getCatalogServerDetails("nobody", info));
    EXPECT_TRUE(log.contains("Failed to get client info for  nobody due to error"));
    EXPECT_EQ(-1, idx->isCatalogServerConfiguredforMA(999, configured, isCatalogServer));
    EXPECT_TRUE(log.contains("Failed to execute getClientInfo for MA ID[999]"));

    // The owner has no client row: the read's code, info untouched.
    db->exec("DELETE FROM APP_Client WHERE id = 9");
    EXPECT_EQ(-1, idx->getCatalogServerDetails("ma5", info));
    EXPECT_EQ(77, info.clientId);
    EXPECT_TRUE(log.contains("Failed to get Client info [9]"));
    EXPECT_EQ(-1, idx->isCatalogServerConfiguredforMA(5, configured, isCatalogServer));
    EXPECT_TRUE(log.contains("Failed to execute getCatalogServerDetails for client[ma5]"));

    // A name the request buffer cannot hold whole is refused, never cut.
    MMCatalogServerReq req;
    std::memset(req.clientName, 'm', 300);
    MMCatalogServerResp resp;
    EXPECT_EQ(-1, idx->executeCatSvrRequest(req, resp));
    EXPECT_EQ(103, idx->getErrorCode());
}

// The media agent's client read that fails leaves its table's code, the
// code's text and the table's own after it (the database's diagnostic).
TEST_F(CatalogTest, AMediaAgentThatCannotBeReadSaysWhy)
{
    const auto ask = [](int mediaAgent, const char* fault) {
        return [mediaAgent, fault](ZQMMDBIdxInfo& f) {
            if (fault != nullptr)
                zqArmFault(fault, 1, 10, "disk I/O error");
            bool configured = false;
            bool isCatalogServer = false;
            return f.isCatalogServerConfiguredforMA(mediaAgent, configured, isCatalogServer);
        };
    };
    zqExpectOwnFailures<ZQMMDBIdxInfo>(
        {
            {"no such media agent", ask(999, nullptr), -1, 259,
             "A database read or write failed, or found no row.: MMMiscDB::getClientInfo"},
            {"the read fails", ask(5, "FROM \"APP_Client\""), -1, 259, "disk I/O error"},
        },
        db.get());
}

} // namespace
