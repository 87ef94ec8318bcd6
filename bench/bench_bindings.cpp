// Reads through a generated table binding (MMConfigs) against the same reads
// done with the raw SQLite API on the same data:
//   - one row by key (a statement built per read, as a facade does);
//   - a list of 10,000 rows with getNextRow.
// Prints both and, at the end, the cost per row of the binding relative to
// the raw loop.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "Db/Tbl/MMConfigs.h"
#include "ZqBenchDatabase.h"
#include "ZqBenchSummary.h"

namespace {

// Every table holds this many rows; the list benchmarks check that each read returns exactly this
// count, and the reporter divides list times by it to get a time per row.
constexpr int kRows = 10000;
constexpr int kKeyedReads = 64; // keys cycled through by the keyed read

// Zero-padded to five digits so that the names sort in the same order as i, which matches the raw
// list's ORDER BY name; keyOf(42) gives a name ending in 00042.
std::string keyOf(int i)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "MMS2_CONFIG_BENCH_%05d", i);
    return buf;
}

// kRows configuration rows.
void fill(sqlite3* db, ZqBenchDatabase&)
{
    // A single transaction around all 10,000 inserts means one commit instead of one per row. A
    // failing step throws with the transaction still open, and make then closes the connection and
    // forSize removes the files.
    zqBenchCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* ins = nullptr;
    zqBenchCheck(sqlite3_prepare_v2(db,
                                    "INSERT INTO MMConfigs (name, value, bExposeInGUI, nType, nMin, nMax, "
                                    "nConfigSubSystemId, fallBackValueName) VALUES (?1, ?2, 1, 2, 0, 100000, 4, ?3)",
                                    -1, &ins, nullptr),
                 db, "prepare insert");
    for (int i = 0; i < kRows; ++i) {
        const std::string name = keyOf(i);
        // i % 97 repeats the fallback text every 97 rows, so only 97 distinct fallback names
        // exist.
        const std::string fallback = "MMS2_CONFIG_BENCH_FALLBACK_VALUE_" + std::to_string(i % 97);
        // SQLITE_TRANSIENT makes SQLite copy the text, because name and fallback are destroyed at
        // the end of each loop pass.
        sqlite3_bind_text(ins, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 2, i);
        sqlite3_bind_text(ins, 3, fallback.c_str(), -1, SQLITE_TRANSIENT);
        zqBenchCheck(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    zqBenchCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
}

// fill ignores database.n and always inserts kRows rows, so main asks for size kRows only.
ZqBenchDatabases<> g_databases("zq_bench_bindings", fill);
// main sets this before any benchmark runs, and every RawReader opens it.
std::string g_path; // the one database of this program

// Raw SQLite reader on its own connection, copying into the same row
// structure the binding fills (bounded texts, always terminated).
class RawReader {
public:
    // The open and both prepares happen once per benchmark function, outside the timed loop; any
    // failure throws.
    RawReader()
    {
        zqBenchCheck(sqlite3_open_v2(g_path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), m_db,
                     "open");
        const char* cols = "name, value, bExposeInGUI, nType, nMin, nMax, nConfigSubSystemId, fallBackValueName";
        // Both queries list the columns in the order copyRow reads them by index, 0 to 7.
        const std::string byKey = std::string("SELECT ") + cols + " FROM MMConfigs WHERE name = ?1";
        const std::string list = std::string("SELECT ") + cols + " FROM MMConfigs ORDER BY name";
        zqBenchCheck(sqlite3_prepare_v2(m_db, byKey.c_str(), -1, &m_byKey, nullptr), m_db, "prepare");
        zqBenchCheck(sqlite3_prepare_v2(m_db, list.c_str(), -1, &m_list, nullptr), m_db, "prepare");
    }
    ~RawReader()
    {
        sqlite3_finalize(m_byKey);
        sqlite3_finalize(m_list);
        sqlite3_close(m_db);
    }
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    bool readOne(const std::string& key, MMConfigs_t& row)
    {
        // SQLITE_STATIC does not copy the key, which is valid because the statement is stepped and
        // reset before this call returns, while key is still alive.
        sqlite3_bind_text(m_byKey, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(m_byKey) == SQLITE_ROW;
        if (found)
            copyRow(m_byKey, row);
        sqlite3_reset(m_byKey);
        return found;
    }

    // A single row is reused for every result, so onRow must use each row before the next step
    // overwrites it. The return value is the number of rows, which the caller compares with kRows.
    template <class F> int readAll(MMConfigs_t& row, F&& onRow)
    {
        int n = 0;
        while (sqlite3_step(m_list) == SQLITE_ROW) {
            copyRow(m_list, row);
            onRow(row);
            ++n;
        }
        sqlite3_reset(m_list);
        return n;
    }

private:
    // Copies at most size - 1 bytes and always terminates. A NULL column becomes an empty string.
    // With size 8 and a 20-byte text, 7 bytes plus '\0' are written.
    static void copyText(sqlite3_stmt* st, int col, char* dst, std::size_t size)
    {
        const unsigned char* text = sqlite3_column_text(st, col);
        std::size_t n = text ? static_cast<std::size_t>(sqlite3_column_bytes(st, col)) : 0;
        if (n > size - 1)
            n = size - 1;
        if (n)
            std::memcpy(dst, text, n);
        dst[n] = '\0';
    }
    static void copyRow(sqlite3_stmt* st, MMConfigs_t& row)
    {
        copyText(st, 0, row.name, sizeof row.name);
        row.value = sqlite3_column_int(st, 1);
        row.bExposeInGUI = sqlite3_column_int(st, 2);
        row.nType = sqlite3_column_int(st, 3);
        row.nMin = sqlite3_column_int(st, 4);
        row.nMax = sqlite3_column_int(st, 5);
        row.nConfigSubSystemId = sqlite3_column_int(st, 6);
        copyText(st, 7, row.fallBackValueName, sizeof row.fallBackValueName);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_byKey = nullptr;
    sqlite3_stmt* m_list = nullptr;
};

// A new binding statement, with its WHERE text formatted from the key, is built in every
// iteration, so setting up the statement is part of the measured time.
void BM_Binding_OneRowByKey(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // Because 151 is odd it shares no factor with 64, so i * 151 % 64 walks through all 64
        // keys before repeating: 0, 23, 46, 5, ...
        const std::string key = keyOf((i++ * 151) % kKeyedReads);
        MMConfigs stmt(nullptr);
        stmt.setIsolationType(4);
        stmt.setWhere("name = '%s'", key.c_str());
        if (getOneRow(&stmt) != 0) {
            state.SkipWithError("binding read failed");
            break;
        }
        // DoNotOptimize stops the compiler from discarding the read whose result is otherwise
        // unused.
        benchmark::DoNotOptimize(stmt.getDataPtr()->value);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Raw_OneRowByKey(benchmark::State& state)
{
    // The reader is built before the loop, so opening the connection and preparing the statements
    // are not timed.
    RawReader raw;
    MMConfigs_t row;
    int i = 0;
    for (auto _ : state) {
        const std::string key = keyOf((i++ * 151) % kKeyedReads);
        if (!raw.readOne(key, row)) {
            state.SkipWithError("raw read failed");
            break;
        }
        benchmark::DoNotOptimize(row.value);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Binding_List10k(benchmark::State& state)
{
    long long rows = 0;
    for (auto _ : state) {
        MMConfigs stmt(nullptr);
        stmt.setIsolationType(4);
        int counter = 0;
        int rc;
        int n = 0;
        while ((rc = getNextRow(&stmt, &counter)) == 0) {
            benchmark::DoNotOptimize(stmt.getDataPtr()->value);
            ++n;
        }
        // A list counts as complete only when it ends with code 100 after exactly kRows rows;
        // anything else fails the benchmark instead of reporting a time.
        if (rc != 100 || n != kRows) {
            state.SkipWithError("binding list read failed");
            break;
        }
        rows += n;
    }
    // Items are rows, so items_per_second reports rows per second.
    state.SetItemsProcessed(rows);
}

void BM_Raw_List10k(benchmark::State& state)
{
    RawReader raw;
    MMConfigs_t row;
    long long rows = 0;
    for (auto _ : state) {
        const int n = raw.readAll(row, [](const MMConfigs_t& r) { benchmark::DoNotOptimize(r.value); });
        if (n != kRows) {
            state.SkipWithError("raw list read failed");
            break;
        }
        rows += n;
    }
    state.SetItemsProcessed(rows);
}

BENCHMARK(BM_Binding_OneRowByKey);
BENCHMARK(BM_Raw_OneRowByKey);
BENCHMARK(BM_Binding_List10k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Raw_List10k)->Unit(benchmark::kMillisecond);

// Console output as usual, plus the time per row of every run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // The logic matches ZqBenchFigures but keys by function name alone. Once a name has a median,
    // later single runs of that name are skipped, and the median replaces any single run stored
    // before it.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            // Single runs, or the median of repeated runs when there is one.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = run.run_name.function_name;
            if (!median && m_fromMedian.count(name))
                continue;
            // A list time of 5 ms becomes 5e6 ns / 10000 = 500 ns per row. Keyed reads read one
            // row per iteration.
            const double rowsPerIteration = name.find("List10k") != std::string::npos ? kRows : 1;
            // Dividing the adjusted time by its unit's multiplier gives seconds, and multiplying
            // by 1e9 gives nanoseconds.
            const double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            m_nsPerRow[name] = ns / rowsPerIteration;
            if (median)
                m_fromMedian.insert(name);
        }
    }
    // Both comparisons are printed, but only the list's ratio is checked against a target, with a
    // limit of 1.3.
    void summary() const
    {
        std::printf("\nBinding against raw SQLite, time per row:\n");
        line("one row by key", "BM_Binding_OneRowByKey", "BM_Raw_OneRowByKey");
        line("list of 10,000 rows", "BM_Binding_List10k", "BM_Raw_List10k");
        auto b = m_nsPerRow.find("BM_Binding_List10k");
        auto r = m_nsPerRow.find("BM_Raw_List10k");
        if (b != m_nsPerRow.end() && r != m_nsPerRow.end() && r->second > 0)
            zqBenchTarget("binding list of 10,000 rows, time per row against raw SQLite", b->second / r->second, 1.3);
    }

private:
    void line(const char* what, const char* binding, const char* raw) const
    {
        auto b = m_nsPerRow.find(binding);
        auto r = m_nsPerRow.find(raw);
        // A missing figure or a zero raw time prints "not measured" instead of dividing.
        if (b == m_nsPerRow.end() || r == m_nsPerRow.end() || r->second <= 0) {
            std::printf("  %-22s not measured\n", what);
            return;
        }
        std::printf("  %-22s binding %9.1f ns, raw %9.1f ns, ratio %.2fx\n", what, b->second, r->second,
                    b->second / r->second);
    }
    std::map<std::string, double> m_nsPerRow;
    std::set<std::string> m_fromMedian;
};

} // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags Google Benchmark knows; any argument left over ends the program
    // with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    try {
        // The database is made and set as the facades' database before any benchmark runs; if it
        // cannot be made, the program exits with 1.
        g_path = g_databases.forSize(kRows).path;
        zqSetDatabasePath(g_path.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.summary();
    benchmark::Shutdown();
    // Shutdown runs before this, which then closes this thread's connection and deletes the
    // database, its log files and its folder.
    g_databases.removeAll();
    return 0;
}
