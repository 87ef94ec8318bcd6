// Snapshot facade, set reads: what the plain, optimised and snap-only reads
// and the read of clone environments share: the listing drained, the
// records its rows name read in one statement per kind, and the unit of a
// read that got no transaction.
#include "facades/snapshot/sets/ZQMMDBSnapInfoReadSupport.h"

#include "Db/Proc/MM_SMGetVolSnaps.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <string>
#include <vector>

namespace zqsnapread {

namespace {

// The buffer starts zeroed and the lookup gets one byte less than its size, so the text stays
// terminated even when cut; it is returned as a std::string copy.
std::string dbErrorText(int code)
{
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    MMS2BaseError::getErrorStringForCode(code, text, MMS2_ERROR_TEXT_SIZE - 1, 0);
    return text;
}

// The id of a record as the prefetch keeps it.
int idOf(const SMVolSnapMapInfo& r) { return r.getSMVolSnapMapId(); }
// Overloads picked by the record type in fetch, so each map of records is keyed by that record's
// own id.
int idOf(const SMMetaDataInfo& r) { return r.getMetaDataId(); }
int idOf(const SMVolumeInfo& r) { return r.getSMVolumeId(); }
int idOf(const SMSnapInfo& r) { return r.getSMSnapId(); }
int idOf(const SMSnapShotEngineInfo& r) { return r.getSnapShotEngineId(); }
int idOf(const SMControlHostInfo& r) { return r.getControlHostId(); }

} // namespace

// Rows are appended until getNextRow gives 100, which ends the drain normally. Any other non-zero
// code is kept in fetchResult and fetchText, and a row with a positive o_ErrorCode sets errorRow
// and stops the drain; in both cases the rows read before stay in listing.rows.
void drainListing(const std::string& request, int mode, DBtran* tran, Listing& listing)
{
    MM_SMGetVolSnaps statement(tran);
    statement.setValues(request.c_str(), mode, "");
    for (;;) {
        const int rc = getNextRow(&statement, nullptr);
        if (rc == 100)
            return;
        if (rc != 0) {
            listing.fetchResult = rc;
            listing.fetchText = statement.getErrorStr(rc);
            return;
        }
        const MM_SMGetVolSnaps_t& row = *statement.getDataPtr();
        if (row.o_ErrorCode > 0) {
            listing.errorRow = true;
            listing.errorCode = row.o_ErrorCode;
            // A null error string becomes empty text.
            listing.errorText = row.o_ErrorStr != nullptr ? row.o_ErrorStr : "";
            return;
        }
        listing.rows.push_back(
            ListingRow {row.o_SMVolSnapMapId, row.o_SMVolumeId, row.o_SMSnapId, row.o_MetaDataId, row.o_IsValidAF});
    }
}

// ---------------------------------------------------------------- records of a set

SetRecords::SetRecords(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, DBtran* tran, const char* tag)
    : m_facade(facade), m_set(set), m_tran(tran), m_tag(tag), m_maps(*ZQSnapInfoAccess::debug(facade)),
      m_metaData(*ZQSnapInfoAccess::debug(facade)), m_volumes(*ZQSnapInfoAccess::debug(facade)),
      m_snaps(*ZQSnapInfoAccess::debug(facade)), m_engines(*ZQSnapInfoAccess::debug(facade)),
      m_hosts(*ZQSnapInfoAccess::debug(facade))
{ }

// Passes the table's error to the facade before logging it together with the table's own DB error
// and its text. It always returns -1, so callers return its result directly; withId false leaves
// the id out of the line.
int SetRecords::tableFailed(MMS2BaseError& table, const char* what, int id, bool withId)
{
    zqPassError(m_facade, table);
    const std::string dbText = dbErrorText(table.getDBError());
    if (withId)
        ZQSnapInfoAccess::debug(m_facade)->DebugMM(
            1, 0, m_tag, m_set.getJobId(), -1, "Failed to get %s [%d] with Err[%d:%s] and DBErr[%d:%s]", what, id,
            m_facade.m_errorCode, m_facade.m_errorString, table.getDBError(), dbText.c_str());
    else
        ZQSnapInfoAccess::debug(m_facade)->DebugMM(
            1, 0, m_tag, m_set.getJobId(), -1, "Failed to get %s with Err[%d:%s] and DBErr[%d:%s]", what,
            m_facade.m_errorCode, m_facade.m_errorString, table.getDBError(), dbText.c_str());
    return -1;
}

// One record is reused across rows and reset before each copy, then moved into records under its
// idOf id. emplace keeps the first row for an id, so a repeated id never replaces a record already
// fetched.
template <class Row, class Record, class Table>
int SetRecords::fetch(Table& table, const char* keyColumn, const std::vector<long long>& ids, ById<Record>& records)
{
    Record record;
    return table.template readEachByKeys<Row>(
        keyColumn, ids,
        [&](const Row& row) {
            record.reset();
            m_facade.copyDBToXDRInfo(record, row);
            const int id = idOf(record);
            records.emplace(id, std::move(record));
        },
        "SetRecords::fetch", m_tran);
}

// The maps of the rows, live and deleted.
int SetRecords::fetchMaps(const std::vector<ListingRow>& rows)
{
    // Rows with no map (id below 1) are skipped; the rest are split by their deleted mark into the
    // live and deleted reads.
    std::vector<long long> live, deleted;
    for (const ListingRow& row : rows)
        if (row.mapId >= 1)
            (row.mark == kMarkDeleted ? deleted : live).push_back(row.mapId);
    if (fetch<SMVolSnapMap_t>(m_maps, "SMVolSnapMapId", live, m_liveMaps) != 0)
        return tableFailed(m_maps, "SMVolSnapMap info for Map Id", static_cast<int>(live.front()));
    if (fetch<SMVolSnapMapDeleted_t>(m_maps, "SMVolSnapMapId", deleted, m_deletedMaps) != 0)
        return tableFailed(m_maps, "SMVolSnapMapDeleted info for Map Id", static_cast<int>(deleted.front()));
    return 0;
}

// The metadata of the control hosts, in one statement, by host.
int SetRecords::fetchHostMetaData(const std::vector<long long>& hosts)
{
    // Reads the metadata of all hosts in one statement keyed on RefId, keeping only rows whose
    // RefType is a control host, grouped per host.
    SMMetaDataInfo record;
    const int rc = m_metaData.readEachByKeys<SMMetaData_t>(
        "RefId", hosts,
        [&](const SMMetaData_t& r) {
            if (r.RefType != SM_REF_CONTROL_HOST)
                return;
            record.reset();
            m_facade.copyDBToXDRInfo(record, r);
            m_hostMetaData[r.RefId].push_back(record);
        },
        "SetRecords::fetchHostMetaData", m_tran, "MetaDataId");
    if (rc != 0) {
        zqPassError(m_facade, m_metaData);
        ZQSnapInfoAccess::debug(m_facade)->DebugMM(
            1, 0, m_tag, m_set.getJobId(), -1, "Failed to get MetaData for array [%d] with error [%d:%s]",
            static_cast<int>(hosts.front()), m_facade.m_errorCode, m_facade.m_errorString);
        return -1;
    }
    // Every requested host is marked read, even one with no metadata, so controlHostMetaData
    // answers it with an empty list instead of a further read.
    for (long long id : hosts)
        m_hostMetaDataRead.insert(id);
    return 0;
}

// Maps are read first because, outside snapsOnly, the volumes, snaps and metadata to read come
// from the fetched maps. Returns 0, or -1 from the first read that fails, with the facade's error
// set.
int SetRecords::prefetch(const std::vector<ListingRow>& rows, bool snapsOnly)
{
    if (!snapsOnly && fetchMaps(rows) != 0)
        return -1;

    std::vector<long long> liveVolumes, deletedVolumes, liveSnaps, deletedSnaps, liveMetaData, deletedMetaData;
    for (const ListingRow& row : rows) {
        const bool deleted = row.mark == kMarkDeleted;
        if (snapsOnly) {
            // snapsOnly takes only rows with a snap and no volume. Example: snap 12, volume 0,
            // metadata 0 reads snap 12; snap 12 with metadata 40 reads metadata 40 only; a
            // negative metadata id reads nothing.
            if (row.snapId > 0 && row.volumeId == 0) {
                if (row.metaDataId > 0)
                    (deleted ? deletedMetaData : liveMetaData).push_back(row.metaDataId);
                else if (row.metaDataId == 0)
                    (deleted ? deletedSnaps : liveSnaps).push_back(row.snapId);
            }
            continue;
        }
        long long metaDataId = row.metaDataId;
        if (row.mapId >= 1) {
            const ById<SMVolSnapMapInfo>& maps = deleted ? m_deletedMaps : m_liveMaps;
            // A map id wider than the maps' column names none of them.
            const auto map = zqFitsId32(row.mapId) ? maps.find(static_cast<int>(row.mapId)) : maps.end();
            if (map == maps.end())
                continue; // read on its own when its turn comes
            // A row with a fetched map takes the map's metadata id in place of its own.
            metaDataId = map->second.getMetaDataId();
            // Rows marked kMarkNoVolume still read the map's snap, but not its volume.
            if (row.mark != kMarkNoVolume)
                (deleted ? deletedVolumes : liveVolumes).push_back(map->second.getSMVolumeId());
            (deleted ? deletedSnaps : liveSnaps).push_back(map->second.getSMSnapId());
        }
        if (metaDataId >= 1)
            (deleted ? deletedMetaData : liveMetaData).push_back(metaDataId);
    }
    // Volumes, snaps and metadata are each read in two statements, live then deleted, in this
    // fixed order; the first failure stops the rest.
    if (fetch<SMVolume_t>(m_volumes, "SMVolumeId", liveVolumes, m_liveVolumes) != 0)
        return tableFailed(m_volumes, "SMVolume info for Volume Id", static_cast<int>(liveVolumes.front()));
    if (fetch<SMVolumeDeleted_t>(m_volumes, "SMVolumeId", deletedVolumes, m_deletedVolumes) != 0)
        return tableFailed(m_volumes, "SMVolumeDeleted info for Volume Id", static_cast<int>(deletedVolumes.front()));
    if (fetch<SMSnap_t>(m_snaps, "SMSnapId", liveSnaps, m_liveSnaps) != 0)
        return tableFailed(m_snaps, "SMSnap info for Snap Id", static_cast<int>(liveSnaps.front()));
    if (fetch<SMSnapDeleted_t>(m_snaps, "SMSnapId", deletedSnaps, m_deletedSnaps) != 0)
        return tableFailed(m_snaps, "SMSnapDeleted info for Snap Id", static_cast<int>(deletedSnaps.front()));
    if (fetch<SMMetaData_t>(m_metaData, "MetaDataId", liveMetaData, m_liveMetaData) != 0)
        return tableFailed(m_metaData, "SMMetaData info for MetaData Id", static_cast<int>(liveMetaData.front()));
    if (fetch<SMMetaDataDeleted_t>(m_metaData, "MetaDataId", deletedMetaData, m_deletedMetaData) != 0)
        return tableFailed(m_metaData, "SMMetaDataDeleted info for MetaData Id",
                           static_cast<int>(deletedMetaData.front()));

    // Engines and control hosts of every snap read (arrays and DFM hosts).
    std::vector<long long> engines, hosts;
    // Engines and hosts are gathered from live and deleted snaps alike; outside snapsOnly, a snap
    // of engine 3 also adds its ReserveField1 to the hosts read.
    auto noteSnap = [&](const SMSnapInfo& r) {
        if (r.getSnapShotEngineId() > 0)
            engines.push_back(r.getSnapShotEngineId());
        if (r.getControlHostId() >= 1)
            hosts.push_back(r.getControlHostId());
        if (!snapsOnly && r.getReserveField1() > 0 && r.getSnapShotEngineId() == 3)
            hosts.push_back(r.getReserveField1());
    };
    for (const auto& snap : m_liveSnaps)
        noteSnap(snap.second);
    for (const auto& snap : m_deletedSnaps)
        noteSnap(snap.second);
    if (fetch<SMSnapShotEngine_t>(m_engines, "SnapShotEngineId", engines, m_engineRecords) != 0)
        return tableFailed(m_engines, "SMSnapShotEngine info", 0, false);
    if (fetch<SMControlHost_t>(m_hosts, "ControlHostId", hosts, m_hostRecords) != 0)
        return tableFailed(m_hosts, "details for array", static_cast<int>(hosts.front()));
    // No host metadata is read for snapsOnly or when no snap gave a host.
    if (snapsOnly || hosts.empty())
        return 0;
    return fetchHostMetaData(hosts);
}

// A prefetched record is moved out and erased, so it serves one request; asking again for the same
// id reads the table. Otherwise the live or deleted table is read inside m_tran. A live miss with
// missingIsNone and MM_DB_NO_ROW returns 1 with no error set; the deleted read has no such case
// and fails on any miss.
template <class Record, class Table, class Live, class Deleted>
int SetRecords::record(int id, bool deleted, Record& record, Table& table, ById<Record>& live, ById<Record>& gone,
                       int (Table::*readLive)(int, Live&, DBtran*), int (Table::*readGone)(int, Deleted&, DBtran*),
                       const char* liveWhat, const char* goneWhat, bool missingIsNone)
{
    ById<Record>& fetched = deleted ? gone : live;
    const auto found = fetched.find(id);
    if (found != fetched.end()) {
        record = std::move(found->second);
        fetched.erase(found);
        return 0;
    }
    record.reset();
    if (deleted) {
        auto row = std::make_unique<Deleted>();
        if ((table.*readGone)(id, *row, m_tran) != 0)
            return tableFailed(table, goneWhat, id);
        m_facade.copyDBToXDRInfo(record, *row);
        return 0;
    }
    auto row = std::make_unique<Live>();
    if ((table.*readLive)(id, *row, m_tran) != 0) {
        if (missingIsNone && table.getDBError() == MM_DB_NO_ROW)
            return 1;
        return tableFailed(table, liveWhat, id);
    }
    m_facade.copyDBToXDRInfo(record, *row);
    return 0;
}

// Maps never treat a missing row as none.
int SetRecords::map(int id, bool deleted, SMVolSnapMapInfo& out)
{
    return record(id, deleted, out, m_maps, m_liveMaps, m_deletedMaps, &SMVolSnapMapDB::getInfo,
                  &SMVolSnapMapDB::getDeletedInfo, "SMVolSnapMap info for Map Id",
                  "SMVolSnapMapDeleted info for Map Id", false);
}

// For metadata and snaps the caller decides whether a missing live row counts as none.
int SetRecords::metaData(int id, bool deleted, SMMetaDataInfo& out, bool missingIsNone)
{
    return record(id, deleted, out, m_metaData, m_liveMetaData, m_deletedMetaData, &SMMetaDataDB::getInfo,
                  &SMMetaDataDB::getDeletedInfo, "SMMetaData info for MetaData Id",
                  "SMMetaDataDeleted info for MetaData Id", missingIsNone);
}

int SetRecords::volume(int id, bool deleted, SMVolumeInfo& out)
{
    return record(id, deleted, out, m_volumes, m_liveVolumes, m_deletedVolumes, &SMVolumeDB::getInfo,
                  &SMVolumeDB::getDeletedInfo, "SMVolume info for Volume Id", "SMVolumeDeleted info for Volume Id",
                  false);
}

int SetRecords::snap(int id, bool deleted, SMSnapInfo& out, bool missingIsNone)
{
    return record(id, deleted, out, m_snaps, m_liveSnaps, m_deletedSnaps, &SMSnapDB::getInfo, &SMSnapDB::getDeletedInfo,
                  "SMSnap info for Snap Id", "SMSnapDeleted info for Snap Id", missingIsNone);
}

// Same take-once cache as record, with no deleted table and no missing-row case.
int SetRecords::engine(int id, SMSnapShotEngineInfo& record)
{
    const auto found = m_engineRecords.find(id);
    if (found != m_engineRecords.end()) {
        record = std::move(found->second);
        m_engineRecords.erase(found);
        return 0;
    }
    record.reset();
    auto row = std::make_unique<SMSnapShotEngine_t>();
    if (m_engines.getInfo(id, *row, m_tran) != 0)
        return tableFailed(m_engines, "SMSnapShotEngine info", id, false);
    m_facade.copyDBToXDRInfo(record, *row);
    return 0;
}

// dfm changes only the text of the failure line.
int SetRecords::controlHost(int id, bool dfm, SMControlHostInfo& record)
{
    const auto found = m_hostRecords.find(id);
    if (found != m_hostRecords.end()) {
        record = std::move(found->second);
        m_hostRecords.erase(found);
        return 0;
    }
    record.reset();
    auto row = std::make_unique<SMControlHost_t>();
    if (m_hosts.getInfo(id, *row, m_tran) != 0)
        return tableFailed(m_hosts, dfm ? "details for DFM" : "details for array", id);
    m_facade.copyDBToXDRInfo(record, *row);
    return 0;
}

// Unlike the records, a cached list is copied and kept, so repeated calls for one host return the
// same list; a host not yet read is read through the facade inside m_tran and then cached.
int SetRecords::controlHostMetaData(int id, bool dfm, std::list<SMMetaDataInfo>& list)
{
    list.clear();
    if (m_hostMetaDataRead.count(id) != 0) {
        auto it = m_hostMetaData.find(id);
        if (it != m_hostMetaData.end())
            list = it->second;
        return 0;
    }
    if (m_facade.getMetaDataInfoByRefIdRefType(list, id, SM_REF_CONTROL_HOST, m_tran) != 0) {
        ZQSnapInfoAccess::debug(m_facade)->DebugMM(1, 0, m_tag, m_set.getJobId(), -1,
                                                   dfm ? "Failed to get MetaData for DFM [%d] with error [%d:%s]"
                                                       : "Failed to get MetaData for array [%d] with error [%d:%s]",
                                                   id, m_facade.m_errorCode, m_facade.m_errorString);
        return -1;
    }
    m_hostMetaData[id] = list;
    m_hostMetaDataRead.insert(id);
    return 0;
}

// ---------------------------------------------------------------- packed metadata

int packedMetaDataUnreadable(ZQMMDBSnapInfo& facade, long long jobId, const char* tag, const std::string& reason)
{
    // reason goes to zqSetCode; the facade's error string is then logged through "%s", so its text
    // is never taken as a format.
    zqSetCode(facade, kStatusReadFailed, false, reason.c_str());
    ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, jobId, -1, "%s", facade.m_errorString);
    return -1;
}

