// Snapshot facade, prune lists: rows of a prune procedure into one
// volume-snapshot set per deletion key.
#include "facades/snapshot/prune/ZQMMDBSnapInfoPruneAssembly.h"

#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/prune/ZQMMDBSnapInfoPruneMaps.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <memory>
#include <new>

namespace zqprune {

namespace {

// What a prefetch callback returns when a copy cannot be made.
constexpr int kStopNoMemory = 2;

// Taken over the generic template below for a map copy, because an exact non-template match wins
// overload resolution. The map's metadata id is zeroed after the copy.
void makeRecordFrom(ZQMMDBSnapInfo& facade, SMVolSnapMapInfo& record, const SMVolSnapMap_t& row)
{
    facade.copyDBToXDRInfo(record, row);
    record.setMetaDataId(0); // a map of a prune set carries no metadata of its own
}
template <class Record, class Row> void makeRecordFrom(ZQMMDBSnapInfo& facade, Record& record, const Row& row)
{
    facade.copyDBToXDRInfo(record, row);
}

// The id column of each row kind keys the prefetch cache. It must be the column that prefetch
// passes as keyColumn for that kind, or a prefetched record would sit under the wrong key and be
// read again.
int idOf(const SMVolSnapMap_t& row) { return row.SMVolSnapMapId; }
int idOf(const SMVolume_t& row) { return row.SMVolumeId; }
int idOf(const SMSnap_t& row) { return row.SMSnapId; }
int idOf(const SMControlHost_t& row) { return row.ControlHostId; }
int idOf(const SMSnapShotEngine_t& row) { return row.SnapShotEngineId; }
int idOf(const SMMetaData_t& row) { return row.MetaDataId; }

} // namespace

// The six tables share the facade's debug object. The caches and run state start empty.
PruneSetAssembly::PruneSetAssembly(ZQMMDBSnapInfo& facade, const char* tag)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)), m_tag(tag), m_mapTable(m_debug),
      m_volumeTable(m_debug), m_snapTable(m_debug), m_hostTable(m_debug), m_engineTable(m_debug),
      m_metaDataTable(m_debug)
{ }

// The caches hold heap copies by id. Every early -1 of prefetch, addRow or emit leaves them here,
// so none of those paths frees anything itself.
PruneSetAssembly::~PruneSetAssembly()
{
    DEALLOCATE_MAPS_SNAP_PRUNING(m_volumes);
    DEALLOCATE_MAPS_SNAP_PRUNING(m_snaps);
    DEALLOCATE_MAPS_SNAP_PRUNING(m_metaData);
    DEALLOCATE_MAPS_SNAP_PRUNING(m_maps);
    DEALLOCATE_MAPS_SNAP_PRUNING(m_engines);
    DEALLOCATE_MAPS_SNAP_PRUNING(m_hosts);
}

// ---------------------------------------------------------------- failures

int PruneSetAssembly::readFailed(MMS2BaseError& table, Kind kind, long long id)
{
    // The table's error is passed into the facade before the message is written, so the code and
    // text logged are the table's own. The result is always -1, so callers can return it directly.
    zqPassError(m_facade, table);
    const int code = m_facade.m_errorCode;
    const char* text = m_facade.m_errorString;
    switch (kind) {
    case kMap: m_debug.Error(m_tag, "Failed to get VolSnapMap[%lld] with error[%d:%s]", id, code, text); break;
    case kVolume: m_debug.Error(m_tag, "Failed to get Volume[%lld] with error[%d:%s]", id, code, text); break;
    case kSnap: m_debug.Error(m_tag, "Failed to get Snap[%lld] with error[%d:%s]", id, code, text); break;
    case kControlHost:
        m_debug.Error(m_tag, "Failed to get ControlHost[%lld] with error [%d:%s]", id, code, text);
        break;
    case kEngine: m_debug.Error(m_tag, "Failed to get SnapShotEngine[%lld] with error [%d:%s]", id, code, text); break;
    case kMapMetaData: m_debug.Error(m_tag, "Failed to get MetaData[%lld] with error[%d:%s]", id, code, text); break;
    case kLinkedMetaData:
        m_debug.Error(m_tag, "Failed to get MetaData info for MetaDataId [%lld] with error [%d:%s]", id, code, text);
        break;
    }
    return -1;
}

