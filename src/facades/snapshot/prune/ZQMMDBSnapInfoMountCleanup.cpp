// Snapshot facade: the mounts due for clean-up, as one volume-snapshot set
// per grouping key: plain mounts (getVolSnapListForUnmount, from
// MM_SMCleanupVolumeMounts) and application-aware mounts with the GUID of
// the mounted virtual machine (getVolSnapListForCleanupAppAware, from
// MM_SMCleanupAppAwareVolumeMounts).
//
// Both read their procedure to its end first, then every record its rows
// name in one statement per kind (RecordReads), all in one read
// transaction, and then build the sets as reads of one record at a time
// would: a record the statements lacked is read on its own where it is
// needed, so its failure keeps its code, text and line.
#include "facades/snapshot/prune/ZQMMDBSnapInfoAppAwareCleanup.h"
#include "facades/snapshot/prune/ZQMMDBSnapInfoPruneMaps.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoRecordReads.h"

#include "Db/Proc/MM_SMCleanupAppAwareVolumeMounts.h"
#include "Db/Proc/MM_SMCleanupVolumeMounts.h"
#include "db/ZqReadScope.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMMiscDB.h"

#include <map>
#include <new>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t kAppAwareMountFlag = 0x20000;
constexpr int kMountedVmGuidType = 87; // SM_MDT_VSA_APPAWARE_MOUNTED_VM_GUID
// Levels of the GUID lines: the routine trace of each lookup, and the
// warning of one that failed (the list goes on without it).
constexpr int kTraceLevel = 3;
constexpr int kWarningLevel = 1;

// A volume as the clean-up lists hand it on: no remote operation pending.
void clearRemoteOperation(SMVolumeInfo& volume)
{
    volume.setRemoteOp(MMSM_REMOTE_OP_NONE);
    volume.setRemoteOpStatus(MMSM_REMOTE_OP_STATUS_NONE);
    volume.setVmHostId(0);
}

// The records one group of the unmount list reads, each once.
struct GroupCache {
    std::map<int, SMVolSnapMapInfo> maps;
    std::map<int, SMMetaDataInfo> metaData;
    std::map<int, SMVolumeInfo> volumes;
    std::map<int, SMSnapInfo> snaps;
    std::map<int, SMSnapShotEngineInfo> engines;
    std::map<int, SMControlHostInfo> hosts;
};

// The record of id from cache, or read (read(id, record) != 0 fails) and
// cached under the id its record carries (idOf); null on failure.
template <class Record, class Read, class IdOf>
const Record* cachedOrRead(std::map<int, Record>& cache, int id, Read read, IdOf idOf)
{
    const auto found = cache.find(id);
    if (found != cache.end())
        return &found->second;
    Record record;
    if (read(id, record) != 0)
        return nullptr;
    return &(cache[idOf(record)] = record);
}

// Each id once per group, counted over the groups.
class PerGroup {
public:
    void startGroup() { m_inGroup.clear(); }
    void add(long long id)
    {
        if (m_inGroup.insert(id).second)
            m_ids.push_back(id);
    }
    const std::vector<long long>& ids() const { return m_ids; }

private:
    std::set<long long> m_inGroup;
    std::vector<long long> m_ids;
};

