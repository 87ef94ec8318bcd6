// The store and sub-store reads of the deduplication store facade under a
// failing statement and a failing allocation: each read fails with a code and
// a text (a busy database told by the flag and getDBError()), never answers
// 0 after a fault, hands out no count above the entries there and leaks
// nothing; the store-and-domain list fails when its fallback routing or its
// days setting cannot be read (a missing setting is still 60 days).
#include "SidbFixture.h"

#include "support/ZqReadSweep.h"

#include "db/ZqDbTesting.h"
#include "tables/indexcache/IDXSIDBSubStoreDB.h"
#include "xml/CNMessageBase.h"

#include <map>

namespace {

// A list of the corrupted sub-stores a read gave: 502 alone after 0; then
// released.
void expectOnlyTheCorrupted(int rc, IdxSIDBSubStore_t* list, int count)
{
    // On success, only 502 (status 1 in fill) counts as corrupted, whether it was reached by job
    // 900's task option or by copy 50's store 5.
    if (rc == 0) {
        EXPECT_EQ(1, count);
        EXPECT_EQ(502, list[0].SubStoreId);
    }
    // The list is released whenever a read left one, including after a failure, so a partial list
    // does not leak across sweep runs.
    if (list != nullptr)
        IDXSIDBSubStoreDB::DeleteList(list, __FILE__, __LINE__);
}

class StoreReadFaultsTest : public SidbTest {
protected:
    // Two stores of two caches and hosts, partitions on both, one of them
    // corrupted, a job whose task option names a partition, a seal task and
    // the days setting.
    void fill()
    {
        // Unlike ListTest, store 6 stays in domain 2. That lets "every sub-store" give three
        // entries and makes the copy name of each entry follow its store id.
        basics();
        mediaAgent(11, "ma11", 6);
        cache(2, "second", 1, 1, 0, 300, 400);
        path(2, 2, 11);
        store(5, 1, 1, 10);
        store(6, 2, 2, 11);
        subStore(5, 501, 1, 1, 10);
        subStore(5, 502, 2, 2, 11, 1);
        subStore(6, 601, 2, 2, 11);
        copy(50, 1, "copy50", 5);
        copy(60, 1, "copy60", 6);
        sealTask(3, 40);
        config("MMCONFIG_PRUNE_INVALID_CHUNKS_TO_MARK_IN_DDB_DAYS", 21);
        db->exec("UPDATE IdxAccessPath SET softState = 0 WHERE idxAccessPathId = 2"); // 502 routed to 501
        TMMsg::DedupDBSyncOption option;
        option.setlistint(2, 2, {502}, TMMsg::DedupDBSyncOption::kClassNumber,
                          TMMsg::DedupDBSyncOption::kSubStoreFieldNumber);
        std::string text;
        option.serialize(text, false);
        db->insertRow("EvTaskOption",
                      {{"jobId", 900}, {"optionId", 34449693}, {"valueIndex", 0}, {"optionValue", text}});
    }
    // fill is given as the preparation, so each run starts from the same rows.
    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }
};

TEST_F(StoreReadFaultsTest, StoreReadsAndTheStoreList)
{
    sweep("getSIDBStoreInfo", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetSIDBStoreInfoResp resp;
        const int rc = f.getSIDBStoreInfo(resp, 5, 2, 0, 0, 0);
        if (rc == 0) {
            EXPECT_STREQ("ma10.example", resp.storeInfo.hostInfo.hostName);
            EXPECT_EQ(50, resp.storeInfo.copyId);
        }
        out.take(rc, f);
        f.freeGetSIDBStoreInfoResponse(resp);
        return out;
    });
    sweep("getSIDBStoreList", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetSIDBStoreListReq req;
        MMGetSIDBStoreListResp resp;
        const int rc = f.getSIDBStoreList(req, resp);
        // A count may only be non-zero with an array behind it. The check runs whether the read
        // succeeds or fails.
        EXPECT_TRUE(resp.numStores == 0 || resp.storeList != nullptr);
        if (rc == 0) {
            EXPECT_EQ(2, resp.numStores);
        }
        out.take(rc, f);
        f.freeGetSIDBStoreList(resp);
        return out;
    });
    sweep("getSIDBSubStoreInfo", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        MMGetSIDBSubStoreInfoResp resp;
        const int rc = f.getSIDBSubStoreInfo(resp, 5, 501, 0);
        if (rc == 0) {
            EXPECT_EQ(501, resp.subStoreInfo.subStoreId);
            EXPECT_STREQ("ma10.example", resp.subStoreInfo.hostInfo.hostName);
        }
        out.take(rc, f);
        f.freeGetSIDBSubStoreInfoResponse(resp);
        return out;
    });
}

