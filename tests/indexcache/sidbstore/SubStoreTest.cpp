// One sub-store with its store (each host resolved on its own), the fallback
// routing of a store's partitions, the reconstruction running on a store,
// the version question, why a partition cannot be used, and the releases.
#include "SidbFixture.h"

#include "Db/Proc/MMGetSIDBStoreAndSubStoreInfo.h"
#include "log/MMS2BaseError.h"
#include "support/ZqStaleFailure.h"

#include <functional>
#include <map>

namespace {

// Fixture: store 5 has partitions 501 and 502 on cache 1 and host 10, and sub-store 503 sits on
// cache 2, access path 2 and media agent 11. Each partition's host is therefore checked against
// the store's own host.
class SubStoreTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        mediaAgent(11, "ma11", 6);
        cache(2, "second");
        path(2, 2, 11);
        storeWithPartitions(5, 2); // 501, 502 on media agent 10
        // Sub-store 503 of store 5 uses cache 2, path 2 and host 11.
        subStore(5, 503, 2, 2, 11);
    }
};

TEST_F(SubStoreTest, SubStoreComesWithItsStoreAndEachHostResolvedOnItsOwn)
{
    struct Case {
        int subStoreId;
        const char* subHostName;
        const char* subClientName;
        int subCache;
    } cases[] = {{501, "ma10.example", "ma10", 1}, {503, "ma11.example", "ma11", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subStoreId);
        MMGetSIDBSubStoreInfoResp resp;
        ASSERT_EQ(0, facade.getSIDBSubStoreInfo(resp, 5, c.subStoreId, 0)) << facade.m_errorString;
        const MMIdxSIDBStoreInfo& s = resp.storeInfo;
        EXPECT_EQ(5, s.SIDBStoreId);
        EXPECT_STREQ("store5", s.SIDBStoreName);
        EXPECT_EQ(50, s.copyId);
        EXPECT_EQ(10, s.hostInfo.hostClientId);
        EXPECT_STREQ("ma10", s.hostInfo.clientName);
        EXPECT_STREQ("ma10.example", s.hostInfo.hostName); // the store's own host
        EXPECT_EQ(4, s.hostInfo.simOSId);
        EXPECT_STREQ("ddb-cache", s.idxCacheInfo.cacheName);
        EXPECT_STREQ("s3cret", s.idxAccessInfo.password);
        // Store fields that the sub-store read does not fill, such as numAFsForSecondaryFile, come
        // back 0 here, while the store read reports 16.
        EXPECT_EQ(0, s.numAFsForSecondaryFile);
        const MMIdxSIDBSubStoreInfo& u = resp.subStoreInfo;
        EXPECT_EQ(c.subStoreId, u.subStoreId);
        EXPECT_EQ(50, u.copyId);
        EXPECT_EQ(c.subCache, u.idxCacheId);
        // The sub-store's own first backup time is -1, not the store's 1600000000, so the two
        // records are filled separately.
        EXPECT_EQ(-1, u.firstBackupTime);
        EXPECT_EQ(100, u.totalDataSizeBytes);
        EXPECT_STREQ("/snap/sub", u.snapPath);
        EXPECT_EQ(100, u.diskFreeThresholdMB);
        EXPECT_STREQ(c.subHostName, u.hostInfo.hostName);
        EXPECT_STREQ(c.subClientName, u.hostInfo.clientName);
        // As with the store read, freeing answers 0 and clears the password inside the response.
        EXPECT_EQ(0, facade.freeGetSIDBSubStoreInfoResponse(resp));
        EXPECT_EQ('\0', resp.storeInfo.idxAccessInfo.password[0]);
    }
}

