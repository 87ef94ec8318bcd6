// The index cache request dispatchers: codes reach their operations with the
// request's fields, unknown codes are refused without side effects, access
// paths are resolved by the request, plain and pool rules, and the central
// server and staging cache entries.
#include "IdxFixture.h"

#include "db/DBtable.h"
#include "db/ZqDbTesting.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Every test starts from clients 2 ("cs"), 5 and 9, pool 1 named pool1, the unowned type-1 cache
// 10 in it and path 100 on cache 10 hosted by media agent 5. Media agent 9 has no path, and
// several cases below rely on that.
class DispatchTest : public IdxFixture {
protected:
    // The base SetUp has to run first, because it opens the database and builds idx. The rows
    // below go into that fresh database.
    void SetUp() override
    {
        IdxFixture::SetUp();
        // Client 2 later hosts path 110, the path through which the central server entry reads an
        // owned cache.
        addClient(2, "cs");
        addClient(5);
        addClient(9);
        addPool(1, "pool1");
        addCache(10, 1);
        addPath(100, 10, 5);
    }
};

TEST_F(DispatchTest, UnknownCodesAreRefusedWithoutSideEffects)
{
    // Code 24 is accepted by the setter test, so 25 is the first code past the table. The all-ones
    // value checks the far end of the unsigned range. The response id is preset to 77 to show that
    // a refusal leaves the response alone.
    for (std::uint32_t code : {0u, 25u, 26u, 0xFFFFFFFFu}) {
        MMIndexCacheReq req;
        req.operation = code;
        req.cacheInfo.idxCacheId = 10;
        MMIndexCacheResp resp;
        resp.cacheInfo.idxCacheId = 77;
        // The error is cleared on each pass so that the 103 checked below comes from this refusal
        // and not an earlier one.
        clearError();
        EXPECT_EQ(-1, idx->executeIndexCacheRequest(req, resp, 5)) << code;
        EXPECT_EQ(77, resp.cacheInfo.idxCacheId) << code;
        EXPECT_EQ(103, idx->getErrorCode()) << code;
        EXPECT_NE('\0', idx->m_errorString[0]) << code;
    }
    // The second request type has its own table: these five codes are refused there, while the
    // disk speed code below is accepted.
    for (int code : {0, 1, 18, 24, 27}) {
        MMIndexCacheReq2 req;
        req.operation = code;
        req.idxCacheId = 10;
        MMIndexCacheResp resp;
        EXPECT_EQ(-1, idx->executeIndexCacheRequest(req, resp, 5)) << code;
    }
    // The access path dispatcher refuses code 18. It accepts MM_IDX_GET_ACCESS_INFO in
    // StagingCacheOfAMediaAgent.
    MMIndexAccessPathInfoReq stagingReq;
    stagingReq.operation = 18;
    stagingReq.hostClientId = 5;
    MMIndexAccessPathInfoResp stagingResp;
    EXPECT_EQ(-1, idx->executeIndexAccessPathRequest(stagingReq, stagingResp));

    // The transaction entry serves code 22 only: code 3 creates nothing.
    MMIndexCacheReq create;
    create.operation = MM_IDX_CREATE_ACCESS_PATH;
    create.accessInfo.idxCacheId = 10;
    create.accessInfo.hostClientId = 9;
    MMIndexCacheResp resp;
    // The call runs inside a started and committed transaction, so the count afterwards reads
    // committed rows. Only path 100 remaining means nothing was created.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(-1, idx->executeIndexCacheRequestCS(create, resp, &tran));
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(1, count("IdxAccessPath"));
    // The log records every line since SetUp at debug level 3, so an empty log means none of the
    // refusals above logged anything, not even trace lines.
    EXPECT_TRUE(log.lines().empty());
}

