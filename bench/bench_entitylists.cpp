// Lists of entities at scale: index caches, deduplication sub-stores, the
// report lists and devices. A database made by zqCreateDatabase holds, for N
// entities:
//   - N index caches (100 to a pool, every tenth owned by a second media
//     agent) with an access path of media agent 1 and one of media agent 2
//     to each;
//   - N deduplication stores of one sub-store each, the sub-store on cache and
//     path i, its host one of 20 media agents, each store with its copy of
//     one of 50 storage policies;
//   - N media of one library, two to a barcode, two in three in a slot and
//     the third in one of the library's N drives, each with a volume of a
//     media group, every tenth drive reserved by a job;
//   - N devices with one controller each.
// On it the benchmarks time, each against the same rows read with the raw
// SQLite API:
//   - the index cache listing of media agent 1 (ZQMMDBIdxInfo::
//     getIndexCacheList: N access paths with their caches and pools);
//   - the sub-store list of every sub-store (ZQMMDBIdxSIDBStoreInfo::
//     getSIDBSubStoreList, each entry with its cache, path, host, copy and
//     storage policy);
//   - the report lists (ZQMMDBInfoForRpt): the export candidates of the
//     library, its drives with their jobs, the duplicate barcodes with their
//     places;
//   - the device list (ZQMMDBDeviceInfo::getdeviceList).
// Each benchmark alternates the facade call and the raw read (ZqBenchSummary.h);
// the summary at the end gives the processor time of both, their ratio, the
// statements per call and the peak heap against the result, and the targets.
//
//   zq_bench_entitylists [--sizes=1000,10000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZqBenchDatabase.h"
#include "ZqBenchSummary.h"
#include "facades/ZQMMDBDeviceInfo.h"
#include "facades/ZQMMDBIdxInfo.h"
#include "facades/ZQMMDBIdxSIDBStoreInfo.h"
#include "facades/ZQMMDBInfoForRpt.h"

