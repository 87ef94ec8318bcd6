// Snapshot facade: the volumes a host is to delete, as sets grouped by
// control host and snapshot engine (getVolSnapListToDelete) or all in one
// set (getVolSnapToDelete), from MM_SMGetVolumesToDelete.
//
// Both drain the procedure first, then read every record its rows name in
// one statement per kind (RecordReads), all in one read transaction, and
// then take the rows in order as reads of one row at a time would: a record
// the statements lacked is read on its own at its row, so its failure keeps
// its code, text and line.
#include "facades/snapshot/prune/ZQMMDBSnapInfoDeleteList.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoRecordReads.h"

#include "Db/Proc/MM_SMGetVolumesToDelete.h"
#include "db/ZqReadScope.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <cstdio>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kMultiArrayEngine = 3;
const char kDeleteListTag[] = "ZQMMDBSnapInfo::getVolSnapListToDelete";

void formatRequest(int hostId, DBtran* tran, char (&xml)[1024])
{
    std::snprintf(xml, sizeof xml,
                  "<MM_SMGetVolumesToDelete><HostId>%d</HostId><UseTransaction>%d</UseTransaction>"
                  "</MM_SMGetVolumesToDelete>",
                  hostId, tran == nullptr ? 1 : 0);
}

// The rows of MM_SMGetVolumesToDelete as the lists keep them (its columns),
// and how the rows ended: 100 at their end, else the failure's code and the
// statement's text for it.
struct DeleteRows {
    struct Row {
        int o_SMVolSnapMapId;
        int o_SMVolumeId;
        int o_SMSnapId;
        int o_SMMetaDataId;
        int o_IsSnapLinked;
        int o_MMErrorCode;
    };
    std::vector<Row> rows;
    int end = 100;
    std::string endText;
};

// Runs the procedure for hostId on tran and keeps its rows, up to the first
// row that reports an error (kept, the last) when stopAtError. logRequest:
// where the request is written (null: nowhere).
void drainDeleteRows(int hostId, DBtran* tran, bool stopAtError, MMDebug* logRequest, DeleteRows& drained)
{
    MM_SMGetVolumesToDelete statement(tran);
    char xml[1024] = {};
    formatRequest(hostId, tran, xml);
    if (logRequest != nullptr)
        logRequest->DebugMM(3, 0, kDeleteListTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                            "Input XML for MM_SMGetVolumesToDelete: %s", xml);
    statement.setValues(xml, 0, "");
    int counter = 0;
    while ((drained.end = getNextRow(&statement, &counter)) == 0) {
        const MM_SMGetVolumesToDelete_t& row = *statement.getDataPtr();
        drained.rows.push_back({row.o_SMVolSnapMapId, row.o_SMVolumeId, row.o_SMSnapId, row.o_SMMetaDataId,
                                row.o_IsSnapLinked, row.o_MMErrorCode});
        if (stopAtError && row.o_MMErrorCode != 0)
            break;
    }
    if (drained.end != 0 && drained.end != 100)
        drained.endText = statement.getErrorStr(drained.end);
    statement.closeCursor();
}

// An error row of the procedure, which both lists refuse: its code with the
// code's text into the facade (which either list cleared first) and the
// line under tag; the code.
int refuseErrorRow(ZQMMDBSnapInfo& facade, const char* tag, int code)
{
    facade.setErrorCode(code);
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    MMS2BaseError::getErrorStringForCode(code, text, sizeof text, 0);
    if (facade.m_errorString[0] == '\0')
        facade.setErrorString(text);
    ZQSnapInfoAccess::debug(facade)->Error(tag, "Failed to get volumes to be deleted. Error[%d:%s]", code, text);
    return code;
}

// Whether a row without a map names metadata of a volume (or of a snap).
bool volumeMetaDataRow(const DeleteRows::Row& row)
{
    return row.o_SMMetaDataId > 0 && row.o_SMVolumeId > 0 && row.o_SMSnapId == 0;
}
bool snapMetaDataRow(const DeleteRows::Row& row)
{
    return row.o_SMMetaDataId > 0 && row.o_SMSnapId > 0 && row.o_SMVolumeId == 0;
}