// Simple codes: each writes the request's field into its column.
TEST_F(DispatchTest, SettersReachTheirColumns)
{
    // Each case has a code, a filler that sets the request fields, a query reading the column
    // back, and the text that query must return.
    struct Case {
        std::uint32_t code;
        std::function<void(MMIndexCacheReq&)> fill;
        std::string query;
        std::string expected;
    };
    // Each filler uses the comma operator to set the target id and the value in one statement.
    // Codes 4–6 address the pool, 8, 10, 12, 21 and 24 the cache, and 15 and 23 the path.
    const std::vector<Case> cases = {
        {4, [](MMIndexCacheReq& r) { r.poolInfo.idxPoolId = 1, std::strcpy(r.poolInfo.poolName, "renamed"); },
         "SELECT poolName FROM IdxPool WHERE idxPoolId = 1", "renamed"},
        {5, [](MMIndexCacheReq& r) { r.poolInfo.idxPoolId = 1, r.poolInfo.enabled = 7; },
         "SELECT enabled FROM IdxPool WHERE idxPoolId = 1", "7"},
        {6, [](MMIndexCacheReq& r) { r.poolInfo.idxPoolId = 1, r.poolInfo.shared = 1; },
         "SELECT shared FROM IdxPool WHERE idxPoolId = 1", "1"},
        {8, [](MMIndexCacheReq& r) { r.cacheInfo.idxCacheId = 10, std::strcpy(r.cacheInfo.cacheName, "c2"); },
         "SELECT cacheName FROM IdxCache WHERE idxCacheId = 10", "c2"},
        {10,
         [](MMIndexCacheReq& r) {
             // Code 10 writes two columns at once. The query joins them so that one string checks
             // both: softState 0 and offlineReason 4 read back as "0,4".
             r.cacheInfo.idxCacheId = 10, r.cacheInfo.softState = 0, r.cacheInfo.offlineReason = 4;
         },
         "SELECT softState || ',' || offlineReason FROM IdxCache WHERE idxCacheId = 10", "0,4"},
        {12, [](MMIndexCacheReq& r) { r.cacheInfo.idxCacheId = 10, r.cacheInfo.fillUpOrder = 3; },
         "SELECT fillUpOrder FROM IdxCache WHERE idxCacheId = 10", "3"},
        {15, [](MMIndexCacheReq& r) { r.accessInfo.idxAccessPathId = 100, r.accessInfo.priority = 9; },
         "SELECT priority FROM IdxAccessPath WHERE idxAccessPathId = 100", "9"},
        {21, [](MMIndexCacheReq& r) { r.cacheInfo.idxCacheId = 10, r.cacheInfo.timestamp = 1234; },
         "SELECT lastUpdateTime FROM IdxCache WHERE idxCacheId = 10", "1234"},
        {24, [](MMIndexCacheReq& r) { r.cacheInfo.idxCacheId = 10, r.cacheInfo.freeDiskSpaceMB = 4321; },
         "SELECT freeDiskSpaceMB FROM IdxCache WHERE idxCacheId = 10", "4321"},
        {23,
         [](MMIndexCacheReq& r) {
             r.accessInfo.idxAccessPathId = 100, std::strcpy(r.accessInfo.accessPath, "/new");
             std::strcpy(r.accessInfo.userName, "u"), std::strcpy(r.accessInfo.password, "p");
         },
         "SELECT accessPath || ',' || userName || ',' || password FROM IdxAccessPath WHERE idxAccessPathId = 100",
         "/new,u,p"},
    };
    // All cases share the fixture rows but write distinct columns, so each check sees only its own
    // case's write.
    for (const Case& c : cases) {
        MMIndexCacheReq req;
        req.operation = c.code;
        c.fill(req);
        MMIndexCacheResp resp;
        EXPECT_EQ(0, idx->executeIndexCacheRequest(req, resp, 5)) << c.code;
        EXPECT_EQ(c.expected, text(c.query)) << c.code;
    }

    // Disk speed goes through MMIndexCacheReq2 on the overload of the same dispatcher, and both
    // speeds land in one call.
    MMIndexCacheReq2 speed;
    speed.operation = MM_IDX_UPDATE_CACHE_DISK_SPEED;
    speed.idxCacheId = 10;
    speed.diskReadSpeed = 300;
    speed.diskWriteSpeed = 200;
    MMIndexCacheResp resp;
    EXPECT_EQ(0, idx->executeIndexCacheRequest(speed, resp, 5));
    EXPECT_EQ("300,200", text("SELECT diskReadSpeed || ',' || diskWriteSpeed FROM IdxCache WHERE idxCacheId = 10"));
    speed.idxCacheId = 999; // no such cache: -1 with the table's error
    EXPECT_EQ(-1, idx->executeIndexCacheRequest(speed, resp, 5));
    EXPECT_EQ(259, idx->getErrorCode());
    EXPECT_TRUE(log.contains("Failed to update the index cache disk read/write speed for idxCacheId [999]"));
}