namespace {

constexpr int kCachesPerPool = 100;
constexpr int kHosts = 20;
constexpr int kPolicies = 50;
constexpr int kListedHost = 1;

// Runs one or more SQL statements through sqlite3_exec with no row callback, handing the result
// code, the connection and the first 80 characters of the SQL to zqBenchCheck as the label of the
// step.
void exec(sqlite3* db, const std::string& sql)
{
    zqBenchCheck(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.substr(0, 80));
}

// Builds the whole data set inside one transaction, each table filled by a single INSERT ...
// SELECT over a recursive counter rather than N separate inserts. Parent rows such as hosts, pools
// and policies come before the rows that refer to them. ANALYZE runs after COMMIT so SQLite's
// planner has statistics for the filled tables.
void fill(sqlite3* db, ZqBenchDatabase& d)
{
    const std::string n = std::to_string(d.n);
    // Counter CTE yielding i = 1 through N, prefixed to the INSERTs that make one row per entity.
    // For N = 1000 it yields 1000 rows.
    const std::string range = "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + n + ") ";
    const std::string hosts =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(kHosts) + ") ";
    const std::string policies =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(kPolicies) + ") ";
    const std::string perPool = std::to_string(kCachesPerPool);
    exec(db, "BEGIN");
    exec(db,
         hosts +
             "INSERT INTO APP_Client (id, name, net_hostname, simOperatingSystemId, zqdPort, evmgrcPort, GUID) "
             "SELECT i, 'ma' || i, 'ma' || i || '.example.com', 1, 0, 0, 'guid-' || i FROM k");
    // Pool count is the integer ceiling (N + 99) / 100: N = 1000 gives 10 pools, and N = 1050
    // gives 11.
    exec(db,
         "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < (" + n + " + " + perPool +
             " - 1) / " + perPool +
             ") INSERT INTO IdxPool (idxPoolId, poolName, enabled, shared, ageingDays) "
             "SELECT i, 'index pool ' || i, 1, 0, 15 FROM k");
    // Cache i goes to pool (i - 1) / 100 + 1, so cache 100 is in pool 1 and cache 101 in pool 2.
    // The cache's ownerClientId is 2 when i % 10 = 0 and 0 otherwise. Every cache gets cacheType
    // 1, which the raw listing query filters on.
    exec(db,
         range +
             "INSERT INTO IdxCache (idxCacheId, idxPoolId, cacheName, enabled, cacheAttribute, softState, "
             "ageingDiskSpacePercentage, fillUpOrder, freeDiskSpaceMB, lastUpdateTime, offlineThresholdMB, "
             "warningThresholdMB, cacheType, ownerClientId) SELECT i, (i - 1) / " +
             perPool +
             " + 1, 'index cache ' || i, 1, 0, 1, 80, i % 7, 500000, 1700000000 + i, 1024, 2048, 1, "
             "CASE WHEN i % 10 = 0 THEN 2 ELSE 0 END FROM k");
    // Runs once per host. Ids are offset by (host - 1) * N, so host 1's paths are 1..N and host
    // 2's are N+1..2N, and both sets point at caches 1..N. For N = 1000, path 1500 belongs to host
    // 2 and cache 500.
    for (int host : {kListedHost, 2})
        exec(db,
             range +
                 "INSERT INTO IdxAccessPath (idxAccessPathId, idxCacheId, hostClientId, accessPath, userName, "
                 "password, enabled, softState, priority, localTimestamp, localAgeingDays, "
                 "localAgeingDiskSpacePercentage) SELECT i + " +
                 std::to_string((host - 1) * d.n) + ", i, " + std::to_string(host) +
                 ", '/var/index/cache' || i, 'svc-index', 'stored-password-' || i, 1, 1, 1, 1700001000 + i, 30, "
                 "70 FROM k");
    exec(db, policies + "INSERT INTO archGroup (id, name) SELECT i, 'storage policy ' || i FROM k");
    // Store i takes cache i and access path i, which is host 1's path to that cache. Its host is
    // (i % 20) + 1, so store 20 is on host 1 and store 1 on host 2.
    exec(db,
         range +
             "INSERT INTO IdxSIDBStore (SIDBStoreId, SIDBStoreName, KelVaneId, IdxCacheId, IdxAccessPathId, "
             "ClientId, Version) SELECT i, 'store ' || i, 2, i, i, (i % " +
             std::to_string(kHosts) + ") + 1, 2 FROM k");
    // Exactly one sub-store per store, with the same id, cache, path and host as its store.
    exec(db,
         range +
             "INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, KelVaneId, GroupNumber, IdxCacheId, "
             "IdxAccessPathId, ClientId, FirstBackupTime, Flags, TotalDataSizeBytes, InstancedDataSizeBytes, "
             "Status, LastAccessTime, Version, SIDBSnapPath, LastSnapTime, PrimaryId, ZeroRefBatch, "
             "MaxNumOfAFsInSecFile, PageSize) SELECT i, i, 2, 0, i, i, (i % " +
             std::to_string(kHosts) +
             ") + 1, 1600000000, 0, 1000000, 400000, 0, 1650000000, 2, '/ddb/snap' || i, 1660000000, 5000, "
             "7, 16, 4096 FROM k");
    // One copy per store, copy i for store i, under policy (i % 50) + 1. The raw sub-store query's
    // MIN(x.id) therefore picks copy i.
    exec(db,
         range + "INSERT INTO archGroupCopy (id, archGroupId, name, SIDBStoreId) SELECT i, (i % " +
             std::to_string(kPolicies) + ") + 1, 'copy ' || i, i FROM k");
    // Media of library 1 for the report lists.
    exec(db, "INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName) VALUES (1, 'library1', 'tape library')");
    exec(db, "INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (1, 'master1', 1)");
    exec(db, "INSERT INTO MMExportLocation (ExportLocationId, ExportLocationName) VALUES (1, 'vault')");
    // The barcode uses (i + 1) / 2, so media 1 and 2 share BC000001 and media 3 and 4 share
    // BC000002. Every third medium gets location 2 and the rest get 1. These values match the raw
    // duplicate query, which joins a slot for location 1 and a drive for location 2.
    exec(db,
         range +
             "INSERT INTO MMMedia (MediaId, UniqueId, BarCode, MediaTypeId, LibraryId, MediaLocation, mediaText1, "
             "ExportLocationId, MediaFlags) SELECT i, 'unique-' || i, printf('BC%06d', (i + 1) / 2), 1, 1, "
             "CASE WHEN i % 3 = 0 THEN 2 ELSE 1 END, '', 1, 0 FROM k");
    // Slot i holds medium i, but only for media not divisible by 3; the others sit in drives.
    exec(db,
         range +
             "INSERT INTO MMSlot (SlotId, BarCode, LibraryId, MediaId) SELECT i, 'slot ' || i, 1, i FROM k "
             "WHERE i % 3 <> 0");
    // Drive i holds medium i when i % 3 = 0 and MediaId 0 otherwise. All N drives are in master
    // pool 1 of library 1, so the library's drive list has N entries.
    exec(db,
         range +
             "INSERT INTO MMDrive (DriveId, DriveName, AliasName, MasterPoolId, MediaId, DriveVendor, DriveModel, "
             "FirmwareRevision, DriveEnabled, DriveSoftState) SELECT i, 'drive' || i, 'drive alias ' || i, 1, "
             "CASE WHEN i % 3 = 0 THEN i ELSE 0 END, 'vendor', 'model', 'G9Q1', 1, 1 FROM k");
    exec(db,
         range +
             "INSERT INTO MMVolume (VolumeName, MediaId, MediaGroupId, LastBackupTime, LastRestoreTime, "
             "VolumeFlags) SELECT 'V' || i, i, (i % 10) + 1, 1600000000 + i, 0, 0 FROM k");
    // Only every tenth drive gets a resource, id equal to the drive id. The next statement links
    // that resource to job 7000 + i.
    exec(db,
         range + "INSERT INTO MMResource (ResourceId, DriveId, MasterPoolId) SELECT i, i, 1 FROM k WHERE i % 10 = 0");
    exec(db, range + "INSERT INTO MMResourceToJob (ResourceId, JobIdLow) SELECT i, 7000 + i FROM k WHERE i % 10 = 0");
    // Devices with one controller each.
    exec(db,
         range +
             "INSERT INTO MMDevice (deviceId, deviceName, deviceNumber1, deviceNumber2, deviceNumber12) SELECT i, "
             "'device' || i, 1, 2, 12 FROM k");
    // Controller i belongs to device i, hosted on (i % 20) + 1.
    exec(db,
         range +
             "INSERT INTO MMDeviceController (deviceControllerId, clientId, deviceId, deviceControllerActive, "
             "deviceControllerEnabled, userName, userPassword, folder, DeviceAccessType) SELECT i, (i % " +
             std::to_string(kHosts) +
             ") + 1, i, 1, 1, 'dev-user', 'stored-device-password', '/export/f' || i, 1 "
             "FROM k");
    exec(db, "COMMIT");
    exec(db, "ANALYZE");
}