int PruneSetAssembly::noMemory(Kind kind, long long id)
{
    // The facade's error becomes MM_ERR_NO_MEMORY_LIST first, and its code and text are logged.
    // Both metadata kinds share one message.
    m_facade.setErrCodeAndErrStringForCode(MM_ERR_NO_MEMORY_LIST);
    const int code = m_facade.m_errorCode;
    const char* text = m_facade.m_errorString;
    switch (kind) {
    case kMap:
        m_debug.Error(m_tag, "Failed to allocate memory for VolSnapMap[%lld] with error[%d:%s]", id, code, text);
        break;
    case kVolume:
        m_debug.Error(m_tag, "Failed to allocate memory for SMVolume[%lld] with error[%d:%s]", id, code, text);
        break;
    case kSnap:
        m_debug.Error(m_tag, "Failed to allocate memory for SMSnap[%lld] with error[%d:%s]", id, code, text);
        break;
    case kControlHost:
        m_debug.Error(m_tag, "Failed to allocate memory for SMControlHost[%lld] with error[%d:%s]", id, code, text);
        break;
    case kEngine:
        m_debug.Error(m_tag, "Failed to allocate memory for SnapShotEngine[%lld] with error[%d:%s]", id, code, text);
        break;
    case kMapMetaData:
    case kLinkedMetaData:
        m_debug.Error(m_tag, "Failed to allocate memory for SMMetaData[%lld] with error[%d:%s]", id, code, text);
        break;
    }
    return -1;
}

// ---------------------------------------------------------------- records

template <class Record, class Row> Record* PruneSetAssembly::newRecord(const Row& row)
{
    // With nothrow new, a failed allocation gives null instead of throwing, and the caller turns
    // that into noMemory. The row is copied only into a record that exists.
    Record* record = new (std::nothrow) Record;
    if (record != nullptr)
        makeRecordFrom(m_facade, *record, row);
    return record;
}

// Looks up the cache first. On a miss it reads the row on its own, copies it and caches the copy,
// so a prefetched id is never read twice and an id the batch missed fails here, at the row naming
// it.
template <class Record, class Row, class Table>
int PruneSetAssembly::record(std::map<int, Record*>& cache, Table& table, long long id, Kind kind, Record*& out)
{
    const auto found = cache.find(static_cast<int>(id));
    if (found != cache.end()) {
        out = found->second;
        return 0;
    }
    // This is only a read buffer; the unique_ptr frees it on every return.
    std::unique_ptr<Row> row(new (std::nothrow) Row);
    if (row == nullptr)
        return noMemory(kind, id);
    // A failed read inserts nothing, so a later request for the same id reads the table again.
    if (table.getInfo(static_cast<int>(id), *row, nullptr) != 0)
        return readFailed(table, kind, id);
    std::unique_ptr<Record> made(newRecord<Record>(*row));
    if (made == nullptr)
        return noMemory(kind, id);
    // The copy is still owned by made while emplace runs, so a bad_alloc from the map frees it.
    // release happens only after the cache holds the pointer. The find above guarantees emplace
    // inserts.
    try {
        cache.emplace(static_cast<int>(id), made.get());
    } catch (const std::bad_alloc&) {
        return noMemory(kind, id);
    }
    out = made.release();
    return 0;
}

int PruneSetAssembly::snapRecord(long long id, SMSnapInfo*& out)
{
    return record<SMSnapInfo, SMSnap_t>(m_snaps, m_snapTable, id, kSnap, out);
}

// The kind only picks which failure message is written: map metadata or linked metadata.
int PruneSetAssembly::metaDataRecord(long long id, Kind kind, SMMetaDataInfo*& out)
{
    return record<SMMetaDataInfo, SMMetaData_t>(m_metaData, m_metaDataTable, id, kind, out);
}