// The records the groups read, each named once per group that reads it: the
// maps, then what they name (their metadata, volumes and snaps with the
// metadata of both), then the engines and control hosts of the snaps.
void fetchUnmountRecords(zqsnaprecords::RecordReads& reads, const std::map<std::string, std::vector<int>>& groups)
{
    PerGroup maps;
    for (const auto& group : groups) {
        maps.startGroup();
        for (int id : group.second)
            maps.add(id);
    }
    reads.fetchMaps(maps.ids());
    PerGroup metaData, volumes, snaps;
    for (const auto& group : groups) {
        metaData.startGroup();
        volumes.startGroup();
        snaps.startGroup();
        for (int id : group.second) {
            const SMVolSnapMapInfo* map = reads.fetchedMap(id);
            if (map == nullptr)
                continue; // read on its own in its group
            if (map->getMetaDataId() > 0)
                metaData.add(map->getMetaDataId());
            volumes.add(map->getSMVolumeId());
            snaps.add(map->getSMSnapId());
        }
    }
    reads.fetchMetaData(metaData.ids());
    reads.fetchVolumes(volumes.ids());
    reads.fetchVolumeMetaData(volumes.ids());
    reads.fetchSnaps(snaps.ids());
    reads.fetchSnapMetaData(snaps.ids());
    PerGroup engines, hosts;
    for (const auto& group : groups) {
        engines.startGroup();
        hosts.startGroup();
        for (int id : group.second) {
            const SMVolSnapMapInfo* map = reads.fetchedMap(id);
            const SMSnapInfo* snap = map != nullptr ? reads.fetchedSnap(map->getSMSnapId()) : nullptr;
            if (snap == nullptr)
                continue;
            engines.add(snap->getSnapShotEngineId());
            hosts.add(snap->getControlHostId());
        }
    }
    reads.fetchEngines(engines.ids());
    reads.fetchControlHosts(hosts.ids());
}

const char kUnmountTag[] = "ZQMMDBSnapInfo::getVolSnapListForUnmount";

// Drains MM_SMCleanupVolumeMounts into groups (grouping key -> map ids in
// arrival order; keys in byte order): 0, else the read's code with the
// facade's error set and its line written.
int readUnmountGroups(ZQMMDBSnapInfo& facade, MMDebug& log, std::map<std::string, std::vector<int>>& groups)
{
    MM_SMCleanupVolumeMounts statement(nullptr);
    statement.setValues(0);
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&statement, &counter)) == 0) {
        const MM_SMCleanupVolumeMounts_t& row = *statement.getDataPtr();
        groups[row.o_GroupingKey].push_back(row.o_SMVolSnapMapId);
    }
    if (rc == 100)
        return 0;
    const char* text = statement.getErrorStr(rc);
    facade.setErrorCode(rc);
    facade.setErrorString(text);
    log.Error(kUnmountTag, "Failed to execute stored procedure MM_SMCleanupVolumeMounts with error [%d]: %s", rc, text);
    return rc;
}

// The set of one group of the unmount list as it is built: each record read
// once for the group (from what was fetched for all groups, else on its
// own) and added to the set once.
class UnmountGroupSet {
public:
    UnmountGroupSet(ZQMMDBSnapInfo& facade, MMDebug& log, zqsnaprecords::RecordReads& reads)
        : m_facade(facade), m_log(log), m_reads(reads)
    { }

    // Adds map listedId with its metadata, volume and snap (each with all
    // its metadata), the snap's engine and control host: true, else false
    // with the failed read's line written.
    bool addMap(int listedId)
    {
        const SMVolSnapMapInfo* map = cachedOrRead(
            m_cache.maps, listedId, [&](int id, SMVolSnapMapInfo& r) { return m_reads.map(id, r); },
            [listedId](const SMVolSnapMapInfo&) { return listedId; });
        if (map == nullptr)
            return readFailed("During clean-up, Failed to get SMVolSnapMap info for SMVolSnapMapId [%d] with error "
                              "[%d]: %s",
                              listedId);
        if (m_mapIds.insert(map->getSMVolSnapMapId()).second)
            set.addVolSnapMap(*map, false);
        const SMSnapInfo* snap = nullptr;
        return addMapMetaData(*map) && addVolume(map->getSMVolumeId()) && addSnap(map->getSMSnapId(), snap) &&
            addEngineAndHost(*snap);
    }

    SMVolSnapInfo set;

private:
    // The line of a failed read: the ids, then the facade's code and text; false.
    template <class... Ids> bool readFailed(const char* format, Ids... ids)
    {
        m_log.Error(kUnmountTag, format, ids..., m_facade.m_errorCode, m_facade.m_errorString);
        return false;
    }

