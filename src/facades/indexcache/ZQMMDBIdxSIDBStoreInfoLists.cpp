// Store and sub-store lists: the rows of one list read, each completed with
// its index cache and access path (through the index cache facade), its host
// and, for sub-stores, its cache's thresholds, copy and storage policy.
//
// What an entry is completed with is read once per id for the call and kept
// in a map of the call, so that a list costs one read per distinct cache,
// access path, host and store rather than several per entry.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "db/ZqReadScope.h"
#include "facades/ZQMMDBIdxInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/indexcache/ZQMMDBIdxInfoRecords.h"
#include "sys/ZqHostName.h"
#include "sys/ZqString.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMMiscDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"

#include <ctime>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// This config setting holds the days of invalid chunks to prune; subStoreListStore falls back to
// the 60 below when no row holds it.
constexpr const char* kPruneInvalidChunksDays = "MMCONFIG_PRUNE_INVALID_CHUNKS_TO_MARK_IN_DDB_DAYS";
constexpr int kDefaultPruneInvalidChunksDays = 60;

} // namespace

// Index cache and access path records and host parts of one call, by id.
// Id 0 (no cache, no path, no host) is known from the start: a zero record.
struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::LookupMaps {
    // std::map keeps element addresses across inserts, so the pointers the lookups return stay
    // valid while the maps live. An insert_or_assign of an existing id changes the record in
    // place.
    std::map<int, MMIndexCacheInfo> caches {{0, MMIndexCacheInfo {}}};
    std::map<int, MMIndexAccessInfo> paths {{0, MMIndexAccessInfo {}}};
    std::map<int, MMIdxSIDBHostInfo> hosts {{0, MMIdxSIDBHostInfo {}}};

    LookupMaps() = default;
    // Copying is deleted, so the access path passwords held here exist once and the destructor
    // wipes them.
    LookupMaps(const LookupMaps&) = delete;
    LookupMaps& operator=(const LookupMaps&) = delete;
    ~LookupMaps()
    {
        for (auto& path : paths)
            zqWipe(path.second.password, sizeof path.second.password);
    }
};

namespace {

// Operation 18 or 19 of the index cache facade for one id (calling client 0).
int readIndexRecord(ZQMMDBIdxInfo& index, MMIndexCacheOperation operation, int id, MMIndexCacheResp& resp)
{
    // The operation decides which request field carries the id: the cache id for the cache info
    // operation, the access path id otherwise.
    MMIndexCacheReq req;
    req.operation = operation;
    if (operation == MM_IDX_GET_CACHE_INFO)
        req.cacheInfo.idxCacheId = id;
    else
        req.accessInfo.idxAccessPathId = id;
    return index.executeIndexCacheRequest(req, resp, 0);
}

// The host part of a client: its id, name and the name by which it is
// reached; false when that name cannot be made.
bool hostPart(const APP_Client_t& client, MMIdxSIDBHostInfo& part)
{
    // The reached name is built from the network host name, the client name and both ports. An
    // empty result fails the call and leaves part untouched.
    const std::string reached = MangleHostName(client.net_hostname, client.name, client.zqdPort, client.evmgrcPort);
    if (reached.empty())
        return false;
    part.hostClientId = client.id;
    zqstrcpy(part.clientName, client.name);
    zqstrcpy(part.hostName, reached.c_str());
    return true;
}

// Wipes the access path password of the first count entries, which is what a failed list leaves
// filled.
void wipePasswords(MMIdxSIDBStoreInfo* entries, int count)
{
    for (int i = 0; i < count; ++i)
        zqWipe(entries[i].idxAccessInfo.password, sizeof entries[i].idxAccessInfo.password);
}

void wipePasswords(MMIdxSIDBSubStoreInfo* entries, int count)
{
    for (int i = 0; i < count; ++i)
        zqWipe(entries[i].idxAccessInfo.password, sizeof entries[i].idxAccessInfo.password);
}

} // namespace

// ================================================================ lookups of a call