// A store id or sub-store id of 0 gives 103. Sub-store 501 asked for under store 6, or a failing
// procedure, gives 259. Every case sets m_bDBError.
TEST_F(SubStoreTest, SubStoreReadFailures)
{
    struct Case {
        const char* name;
        int storeId, subStoreId;
        const char* fault;
        int code;
    } cases[] = {
        {"no store", 0, 501, nullptr, 103},
        {"no sub-store", 5, 0, nullptr, 103},
        {"sub-store of another store", 6, 501, nullptr, 259},
        {"database error", 5, 501, "EXEC MMGetSIDBStoreAndSubStoreInfo", 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        MMGetSIDBSubStoreInfoResp resp;
        EXPECT_EQ(-1, facade.getSIDBSubStoreInfo(resp, c.storeId, c.subStoreId, 0));
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_TRUE(facade.m_bDBError);
    }
    // Host 11 loses its network name. Only 503 lives there, so reading 503 fails with 897 even
    // though the store's own host 10 still resolves.
    db->exec("UPDATE APP_Client SET net_hostname = '' WHERE id = 11");
    MMGetSIDBSubStoreInfoResp resp;
    EXPECT_EQ(-1, facade.getSIDBSubStoreInfo(resp, 5, 503, 0));
    EXPECT_EQ(897, facade.m_errorCode);
}

// As for a store: the database's diagnostic after 259 (no sub-store is "no
// data"), why a host's name could not be had after 897.
TEST_F(SubStoreTest, FailuresSayWhy)
{
    // Only 503 is on host 11, so the reads of 501 still get past the host step to the client read,
    // where the APP_Client fault can hit.
    db->exec("UPDATE APP_Client SET net_hostname = '' WHERE id = 11");
    using Run = std::function<int(ZQMMDBIdxSIDBStoreInfo&)>;
    // Arms the optional fault just before the read, and frees the response whether the read
    // succeeded or not.
    const auto read = [](int storeId, int subStoreId, const char* fault) -> Run {
        return [storeId, subStoreId, fault](ZQMMDBIdxSIDBStoreInfo& f) {
            if (fault != nullptr)
                zqArmFault(fault, 1, 10, "disk I/O error");
            MMGetSIDBSubStoreInfoResp resp;
            const int rc = f.getSIDBSubStoreInfo(resp, storeId, subStoreId, 0);
            f.freeGetSIDBSubStoreInfoResponse(resp);
            return rc;
        };
    };
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"a sub-store of another store", read(6, 501, nullptr), -1, 259,
             "A database read or write failed, or found no row.: no data"},
            {"the read fails", read(5, 501, "EXEC MMGetSIDBStoreAndSubStoreInfo"), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
            {"a host without a network name", read(5, 503, nullptr), -1, 897,
             "Failed to resolve the host name to its network name.: the client has no network host name"},
            {"the host's client read fails", read(5, 501, "FROM \"APP_Client\""), -1, 897,
             "Failed to resolve the host name to its network name.: disk I/O error"},
        },
        db.get());
}

// Setup: 504 is corrupted on cache 1, 505 is inactive, and cache 2 goes offline with reason 3,
// which makes 503 unusable. Usable 501 and 502 map to themselves, 503 and 504 map to 501, the
// first usable partition, and 505 gets no entry.
TEST_F(SubStoreTest, FallbackRoutesUnusablePartitionsToTheFirstUsableOne)
{
    subStore(5, 504, 1, 1, 10, 1);                                                         // corrupted
    subStore(5, 505, 1, 1, 10, 0, 2, 1);                                                   // inactive: not routed
    db->exec("UPDATE IdxCache SET softState = 0, offlineReason = 3 WHERE idxCacheId = 2"); // 503's cache
    // The stale pair 99 to 99 must vanish, which shows the map is rebuilt rather than merged.
    std::map<int, int> fallback {{99, 99}};
    ASSERT_EQ(0, facade.computeFallBackSubStore(5, fallback));
    EXPECT_EQ((std::map<int, int> {{501, 501}, {502, 502}, {503, 501}, {504, 501}}), fallback);
    // Each routing line names the entity and reason behind it: 503 is routed through entity 2 with
    // cache 2's reason 3, and 504 through entity 4 with reason 0.
    EXPECT_TRUE(log.contains("Routing substore[503] to fallBackSubStore[501] due to entity[2] reason[3]"));
    EXPECT_TRUE(log.contains("Routing substore[504] to fallBackSubStore[501] due to entity[4] reason[0]"));
    // A usable partition is never logged as routed.
    EXPECT_FALSE(log.contains("Routing substore[502]"));

    // Every partition unusable: each is its own fallback.
    db->exec("UPDATE MMHost SET MmHostSoftState = 0, OfflineReason = 6");
    ASSERT_EQ(0, facade.computeFallBackSubStore(5, fallback));
    EXPECT_EQ((std::map<int, int> {{501, 501}, {502, 502}, {503, 503}, {504, 504}}), fallback);
}