    bool addMapMetaData(const SMVolSnapMapInfo& map)
    {
        if (map.getMetaDataId() <= 0)
            return true;
        const SMMetaDataInfo* metaData = cachedOrRead(
            m_cache.metaData, map.getMetaDataId(), [&](int id, SMMetaDataInfo& r) { return m_reads.metaData(id, r); },
            [](const SMMetaDataInfo& r) { return r.getMetaDataId(); });
        if (metaData == nullptr)
            return readFailed("During clean-up, Failed to get SMMetaData info for MetaDataId [%d] for SMVolSnapMapId "
                              "[%d] with error [%d]: %s",
                              map.getMetaDataId(), map.getSMVolSnapMapId());
        if (m_metaDataIds.insert(metaData->getMetaDataId()).second)
            set.addMetaData(*metaData, false);
        return true;
    }

    bool addVolume(int volumeId)
    {
        const SMVolumeInfo* volume = cachedOrRead(
            m_cache.volumes, volumeId,
            [&](int id, SMVolumeInfo& r) {
                const int read = m_reads.volume(id, r);
                if (read == 0)
                    clearRemoteOperation(r);
                return read;
            },
            [](const SMVolumeInfo& r) { return r.getSMVolumeId(); });
        if (volume == nullptr)
            return readFailed("During clean-up, Failed to get SMVolume info for SMVolumeId [%d] with error [%d]: %s",
                              volumeId);
        if (!m_volumeIds.insert(volumeId).second)
            return true;
        set.addVolume(*volume, false);
        if (m_reads.addVolumeMetaData(volumeId, set) != 0)
            return readFailed("During clean-up, Failed to get SMMetaData List for SMVolumeId [%d] with error [%d]: %s",
                              volumeId);
        return true;
    }

    bool addSnap(int snapId, const SMSnapInfo*& snap)
    {
        snap = cachedOrRead(
            m_cache.snaps, snapId, [&](int id, SMSnapInfo& r) { return m_reads.snap(id, r); },
            [](const SMSnapInfo& r) { return r.getSMSnapId(); });
        if (snap == nullptr)
            return readFailed("During clean-up, Failed to get SMSnap info for SMSnapId [%d] with error [%d]: %s",
                              snapId);
        if (!m_snapIds.insert(snapId).second)
            return true;
        set.addSnap(*snap, false);
        if (m_reads.addSnapMetaData(snapId, set) != 0)
            return readFailed("During clean-up, Failed to get SMMetaData List for SMSnapId [%d] with error [%d]: %s",
                              snapId);
        return true;
    }

    bool addEngineAndHost(const SMSnapInfo& snap)
    {
        const int engineId = snap.getSnapShotEngineId();
        const int hostId = snap.getControlHostId();
        const SMSnapShotEngineInfo* engine = cachedOrRead(
            m_cache.engines, engineId, [&](int id, SMSnapShotEngineInfo& r) { return m_reads.engine(id, r); },
            [](const SMSnapShotEngineInfo& r) { return r.getSnapShotEngineId(); });
        if (engine == nullptr)
            return readFailed("During clean-up, Failed to get SMSnapshotEngine info for SnapShotEngineId [%d] with "
                              "error [%d]: %s",
                              engineId);
        if (m_engineIds.insert(engineId).second)
            set.addSnapShotEngine(*engine);
        const SMControlHostInfo* host = cachedOrRead(
            m_cache.hosts, hostId, [&](int id, SMControlHostInfo& r) { return m_reads.controlHost(id, r); },
            [](const SMControlHostInfo& r) { return r.getControlHostId(); });
        if (host == nullptr)
            return readFailed("During clean-up, Failed to get SMControlHost info for ControlHostId [%d] with error "
                              "[%d]: %s",
                              hostId);
        if (m_hostIds.insert(hostId).second)
            set.addControlHost(*host);
        return true;
    }

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_log;
    zqsnaprecords::RecordReads& m_reads;
    GroupCache m_cache;
    std::set<int> m_mapIds, m_metaDataIds, m_volumeIds, m_snapIds, m_engineIds, m_hostIds;
};

} // namespace

