// The figures of a benchmark run and the lines of its targets.
//
// ZqBenchFigures is the console reporter a program runs with: besides the
// usual table it keeps, per benchmark, size and thread count, the time of the
// run (the median when runs repeat) and its counters, for the program's
// summary at the end. zqBenchTarget writes one line per target, which
// scripts/bench gathers from every program into one summary of the run:
//
//     TARGET met     index cache listing at N = 10000: 1.42x the raw read (at most 2x)
//
// zqBenchAlternate times a facade call against its raw read in one
// benchmark; zqBenchRatios summarises it with its targets.
//
//     void BM_IndexCacheList(benchmark::State& state)
//     {
//         zqBenchAlternate(state, "listing failed or incomplete", facadeCall, rawRead);
//     }
//     ...
//     ZqBenchFigures figures;
//     benchmark::RunSpecifiedBenchmarks(&figures);
//     zqBenchRatios(figures, "index cache listing", "BM_IndexCacheList", 2);
#pragma once

#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ZqHeapMeter.h"
#include "core/ZqLargeArray.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"

class ZqBenchFigures : public benchmark::ConsoleReporter {
public:
    struct Figure {
        double seconds = 0; // wall time of one iteration
        double itemsPerSecond = 0;
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            // "BM_IndexCacheList_Facade/1000[/min_warmup_time:0.050][/threads:8]"
            const std::string key =
                keyOf(run.run_name.function_name, std::atoi(run.run_name.args.c_str()), static_cast<int>(run.threads));
            if (!median && m_fromMedian.count(key))
                continue;
            Figure f;
            f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const auto& counter : run.counters) {
                if (counter.first == "items_per_second")
                    f.itemsPerSecond = counter.second;
                else
                    f.counters[counter.first] = counter.second;
            }
            m_figures[key] = f;
            m_sizes.insert(std::atoi(run.run_name.args.c_str()));
            if (median)
                m_fromMedian.insert(key);
        }
    }

    // The figure of benchmark name at size n (null when it did not run or
    // failed).
    const Figure* find(const std::string& name, int n, int threads = 1) const
    {
        auto it = m_figures.find(keyOf(name, n, threads));
        return it == m_figures.end() ? nullptr : &it->second;
    }
    // Counter counter of benchmark name at size n, or -1.
    double counter(const std::string& name, int n, const char* counter) const
    {
        const Figure* f = find(name, n);
        if (f == nullptr)
            return -1;
        auto it = f->counters.find(counter);
        return it == f->counters.end() ? -1 : it->second;
    }
    const std::set<int>& sizes() const { return m_sizes; }

private:
    static std::string keyOf(const std::string& name, int n, int threads)
    {
        return name + "/" + std::to_string(n) + "/" + std::to_string(threads);
    }
    std::map<std::string, Figure> m_figures;
    std::set<std::string> m_fromMedian;
    std::set<int> m_sizes;
};

// One line of a target: met when value is at most limit (atLeast: at least
// limit). Returns whether it was met.
inline bool zqBenchTarget(const std::string& what, double value, double limit, const char* unit = "x",
                          bool atLeast = false)
{
    const bool met = atLeast ? value >= limit : value <= limit;
    std::printf("TARGET %-7s %s: %.2f%s (%s %g%s)\n", met ? "met" : "missed", what.c_str(), value, unit,
                atLeast ? "at least" : "at most", limit, unit);
    return met;
}

// Processor time of the calling thread, in seconds: what a call costs on a
// machine that other work shares (its page faults and system calls
// included, its waits for a processor not).
inline double zqBenchThreadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Counters facade_ms, raw_ms and ratio from the processor times of the calls
// of both sides: the median of each (the vectors are sorted in place).
inline void zqBenchTimeCounters(benchmark::State& state, std::vector<double>& facadeTimes,
                                std::vector<double>& rawTimes)
{
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double f = median(facadeTimes);
    const double r = median(rawTimes);
    state.counters["facade_ms"] = f * 1e3;
    state.counters["raw_ms"] = r * 1e3;
    state.counters["ratio"] = r > 0 ? f / r : 0;
}