const MMIndexCacheInfo* ZQMMDBIdxSIDBStoreInfo::lookupCache(ZQMMDBIdxInfo& index, LookupMaps& maps, int id,
                                                            bool idZeroToo, const char* tag)
{
    // Returns the cached record when one is present. The exception is id 0 with idZeroToo set: the
    // preset zero record is skipped and id 0 is read from the index cache facade. A successful
    // read replaces any cached entry for the id. A failure copies the facade's error and returns
    // null.
    auto found = maps.caches.find(id);
    if (found != maps.caches.end() && (id != 0 || !idZeroToo))
        return &found->second;
    MMIndexCacheResp r;
    if (readIndexRecord(index, MM_IDX_GET_CACHE_INFO, id, r) != 0) {
        zqPassError(*this, index);
        m_debug.Error(tag, ":%s:%d: Failed to get the index cache info for idxcache id [%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, id, m_errorCode, m_errorString);
        return nullptr;
    }
    return &maps.caches.insert_or_assign(id, r.cacheInfo).first->second;
}

const MMIndexAccessInfo* ZQMMDBIdxSIDBStoreInfo::lookupPath(ZQMMDBIdxInfo& index, LookupMaps& maps, int id,
                                                            bool idZeroToo, const char* tag,
                                                            const MMS2BaseError* failedRead)
{
    // Follows the same cache rule as lookupCache. A non-null failedRead stands for a list read
    // that already failed: no read is made, and that read's code and text are passed on.
    auto found = maps.paths.find(id);
    if (found != maps.paths.end() && (id != 0 || !idZeroToo))
        return &found->second;
    MMIndexCacheResp r;
    const int rc = failedRead != nullptr ? -1 : readIndexRecord(index, MM_IDX_GET_ACCESS_INFO, id, r);
    const MMIndexAccessInfo* path = rc == 0 ? &maps.paths.insert_or_assign(id, r.accessInfo).first->second : nullptr;
    // The response's password is wiped whether or not the read succeeded. On success the map holds
    // the only copy, which LookupMaps wipes when destroyed.
    zqWipe(r.accessInfo.password, sizeof r.accessInfo.password);
    if (rc != 0) {
        zqPassError(*this, failedRead != nullptr ? *failedRead : static_cast<const MMS2BaseError&>(index));
        m_debug.Error(tag,
                      ":%s:%d: Failed to get the index Accessinfo for access path id [%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, id, m_errorCode, m_errorString);
    }
    return path;
}

const MMIdxSIDBHostInfo* ZQMMDBIdxSIDBStoreInfo::lookupHost(LookupMaps& maps, int clientId, bool idZeroToo,
                                                            const char* traceTag, const char* tag,
                                                            const MMS2BaseError* failedRead)
{
    // Follows the same cache rule. failedRead skips the client read and reports that earlier
    // failure.
    auto found = maps.hosts.find(clientId);
    if (found != maps.hosts.end() && (clientId != 0 || !idZeroToo))
        return &found->second;
    MMMiscDB misc(m_debug);
    APP_Client_t client;
    if (failedRead != nullptr || misc.getClientInfo(clientId, client, nullptr) != 0) {
        zqPassError(*this, failedRead != nullptr ? *failedRead : static_cast<const MMS2BaseError&>(misc));
        m_debug.Error(tag, ":%s:%d: Failed to get the client info for client id [%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, clientId, m_errorCode, m_errorString);
        return nullptr;
    }
    MMIdxSIDBHostInfo part;
    // A host whose reached name cannot be made sets the host-name error and is not cached, so a
    // later entry with the same client id reads it again and fails again.
    if (!hostPart(client, part)) {
        m_debug.DebugMM(1, 0, traceTag, -1, -1, "--MangleHostName() failed for host id [%d] name [%s].", clientId,
                        client.net_hostname);
        zqSetCode(*this, MM_ERR_HOST_NAME, true);
        return nullptr;
    }
    return &maps.hosts.insert_or_assign(clientId, part).first->second;
}

// ================================================================ store list

namespace {

// The first selector of 1 or more chooses the read; none reads every store.
int readStores(IDXSIDBStoreDB& stores, const MMGetSIDBStoreListReq& req, MMTableList<IdxSIDBStore_t>& rows)
{
    // Selectors are tried in this order. For example, kelVaneId 0, idxCacheId 5 and hostClientId 7
    // read the stores of cache 5 and ignore the host.
    if (req.kelVaneId >= 1)
        return stores.getListByKelVaneId(req.kelVaneId, rows.list, rows.count, nullptr);
    if (req.idxCacheId >= 1)
        return stores.getListByIdxCacheId(req.idxCacheId, rows.list, rows.count, nullptr);
    if (req.idxAccessPathId >= 1)
        return stores.getListByIdxAccessPathId(req.idxAccessPathId, rows.list, rows.count, nullptr);
    if (req.hostClientId >= 1)
        return stores.getListByHostClientId(req.hostClientId, rows.list, rows.count, nullptr);
    return stores.getList(rows.list, rows.count, nullptr);
}

} // namespace

int ZQMMDBIdxSIDBStoreInfo::getSIDBStoreList(const MMGetSIDBStoreListReq& req, MMGetSIDBStoreListResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getSIDBStoreList";
    // Releases whatever the response held and clears its header, so a reused response carries
    // nothing from an earlier call.
    freeGetSIDBStoreList(resp);
    resp.hdr = MMSResponseHdr();

    IDXSIDBStoreDB stores(m_debug);
    MMTableList<IdxSIDBStore_t> rows;
    if (readStores(stores, req, rows) != 0) {
        zqPassError(*this, stores);
        // The log line names the same selector that readStores chose, tested in the same order.
        if (req.kelVaneId >= 1)
            m_debug.Error(kTag, ":%s:%d:Unable get List of SIDBStores for KelVane [%d], due to error %s:%d\n", ZQ_FILE,
                          __LINE__, req.kelVaneId, m_errorString, m_errorCode);
        else if (req.idxCacheId >= 1)
            m_debug.Error(kTag, ":%s:%d:Unable get List of SIDBStores for IdxCacheId [%d], due to error %s:%d\n",
                          ZQ_FILE, __LINE__, req.idxCacheId, m_errorString, m_errorCode);
        else if (req.idxAccessPathId >= 1)
            m_debug.Error(kTag, ":%s:%d:Unable get List of SIDBStores for IdxAccessPathId [%d], due to error %s:%d\n",
                          ZQ_FILE, __LINE__, req.idxAccessPathId, m_errorString, m_errorCode);
        else if (req.hostClientId >= 1)
            m_debug.Error(kTag, ":%s:%d:Unable get List of SIDBStores for ClientId [%d], due to error %s:%d\n", ZQ_FILE,
                          __LINE__, req.hostClientId, m_errorString, m_errorCode);
        else
            m_debug.Error(kTag, ":%s:%d:Unable get List of all SIDBStores due to error %s:%d\n", ZQ_FILE, __LINE__,
                          m_errorString, m_errorCode);
        return -1;
    }
    // An empty list is a success with nothing allocated.
    if (rows.count < 1)
        return 0;
    MMIdxSIDBStoreInfo* entries = new (std::nothrow) MMIdxSIDBStoreInfo[rows.count];
    if (entries == nullptr) {
        zqSetCode(*this, MM_ERR_NO_MEMORY, false);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for [%d] SIDBStores", ZQ_FILE, __LINE__, rows.count);
        return -1;
    }
    // The array is attached to the response before it is filled, so the response owns it on
    // failure too. numStores is set only once every entry is filled.
    resp.storeList = entries;

    ZQMMDBIdxInfo index;
    LookupMaps maps;
    for (int i = 0; i < rows.count; ++i) {
        const IdxSIDBStore_t& row = rows.list[i];
        MMIdxSIDBStoreInfo& e = entries[i];
        e.SIDBStoreId = row.SIDBStoreId;
        zqstrcpy(e.SIDBStoreName, row.SIDBStoreName);
        e.kelVaneId = row.KelVaneId;

        e.idxCacheId = row.IdxCacheId;
        e.idxAccessPathId = row.IdxAccessPathId;
        e.hostClientId = row.ClientId;
        // Each lookup runs only if the one before it succeeded, so a null host means one of the
        // three failed, with that lookup's error already set. An id of 0 uses the preset zero
        // records because idZeroToo is false.
        const MMIndexCacheInfo* cache = lookupCache(index, maps, row.IdxCacheId, false, kTag);
        const MMIndexAccessInfo* path = cache ? lookupPath(index, maps, row.IdxAccessPathId, false, kTag) : nullptr;
        const MMIdxSIDBHostInfo* host =
            path ? lookupHost(maps, row.ClientId, false, MM_SIDB_SERVICE_TAG, kTag) : nullptr;
        if (host == nullptr) {
            // Entries before i hold copied passwords; entry i has not been given its access info
            // yet.
            wipePasswords(entries, i);
            return -1;
        }
        e.idxCacheInfo = *cache;
        e.idxAccessInfo = *path;
        e.hostInfo = *host;

        // Both times are narrowed to 32 bits for the entry.
        e.firstBackupTime = static_cast<std::int32_t>(row.FirstBackupTime);
        e.minObjSizeKB = row.MinObjSizeKB;
        e.oldestEligibleObjArchiveTime = static_cast<std::int32_t>(row.oldestEligibleObjArchiveTime);
        e.signatureType = row.SignatureType;
        e.flags = row.flags;
        e.totalDataSizeBytes = row.TotalDataSizeBytes;
        e.instancedDataSizeBytes = row.InstancedDataSizeBytes;
        e.status = row.Status;
        e.lastAccessTime = row.LastAccessTime;
    }
    resp.numStores = rows.count;
    return 0;
}

// ================================================================ sub-store list

namespace {

// What the entries take of a sub-store row.
const MMColumns& subStoreColumns()
{
    // Lists the sub-store columns the list rows are packed with; each named column is a field that
    // subStoreListEntry copies or tests. The list is built once, on first use.
    static const MMColumns columns(zqRowLayout(static_cast<const IdxSIDBSubStore_t*>(nullptr)),
                                   {"SIDBStoreId",
                                    "SubStoreId",
                                    "KelVaneId",
                                    "GroupNumber",
                                    "IdxCacheId",
                                    "IdxAccessPathId",
                                    "ClientId",
                                    "FirstBackupTime",
                                    "Flags",
                                    "TotalDataSizeBytes",
                                    "InstancedDataSizeBytes",
                                    "Status",
                                    "LastAccessTime",
                                    "InactiveMarker",
                                    "Version",
                                    "LastSnapTime",
                                    "ReconstructionLevel",
                                    "PrimaryId",
                                    "MemDBTimeStamp",
                                    "CorruptionTime",
                                    "ZeroRefBatch",
                                    "MaxNumOfAFsInSecFile",
                                    "ExtendedFlags",
                                    "PageSize"});
    return columns;
}

// What the entries take of the rows the sub-store list reads for all of them.
const MMColumns& subStoreCacheColumns()
{
    // Lists the cache columns the whole-list cache read asks for, including the two thresholds the
    // entries take.
    static const MMColumns columns(zqRowLayout(static_cast<const IdxCache_t*>(nullptr)),
                                   {"idxCacheId", "idxPoolId", "cacheName", "enabled", "cacheAttribute", "softState",
                                    "offlineReason", "ageingDiskSpacePercentage", "fillUpOrder", "lastUpdateTime",
                                    "freeDiskSpaceMB", "offlineThresholdMB", "warningThresholdMB"});
    return columns;
}

const MMColumns& subStorePathColumns()
{
    // Serves both as the column list of the whole-list path read and as the layout of listedPaths.
    static const MMColumns columns(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)),
                                   {"idxAccessPathId", "idxCacheId", "hostClientId", "accessPath", "userName",
                                    "password", "enabled", "softState", "offlineReason", "priority"});
    return columns;
}

const MMColumns& subStoreClientColumns()
{
    // Holds exactly the client columns that hostPart uses.
    static const MMColumns columns(zqRowLayout(static_cast<const APP_Client_t*>(nullptr)),
                                   {"id", "name", "net_hostname", "zqdPort", "evmgrcPort"});
    return columns;
}

const MMColumns& subStoreCopyColumns()
{
    // The store id column is what the copy callback keys copies by.
    static const MMColumns columns(zqRowLayout(static_cast<const ArchGroupCopy_t*>(nullptr)),
                                   {"id", "archGroupId", "name", "SIDBStoreId"});
    return columns;
}

const MMColumns& subStorePolicyColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const ArchGroup_t*>(nullptr)), {"id", "name"});
    return columns;
}

} // namespace