// ids is taken by value. One statement returns every row whose keyColumn is in ids, and the
// callback caches a copy of each row not already cached. A rc of kStopNoMemory is taken to mean
// the callback stopped the read at failedId. Any other failure is reported against the first id,
// since the row that failed is not known. Ids the statement did not return stay uncached for
// record() to read.
template <class Record, class Row, class Table>
int PruneSetAssembly::prefetchKind(std::map<int, Record*>& cache, Table& table, const char* keyColumn,
                                   std::vector<long long> ids, Kind kind)
{
    // With no ids, no statement is run.
    if (ids.empty())
        return 0;
    const long long first = ids.front();
    long long failedId = 0;
    const int rc = table.template readEachByKeys<Row>(
        keyColumn, ids,
        [&](const Row& row) {
            const int id = idOf(row);
            // Duplicates are skipped here. For example, hosts [3,3] from two snaps give one copy
            // of host 3.
            if (cache.count(id) != 0)
                return 0;
            std::unique_ptr<Record> made(newRecord<Record>(row));
            try {
                if (made != nullptr) {
                    cache.emplace(id, made.get());
                    made.release();
                    return 0;
                }
            } catch (const std::bad_alloc&) { }
            // Reached both when the copy could not be allocated and when emplace threw; in the
            // second case made frees the copy.
            failedId = id;
            return kStopNoMemory;
        },
        "PruneSetAssembly::prefetchKind", nullptr);
    if (rc == kStopNoMemory)
        return noMemory(kind, failedId);
    if (rc != 0)
        return readFailed(table, kind, first);
    return 0;
}

// Map rows contribute their map, volume and snap ids. Metadata ids come from map rows and from
// rows whose metadata belongs to exactly one of volume or snap.
int PruneSetAssembly::prefetch(const std::vector<PruneRow>& rows)
{
    std::vector<long long> maps, volumes, snaps, metaData;
    Kind metaDataKind = kMapMetaData;
    for (const PruneRow& row : rows) {
        const bool mapRow = row.mapId != 0;
        if (mapRow) {
            maps.push_back(row.mapId);
            volumes.push_back(row.volumeId);
            snaps.push_back(row.snapId);
        }
        const bool linked =
            row.metaDataId > 0 && ((row.volumeId > 0 && row.snapId == 0) || (row.snapId > 0 && row.volumeId == 0));
        if (row.metaDataId > 0 && (mapRow || linked)) {
            // The batch's failure message follows the first metadata id collected. Rows [metadata
            // row, metadata 9 of volume 5] then [map row with metadata 11] give ids [9,11] and
            // kLinkedMetaData.
            if (metaData.empty() && !mapRow)
                metaDataKind = kLinkedMetaData;
            metaData.push_back(row.metaDataId);
        }
    }
    if (prefetchKind<SMVolSnapMapInfo, SMVolSnapMap_t>(m_maps, m_mapTable, "SMVolSnapMapId", maps, kMap) != 0 ||
        prefetchKind<SMVolumeInfo, SMVolume_t>(m_volumes, m_volumeTable, "SMVolumeId", volumes, kVolume) != 0 ||
        prefetchKind<SMSnapInfo, SMSnap_t>(m_snaps, m_snapTable, "SMSnapId", snaps, kSnap) != 0 ||
        prefetchKind<SMMetaDataInfo, SMMetaData_t>(m_metaData, m_metaDataTable, "MetaDataId", metaData, metaDataKind) !=
            0)
        return -1;
    // Host and engine ids come from every snap cached so far, so this must follow the snap
    // prefetch. Ids of 0 or below are not read. A snap the batch missed gets its host and engine
    // in addRow instead.
    std::vector<long long> hosts, engines;
    for (const auto& snap : m_snaps) {
        if (snap.second->getControlHostId() > 0)
            hosts.push_back(snap.second->getControlHostId());
        if (snap.second->getSnapShotEngineId() > 0)
            engines.push_back(snap.second->getSnapShotEngineId());
    }
    if (prefetchKind<SMControlHostInfo, SMControlHost_t>(m_hosts, m_hostTable, "ControlHostId", hosts, kControlHost) !=
            0 ||
        prefetchKind<SMSnapShotEngineInfo, SMSnapShotEngine_t>(m_engines, m_engineTable, "SnapShotEngineId", engines,
                                                               kEngine) != 0)
        return -1;
    return 0;
}

