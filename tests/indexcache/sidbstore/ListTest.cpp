// Store and sub-store lists: the read each request chooses, the entries
// completed with cache, access path, host, thresholds, copy and policy (one
// lookup per distinct id for the call), the store-and-domain mode with its
// store record, fallback routing and days setting, and the failures that end
// a list with its array left for the release.
#include "SidbFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "xml/CNMessageBase.h"

#include <cstring>
#include <ctime>

namespace {

// Collects the store ids of a store-list response in the order the list gave them, so a case can
// compare the whole order against one vector; it reads exactly numStores entries.
class ListTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        mediaAgent(11, "ma11", 6);
        cache(2, "second", 1, 1, 0, 300, 400);
        path(2, 2, 11);
        store(5, 1, 1, 10);
        store(6, 2, 2, 11, 2, 0, 0, 3);
        store(7, 1, 1, 10);
        subStore(5, 501, 1, 1, 10);
        subStore(5, 502, 2, 2, 11);
        subStore(6, 601, 2, 2, 11, 1, 3);
        subStore(7, 701, 1, 1, 10, 0, 2, 1);
        copy(50, 1, "copy50", 5);
        copy(60, 1, "copy60", 6);
        copy(70, 1, "copy70", 7);
    }
    // Reads numStores entries, so the array must hold at least that many; a response with 0 stores
    // and a null array gives an empty vector.
    std::vector<int> storeIds(const MMGetSIDBStoreListResp& resp)
    {
        std::vector<int> ids;
        for (int i = 0; i < resp.numStores; ++i)
            ids.push_back(resp.storeList[i].SIDBStoreId);
        return ids;
    }
    // Sub-store counterpart of storeIds, reading numSubStores entries of subStoreList in list
    // order.
    std::vector<int> subStoreIds(const MMGetSIDBSubStoreListResp& resp)
    {
        std::vector<int> ids;
        for (int i = 0; i < resp.numSubStores; ++i)
            ids.push_back(resp.subStoreList[i].subStoreId);
        return ids;
    }
};

// ---------------------------------------------------------------- stores

