// Snapshot prune, deletion and clean-up lists at scale. A database made by
// zqCreateDatabase holds, for each size N:
//   - N aged volumes (PruneFlags 3) of 20 media agents, all marked for
//     deletion on mount host 50, each with one snap on one array, its map and
//     one metadata item of the volume and of the snap, and each mounted (due
//     for clean-up) by a mount job of ten volumes;
//   - N application-aware volumes (flag 0x20000), not aged, likewise with a
//     snap, map, metadata and a due mount, and the link of their archive
//     file to the virtual machine they are mounted on.
// On it the benchmarks time, each against the same records read whole with
// the raw SQLite API on the same file (every column taken and kept), the two
// alternating in every iteration:
//   - the collect-then-read prune list (every aged map, one set per media
//     agent), and the request scheduler at its default budget (3,000 maps at
//     most; no raw twin);
//   - the deletion lists of host 50: grouped (one set per array and engine)
//     and in one set;
//   - the clean-up lists: plain mounts (one set per mount job) and
//     application-aware mounts (with the GUID of the virtual machine).
// Times are the medians of the calls' processor times (the machine is
// shared); the summary at the end gives the ratios, statements per call,
// peak heap against the raw read's and the targets.
//
//   zq_bench_snapprune [--sizes=10000,100000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZqBenchDatabase.h"
#include "ZqBenchSnapshot.h"
#include "facades/ZQMMDBSnapInfo.h"