// Each id once, in the order first named.
class Distinct {
public:
    void add(long long id)
    {
        if (m_seen.insert(id).second)
            m_ids.push_back(id);
    }
    const std::vector<long long>& ids() const { return m_ids; }

private:
    std::set<long long> m_seen;
    std::vector<long long> m_ids;
};

// The control hosts and engines of the snaps fetched (positiveOnly: ids
// above 0 only).
void fetchHostsAndEngines(zqsnaprecords::RecordReads& reads, const std::vector<long long>& snaps, bool positiveOnly)
{
    Distinct hosts, engines;
    for (long long id : snaps) {
        const SMSnapInfo* snap = reads.fetchedSnap(static_cast<int>(id));
        if (snap == nullptr)
            continue;
        if (!positiveOnly || snap->getControlHostId() > 0)
            hosts.add(snap->getControlHostId());
        if (!positiveOnly || snap->getSnapShotEngineId() > 0)
            engines.add(snap->getSnapShotEngineId());
    }
    reads.fetchControlHosts(hosts.ids());
    reads.fetchEngines(engines.ids());
}

// What one call of the grouped list read: every record once, by id, and how
// the maps fall into control hosts, engines and groups.
struct DeleteRecords {
    std::map<int, SMVolSnapMapInfo> maps;
    std::map<int, SMVolumeInfo> volumes;
    std::map<int, SMSnapInfo> snaps;
    std::map<int, SMMetaDataInfo> metaData;
    std::map<int, SMControlHostInfo> hosts;
    std::map<int, SMSnapShotEngineInfo> engines;
    std::map<int, std::vector<int>> volumeMetaData;
    std::map<int, std::vector<int>> snapMetaData;
    // control host -> engine -> map ids in arrival order
    std::map<int, std::map<int, std::vector<int>>> pairs;
    // group key -> control hosts of its maps
    std::map<std::string, std::set<int>> groupHosts;
};

// Ids already handed to the set (or scope) being built.
struct Scope {
    std::set<int> volumes, snaps, metaData;
    void clear()
    {
        volumes.clear();
        snaps.clear();
        metaData.clear();
    }
};

void addListedMetaData(const DeleteRecords& records, const std::map<int, std::vector<int>>& lists, int id, Scope& scope,
                       SMVolSnapInfo& set)
{
    const auto list = lists.find(id);
    if (list == lists.end())
        return;
    for (int metaDataId : list->second) {
        const auto record = records.metaData.find(metaDataId);
        if (record != records.metaData.end() && scope.metaData.insert(metaDataId).second)
            set.addMetaData(record->second, false);
    }
}

// The map, then (new to the scope) its volume with the volume's metadata and
// its snap with the snap's metadata.
void addMap(const DeleteRecords& records, int mapId, Scope& scope, SMVolSnapInfo& set)
{
    const SMVolSnapMapInfo& map = records.maps.at(mapId);
    set.addVolSnapMap(map, false);
    const int volumeId = map.getSMVolumeId();
    const auto volume = records.volumes.find(volumeId);
    if (volume != records.volumes.end() && scope.volumes.insert(volumeId).second)
        set.addVolume(volume->second, false);
    addListedMetaData(records, records.volumeMetaData, volumeId, scope, set);
    const int snapId = map.getSMSnapId();
    const auto snap = records.snaps.find(snapId);
    if (snap != records.snaps.end() && scope.snaps.insert(snapId).second)
        set.addSnap(snap->second, false);
    addListedMetaData(records, records.snapMetaData, snapId, scope, set);
}

} // namespace

std::string getUniqIdForMultiArraySnapPrune(const SMVolumeInfo& volume)
{
    char key[64] = {};
    std::snprintf(key, sizeof key, "%d_%d", volume.getCopyId(), volume.getJobId());
    return key;
}

// What the steps of getVolSnapListToDelete share: the reads, the records
// read so far and the row being taken.
struct zqsnap::DeleteListCall {
    DeleteListCall(ZQMMDBSnapInfo& facade, MMDebug& debug) : reads(facade, debug) { }

