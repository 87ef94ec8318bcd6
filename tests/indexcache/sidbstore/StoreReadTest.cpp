// One deduplication store read through the facade: the store by store and
// domain, by copy or by volume, with its copy, cache, access path (failed
// over to an online path of the cache), host and media agent bits; the
// arguments it refuses, the version rule and the failures of each step.
#include "SidbFixture.h"

#include "support/ZqStaleFailure.h"
#include "sys/ZqString.h"

#include <cstring>
#include <functional>

namespace {

// Fixture for the store reads: each test starts from the shared basics plus store 5 on host 10 and
// copy 50, which points at that store, so every case has one fully linked store to read.
class StoreReadTest : public SidbTest {
protected:
    void SetUp() override
    {
        SidbTest::SetUp();
        basics();
        // The Attribute of 48 set here is what the read must hand back as hostInfo.maAttribute.
        db->exec("UPDATE MMHost SET Attribute = 48 WHERE ClientId = 10");
        store(5, 1, 1, 10);
        // Copy 50 carries dedupe flags 0x100, which the read reports as dedupeFlags; the case that
        // names only the copy finds store 5 through this row.
        copy(50, 1, "copy50", 5, 0x100);
    }
};

TEST_F(StoreReadTest, StoreComesWithItsCopyCacheAccessPathAndHost)
{
    // Volume 77 belongs to store 5, so the case that names only the volume resolves to the same
    // store as the other two cases.
    db->exec("INSERT INTO MMVolume (VolumeId, VolumeName, SIDBStoreId) VALUES (77, 'v77', 5)");
    // Each case names store 5 a different way: by store and domain 2, by copy 50 alone, or by
    // volume 77 alone. All three must return the same record, so one set of expectations serves
    // them all.
    struct Case {
        const char* name;
        int storeId, kelVaneId, copyId, volumeId;
    } cases[] = {
        {"store and domain", 5, 2, 0, 0},
        {"copy alone", 0, 0, 50, 0},
        {"volume alone", 0, 0, 0, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMGetSIDBStoreInfoResp resp;
        // A read answers 0 on success; the facade's error string is streamed so that a failed case
        // shows its own message.
        ASSERT_EQ(0, facade.getSIDBStoreInfo(resp, c.storeId, c.kelVaneId, c.copyId, c.volumeId, 0))
            << facade.m_errorString;
        const MMIdxSIDBStoreInfo& s = resp.storeInfo;
        EXPECT_EQ(5, s.SIDBStoreId);
        EXPECT_STREQ("store5", s.SIDBStoreName);
        EXPECT_EQ(2, s.kelVaneId);
        EXPECT_EQ(50, s.copyId);
        EXPECT_EQ(50, s.copyId2);
        EXPECT_EQ(3, s.dataInstance);
        EXPECT_EQ(7, s.blockCacheValidDays);
        EXPECT_EQ(24, s.snapIntervalHours);
        EXPECT_EQ(0x100, s.dedupeFlags);
        EXPECT_EQ(1600000000, s.firstBackupTime);
        EXPECT_EQ(64, s.minObjSizeKB);
        EXPECT_EQ(1000, s.totalDataSizeBytes);
        EXPECT_EQ(2, s.SIDBVersion);
        EXPECT_STREQ("/snap", s.snapPath);
        EXPECT_EQ(16, s.numAFsForSecondaryFile);
        EXPECT_EQ(100, s.diskFreeThresholdMB);
        EXPECT_EQ(200, s.diskFreeWarningThresholdMB);
        EXPECT_EQ(1, s.idxCacheInfo.idxCacheId);
        EXPECT_STREQ("ddb-cache", s.idxCacheInfo.cacheName);
        EXPECT_EQ(1700000000, s.idxCacheInfo.cacheAttribute);
        EXPECT_EQ(5000, s.idxCacheInfo.freeDiskSpaceMB);
        EXPECT_EQ(1, s.idxAccessInfo.idxAccessPathId);
        EXPECT_EQ(10, s.idxAccessInfo.hostClientId);
        EXPECT_STREQ("/ddb/1", s.idxAccessInfo.accessPath);
        EXPECT_STREQ("s3cret", s.idxAccessInfo.password);
        EXPECT_EQ(10, s.hostInfo.hostClientId);
        EXPECT_STREQ("ma10", s.hostInfo.clientName);
        EXPECT_STREQ("ma10.example", s.hostInfo.hostName);
        EXPECT_EQ(4, s.hostInfo.simOSId);
        EXPECT_EQ(48, s.hostInfo.maAttribute);
        // Freeing answers 0 and clears the access path's password in the response itself, so
        // nothing may read that field after the free.
        EXPECT_EQ(0, facade.freeGetSIDBStoreInfoResponse(resp));
        EXPECT_EQ('\0', resp.storeInfo.idxAccessInfo.password[0]); // wiped
    }
}

// Access path 1 goes offline with reason 13, and path 2 of the same cache is offline too. That
// leaves path 3 on media agent 11 as the only online path of cache 1, so the read must report path
// 3 together with host 11 and that host's name.
TEST_F(StoreReadTest, OfflineAccessPathFailsOverToAnOnlinePathOfTheCache)
{
    mediaAgent(11, "ma11", 0, 1, 1, 0);
    db->exec("UPDATE IdxAccessPath SET softState = 0, offlineReason = 13 WHERE idxAccessPathId = 1");
    // Path 3 of cache 1 on host 11 is the candidate that stays online.
    path(3, 1, 11, 1, 1, 5);
    path(2, 1, 11, 1, 0, 1); // offline too
    MMGetSIDBStoreInfoResp resp;
    ASSERT_EQ(0, facade.getSIDBStoreInfo(resp, 5, 2, 0, 0, 0)) << facade.m_errorString;
    EXPECT_EQ(3, resp.storeInfo.idxAccessPathId);
    EXPECT_STREQ("/ddb/3", resp.storeInfo.idxAccessInfo.accessPath);
    EXPECT_EQ(11, resp.storeInfo.hostClientId);
    EXPECT_STREQ("ma11.example", resp.storeInfo.hostInfo.hostName);
}

// The refusal rules: a store without a domain, or nothing named, gives 103. A store asked for
// under domain 3, a copy with no store, or a failing procedure gives 259. Every case sets
// m_bDBError and a non-empty error text.
TEST_F(StoreReadTest, RefusedArgumentsMissingStoresAndDatabaseErrors)
{
    struct Case {
        const char* name;
        int storeId, kelVaneId, copyId, volumeId;
        const char* fault;
        int code;
    } cases[] = {
        {"store without domain", 5, 0, 0, 0, nullptr, 103},
        {"nothing named", 0, 0, 0, -1, nullptr, 103},
        {"store of another domain", 5, 3, 0, 0, nullptr, 259},
        {"copy without store", 0, 0, 99, 0, nullptr, 259},
        {"database error", 5, 2, 0, 0, "EXEC MMGetSIDBInfoAndFailoverOfflineAccessPath", 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fault)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        MMGetSIDBStoreInfoResp resp;
        // The sentinel name shows that a failed read leaves the response's store name as it was.
        std::strcpy(resp.storeInfo.SIDBStoreName, "untouched");
        EXPECT_EQ(-1, facade.getSIDBStoreInfo(resp, c.storeId, c.kelVaneId, c.copyId, c.volumeId, 0));
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_TRUE(facade.m_bDBError);
        EXPECT_NE('\0', facade.m_errorString[0]);
        EXPECT_STREQ("untouched", resp.storeInfo.SIDBStoreName);
    }
}

// Versions 0 and 1 with an oldest eligible time of zero or less get 2400. Version 2 and version -1
// keep the stored -1. A positive time such as 30 is kept even at version 1.
TEST_F(StoreReadTest, FirstVersionsWithoutAnEligibleTimeGetTheDefault)
{
    struct Case {
        int version;
        long long oldest;
        int expected;
    } cases[] = {{1, -1, 2400}, {0, -5, 2400}, {2, -1, -1}, {-1, -1, -1}, {1, 30, 30}};
    int id = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case gets a new store id, starting at 21, so stores from earlier cases cannot
        // answer for it.
        store(++id, 1, 1, 10, c.version, 0, 0, 2, c.oldest);
        MMGetSIDBStoreInfoResp resp;
        ASSERT_EQ(0, facade.getSIDBStoreInfo(resp, id, 2, 0, 0, 0));
        EXPECT_EQ(c.expected, resp.storeInfo.oldestEligibleObjArchiveTime);
    }
}

TEST_F(StoreReadTest, HostStepsAndTheirFailures)
{
    // A store whose host is 1 or less: no name, no attribute bits.
    store(6, 0, 0, 1);
    MMGetSIDBStoreInfoResp resp;
    ASSERT_EQ(0, facade.getSIDBStoreInfo(resp, 6, 2, 0, 0, 0));
    EXPECT_EQ(1, resp.storeInfo.hostInfo.hostClientId);
    EXPECT_STREQ("", resp.storeInfo.hostInfo.hostName);

    // A host without a network name: 897.
    db->exec("UPDATE APP_Client SET net_hostname = '' WHERE id = 10");
    MMGetSIDBStoreInfoResp noName;
    EXPECT_EQ(-1, facade.getSIDBStoreInfo(noName, 5, 2, 0, 0, 0));
    EXPECT_EQ(897, facade.m_errorCode);
    EXPECT_TRUE(log.contains("--ZQClient::getNetworkHostnameMangled() failed for host id [10]"));

    // A host without a media agent row: the media agent facade's error, the
    // record already filled.
    db->exec("UPDATE APP_Client SET net_hostname = 'ma10.example' WHERE id = 10");
    db->exec("DELETE FROM MMHost WHERE ClientId = 10");
    MMGetSIDBStoreInfoResp noHost;
    EXPECT_EQ(-1, facade.getSIDBStoreInfo(noHost, 5, 2, 0, 0, 0));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to get Attribute info for MediaAgent[10]"));
    EXPECT_EQ(5, noHost.storeInfo.SIDBStoreId);
    EXPECT_STREQ("ma10.example", noHost.storeInfo.hostInfo.hostName);
    facade.freeGetSIDBStoreInfoResponse(noHost);
}

// Each failure leaves its code with its cause after the code's text: the
// database's diagnostic of the procedure (no store is "no data"), why the
// host's name could not be had.
TEST_F(StoreReadTest, FailuresSayWhy)
{
    // Media agent 12 has no network host name, and store 7 sits on it, so reading store 7 fails at
    // the host step while store 5 stays readable.
    mediaAgent(12, "noname");
    db->exec("UPDATE APP_Client SET net_hostname = '' WHERE id = 12");
    path(2, 1, 12);
    store(7, 1, 2, 12);
    using Run = std::function<int(ZQMMDBIdxSIDBStoreInfo&)>;
    // Reads and then frees the response whatever the result. It passes domain 2 when a store id is
    // given and 0 when only a copy is named.
    const auto read = [](int storeId, int copyId) -> Run {
        return [storeId, copyId](ZQMMDBIdxSIDBStoreInfo& f) {
            MMGetSIDBStoreInfoResp resp;
            const int rc = f.getSIDBStoreInfo(resp, storeId, storeId > 0 ? 2 : 0, copyId, 0, 0);
            f.freeGetSIDBStoreInfoResponse(resp);
            return rc;
        };
    };
    // Arms the fault immediately before the wrapped run, so the fault hits that run's own
    // statements.
    const auto failing = [](const char* pattern, Run run) -> Run {
        return [pattern, run](ZQMMDBIdxSIDBStoreInfo& f) {
            zqArmFault(pattern, 1, 10, "disk I/O error");
            return run(f);
        };
    };
    // Each entry expects -1, a code, and an error text made of the code's text, ": ", and the
    // cause.
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"no store of the copy", read(0, 99), -1, 259,
             "A database read or write failed, or found no row.: no data"},
            {"the read fails", failing("EXEC MMGetSIDBInfoAndFailoverOfflineAccessPath", read(5, 0)), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
            {"a host without a network name", read(7, 0), -1, 897,
             "Failed to resolve the host name to its network name.: the client has no network host name"},
            {"the host's client read fails", failing("FROM \"APP_Client\"", read(5, 0)), -1, 897,
             "Failed to resolve the host name to its network name.: disk I/O error"},
        },
        db.get());
}

TEST_F(StoreReadTest, PasswordsNeverReachTheLog)
{
    MMGetSIDBStoreInfoResp resp;
    ASSERT_EQ(0, facade.getSIDBStoreInfo(resp, 5, 2, 0, 0, 0));
    EXPECT_FALSE(log.contains("s3cret"));
    // Freeing a response that carries an owned error string answers 1 and sets the pointer to
    // null; a second free finds nothing and answers 0.
    resp.hdr.errorString = zqOwnedTextForTest("status");
    EXPECT_EQ(1, facade.freeGetSIDBStoreInfoResponse(resp));
    EXPECT_EQ(nullptr, resp.hdr.errorString);
    EXPECT_EQ(0, facade.freeGetSIDBStoreInfoResponse(resp));
}

} // namespace