namespace {

constexpr int kMediaAgents = 20;
constexpr int kDeletingHost = 50;
constexpr int kVolumesPerMountJob = 10;
constexpr long long kAppAware = 0x20000;

std::string range(int from, int to)
{
    return "WITH RECURSIVE k(i) AS (SELECT " + std::to_string(from) + " UNION ALL SELECT i + 1 FROM k WHERE i < " +
        std::to_string(to) + ") ";
}

// Volumes from..to: each with a snap, a map, metadata of volume and snap
// (ids 2i and 2i + 1) and a due mount of mount job jobBase + i / 10 on mount
// host 60 + i % 20.
void fillVolumes(sqlite3* db, int from, int to, const std::string& volumeColumns, const std::string& volumeValues,
                 int jobBase)
{
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMVolume (SMVolumeId, SourceClientId, JobId, CopyId, ArchFileId, "
                  "SourcePath, SourceDevice" +
                  volumeColumns + ") SELECT i, 100 + i % " + std::to_string(kMediaAgents) +
                  ", 70, 1, 100000 + i, '/data/volume' || i, '/dev/sd' || i" + volumeValues + " FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMSnap (SMSnapId, SnapShotEngineId, ControlHostId, SnapDevice, "
                  "UniqueIdentifier) SELECT i, 1, 9, '/dev/snap' || i, 'snap-' || i FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId, MetaDataId) SELECT i, i, i, 0 "
                  "FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) SELECT 2 * i, 7, 1, "
                  "i, '<SMMetaDataInfo><![CDATA[volume ' || i || ']]></SMMetaDataInfo>' FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) SELECT 2 * i + 1, 8, "
                  "2, i, '<SMMetaDataInfo><![CDATA[snap ' || i || ']]></SMMetaDataInfo>' FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMMountVolume (SMMountVolumeId, SMVolumeId, MountHostId, JobId, "
                  "MountStatus, LogicalUnmountTime) SELECT i, i, 60 + i % " +
                  std::to_string(kMediaAgents) + ", " + std::to_string(jobBase) + " + i / " +
                  std::to_string(kVolumesPerMountJob) + ", 1, 1000 FROM k");
    zqRawExec(db,
              range(from, to) +
                  "INSERT INTO SMMountMap (SMMountMapId, SMMountVolumeId, SMVolSnapMapId, "
                  "SMVolumeId, SMSnapId) SELECT i, i, i, i, i FROM k");
}

void fill(sqlite3* db, int n)
{
    zqRawExec(db, "BEGIN");
    zqRawExec(db, "INSERT INTO SMSnapShotEngine (SnapShotEngineId, SnapVendorName) VALUES (1, 'vendor')");
    zqRawExec(db, "INSERT INTO SMControlHost (ControlHostId, SnapShotEngineId, SMHostName) VALUES (9, 1, 'array9')");
    fillVolumes(db, 1, n, ", VolumeFlags, PruneFlags, RetryCount, MountHostId",
                ", 0, 3, 0, " + std::to_string(kDeletingHost), 1000);
    fillVolumes(db, n + 1, 2 * n, ", VolumeFlags", ", " + std::to_string(kAppAware), 1000000);
    zqRawExec(db,
              range(n + 1, 2 * n) +
                  "INSERT INTO ArchVSAAppAFLink (archFileId, copyId, mountVMGUID, flags) "
                  "SELECT 100000 + i, 1, 'vm-guid-' || i, 0 FROM k");
    zqRawExec(db, "COMMIT");
}

ZqBenchDatabases<> g_databases("zq_bench_snapprune", [](sqlite3* db, ZqBenchDatabase& d) { fill(db, d.n); });

void useDatabase(const benchmark::State& state) { g_databases.use(state); }

template <class List> std::size_t mapsOf(const List& list)
{
    std::size_t maps = 0;
    for (const SMVolSnapInfo& set : list)
        maps += static_cast<std::size_t>(set.numOfVolSnapMap());
    return maps;
}

// ---------------------------------------------------------------- raw reads

// The records of maps whose volumes `volumes` selects (a query of volume ids
// with ?1 its one number): every column of map, volume and snap, then of the
// metadata of those volumes and snaps (the one engine and array of the
// snaps are left out).
std::string rawRecords(const std::string& volumes)
{
    return "SELECT m.*, v.*, s.* FROM (" + volumes +
        ") x JOIN SMVolume v ON v.SMVolumeId = x.id JOIN SMVolSnapMap m ON m.SMVolumeId = v.SMVolumeId "
        "JOIN SMSnap s ON s.SMSnapId = m.SMSnapId ORDER BY m.SMVolSnapMapId";
}

std::string rawMetaData(const std::string& volumes)
{
    return "SELECT md.* FROM (" + volumes +
        ") x JOIN SMMetaData md ON md.RefId = x.id AND md.RefType = 1 UNION ALL SELECT md.* FROM (" + volumes +
        ") x JOIN SMVolSnapMap m ON m.SMVolumeId = x.id JOIN SMMetaData md ON md.RefId = m.SMSnapId AND "
        "md.RefType = 2";
}

// The volumes of each list (?1: the one number a list takes).
const char kAgedVolumes[] = "SELECT SMVolumeId AS id FROM SMVolume WHERE PruneFlags BETWEEN 3 AND 6 AND ?1 = ?1";
const char kDoomedVolumes[] = "SELECT SMVolumeId AS id FROM SMVolume WHERE MountHostId = ?1 AND PruneFlags > 0";
const char kDueVolumes[] =
    "SELECT mv.SMVolumeId AS id FROM SMMountVolume mv JOIN SMVolume v ON v.SMVolumeId = mv.SMVolumeId WHERE "
    "mv.LogicalUnmountTime BETWEEN 1 AND CAST(strftime('%s', 'now') AS INTEGER) AND mv.MountStatus > 0 AND "
    "(v.VolumeFlags & 131072) = ?1";

// A raw read of the records of one list, kept as rows.
class RawRead {
public:
    RawRead(const ZqBenchDatabase& d, const std::string& volumes, long long number, bool guids = false)
        : m_db(zqRawOpen(d, false)), m_number(number)
    {
        m_records = zqRawPrepare(m_db, rawRecords(volumes));
        m_metaData = zqRawPrepare(m_db, rawMetaData(volumes));
        if (guids)
            m_guids = zqRawPrepare(m_db,
                                   "SELECT l.* FROM (" + volumes +
                                       ") x JOIN SMVolume v ON v.SMVolumeId = x.id JOIN ArchVSAAppAFLink l ON "
                                       "l.archFileId = v.ArchFileId AND l.copyId = v.CopyId");
    }
    ~RawRead()
    {
        sqlite3_finalize(m_records);
        sqlite3_finalize(m_metaData);
        sqlite3_finalize(m_guids);
        sqlite3_close(m_db);
    }
    RawRead(const RawRead&) = delete;
    RawRead& operator=(const RawRead&) = delete;

