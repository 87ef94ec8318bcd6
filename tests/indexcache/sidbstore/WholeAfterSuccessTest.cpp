// Calls of the deduplication store facade that succeed leave the error holder
// whole: on a new facade clean, on one that failed before that failure as it
// was. One table over the store and sub-store reads and lists in each mode,
// the corruption reads, events and seal, and the store and sub-store updates
// with their steps (seal, maintenance, reconstruction, memory database flag,
// usage figures, volume GUID), on real tables and procedure bodies.
#include "SidbFixture.h"

#include "Db/Proc/MMGetSIDBStoreAndSubStoreInfo.h"
#include "tables/indexcache/IDXSIDBUsageHistoryDB.h"
#include "xml/CNMessageBase.h"

#include "support/ZqStaleFailure.h"

#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <vector>

namespace {

using StoreFacade = ZQMMDBIdxSIDBStoreInfo;
using StoreCase = ZqSuccessCase<StoreFacade>;
using StoreSql = std::function<void(const std::string&)>;

// Fixture for both tests: it adds to the SidbTest base the rows that the case tables below read
// and update, and sql() lets a single case change the database just before its call.
class SidbStoreWholeAfterSuccessTest : public SidbTest {
protected:
    // Media agents 10 and 11; caches 1 and 2 with paths 1 and 2. Store 5
    // (partitions 501 on media agent 10, 502 on 11, copy 50), store 6 of
    // deployment 3 (partition 601 corrupted, copy 60), store 8 (four
    // partitions, copy 80 with seal task 8 of limit 25, one partition
    // corrupted). Job 900 reconstructs partition 501.
    void SetUp() override
    {
        // The base setup runs before any row is added here, and basics() runs before the helpers
        // that add the second media agent, cache, path, stores and copies.
        SidbTest::SetUp();
        basics();
        mediaAgent(11, "ma11", 6);
        cache(2, "second", 1, 1, 0, 300, 400);
        path(2, 2, 11);
        store(5, 1, 1, 10);
        subStore(5, 501, 1, 1, 10);
        subStore(5, 502, 2, 2, 11);
        copy(50, 1, "copy50", 5);
        store(6, 2, 2, 11, 2, 0, 0, 3);
        subStore(6, 601, 2, 2, 11, 1, 3);
        copy(60, 1, "copy60", 6);
        sealTask(8, 25);
        storeWithPartitions(8, 4, 2, 0, 8);
        // Marks partition 804 of store 8 with status 1, the corrupted partition that the SetUp
        // comment names; the "corrupted of a store" list case asks store 8 for such partitions.
        db->exec("UPDATE IdxSIDBSubStore SET Status = 1 WHERE SubStoreId = 804");
        // Builds job 900's task option: a serialized sync option that lists sub-store 501. It is
        // stored as an EvTaskOption row so the job-based reads (the sub-store list for job 900,
        // getCorruptedSubStoreListFromTM and getCorruptedSubStoreList) have a partition to find.
        TMMsg::DedupDBSyncOption option;
        option.setlistint(2, 2, {501}, TMMsg::DedupDBSyncOption::kClassNumber,
                          TMMsg::DedupDBSyncOption::kSubStoreFieldNumber);
        std::string text;
        option.serialize(text, false);
        db->insertRow("EvTaskOption",
                      {{"jobId", 900}, {"optionId", 34449693}, {"valueIndex", 0}, {"optionValue", text}});
    }
    // The returned callable captures this, so each case built with it runs its SQL on this
    // fixture's db. It stays valid only while the fixture lives, which holds because the tests use
    // it inside their own bodies.
    StoreSql sql()
    {
        return [this](const std::string& statement) { db->exec(statement); };
    }
};

// Fills only the filter fields of a sub-store list request. The cases pass 0 for every filter they
// do not use; for example, all zeros is the "every sub-store" case and (0, 0, 10, 0, 0, 0) asks by
// host 10.
MMGetSIDBSubStoreListReq subStoreListReq(int storeId, int kelVaneId, int hostId, int jobId, int copyId, int flags)
{
    MMGetSIDBSubStoreListReq req;
    req.SIDBStoreId = storeId;
    req.kelVaneId = kelVaneId;
    req.hostClientId = hostId;
    req.jobId = jobId;
    req.copyId = copyId;
    req.flags = flags;
    return req;
}

// Frees the response after the list call whatever code came back, so a case hands on only the
// return code and no allocation in resp outlives the call.
int subStoreListOf(StoreFacade& f, const MMGetSIDBSubStoreListReq& req)
{
    MMGetSIDBSubStoreListResp resp;
    const int rc = f.getSIDBSubStoreList(req, resp);
    f.freeGetSIDBSubStoreList(resp);
    return rc;
}

// Reads and lists of stores and sub-stores, the corruption reads, events and
// seal.
std::vector<StoreCase> storeReadCases(const StoreSql& sql)
{
    // Each entry holds a case name, a call on the facade that returns a code, and the expected
    // code, which is 0 in every case here.
    return {
        {"getSIDBStoreInfo by store",
         [](StoreFacade& f) {
             MMGetSIDBStoreInfoResp resp;
             const int rc = f.getSIDBStoreInfo(resp, 5, 2, 0, 0, 0);
             f.freeGetSIDBStoreInfoResponse(resp);
             return rc;
         },
         0},
        {"getSIDBStoreInfo by copy",
         [](StoreFacade& f) {
             MMGetSIDBStoreInfoResp resp;
             const int rc = f.getSIDBStoreInfo(resp, 0, 0, 50, 0, 0);
             f.freeGetSIDBStoreInfoResponse(resp);
             return rc;
         },
         0},
        {"getSIDBStoreList, every store and those of a host",
         [](StoreFacade& f) {
             MMGetSIDBStoreListReq req;
             MMGetSIDBStoreListResp resp;
             int rc = f.getSIDBStoreList(req, resp);
             req.hostClientId = 11;
             // The second call, filtered by host 11, runs only if the first returned 0, so the
             // case reports the first nonzero code. Both calls fill the same resp, which is freed
             // once.
             rc = rc != 0 ? rc : f.getSIDBStoreList(req, resp);
             f.freeGetSIDBStoreList(resp);
             return rc;
         },
         0},
        {"getSIDBSubStoreInfo, each host on its own",
         [](StoreFacade& f) {
             MMGetSIDBSubStoreInfoResp resp;
             int rc = f.getSIDBSubStoreInfo(resp, 5, 501, 0);
             // Same chaining as above: partition 502 is read only if the read of 501 succeeded,
             // and each read asks for one host's partition of store 5.
             rc = rc != 0 ? rc : f.getSIDBSubStoreInfo(resp, 5, 502, 0);
             f.freeGetSIDBSubStoreInfoResponse(resp);
             return rc;
         },
         0},
        {"getSIDBSubStoreList, every sub-store",
         [](StoreFacade& f) { return subStoreListOf(f, subStoreListReq(0, 0, 0, 0, 0, 0)); }, 0},
        {"getSIDBSubStoreList, store and domain (no days setting: 60)",
         [](StoreFacade& f) { return subStoreListOf(f, subStoreListReq(5, 2, 0, 0, 0, 0)); }, 0},
        {"getSIDBSubStoreList, store and domain with the days setting",
         [sql](StoreFacade& f) {
             // Adds the days setting to MMConfigs before the call, so this case reads a configured
             // value where the previous case has none; going by the case name, that case falls
             // back to 60.
             sql("INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIG_PRUNE_INVALID_CHUNKS_TO_MARK_IN_DDB_DAYS', 9)");
             return subStoreListOf(f, subStoreListReq(5, 2, 0, 0, 0, 0));
         },
         0},
        {"getSIDBSubStoreList, the corrupted of a store",
         [](StoreFacade& f) { return subStoreListOf(f, subStoreListReq(8, 2, 0, 0, 0, 2)); }, 0},
        {"getSIDBSubStoreList, the active of a host",
         [](StoreFacade& f) { return subStoreListOf(f, subStoreListReq(0, 0, 10, 0, 0, 0)); }, 0},
        {"getSIDBSubStoreList, the corrupted of a job",
         [](StoreFacade& f) { return subStoreListOf(f, subStoreListReq(0, 0, 0, 900, 0, 0)); }, 0},
        {"getSIDBSubStoreList, the corrupted of a copy",
         [](StoreFacade& f) { return subStoreListOf(f, subStoreListReq(0, 0, 0, 0, 60, 0)); }, 0},
        {"computeFallBackSubStore",
         [](StoreFacade& f) {
             std::map<int, int> fallback;
             return f.computeFallBackSubStore(5, fallback);
         },
         0},
        {"isValidStoreVersionForReconstruction",
         [](StoreFacade& f) {
             bool valid = false;
             return f.isValidStoreVersionForReconstruction(0, 5, valid);
         },
         0},
        {"getReconInfoForStore, none running",
         [](StoreFacade& f) {
             int level = 0;
             int stamp = 0;
             return f.getReconInfoForStore(5, 0, 0, level, stamp);
         },
         0},
        {"getReconInfoForStore, one running",
         [sql](StoreFacade& f) {
             // Puts partition 501 of store 5 into a running reconstruction, with level 2 and
             // timestamp 77, so that getReconInfoForStore finds one to report, unlike the case
             // before it.
             sql("UPDATE IdxSIDBSubStore SET Status = 1, ReconstructionLevel = 2, MemDBTimeStamp = 77 WHERE SubStoreId "
                 "= 501");
             int level = 0;
             int stamp = 0;
             return f.getReconInfoForStore(5, 2, 0, level, stamp);
         },
         0},
        {"getOfflineReasonFromSubStoreInfo",
         [](StoreFacade& f) {
             // Only the status and the corrupt error of the row are set; those are the two fields
             // that this case gives the offline-reason lookup.
             MMGetSIDBStoreAndSubStoreInfo_t row;
             row.o_subStoreStatus = 1;
             row.o_subStoreCorruptError = 103;
             std::string reason;
             f.getOfflineReasonFromSubStoreInfo(&row, reason);
             // The method returns no code, so the case turns an empty reason into -1, which fails
             // the expected 0.
             return reason.empty() ? -1 : 0;
         },
         0},
        {"sealAndCreateNewStore", [](StoreFacade& f) { return f.sealAndCreateNewStore(50, 5); }, 0},
        {"sealAndCreateNewStore, answered without a seal",
         [](StoreFacade& f) { return f.sealAndCreateNewStore(99, 5); }, 0},
        {"logEventForCorruptedSIDB and logEventForCorruptedSubStore",
         [](StoreFacade& f) {
             IdxSIDBStore_t store;
             store.ClientId = 10;
             IdxSIDBSubStore_t subStore;
             subStore.ClientId = 10;
             ArchGroupCopy_t copy;
             copy.archGroupId = 1;
             // Neither event call returns a code, so the case returns 0 and checks only that the
             // error holder stays whole.
             f.logEventForCorruptedSIDB(store, copy);
             f.logEventForCorruptedSubStore(subStore, copy, 50, 10);
             return 0;
         },
         0},
        {"getCorruptedSubStoreListFromTM",
         [](StoreFacade& f) {
             std::list<std::int32_t> ids;
             return f.getCorruptedSubStoreListFromTM(900, ids);
         },
         0},
        {"getCorruptedSubStoreList",
         [](StoreFacade& f) {
             MMTableList<IdxSIDBSubStore_t> list;
             // The MMTableList provides the list and count out-parameters that the call fills; the
             // last argument is passed as null.
             return f.getCorruptedSubStoreList(900, list.list, list.count, nullptr);
         },
         0},
        {"getCorruptedSubStoresForCopy",
         [](StoreFacade& f) {
             IdxSIDBStore_t store;
             MMTableList<IdxSIDBSubStore_t> list;
             return f.getCorruptedSubStoresForCopy(60, store, list.list, list.count, nullptr);
         },
         0},
        {"lookupArchTask",
         [](StoreFacade& f) {
             ArchTask_t task;
             return f.lookupArchTask(8, task);
         },
         0},
    };
}

// Builds a store update with domain 2 and the given copy. The cases set exactly the storeInfo
// fields that they name in validFlags.
MMUpdateSIDBStoreInfoReq storeUpdateReq(int storeId, int flags, int copyId)
{
    MMUpdateSIDBStoreInfoReq req;
    req.storeInfo.SIDBStoreId = storeId;
    req.storeInfo.kelVaneId = 2;
    req.storeInfo.copyId = copyId;
    req.validFlags = flags;
    return req;
}

// Sub-store counterpart of storeUpdateReq, again with domain 2; the fields that the caller sets
// are the ones named in flags.
MMUpdateSIDBSubStoreInfoReq subStoreUpdateReq(int storeId, int subId, int flags)
{
    MMUpdateSIDBSubStoreInfoReq req;
    req.subStoreInfo.SIDBStoreId = storeId;
    req.subStoreInfo.subStoreId = subId;
    req.subStoreInfo.kelVaneId = 2;
    req.validFlags = flags;
    return req;
}

// The response is local and is thrown away; only the return code counts for the whole-holder
// check.
int updateStoreWith(StoreFacade& f, const MMUpdateSIDBStoreInfoReq& req)
{
    MMUpdateSIDBStoreInfoResp resp;
    return f.updateSIDBStore(req, resp);
}

int updateSubStoreWith(StoreFacade& f, const MMUpdateSIDBSubStoreInfoReq& req)
{
    MMUpdateSIDBSubStoreInfoResp resp;
    return f.updateSIDBSubStore(req, resp);
}

// The store and sub-store updates, and the list of sub-stores.
std::vector<StoreCase> storeUpdateCases(const StoreSql& sql)
{
    return {
        {"updateSIDBStore, fields and the mirror in its only partition",
         [sql](StoreFacade& f) {
             // Removes partition 502, so store 5 is left with one partition and the case meets the
             // "only partition" of its name.
             sql("DELETE FROM IdxSIDBSubStore WHERE SubStoreId = 502");
             MMUpdateSIDBStoreInfoReq req =
                 storeUpdateReq(5, MM_SIDB_STORE_NAME | MM_SIDB_STORE_TOTALDATASIZE | MM_SIDB_STORE_VERSION, 50);
             std::strcpy(req.storeInfo.SIDBStoreName, "alias");
             req.storeInfo.totalDataSizeBytes = 4096;
             req.storeInfo.SIDBVersion = 3;
             return updateStoreWith(f, req);
         },
         0},
        {"updateSIDBStore, newly corrupted and sealed",
         [](StoreFacade& f) {
             MMUpdateSIDBStoreInfoReq req = storeUpdateReq(5, MM_SIDB_STORE_STATUS, 50);
             req.storeInfo.status = 1;
             return updateStoreWith(f, req);
         },
         0},
        {"updateSIDBStore, a last access time mismatch moves the store into maintenance",
         [](StoreFacade& f) {
             MMUpdateSIDBStoreInfoReq req = storeUpdateReq(5, MM_SIDB_STORE_FLAGS, 50);
             req.storeInfo.flags = 0x8000000;
             return updateStoreWith(f, req);
         },
         0},
        {"updateSIDBStore, a mismatch of a store already in maintenance",
         [sql](StoreFacade& f) {
             // Inserts a maintenance row for store 5 first, so the flag update finds the store
             // already in maintenance; the test then looks for the "already in maintenance" log
             // line.
             sql("INSERT INTO IdxSIDBMaintenance (SIDBStoreId, MaintenanceStatus, MaintenanceReason, ModifiedTime) "
                 "VALUES (5, 16777216, 7, 1)");
             MMUpdateSIDBStoreInfoReq req = storeUpdateReq(5, MM_SIDB_STORE_FLAGS, 50);
             req.storeInfo.flags = 0x8000000;
             return updateStoreWith(f, req);
         },
         0},
        {"updateSIDBSubStore, fields",
         [](StoreFacade& f) {
             MMUpdateSIDBSubStoreInfoReq req =
                 subStoreUpdateReq(5, 501, MM_SIDB_SUBSTORE_GROUPNUMBER | MM_SIDB_SUBSTORE_LASTSNAPTIME);
             req.subStoreInfo.groupNumber = 3;
             req.subStoreInfo.lastSnapTime = 1720000000;
             return updateSubStoreWith(f, req);
         },
         0},
        {"updateSIDBSubStore, corrupted during a reconstruction (no retention setting)",
         [](StoreFacade& f) {
             MMUpdateSIDBSubStoreInfoReq req = subStoreUpdateReq(5, 501, MM_SIDB_SUBSTORE_STATUS);
             req.subStoreInfo.status = 2;
             return updateSubStoreWith(f, req);
         },
         0},
        {"updateSIDBSubStore, corrupted during a reconstruction, the previous backup promoted",
         [sql](StoreFacade& f) {
             // Setting retention to 2 and adding two backups (jobs 20 and 30), with the live
             // partition pointing at job 30, lets the corruption promote job 20, the backup before
             // it. The log check expects "PROMOTING PREV DDB JOB[20]".
             sql("INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIG_RETAIN_NO_OF_DDB_BACKUPS', 2)");
             sql("INSERT INTO IdxSIDBSubStoreBackupInfo (SIDBStoreId, SubStoreId, KelVaneId, SIDBSnapPath, SnapTime, "
                 "SnapJobId, CSGUID) VALUES (5, 501, 2, '/snap/20', 200, 20, 'guid-20'), "
                 "(5, 501, 2, '/snap/30', 300, 30, 'guid-30')");
             // Ties partition 501 to its latest backup, job 30 at time 300, so job 20 is the
             // previous one.
             sql("UPDATE IdxSIDBSubStore SET SnapJobId = 30, LastSnapTime = 300 WHERE SubStoreId = 501");
             MMUpdateSIDBSubStoreInfoReq req = subStoreUpdateReq(5, 501, MM_SIDB_SUBSTORE_STATUS);
             req.subStoreInfo.status = 2;
             return updateSubStoreWith(f, req);
         },
         0},
        {"updateSIDBSubStore, the memory database flag mirrored into the store",
         [](StoreFacade& f) {
             MMUpdateSIDBSubStoreInfoReq req = subStoreUpdateReq(5, 501, MM_SIDB_SUBSTORE_FLAGS);
             // The flag value is set on partition 501 of store 5, and the test expects a log line
             // that reports the memory database flag of that partition going from unset to set.
             req.subStoreInfo.flags = 0x2000;
             return updateSubStoreWith(f, req);
         },
         0},
        {"updateSIDBSubStore, usage figures and the volume GUID",
         [](StoreFacade& f) {
             MMUpdateSIDBSubStoreInfoReq req = subStoreUpdateReq(5, 501, MM_SIDB_SUBSTORE_VOLUMEGUID);
             std::strcpy(req.subStoreInfo.volumeGUID, "vol-guid");
             // The usage figures ride along in a request whose validFlags name only the volume
             // GUID; usageValidFlags picks which usage fields the request carries.
             req.subStoreInfo.usageInfo.usageValidFlags = IDX_USAGE_PRIMARY_ENTRIES | IDX_USAGE_ZERO_REF_COUNT;
             req.subStoreInfo.usageInfo.primaryEntries = 1234;
             req.subStoreInfo.usageInfo.numRowsToPrune = 7;
             return updateSubStoreWith(f, req);
         },
         0},
        {"updateSIDBSubStoreList, a corrupted entry above the seal limit, one skipped",
         [](StoreFacade& f) {
             // Two entries with a flags array of the same length. The first sets partition 801 of
             // store 8 to status 1, and the second, with flags 0, is the one skipped. Store 8 has
             // seal task 8 with limit 25, and the test expects the log line saying that store 8
             // for copy 80 meets the sealing criteria.
             MMIdxSIDBSubStoreInfo entries[2];
             std::int32_t flags[2] = {MM_SIDB_SUBSTORE_STATUS, 0};
             entries[0].SIDBStoreId = 8;
             entries[0].subStoreId = 801;
             entries[0].kelVaneId = 2;
             entries[0].hostClientId = 10;
             entries[0].status = 1;
             MMUpdateSIDBSubStoreListReq req;
             req.subStoreList = entries;
             req.validFlagsList = flags;
             req.numSubStores = 2;
             MMUpdateSIDBSubStoreListResp resp;
             std::list<std::int32_t> reconstruct;
             return f.updateSIDBSubStoreList(req, resp, reconstruct);
         },
         0},
        {"updateSIDBSubStoreList, nothing to update",
         [](StoreFacade& f) {
             // A default request with no entries; the test expects the log line "Nothing to update
             // -- validFlags [0]".
             MMUpdateSIDBSubStoreListReq req;
             MMUpdateSIDBSubStoreListResp resp;
             std::list<std::int32_t> reconstruct;
             return f.updateSIDBSubStoreList(req, resp, reconstruct);
         },
         0},
    };
}

TEST_F(SidbStoreWholeAfterSuccessTest, ReadsListsCorruptionAndSeal)
{
    // The cases run against this fixture's rows; the helper also gets the database handle.
    zqExpectWholeAfterSuccesses(storeReadCases(sql()), db.get());
}

TEST_F(SidbStoreWholeAfterSuccessTest, StoreAndSubStoreUpdates)
{
    // Runs the update cases first, because the event and log checks below look for what those
    // calls left behind.
    zqExpectWholeAfterSuccesses(storeUpdateCases(sql()), db.get());
    // The steps ran: the seal and corruption events, the maintenance event.
    bool sealed = false;
    bool maintenance = false;
    for (int id : eventIds()) {
        sealed = sealed || id == 0x20000172;
        maintenance = maintenance || id == 0x3e0009de;
    }
    EXPECT_TRUE(sealed);
    EXPECT_TRUE(maintenance);
    // Each line ties to one update case: the maintenance mismatch, the two
    // corrupted-during-reconstruction cases, the memory database flag, the volume GUID, the list
    // update of store 8 and the empty list. A missing line is printed with the failure.
    for (const char* line :
         {"Store [5]:[store5] is already in maintenance.",
          "DDB REPORTED CORRUPT ON RECON STORE [5] SUBSTORE[501] RESETTING",
          "DDB REPORTED CORRUPT ON RECON STORE[5] SUBSTORE[501] FOUND AND PROMOTING PREV DDB JOB[20]",
          "MemDB FLAG FOR STORE[5] SUBSTORE[501] CHANGED FROM [UnSet] to [Set].",
          "VOLUME GUID OF STORE [5] SUBSTORE[501] BEING UPDATED FROM [] TO [vol-guid]",
          "SIDB Store [8] for copy[80] meets the sealing criteria.", "Nothing to update -- validFlags [0]"})
        EXPECT_TRUE(log.contains(line)) << line;
}

} // namespace