TEST_F(ListTest, FirstSelectorChoosesTheStores)
{
    // Each case fills some of the four selectors, and the expected stores show which selector
    // wins. "domain before cache" sets domain 3 and cache 1 and gets only store 6, the one store
    // in domain 3. "cache" sets cache 1 and path 2 and gets stores 5 and 7 on cache 1, not store 6
    // on path 2. "access path" sets path 2 and host 10 and gets store 6, so the path wins over the
    // host. A cache id of -1 with nothing else set gives every store.
    struct Case {
        const char* name;
        int kelVaneId, cacheId, pathId, hostId;
        std::vector<int> stores;
    } cases[] = {
        {"no selector", 0, -1, 0, 0, {5, 6, 7}}, {"domain before cache", 3, 1, 0, 0, {6}},
        {"cache", 0, 1, 2, 0, {5, 7}},           {"access path", 0, 0, 2, 10, {6}},
        {"host", 0, 0, 0, 10, {5, 7}},           {"nothing found", 9, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMGetSIDBStoreListReq req;
        req.kelVaneId = c.kelVaneId;
        req.idxCacheId = c.cacheId;
        req.idxAccessPathId = c.pathId;
        req.hostClientId = c.hostId;
        MMGetSIDBStoreListResp resp;
        ASSERT_EQ(0, facade.getSIDBStoreList(req, resp)) << facade.m_errorString;
        EXPECT_EQ(c.stores, storeIds(resp));
        // An empty result leaves storeList null, and a non-empty one has its array, so the release
        // must cope with both.
        EXPECT_EQ(c.stores.empty(), resp.storeList == nullptr);
        facade.freeGetSIDBStoreList(resp);
    }
}

TEST_F(ListTest, StoreEntriesCarryTheirCacheAccessPathAndHost)
{
    MMGetSIDBStoreListReq req;
    MMGetSIDBStoreListResp resp;
    // Stores on caches 1, 2, 1: two cache reads for the call.
    zqArmFault("FROM \"IdxCache\"", 3, 10, "disk I/O error");
    ASSERT_EQ(0, facade.getSIDBStoreList(req, resp)) << facade.m_errorString;
    ASSERT_EQ(3, resp.numStores);
    // Entry 1 is store 6, since the entries come in id order 5, 6, 7. Its domain 3, cache
    // "second", path and host 11 all come from SetUp.
    const MMIdxSIDBStoreInfo& six = resp.storeList[1];
    EXPECT_STREQ("store6", six.SIDBStoreName);
    EXPECT_EQ(3, six.kelVaneId);
    EXPECT_STREQ("second", six.idxCacheInfo.cacheName);
    EXPECT_STREQ("/ddb/2", six.idxAccessInfo.accessPath);
    EXPECT_STREQ("s3cret", six.idxAccessInfo.password);
    EXPECT_EQ(11, six.hostInfo.hostClientId);
    EXPECT_STREQ("ma11", six.hostInfo.clientName);
    EXPECT_STREQ("ma11.example", six.hostInfo.hostName);
    // Client 11 was written with operating system 6, yet the entry carries 0.
    EXPECT_EQ(0, six.hostInfo.simOSId);
    EXPECT_EQ(1600000000, six.firstBackupTime);
    EXPECT_EQ(0, six.copyId); // not read by the list
    EXPECT_STREQ("ddb-cache", resp.storeList[2].idxCacheInfo.cacheName);
    // The access path's password reaches the entry but must not appear in any trace line.
    EXPECT_FALSE(log.contains("s3cret"));
    // Releasing nulls the array and zeroes the count. A second release of the emptied response
    // still returns 0, so releasing twice does no harm.
    EXPECT_EQ(0, facade.freeGetSIDBStoreList(resp));
    EXPECT_EQ(nullptr, resp.storeList);
    EXPECT_EQ(0, resp.numStores);
    EXPECT_EQ(0, facade.freeGetSIDBStoreList(resp));
}

TEST_F(ListTest, AStoreWithoutCacheOrPathHasEmptyRecordsWhereverItStands)
{
    // Store 8 has cache 0 and path 0 but host 10. It therefore joins stores 5 and 7 in the host
    // selection and comes last in id order.
    store(8, 0, 0, 10);
    MMGetSIDBStoreListReq req;
    req.hostClientId = 10;
    MMGetSIDBStoreListResp resp;
    ASSERT_EQ(0, facade.getSIDBStoreList(req, resp)) << facade.m_errorString;
    ASSERT_EQ((std::vector<int> {5, 7, 8}), storeIds(resp));
    // With no cache or path row to read, the entry's records stay zero and empty rather than
    // failing the list.
    EXPECT_EQ(0, resp.storeList[2].idxCacheInfo.idxCacheId);
    EXPECT_STREQ("", resp.storeList[2].idxAccessInfo.accessPath);
    facade.freeGetSIDBStoreList(resp);
}

TEST_F(ListTest, StoreListFailuresEndTheListWithItsArrayForTheRelease)
{
    // The fault pattern picks the nth statement that contains it. "cache read" at nth 2 fails the
    // lookup of cache 2, the second distinct cache, and "client read" at nth 2 fails client 11.
    // The host-name case instead blanks client 11's host name and expects code 897 instead of 259.
    struct Case {
        const char* name;
        const char* fault;
        int nth;
        const char* sql;
        int code;
        const char* line;
    } cases[] = {
        {"list read", "FROM \"IdxSIDBStore\"", 1, nullptr, 259, "Unable get List of all SIDBStores due to error"},
        {"cache read", "FROM \"IdxCache\"", 2, nullptr, 259, "Failed to get the index cache info for idxcache id [2]"},
        {"client read", "FROM \"APP_Client\"", 2, nullptr, 259, "Failed to get the client info for client id [11]"},
        {"host name", nullptr, 0, "UPDATE APP_Client SET net_hostname = '' WHERE id = 11", 897,
         "--MangleHostName() failed for host id [11]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host-name case comes last because its UPDATE is never undone, while zqDbClearFaults
        // only clears armed faults; placed earlier, it would break the later cases.
        if (c.fault)
            zqArmFault(c.fault, c.nth, 10, "disk I/O error");
        if (c.sql)
            db->exec(c.sql);
        MMGetSIDBStoreListReq req;
        MMGetSIDBStoreListResp resp;
        EXPECT_EQ(-1, facade.getSIDBStoreList(req, resp));
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_EQ(0, resp.numStores);
        // The array exists in every case except a failed first list read. The list-read case has
        // code 259 and nth 1, which gives false; the cache and client cases have nth 2, and the
        // host-name case has code 897, which give true. The count is 0 in all of them.
        EXPECT_EQ(c.code != 259 || c.nth > 1, resp.storeList != nullptr);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        facade.freeGetSIDBStoreList(resp);
        EXPECT_EQ(nullptr, resp.storeList);
        zqDbClearFaults();
    }
}

// ---------------------------------------------------------------- sub-stores

TEST_F(ListTest, SubStoreListModes)
{
    // Marking 502 with status 1 makes it, together with 601 (written with status 1), a corrupted
    // sub-store. Job 900's task option then names 701.
    db->exec("UPDATE IdxSIDBSubStore SET Status = 1 WHERE SubStoreId = 502");
    TMMsg::DedupDBSyncOption option;
    option.setlistint(2, 2, {701}, TMMsg::DedupDBSyncOption::kClassNumber,
                      TMMsg::DedupDBSyncOption::kSubStoreFieldNumber);
    std::string text;
    option.serialize(text, false);
    db->insertRow("EvTaskOption", {{"jobId", 900}, {"optionId", 34449693}, {"valueIndex", 0}, {"optionValue", text}});
    // The selectors are checked in precedence order. flags 2 with a store gives that store's
    // corrupted 502, whatever host, job or copy is set. Host 10 wins over job 900 and gives only
    // 501, because 701 is inactive and 502 is on host 11. Job 900 wins over copy 50 and gives 701
    // from the task option. Copy 60 gives store 6's 601 along with store record 6. A store without
    // a domain gives nothing.
    struct Case {
        const char* name;
        int storeId, kelVaneId, hostId, jobId, copyId, flags;
        std::vector<int> subStores;
        int storeRecord;
    } cases[] = {
        {"corrupted of a store", 5, 2, 10, 900, 60, 2, {502}, 0},
        {"every sub-store", 0, 0, 0, 0, 0, 0, {501, 502, 601, 701}, 0},
        {"store and domain", 5, 2, 11, 0, 0, 0, {501, 502}, 5},
        {"active of a host", 0, 0, 10, 900, 0, 0, {501}, 0},
        {"corrupted of a job", 0, 0, 0, 900, 50, 0, {701}, 0},
        {"corrupted of a copy", 0, 0, 0, 0, 60, 0, {601}, 6},
        {"store without domain", 5, 0, 0, 0, 0, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMGetSIDBSubStoreListReq req;
        req.SIDBStoreId = c.storeId;
        req.kelVaneId = c.kelVaneId;
        req.hostClientId = c.hostId;
        req.jobId = c.jobId;
        req.copyId = c.copyId;
        req.flags = c.flags;
        MMGetSIDBSubStoreListResp resp;
        // The clock is read before the call, so the response's currentTime can be bounded from
        // below without a fixed value.
        const std::int32_t before = static_cast<std::int32_t>(std::time(nullptr));
        ASSERT_EQ(0, facade.getSIDBSubStoreList(req, resp)) << facade.m_errorString;
        EXPECT_EQ(c.subStores, subStoreIds(resp));
        EXPECT_EQ(c.storeRecord, resp.storeInfo.SIDBStoreId);
        EXPECT_GE(resp.currentTime, before);
        // Only the store-and-domain case for store 5 reports days. With no MMConfigs row in SetUp,
        // that figure is the default 60, and the other modes leave it at 0.
        EXPECT_EQ(c.storeRecord == 5 ? 60 : 0, resp.pruneInvalidChunksDays);
        facade.freeGetSIDBSubStoreList(resp);
    }
}

TEST_F(ListTest, SubStoreEntriesAndTheStoreAndDomainMode)
{
    // 503 is written with the inactive marker set and flags 0x10. The store-and-domain mode still
    // lists it, third in id order.
    subStore(5, 503, 1, 1, 10, 0, 2, 1, 0x10);                                    // inactive
    db->exec("UPDATE IdxAccessPath SET softState = 0 WHERE idxAccessPathId = 2"); // 502 routed to 501
    config("MMCONFIG_PRUNE_INVALID_CHUNKS_TO_MARK_IN_DDB_DAYS", 14);
    MMGetSIDBSubStoreListReq req;
    req.SIDBStoreId = 5;
    req.kelVaneId = 2;
    MMGetSIDBSubStoreListResp resp;
    ASSERT_EQ(0, facade.getSIDBSubStoreList(req, resp)) << facade.m_errorString;
    ASSERT_EQ((std::vector<int> {501, 502, 503}), subStoreIds(resp));
    EXPECT_EQ(5, resp.storeInfo.SIDBStoreId);
    EXPECT_STREQ("ma10.example", resp.storeInfo.hostInfo.hostName);
    EXPECT_EQ(14, resp.pruneInvalidChunksDays);
    const MMIdxSIDBSubStoreInfo& second = resp.subStoreList[1];
    // The fallback map gives each routed partition a target. 501 maps to itself, 502 is routed to
    // 501 because its path is soft-offline, and the inactive 503 gets no entry, so it reports 0.
    EXPECT_EQ(501, resp.subStoreList[0].fallbackSubStoreId); // itself
    EXPECT_EQ(501, second.fallbackSubStoreId);
    EXPECT_EQ(0, resp.subStoreList[2].fallbackSubStoreId); // inactive: not in the routing
    // The thresholds 300 and 400 are those of cache 2, the cache that entry 502 sits on, not those
    // of store 5's cache 1.
    EXPECT_EQ(300, second.diskFreeThresholdMB);
    EXPECT_EQ(400, second.diskFreeWarningThresholdMB);
    EXPECT_STREQ("second", second.idxCacheInfo.cacheName);
    EXPECT_EQ(0, second.idxAccessInfo.softState);
    EXPECT_STREQ("ma11.example", second.hostInfo.hostName);
    // The policy and copy come through copy 50, which links store 5 to policy 1 named "sp1". The
    // page size and primary id are the values the subStore helper writes.
    EXPECT_STREQ("sp1", second.storagePolicyName);
    EXPECT_STREQ("copy50", second.copyName);
    EXPECT_EQ(50, second.copyId);
    EXPECT_EQ(4096, second.pageSize);
    EXPECT_EQ(5000, second.primaryId);
    // 503 was stored with flags 0x10, and the list reports 0x8010, that value with 0x8000 set.
    EXPECT_EQ(0x8010, resp.subStoreList[2].flags);
    EXPECT_TRUE(log.contains("Routing substoreId[502] to substoreId[501]"));
    facade.freeGetSIDBSubStoreList(resp);

    // A store that suppresses fallback routing reports 0 for every routed
    // partition; without the setting the days are 60.
    db->exec("UPDATE IdxSIDBStore SET flags = 64 WHERE SIDBStoreId = 5");
    // Removing the setting row makes the days fall back to 60, while the same request and the
    // released response are reused.
    db->exec("DELETE FROM MMConfigs");
    ASSERT_EQ(0, facade.getSIDBSubStoreList(req, resp));
    EXPECT_EQ(0, resp.subStoreList[0].fallbackSubStoreId);
    EXPECT_EQ(0, resp.subStoreList[1].fallbackSubStoreId);
    EXPECT_EQ(60, resp.pruneInvalidChunksDays);
    facade.freeGetSIDBSubStoreList(resp);
}

TEST_F(ListTest, SubStoreListFailures)
{
    // The first two reads come before the entry array exists, so a failure leaves no array. Every
    // later per-kind read fails after the array is allocated, so the array is left for the release
    // with a count of 0. The store read only runs in store-and-domain mode, hence store 5 and
    // domain 2 for that case.
    struct Case {
        const char* name;
        int storeId, kelVaneId;
        const char* fault;
        int nth;
        const char* line;
        bool array;
    } cases[] = {
        {"list read", 0, 0, "FROM \"IdxSIDBSubStore\"", 1, "Unable get List of all SIDBSubStores due to error", false},
        {"store read", 5, 2, "EXEC MMGetSIDBInfoAndFailoverOfflineAccessPath", 1,
         "Unable to get SIDB info for store [5], CCId [2]...", false},
        {"cache row", 0, 0, "FROM \"IdxCache\"", 1, "Failed to get cacheInfo for cacheId [1]", true},
        {"copy read", 0, 0, "FROM \"archGroupCopy\"", 1, "Failed to get the copy info for SIDBStoreid [5]", true},
        {"policy read", 0, 0, "FROM \"archGroup\" ", 1, "Failed to get the StoragePolicy info for CopyId [50]", true},
        {"path read", 0, 0, "FROM \"IdxAccessPath\"", 1, "Failed to get the index Accessinfo for access path id [1]",
         true},
        {"host read", 0, 0, "FROM \"APP_Client\"", 1, "Failed to get the client info for client id [10]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqArmFault(c.fault, c.nth, 10, "disk I/O error");
        MMGetSIDBSubStoreListReq req;
        req.SIDBStoreId = c.storeId;
        req.kelVaneId = c.kelVaneId;
        MMGetSIDBSubStoreListResp resp;
        EXPECT_EQ(-1, facade.getSIDBSubStoreList(req, resp));
        // The response time is set even when the list fails.
        EXPECT_GT(resp.currentTime, 0);
        EXPECT_EQ(0, resp.numSubStores);
        EXPECT_EQ(c.array, resp.subStoreList != nullptr);
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        facade.freeGetSIDBSubStoreList(resp);
        zqDbClearFaults();
    }
    // The fallback routing and the days setting fail the list when they
    // cannot be read, rather than routing nothing or giving the default days.
    struct Store {
        const char* fault;
        int code;
        const char* line;
    } storeCases[] = {
        {"EXEC MMGetFallBackSubStore", 259, "Error computing Fallback substore info for resiliency error[259]"},
        {"FROM \"MMConfigs\"", 259, "Error getting config param value for  error[259]"},
    };
    for (const Store& c : storeCases) {
        SCOPED_TRACE(c.fault);
        zqArmFault(c.fault, 1, 10, "disk I/O error");
        MMGetSIDBSubStoreListReq req;
        req.SIDBStoreId = 5;
        req.kelVaneId = 2;
        MMGetSIDBSubStoreListResp resp;
        EXPECT_EQ(-1, facade.getSIDBSubStoreList(req, resp));
        EXPECT_EQ(0, resp.numSubStores);
        EXPECT_EQ(c.code, facade.m_errorCode);
        // The error text keeps the database's own message, so the fault's text must appear in it.
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "disk I/O error")) << facade.m_errorString;
        EXPECT_TRUE(log.contains(c.line)) << c.line;
        facade.freeGetSIDBSubStoreList(resp);
        zqDbClearFaults();
    }
}

TEST_F(ListTest, SubStoreListReadsPerKindAndRowsItLacksAlone)
{
    // What the entries name is read once per kind for the whole list: twenty
    // more sub-stores, each with a store, copy, cache, path and host of its
    // own, take no more statements.
    MMGetSIDBSubStoreListReq req;
    // Counts the statements of one list of every sub-store, with all selectors 0, and releases the
    // response before returning the count.
    const auto statementsOfOneList = [&] {
        MMGetSIDBSubStoreListResp resp;
        const unsigned long long before = zqDbStatementCount();
        EXPECT_EQ(0, facade.getSIDBSubStoreList(req, resp)) << facade.m_errorString;
        const unsigned long long statements = zqDbStatementCount() - before;
        facade.freeGetSIDBSubStoreList(resp);
        return statements;
    };
    // The baseline is taken before the twenty extra sub-stores are added, so an equal count
    // afterwards shows the per-kind reads do not grow with the number of entries.
    const unsigned long long few = statementsOfOneList();
    for (int i = 0; i < 20; ++i) {
        mediaAgent(100 + i, "ma" + n(100 + i));
        cache(100 + i);
        path(100 + i, 100 + i, 100 + i);
        store(100 + i, 100 + i, 100 + i, 100 + i);
        subStore(100 + i, 10000 + i, 100 + i, 100 + i, 100 + i);
        copy(1000 + i, 1, "copy" + n(1000 + i), 100 + i);
    }
    EXPECT_EQ(few, statementsOfOneList());

    // A path the list's read does not give is read on its own, and fails
    // the list as that read does.
    db->exec("UPDATE IdxSIDBSubStore SET IdxAccessPathId = 99 WHERE SubStoreId = 10005");
    MMGetSIDBSubStoreListResp resp;
    EXPECT_EQ(-1, facade.getSIDBSubStoreList(req, resp));
    EXPECT_EQ(0, resp.numSubStores);
    EXPECT_TRUE(log.contains("Failed to get the index Accessinfo for access path id [99]"));
    facade.freeGetSIDBSubStoreList(resp);
}

} // namespace