TEST_F(DispatchTest, ReadsFillTheirPartOfTheResponse)
{
    set("IdxPool", "enabled = 1, shared = 1, ageingDays = 30", "idxPoolId = 1");
    set("IdxCache", "cacheAttribute = 55, fillUpOrder = 2, lastUpdateTime = 66, freeDiskSpaceMB = 77", "1");
    MMIndexCacheReq req;
    req.poolInfo.idxPoolId = 1;
    req.cacheInfo.idxCacheId = 10;
    req.accessInfo.idxAccessPathId = 100;
    MMIndexCacheResp resp;
    // One response is reused for all three reads. Each check therefore shows that a read fills
    // only its own part.
    req.operation = MM_IDX_GET_POOL_INFO;
    ASSERT_EQ(0, idx->executeIndexCacheRequest(req, resp, 5));
    EXPECT_STREQ("pool1", resp.poolInfo.poolName);
    EXPECT_EQ(30, resp.poolInfo.ageingDays);
    EXPECT_EQ(1, resp.poolInfo.shared);
    EXPECT_EQ(0, resp.cacheInfo.idxCacheId); // the other parts stay
    req.operation = MM_IDX_GET_CACHE_INFO;
    // Caller 0 is passed, and cache 10 has no owner, so the row's own time and free space come
    // back.
    ASSERT_EQ(0, idx->executeIndexCacheRequest(req, resp, 0));
    EXPECT_EQ(10, resp.cacheInfo.idxCacheId);
    EXPECT_EQ(1, resp.cacheInfo.idxPoolId);
    EXPECT_EQ(55, resp.cacheInfo.cacheAttribute);
    EXPECT_EQ(66, resp.cacheInfo.timestamp);
    EXPECT_EQ(77, resp.cacheInfo.freeDiskSpaceMB);
    req.operation = MM_IDX_GET_ACCESS_INFO;
    ASSERT_EQ(0, idx->executeIndexCacheRequest(req, resp, 0));
    EXPECT_EQ(100, resp.accessInfo.idxAccessPathId);
    EXPECT_EQ(5, resp.accessInfo.hostClientId);
    // The path and password are addPath's defaults: "/idx/" plus the id, and "pw".
    EXPECT_STREQ("/idx/100", resp.accessInfo.accessPath);
    EXPECT_STREQ("pw", resp.accessInfo.password);

    // A failed read leaves its part as it was.
    req.accessInfo.idxAccessPathId = 999;
    EXPECT_EQ(-1, idx->executeIndexCacheRequest(req, resp, 0));
    EXPECT_EQ(100, resp.accessInfo.idxAccessPathId);
    EXPECT_TRUE(log.contains("Failed to get the index Accessinfo for access path id [999]"));
}