int ZQMMDBSnapInfo::getVolSnapListForUnmount(std::vector<SMVolSnapInfo>& list, DBtran*)
{
    MMDebug& log = ZQMMDBbase::m_debug;
    resetError();
    ZqReadScope readScope(nullptr);
    zqsnaprecords::RecordReads reads(*this, log);
    std::map<std::string, std::vector<int>> groups;
    const int rc = readUnmountGroups(*this, log, groups);
    if (rc != 0)
        return rc;
    list.clear();
    fetchUnmountRecords(reads, groups);

    for (const auto& group : groups) {
        UnmountGroupSet built(*this, log, reads);
        bool failed = false;
        for (int listedId : group.second)
            if (!built.addMap(listedId)) {
                failed = true;
                break;
            }
        if (failed) {
            log.Error(kUnmountTag,
                      "During clean-up, errors were encountered when constructing VolSnapInfo for the group[%s], "
                      "proceeding with the next group. Error [%d]: %s",
                      group.first.c_str(), m_errorCode, m_errorString);
            continue;
        }
        list.push_back(std::move(built.set));
    }
    return m_errorCode;
}

namespace {

// The records the application-aware list reads, each once per call, owned
// here until the end of the call (DEALLOCATE_MAPS_SNAP_PRUNING).
struct AppAwareCache {
    std::map<int, SMVolumeInfo*> volumes;
    std::map<int, SMSnapInfo*> snaps;
    std::map<int, SMMetaDataInfo*> metaData;
    std::map<int, SMVolSnapMapInfo*> maps;
    std::map<int, SMSnapShotEngineInfo*> engines;
    std::map<int, SMControlHostInfo*> hosts;

    AppAwareCache() = default;
    AppAwareCache(const AppAwareCache&) = delete;
    AppAwareCache& operator=(const AppAwareCache&) = delete;
    ~AppAwareCache()
    {
        DEALLOCATE_MAPS_SNAP_PRUNING(volumes);
        DEALLOCATE_MAPS_SNAP_PRUNING(snaps);
        DEALLOCATE_MAPS_SNAP_PRUNING(metaData);
        DEALLOCATE_MAPS_SNAP_PRUNING(maps);
        DEALLOCATE_MAPS_SNAP_PRUNING(engines);
        DEALLOCATE_MAPS_SNAP_PRUNING(hosts);
    }
};

const char kAppAwareTag[] = "ZQMMDBSnapInfo::getVolSnapListForCleanupAppAware";

// The rows of MM_SMCleanupAppAwareVolumeMounts as the list keeps them (its
// columns), and how they ended: 100 at their end, else the failure's code
// and the statement's text for it.
struct AppAwareRows {
    struct Row {
        int o_SMVolSnapMapId;
        int o_SMVolumeId;
        int o_SMSnapId;
        int o_SMMetaDataId;
        std::string o_KeyForDel;
    };
    std::vector<Row> rows;
    int end = 100;
    std::string endText;
};

void drainAppAwareRows(AppAwareRows& drained)
{
    MM_SMCleanupAppAwareVolumeMounts statement(nullptr);
    statement.setValues(0);
    int counter = 0;
    while ((drained.end = getNextRow(&statement, &counter)) == 0) {
        const MM_SMCleanupAppAwareVolumeMounts_t& row = *statement.getDataPtr();
        drained.rows.push_back(
            {row.o_SMVolSnapMapId, row.o_SMVolumeId, row.o_SMSnapId, row.o_SMMetaDataId, row.o_KeyForDel});
    }
    if (drained.end != 100)
        drained.endText = statement.getErrorStr(drained.end);
    statement.closeCursor();
}

// Whether a row without a map links metadata to a volume (or to a snap).
bool linksVolumeMetaData(const AppAwareRows::Row& row)
{
    return row.o_SMMetaDataId > 0 && row.o_SMVolumeId > 0 && row.o_SMSnapId == 0;
}
bool linksSnapMetaData(const AppAwareRows::Row& row)
{
    return row.o_SMMetaDataId > 0 && row.o_SMSnapId > 0 && row.o_SMVolumeId == 0;
}

// Every record the rows name, each once: maps, volumes, snaps, metadata,
// then the control hosts and engines of the snaps.
void fetchAppAwareRecords(zqsnaprecords::RecordReads& reads, const std::vector<AppAwareRows::Row>& rows)
{
    std::set<long long> maps, volumes, snaps, metaData;
    for (const AppAwareRows::Row& row : rows) {
        if (row.o_SMVolSnapMapId != 0) {
            maps.insert(row.o_SMVolSnapMapId);
            volumes.insert(row.o_SMVolumeId);
            snaps.insert(row.o_SMSnapId);
        }
        if ((row.o_SMVolSnapMapId != 0 || linksVolumeMetaData(row) || linksSnapMetaData(row)) && row.o_SMMetaDataId > 0)
            metaData.insert(row.o_SMMetaDataId);
    }
    const auto ids = [](const std::set<long long>& set) { return std::vector<long long>(set.begin(), set.end()); };
    reads.fetchMaps(ids(maps));
    reads.fetchVolumes(ids(volumes));
    reads.fetchSnaps(ids(snaps));
    std::set<long long> hosts, engines;
    for (long long id : snaps) {
        if (const SMSnapInfo* snap = reads.fetchedSnap(static_cast<int>(id))) {
            hosts.insert(snap->getControlHostId());
            engines.insert(snap->getSnapShotEngineId());
        }
    }
    reads.fetchControlHosts(ids(hosts));
    reads.fetchEngines(ids(engines));
    reads.fetchMetaData(ids(metaData));
}

template <class Record> const Record* lookUp(const std::map<int, Record*>& cache, int id)
{
    const auto found = cache.find(id);
    return found != cache.end() ? found->second : nullptr;
}

} // namespace