    zqsnaprecords::RecordReads reads;
    DeleteRecords records;
    std::set<int> seenMaps, seenVolumes, seenSnaps, seenMetaData, seenHosts, seenEngines;
    // The control host and engine of each snap read so far: a snap's row
    // places every map that names it, and it does not change within a call.
    std::map<int, std::pair<int, int>> snapPlaces;
    // The group key of each map (of the volume its row names).
    std::map<int, std::string> mapKeys;
    const DeleteRows::Row* row = nullptr;
};

namespace {

const char kMetaDataFailed[] = "Failed to get MetaData info for MetaDataId [%d] with error [%d:%s]";

// First pass: one set per control host and engine (engine 3 aside).
void addSetPerHostAndEngine(DeleteRecords& records, std::list<SMVolSnapInfo>& list)
{
    Scope scope;
    for (const auto& host : records.pairs) {
        for (const auto& engine : host.second) {
            if (engine.first == kMultiArrayEngine)
                continue;
            SMVolSnapInfo set;
            scope.clear();
            for (int mapId : engine.second)
                addMap(records, mapId, scope, set);
            set.addControlHost(records.hosts.at(host.first));
            set.addSnapShotEngine(records.engines.at(engine.first));
            list.push_back(std::move(set));
        }
    }
}

// Every record the rows name, in one statement per kind, each to be taken once.
void fetchDeleteListRecords(zqsnaprecords::RecordReads& reads, const std::vector<DeleteRows::Row>& rows)
{
    Distinct maps, volumes, snaps, metaData;
    for (const DeleteRows::Row& row : rows) {
        if (row.o_MMErrorCode != 0)
            break;
        if (row.o_SMVolSnapMapId != 0) {
            maps.add(row.o_SMVolSnapMapId);
            volumes.add(row.o_SMVolumeId);
            snaps.add(row.o_SMSnapId);
            if (row.o_SMMetaDataId > 0)
                metaData.add(row.o_SMMetaDataId);
        }
        if (volumeMetaDataRow(row) || snapMetaDataRow(row))
            metaData.add(row.o_SMMetaDataId);
    }
    reads.fetchMaps(maps.ids());
    reads.fetchVolumes(volumes.ids());
    reads.fetchMetaData(metaData.ids());
    reads.fetchSnaps(snaps.ids());
    fetchHostsAndEngines(reads, snaps.ids(), false);
}

} // namespace

int ZQMMDBSnapInfo::getVolSnapListToDelete(int hostId, std::list<SMVolSnapInfo>& list, DBtran* tran)
{
    return zqsnap::DeleteList(*this).run(hostId, list, tran);
}

zqsnap::DeleteList::DeleteList(ZQMMDBSnapInfo& facade) : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)) { }

int zqsnap::DeleteList::run(int hostId, std::list<SMVolSnapInfo>& list, DBtran* tran)
{
    list.clear();
    m_facade.resetError();
    ZqReadScope readScope(tran);
    DeleteRows drained;
    drainDeleteRows(hostId, tran, true, &m_debug, drained);

    Call call(m_facade, m_debug);
    fetchDeleteListRecords(call.reads, drained.rows);
    for (const DeleteRows::Row& row : drained.rows) {
        if (row.o_MMErrorCode != 0)
            return refuseDeleteListRow(row.o_MMErrorCode);
        call.row = &row;
        int failed = 0;
        if ((failed = takeDeleteListMap(call)) != 0 || (failed = takeDeleteListMetaData(call)) != 0)
            return failed;
    }
    if (drained.end != 100) {
        m_facade.setErrorCode(drained.end);
        m_facade.setErrorString(drained.endText.c_str());
        m_debug.Error(kDeleteListTag, "Failed to run SP MM_SMGetVolumesToDelete with error [%d]: %s", drained.end,
                      drained.endText.c_str());
        return drained.end;
    }
    addSetPerHostAndEngine(call.records, list);
    addMultiArrayDeleteSets(call, list);
    return 0;
}

// An error row of the procedure: its code and text into the facade; the code.
int zqsnap::DeleteList::refuseDeleteListRow(int code) { return refuseErrorRow(m_facade, kDeleteListTag, code); }

// The error line of a failed record read (id, then the facade's code and text); the code.
int zqsnap::DeleteList::deleteListReadFailed(const char* format, int id)
{
    m_debug.Error(kDeleteListTag, format, id, m_facade.m_errorCode, m_facade.m_errorString);
    return m_facade.m_errorCode;
}