// What one sub-store list carries from step to step. The caches, access
// paths, hosts, copies and storage policies the entries name are read for
// the whole list, one statement per kind (subStoreListReadReferences), and
// kept by id with what the entries take: the cache record with its
// thresholds, the access paths packed, each host's part, each store's copy
// and policy names. An id such a read does not give is looked up on its own
// by the entry that names it, so its failure is the one it always was; a
// read that failed fails the first entry that needs it, with its code and
// text.
struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::SubStoreListCall {
    // Every table helper logs through the facade's debug object. packed and listedPaths take their
    // column layouts here.
    SubStoreListCall(MMDebug& debug, const MMGetSIDBSubStoreListReq& q, MMGetSIDBSubStoreListResp& r)
        : req(q), resp(r), packed(subStoreColumns()), cacheTable(debug), pathTable(debug), clientTable(debug),
          copyTable(debug), policyTable(debug), listedPaths(subStorePathColumns())
    { }
    static constexpr const char* kTag = "ZQMMDBIdxSIDBStoreInfo::getSIDBSubStoreList";
    const MMGetSIDBSubStoreListReq& req;
    MMGetSIDBSubStoreListResp& resp;
    // The list: read packed with what the entries take, or (the corrupted
    // sub-stores of a job or copy) as the corruption reads hand it out.
    MMPackedRows<IdxSIDBSubStore_t> packed;
    MMTableList<IdxSIDBSubStore_t> rows;
    // row() unpacks into this one buffer, so in packed mode a reference it returns holds only
    // until the next call to row().
    std::unique_ptr<IdxSIDBSubStore_t> current {new IdxSIDBSubStore_t}; // a packed row in turn
    // rows.list is set only in the job and copy modes; every other mode fills packed.
    int count() const { return rows.list != nullptr ? rows.count : packed.size(); }
    const IdxSIDBSubStore_t& row(int i)
    {
        if (rows.list != nullptr)
            return rows.list[i];
        packed.get(i, *current);
        return *current;
    }
    // Set only in store-and-domain mode, where it turns on fallback routing and the days setting.
    bool storeMode = false;
    // Maps a sub-store id to its fallback sub-store id, as filled by computeFallBackSubStore.
    std::map<int, int> fallback;
    // Stays 0 outside store-and-domain mode, and every entry then reports that 0 as its prune
    // days.
    int days = 0;
    // Per call, by id: the thresholds of a cache row read on its own, the
    // copy and storage policy names of a store.
    std::map<int, std::pair<int, int>> thresholds;
    struct CopyNames {
        int copyId = 0;
        int policyId = 0;
        std::string policy;
        std::string copy;
    };
    std::unordered_map<int, CopyNames> copies;
    LookupMaps maps;
    ZQMMDBIdxInfo index;
    // Read for the whole list.
    struct ListedCache {
        MMIndexCacheInfo info;
        int offlineThresholdMB;
        int warningThresholdMB;
    };
    IDXCacheDB cacheTable;
    IDXAccessPathDB pathTable;
    MMMiscDB clientTable;
    MMMiscDB copyTable;
    MMMiscDB policyTable;
    // Each flag records whether that whole-list read returned 0. When a flag is false, an entry
    // that falls back fails with that table's error instead of reading on its own.
    bool cachesRead = false;
    bool pathsRead = false;
    bool clientsRead = false;
    bool copiesRead = false;
    bool policiesRead = false;
    std::unordered_map<int, ListedCache> listedCaches;
    MMPackedRows<IdxAccessPath_t> listedPaths;
    std::unordered_map<int, int> pathAt;                         // place in listedPaths by id
    std::unique_ptr<IdxAccessPath_t> path {new IdxAccessPath_t}; // the path in turn (wipes its password)
};