// What the steps of getVolSnapListForCleanupAppAware share: the reads, the
// records read so far, the runs of each key and the row being taken.
struct zqsnap::AppAwareCall {
    AppAwareCall(ZQMMDBSnapInfo& owner, MMDebug& debug)
        : facade(owner), log(debug), reads(owner, debug), misc(debug) { }

    // Reads id into a new cached record: 0; else the facade's code with the
    // line written (a failed read: readFailed with id, code and text; no
    // memory: 104).
    template <class Record, class Read, class KeyOf>
    int readInto(std::map<int, Record*>& map, int id, Read read, const char* readFailed, const char* noMemory,
                 KeyOf keyOf)
    {
        Record* record = new (std::nothrow) Record();
        if (record == nullptr) {
            facade.setErrCodeAndErrStringForCode(MM_ERR_NO_MEMORY_LIST);
            log.Error(kAppAwareTag, noMemory, id, facade.m_errorCode, facade.m_errorString);
            return facade.m_errorCode;
        }
        if (read(id, *record) != 0) {
            delete record;
            log.Error(kAppAwareTag, readFailed, id, facade.m_errorCode, facade.m_errorString);
            return facade.m_errorCode != 0 ? facade.m_errorCode : -1;
        }
        Record*& slot = map[keyOf(*record)];
        delete slot;
        slot = record;
        return 0;
    }
    int readMetaData(int id, const char* readFailed)
    {
        return readInto(
            cache.metaData, id, [&](int i, SMMetaDataInfo& r) { return reads.metaData(i, r); }, readFailed,
            "Failed to allocate memory for SMMetaData[%d] with error[%d:%s]",
            [id](const SMMetaDataInfo&) { return id; });
    }

    ZQMMDBSnapInfo& facade;
    MMDebug& log;
    zqsnaprecords::RecordReads reads;
    MMMiscDB misc;
    AppAwareCache cache;
    std::set<int> seenMaps, seenVolumes, seenSnaps, seenMetaData, seenHosts, seenEngines;
    std::map<int, std::vector<int>> volumeMetaData, snapMetaData;
    std::map<std::string, std::vector<int>> runs;
    std::string previousKey;
    const AppAwareRows::Row* row = nullptr;
    // The virtual machines of the flagged volumes' archive files, by archive
    // file and copy, read for every volume at once (guidsRead: that read
    // went through; else each volume's is read on its own).
    std::map<std::pair<int, int>, std::string> guids;
    bool guidsRead = false;