// Holds the benchmark databases, each built by fill. forSize(n).path names the file for N = n.
ZqBenchDatabases<> g_databases("zq_bench_entitylists", fill);

// Registered in main as the Setup hook of every benchmark.
void useDatabase(const benchmark::State& state) { g_databases.use(state); }

// The benchmark's single argument is N, the entity count the database was filled with.
int entities(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// Statements run with the raw SQLite API on a connection of its own, every
// column of every row copied out (texts into a buffer, numbers summed), as a
// reader that wants the values must.
class RawRead {
public:
    // Opens a read-only connection of its own, without SQLite's connection mutex, and prepares the
    // statement once with the persistent hint. Each rows() call then only steps and resets it. The
    // connection handle is passed to the check even when the open fails.
    RawRead(const std::string& path, const char* sql)
    {
        zqBenchCheck(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), m_db,
                     "open");
        zqBenchCheck(sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_st, nullptr), m_db, "prepare");
    }
    // The statement is finalized before the connection closes; sqlite3_close refuses to close
    // while a prepared statement is still open.
    ~RawRead()
    {
        sqlite3_finalize(m_st);
        sqlite3_close(m_db);
    }
    // Copies are deleted because two copies would finalize and close the same handles twice.
    RawRead(const RawRead&) = delete;
    RawRead& operator=(const RawRead&) = delete;

    // Callers bind parameters here before rows(). Bindings survive sqlite3_reset, so a value bound
    // once stays in effect for later reads.
    sqlite3_stmt* statement() { return m_st; }
    // Every row, every column copied; the row count.
    long long rows()
    {
        long long n = 0;
        while (sqlite3_step(m_st) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(m_st);
            for (int c = 0; c < columns; ++c) {
                // Texts longer than the buffer are cut to 4095 bytes plus the terminator; a
                // 5000-byte value keeps its first 4095 bytes. Each copy overwrites the previous
                // one.
                if (sqlite3_column_type(m_st, c) == SQLITE_TEXT) {
                    std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(m_st, c));
                    if (size >= sizeof m_text)
                        size = sizeof m_text - 1;
                    std::memcpy(m_text, sqlite3_column_text(m_st, c), size);
                    m_text[size] = '\0';
                } else {
                    // Every non-text column is read as a 64-bit integer; a NULL adds 0.
                    m_sum += sqlite3_column_int64(m_st, c);
                }
            }
            ++n;
        }
        // Resetting lets the next call run from the first row again with the same bindings.
        sqlite3_reset(m_st);
        // DoNotOptimize keeps the compiler from discarding the copies as unused.
        benchmark::DoNotOptimize(m_sum);
        benchmark::DoNotOptimize(m_text);
        return n;
    }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_st = nullptr;
    char m_text[4096];
    // Accumulates over all calls and is never cleared; it exists only so the reads have an
    // observable result.
    long long m_sum = 0;
};