int ZQMMDBIdxSIDBStoreInfo::getSIDBSubStoreList(const MMGetSIDBSubStoreListReq& req, MMGetSIDBSubStoreListResp& resp)
{
    // Resets the response first. currentTime is stamped before any read, and
    // pruneInvalidChunksDays stays 0 unless an entry is filled.
    freeGetSIDBSubStoreList(resp);
    resp.hdr = MMSResponseHdr();
    resp.storeInfo = MMIdxSIDBStoreInfo();
    resp.currentTime = static_cast<std::int32_t>(std::time(nullptr));
    resp.pruneInvalidChunksDays = 0;

    ZqReadScope reads; // one snapshot for the list and what its entries name
    SubStoreListCall c(m_debug, req, resp);
    if (subStoreListRead(c) != 0)
        return -1;
    // Store mode fills resp.storeInfo before the empty check, so an empty sub-store list still
    // returns the store's record.
    if (c.storeMode && subStoreListStore(c) != 0)
        return -1;
    if (c.count() < 1)
        return 0;
    if (subStoreListReadReferences(c) != 0)
        return -1;
    return subStoreListFill(c);
}

// The mode of the request and its list read.
int ZQMMDBIdxSIDBStoreInfo::subStoreListRead(SubStoreListCall& c)
{
    const MMGetSIDBSubStoreListReq& q = c.req;
    IDXSIDBSubStoreDB subStores(m_debug);
    // The format takes the file and line first, then the caller's args, then the text and the
    // code.
    const auto tableFailed = [&](const char* format, auto... args) {
        zqPassError(*this, subStores);
        m_debug.Error(c.kTag, format, ZQ_FILE, __LINE__, args..., m_errorString, m_errorCode);
        return -1;
    };
    // The branches are tested in this order and the first match wins. For example, store 0, host 4
    // and job 9 list the host's active sub-stores and ignore the job. A request with the corrupted
    // flag and a store id lists that store's corrupted sub-stores whatever its domain.
    if (q.SIDBStoreId > 0 && (q.flags & MM_SIDB_SUBSTORE_LIST_CORRUPTED) != 0) {
        if (subStores.getCorruptedSubStoreForStore(q.SIDBStoreId, c.packed, nullptr) != 0)
            return tableFailed(":%s:%d:Unable get List of SIDBSubStores for SIDBStoreId [%d], due to error %s:%d\n",
                               q.SIDBStoreId);
    } else if (q.SIDBStoreId < 1 && q.hostClientId < 1 && q.jobId < 1 && q.copyId < 1) {
        if (subStores.getList(c.packed, nullptr) != 0)
            return tableFailed(":%s:%d:Unable get List of all SIDBSubStores due to error %s:%d\n");
    } else if (q.SIDBStoreId > 0 && q.kelVaneId > 0) {
        // Only this branch turns on store mode.
        c.storeMode = true;
        if (subStores.getListBySIDBStoreId(q.SIDBStoreId, q.kelVaneId, c.packed, nullptr) != 0)
            return tableFailed(":%s:%d:Unable get List of SIDBSubStores for SIDBStoreId [%d], due to error %s:%d\n",
                               q.SIDBStoreId);
    } else if (q.hostClientId >= 1) {
        if (subStores.getActiveSubStoreListByHostClientId(q.hostClientId, c.packed, nullptr) != 0)
            return tableFailed(":%s:%d:Unable get List of SIDBSubStores for clientId [%d], due to error %s:%d\n",
                               q.hostClientId);
    } else if (q.jobId >= 1) {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, q.jobId, -1, "Get corrupted substores");
        // The job and copy modes fill rows, not packed. Those calls set the facade's error
        // themselves, so only a line is logged here.
        if (getCorruptedSubStoreList(q.jobId, c.rows.list, c.rows.count, nullptr) != 0) {
            m_debug.Error(c.kTag, ":%s:%d:Unable get List of corrupted substores for Job [%d], due to error %s:%d\n",
                          ZQ_FILE, __LINE__, q.jobId, m_errorString, m_errorCode);
            return -1;
        }
    } else if (q.copyId > 0) {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, 0, -1, "Get corrupted substores for copyId[%d]", q.copyId);
        IdxSIDBStore_t store;
        if (getCorruptedSubStoresForCopy(q.copyId, store, c.rows.list, c.rows.count, nullptr) != 0) {
            m_debug.Error(c.kTag, ":%s:%d:Unable get List of corrupted substores for CopyId [%d], due to error %s:%d\n",
                          ZQ_FILE, __LINE__, q.copyId, m_errorString, m_errorCode);
            return -1;
        }
        // In copy mode, only the store id of the response's store record is set.
        c.resp.storeInfo.SIDBStoreId = store.SIDBStoreId;
    }
    return 0;
}