TEST_F(DispatchTest, NewCacheTypeComesFromTheTopByteOfEnabled)
{
    struct Case {
        std::uint32_t enabled;
        int type;
    };
    // The creation codes take the cache type from bits 24–31 of enabled. The top byte 0 becomes
    // type 1, 0x02 gives 2, 0xFF gives -1, and low bits such as 5 or 0xFFFFFF are ignored.
    const Case cases[] = {{0u, 1}, {0x02000000u, 2}, {0xFF000000u, -1}, {0x00000005u, 1}, {0x01FFFFFFu, 1}};
    for (const Case& c : cases) {
        for (std::uint32_t code : {1u, 2u}) {
            MMIndexCacheReq req;
            req.operation = code;
            // The field is signed, so 0xFF000000 arrives negative, which is why its type comes
            // back as -1.
            req.cacheInfo.enabled = static_cast<std::int32_t>(c.enabled);
            req.cacheInfo.idxPoolId = 1;
            std::strcpy(req.poolInfo.poolName, "p");
            std::strcpy(req.cacheInfo.cacheName, "c");
            MMIndexCacheResp resp;
            ASSERT_EQ(0, idx->executeIndexCacheRequest(req, resp, 5)) << c.enabled;
            EXPECT_EQ(c.type, num("SELECT cacheType FROM IdxCache WHERE idxCacheId = " + n(resp.cacheInfo.idxCacheId)))
                << std::hex << c.enabled << " code " << code;
            // Whatever bits the request carried, including a low 5, the stored enabled column is
            // 0.
            EXPECT_EQ(0, num("SELECT enabled FROM IdxCache WHERE idxCacheId = " + n(resp.cacheInfo.idxCacheId)));
            // Only for code 1 does the response report a pool id, and it must equal the pool the
            // new cache row points at.
            if (code == 1) {
                EXPECT_EQ(resp.poolInfo.idxPoolId,
                          num("SELECT idxPoolId FROM IdxCache WHERE idxCacheId = " + n(resp.cacheInfo.idxCacheId)));
            }
        }
    }
}

TEST_F(DispatchTest, AccessPathCreationTakesTheCallerForANegativeHost)
{
    MMIndexCacheReq req;
    req.operation = MM_IDX_CREATE_ACCESS_PATH;
    req.accessInfo.idxCacheId = 10;
    req.accessInfo.hostClientId = -7;
    std::strcpy(req.accessInfo.accessPath, "/ma12");
    MMIndexCacheResp resp;
    // Caller 12 has no client row, yet the creation succeeds. The negative host is replaced by the
    // caller id, and that replacement is also written back into the request itself.
    ASSERT_EQ(0, idx->executeIndexCacheRequest(req, resp, 12));
    EXPECT_EQ(12, req.accessInfo.hostClientId);
    EXPECT_EQ(
        12,
        num("SELECT hostClientId FROM IdxAccessPath WHERE idxAccessPathId = " + n(resp.accessInfo.idxAccessPathId)));
    // Creating a path stamps cache 10's lastUpdateTime and returns that same time in the response.
    EXPECT_EQ(resp.cacheInfo.timestamp, num("SELECT lastUpdateTime FROM IdxCache WHERE idxCacheId = 10"));
    EXPECT_GT(resp.cacheInfo.timestamp, 0);

    req.accessInfo.hostClientId = 0; // 0 stays 0: refused
    EXPECT_EQ(-1, idx->executeIndexCacheRequest(req, resp, 12));
    // A refused creation sets the response path id to -1. The count of 2 is path 100 plus the one
    // created above, nothing more.
    EXPECT_EQ(-1, resp.accessInfo.idxAccessPathId);
    EXPECT_EQ(103, idx->getErrorCode());
    EXPECT_EQ(2, count("IdxAccessPath"));
}