// ---------------------------------------------------------------- index cache listing

int accessEntries(const MMGetIndexCacheListForMAResp& resp)
{
    // Adds up access entries over every pool and cache of the response. Host 1 has one path per
    // cache, so a complete listing gives N.
    int count = 0;
    for (int p = 0; p < resp.numIndexPools; ++p)
        for (int c = 0; c < resp.indexPools[p].numIndexCaches; ++c)
            count += resp.indexPools[p].indexCaches[c].numIndexAccess;
    return count;
}

// The access paths of the media agent with the columns their entries take,
// each with its cache and the cache's pool.
const char kRawIndexCacheList[] =
    "SELECT a.idxAccessPathId, a.idxCacheId, a.hostClientId, a.accessPath, a.userName, a.password, a.enabled, "
    "a.softState, a.offlineReason, a.priority, a.localTimestamp, a.localAgeingDays, "
    "a.localAgeingDiskSpacePercentage, c.idxCacheId, c.idxPoolId, c.cacheName, c.enabled, c.cacheAttribute, "
    "c.softState, c.offlineReason, c.ageingDiskSpacePercentage, c.fillUpOrder, c.lastUpdateTime, "
    "c.freeDiskSpaceMB, c.ownerClientId, p.idxPoolId, p.poolName, p.enabled, p.shared, p.ageingDays "
    "FROM IdxAccessPath a JOIN IdxCache c ON c.idxCacheId = a.idxCacheId JOIN IdxPool p ON p.idxPoolId = "
    "c.idxPoolId WHERE a.hostClientId = ?1 AND c.cacheType = 1 ORDER BY a.idxAccessPathId";

// The raw statement is prepared once outside the timed calls, while the facade and its request are
// built fresh in each call. Success requires return code 0 and N access entries. held() is called
// while resp still holds the list, before freeDriveIndexCacheListResp releases it.
void BM_IndexCacheList(benchmark::State& state)
{
    const int n = entities(state);
    RawRead raw(g_databases.forSize(n).path, kRawIndexCacheList);
    zqBenchAlternate(
        state, "index cache listing failed or incomplete",
        [&](auto held) {
            ZQMMDBIdxInfo facade;
            MMGetIndexCacheListForMAReq req;
            req.hostClientId = kListedHost;
            MMGetIndexCacheListForMAResp resp;
            const bool whole = facade.getIndexCacheList(req, resp) == 0 && accessEntries(resp) == n;
            held();
            facade.freeDriveIndexCacheListResp(resp);
            return whole;
        },
        [&] {
            // The host id is bound as ?1; all caches have cacheType 1, so the join yields exactly
            // N rows.
            sqlite3_bind_int(raw.statement(), 1, kListedHost);
            return raw.rows() == n;
        });
}

// ---------------------------------------------------------------- sub-store list