    void readGuids()
    {
        std::vector<long long> archFiles;
        for (const auto& volume : cache.volumes)
            if ((volume.second->getVolumeFlagsEx() & kAppAwareMountFlag) != 0)
                archFiles.push_back(volume.second->getArchFileId());
        guidsRead = misc.getArchVSAAppAFLinkMountVMGUIDs(archFiles, [&](int archFileId, int copyId, const char* guid) {
            guids.emplace(std::make_pair(archFileId, copyId), guid);
        }) == 0;
    }
    // The GUID of a volume's archive file and copy as getArchVSAAppAFLinkMountVMGUID gives it.
    int guidOf(const SMVolumeInfo& volume, std::string& guid)
    {
        int copyId = volume.getCopyId();
        if (!guidsRead)
            return misc.getArchVSAAppAFLinkMountVMGUID(volume.getArchFileId(), copyId, guid, nullptr);
        const auto found = guids.find(std::make_pair(volume.getArchFileId(), copyId));
        guid = found != guids.end() ? found->second : std::string();
        return found != guids.end() ? 0 : MM_DB_NO_ROW;
    }
};

namespace {

// The set of one run of maps: each map with its volume, snap and metadata
// and those the rows linked to the volume or snap, its control host and engine.
void fillAppAwareSet(const AppAwareCache& cache, const std::map<int, std::vector<int>>& volumeMetaData,
                     const std::map<int, std::vector<int>>& snapMetaData, const std::vector<int>& mapIds,
                     SMVolSnapInfo& set)
{
    std::set<int> volumesInSet, snapsInSet, metaDataInSet;
    const auto addLinked = [&](const std::map<int, std::vector<int>>& links, int id) {
        const auto linked = links.find(id);
        if (linked == links.end())
            return;
        for (int metaDataId : linked->second) {
            const SMMetaDataInfo* metaData = lookUp(cache.metaData, metaDataId);
            if (metaData != nullptr && metaDataInSet.insert(metaDataId).second)
                set.addMetaData(*metaData, false);
        }
    };
    for (int mapId : mapIds) {
        const SMVolSnapMapInfo* map = lookUp(cache.maps, mapId);
        if (map == nullptr)
            continue;
        set.addVolSnapMap(*map, false);
        const SMVolumeInfo* volume = lookUp(cache.volumes, map->getSMVolumeId());
        if (volume != nullptr && volumesInSet.insert(map->getSMVolumeId()).second)
            set.addVolume(*volume, false);
        addLinked(volumeMetaData, map->getSMVolumeId());
        const SMSnapInfo* snap = lookUp(cache.snaps, map->getSMSnapId());
        if (snap != nullptr && snapsInSet.insert(map->getSMSnapId()).second)
            set.addSnap(*snap, false);
        addLinked(snapMetaData, map->getSMSnapId());
        if (map->getMetaDataId() > 0) {
            const SMMetaDataInfo* metaData = lookUp(cache.metaData, map->getMetaDataId());
            if (metaData != nullptr && metaDataInSet.insert(map->getMetaDataId()).second)
                set.addMetaData(*metaData, false);
        }
        if (snap == nullptr)
            continue;
        if (const SMControlHostInfo* host = lookUp(cache.hosts, snap->getControlHostId()))
            set.addControlHost(*host);
        if (const SMSnapShotEngineInfo* engine = lookUp(cache.engines, snap->getSnapShotEngineId()))
            set.addSnapShotEngine(*engine);
    }
}

} // namespace

int ZQMMDBSnapInfo::getVolSnapListForCleanupAppAware(std::vector<SMVolSnapInfo>& list, DBtran* tran)
{
    return zqsnap::AppAwareCleanup(*this).run(list, tran);
}

zqsnap::AppAwareCleanup::AppAwareCleanup(ZQMMDBSnapInfo& facade)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