TEST_F(StoreReadFaultsTest, SubStoreListInEveryMode)
{
    struct Case {
        const char* name;
        int storeId, kelVaneId, hostId, jobId, copyId, flags;
        // count is the expected number of entries on success. "corrupted of a store" has flags 2
        // and gives 502. "every sub-store" gives 501, 502 and 601. "store and domain" gives 501
        // and 502. Host 10 gives 501, job 900 gives 502 from its task option, and copy 50 gives
        // store 5's corrupted 502.
        int count;
    } cases[] = {
        {"corrupted of a store", 5, 2, 0, 0, 0, 2, 1}, {"every sub-store", 0, 0, 0, 0, 0, 0, 3},
        {"store and domain", 5, 2, 0, 0, 0, 0, 2},     {"active of a host", 0, 0, 10, 0, 0, 0, 1},
        {"corrupted of a job", 0, 0, 0, 900, 0, 0, 1}, {"corrupted of a copy", 0, 0, 0, 0, 50, 0, 1},
    };
    for (const Case& c : cases) {
        sweep(c.name, [&] {
            ZqReadSeen out;
            ZQMMDBIdxSIDBStoreInfo f;
            MMGetSIDBSubStoreListReq req;
            req.SIDBStoreId = c.storeId;
            req.kelVaneId = c.kelVaneId;
            req.hostClientId = c.hostId;
            req.jobId = c.jobId;
            req.copyId = c.copyId;
            req.flags = c.flags;
            MMGetSIDBSubStoreListResp resp;
            const int rc = f.getSIDBSubStoreList(req, resp);
            if (rc == 0) {
                EXPECT_EQ(c.count, resp.numSubStores);
                // Copies 50 and 60 belong to stores 5 and 6, so each entry's copy name is "copy"
                // followed by ten times its store id. For example, store 5 gives "copy50".
                for (int i = 0; i < resp.numSubStores; ++i)
                    EXPECT_STREQ(("copy" + std::to_string(resp.subStoreList[i].SIDBStoreId * 10)).c_str(),
                                 resp.subStoreList[i].copyName);
            } else {
                EXPECT_EQ(0, resp.numSubStores); // its array, if any, is the release's
            }
            // Only the store-and-domain case has a domain with flags 0. Its entry 1 is 502, routed
            // to 501 because path 2 is soft-offline, and the days are fill's 21.
            if (rc == 0 && c.kelVaneId != 0 && c.flags == 0) {
                // The routing and the setting as stored, never as a
                // failed read left them.
                EXPECT_EQ(501, resp.subStoreList[1].fallbackSubStoreId);
                EXPECT_EQ(21, resp.pruneInvalidChunksDays);
            }
            out.take(rc, f);
            f.freeGetSIDBSubStoreList(resp);
            return out;
        });
    }
}

TEST_F(StoreReadFaultsTest, MissingDaysSettingIsStillSixtyDays)
{
    fill();
    // With the setting row gone, a successful read gives the default 60.
    db->exec("DELETE FROM MMConfigs");
    MMGetSIDBSubStoreListReq req;
    req.SIDBStoreId = 5;
    req.kelVaneId = 2;
    MMGetSIDBSubStoreListResp resp;
    ASSERT_EQ(0, facade.getSIDBSubStoreList(req, resp)) << facade.m_errorString;
    EXPECT_EQ(60, resp.pruneInvalidChunksDays);
    facade.freeGetSIDBSubStoreList(resp);
}

TEST_F(StoreReadFaultsTest, RoutingReconstructionCorruptionAndTaskReads)
{
    sweep("computeFallBackSubStore", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        std::map<int, int> fallback;
        const int rc = f.computeFallBackSubStore(5, fallback);
        if (rc == 0) {
            // Only store 5's partitions appear: 501 targets itself and 502 targets 501.
            EXPECT_EQ((std::map<int, int> {{501, 501}, {502, 501}}), fallback);
        }
        out.take(rc, f);
        return out;
    });
    sweep("isValidStoreVersionForReconstruction", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        bool valid = false;
        const int rc = f.isValidStoreVersionForReconstruction(0, 5, valid);
        // Store 5 has version 2, and the flag must be true exactly when the call succeeds, so a
        // failed read never leaves it set.
        EXPECT_EQ(rc == 0, valid);
        out.take(rc, f);
        return out;
    });
    sweep("getReconInfoForStore", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        int level = 0;
        int stamp = 0;
        // No values are checked here; only the failure behaviour under each fault is swept.
        const int rc = f.getReconInfoForStore(5, 2, 0, level, stamp);
        out.take(rc, f);
        return out;
    });
    sweep("getCorruptedSubStoreListFromTM", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        std::list<std::int32_t> ids;
        const int rc = f.getCorruptedSubStoreListFromTM(900, ids);
        if (rc == 0) {
            EXPECT_EQ((std::list<std::int32_t> {502}), ids);
        }
        out.take(rc, f);
        return out;
    });
    sweep("getCorruptedSubStoreList", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        IdxSIDBSubStore_t* list = nullptr;
        int count = 0;
        const int rc = f.getCorruptedSubStoreList(900, list, count, nullptr);
        expectOnlyTheCorrupted(rc, list, count);
        out.take(rc, f);
        return out;
    });
    sweep("getCorruptedSubStoresForCopy", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        IdxSIDBStore_t store;
        IdxSIDBSubStore_t* list = nullptr;
        int count = 0;
        const int rc = f.getCorruptedSubStoresForCopy(50, store, list, count, nullptr);
        expectOnlyTheCorrupted(rc, list, count);
        out.take(rc, f);
        return out;
    });
    sweep("lookupArchTask", [&] {
        ZqReadSeen out;
        ZQMMDBIdxSIDBStoreInfo f;
        ArchTask_t task;
        const int rc = f.lookupArchTask(3, task);
        if (rc == 0) {
            // Seal task 3 was written by fill with a limit of 40.
            EXPECT_EQ(40, task.percentCorruptLimit);
        }
        out.take(rc, f);
        return out;
    });
}

} // namespace