// Returns 0 when the set's metadata unpacks, else -1 with the facade's error built from reason.
int unpackSetMetaData(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const char* tag)
{
    std::string reason;
    if (set.unpackMetaData(&reason))
        return 0;
    return packedMetaDataUnreadable(facade, set.getJobId(), tag, reason);
}

// ---------------------------------------------------------------- the unit of a read of its own

int startReadUnit(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, ZqUnit& unit, const char* tag)
{
    // With the transaction optimisation off, no unit is started and 0 is returned, so the read
    // goes on without a transaction of its own.
    if (!facade.isDBOptimizationEnabled(MMSM_REGKEY_GET_TRANS))
        return 0;
    // Handed to unit.start as its failure line.
    auto notStarted = [&] {
        ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, set.getJobId(), -1,
                                                 "Failed to start database transaction.");
    };
    // Any non-zero result of start becomes -1.
    return unit.start(facade, notStarted) == 0 ? 0 : -1;
}

int commitReadUnit(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, ZqUnit& unit, const char* tag, const char* failure)
{
    // Commits the unit and hands it a line that logs the caller's failure text through "%s"; any
    // non-zero result becomes -1.
    return unit.commit(
               facade,
               [&] { ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, set.getJobId(), -1, "%s", failure); }) == 0
        ? 0
        : -1;
}

} // namespace zqsnapread
