// What the snapshot benchmarks (bench_snapsets.cpp, bench_snapprune.cpp)
// share: a facade call timed against the same rows read or written with the
// raw SQLite API, alternating in every iteration, with statements per call
// and peak heap (set-up untimed before each call, for writes); the raw
// reads' rows kept as a hand-written reader keeps them; the summary of a
// benchmark with its target lines (ZqBenchSummary.h's zqBenchTarget, which
// scripts/bench gathers).
//
//     ZqBenchTimed t;
//     t.facade = [&](const std::function<void()>& held) { ...; held(); return whole; };
//     t.raw = [&] { return rawRead(); };
//     zqBenchTimed(state, "list failed or incomplete", t);
//     ...
//     ZqBenchFigures figures;
//     benchmark::RunSpecifiedBenchmarks(&figures);
//     zqBenchSummary(figures, "prune list", "BM_PruneList", sizes, 2, 0, 1.5);
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZqBenchDatabase.h"
#include "ZqBenchSummary.h"
#include "ZqHeapMeter.h"
#include "core/ZqLargeArray.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "sys/ZqSettings.h"

// A row of a raw read as a hand-written reader keeps it: every column, the
// numbers as numbers and the texts as texts, in column order.
struct ZqRawRow {
    std::vector<long long> numbers;
    std::vector<std::string> texts;
};

// Steps st to its end, appending every row to rows, and resets it; the rows
// read.
inline std::size_t zqRawKeepRows(sqlite3_stmt* st, std::vector<ZqRawRow>& rows)
{
    std::size_t count = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ZqRawRow row;
        for (int i = 0; i < columns; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                row.texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                       static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
            else
                row.numbers.push_back(sqlite3_column_int64(st, i));
        }
        rows.push_back(std::move(row));
        ++count;
    }
    sqlite3_reset(st);
    return count;
}

inline sqlite3_stmt* zqRawPrepare(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* st = nullptr;
    zqBenchCheck(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db, sql);
    return st;
}

inline void zqRawExec(sqlite3* db, const std::string& sql)
{
    zqBenchCheck(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql);
}