TEST_F(DispatchTest, AccessPathRules)
{
    // Request rule: an explicit id is taken as it stands, else the caller's
    // own path to the cache, else 0.
    MMIndexCacheReq req;
    req.cacheInfo.idxCacheId = 10;
    // Media agent 5 resolves to its path 100 on cache 10. Media agent 9 has no path there and gets
    // 0.
    EXPECT_EQ(100, idx->getAPId(&req, 5));
    EXPECT_EQ(0, idx->getAPId(&req, 9));
    // A negative explicit id is returned as it stands, without any lookup.
    req.accessInfo.idxAccessPathId = -3;
    EXPECT_EQ(-3, idx->getAPId(&req, 9));
    // A null request gives 0 and leaves the error code at 0.
    EXPECT_EQ(0, idx->getAPId(nullptr, 5));
    EXPECT_EQ(0, idx->getErrorCode());

    // Pool rule: the first index cache (type 1) of the pool.
    addPool(2, "pool2");
    addCache(20, 2, 0, 2); // a deduplication cache comes first
    addCache(21, 2, 0, 1);
    addPath(200, 20, 5);
    addPath(210, 21, 5);
    MMIndexCacheReq poolReq;
    poolReq.poolInfo.idxPoolId = 2;
    // The answer is 210, from type-1 cache 21, even though type-2 cache 20 comes first in the
    // pool.
    EXPECT_EQ(210, idx->getAPIdFromPoolReq(&poolReq, 5));
    set("IdxCache", "cacheType = 3", "idxCacheId = 21");
    EXPECT_EQ(0, idx->getAPIdFromPoolReq(&poolReq, 5));
    EXPECT_EQ(0, idx->getAPIdFromPoolReq(nullptr, 5));

    // Through code 20 a missing path reaches the operation as 0: an owned
    // cache then has no local time to write.
    set("IdxCache", "ownerClientId = 9", "idxCacheId = 10");
    MMIndexCacheReq touch;
    touch.operation = MM_IDX_UPDATE_CACHE_TIMESTAMP;
    touch.cacheInfo.idxCacheId = 10;
    MMIndexCacheResp resp;
    // Media agent 9 has no path to cache 10, which it owns. The request fails, and the response
    // time stays 0.
    EXPECT_EQ(-1, idx->executeIndexCacheRequest(touch, resp, 9));
    EXPECT_EQ(0, resp.cacheInfo.timestamp);
    EXPECT_EQ(0, idx->executeIndexCacheRequest(touch, resp, 5)); // media agent 5's own path
    // The time goes into path 100's localTimestamp and matches the time returned.
    EXPECT_EQ(resp.cacheInfo.timestamp, num("SELECT localTimestamp FROM IdxAccessPath WHERE idxAccessPathId = 100"));
}

// A failed read of the access path (not "no path") is no missing path: the
// request that resolves one fails with the table's code and text before it
// writes, and the plain resolution answers 0 with that failure in the holder.
TEST_F(DispatchTest, AFailedAccessPathReadFailsTheRequest)
{
    set("IdxCache", "ownerClientId = 9", "idxCacheId = 10");
    // A dump of the whole database, compared later to prove that the failing calls wrote nothing.
    const std::string before = db->contents();
    MMIndexCacheReq touch;
    touch.operation = MM_IDX_UPDATE_CACHE_TIMESTAMP;
    touch.cacheInfo.idxCacheId = 10;
    MMIndexCacheResp resp;
    clearError();
    // The injected failure carries database error 5, which getDBError reports afterwards.
    zqDbFailStatement("FROM \"IdxAccessPath\"", 1, 5, "database is locked (injected)");
    EXPECT_EQ(-1, idx->executeIndexCacheRequest(touch, resp, 5));
    zqDbClearFaults();
    EXPECT_NE(0, idx->getErrorCode());
    EXPECT_NE('\0', idx->m_errorString[0]);
    EXPECT_EQ(5, idx->getDBError());
    EXPECT_EQ(before, db->contents());

    clearError();
    zqDbFailStatement("FROM \"IdxAccessPath\"", 1, 5, "database is locked (injected)");
    // The overload by cache id answers 0 here even though media agent 5 has path 100. Only the
    // error code and the database error tell this failure apart from "no path".
    EXPECT_EQ(0, idx->getAPId(10, 5));
    zqDbClearFaults();
    EXPECT_NE(0, idx->getErrorCode());
    EXPECT_EQ(5, idx->getDBError());

    // Updating a pool's ageing days reads IdxCache first. Failing that read fails the update
    // before the pool row changes.
    MMIndexCacheReq pool;
    pool.operation = MM_IDX_UPDATE_POOL_AGEING_DAYS;
    pool.poolInfo.idxPoolId = 1;
    pool.poolInfo.ageingDays = 9;
    clearError();
    zqDbFailStatement("FROM \"IdxCache\"", 1, 5, "database is locked (injected)");
    EXPECT_EQ(-1, idx->executeIndexCacheRequest(pool, resp, 5));
    zqDbClearFaults();
    EXPECT_EQ(5, idx->getDBError());
    EXPECT_EQ(before, db->contents());
}

