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
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}
inline std::string q(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// count bad chunks of store 5 (mount path 3, volume 9, deployment 2) as a
// client reports them, with ids from firstId on.
inline std::vector<MMBadChunkInfo> reportedBadChunks(int count, long long firstId = 1000)
{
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
        explicit TracesOn(ScopedTestSettings& s) { s.set("DebugLevel", "8"); }
    } tracesOn {settings};
    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBIdxSIDBStoreInfo facade;

    // A client with a media agent row (enabled and online unless told).
    void mediaAgent(int id, const std::string& name, int os = 0, int enabled = 1, int soft = 1, int attribute = 0,
                    int offlineReason = 0)
    {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId, zqdPort, evmgrcPort, "
                 "releaseId) VALUES (" +
                 n(id) + ", " + q(name) + ", " + q(name + ".example") + ", " + n(os) + ", 0, 0, 16)");
        db->exec("INSERT INTO MMHost (ClientId, MmHostType, MmHostSoftState, MmHostEnabled, OfflineReason, Attribute) "
                 "VALUES (" +
                 n(id) + ", 7, " + n(soft) + ", " + n(enabled) + ", " + n(offlineReason) + ", " + n(attribute) + ")");
    }
    void cache(int id, const std::string& name = "cache", int enabled = 1, int soft = 1, int offlineReason = 0,
               int offlineMB = 100, int warningMB = 200)
    {
        db->exec("INSERT INTO IdxCache (idxCacheId, idxPoolId, cacheName, enabled, cacheAttribute, softState, "
                 "offlineReason, ageingDiskSpacePercentage, fillUpOrder, freeDiskSpaceMB, lastUpdateTime, "
                 "offlineThresholdMB, warningThresholdMB, cacheType, ownerClientId) VALUES (" +
                 n(id) + ", 1, " + q(name) + ", " + n(enabled) + ", 1700000000, " + n(soft) + ", " + n(offlineReason) +
                 ", 80, 1, 5000, 1700000100, " + n(offlineMB) + ", " + n(warningMB) + ", 2, 0)");
    }
    void path(int id, int cacheId, int host, int enabled = 1, int soft = 1, int priority = 1, int offlineReason = 0,
              const std::string& password = "s3cret")
    {
        db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, idxCacheId, hostClientId, accessPath, userName, "
                 "password, enabled, softState, offlineReason, priority) VALUES (" +
                 n(id) + ", " + n(cacheId) + ", " + n(host) + ", " + q("/ddb/" + n(id)) + ", 'user', " + q(password) +
                 ", " + n(enabled) + ", " + n(soft) + ", " + n(offlineReason) + ", " + n(priority) + ")");
    }
    void store(int id, int cacheId, int pathId, int host, int version = 2, int status = 0, int flags = 0,
               int kelVane = 2, long long oldestEligible = 0)
    {
        db->exec("INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, SIDBStoreAliasName, KelVaneId, IdxCacheId, "
                 "IdxAccessPathId, ClientId, FirstBackupTime, MinObjSizeKB, oldestEligibleObjArchiveTime, "
                 "SignatureType, flags, TotalDataSizeBytes, InstancedDataSizeBytes, Status, LastAccessTime, "
                 "CreatedTime, SealedTime, Version, SIDBSnapPath, LastSnapTime, MaxNumOfAFsInSecFile) VALUES (" +
                 n(id) + ", " + q("store" + n(id)) + ", '', " + n(kelVane) + ", " + n(cacheId) + ", " + n(pathId) +
                 ", " + n(host) + ", 1600000000, 64, " + n(oldestEligible) + ", 1, " + n(flags) + ", 1000, 400, " +
                 n(status) + ", 1650000000, 1500000000, 0, " + n(version) + ", '/snap', 1660000000, 16)");
    }
    void subStore(int storeId, int subId, int cacheId, int pathId, int host, int status = 0, int kelVane = 2,
                  int inactive = 0, int flags = 0)
    {
        db->exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, KelVaneId, GroupNumber, IdxCacheId, "
                 "IdxAccessPathId, ClientId, FirstBackupTime, Flags, TotalDataSizeBytes, InstancedDataSizeBytes, "
                 "Status, LastAccessTime, InactiveMarker, Version, SIDBSnapPath, LastSnapTime, ReconstructionLevel, "
                 "SnapJobId, CSGUID, PrimaryId, MemDBTimeStamp, CorruptionTime, ZeroRefBatch, MaxNumOfAFsInSecFile, "
                 "ExtendedFlags, PageSize) VALUES (" +
                 n(storeId) + ", " + n(subId) + ", " + n(kelVane) + ", " + n(subId % 4) + ", " + n(cacheId) + ", " +
                 n(pathId) + ", " + n(host) + ", -1, " + n(flags) + ", 100, 40, " + n(status) + ", 1650000001, " +
                 n(inactive) + ", 2, '/snap/sub', 1660000001, 0, 0, '', 5000, 0, 0, 7, 16, 0, 4096)");
    }
    void policy(int id, const std::string& name, int defaultCopy = 0, int flags = 0)
    {
        db->exec("INSERT INTO archGroup (id, name, defaultCopy, flags) VALUES (" + n(id) + ", " + q(name) + ", " +
                 n(defaultCopy) + ", " + n(flags) + ")");
    }
    void copy(int id, int policyId, const std::string& name, int storeId, int dedupeFlags = 0, int sealTaskId = 0,
              int maxCacheDBSizeMB = 0)
    {
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, name, SIDBStoreId, dedupeFlags, sealStoreTaskId, "
                 "maxCacheDBSizeMB, nDataInstance, blockCacheValidDays, SIDBSnapIntervalHours) VALUES (" +
                 n(id) + ", " + n(policyId) + ", " + q(name) + ", " + n(storeId) + ", " + n(dedupeFlags) + ", " +
                 n(sealTaskId) + ", " + n(maxCacheDBSizeMB) + ", 3, 7, 24)");
        db->exec("INSERT OR IGNORE INTO archCopySidbStore (CopyId, SIDBStoreId) VALUES (" + n(id) + ", " + n(storeId) +
                 ")");
    }
    void sealTask(int id, int percentCorruptLimit)
    {
        db->exec("INSERT INTO archTask (id, type, percentCorruptLimit) VALUES (" + n(id) + ", 1, " +
                 n(percentCorruptLimit) + ")");
    }
    void config(const std::string& name, int value)
    {
        db->exec("INSERT INTO MMConfigs (name, value) VALUES (" + q(name) + ", " + n(value) + ")");
    }

    // A store of one copy on cache 1 / path 1 / media agent 10 with
    // partitions 1..partitions on the same host, cache and path.
    void storeWithPartitions(int storeId, int partitions, int version = 2, int dedupeFlags = 0, int sealTaskId = 0)
    {
        store(storeId, 1, 1, 10, version);
        for (int i = 1; i <= partitions; ++i)
            subStore(storeId, storeId * 100 + i, 1, 1, 10);
        copy(storeId * 10, 1, "copy" + n(storeId), storeId, dedupeFlags, sealTaskId);
    }
    // Media agent 10 with cache 1 and its path 1, storage policy 1.
    void basics()
    {
        mediaAgent(10, "ma10", 4);
        cache(1, "ddb-cache");
        path(1, 1, 10);
        policy(1, "sp1");
    }

    long long value(const std::string& sql) { return db->queryInt(sql); }
    std::string text(const std::string& sql) { return db->queryText(sql); }

    std::vector<int> eventIds() const
    {
        std::vector<int> ids;
        for (const RecordedEvent& e : events.events())
            ids.push_back(e.eventId);
        return ids;
    }
};