int zqsnap::AppAwareCleanup::run(std::vector<SMVolSnapInfo>& list, DBtran*)
{
    // The facade's error is not cleared: a list that succeeds leaves it as
    // an earlier call left it.
    list.clear();
    ZqReadScope readScope(nullptr);
    AppAwareRows drained;
    drainAppAwareRows(drained);
    Call call(m_facade, m_debug);
    fetchAppAwareRecords(call.reads, drained.rows);

    for (const AppAwareRows::Row& row : drained.rows) {
        call.row = &row;
        int failure = takeAppAwareMapRow(call);
        if (failure == 0)
            failure = takeAppAwareMetaDataRow(call);
        if (failure != 0)
            return m_facade.m_errorCode != 0 ? m_facade.m_errorCode : failure;
    }
    if (drained.end != 100) {
        m_facade.setErrorCode(drained.end);
        m_facade.setErrorString(drained.endText.c_str());
        m_debug.Error(kAppAwareTag, "Failed to run SP MM_SMCleanupAppAwareVolumeMounts with error [%d]: %s",
                      drained.end, drained.endText.c_str());
        return m_facade.m_errorCode != 0 ? m_facade.m_errorCode : drained.end;
    }

    call.readGuids();
    for (const auto& run : call.runs) {
        SMVolSnapInfo set;
        fillAppAwareSet(call.cache, call.volumeMetaData, call.snapMetaData, run.second, set);
        addMountedVmGuids(call, set);
        list.push_back(std::move(set));
    }
    return 0;
}

// A row with a map: the map, its volume, snap (with its control host and
// engine) and metadata, each read once, and the map added to its key's run.
int zqsnap::AppAwareCleanup::takeAppAwareMapRow(Call& call)
{
    const AppAwareRows::Row& row = *call.row;
    if (row.o_SMVolSnapMapId == 0)
        return 0;
    zqsnaprecords::RecordReads& reads = call.reads;
    AppAwareCache& cache = call.cache;
    int failure = 0;
    if (call.seenMaps.insert(row.o_SMVolSnapMapId).second)
        failure = call.readInto(
            cache.maps, row.o_SMVolSnapMapId, [&](int i, SMVolSnapMapInfo& r) { return reads.map(i, r); },
            "Failed to get VolSnapMap[%d] with error[%d:%s]",
            "Failed to allocate memory for VolSnapMap[%d] with error[%d:%s]",
            [](const SMVolSnapMapInfo& r) { return r.getSMVolSnapMapId(); });
    if (failure == 0 && call.seenVolumes.insert(row.o_SMVolumeId).second)
        failure = call.readInto(
            cache.volumes, row.o_SMVolumeId,
            [&](int i, SMVolumeInfo& r) {
                const int read = reads.volume(i, r);
                if (read == 0)
                    clearRemoteOperation(r);
                return read;
            },
            "Failed to get Volume[%d] with error[%d:%s]",
            "Failed to allocate memory for SMVolume[%d] with error[%d:%s]",
            [&row](const SMVolumeInfo&) { return row.o_SMVolumeId; });
    if (failure == 0 && call.seenSnaps.insert(row.o_SMSnapId).second) {
        failure = call.readInto(
            cache.snaps, row.o_SMSnapId, [&](int i, SMSnapInfo& r) { return reads.snap(i, r); },
            "Failed to get Snap[%d] with error[%d:%s]", "Failed to allocate memory for SMSnap[%d] with error[%d:%s]",
            [&row](const SMSnapInfo&) { return row.o_SMSnapId; });
        const SMSnapInfo* snap = failure == 0 ? lookUp(cache.snaps, row.o_SMSnapId) : nullptr;
        if (snap != nullptr && call.seenHosts.insert(snap->getControlHostId()).second)
            failure = call.readInto(
                cache.hosts, snap->getControlHostId(),
                [&](int i, SMControlHostInfo& r) { return reads.controlHost(i, r); },
                "Failed to get ControlHost[%d] with error [%d:%s]",
                "Failed to allocate memory for SMControlHost[%d] with error[%d:%s]",
                [](const SMControlHostInfo& r) { return r.getControlHostId(); });
        if (failure == 0 && snap != nullptr && call.seenEngines.insert(snap->getSnapShotEngineId()).second)
            failure = call.readInto(
                cache.engines, snap->getSnapShotEngineId(),
                [&](int i, SMSnapShotEngineInfo& r) { return reads.engine(i, r); },
                "Failed to get SnapShotEngine[%d] with error [%d:%s]",
                "Failed to allocate memory for SnapShotEngine[%d] with error[%d:%s]",
                [](const SMSnapShotEngineInfo& r) { return r.getSnapShotEngineId(); });
    }
    // A map without metadata names none (id 0): nothing to read.
    if (failure == 0 && row.o_SMMetaDataId > 0 && call.seenMetaData.insert(row.o_SMMetaDataId).second)
        failure = call.readMetaData(row.o_SMMetaDataId, "Failed to get MetaData[%d] with error[%d:%s]");
    if (failure == 0) {
        const std::string key = row.o_KeyForDel;
        if (key != call.previousKey)
            call.runs[key] = std::vector<int> {row.o_SMVolSnapMapId};
        else
            call.runs[key].push_back(row.o_SMVolSnapMapId);
        call.previousKey = key;
    }
    return failure;
}