// Store-and-domain mode: the store's record, its fallback routing and the
// days setting.
int ZQMMDBIdxSIDBStoreInfo::subStoreListStore(SubStoreListCall& c)
{
    const MMGetSIDBSubStoreListReq& q = c.req;
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, q.jobId, -1, "Retreived [%d] substores for store [%d]", c.count(),
                    q.SIDBStoreId);
    MMGetSIDBStoreInfoResp store;
    // The store's record is copied before the temporary response is freed, and the response is
    // freed on success and failure alike.
    const int rc = getSIDBStoreInfo(store, q.SIDBStoreId, q.kelVaneId, 0, 0, 0);
    if (rc == 0)
        c.resp.storeInfo = store.storeInfo;
    freeGetSIDBStoreInfoResponse(store);
    if (rc != 0) {
        m_debug.Error(c.kTag, "Unable to get SIDB info for store [%d], CCId [%d]...", q.SIDBStoreId, q.kelVaneId);
        return -1;
    }
    // The routing and the days setting are read as stored: a read that
    // failed fails the list, rather than routing no partition or giving the
    // default days in place of the stored ones. Only a missing setting is
    // the default.
    if (computeFallBackSubStore(q.SIDBStoreId, c.fallback) != 0) {
        m_debug.Error(c.kTag, ":%s:%d:Error computing Fallback substore info for resiliency error[%d]", ZQ_FILE,
                      __LINE__, m_errorCode);
        return -1;
    }
    MMConfigsDB configs(m_debug);
    // c.days is preset to 60 and reset on failure, so a missing row gives 60 whatever the failed
    // read left behind.
    c.days = kDefaultPruneInvalidChunksDays;
    if (configs.getConfigParamValue(kPruneInvalidChunksDays, c.days, nullptr) != 0) {
        c.days = kDefaultPruneInvalidChunksDays;
        if (configs.getDBError() != MM_DB_NO_ROW) {
            zqPassError(*this, configs);
            m_debug.Error(c.kTag, ":%s:%d:Error getting config param value for  error[%d]", ZQ_FILE, __LINE__,
                          m_errorCode);
            return -1;
        }
    }
    return 0;
}