// ---------------------------------------------------------------- rows

int PruneSetAssembly::addRow(const PruneRow& row)
{
    // Each lookup is normally a cache hit. A record the batch did not return is read here, so its
    // failure belongs to this row.
    if (row.mapId != 0) {
        SMVolSnapMapInfo* map = nullptr;
        SMVolumeInfo* volume = nullptr;
        SMSnapInfo* snap = nullptr;
        if (record<SMVolSnapMapInfo, SMVolSnapMap_t>(m_maps, m_mapTable, row.mapId, kMap, map) != 0 ||
            record<SMVolumeInfo, SMVolume_t>(m_volumes, m_volumeTable, row.volumeId, kVolume, volume) != 0 ||
            snapRecord(row.snapId, snap) != 0)
            return -1;
        // Only the first row naming a snap marks it aged and caches its host and engine. Rows for
        // snap 7 with snapLinked 0 then 1 leave snap 7 unaged.
        if (m_seenSnaps.insert(static_cast<int>(row.snapId)).second) {
            if (row.snapLinked != 0)
                snap->setSnapAged(1);
            SMControlHostInfo* host = nullptr;
            SMSnapShotEngineInfo* engine = nullptr;
            if (snap->getControlHostId() > 0 &&
                record<SMControlHostInfo, SMControlHost_t>(m_hosts, m_hostTable, snap->getControlHostId(), kControlHost,
                                                           host) != 0)
                return -1;
            if (snap->getSnapShotEngineId() > 0 &&
                record<SMSnapShotEngineInfo, SMSnapShotEngine_t>(m_engines, m_engineTable, snap->getSnapShotEngineId(),
                                                                 kEngine, engine) != 0)
                return -1;
        }
        // m_seenMetaData is shared with the linked-metadata step below. Claiming the id here means
        // a later metadata row with the same id will not link it.
        if (row.metaDataId > 0 && m_seenMetaData.insert(static_cast<int>(row.metaDataId)).second) {
            SMMetaDataInfo* metaData = nullptr;
            if (metaDataRecord(row.metaDataId, kMapMetaData, metaData) != 0)
                return -1;
        }
        // A mismatch only writes a level-3 trace; the row's agent is still the one kept for its
        // key.
        if (volume->getSourceClientId() != row.agent)
            m_debug.DebugMM(3, 0, m_tag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                            "Using an alternate MA with Id [%lld] for pruning for SMVolumeId [%lld] instead of source "
                            "MA id [%d]",
                            row.agent, row.volumeId, volume->getSourceClientId());
        const int mapId = static_cast<int>(row.mapId);
        // A key differing from the previous map row's key starts a new run and replaces any
        // earlier run of that key. Keys A,A,B,A keep run A as the fourth map only. The agent is
        // taken from the run's first row.
        if (!m_anyMapRow || row.key != m_previousKey) {
            m_runs[row.key] = std::vector<int>(1, mapId);
            m_runAgents[row.key] = static_cast<int>(row.agent);
        } else {
            m_runs[row.key].push_back(mapId);
        }
        m_anyMapRow = true;
        // Only map rows update the previous key, so metadata rows between map rows do not split a
        // run.
        m_previousKey = row.key;
    }
    const bool volumeMetaData = row.metaDataId > 0 && row.volumeId > 0 && row.snapId == 0;
    const bool snapMetaData = row.metaDataId > 0 && row.snapId > 0 && row.volumeId == 0;
    // For a map row, the insert at the metadata step above has already claimed the id, so only a
    // metadata row links here. Links keep row order per volume or snap.
    if ((volumeMetaData || snapMetaData) && m_seenMetaData.insert(static_cast<int>(row.metaDataId)).second) {
        SMMetaDataInfo* metaData = nullptr;
        if (metaDataRecord(row.metaDataId, kLinkedMetaData, metaData) != 0)
            return -1;
        if (volumeMetaData)
            m_volumeLinks[static_cast<int>(row.volumeId)].push_back(static_cast<int>(row.metaDataId));
        else
            m_snapLinks[static_cast<int>(row.snapId)].push_back(static_cast<int>(row.metaDataId));
    }
    return 0;
}