// A row with metadata of a volume or of a snap alone: that metadata, read
// once and linked to its volume or snap.
int zqsnap::AppAwareCleanup::takeAppAwareMetaDataRow(Call& call)
{
    static const char kLinkedFailed[] = "Failed to get MetaData info for MetaDataId [%d] with error [%d:%s]";
    const AppAwareRows::Row& row = *call.row;
    int failure = 0;
    if (linksVolumeMetaData(row) && call.seenMetaData.insert(row.o_SMMetaDataId).second) {
        failure = call.readMetaData(row.o_SMMetaDataId, kLinkedFailed);
        if (failure == 0)
            call.volumeMetaData[row.o_SMVolumeId].push_back(row.o_SMMetaDataId);
    }
    if (failure == 0 && linksSnapMetaData(row) && call.seenMetaData.insert(row.o_SMMetaDataId).second) {
        failure = call.readMetaData(row.o_SMMetaDataId, kLinkedFailed);
        if (failure == 0)
            call.snapMetaData[row.o_SMSnapId].push_back(row.o_SMMetaDataId);
    }
    return failure;
}

// Each volume of the set with flag 0x20000 gains the GUID of the mounted
// virtual machine as transient metadata (left out when the lookup fails).
void zqsnap::AppAwareCleanup::addMountedVmGuids(Call& call, SMVolSnapInfo& set)
{
    MMDebug& log = call.log;
    std::vector<SMMetaDataInfo> guids;
    for (auto volume = set.volumeListBegin(); volume != set.volumeListEnd(); ++volume) {
        if ((volume->getVolumeFlagsEx() & kAppAwareMountFlag) == 0)
            continue;
        std::string guid;
        const int found = call.guidOf(*volume, guid);
        log.DebugMM(kTraceLevel, 0, kAppAwareTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                    "Retrieved mountVMGUID [%s] from ArchVSAAppAFLink table for archFileId [%d]", guid.c_str(),
                    volume->getArchFileId());
        if (found != 0 && found != 100) {
            // The list goes on without this GUID: a warning, not an error.
            log.DebugMM(kWarningLevel, 0, kAppAwareTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                        "Failed to get mountVMGUID from archVSAAppAFLink table for ChildAFId [%d]. Unmount may fail, "
                        "continuing...",
                        volume->getArchFileId());
            continue;
        }
        log.DebugMM(kTraceLevel, 0, kAppAwareTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                    "Adding transient metadata SM_MDT_VSA_APPAWARE_MOUNTED_VM_GUID with value [%s] for Volume Id "
                    "[%d]",
                    guid.c_str(), volume->getSMVolumeId());
        SMMetaDataInfo metaData;
        metaData.setMetaDataType(kMountedVmGuidType);
        metaData.setMetaData(guid);
        metaData.setDbOpMode(MMSM_DBOP_TRANSIENT);
        metaData.setRefId(volume->getSMVolumeId());
        metaData.setMetaDataId(0);
        metaData.setRefType(SM_REF_VOLUME);
        guids.push_back(metaData);
    }
    for (const SMMetaDataInfo& metaData : guids)
        set.addMetaData(metaData, true);
}