// The caches, access paths, hosts, copies and storage policies of every row,
// each kind in one statement (see SubStoreListCall).
int ZQMMDBIdxSIDBStoreInfo::subStoreListReadReferences(SubStoreListCall& c)
{
    // A bad_alloc from the vectors, maps and strings built here fails the list with the no-memory
    // code.
    try {
        const std::size_t count = static_cast<std::size_t>(c.count());
        std::vector<long long> cacheIds, pathIds, clientIds, storeIds, policyIds;
        cacheIds.reserve(count);
        pathIds.reserve(count);
        clientIds.reserve(count);
        storeIds.reserve(count);
        // One id is collected per row, duplicates included: ten sub-stores on one cache pass that
        // cache id ten times.
        for (int i = 0; i < c.count(); ++i) {
            const IdxSIDBSubStore_t& row = c.row(i);
            cacheIds.push_back(row.IdxCacheId);
            pathIds.push_back(row.IdxAccessPathId);
            clientIds.push_back(row.ClientId);
            storeIds.push_back(row.SIDBStoreId);
        }
        c.listedCaches.reserve(count);
        // Each flag is true only when its read returned 0. A failed read does not fail the list
        // here; it fails the first entry that needs it.
        c.cachesRead = c.cacheTable.getListByIds(cacheIds, subStoreCacheColumns(), [&](const IdxCache_t& row) {
            SubStoreListCall::ListedCache listed {};
            zqIdxCacheFields(row, listed.info);
            listed.offlineThresholdMB = row.offlineThresholdMB;
            listed.warningThresholdMB = row.warningThresholdMB;
            c.listedCaches.emplace(row.idxCacheId, listed);
        }) == 0;
        c.pathAt.reserve(count);
        c.pathsRead = c.pathTable.getListByIds(pathIds, subStorePathColumns(), [&](const IdxAccessPath_t& row) {
            // Only the first row of each path id is packed, and pathAt records where it sits in
            // listedPaths.
            if (c.pathAt.emplace(row.idxAccessPathId, c.listedPaths.size()).second)
                c.listedPaths.add(row);
        }) == 0;
        c.clientsRead =
            c.clientTable.getClientListByIds(clientIds, subStoreClientColumns(), [&](const APP_Client_t& r) {
                // A host whose name cannot be made is left to its entry, which
                // reads it on its own and reports it.
                MMIdxSIDBHostInfo part;
                // Hosts already known, the preset id 0 included, are kept as they are.
                if (c.maps.hosts.find(r.id) == c.maps.hosts.end() && hostPart(r, part))
                    c.maps.hosts.emplace(r.id, part);
            }) == 0;
        // A store's lowest copy comes first and is the one kept.
        c.copies.reserve(count);
        c.copiesRead = c.copyTable.getCopiesForStores(storeIds, subStoreCopyColumns(), [&](const ArchGroupCopy_t& r) {
            if (c.copies.find(r.SIDBStoreId) != c.copies.end())
                return;
            SubStoreListCall::CopyNames& names = c.copies[r.SIDBStoreId];
            names.copyId = r.id;
            names.policyId = r.archGroupId;
            names.copy = r.name;
            // Policy ids are collected only for the copies that are kept, one per store.
            policyIds.push_back(r.archGroupId);
        }) == 0;
        // Without copies there are no policy ids, so the policy read is skipped. Each entry then
        // fails at the copy step with the copy table's error.
        if (!c.copiesRead) {
            c.copies.clear();
            return 0;
        }
        std::unordered_map<int, std::string> policies;
        // When this read fails, policies is empty and the loop below erases every copy. Each entry
        // then re-reads its copy and fails on policiesRead with the policy table's error.
        c.policiesRead = c.policyTable.getSPListByIds(policyIds, subStorePolicyColumns(), [&](const ArchGroup_t& r) {
            policies.emplace(r.id, r.name);
        }) == 0;
        // A store whose policy the read did not give is read on its own by
        // its entry.
        for (auto it = c.copies.begin(); it != c.copies.end();) {
            const auto policy = policies.find(it->second.policyId);
            if (policy == policies.end()) {
                it = c.copies.erase(it);
                continue;
            }
            it->second.policy = policy->second;
            ++it;
        }
    } catch (const std::bad_alloc&) {
        zqSetCode(*this, MM_ERR_NO_MEMORY, false);
        m_debug.Error(c.kTag, ":%s:%d:Failed to allocate memory for storeId[%d] numsubstores[%d]", ZQ_FILE, __LINE__,
                      c.req.SIDBStoreId, c.count());
        return -1;
    }
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::subStoreListFill(SubStoreListCall& c)
{
    const int count = c.count();
    // The array is attached to the response before it is filled; numSubStores is set only when
    // every entry succeeds.
    MMIdxSIDBSubStoreInfo* entries = new (std::nothrow) MMIdxSIDBSubStoreInfo[count];
    if (entries == nullptr) {
        m_debug.Error(c.kTag, ":%s:%d:Failed to allocate memory for storeId[%d] numsubstores[%d]", ZQ_FILE, __LINE__,
                      c.req.SIDBStoreId, count);
        return zqNoMemory(*this, m_debug);
    }
    c.resp.subStoreList = entries;
    for (int i = 0; i < count; ++i) {
        if (subStoreListEntry(c, c.row(i), entries[i]) != 0) {
            // The count is i + 1 because the failing entry may already hold an access path
            // password: its copy and policy steps come after that copy.
            wipePasswords(entries, i + 1);
            return -1;
        }
    }
    c.resp.numSubStores = count;
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::subStoreListEntry(SubStoreListCall& c, const IdxSIDBSubStore_t& row,
                                              MMIdxSIDBSubStoreInfo& e)
{
    e.SIDBStoreId = row.SIDBStoreId;
    e.subStoreId = row.SubStoreId;
    e.kelVaneId = row.KelVaneId;
    e.idxCacheId = row.IdxCacheId;
    e.idxAccessPathId = row.IdxAccessPathId;
    e.groupNumber = row.GroupNumber;

    // Fallback routing is looked up only in store mode. A sub-store absent from the map, or mapped
    // to 0 or less, keeps the entry's default. With {5: 7}, sub-store 5 routes to 7, or to 0 when
    // the store's no-fallback flag is set.
    if (c.storeMode) {
        const auto it = c.fallback.find(row.SubStoreId);
        const int fallback = it != c.fallback.end() ? it->second : 0;
        if (fallback > 0) {
            e.fallbackSubStoreId = (c.resp.storeInfo.flags & MM_SIDB_FLAG_NO_FALLBACK) != 0 ? 0 : fallback;
            m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, c.req.jobId, -1, "Routing substoreId[%d] to substoreId[%d]",
                            row.SubStoreId, e.fallbackSubStoreId);
        }
    }

    // The cache row as listed for the call, else read on its own.
    const auto listedCache = c.listedCaches.find(row.IdxCacheId);
    // A cache in the whole-list read gives both its record and its thresholds. Otherwise the
    // thresholds come from the thresholds map, which is read once per cache id.
    const SubStoreListCall::ListedCache* listed = listedCache != c.listedCaches.end() ? &listedCache->second : nullptr;
    if (listed != nullptr) {
        e.diskFreeThresholdMB = listed->offlineThresholdMB;
        e.diskFreeWarningThresholdMB = listed->warningThresholdMB;
    } else {
        auto limits = c.thresholds.find(row.IdxCacheId);
        if (limits == c.thresholds.end()) {
            IdxCache_t cache;
            // After a failed whole-list read, no read is made and the failure reported is that
            // read's error.
            if (!c.cachesRead || c.cacheTable.getInfo(row.IdxCacheId, cache, nullptr) != 0) {
                zqPassError(*this, c.cacheTable);
                m_debug.Error(c.kTag, ":%s:%d:Failed to get cacheInfo for cacheId [%d], due to error %s:%d\n", ZQ_FILE,
                              __LINE__, row.IdxCacheId, m_errorString, m_errorCode);
                return -1;
            }
            limits =
                c.thresholds.emplace(row.IdxCacheId, std::make_pair(cache.offlineThresholdMB, cache.warningThresholdMB))
                    .first;
        }
        e.diskFreeThresholdMB = limits->second.first;
        e.diskFreeWarningThresholdMB = limits->second.second;
    }

    // Every entry is looked up, an id of 0 too (no cache, path or host of
    // that id fails the list): from what the call read for all entries, else
    // on its own.
    const MMIndexCacheInfo* cache =
        listed != nullptr ? &listed->info : lookupCache(c.index, c.maps, row.IdxCacheId, true, c.kTag);
    // A listed path is unpacked into c.path while path stays null, which is why the host condition
    // and the access info copy test for that case separately.
    const auto listedPath = c.pathAt.find(row.IdxAccessPathId);
    const MMIndexAccessInfo* path = nullptr;
    if (cache != nullptr && listedPath != c.pathAt.end())
        c.listedPaths.get(listedPath->second, *c.path);
    else if (cache != nullptr)
        path = lookupPath(c.index, c.maps, row.IdxAccessPathId, true, c.kTag, c.pathsRead ? nullptr : &c.pathTable);
    e.hostClientId = row.ClientId;
    // A host is looked up only when both the cache and the path were found, so a non-null host
    // also proves that cache is non-null below.
    const MMIdxSIDBHostInfo* host = path != nullptr || (cache != nullptr && listedPath != c.pathAt.end())
        ? lookupHost(c.maps, row.ClientId, true, MM_SIDB_TRACE_TAG, c.kTag, c.clientsRead ? nullptr : &c.clientTable)
        : nullptr;
    if (host == nullptr)
        return -1;
    e.idxCacheInfo = *cache;
    if (path != nullptr)
        e.idxAccessInfo = *path;
    else
        zqIdxAccessFields(*c.path, e.idxAccessInfo);

    // The store's copy and policy names come from the whole-list reads; otherwise they are read
    // once per store and then kept for later entries of the same store.
    auto names = c.copies.find(row.SIDBStoreId);
    if (names == c.copies.end()) {
        MMMiscDB& misc = c.copyTable;
        ArchGroupCopy_t copy;
        if (!c.copiesRead || misc.getCopyInfoForStore(row.SIDBStoreId, copy, nullptr) != 0) {
            zqPassError(*this, misc);
            m_debug.Error(c.kTag, ":%s:%d: Failed to get the copy info for SIDBStoreid [%d]due to error %d, string %s",
                          ZQ_FILE, __LINE__, row.SIDBStoreId, m_errorCode, m_errorString);
            return -1;
        }
        ArchGroup_t policy;
        if (!c.policiesRead || c.policyTable.getSPInfo(copy.archGroupId, policy, nullptr) != 0) {
            zqPassError(*this, c.policyTable);
            m_debug.Error(c.kTag,
                          ":%s:%d: Failed to get the StoragePolicy info for CopyId [%d] archGroupId[%d]due to error "
                          "%d, string %s",
                          ZQ_FILE, __LINE__, copy.id, copy.archGroupId, m_errorCode, m_errorString);
            return -1;
        }
        SubStoreListCall::CopyNames found;
        found.copyId = copy.id;
        found.policy = policy.name;
        found.copy = copy.name;
        names = c.copies.emplace(row.SIDBStoreId, found).first;
    }
    zqstrcpy(e.storagePolicyName, names->second.policy.c_str());
    zqstrcpy(e.copyName, names->second.copy.c_str());
    e.copyId = names->second.copyId;

    e.hostInfo = *host;
    e.firstBackupTime = static_cast<std::int32_t>(row.FirstBackupTime);
    // An inactive marker above 0 adds the inactive flag to the stored flags; with a marker of 0
    // the flags pass through unchanged.
    e.flags = row.InactiveMarker > 0 ? row.Flags | MM_SIDB_SUBSTORE_FLAG_INACTIVE : row.Flags;
    e.totalDataSizeBytes = row.TotalDataSizeBytes;
    e.instancedDataSizeBytes = row.InstancedDataSizeBytes;
    e.status = row.Status;
    e.lastAccessTime = row.LastAccessTime;
    e.corruptionTime = row.CorruptionTime;
    e.primaryId = row.PrimaryId;
    e.zeroRefBatch = row.ZeroRefBatch;
    e.lastSnapTime = row.LastSnapTime;
    e.memDBTimeStamp = row.MemDBTimeStamp;
    e.reconLevel = row.ReconstructionLevel;
    e.version = row.Version;
    e.extendedFlags = row.ExtendedFlags;
    e.maxNumOfAFsInSecFile = row.MaxNumOfAFsInSecFile;
    e.pageSize = row.PageSize;
    // Every entry writes the same value: 0 outside store mode, otherwise the stored setting or 60.
    c.resp.pruneInvalidChunksDays = c.days;
    return 0;
}