TEST_F(SubStoreTest, FallbackOfAStoreWithoutPartitionsAndAFailedRead)
{
    // Store 77 has no partitions. The call still answers 0 and empties the map, removing the stale
    // pair 1 to 1.
    std::map<int, int> fallback {{1, 1}};
    ASSERT_EQ(0, facade.computeFallBackSubStore(77, fallback));
    EXPECT_TRUE(fallback.empty());
    // A failure of the fallback procedure gives -1 and 259.
    zqArmFault("EXEC MMGetFallBackSubStore", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.computeFallBackSubStore(5, fallback));
    EXPECT_EQ(259, facade.m_errorCode);
}

// Store 5 as built by the fixture is valid for reconstruction, and store 6 at version 1 is not;
// both answer 0. Store 0 answers -1 with 103, and unknown store 77 answers -1 with 259.
TEST_F(SubStoreTest, VersionAndReconstructionQuestions)
{
    store(6, 1, 1, 10, 1);
    struct Case {
        int storeId;
        int result;
        bool valid;
    } cases[] = {{5, 0, true}, {6, 0, false}, {0, -1, false}, {77, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storeId);
        // Error 42 is set before each case, so a success can be told apart from a call that resets
        // the error.
        facade.setError(42, "earlier");
        // valid starts as the opposite of the expected value, which proves each call writes it;
        // the failures also write false.
        bool valid = !c.valid;
        EXPECT_EQ(c.result, facade.isValidStoreVersionForReconstruction(0, c.storeId, valid));
        EXPECT_EQ(c.valid, valid);
        // Success keeps what an earlier call left; a failure says its own.
        EXPECT_EQ(c.storeId == 77 ? 259 : c.storeId == 0 ? 103 : 42, facade.m_errorCode);
    }

    // level and stamp start at 0, so the -1 that follows shows the call writes them even when no
    // reconstruction runs.
    int level = 0;
    int stamp = 0;
    ASSERT_EQ(0, facade.getReconInfoForStore(5, 0, 0, level, stamp)); // none runs
    EXPECT_EQ(-1, level);
    EXPECT_EQ(-1, stamp);
    // Status 1 on 502, with level 2 and timestamp 77, makes it a reconstruction that is running.
    db->exec("UPDATE IdxSIDBSubStore SET Status = 1, ReconstructionLevel = 2, MemDBTimeStamp = 77 "
             "WHERE SubStoreId = 502");
    ASSERT_EQ(0, facade.getReconInfoForStore(5, 0, 0, level, stamp)); // domain 0 is the local one
    EXPECT_EQ(2, level);
    EXPECT_EQ(77, stamp);
    ASSERT_EQ(0, facade.getReconInfoForStore(5, 3, 0, level, stamp)); // another domain
    EXPECT_EQ(-1, level);
    // A failure of the reconstruction procedure gives -1 and 259.
    zqArmFault("EXEC MMGetDDBReconInfo", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getReconInfoForStore(5, 2, 0, level, stamp));
    EXPECT_EQ(259, facade.m_errorCode);
}