// Times a facade call against the same rows read with the raw SQLite API,
// the two alternating in every iteration (raw, then facade), so both meet the
// same load of a shared machine. facade(held) makes one call, calls held()
// while its result is still held and returns whether the result was whole;
// raw() reads the rows and returns whether they were all there. An
// incomplete result fails the benchmark rather than giving a time.
//
// Before the timing: two untimed facade calls (a process's first calls of a
// long list touch the memory of its response fresh, which is the
// allocator's start, not the list's cost), one that counts its statements
// and, with the heap meter built in, one whose peak heap is measured against
// what its result holds (the allocators' spare memory given back first, so
// everything the call takes is counted). Counters: facade_ms and raw_ms (the
// medians of the calls' processor times), ratio, statements, peak_MB and
// result_MB.
template <class Facade, class Raw>
void zqBenchAlternate(benchmark::State& state, const char* failure, Facade facade, Raw raw)
{
    for (int i = 0; i < 2; ++i) {
        if (!facade([] {}) || !raw()) {
            state.SkipWithError(failure);
            return;
        }
    }
    const unsigned long long before = zqDbStatementCount();
    facade([] {});
    state.counters["statements"] = static_cast<double>(zqDbStatementCount() - before);
    if (zqbench::HeapMeter::available()) {
        zqLargeArrayTrim();
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
        std::int64_t result = 0;
        zqbench::HeapMeter::start();
        facade([&] { result = zqbench::HeapMeter::current(); });
        zqbench::HeapMeter::stop();
        state.counters["peak_MB"] = static_cast<double>(zqbench::HeapMeter::peak()) / (1 << 20);
        state.counters["result_MB"] = static_cast<double>(result) / (1 << 20);
        facade([] {}); // memory warm again
    }
    std::vector<double> facadeTimes, rawTimes;
    for (auto _ : state) {
        const double t0 = zqBenchThreadSeconds();
        const bool rawWhole = raw();
        const double t1 = zqBenchThreadSeconds();
        const bool whole = facade([] {});
        const double t2 = zqBenchThreadSeconds();
        if (!rawWhole || !whole) {
            state.SkipWithError(failure);
            return;
        }
        rawTimes.push_back(t1 - t0);
        facadeTimes.push_back(t2 - t1);
    }
    zqBenchTimeCounters(state, facadeTimes, rawTimes);
}

// The summary of benchmark name (zqBenchAlternate) at every size that ran:
// processor time per call of the facade and of the raw read, their ratio,
// statements per call and peak heap; then the targets at the largest size:
// the ratio at most `target`, the same number of statements per call at
// every size (when two sizes or more ran) and, when heapTarget > 0, the peak
// heap at most that many times the result's.
inline void zqBenchRatios(const ZqBenchFigures& figures, const char* what, const std::string& name, double target,
                          double heapTarget = 0)
{
    int largest = 0;
    double ratioAtLargest = -1;
    std::set<long long> statements;
    for (int n : figures.sizes()) {
        const double facade = figures.counter(name, n, "facade_ms");
        const double raw = figures.counter(name, n, "raw_ms");
        if (facade < 0 || raw <= 0)
            continue;
        const double ratio = facade / raw;
        std::printf("  %-30s %7d %10.3f ms %10.3f ms %7.2fx", what, n, facade, raw, ratio);
        const double perCall = figures.counter(name, n, "statements");
        if (perCall >= 0) {
            std::printf("  %6.0f statements per call", perCall);
            statements.insert(static_cast<long long>(perCall));
        }
        const double peak = figures.counter(name, n, "peak_MB");
        const double result = figures.counter(name, n, "result_MB");
        if (peak >= 0 && result > 0)
            std::printf("  peak heap %.1f MB for %.1f MB", peak, result);
        std::printf("\n");
        largest = n;
        ratioAtLargest = ratio;
    }
    if (largest == 0) {
        std::printf("TARGET %-7s %s: no figure (not run, or the run failed)\n", "missed", what);
        return;
    }
    zqBenchTarget(std::string(what) + " at N = " + std::to_string(largest) + ", time against the raw read",
                  ratioAtLargest, target);
    if (statements.size() == 1 && figures.sizes().size() > 1)
        std::printf("TARGET %-7s %s: %lld statements per call at every size\n", "met", what, *statements.begin());
    else if (statements.size() > 1)
        std::printf("TARGET %-7s %s: statements per call grow with the size (%lld to %lld)\n", "missed", what,
                    *statements.begin(), *statements.rbegin());
    if (heapTarget > 0) {
        const double peak = figures.counter(name, largest, "peak_MB");
        const double result = figures.counter(name, largest, "result_MB");
        if (peak >= 0 && result > 0)
            zqBenchTarget(std::string(what) + " at N = " + std::to_string(largest) + ", peak heap against the result",
                          peak / result, heapTarget);
    }
}