// Every sub-store with the columns its entry takes, its cache, path, host,
// the first copy of its store and that copy's storage policy.
const char kRawSubStoreList[] =
    "SELECT s.SIDBStoreId, s.SubStoreId, s.KelVaneId, s.GroupNumber, s.IdxCacheId, s.IdxAccessPathId, s.ClientId, "
    "s.FirstBackupTime, s.Flags, s.TotalDataSizeBytes, s.InstancedDataSizeBytes, s.Status, s.LastAccessTime, "
    "s.InactiveMarker, s.Version, s.LastSnapTime, s.ReconstructionLevel, s.PrimaryId, s.MemDBTimeStamp, "
    "s.CorruptionTime, s.ZeroRefBatch, s.MaxNumOfAFsInSecFile, s.ExtendedFlags, s.PageSize, c.idxCacheId, "
    "c.idxPoolId, c.cacheName, c.enabled, c.cacheAttribute, c.softState, c.offlineReason, "
    "c.ageingDiskSpacePercentage, c.fillUpOrder, c.lastUpdateTime, c.freeDiskSpaceMB, c.offlineThresholdMB, "
    "c.warningThresholdMB, a.idxAccessPathId, a.idxCacheId, a.hostClientId, a.accessPath, a.userName, a.password, "
    "a.enabled, a.softState, a.offlineReason, a.priority, h.name, h.net_hostname, h.zqdPort, h.evmgrcPort, g.id, "
    "g.name, p.name FROM IdxSIDBSubStore s JOIN IdxCache c ON c.idxCacheId = s.IdxCacheId "
    "JOIN IdxAccessPath a ON a.idxAccessPathId = s.IdxAccessPathId JOIN APP_Client h ON h.id = s.ClientId "
    "JOIN archGroupCopy g ON g.id = (SELECT MIN(x.id) FROM archGroupCopy x WHERE x.SIDBStoreId = s.SIDBStoreId) "
    "JOIN archGroup p ON p.id = g.archGroupId ORDER BY s.SIDBStoreId, s.SubStoreId";

// Takes an empty request; success means return code 0 and numSubStores equal to N. The list is
// freed only after held().
void BM_SubStoreList(benchmark::State& state)
{
    const int n = entities(state);
    RawRead raw(g_databases.forSize(n).path, kRawSubStoreList);
    zqBenchAlternate(
        state, "sub-store list failed or incomplete",
        [&](auto held) {
            ZQMMDBIdxSIDBStoreInfo facade;
            MMGetSIDBSubStoreListReq req;
            MMGetSIDBSubStoreListResp resp;
            const bool whole = facade.getSIDBSubStoreList(req, resp) == 0 && resp.numSubStores == n;
            held();
            facade.freeGetSIDBSubStoreList(resp);
            return whole;
        },
        [&] { return raw.rows() == n; });
}

// ---------------------------------------------------------------- report lists

// The body of a procedure as the database stores it.
std::string body(sqlite3* db, const char* procedure)
{
    // Looks up the stored text of a routine by name in zq_routine. The name is bound as
    // SQLITE_STATIC, which is sound because the caller's string outlives the statement.
    sqlite3_stmt* st = nullptr;
    zqBenchCheck(sqlite3_prepare_v2(db, "SELECT body FROM zq_routine WHERE name = ?1", -1, &st, nullptr), db, "body");
    sqlite3_bind_text(st, 1, procedure, -1, SQLITE_STATIC);
    std::string text;
    if (sqlite3_step(st) == SQLITE_ROW)
        text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    // A missing routine and an empty body both end here, raising an error that names the
    // procedure.
    if (text.empty())
        throw std::runtime_error(std::string("no body for ") + procedure);
    return text;
}