    // Reads the records in one read transaction: whether n maps with both
    // metadata items each (and n links) came back.
    bool read(std::size_t n)
    {
        std::vector<ZqRawRow> rows;
        zqRawExec(m_db, "BEGIN");
        sqlite3_stmt* statements[] = {m_records, m_metaData, m_guids};
        std::size_t counts[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (statements[i] == nullptr)
                continue;
            sqlite3_bind_int64(statements[i], 1, m_number);
            counts[i] = zqRawKeepRows(statements[i], rows);
        }
        zqRawExec(m_db, "COMMIT");
        return counts[0] == n && counts[1] == 2 * n && (m_guids == nullptr || counts[2] == n);
    }

private:
    sqlite3* m_db;
    long long m_number;
    sqlite3_stmt* m_records = nullptr;
    sqlite3_stmt* m_metaData = nullptr;
    sqlite3_stmt* m_guids = nullptr;
};

// ---------------------------------------------------------------- lists

// One list's benchmark: list(facade, held) makes the call and returns the
// maps it listed (-1 when it failed).
void listBench(benchmark::State& state, const char* volumes, long long number, bool guids,
               const std::function<long long(ZQMMDBSnapInfo&, const std::function<void()>&)>& list)
{
    const ZqBenchDatabase& d = g_databases.forSize(static_cast<int>(state.range(0)));
    const std::size_t n = static_cast<std::size_t>(d.n);
    RawRead raw(d, volumes, number, guids);
    ZqBenchTimed t;
    t.facade = [&](const std::function<void()>& held) {
        ZQMMDBSnapInfo facade;
        return list(facade, held) == static_cast<long long>(n);
    };
    t.raw = [&] { return raw.read(n); };
    zqBenchTimed(state, "list failed or incomplete", t);
}

void BM_PruneList(benchmark::State& state)
{
    listBench(state, kAgedVolumes, 0, false, [](ZQMMDBSnapInfo& facade, const std::function<void()>& held) {
        std::vector<SMVolSnapInfo> list;
        const int rc = facade.getVolSnapListForSnapPruningDbOpt(list, false, nullptr);
        held();
        return rc == 0 ? static_cast<long long>(mapsOf(list)) : -1;
    });
}

void BM_DeleteList(benchmark::State& state)
{
    listBench(state, kDoomedVolumes, kDeletingHost, false,
              [](ZQMMDBSnapInfo& facade, const std::function<void()>& held) {
                  std::list<SMVolSnapInfo> list;
                  const int rc = facade.getVolSnapListToDelete(kDeletingHost, list, nullptr);
                  held();
                  return rc == 0 ? static_cast<long long>(mapsOf(list)) : -1;
              });
}

void BM_DeleteSet(benchmark::State& state)
{
    listBench(state, kDoomedVolumes, kDeletingHost, false,
              [](ZQMMDBSnapInfo& facade, const std::function<void()>& held) {
                  SMVolSnapInfo set;
                  const int rc = facade.getVolSnapToDelete(kDeletingHost, set, nullptr);
                  held();
                  return rc == 0 ? static_cast<long long>(set.numOfVolSnapMap()) : -1;
              });
}

void BM_CleanupList(benchmark::State& state)
{
    listBench(state, kDueVolumes, 0, false, [](ZQMMDBSnapInfo& facade, const std::function<void()>& held) {
        std::vector<SMVolSnapInfo> list;
        const int rc = facade.getVolSnapListForUnmount(list, nullptr);
        held();
        return rc == 0 ? static_cast<long long>(mapsOf(list)) : -1;
    });
}

void BM_CleanupAppAwareList(benchmark::State& state)
{
    listBench(state, kDueVolumes, kAppAware, true, [](ZQMMDBSnapInfo& facade, const std::function<void()>& held) {
        std::vector<SMVolSnapInfo> list;
        const int rc = facade.getVolSnapListForCleanupAppAware(list, nullptr);
        held();
        return rc == 0 ? static_cast<long long>(mapsOf(list)) : -1;
    });
}

void BM_PruneScheduler_Facade(benchmark::State& state)
{
    std::size_t maps = 0;
    for (auto _ : state) {
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list;
        facade.getVolSnapListForSnapPruningV3(list, false, nullptr);
        maps = mapsOf(list);
        if (facade.getErrorCode() != 0 || maps == 0) {
            state.SkipWithError("scheduler failed or handed out nothing");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(maps));
}

std::vector<int> parseSizes(const char* text) { return zqBenchParseSizes(text, 1000000); }

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {10000, 100000};
    if (!zqBenchInitialize(argc, argv, sizes, parseSizes))
        return 1;
    using Fn = void (*)(benchmark::State&);
    const struct {
        const char* name;
        Fn fn;
        const char* what;
    } all[] = {
        {"BM_PruneList", BM_PruneList, "prune list, collect-then-read"},
        {"BM_DeleteList", BM_DeleteList, "deletion list, grouped"},
        {"BM_DeleteSet", BM_DeleteSet, "deletion list, one set"},
        {"BM_CleanupList", BM_CleanupList, "clean-up list, plain mounts"},
        {"BM_CleanupAppAwareList", BM_CleanupAppAwareList, "clean-up list, application-aware"},
    };
    ZqBenchFigures figures;
    ZqBenchLog log("zq_bench_snapprune");
    try {
        for (const auto& b : all) {
            for (int n : sizes) {
                auto* registered = benchmark::RegisterBenchmark(b.name, b.fn)->Setup(useDatabase);
                registered->Unit(benchmark::kMillisecond)->Iterations(n >= 100000 ? 3 : 7)->Arg(n);
            }
        }
        auto* scheduler = benchmark::RegisterBenchmark("BM_PruneScheduler_Facade", BM_PruneScheduler_Facade);
        scheduler->Setup(useDatabase)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.05);
        for (int n : sizes)
            scheduler->Arg(n);
        benchmark::RunSpecifiedBenchmarks(&figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        g_databases.removeAll();
        return 1;
    }
    std::printf("\nPrune, deletion and clean-up lists against the raw reads (processor time per call, medians):\n");
    for (const auto& b : all)
        zqBenchSummary(figures, b.what, b.name, sizes, 2, 0, 1.5);
    benchmark::Shutdown();
    g_databases.removeAll();
    return 0;
}