// ---------------------------------------------------------------- sets

int PruneSetAssembly::emit(std::vector<SMVolSnapInfo>& sets)
{
    // m_runs is a std::map, so sets come out in ascending key order. Each set dedupes volumes,
    // snaps and metadata on its own, so a volume shared by two keys appears in both sets.
    for (const auto& run : m_runs) {
        SMVolSnapInfo set;
        std::set<int> volumes, snaps, metaData;
        // Adds the metadata linked to one volume or snap, once per set; the records are normally
        // cache hits.
        auto addLinked = [&](const std::map<int, std::vector<int>>& links, int refId) {
            const auto found = links.find(refId);
            if (found == links.end())
                return 0;
            for (int id : found->second) {
                SMMetaDataInfo* record = nullptr;
                if (!metaData.insert(id).second)
                    continue;
                if (metaDataRecord(id, kLinkedMetaData, record) != 0)
                    return -1;
                set.addMetaData(*record, false);
            }
            return 0;
        };
        for (int mapId : run.second) {
            SMVolSnapMapInfo* map = nullptr;
            if (record<SMVolSnapMapInfo, SMVolSnapMap_t>(m_maps, m_mapTable, mapId, kMap, map) != 0)
                return -1;
            set.addVolSnapMap(*map, false);

            // The volume and snap come from the cached map record's own ids, not from the prune
            // row.
            const int volumeId = map->getSMVolumeId();
            if (volumes.insert(volumeId).second) {
                SMVolumeInfo* volume = nullptr;
                if (record<SMVolumeInfo, SMVolume_t>(m_volumes, m_volumeTable, volumeId, kVolume, volume) != 0)
                    return -1;
                set.addVolume(*volume, false);
                if (addLinked(m_volumeLinks, volumeId) != 0)
                    return -1;
            }
            const int snapId = map->getSMSnapId();
            SMSnapInfo* snap = nullptr;
            // The snap is fetched for every map, even one already in the set, because its control
            // host and engine are added for each map, not just the first.
            if (snapRecord(snapId, snap) != 0)
                return -1;
            if (snaps.insert(snapId).second) {
                set.addSnap(*snap, false);
                if (addLinked(m_snapLinks, snapId) != 0)
                    return -1;
            }
            if (snap->getControlHostId() > 0) {
                SMControlHostInfo* host = nullptr;
                if (record<SMControlHostInfo, SMControlHost_t>(m_hosts, m_hostTable, snap->getControlHostId(),
                                                               kControlHost, host) != 0)
                    return -1;
                set.addControlHost(*host);
            }
            if (snap->getSnapShotEngineId() > 0) {
                SMSnapShotEngineInfo* engine = nullptr;
                if (record<SMSnapShotEngineInfo, SMSnapShotEngine_t>(m_engines, m_engineTable,
                                                                     snap->getSnapShotEngineId(), kEngine, engine) != 0)
                    return -1;
                set.addSnapShotEngine(*engine);
            }
        }
        // m_runAgents is written together with m_runs at the start of each run, so this lookup
        // always finds the run's agent.
        set.setSourceClientId(m_runAgents[run.first]);
        // Sets are appended one by one. On a later -1, the earlier sets stay in the vector passed
        // in.
        sets.push_back(std::move(set));
    }
    return 0;
}

} // namespace zqprune