// Builds the partition's offline reason from one procedure row. The first case shows that a
// corruption error of 845 wins over an offline client. Each later case fails one flag only: 383
// for a disabled client, 840 for a disabled cache, 839 for a disabled path, and the offline
// strings for offline states. A usable row gives an empty text.
TEST_F(SubStoreTest, OfflineReasonOfAPartition)
{
    char buffer[MMS2_ERROR_TEXT_SIZE];
    const auto codeText = [&buffer](int code) {
        return std::string(MMS2BaseError::getErrorStringForCode(code, buffer, sizeof buffer, 0));
    };
    // The expected offline texts come from a plain ZQMMDBbase fed the same reasons the rows carry:
    // 6 for the client, 3 for the cache and 13 for the path.
    ZQMMDBbase base;
    std::string mediaAgentOffline, cacheOffline, pathOffline;
    int id = 0;
    base.getMediaAgentOfflineString(static_cast<HostOfflineReasons>(6), mediaAgentOffline, id, 0);
    base.getIndexCacheOfflineString(static_cast<IndexCacheOfflineReason>(3), cacheOffline, 0);
    base.getIndexAccessPathOfflineString(static_cast<IndexAccessPathOfflineReason>(13), pathOffline, 0);

    struct Case {
        const char* name;
        int status, corruptError, clientEnabled, clientSoft, cacheEnabled, cacheSoft, pathEnabled, pathSoft;
        std::string expected;
    } cases[] = {
        {"corrupted on an offline host", 1, 845, 1, 0, 1, 1, 1, 1, codeText(845)},
        {"client disabled", 0, 0, 0, 1, 1, 1, 1, 1, codeText(383)},
        {"client offline", 0, 0, 1, 0, 1, 1, 1, 1, mediaAgentOffline},
        {"cache disabled", 0, 0, 1, 1, 0, 1, 1, 1, codeText(840)},
        {"cache offline", 0, 0, 1, 1, 1, 0, 1, 1, cacheOffline},
        {"path disabled", 0, 0, 1, 1, 1, 1, 0, 1, codeText(839)},
        {"path offline", 0, 0, 1, 1, 1, 1, 1, 0, pathOffline},
        {"usable", 0, 0, 1, 1, 1, 1, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMGetSIDBStoreAndSubStoreInfo_t row;
        row.o_subStoreStatus = c.status;
        row.o_subStoreCorruptError = c.corruptError;
        row.o_ClientEnabled = c.clientEnabled;
        row.o_ClientSoftState = c.clientSoft;
        row.o_ClientOfflineReason = 6;
        row.o_CacheEnabled = c.cacheEnabled;
        row.o_CacheSoftState = c.cacheSoft;
        row.o_CacheOfflineReason = 3;
        row.o_PathEnabled = c.pathEnabled;
        row.o_PathSoftState = c.pathSoft;
        row.o_PathOfflineReason = 13;
        // The reason starts as "stale", so the usable row proves the call overwrites it with the
        // empty text.
        std::string reason = "stale";
        facade.getOfflineReasonFromSubStoreInfo(&row, reason);
        EXPECT_EQ(c.expected, reason);
    }
    // If 845 and 383 had the same text, the first case could not show which rule won.
    EXPECT_NE(codeText(845), codeText(383));
    std::string reason = "stale";
    // A null row clears the reason to the empty text.
    facade.getOfflineReasonFromSubStoreInfo(nullptr, reason);
    EXPECT_EQ("", reason);
}

// A release that takes a message id frees the list for both sub-store list ids, setting the
// pointer to null and the count to 0. For the mount path id it leaves both untouched. The release
// without an id then frees whatever remains, and a repeat answers 0.
TEST_F(SubStoreTest, ReleasesOfTheSubStoreList)
{
    const zqsPM_MediaManager ids[] = {MM_MSG_GET_SIDB_SUBSTORE_LIST, MM_MSG_GET_SIDB_SUBSTORE_LIST_V1,
                                      MM_MSG_LIST_MOUNT_PATHS};
    for (zqsPM_MediaManager id : ids) {
        SCOPED_TRACE(id);
        MMGetSIDBSubStoreListResp resp;
        resp.subStoreList = new MMIdxSIDBSubStoreInfo[2];
        resp.numSubStores = 2;
        facade.freeGetSIDBSubStoreList(id, &resp);
        const bool released = id != MM_MSG_LIST_MOUNT_PATHS;
        EXPECT_EQ(released, resp.subStoreList == nullptr);
        EXPECT_EQ(released ? 0 : 2, resp.numSubStores);
        // After the mount path case, this frees the array that the id-taking release left in
        // place.
        facade.freeGetSIDBSubStoreList(resp);
        EXPECT_EQ(nullptr, resp.subStoreList);
        EXPECT_EQ(0, facade.freeGetSIDBSubStoreList(resp));
    }
    // A null response is accepted for the id-taking release.
    facade.freeGetSIDBSubStoreList(MM_MSG_GET_SIDB_SUBSTORE_LIST, nullptr);
}

} // namespace