// A connection of the raw side to database d (write: read and write, commits
// synced as the library's are).
inline sqlite3* zqRawOpen(const ZqBenchDatabase& d, bool write)
{
    sqlite3* db = nullptr;
    zqBenchCheck(sqlite3_open_v2(d.path.c_str(), &db,
                                 (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX, nullptr),
                 db, "open");
    sqlite3_busy_timeout(db, 60000);
    if (write)
        zqRawExec(db, "PRAGMA synchronous=FULL");
    return db;
}

// One facade call and its raw twin. facade(held) makes the call, calls
// held() while its result is still held and returns whether the result was
// whole; raw() reads or writes the same rows and returns whether they were
// all there. setup and rawSetup (optional) run untimed before each call.
struct ZqBenchTimed {
    std::function<void()> setup;
    std::function<bool(const std::function<void()>&)> facade;
    std::function<void()> rawSetup;
    std::function<bool()> raw;
};

// Times t.facade against t.raw, raw first in every iteration, so both meet
// the same load. Before the timing: two untimed calls of each, one facade
// call counting its statements and, with the heap meter built in, one call
// of each whose peak heap is measured (the allocator's spare memory given
// back first), the facade's against what its result holds. An incomplete
// result fails the benchmark rather than giving a time. Counters: facade_ms
// and raw_ms (medians of the calls' processor times), ratio, statements,
// peak_MB, result_MB, raw_peak_MB.
inline void zqBenchTimed(benchmark::State& state, const char* failure, const ZqBenchTimed& t)
{
    const auto setup = [&] {
        if (t.setup)
            t.setup();
    };
    const auto rawSetup = [&] {
        if (t.rawSetup)
            t.rawSetup();
    };
    for (int i = 0; i < 2; ++i) {
        setup();
        const bool whole = t.facade([] {});
        rawSetup();
        if (!whole || !t.raw()) {
            state.SkipWithError(failure);
            return;
        }
    }
    setup();
    const unsigned long long before = zqDbStatementCount();
    t.facade([] {});
    state.counters["statements"] = static_cast<double>(zqDbStatementCount() - before);
    if (zqbench::HeapMeter::available()) {
        const auto trim = [] {
            zqLargeArrayTrim();
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
        };
        setup();
        trim();
        std::int64_t result = 0;
        zqbench::HeapMeter::start();
        t.facade([&] { result = zqbench::HeapMeter::current(); });
        zqbench::HeapMeter::stop();
        state.counters["peak_MB"] = static_cast<double>(zqbench::HeapMeter::peak()) / (1 << 20);
        state.counters["result_MB"] = static_cast<double>(result) / (1 << 20);
        rawSetup();
        trim();
        zqbench::HeapMeter::start();
        t.raw();
        zqbench::HeapMeter::stop();
        state.counters["raw_peak_MB"] = static_cast<double>(zqbench::HeapMeter::peak()) / (1 << 20);
    }
    std::vector<double> facadeTimes, rawTimes;
    for (auto _ : state) {
        rawSetup();
        const double t0 = zqBenchThreadSeconds();
        const bool rawWhole = t.raw();
        const double t1 = zqBenchThreadSeconds();
        setup();
        const double t2 = zqBenchThreadSeconds();
        const bool whole = t.facade([] {});
        const double t3 = zqBenchThreadSeconds();
        if (!rawWhole || !whole) {
            state.SkipWithError(failure);
            return;
        }
        rawTimes.push_back(t1 - t0);
        facadeTimes.push_back(t3 - t2);
    }
    zqBenchTimeCounters(state, facadeTimes, rawTimes);
}

// The figures of benchmark name at each size that ran, then its targets:
// time at most ratioTarget times the raw side's; when heapTarget > 0, peak
// heap at most that many times the result's; when rawHeapTarget > 0, at most
// that many times the raw read's peak; the same statements per call at every
// size (when several ran).
inline void zqBenchSummary(const ZqBenchFigures& f, const char* what, const std::string& name,
                           const std::vector<int>& sizes, double ratioTarget, double heapTarget, double rawHeapTarget)
{
    std::set<long long> statements;
    int ran = 0;
    for (int n : sizes) {
        const double facade = f.counter(name, n, "facade_ms");
        const double raw = f.counter(name, n, "raw_ms");
        if (facade < 0 || raw <= 0)
            continue;
        ++ran;
        std::printf("  %-34s %7d %11.3f ms %11.3f ms %7.2fx", what, n, facade, raw, facade / raw);
        const double perCall = f.counter(name, n, "statements");
        if (perCall >= 0) {
            std::printf("  %6.0f statements", perCall);
            statements.insert(static_cast<long long>(perCall));
        }
        const double peak = f.counter(name, n, "peak_MB");
        const double result = f.counter(name, n, "result_MB");
        const double rawPeak = f.counter(name, n, "raw_peak_MB");
        if (peak >= 0)
            std::printf("  peak heap %.2f MB (result %.2f MB, raw read %.2f MB)", peak, result, rawPeak);
        std::printf("\n");
        const std::string at = std::string(what) + " at N = " + std::to_string(n);
        zqBenchTarget(at + ", time against the raw read", facade / raw, ratioTarget);
        if (heapTarget > 0 && peak >= 0 && result > 0)
            zqBenchTarget(at + ", peak heap against the result", peak / result, heapTarget);
        if (rawHeapTarget > 0 && peak >= 0 && rawPeak > 0)
            zqBenchTarget(at + ", peak heap against the raw read's", peak / rawPeak, rawHeapTarget);
    }
    if (ran == 0)
        std::printf("TARGET %-7s %s: did not run\n", "missed", what);
    else if (statements.size() > 1)
        std::printf("TARGET %-7s %s: statements per call grow with the size (%lld to %lld)\n", "missed", what,
                    *statements.begin(), *statements.rbegin());
    else if (ran > 1)
        std::printf("TARGET %-7s %s: %lld statements per call at every size\n", "met", what, *statements.begin());
}

// The log of a benchmark program: its lines go to a folder of its own (as a
// service's do) rather than to the console; removed by the destructor.
class ZqBenchLog {
public:
    explicit ZqBenchLog(const char* program)
    {
        std::string tmpl = std::string("/tmp/") + program + "_log_XXXXXX";
        if (mkdtemp(&tmpl[0]) == nullptr)
            return;
        m_dir = tmpl;
        zq::settings::setTestValue(zq::settings::kMediaManager, "LogDirectory", m_dir.c_str());
    }
    ~ZqBenchLog()
    {
        if (m_dir.empty())
            return;
        std::remove((m_dir + "/zqmmdb.log").c_str());
        rmdir(m_dir.c_str());
    }
    ZqBenchLog(const ZqBenchLog&) = delete;
    ZqBenchLog& operator=(const ZqBenchLog&) = delete;

private:
    std::string m_dir;
};

// The --sizes list: whole numbers from 1 to most, separated by commas
// (throws on anything else).
inline std::vector<int> zqBenchParseSizes(const char* text, int most)
{
    std::vector<int> sizes;
    for (const char* p = text; *p != '\0';) {
        char* end = nullptr;
        const long value = std::strtol(p, &end, 10);
        if (end == p || value < 1 || value > most || (*end != ',' && *end != '\0'))
            throw std::runtime_error(std::string("bad --sizes: ") + text);
        sizes.push_back(static_cast<int>(value));
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}
