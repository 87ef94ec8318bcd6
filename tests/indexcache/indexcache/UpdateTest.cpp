// Pools, caches and access paths created, changed and read: name limits, the
// owner rule of each operation, the enable switches and their soft state,
// and credentials that are stored whole or not at all.
#include "IdxFixture.h"

#include "support/ZqStaleFailure.h"

#include <cstring>
#include <string>

namespace {

class IdxUpdateTest : public IdxFixture {
protected:
    // Pool 1, cache 10 (owner set per test), media agents 5 (path 100) and
    // 9 (path 190), 9 being the owner in the owned cases.
    void SetUp() override
    {
        IdxFixture::SetUp();
        addClient(5);
        addClient(9);
        addPool(1);
        addCache(10, 1);
        addPath(100, 10, 5);
        addPath(190, 10, 9);
    }
    void owner(int clientId) { set("IdxCache", "ownerClientId = " + n(clientId), "idxCacheId = 10"); }
};

TEST_F(IdxUpdateTest, CreationKeepsNameLimitsAndStartsAccessPathsPlain)
{
    const std::string longName(200, 'n');
    int poolId = 0;
    int cacheId = 0;
    ASSERT_EQ(0, idx->createIndexPoolAndCache(0, longName.c_str(), longName.c_str(), poolId, cacheId));
    EXPECT_EQ(127, num("SELECT length(poolName) FROM IdxPool WHERE idxPoolId = " + n(poolId)));
    EXPECT_EQ(128, num("SELECT length(cacheName) FROM IdxCache WHERE idxCacheId = " + n(cacheId)));
    EXPECT_TRUE(log.contains("Successfully created a new Index pool with name ["));
    EXPECT_TRUE(log.contains("Successfully created a new Index cache for idx pool [" + n(poolId) + "]"));

    // A failed pool creation tries no cache; a failed cache keeps its pool.
    zqArmFault("INSERT INTO \"IdxPool\"", 1, 19, "constraint failed");
    EXPECT_EQ(-1, idx->createIndexPoolAndCache(1, "p", "c", poolId, cacheId));
    EXPECT_EQ(-1, poolId);
    EXPECT_EQ(-1, cacheId);
    EXPECT_EQ(2, count("IdxCache"));
    EXPECT_TRUE(log.contains("Failed to create a new index pooldue to error 259"));
    zqArmFault("INSERT INTO \"IdxCache\"", 1, 19, "constraint failed");
    EXPECT_EQ(-1, idx->createIndexPoolAndCache(1, "kept", "c", poolId, cacheId));
    EXPECT_GT(poolId, 0);
    EXPECT_EQ(-1, cacheId);
    EXPECT_EQ(1, count("IdxPool WHERE poolName = 'kept'"));

    // An access path takes folder and account only; state, priority and
    // local values start at 0.
    MMIndexAccessInfo record {};
    record.idxCacheId = 10;
    record.hostClientId = 7;
    record.enabled = 1;
    record.softState = 1;
    record.priority = 5;
    std::strcpy(record.accessPath, "/idx/new");
    std::strcpy(record.userName, "svc");
    std::memset(record.password, 'p', MM_IDX_PASSWORD_MAX); // the longest password, whole
    int pathId = 0;
    int timestamp = 0;
    ASSERT_EQ(0, idx->createIndexAccessPath(record, pathId, timestamp));
    const std::string where = " FROM IdxAccessPath WHERE idxAccessPathId = " + n(pathId);
    EXPECT_EQ("0,0,0,/idx/new,svc",
              text("SELECT enabled || ',' || softState || ',' || priority || ',' || "
                   "accessPath || ',' || userName" +
                   where));
    EXPECT_EQ(2047, num("SELECT length(password)" + where));
    EXPECT_EQ(timestamp, num("SELECT lastUpdateTime FROM IdxCache WHERE idxCacheId = 10"));
    EXPECT_FALSE(log.contains(std::string(20, 'p'))); // no password in any line

    record.hostClientId = 0;
    clearError();
    EXPECT_EQ(-1, idx->createIndexAccessPath(record, pathId, timestamp));
    EXPECT_EQ(-1, pathId);
    EXPECT_EQ(103, idx->getErrorCode());
    EXPECT_TRUE(log.contains("ClientId is <= 0.."));
    EXPECT_EQ(3, count("IdxAccessPath"));
}

// The owner rule, operation by operation: where each value goes or comes
// from for a cache without owner, owned by the path's media agent, or owned
// by another media agent.
TEST_F(IdxUpdateTest, OwnerRuleOfEachOperation)
{
    // Ageing disk space percentage and total capacity: the cache row for no
    // owner and for the path's own media agent, else the path's columns.
    struct Case {
        int owner;
        const char* expected; // cache percent, cache capacity, path percent, path capacity
    };
    const Case cases[] = {{0, "41,410,0,0"}, {5, "41,410,0,0"}, {9, "0,0,41,410"}};
    for (const Case& c : cases) {
        owner(c.owner);
        set("IdxCache", "ageingDiskSpacePercentage = 0, totalCapacity = 0", "1");
        set("IdxAccessPath", "localAgeingDiskSpacePercentage = 0, localTotalCapacity = 0", "1");
        ASSERT_EQ(0, idx->updateIndexCacheAgeingDiskSpacePercentage(10, 41, 100)) << c.owner;
        ASSERT_EQ(0, idx->updateIndexCacheTotalCapacity(10, 100, 410)) << c.owner;
        EXPECT_EQ(c.expected,
                  text("SELECT c.ageingDiskSpacePercentage || ',' || c.totalCapacity || ',' || "
                       "p.localAgeingDiskSpacePercentage || ',' || p.localTotalCapacity FROM IdxCache c, "
                       "IdxAccessPath p WHERE c.idxCacheId = 10 AND p.idxAccessPathId = 100"))
            << c.owner;
    }

    // An owned cache without an access path: nothing written, success.
    owner(9);
    set("IdxCache", "totalCapacity = 1", "idxCacheId = 10");
    EXPECT_EQ(0, idx->updateIndexCacheTotalCapacity(10, 0, 777));
    EXPECT_EQ(1, num("SELECT totalCapacity FROM IdxCache WHERE idxCacheId = 10"));
    EXPECT_TRUE(log.contains("IdxCache is a shared profile"));

    // The timestamp goes to the access path for any owner, the path's own
    // media agent included.
    owner(5);
    int stamp = 0;
    ASSERT_EQ(0, idx->updateIndexCacheTimestamp(10, 100, stamp));
    EXPECT_EQ(stamp, num("SELECT localTimestamp FROM IdxAccessPath WHERE idxAccessPathId = 100"));
    int again = 0;
    ASSERT_EQ(0, idx->updateIndexCacheTimestamp(10, 100, again));
    EXPECT_GT(again, stamp); // every refresh is a change
    owner(0);
    ASSERT_EQ(0, idx->updateIndexCacheTimestamp(10, 100, stamp));
    EXPECT_EQ(stamp, num("SELECT lastUpdateTime FROM IdxCache WHERE idxCacheId = 10"));

    // Reads: the owner's and every caller's view without owner is the cache
    // row; another media agent sees its own path's values.
    owner(9);
    set("IdxCache", "lastUpdateTime = 11, ageingDiskSpacePercentage = 12, freeDiskSpaceMB = 13, totalCapacity = 14",
        "idxCacheId = 10");
    set("IdxAccessPath",
        "localTimestamp = 21, localAgeingDiskSpacePercentage = 22, localFreeDiskSpaceMB = 23, localTotalCapacity = 24",
        "idxAccessPathId = 100");
    struct Read {
        int caller;
        int timestamp, percent, freeMB, capacity;
    };
    for (const Read& r : {Read {0, 11, 12, 13, 14}, Read {9, 11, 12, 13, 14}, Read {5, 21, 22, 23, 24}}) {
        MMIndexCacheInfo info {};
        ASSERT_EQ(0, idx->getIndexCacheInfo(10, r.caller, info)) << r.caller;
        EXPECT_EQ(r.timestamp, info.timestamp) << r.caller;
        EXPECT_EQ(r.percent, info.ageingDiskSpacePercentage) << r.caller;
        EXPECT_EQ(r.freeMB, info.freeDiskSpaceMB) << r.caller;
        MMIndexCacheReq3 req;
        req.idxCacheId = 10;
        MMIndexCacheResp2 resp;
        ASSERT_EQ(0, idx->getIndexCacheTotalCapacity(req, resp, r.caller));
        EXPECT_EQ(r.capacity, resp.totalCapacity) << r.caller;
    }
    // A media agent without a path to the owned cache: failure, the record
    // keeps the cache row's values, the capacity response is untouched.
    addClient(6);
    MMIndexCacheInfo info {};
    EXPECT_EQ(-1, idx->getIndexCacheInfo(10, 6, info));
    EXPECT_EQ(11, info.timestamp);
    EXPECT_TRUE(log.contains("Failed to get the index accesspath info for idxCache [10] MA[6]"));
    MMIndexCacheReq3 req;
    req.idxCacheId = 10;
    MMIndexCacheResp2 resp;
    resp.totalCapacity = -5;
    EXPECT_EQ(-1, idx->getIndexCacheTotalCapacity(req, resp, 6));
    EXPECT_EQ(-5, resp.totalCapacity);
}

TEST_F(IdxUpdateTest, PoolAgeingDaysGoToThePathOnlyForACacheOfAnotherOwner)
{
    addCache(11, 1);
    set("IdxPool", "ageingDays = 1", "idxPoolId = 1");
    // No owner, or owned by the path's own media agent: the pool row.
    for (int cacheOwner : {0, 5}) {
        owner(cacheOwner);
        ASSERT_EQ(0, idx->updateIndexPoolAgeingDays(1, 30 + cacheOwner, 100));
        EXPECT_EQ(30 + cacheOwner, num("SELECT ageingDays FROM IdxPool WHERE idxPoolId = 1"));
        EXPECT_EQ(0, num("SELECT localAgeingDays FROM IdxAccessPath WHERE idxAccessPathId = 100"));
    }
    // A cache of the pool owned by another media agent: only the path.
    set("IdxCache", "ownerClientId = 9", "idxCacheId = 11");
    ASSERT_EQ(0, idx->updateIndexPoolAgeingDays(1, 60, 100));
    EXPECT_EQ(60, num("SELECT localAgeingDays FROM IdxAccessPath WHERE idxAccessPathId = 100"));
    EXPECT_EQ(35, num("SELECT ageingDays FROM IdxPool WHERE idxPoolId = 1"));
}

TEST_F(IdxUpdateTest, EnableSwitchesMoveSoftStateOnlyForTheDisabledReason)
{
    struct Case {
        int softState, reason, enabled;
        int expectedState, expectedReason;
    };
    const Case cases[] = {
        {0, 3, 1, 0, 3}, // enabling leaves a lack of space alone
        {0, 1, 1, 1, 0}, // enabling brings back what disabling took offline
        {1, 0, 0, 0, 1}, // disabling takes an online row offline
        {0, 3, 0, 0, 3}, // disabling an offline row changes nothing
        {1, 0, 7, 1, 0}, // any nonzero word enables
    };
    for (const Case& c : cases) {
        set("IdxCache", "softState = " + n(c.softState) + ", offlineReason = " + n(c.reason), "idxCacheId = 10");
        set("IdxAccessPath", "softState = " + n(c.softState) + ", offlineReason = " + n(c.reason),
            "idxAccessPathId = 100");
        ASSERT_EQ(0, idx->updateIndexCacheEnableDisable(10, c.enabled));
        ASSERT_EQ(0, idx->updateIndexAccessEnableStatus(100, c.enabled));
        const std::string expected = n(c.expectedState) + "," + n(c.expectedReason);
        EXPECT_EQ(expected, text("SELECT softState || ',' || offlineReason FROM IdxCache WHERE idxCacheId = 10"))
            << c.softState << "/" << c.reason << " enabled " << c.enabled;
        EXPECT_EQ(expected,
                  text("SELECT softState || ',' || offlineReason FROM IdxAccessPath WHERE idxAccessPathId = 100"));
        EXPECT_EQ(c.enabled, num("SELECT enabled FROM IdxCache WHERE idxCacheId = 10"));
    }
    // The access path's changes raised its events (online 0x200000c3, offline 0x200000c4).
    const auto raised = events.events();
    ASSERT_EQ(2u, raised.size());
    EXPECT_EQ(0x200000c3, raised[0].eventId);
    EXPECT_EQ(0x200000c4, raised[1].eventId);
    EXPECT_EQ(5, raised[1].maClientId);

    // A failed write is the result; the follow-up still runs on the row read.
    zqArmFault("UPDATE \"IdxCache\" SET \"enabled\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->updateIndexCacheEnableDisable(10, 0));
    EXPECT_TRUE(log.contains("Failed to update the index cache enable status to [0] for idxCache [10]"));
    zqDbClearFaults();

    // A follow-up that cannot be read or written fails the call with its
    // table's code and text: never a disabled row left online with 0.
    const auto disable = [this](const char* fault, bool cache) {
        return [this, fault, cache](ZQMMDBIdxInfo& f) {
            set("IdxCache", "enabled = 1, softState = 1, offlineReason = 0", "idxCacheId = 10");
            set("IdxAccessPath", "enabled = 1, softState = 1, offlineReason = 0", "idxAccessPathId = 100");
            zqArmFault(fault, 1, 10, "disk I/O error");
            return cache ? f.updateIndexCacheEnableDisable(10, 0) : f.updateIndexAccessEnableStatus(100, 0);
        };
    };
    zqExpectOwnFailures<ZQMMDBIdxInfo>({
        {"the cache's row", disable("FROM \"IdxCache\"", true), -1, 259, "database error 10 on IdxCache: disk I/O"},
        {"the cache's state", disable("UPDATE \"IdxCache\" SET softState", true), -1, 259,
         "IDXCacheDB::setSoftState: database error 10"},
        {"the path's row", disable("FROM \"IdxAccessPath\"", false), -1, 259,
         "database error 10 on IdxAccessPath: disk I/O"},
        {"the path's state", disable("UPDATE \"IdxAccessPath\" SET softState", false), -1, 259,
         "IDXAccessPathDB::setSoftState: database error 10"},
    });
}

TEST_F(IdxUpdateTest, CredentialsAreStoredWholeOrNotAtAll)
{
    // A folder that cannot be written leaves the account as it was.
    zqArmFault("UPDATE \"IdxAccessPath\" SET \"accessPath\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, idx->updateIndexAccessPathUserAndPasswordNoTS(100, "/moved", "u2", "secret-2"));
    EXPECT_EQ("user100,pw", text("SELECT userName || ',' || password FROM IdxAccessPath WHERE idxAccessPathId = 100"));
    EXPECT_TRUE(log.contains("Failed to update the index Access path to [/moved],for idxAccessPathId [100]"));

    // A password longer than every record carries is refused before anything
    // is written.
    const std::string tooLong(MM_IDX_PASSWORD_MAX + 1, 'x');
    clearError();
    EXPECT_EQ(-1, idx->updateIndexAccessPathUserAndPasswordNoTS(100, "/moved", "u2", tooLong.c_str()));
    EXPECT_EQ(103, idx->getErrorCode());
    EXPECT_EQ("/idx/100", text("SELECT accessPath FROM IdxAccessPath WHERE idxAccessPathId = 100"));

    // With the timestamp: the cache row's time moves whatever the owner.
    owner(9);
    int stamp = 0;
    ASSERT_EQ(0, idx->updateIndexAccessPathUserAndPassword(100, "/moved", "u2", "secret-2", stamp));
    EXPECT_EQ("/moved,u2,secret-2",
              text("SELECT accessPath || ',' || userName || ',' || password FROM IdxAccessPath WHERE "
                   "idxAccessPathId = 100"));
    EXPECT_EQ(stamp, num("SELECT lastUpdateTime FROM IdxCache WHERE idxCacheId = 10"));
    EXPECT_FALSE(log.contains("secret-2"));
    EXPECT_EQ(-1, idx->updateIndexAccessPathUserAndPassword(999, "/x", "u", "p", stamp));

    // The path's folder that cannot be written fails the call with the
    // access path table's code and text, the cache's last update time with
    // the cache table's (the same account written again changes no row).
    addPath(150, 77, 5);
    using F = ZQMMDBIdxInfo;
    zqExpectOwnFailures<F>(
        {
            {"the path's folder fails",
             [](F& f) {
                 zqArmFault("UPDATE \"IdxAccessPath\" SET \"accessPath\"", 1, 10, "disk I/O error");
                 int t = 0;
                 return f.updateIndexAccessPathUserAndPassword(100, "/moved", "u2", "secret-2", t);
             },
             -1, 259, "IDXAccessPathDB::updateAccessPath: database error 10 on IdxAccessPath: disk I/O error"},
            {"the cache's time fails",
             [](F& f) {
                 zqArmFault("UPDATE \"IdxCache\"", 1, 10, "disk I/O error");
                 int t = 0;
                 return f.updateIndexAccessPathUserAndPassword(100, "/moved", "u2", "secret-2", t);
             },
             -1, 259, "IDXCacheDB::updateLastUpdateTime: database error 10 on IdxCache: disk I/O error"},
            {"the path's cache has no row",
             [](F& f) {
                 int t = 0;
                 return f.updateIndexAccessPathUserAndPassword(150, "/idx/150", "user150", "pw", t);
             },
             -1, 259, "IDXCacheDB::updateLastUpdateTime: no such row"},
        },
        db.get());

    // Reads copy each text within its field.
    const std::string folder(1024, 'f');
    set("IdxAccessPath", "accessPath = '" + folder + "'", "idxAccessPathId = 100");
    MMIndexAccessInfo info {};
    info.reserved = 0;
    ASSERT_EQ(0, idx->getIndexAccessInfo(100, info));
    EXPECT_EQ(1023u, std::strlen(info.accessPath));
    EXPECT_STREQ("secret-2", info.password);
}

} // namespace
