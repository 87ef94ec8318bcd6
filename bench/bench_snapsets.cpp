// Whole volume-snapshot sets at scale. A database made by zqCreateDatabase
// holds, for each size N, one snapshot job of N volumes (each with one snap on
// one array, its map and one metadata item of the volume and of the snap; the
// array with one metadata item of its own) beside 5,000 volumes of other jobs.
// On it the benchmarks time, each against the same rows read or written with
// the raw SQLite API on the same file, the two alternating in every iteration:
//   - the whole-set reads of the job, plain (getVolSnapInfoWithoutDbOpt) and
//     optimised (getVolSnapInfoDBOpt), against one join of maps, volumes and
//     snaps and one read of the metadata, every column taken and kept; with
//     their peak heap against the heap the filled set holds;
//   - the whole-set add (addXDRInfoToDB) of N new volumes, snaps, maps and
//     volume metadata in one transaction, against the same rows inserted with
//     prepared statements (the key of each from the last insert);
//   - the whole-set update (updateXDRInfoToDB) of such a set, every volume's
//     mount status and every snap's status changed, against the same rows
//     written back whole with prepared statements in one transaction;
//   - the whole-set delete (deleteXDRInfoFromDB) of such a set, each record
//     kept in its history table, against the same copies and deletes.
// Times are the medians of the calls' processor times (the machine is shared);
// the summary at the end gives the ratios, statements per call and targets.
//
//   zq_bench_snapsets [--sizes=10,100,1000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZqBenchDatabase.h"
#include "ZqBenchSnapshot.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "tables/MMMiscDB.h"