// The metadata record of id, read into the call's records; 0 or the code.
int zqsnap::DeleteList::readDeleteListMetaData(Call& call, int id)
{
    SMMetaDataInfo record;
    if (call.reads.metaData(id, record) != 0)
        return deleteListReadFailed(kMetaDataFailed, id);
    call.records.metaData[id] = std::move(record);
    return 0;
}

// A row with a map: the map, its volume, metadata, snap, control host and
// engine, each read once, and the map placed under its host, engine and group.
int zqsnap::DeleteList::takeDeleteListMap(Call& call)
{
    const DeleteRows::Row& row = *call.row;
    if (row.o_SMVolSnapMapId == 0)
        return 0;
    zqsnaprecords::RecordReads& reads = call.reads;
    DeleteRecords& records = call.records;
    const int mapId = row.o_SMVolSnapMapId;
    if (call.seenMaps.insert(mapId).second) {
        SMVolSnapMapInfo map;
        if (reads.map(mapId, map) != 0)
            return deleteListReadFailed("Failed to get VolSnapMap info for SMVolSnapMapId [%d] with error [%d:%s]",
                                        mapId);
        map.setMetaDataId(0);
        records.maps[mapId] = std::move(map);
    }
    if (call.seenVolumes.insert(row.o_SMVolumeId).second) {
        SMVolumeInfo volume;
        if (reads.volume(row.o_SMVolumeId, volume) != 0)
            return deleteListReadFailed("Failed to get Volume info for SMVolumeId [%d] with error [%d:%s]",
                                        row.o_SMVolumeId);
        records.volumes[row.o_SMVolumeId] = std::move(volume);
    }
    // A map without metadata names none (id 0): nothing to read.
    if (row.o_SMMetaDataId > 0 && call.seenMetaData.insert(row.o_SMMetaDataId).second) {
        const int failed = readDeleteListMetaData(call, row.o_SMMetaDataId);
        if (failed != 0)
            return failed;
    }
    auto place = call.snapPlaces.find(row.o_SMSnapId);
    if (place == call.snapPlaces.end()) {
        SMSnapInfo snap;
        if (reads.snap(row.o_SMSnapId, snap) != 0)
            return deleteListReadFailed("Failed to get Snap info for SMSnapId [%d] with error [%d:%s]", row.o_SMSnapId);
        place =
            call.snapPlaces.emplace(row.o_SMSnapId, std::make_pair(snap.getControlHostId(), snap.getSnapShotEngineId()))
                .first;
        if (call.seenSnaps.insert(row.o_SMSnapId).second) {
            if (row.o_IsSnapLinked != 0)
                snap.setSnapAged(1);
            records.snaps[row.o_SMSnapId] = std::move(snap);
        }
    }
    const int hostIdOfSnap = place->second.first;
    const int engineId = place->second.second;
    if (call.seenHosts.insert(hostIdOfSnap).second) {
        SMControlHostInfo host;
        if (reads.controlHost(hostIdOfSnap, host) != 0)
            return deleteListReadFailed("Failed to get ControlHost info for ControlHostId [%d] with error [%d:%s]",
                                        hostIdOfSnap);
        records.hosts[hostIdOfSnap] = std::move(host);
    }
    if (call.seenEngines.insert(engineId).second) {
        SMSnapShotEngineInfo engine;
        if (reads.engine(engineId, engine) != 0)
            return deleteListReadFailed(
                "Failed to get SnapShotEngine info for SnapShotEngineId [%d] with error [%d:%s]", engineId);
        records.engines[engineId] = std::move(engine);
    }
    const std::string key = getUniqIdForMultiArraySnapPrune(records.volumes.at(row.o_SMVolumeId));
    records.groupHosts[key].insert(hostIdOfSnap);
    call.mapKeys.emplace(mapId, key);
    records.pairs[hostIdOfSnap][engineId].push_back(mapId);
    return 0;
}

