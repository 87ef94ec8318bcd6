// Fixture of the deduplication store facade tests: a fresh database with
// rows written by the helpers below (clients and their media agent rows,
// index caches and access paths, stores, sub-stores, storage policies and
// copies, seal tasks, settings), recording sinks and traces switched on.
#pragma once

#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBIdxSIDBStoreInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A heap text as a service would leave in a response header.
inline char* zqOwnedTextForTest(const char* text)
{
    // Allocated with new[], so whoever ends up holding it frees it with delete[]. The copy
    // includes the terminating zero.
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// count bad chunks of store 5 (mount path 3, volume 9, deployment 2) as a
// client reports them, with ids from firstId on.
inline std::vector<MMBadChunkInfo> reportedBadChunks(int count, long long firstId = 1000)
{
    // The ids run from firstId upward. For example, a count of 3 with the default gives 1000, 1001
    // and 1002, all in store 5 with the same mount path, volume and domain.
    std::vector<MMBadChunkInfo> list(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        list[i].chunkId = firstId + i;
        list[i].chunkCCId = 2;
        list[i].SIDBStoreId = 5;
        list[i].mountPathId = 3;
        list[i].volumeId = 9;
        list[i].flags = 1;
    }
    return list;
}

// Sub-stores of store storeId (deployment 2) reported with status, each with
// valid flags 0x2000, as updateSIDBSubStoreList takes them; request() points
// into this object.
struct SubStoreReport {
    // Every entry gets the same store, domain 2 and status, and flags holds one 0x2000 per entry,
    // matching the entries index by index.
    SubStoreReport(int storeId, const std::vector<int>& subStoreIds, int status)
        : entries(subStoreIds.size()), flags(subStoreIds.size(), 0x2000)
    {
        for (std::size_t i = 0; i < subStoreIds.size(); ++i) {
            entries[i].SIDBStoreId = storeId;
            entries[i].subStoreId = subStoreIds[i];
            entries[i].kelVaneId = 2;
            entries[i].status = status;
        }
    }
    // The request borrows both vectors' storage. The report must outlive it, and neither vector
    // may be resized while it is in use.
    MMUpdateSIDBSubStoreListReq request()
    {
        MMUpdateSIDBSubStoreListReq req;
        req.subStoreList = entries.data();
        req.validFlagsList = flags.data();
        req.numSubStores = static_cast<int>(entries.size());
        return req;
    }
    std::vector<MMIdxSIDBSubStoreInfo> entries;
    std::vector<std::int32_t> flags;
};

class SidbTest : public ZqDbTest {
protected:
    ScopedTestSettings settings;
    // Traces of every level on, before the facade's logger reads its level.
    struct TracesOn {
        // This member is initialised in declaration order: after settings, which it writes, and
        // before facade. Moving it below facade would let the facade read its level first.
        explicit TracesOn(ScopedTestSettings& s) { s.set("DebugLevel", "8"); }
    } tracesOn {settings};
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBIdxSIDBStoreInfo facade;

    // A client with a media agent row (enabled and online unless told).
    void mediaAgent(int id, const std::string& name, int os = 0, int enabled = 1, int soft = 1, int attribute = 0,
                    int offlineReason = 0)
    {
        // Each call writes two rows: the client, with host name name + ".example", and its MMHost
        // row with the given enabled and soft state. A repeated id is left to the database's
        // insert rule.
        db->insertRow("APP_Client",
                      {{"id", id},
                       {"name", name},
                       {"net_hostname", name + ".example"},
                       {"simOperatingSystemId", os},
                       {"zqdPort", 0},
                       {"evmgrcPort", 0},
                       {"releaseId", 16}});
        db->insertRow("MMHost",
                      {{"ClientId", id},
                       {"MmHostType", 7},
                       {"MmHostSoftState", soft},
                       {"MmHostEnabled", enabled},
                       {"OfflineReason", offlineReason},
                       {"Attribute", attribute}});
    }
    void cache(int id, const std::string& name = "cache", int enabled = 1, int soft = 1, int offlineReason = 0,
               int offlineMB = 100, int warningMB = 200)
    {
        // offlineMB and warningMB become the cache's thresholds, which sub-store entries on this
        // cache report. Cache 2 in ListTest uses 300 and 400.
        db->insertRow("IdxCache",
                      {{"idxCacheId", id},
                       {"idxPoolId", 1},
                       {"cacheName", name},
                       {"enabled", enabled},
                       {"cacheAttribute", 1700000000},
                       {"softState", soft},
                       {"offlineReason", offlineReason},
                       {"ageingDiskSpacePercentage", 80},
                       {"fillUpOrder", 1},
                       {"freeDiskSpaceMB", 5000},
                       {"lastUpdateTime", 1700000100},
                       {"offlineThresholdMB", offlineMB},
                       {"warningThresholdMB", warningMB},
                       {"cacheType", 2},
                       {"ownerClientId", 0}});
    }
    void path(int id, int cacheId, int host, int enabled = 1, int soft = 1, int priority = 1, int offlineReason = 0,
              const std::string& password = "s3cret")
    {
        // The path text is "/ddb/" followed by the id, so path 2 gives "/ddb/2". The password
        // defaults to the value the list tests look for in the entries and must keep out of the
        // trace.
        db->insertRow("IdxAccessPath",
                      {{"idxAccessPathId", id},
                       {"idxCacheId", cacheId},
                       {"hostClientId", host},
                       {"accessPath", "/ddb/" + n(id)},
                       {"userName", "user"},
                       {"password", password},
                       {"enabled", enabled},
                       {"softState", soft},
                       {"offlineReason", offlineReason},
                       {"priority", priority}});
    }
    void store(int id, int cacheId, int pathId, int host, int version = 2, int status = 0, int flags = 0,
               int kelVane = 2, long long oldestEligible = 0)
    {
        // The name is "store" followed by the id, and the domain defaults to 2. FirstBackupTime is
        // fixed at 1600000000, the value ListTest checks on entries.
        db->insertRow("IdxSIDBStore", {{"SIDBStoreId", id},          {"SIDBStoreName", "store" + n(id)},
                                       {"SIDBStoreAliasName", ""},   {"KelVaneId", kelVane},
                                       {"IdxCacheId", cacheId},      {"IdxAccessPathId", pathId},
                                       {"ClientId", host},           {"FirstBackupTime", 1600000000},
                                       {"MinObjSizeKB", 64},         {"oldestEligibleObjArchiveTime", oldestEligible},
                                       {"SignatureType", 1},         {"flags", flags},
                                       {"TotalDataSizeBytes", 1000}, {"InstancedDataSizeBytes", 400},
                                       {"Status", status},           {"LastAccessTime", 1650000000},
                                       {"CreatedTime", 1500000000},  {"SealedTime", 0},
                                       {"Version", version},         {"SIDBSnapPath", "/snap"},
                                       {"LastSnapTime", 1660000000}, {"MaxNumOfAFsInSecFile", 16}});
    }
    void subStore(int storeId, int subId, int cacheId, int pathId, int host, int status = 0, int kelVane = 2,
                  int inactive = 0, int flags = 0)
    {
        // GroupNumber is the sub-store id modulo 4; for example, 502 gives 2. PrimaryId 5000 and
        // PageSize 4096 are the values the entry checks expect.
        db->insertRow("IdxSIDBSubStore",
                      {{"SIDBStoreId", storeId},
                       {"SubStoreId", subId},
                       {"KelVaneId", kelVane},
                       {"GroupNumber", subId % 4},
                       {"IdxCacheId", cacheId},
                       {"IdxAccessPathId", pathId},
                       {"ClientId", host},
                       {"FirstBackupTime", -1},
                       {"Flags", flags},
                       {"TotalDataSizeBytes", 100},
                       {"InstancedDataSizeBytes", 40},
                       {"Status", status},
                       {"LastAccessTime", 1650000001},
                       {"InactiveMarker", inactive},
                       {"Version", 2},
                       {"SIDBSnapPath", "/snap/sub"},
                       {"LastSnapTime", 1660000001},
                       {"ReconstructionLevel", 0},
                       {"SnapJobId", 0},
                       {"CSGUID", ""},
                       {"PrimaryId", 5000},
                       {"MemDBTimeStamp", 0},
                       {"CorruptionTime", 0},
                       {"ZeroRefBatch", 7},
                       {"MaxNumOfAFsInSecFile", 16},
                       {"ExtendedFlags", 0},
                       {"PageSize", 4096}});
    }
    void policy(int id, const std::string& name, int defaultCopy = 0, int flags = 0)
    {
        db->insertRow("archGroup", {{"id", id}, {"name", name}, {"defaultCopy", defaultCopy}, {"flags", flags}});
    }
    void copy(int id, int policyId, const std::string& name, int storeId, int dedupeFlags = 0, int sealTaskId = 0,
              int maxCacheDBSizeMB = 0)
    {
        // A copy row names its policy and store. The store link row is also written so copy
        // lookups by store find it.
        db->insertRow("archGroupCopy",
                      {{"id", id},
                       {"archGroupId", policyId},
                       {"name", name},
                       {"SIDBStoreId", storeId},
                       {"dedupeFlags", dedupeFlags},
                       {"sealStoreTaskId", sealTaskId},
                       {"maxCacheDBSizeMB", maxCacheDBSizeMB},
                       {"nDataInstance", 3},
                       {"blockCacheValidDays", 7},
                       {"SIDBSnapIntervalHours", 24}});
        // A link that already exists is skipped instead of failing the insert.
        db->insertRow("archCopySidbStore", {{"CopyId", id}, {"SIDBStoreId", storeId}}, ZqOnConflict::Ignore);
    }
    void sealTask(int id, int percentCorruptLimit)
    {
        db->insertRow("archTask", {{"id", id}, {"type", 1}, {"percentCorruptLimit", percentCorruptLimit}});
    }
    void config(const std::string& name, int value) { db->insertRow("MMConfigs", {{"name", name}, {"value", value}}); }

    // A store of one copy on cache 1 / path 1 / media agent 10 with
    // partitions 1..partitions on the same host, cache and path.
    void storeWithPartitions(int storeId, int partitions, int version = 2, int dedupeFlags = 0, int sealTaskId = 0)
    {
        // Partition ids are storeId*100 plus 1 to partitions, so store 5 with two partitions gets
        // 501 and 502. The copy is storeId*10 and named "copy" plus the store id, for example
        // "copy5".
        store(storeId, 1, 1, 10, version);
        for (int i = 1; i <= partitions; ++i)
            subStore(storeId, storeId * 100 + i, 1, 1, 10);
        copy(storeId * 10, 1, "copy" + n(storeId), storeId, dedupeFlags, sealTaskId);
    }
    // Media agent 10 with cache 1 and its path 1, storage policy 1.
    void basics()
    {
        // Most tests call this first, since the other helpers refer to client 10, cache 1, path 1
        // or policy 1 by id.
        mediaAgent(10, "ma10", 4);
        cache(1, "ddb-cache");
        path(1, 1, 10);
        policy(1, "sp1");
    }

    long long value(const std::string& sql) { return db->queryInt(sql); }
    std::string text(const std::string& sql) { return db->queryText(sql); }

    // Event ids in the order the sink recorded them.
    std::vector<int> eventIds() const
    {
        std::vector<int> ids;
        for (const RecordedEvent& e : events.events())
            ids.push_back(e.eventId);
        return ids;
    }
};