namespace {

constexpr int kJob = 7000;          // the job whose set is read
constexpr int kOtherVolumes = 5000; // volumes of other jobs
constexpr int kOtherJobs = 50;      // jobs they belong to
constexpr int kArray = 9;           // control host of every snap
constexpr int kEngine = 1;
constexpr int kAddJob = 8000; // the job of the sets added and deleted

std::string range(int from, int to)
{
    return "WITH RECURSIVE k(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM k WHERE i < " +
        std::to_string(to) + ") ";
}

// Volumes from..to of job: a snap, a map and metadata of volume and snap
// each, ids equal to the volume's (metadata: 2i and 2i + 1).
void fillVolumes(sqlite3* db, int from, int to, const std::string& job)
{
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMVolume (SMVolumeId, SourceClientId, JobId, CopyId, ArchFileId, KelVaneId, "
                  "VolumeFlags, SourcePath, SourceDevice, MountPath, SourceGUID) SELECT i, 100 + i % 20, " +
                  job +
                  ", 1, 50000 + i, 2, 0, '/data/volume' || i, '/dev/sd' || i, '/mnt/volume' || i, "
                  "'guid-' || i FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMSnap (SMSnapId, SnapShotEngineId, ControlHostId, SnapDevice, UniqueIdentifier, "
                  "SnapSourceDevice) SELECT i, " +
                  std::to_string(kEngine) + ", " + std::to_string(kArray) +
                  ", '/dev/snap' || i, 'snap-' || i, '/dev/sd' || i FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId, MetaDataId) SELECT i, i, i, 0 "
                  "FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) SELECT 2 * i, 7, 1, i, "
                  "'<SMMetaDataInfo><![CDATA[volume ' || i || ']]></SMMetaDataInfo>' FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) SELECT 2 * i + 1, 8, 2, "
                  "i, '<SMMetaDataInfo><![CDATA[snap ' || i || ']]></SMMetaDataInfo>' FROM k");
}

void fill(sqlite3* db, int n)
{
    zqRawExec(db, "BEGIN");
    zqRawExec(db, "INSERT INTO SMSnapShotEngine (SnapShotEngineId, SnapVendorName) VALUES (1, 'vendor')");
    zqRawExec(db,
              "INSERT INTO SMControlHost (ControlHostId, SnapShotEngineId, SMHostName, SMArrayId) VALUES (9, 1, "
              "'array9', 'a9')");
    zqRawExec(db,
              "INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) VALUES (1, 30, 5, 9, "
              "'array metadata')");
    for (int job : {kJob, kAddJob})
        zqRawExec(db,
                  "INSERT INTO JMJobStats (jobId, kelVaneId, opType, subOpType) VALUES (" + std::to_string(job) + ", " +
                      std::to_string(MM_LOCAL_KELVANE_ID) + ", 1, 0)");
    fillVolumes(db, 1, n, std::to_string(kJob));
    fillVolumes(db, n + 1, n + kOtherVolumes, std::to_string(kJob + 1) + " + i % " + std::to_string(kOtherJobs));
    zqRawExec(db, "COMMIT");
}

ZqBenchDatabases<> g_databases("zq_bench_snapsets", [](sqlite3* db, ZqBenchDatabase& d) { fill(db, d.n); });

void useDatabase(const benchmark::State& state) { g_databases.use(state); }

// A raw connection closed at the end of its scope, after what was made on
// it (declared first, so its statements are finalized before).
struct RawConnection {
    RawConnection(const ZqBenchDatabase& d, bool write) : db(zqRawOpen(d, write)) { }
    ~RawConnection() { sqlite3_close(db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    sqlite3* db;
};

// ---------------------------------------------------------------- reads

bool setIsWhole(const SMVolSnapInfo& set, std::size_t n)
{
    return static_cast<std::size_t>(set.numOfVolume()) == n && static_cast<std::size_t>(set.numOfSnap()) == n &&
        static_cast<std::size_t>(set.numOfVolSnapMap()) == n &&
        static_cast<std::size_t>(set.numOfMetaData()) == 2 * n + 1 && set.numOfControlHost() == 1 &&
        set.numOfSnapShotEngine() == 1;
}

// The same records read by hand: maps with volumes and snaps in one join,
// then the metadata of the volumes, snaps and array (the one engine and
// array of the snaps are left out).
bool rawSetRead(sqlite3* db, sqlite3_stmt* records, sqlite3_stmt* metaData, std::size_t n)
{
    std::vector<ZqRawRow> rows;
    sqlite3_bind_int(records, 1, kJob);
    sqlite3_bind_int(metaData, 1, kJob);
    const std::size_t maps = zqRawKeepRows(records, rows);
    const std::size_t items = zqRawKeepRows(metaData, rows);
    (void)db;
    return maps == n && items == 2 * n + 1;
}

const char kRawRecords[] = "SELECT m.*, v.*, s.* FROM SMVolume v JOIN SMVolSnapMap m ON m.SMVolumeId = v.SMVolumeId "
                           "JOIN SMSnap s ON s.SMSnapId = m.SMSnapId WHERE v.JobId = ?1 ORDER BY m.SMVolSnapMapId";
const char kRawMetaData[] =
    "SELECT md.* FROM SMVolume v JOIN SMMetaData md ON md.RefId = v.SMVolumeId AND md.RefType = 1 "
    "WHERE v.JobId = ?1 UNION ALL "
    "SELECT md.* FROM SMVolume v JOIN SMVolSnapMap m ON m.SMVolumeId = v.SMVolumeId JOIN SMMetaData md ON "
    "md.RefId = m.SMSnapId AND md.RefType = 2 WHERE v.JobId = ?1 UNION ALL "
    "SELECT md.* FROM SMMetaData md WHERE md.RefId IN (SELECT DISTINCT s.ControlHostId FROM SMVolume v JOIN "
    "SMVolSnapMap m ON m.SMVolumeId = v.SMVolumeId JOIN SMSnap s ON s.SMSnapId = m.SMSnapId WHERE v.JobId = ?1) "
    "AND md.RefType = 5";

void setRead(benchmark::State& state, bool optimised)
{
    const ZqBenchDatabase& d = g_databases.forSize(static_cast<int>(state.range(0)));
    const std::size_t n = static_cast<std::size_t>(d.n);
    sqlite3* db = zqRawOpen(d, false);
    sqlite3_stmt* records = zqRawPrepare(db, kRawRecords);
    sqlite3_stmt* metaData = zqRawPrepare(db, kRawMetaData);
    ZqBenchTimed t;
    t.facade = [&](const std::function<void()>& held) {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set;
        set.setJobId(kJob);
        set.setSnapJobId(kJob);
        const int rc =
            optimised ? facade.getVolSnapInfoDBOpt(set, nullptr) : facade.getVolSnapInfoWithoutDbOpt(set, nullptr);
        held();
        return rc == 0 && setIsWhole(set, n);
    };
    t.raw = [&] { return rawSetRead(db, records, metaData, n); };
    zqBenchTimed(state, "set read failed or incomplete", t);
    sqlite3_finalize(records);
    sqlite3_finalize(metaData);
    sqlite3_close(db);
}

void BM_SetRead_Plain(benchmark::State& state) { setRead(state, false); }
void BM_SetRead_Optimised(benchmark::State& state) { setRead(state, true); }

// ---------------------------------------------------------------- writes

// A new set of n volumes of kAddJob: each with a snap, a map and a metadata
// item of the volume, all with provisional ids.
SMVolSnapInfo newSet(int n)
{
    SMVolSnapInfo set;
    set.setJobId(kAddJob);
    for (int i = 1; i <= n; ++i) {
        SMVolumeInfo v;
        v.setSMVolumeId(-i);
        v.setJobId(kAddJob);
        v.setCopyId(1);
        v.setSourceClientId(100 + i % 20);
        v.setSourcePath("/data/new" + std::to_string(i));
        v.setSourceDevice("/dev/new" + std::to_string(i));
        v.setDbOpMode(MMSM_DBOP_ADD);
        set.addVolume(v);
        SMSnapInfo s;
        s.setSMSnapId(-i);
        s.setSnapShotEngineId(kEngine);
        s.setControlHostId(kArray);
        s.setSnapDevice("/dev/newsnap" + std::to_string(i));
        s.setUniqueIdentifier("new-" + std::to_string(i));
        s.setDbOpMode(MMSM_DBOP_ADD);
        set.addSnap(s);
        SMVolSnapMapInfo m;
        m.setSMVolSnapMapId(-i);
        m.setSMVolumeId(-i);
        m.setSMSnapId(-i);
        m.setDbOpMode(MMSM_DBOP_ADD);
        set.addVolSnapMap(m);
        SMMetaDataInfo md;
        md.setMetaDataId(-i);
        md.setMetaDataType(7);
        md.setRefType(SM_REF_VOLUME);
        md.setRefId(-i);
        md.setMetaData("<SMMetaDataInfo><![CDATA[new volume " + std::to_string(i) + "]]></SMMetaDataInfo>");
        md.setDbOpMode(MMSM_DBOP_ADD);
        set.addMetaData(md);
    }
    return set;
}

// Every column of table but its key, and an insert of them (values bound).
std::vector<std::string> columnsOf(sqlite3* db, const char* table)
{
    std::vector<std::string> columns;
    sqlite3_stmt* st = zqRawPrepare(db, std::string("PRAGMA table_info(\"") + table + "\")");
    while (sqlite3_step(st) == SQLITE_ROW)
        columns.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    sqlite3_finalize(st);
    return columns;
}

// Raw inserts of one table: every column but the key, the values a facade
// add writes (the named ones, 0 or empty for the rest).
class RawInsert {
public:
    RawInsert(sqlite3* db, const char* table, const char* key) : m_db(db)
    {
        std::string cols, marks;
        for (const std::string& c : columnsOf(db, table)) {
            if (c == key)
                continue;
            cols += (cols.empty() ? "\"" : ", \"") + c + "\"";
            marks += marks.empty() ? "?" : ", ?";
            m_columns.push_back(c);
        }
        m_st = zqRawPrepare(db, std::string("INSERT INTO \"") + table + "\" (" + cols + ") VALUES (" + marks + ")");
    }
    ~RawInsert() { sqlite3_finalize(m_st); }
    RawInsert(const RawInsert&) = delete;
    RawInsert& operator=(const RawInsert&) = delete;

    // Inserts a row of numbers and texts by column; the new key.
    long long insert(const std::map<std::string, long long>& numbers, const std::map<std::string, std::string>& texts,
                     const std::set<std::string>& textColumns)
    {
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            const std::string& c = m_columns[i];
            auto number = numbers.find(c);
            auto text = texts.find(c);
            if (text != texts.end())
                sqlite3_bind_text(m_st, index, text->second.c_str(), -1, SQLITE_TRANSIENT);
            else if (textColumns.count(c) != 0)
                sqlite3_bind_text(m_st, index, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_int64(m_st, index, number != numbers.end() ? number->second : 0);
        }
        zqBenchCheck(sqlite3_step(m_st), m_db, "insert");
        sqlite3_reset(m_st);
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_st = nullptr;
    std::vector<std::string> m_columns;
};

std::set<std::string> textColumnsOf(sqlite3* db, const char* table)
{
    std::set<std::string> texts;
    sqlite3_stmt* st = zqRawPrepare(db, std::string("PRAGMA table_info(\"") + table + "\")");
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        if (type.find("TEXT") != std::string::npos || type.find("CHAR") != std::string::npos)
            texts.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    return texts;
}

// The set's records inserted by hand in one transaction: volumes, snaps,
// volume metadata (referring to the new volume ids), maps.
struct RawAdd {
    explicit RawAdd(sqlite3* db)
        : db(db), volumes(db, "SMVolume", "SMVolumeId"), snaps(db, "SMSnap", "SMSnapId"),
          metaData(db, "SMMetaData", "MetaDataId"), maps(db, "SMVolSnapMap", "SMVolSnapMapId"),
          volumeTexts(textColumnsOf(db, "SMVolume")), snapTexts(textColumnsOf(db, "SMSnap")),
          metaDataTexts(textColumnsOf(db, "SMMetaData")), mapTexts(textColumnsOf(db, "SMVolSnapMap"))
    { }

    bool add(int n)
    {
        zqRawExec(db, "BEGIN IMMEDIATE");
        const long long now = static_cast<long long>(std::time(nullptr));
        std::vector<long long> volumeIds, snapIds;
        for (int i = 1; i <= n; ++i)
            volumeIds.push_back(volumes.insert(
                {{"JobId", kAddJob}, {"CopyId", 1}, {"SourceClientId", 100 + i % 20}, {"CreationTime", now}},
                {{"SourcePath", "/data/new" + std::to_string(i)}, {"SourceDevice", "/dev/new" + std::to_string(i)}},
                volumeTexts));
        for (int i = 1; i <= n; ++i)
            snapIds.push_back(snaps.insert(
                {{"SnapShotEngineId", kEngine}, {"ControlHostId", kArray}, {"CreationTime", now}},
                {{"SnapDevice", "/dev/newsnap" + std::to_string(i)}, {"UniqueIdentifier", "new-" + std::to_string(i)}},
                snapTexts));
        for (int i = 1; i <= n; ++i)
            metaData.insert(
                {{"MetaDataType", 7}, {"RefType", SM_REF_VOLUME}, {"RefId", volumeIds[i - 1]}},
                {{"MetaData", "<SMMetaDataInfo><![CDATA[new volume " + std::to_string(i) + "]]></SMMetaDataInfo>"}},
                metaDataTexts);
        for (int i = 1; i <= n; ++i)
            maps.insert({{"SMVolumeId", volumeIds[i - 1]}, {"SMSnapId", snapIds[i - 1]}}, {}, mapTexts);
        zqRawExec(db, "COMMIT");
        return true;
    }

    sqlite3* db;
    RawInsert volumes, snaps, metaData, maps;
    std::set<std::string> volumeTexts, snapTexts, metaDataTexts, mapTexts;
};

// Removes what the adds of kAddJob left, live and in the history (untimed).
void clearAdded(sqlite3* db)
{
    zqRawExec(db, "BEGIN IMMEDIATE");
    zqRawExec(db,
              "DELETE FROM SMVolSnapMap WHERE SMVolumeId IN (SELECT SMVolumeId FROM SMVolume WHERE JobId = " +
                  std::to_string(kAddJob) + ")");
    zqRawExec(db,
              "DELETE FROM SMMetaData WHERE RefType = 1 AND RefId IN (SELECT SMVolumeId FROM SMVolume WHERE JobId = " +
                  std::to_string(kAddJob) + ")");
    zqRawExec(db, "DELETE FROM SMSnap WHERE UniqueIdentifier LIKE 'new-%'");
    zqRawExec(db, "DELETE FROM SMVolume WHERE JobId = " + std::to_string(kAddJob));
    zqRawExec(db, "DELETE FROM SMVolSnapMapDeleted");
    zqRawExec(db, "DELETE FROM SMMetaDataDeleted");
    zqRawExec(db, "DELETE FROM SMSnapDeleted");
    zqRawExec(db, "DELETE FROM SMVolumeDeleted");
    zqRawExec(db, "COMMIT");
}

bool addedWhole(const SMVolSnapInfo& set, int n)
{
    return set.numOfVolume() == n && set.numOfSnap() == n && set.numOfVolSnapMap() == n &&
        set.volumes().front().getSMVolumeId() > 0 && set.volSnapMaps().back().getSMVolumeId() > 0;
}

void BM_SetAdd(benchmark::State& state)
{
    const ZqBenchDatabase& d = g_databases.forSize(static_cast<int>(state.range(0)));
    const int n = d.n;
    RawConnection connection(d, true);
    sqlite3* db = connection.db;
    RawAdd raw(db);
    ZqBenchTimed t;
    t.setup = [&] { clearAdded(db); };
    t.facade = [&](const std::function<void()>& held) {
        ZQMMDBSnapInfo facade;
        SMVolSnapInfo set = newSet(n);
        const int rc = facade.addXDRInfoToDB(set, nullptr);
        held();
        return rc == 0 && addedWhole(set, n);
    };
    t.rawSetup = [&] { clearAdded(db); };
    t.raw = [&] { return raw.add(n); };
    zqBenchTimed(state, "set add failed or incomplete", t);
    clearAdded(db);
}

// The records of the set added last by kAddJob, as a set to delete.
struct AddedSet {
    SMVolSnapInfo set;
    std::vector<int> volumes, snaps, maps, metaData;
};

bool collectAdded(AddedSet& added, int n)
{
    ZQMMDBSnapInfo facade;
    added.set = newSet(n);
    if (facade.addXDRInfoToDB(added.set, nullptr) != 0)
        return false;
    added.volumes.clear();
    added.snaps.clear();
    added.maps.clear();
    added.metaData.clear();
    for (const SMVolumeInfo& v : added.set.volumes())
        added.volumes.push_back(v.getSMVolumeId());
    for (const SMSnapInfo& s : added.set.snaps())
        added.snaps.push_back(s.getSMSnapId());
    for (const SMVolSnapMapInfo& m : added.set.volSnapMaps())
        added.maps.push_back(m.getSMVolSnapMapId());
    for (const SMMetaDataInfo& md : added.set.metaData())
        if (md.getMetaDataId() > 0)
            added.metaData.push_back(md.getMetaDataId());
    return true;
}

// ---------------------------------------------------------------- update

// Raw updates of one table: every column but the key written by key, the
// values an update of the set writes (the named ones, 0 or empty for the
// rest).
class RawUpdate {
public:
    RawUpdate(sqlite3* db, const char* table, const char* key) : m_db(db), m_texts(textColumnsOf(db, table))
    {
        std::string sets;
        for (const std::string& c : columnsOf(db, table)) {
            if (c == key)
                continue;
            sets += (sets.empty() ? "\"" : ", \"") + c + "\" = ?";
            m_columns.push_back(c);
        }
        m_st = zqRawPrepare(db, std::string("UPDATE \"") + table + "\" SET " + sets + " WHERE \"" + key + "\" = ?");
    }
    ~RawUpdate() { sqlite3_finalize(m_st); }
    RawUpdate(const RawUpdate&) = delete;
    RawUpdate& operator=(const RawUpdate&) = delete;

    // Writes the row of key id: whether it was there.
    bool update(long long id, const std::map<std::string, long long>& numbers,
                const std::map<std::string, std::string>& texts)
    {
        int index = 1;
        for (const std::string& c : m_columns) {
            auto number = numbers.find(c);
            auto text = texts.find(c);
            if (text != texts.end())
                sqlite3_bind_text(m_st, index, text->second.c_str(), -1, SQLITE_TRANSIENT);
            else if (m_texts.count(c) != 0)
                sqlite3_bind_text(m_st, index, "", 0, SQLITE_STATIC);
            else
                sqlite3_bind_int64(m_st, index, number != numbers.end() ? number->second : 0);
            ++index;
        }
        sqlite3_bind_int64(m_st, index, id);
        zqBenchCheck(sqlite3_step(m_st), m_db, "update");
        sqlite3_reset(m_st);
        return sqlite3_changes(m_db) == 1;
    }

private:
    sqlite3* m_db;
    std::set<std::string> m_texts;
    sqlite3_stmt* m_st = nullptr;
    std::vector<std::string> m_columns;
};

// Every volume mounted (status 59) and every snap of status 7, as a service
// hands a stored set back changed.
void changeSet(SMVolSnapInfo& set)
{
    for (auto v = set.volumeListBegin(); v != set.volumeListEnd(); ++v)
        v->setMountStatus(59);
    for (auto s = set.snapListBegin(); s != set.snapListEnd(); ++s)
        s->setSnapStatus(7);
}

// The same rows written back by hand in one transaction: volumes, snaps,
// volume metadata, maps, each whole by its id.
struct RawSetUpdate {
    explicit RawSetUpdate(sqlite3* db)
        : db(db), volumes(db, "SMVolume", "SMVolumeId"), snaps(db, "SMSnap", "SMSnapId"),
          metaData(db, "SMMetaData", "MetaDataId"), maps(db, "SMVolSnapMap", "SMVolSnapMapId")
    { }

    bool update(const SMVolSnapInfo& set)
    {
        zqRawExec(db, "BEGIN IMMEDIATE");
        bool whole = true;
        for (const SMVolumeInfo& v : set.volumes())
            whole = volumes.update(v.getSMVolumeId(),
                                   {{"JobId", v.getJobId()},
                                    {"CopyId", v.getCopyId()},
                                    {"SourceClientId", v.getSourceClientId()},
                                    {"MountStatus", v.getMountStatus()},
                                    {"CreationTime", v.getCreationTime()}},
                                   {{"SourcePath", v.getSourcePath()}, {"SourceDevice", v.getSourceDevice()}}) &&
                whole;
        for (const SMSnapInfo& s : set.snaps())
            whole = snaps.update(s.getSMSnapId(),
                                 {{"SnapShotEngineId", s.getSnapShotEngineId()},
                                  {"ControlHostId", s.getControlHostId()},
                                  {"SnapStatus", s.getSnapStatus()},
                                  {"CreationTime", s.getCreationTime()}},
                                 {{"SnapDevice", s.getSnapDevice()}, {"UniqueIdentifier", s.getUniqueIdentifier()}}) &&
                whole;
        for (const SMMetaDataInfo& md : set.metaData()) {
            if (md.getDbOpMode() == MMSM_DBOP_TRANSIENT)
                continue; // made up for the caller, never stored
            whole =
                metaData.update(
                    md.getMetaDataId(),
                    {{"MetaDataType", md.getMetaDataType()}, {"RefType", md.getRefType()}, {"RefId", md.getRefId()}},
                    {{"MetaData", md.getMetaData()}}) &&
                whole;
        }
        for (const SMVolSnapMapInfo& m : set.volSnapMaps())
            whole = maps.update(m.getSMVolSnapMapId(),
                                {{"SMVolumeId", m.getSMVolumeId()}, {"SMSnapId", m.getSMSnapId()}}, {}) &&
                whole;
        zqRawExec(db, "COMMIT");
        return whole;
    }

    sqlite3* db;
    RawUpdate volumes, snaps, metaData, maps;
};

void BM_SetUpdate(benchmark::State& state)
{
    const ZqBenchDatabase& d = g_databases.forSize(static_cast<int>(state.range(0)));
    const int n = d.n;
    RawConnection connection(d, true);
    sqlite3* db = connection.db;
    RawSetUpdate raw(db);
    AddedSet facadeSet, rawSet;
    bool collected = true;
    ZqBenchTimed t;
    t.setup = [&] {
        clearAdded(db);
        collected = collectAdded(facadeSet, n) && collected;
        changeSet(facadeSet.set);
    };
    t.facade = [&](const std::function<void()>& held) {
        ZQMMDBSnapInfo facade;
        const int rc = facade.updateXDRInfoToDB(facadeSet.set, true, true, true, true, nullptr);
        held();
        if (rc != 0)
            std::fprintf(stderr, "set update: %d %s\n", rc, facade.m_errorString);
        return collected && rc == 0 && facadeSet.set.numOfVolume() == n;
    };
    t.rawSetup = [&] {
        clearAdded(db);
        collected = collectAdded(rawSet, n) && collected;
        changeSet(rawSet.set);
    };
    t.raw = [&] { return collected && raw.update(rawSet.set); };
    zqBenchTimed(state, "set update failed or incomplete", t);
    clearAdded(db);
}

// The same records deleted by hand: each copied into its history (the time
// of the delete first) and removed, maps, volumes, snaps, metadata.
struct RawDelete {
    explicit RawDelete(sqlite3* db) : db(db)
    {
        for (const auto& t :
             {std::make_pair("SMVolSnapMap", "SMVolSnapMapId"), std::make_pair("SMVolume", "SMVolumeId"),
              std::make_pair("SMSnap", "SMSnapId"), std::make_pair("SMMetaData", "MetaDataId")}) {
            keep.push_back(zqRawPrepare(db,
                                        std::string("INSERT OR REPLACE INTO \"") + t.first +
                                            "Deleted\" SELECT "
                                            "strftime('%Y-%m-%d %H:%M:%S', 'now'), * FROM \"" +
                                            t.first + "\" WHERE \"" + t.second + "\" = ?1"));
            gone.push_back(
                zqRawPrepare(db, std::string("DELETE FROM \"") + t.first + "\" WHERE \"" + t.second + "\" = ?1"));
        }
    }
    ~RawDelete()
    {
        for (sqlite3_stmt* st : keep)
            sqlite3_finalize(st);
        for (sqlite3_stmt* st : gone)
            sqlite3_finalize(st);
    }

    bool remove(const AddedSet& added)
    {
        zqRawExec(db, "BEGIN IMMEDIATE");
        const std::vector<int>* lists[] = {&added.maps, &added.volumes, &added.snaps, &added.metaData};
        int changed = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            for (int id : *lists[k]) {
                for (sqlite3_stmt* st : {keep[k], gone[k]}) {
                    sqlite3_bind_int(st, 1, id);
                    zqBenchCheck(sqlite3_step(st), db, "delete");
                    sqlite3_reset(st);
                }
                changed += sqlite3_changes(db);
            }
        }
        zqRawExec(db, "COMMIT");
        return changed ==
            static_cast<int>(added.maps.size() + added.volumes.size() + added.snaps.size() + added.metaData.size());
    }

    sqlite3* db;
    std::vector<sqlite3_stmt*> keep, gone;
};

void BM_SetDelete(benchmark::State& state)
{
    const ZqBenchDatabase& d = g_databases.forSize(static_cast<int>(state.range(0)));
    const int n = d.n;
    RawConnection connection(d, true);
    sqlite3* db = connection.db;
    RawDelete raw(db);
    AddedSet facadeSet, rawSet;
    bool collected = true;
    ZqBenchTimed t;
    t.setup = [&] {
        clearAdded(db);
        collected = collectAdded(facadeSet, n) && collected;
    };
    t.facade = [&](const std::function<void()>& held) {
        ZQMMDBSnapInfo facade;
        const int rc = facade.deleteXDRInfoFromDB(facadeSet.set, nullptr);
        held();
        return collected && rc == 0;
    };
    t.rawSetup = [&] {
        clearAdded(db);
        collected = collectAdded(rawSet, n) && collected;
    };
    t.raw = [&] { return collected && raw.remove(rawSet); };
    zqBenchTimed(state, "set delete failed or incomplete", t);
    clearAdded(db);
}

std::vector<int> parseSizes(const char* text) { return zqBenchParseSizes(text, 100000); }

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {10, 100, 1000};
    if (!zqBenchInitialize(argc, argv, sizes, parseSizes))
        return 1;
    const int writeSize = *std::max_element(sizes.begin(), sizes.end());
    using Fn = void (*)(benchmark::State&);
    const struct {
        const char* name;
        Fn fn;
        bool everySize;
    } all[] = {
        {"BM_SetRead_Plain", BM_SetRead_Plain, true},
        {"BM_SetRead_Optimised", BM_SetRead_Optimised, true},
        {"BM_SetAdd", BM_SetAdd, false},
        {"BM_SetUpdate", BM_SetUpdate, false},
        {"BM_SetDelete", BM_SetDelete, false},
    };
    ZqBenchFigures figures;
    ZqBenchLog log("zq_bench_snapsets");
    try {
        for (const auto& b : all) {
            auto* registered = benchmark::RegisterBenchmark(b.name, b.fn)->Setup(useDatabase);
            registered->Unit(benchmark::kMillisecond)->Iterations(9);
            if (b.everySize)
                for (int n : sizes)
                    registered->Arg(n);
            else
                registered->Arg(writeSize);
        }
        benchmark::RunSpecifiedBenchmarks(&figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        g_databases.removeAll();
        return 1;
    }
    std::printf("\nWhole sets against the raw SQLite reads and writes (processor time per call, medians):\n");
    zqBenchSummary(figures, "whole-set read, plain", "BM_SetRead_Plain", sizes, 2, 2, 0);
    zqBenchSummary(figures, "whole-set read, optimised", "BM_SetRead_Optimised", sizes, 2, 2, 0);
    zqBenchSummary(figures, "whole-set add", "BM_SetAdd", {writeSize}, 2, 0, 0);
    zqBenchSummary(figures, "whole-set update", "BM_SetUpdate", {writeSize}, 2, 0, 0);
    zqBenchSummary(figures, "whole-set delete", "BM_SetDelete", {writeSize}, 2, 0, 0);
    benchmark::Shutdown();
    g_databases.removeAll();
    return 0;
}