// A row with metadata of a volume or of a snap alone: that metadata, read once.
int zqsnap::DeleteList::takeDeleteListMetaData(Call& call)
{
    const DeleteRows::Row& row = *call.row;
    if (volumeMetaDataRow(row) && call.seenMetaData.insert(row.o_SMMetaDataId).second) {
        const int failed = readDeleteListMetaData(call, row.o_SMMetaDataId);
        if (failed != 0)
            return failed;
        call.records.volumeMetaData[row.o_SMVolumeId].push_back(row.o_SMMetaDataId);
    }
    if (snapMetaDataRow(row) && call.seenMetaData.insert(row.o_SMMetaDataId).second) {
        const int failed = readDeleteListMetaData(call, row.o_SMMetaDataId);
        if (failed != 0)
            return failed;
        call.records.snapMetaData[row.o_SMSnapId].push_back(row.o_SMMetaDataId);
    }
    return 0;
}

// Second pass (one scope): engine 3, a group spanning several control
// hosts gathered into the set of the first of them.
void zqsnap::DeleteList::addMultiArrayDeleteSets(Call& call, std::list<SMVolSnapInfo>& list)
{
    DeleteRecords& records = call.records;
    Scope scope;
    std::list<SMVolSnapInfo> gathered;
    std::map<std::string, SMVolSnapInfo*> groupIdVolSnapInfoMap;
    for (const auto& host : records.pairs) {
        const auto engine = host.second.find(kMultiArrayEngine);
        if (engine == host.second.end())
            continue;
        gathered.emplace_back();
        SMVolSnapInfo& current = gathered.back();
        const SMControlHostInfo& hostRecord = records.hosts.at(host.first);
        for (int mapId : engine->second) {
            const int volumeId = records.maps.at(mapId).getSMVolumeId();
            const std::string& key = call.mapKeys.at(mapId);
            const std::size_t hostsOfGroup = records.groupHosts.at(key).size();
            const auto collected = groupIdVolSnapInfoMap.find(key);
            if (hostsOfGroup == 1 || collected == groupIdVolSnapInfoMap.end()) {
                m_debug.DebugMM(3, 0, kDeleteListTag, -1, -1, "New volId [%d] - groupId [%s]", volumeId, key.c_str());
                addMap(records, mapId, scope, current);
                current.addControlHost(hostRecord);
                current.addSnapShotEngine(records.engines.at(kMultiArrayEngine));
                if (hostsOfGroup > 1)
                    groupIdVolSnapInfoMap.emplace(key, &current);
            } else {
                m_debug.DebugMM(3, 0, kDeleteListTag, -1, -1,
                                "Entry already exists in groupIdVolSnapInfoMap for GroupUniqId[%s]. Curr volId [%d]",
                                key.c_str(), volumeId);
                addMap(records, mapId, scope, *collected->second);
                collected->second->addControlHost(hostRecord);
            }
        }
    }
    for (SMVolSnapInfo& set : gathered) {
        if (set.numOfVolume() > 0)
            list.push_back(std::move(set));
    }
}

namespace {

// The records of the one-set list: every map row's map, and what the maps
// and the other rows name, each once.
void fetchOneSetRecords(zqsnaprecords::RecordReads& reads, const std::vector<DeleteRows::Row>& rows)
{
    std::vector<long long> maps;
    for (const DeleteRows::Row& row : rows)
        if (row.o_SMVolSnapMapId != 0)
            maps.push_back(row.o_SMVolSnapMapId);
    reads.fetchMaps(maps);
    Distinct metaData, volumes, snaps;
    for (const DeleteRows::Row& row : rows) {
        if (row.o_SMVolSnapMapId == 0) {
            if (row.o_SMMetaDataId > 0)
                metaData.add(row.o_SMMetaDataId);
            continue;
        }
        const SMVolSnapMapInfo* map = reads.fetchedMap(row.o_SMVolSnapMapId);
        if (map == nullptr)
            continue; // read on its own at its row
        if (map->getMetaDataId() > 0)
            metaData.add(map->getMetaDataId());
        volumes.add(map->getSMVolumeId());
        snaps.add(map->getSMSnapId());
    }
    reads.fetchMetaData(metaData.ids());
    reads.fetchVolumes(volumes.ids());
    reads.fetchSnaps(snaps.ids());
    fetchHostsAndEngines(reads, snaps.ids(), true);
}

} // namespace