TEST_F(DispatchTest, CentralServerEntries)
{
    // The central server reads an owned cache through its own path.
    addCache(11, 1, 9);
    addPath(110, 11, 2);
    set("IdxAccessPath", "localFreeDiskSpaceMB = 42", "idxAccessPathId = 110");
    MMIndexCacheReq req;
    req.operation = MM_IDX_GET_CACHE_INFO;
    req.cacheInfo.idxCacheId = 11;
    MMIndexCacheResp resp;
    // The free space of 42 comes from path 110's localFreeDiskSpaceMB, not from the cache row,
    // because the owned cache is read through client 2's path. This entry takes no caller
    // argument.
    ASSERT_EQ(0, idx->executeIndexCacheRequestCS(req, resp));
    EXPECT_EQ(42, resp.cacheInfo.freeDiskSpaceMB);
    req.cacheInfo.idxCacheId = 12;
    // Cache 12 has no row, so the call fails and logs the entry's general failure message.
    EXPECT_EQ(-1, idx->executeIndexCacheRequestCS(req, resp));
    EXPECT_TRUE(log.contains("Failed to executeIndexCacheRequestCS"));

    // Code 22 inside the caller's transaction: rolled back, nothing goes.
    MMIndexCacheReq deconfigure;
    deconfigure.operation = MM_IDX_DECONFIGURE_ACCESS_PATH;
    deconfigure.accessInfo.idxAccessPathId = 100;
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Deconfiguring runs inside the caller's transaction. The rollback must keep both the path row
    // and its cache row.
    ASSERT_EQ(0, idx->executeIndexCacheRequestCS(deconfigure, resp, &tran));
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(1, count("IdxAccessPath WHERE idxAccessPathId = 100"));
    EXPECT_EQ(1, count("IdxCache WHERE idxCacheId = 10"));
    deconfigure.accessInfo.idxAccessPathId = 999;
    // A null transaction is accepted. The unknown path then fails, and the log carries table error
    // 259.
    EXPECT_EQ(-1, idx->executeIndexCacheRequestCS(deconfigure, resp, nullptr));
    EXPECT_TRUE(log.contains("Failed to deconfigured AccessPath[999] due to error[259,"));
}

TEST_F(DispatchTest, StagingCacheOfAMediaAgent)
{
    set("IdxAccessPath", "stagingCacheFlag = 1, stagingCachePath = '/stage'", "idxAccessPathId = 100");
    MMIndexAccessPathInfoReq req;
    // This dispatcher looks up the path by host client id rather than by path id, and returns its
    // staging cache fields.
    req.operation = MM_IDX_GET_ACCESS_INFO;
    req.hostClientId = 5;
    MMIndexAccessPathInfoResp resp;
    ASSERT_EQ(0, idx->executeIndexAccessPathRequest(req, resp));
    EXPECT_EQ(1, resp.stagingCacheFlag);
    EXPECT_STREQ("/stage", resp.stagingCachePath);

    MMIndexAccessPathInfoResp untouched;
    req.hostClientId = 9;
    // Media agent 9 has no path, so the call returns -1 with error 259 and leaves the response
    // untouched.
    EXPECT_EQ(-1, idx->executeIndexAccessPathRequest(req, untouched));
    EXPECT_EQ(0, untouched.stagingCacheFlag);
    EXPECT_EQ(259, idx->getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get the Index AccessPath info for MAID[9]"));
}

} // namespace
