// Prune lists at scale. A database made by zqCreateDatabase holds N aged
// volumes (PruneFlags 3) of 20 media agents, each with one snap on one array,
// its map and one metadata item, for N = 1,000 and 10,000. On it the
// benchmarks time:
//   - the collect-then-read list (every aged map, one set per media agent)
//     against the same records read whole with the raw SQLite API (one join
//     of maps, volumes, snaps and volume metadata, every column taken);
//   - the request scheduler at its default budget (30 requests of 100 snaps,
//     2 per media agent: 3,000 maps at most).
//
//   zq_bench_snapprune [--sizes=1000,10000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZqBenchDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"

namespace {

constexpr int kMediaAgents = 20;

void exec(sqlite3* db, const std::string& sql)
{
    zqBenchCheck(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql);
}

void fill(sqlite3* db, int n)
{
    const std::string range =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) + ") ";
    exec(db, "BEGIN");
    exec(db, "INSERT INTO SMSnapShotEngine (SnapShotEngineId, SnapVendorName) VALUES (1, 'vendor')");
    exec(db, "INSERT INTO SMControlHost (ControlHostId, SnapShotEngineId, SMHostName) VALUES (9, 1, 'array9')");
    exec(db,
         range +
             "INSERT INTO SMVolume (SMVolumeId, SourceClientId, PruneFlags, RetryCount, JobId, SourcePath, "
             "SourceDevice) SELECT i, 100 + i % " +
             std::to_string(kMediaAgents) + ", 3, 0, 70, '/data/volume' || i, '/dev/sd' || i FROM k");
    exec(db,
         range +
             "INSERT INTO SMSnap (SMSnapId, SnapShotEngineId, ControlHostId, SnapDevice, UniqueIdentifier) "
             "SELECT i, 1, 9, '/dev/snap' || i, 'snap-' || i FROM k");
    exec(db,
         range +
             "INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId, MetaDataId) SELECT i, i, i, 0 "
             "FROM k");
    exec(db,
         range +
             "INSERT INTO SMMetaData (MetaDataId, MetaDataType, RefType, RefId, MetaData) SELECT i, 7, 1, i, "
             "'<SMMetaDataInfo><![CDATA[volume ' || i || ']]></SMMetaDataInfo>' FROM k");
    exec(db, "COMMIT");
}

ZqBenchDatabases<> g_databases("zq_bench_snapprune", [](sqlite3* db, ZqBenchDatabase& d) { fill(db, d.n); });

ZqBenchDatabase& databaseFor(int n) { return g_databases.forSize(n); }

void useDatabase(const benchmark::State& state) { g_databases.use(state); }

std::size_t mapsOf(const std::vector<SMVolSnapInfo>& list)
{
    std::size_t maps = 0;
    for (const SMVolSnapInfo& set : list)
        maps += static_cast<std::size_t>(set.numOfVolSnapMap());
    return maps;
}

void BM_PruneList_Facade(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list;
        if (facade.getVolSnapListForSnapPruningDbOpt(list, false, nullptr) != 0 || mapsOf(list) != n) {
            state.SkipWithError("prune list failed or incomplete");
            break;
        }
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(n));
}

// The same records read whole: every column of each map, its volume, its
// snap and the volume's metadata.
void BM_PruneList_Raw(benchmark::State& state)
{
    const ZqBenchDatabase& d = databaseFor(static_cast<int>(state.range(0)));
    sqlite3* db = nullptr;
    zqBenchCheck(sqlite3_open_v2(d.path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), db, "open");
    sqlite3_stmt* st = nullptr;
    zqBenchCheck(sqlite3_prepare_v2(db,
                                    "SELECT m.*, v.*, s.*, md.* FROM SMVolume v JOIN SMVolSnapMap m ON m.SMVolumeId = "
                                    "v.SMVolumeId JOIN SMSnap s ON s.SMSnapId = m.SMSnapId LEFT JOIN SMMetaData md ON "
                                    "md.RefId = v.SMVolumeId AND md.RefType = 1 WHERE v.PruneFlags BETWEEN 3 AND 6",
                                    -1, &st, nullptr),
                 db, "prepare");
    long long rows = 0;
    for (auto _ : state) {
        std::size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                    bytes += std::strlen(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                else
                    bytes += static_cast<std::size_t>(sqlite3_column_int64(st, i));
            }
            ++rows;
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(rows);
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

std::vector<int> parseSizes(const char* text)
{
    std::vector<int> sizes;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || value < 1 || value > 1000000)
            throw std::runtime_error(std::string("bad --sizes: ") + text);
        sizes.push_back(static_cast<int>(value));
        p = *end == ',' ? end + 1 : end;
        if (*end != ',' && *end != '\0')
            throw std::runtime_error(std::string("bad --sizes: ") + text);
    }
    return sizes;
}

} // namespace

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
        {"BM_PruneList_Facade", BM_PruneList_Facade},
        {"BM_PruneList_Raw", BM_PruneList_Raw},
        {"BM_PruneScheduler_Facade", BM_PruneScheduler_Facade},
    };
    try {
        for (const auto& b : all) {
            auto* registered = benchmark::RegisterBenchmark(b.name, b.fn)->Setup(useDatabase);
            registered->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.05);
            for (int n : sizes)
                registered->Arg(n);
        }
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        g_databases.removeAll();
        return 1;
    }
    benchmark::Shutdown();
    g_databases.removeAll();
    return 0;
}