int ZQMMDBSnapInfo::getVolSnapToDelete(int hostId, SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getVolSnapToDelete";
    resetError();
    ZqReadScope readScope(tran);
    DeleteRows drained;
    drainDeleteRows(hostId, tran, true, nullptr, drained);
    // A row that reports an error (the last one drained) is never data: it
    // refuses the call as it refuses the grouped list, before anything is
    // read or added to the set.
    if (!drained.rows.empty() && drained.rows.back().o_MMErrorCode != 0)
        return refuseErrorRow(*this, kTag, drained.rows.back().o_MMErrorCode);

    zqsnaprecords::RecordReads reads(*this, *m_pDebug);
    fetchOneSetRecords(reads, drained.rows);
    std::set<int> seenVolumes, seenSnaps, seenMetaData, seenEngines, seenHosts;
    const auto tableFailed = [&](const char* format, int id) {
        m_pDebug->Error(kTag, format, id, m_errorCode, m_errorString);
        return m_errorCode;
    };

    for (const DeleteRows::Row& row : drained.rows) {
        SMVolSnapMapInfo map;
        const bool mapped = row.o_SMVolSnapMapId != 0;
        int metaDataId = 0;
        if (mapped) {
            if (reads.map(row.o_SMVolSnapMapId, map) != 0)
                return tableFailed("SMVolSnapMapId [%d]: Failed to get SMVolSnapMap info with error [%d]: %s",
                                   row.o_SMVolSnapMapId);
            set.addVolSnapMap(map, false);
            metaDataId = map.getMetaDataId() > 0 ? map.getMetaDataId() : 0;
        } else {
            metaDataId = row.o_SMMetaDataId > 0 ? row.o_SMMetaDataId : 0;
        }
        if (metaDataId > 0 && seenMetaData.insert(metaDataId).second) {
            SMMetaDataInfo metaData;
            if (reads.metaData(metaDataId, metaData) != 0)
                return tableFailed("MetaDataId [%d]: Failed to get SMMetaData info with error [%d]: %s", metaDataId);
            set.addMetaData(std::move(metaData), false);
        }
        if (!mapped)
            continue;
        const int volumeId = map.getSMVolumeId();
        if (seenVolumes.insert(volumeId).second) {
            SMVolumeInfo volume;
            if (reads.volume(volumeId, volume) != 0)
                return tableFailed("SMVolumeId [%d]: Failed to get SMVolume info with error [%d]: %s", volumeId);
            set.addVolume(std::move(volume), false);
        }
        const int snapId = map.getSMSnapId();
        if (!seenSnaps.insert(snapId).second)
            continue;
        SMSnapInfo snap;
        if (reads.snap(snapId, snap) != 0)
            return tableFailed("SMSnapId [%d]: Failed to get SMSnap info with error [%d]: %s", snapId);
        if (row.o_IsSnapLinked != 0)
            snap.setSnapAged(1);
        const int engineId = snap.getSnapShotEngineId();
        const int hostIdOfSnap = snap.getControlHostId();
        set.addSnap(std::move(snap), false);
        if (engineId > 0 && seenEngines.insert(engineId).second) {
            SMSnapShotEngineInfo engine;
            if (reads.engine(engineId, engine) != 0)
                return tableFailed("SnapShotEngineId [%d]: Failed to get SMSnapShotEngine info with error [%d]: %s",
                                   engineId);
            set.addSnapShotEngine(std::move(engine));
        }
        if (hostIdOfSnap > 0 && seenHosts.insert(hostIdOfSnap).second) {
            SMControlHostInfo host;
            if (reads.controlHost(hostIdOfSnap, host) != 0)
                return tableFailed("ControlHostId [%d]: Failed to get Control Host info with error [%d]: %s",
                                   hostIdOfSnap);
            set.addControlHost(std::move(host));
        }
    }
    if (drained.end != 100) {
        setErrorCode(drained.end);
        setErrorString(drained.endText.c_str());
        m_pDebug->Error(kTag, "Failed to run SP MM_SMGetVolumesToDelete with error [%d]: %s", drained.end,
                        drained.endText.c_str());
        return m_errorCode;
    }
    return 0;
}