// Reads a body over a short-lived read-only connection. The connection is closed on both the
// normal and the throwing path, so a missing body does not leak the handle.
std::string bodyOf(int n, const char* procedure)
{
    sqlite3* db = nullptr;
    zqBenchCheck(sqlite3_open_v2(g_databases.forSize(n).path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    try {
        std::string text = body(db, procedure);
        sqlite3_close(db);
        return text;
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

// The raw side runs the stored body of getExportMediaList. Parameter 1 is library 1 and parameters
// 2 to 6 are zero, mirroring the facade's arguments. Every medium belongs to library 1, so both
// sides must yield N entries. This facade signals success with 1, not 0.
void BM_ExportList(benchmark::State& state)
{
    const int n = entities(state);
    // The temporary string from bodyOf lives until the end of this statement, which is long enough
    // because the constructor prepares from it right away.
    RawRead raw(g_databases.forSize(n).path, bodyOf(n, "getExportMediaList").c_str());
    zqBenchAlternate(
        state, "export candidate list failed or incomplete",
        [&](auto held) {
            ZQMMDBInfoForRpt facade;
            std::vector<MMExportedMediaInfo> media;
            const bool whole =
                facade.getExportMediaList(1, 0, 0, 0, 0, 0, &media) == 1 && media.size() == static_cast<std::size_t>(n);
            held();
            return whole;
        },
        [&] {
            sqlite3_stmt* st = raw.statement();
            sqlite3_bind_int(st, 1, 1);
            for (int i = 2; i <= 6; ++i)
                sqlite3_bind_int(st, i, 0);
            return raw.rows() == n;
        });
}

// The raw side runs the stored body of RptGetDriveListByLibId with library 1 bound as ?1. All N
// drives are in that library's master pool, so N rows are expected from both sides.
void BM_LibraryDriveList(benchmark::State& state)
{
    const int n = entities(state);
    RawRead raw(g_databases.forSize(n).path, bodyOf(n, "RptGetDriveListByLibId").c_str());
    zqBenchAlternate(
        state, "drive list of the library failed or incomplete",
        [&](auto held) {
            ZQMMDBInfoForRpt facade;
            std::vector<DriveInfo> drives;
            const bool whole =
                facade.getDriveListByLibId(1, &drives) == 1 && drives.size() == static_cast<std::size_t>(n);
            held();
            return whole;
        },
        [&] {
            sqlite3_bind_int(raw.statement(), 1, 1);
            return raw.rows() == n;
        });
}

// The duplicate barcodes of media in slots (the procedure's body), then every
// medium of a duplicate barcode with its library and export location (the
// cursor's query), each with its slot's or drive's name.
const char kRawDuplicateMedia[] =
    "WITH RECURSIVE codes(code) AS (SELECT (SELECT MIN(BarCode) FROM MMMedia WHERE BarCode > '') UNION ALL "
    "SELECT (SELECT MIN(n.BarCode) FROM MMMedia n WHERE n.BarCode > codes.code) FROM codes WHERE codes.code IS NOT "
    "NULL), kept AS (SELECT codes.code AS code FROM codes WHERE codes.code IS NOT NULL AND (SELECT COUNT(*) FROM "
    "MMMedia c WHERE c.BarCode = codes.code AND c.MediaTypeId <> 10001) > 1 AND EXISTS (SELECT 1 FROM MMMedia g "
    "WHERE g.BarCode = codes.code AND IFNULL(g.mediaText1, '') = '')) SELECT DISTINCT M.MediaId, M.BarCode, "
    "L.AliasName, M.MediaLocation, E.ExportLocationName, s.BarCode, d.AliasName FROM kept JOIN MMMedia M ON "
    "M.BarCode = kept.code JOIN MMLibrary L ON L.LibraryId = M.LibraryId JOIN MMExportLocation E ON "
    "E.ExportLocationId = M.ExportLocationId LEFT JOIN MMSlot s ON s.MediaId = M.MediaId AND M.MediaLocation = 1 "
    "LEFT JOIN MMDrive d ON d.MediaId = M.MediaId AND M.MediaLocation = 2 ORDER BY M.BarCode, M.MediaId";

// Both statements run once before timing, and their combined row count becomes the length the
// facade's list must match. The facade must also return 1, give a non-empty list, and give a last
// entry with a non-empty location.
void BM_DuplicateBarcodes(benchmark::State& state)
{
    const int n = entities(state);
    RawRead slots(g_databases.forSize(n).path, bodyOf(n, "rptGetDuplicateBarCodeForSlot").c_str());
    RawRead media(g_databases.forSize(n).path, kRawDuplicateMedia);
    const long long expected = slots.rows() + media.rows();
    zqBenchAlternate(
        state, "duplicate barcode list failed or incomplete",
        [&](auto held) {
            ZQMMDBInfoForRpt facade;
            std::vector<DuplicateBarcodeInfo> list;
            const bool whole = facade.getDuplicateBarcodeList(list) == 1 &&
                static_cast<long long>(list.size()) == expected && !list.empty() && list.back().location[0] != '\0';
            held();
            return whole;
        },
        [&] {
            // The media rows are kept apart from the total so they can be checked against N on
            // their own.
            const long long mediaRows = media.rows();
            return slots.rows() + mediaRows == expected && mediaRows == n;
        });
}

// ---------------------------------------------------------------- devices

const char kRawDevices[] =
    "SELECT d.deviceId, d.deviceName, d.deviceNumber1, d.deviceNumber2, d.deviceNumber3, d.deviceNumber5, "
    "d.deviceNumber6, d.deviceNumber7, d.deviceNumber8, d.deviceNumber9, d.deviceNumber10, d.deviceNumber12, "
    "c.deviceControllerId, c.clientId, c.deviceControllerActive, c.deviceControllerEnabled, c.SNRVolumeId, "
    "c.userName, c.userPassword, c.folder, c.DeviceAccessType "
    "FROM MMDevice d LEFT JOIN MMDeviceController c ON c.deviceId = d.deviceId "
    "ORDER BY d.deviceId, c.deviceControllerId";

// Besides return code 0 and N devices, the facade check looks at the last device's controller
// count. The index n - 1 is valid because sizes are at least 10.
void BM_DeviceList(benchmark::State& state)
{
    const int n = entities(state);
    RawRead raw(g_databases.forSize(n).path, kRawDevices);
    zqBenchAlternate(
        state, "device list failed or incomplete",
        [&](auto held) {
            ZQMMDBDeviceInfo facade;
            MMGetDeviceListResp resp;
            const bool whole =
                facade.getdeviceList(resp) == 0 && resp.numDevices == n && resp.deviceList[n - 1].numControllers == 1;
            held();
            facade.freeGetDeviceList(resp);
            return whole;
        },
        [&] { return raw.rows() == n; });
}

// Parses a comma-separated list where each entry must be a whole number from 10 to 1000000. A
// trailing comma ends the list: "1000," gives {1000}. An empty entry or any other separator
// throws, since strtol then reads no digits: "1000,,5" fails at the second comma. An empty string
// gives an empty list.
std::vector<int> parseSizes(const char* text)
{
    std::vector<int> sizes;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 10 || n > 1000000)
            throw std::runtime_error(std::string("sizes are whole numbers from 10 to 1000000: ") + text);
        sizes.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

} // namespace

// Starts from the default sizes 1000 and 10000, which zqBenchInitialize may replace using
// parseSizes; if it returns false the program exits with 1. Each benchmark is registered with the
// database Setup hook, millisecond units and 0.05 s of warm-up, with one argument per size. The
// databases are removed both after a failed run and after the summary.
int main(int argc, char** argv)
{
    std::vector<int> sizes = {1000, 10000};
    if (!zqBenchInitialize(argc, argv, sizes, parseSizes))
        return 1;
    using Fn = void (*)(benchmark::State&);
    const struct {
        const char* name;
        Fn fn;
    } all[] = {
        {"BM_IndexCacheList", BM_IndexCacheList},
        {"BM_SubStoreList", BM_SubStoreList},
        {"BM_ExportList", BM_ExportList},
        {"BM_LibraryDriveList", BM_LibraryDriveList},
        {"BM_DuplicateBarcodes", BM_DuplicateBarcodes},
        {"BM_DeviceList", BM_DeviceList},
    };
    // Google Benchmark calls the Setup hook before each run of a benchmark, so the database for
    // that run's size is selected before the benchmark function starts.
    for (const auto& b : all) {
        auto* registered = benchmark::RegisterBenchmark(b.name, b.fn)->Setup(useDatabase);
        registered->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.05);
        for (int n : sizes)
            registered->Arg(n);
    }
    ZqBenchFigures figures;
    try {
        // An exception raised inside a benchmark, such as a missing procedure body, is caught
        // here. The message is printed and the databases are removed before exiting with 1.
        benchmark::RunSpecifiedBenchmarks(&figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        g_databases.removeAll();
        return 1;
    }
    // After the runs, one ratio line is printed per benchmark, under a heading that includes the
    // SQLite library version.
    std::printf("\nLists against the same rows read raw (processor time per call, medians; SQLite %s):\n",
                sqlite3_libversion());
    zqBenchRatios(figures, "index cache listing", "BM_IndexCacheList", 2);
    zqBenchRatios(figures, "sub-store list", "BM_SubStoreList", 2);
    zqBenchRatios(figures, "export candidate list", "BM_ExportList", 2);
    zqBenchRatios(figures, "drives of a library", "BM_LibraryDriveList", 2);
    zqBenchRatios(figures, "duplicate barcodes", "BM_DuplicateBarcodes", 2);
    zqBenchRatios(figures, "device list", "BM_DeviceList", 2);
    benchmark::Shutdown();
    g_databases.removeAll();
    return 0;
}
