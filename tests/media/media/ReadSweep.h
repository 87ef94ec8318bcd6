// Sweeps of the media area's reads: every statement of a read failing in turn
// (busy, as another connection's lock past the busy wait), then every
// non-throwing allocation failing in turn, each run on a facade and response
// of its own that the run releases (the leak checker finds what a failed call
// did not release).
//
// A run gives what it saw (ReadSeen): the result, the facade's error holder,
// the response as text and any count that announces entries that are not
// there. The checks of every run:
//   - no count over entries that are not there;
//   - a run the fault did not reach, or an allocation the call did without,
//     answers as the clean run does;
//   - a database error: the call fails (or, for a read whose result is 0 in
//     every case, keeps 0) with a code, a text, the database-error flag and
//     getDBError() 5; a statement the read may go on without (degraded)
//     may be answered with 0 and that failure in the error holder;
//   - a failed allocation: the call fails (or keeps 0, as above) with 105 or
//     104 and a text, or with the failure of a table read the database's
//     engine could not make room for ("out of memory").
#pragma once

#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"

#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace media_sweep {

struct ReadSeen {
    int result = 0;
    int code = 0;
    std::string text;
    bool dbFlag = false;
    int dbError = 0;
    std::string response;   // what the caller reads of the response
    std::string countFault; // a count over entries not there, or ""
};

// Whether a read gives its failures as its result, or returns 0 in every
// case and shows them only in the facade's error holder.
enum class ReadRule { FailsOnError, ZeroAlways };

// The facade's error holder into seen.
inline void takeHolder(ReadSeen& seen, const MMS2BaseError& facade)
{
    seen.code = facade.m_errorCode;
    seen.text = facade.m_errorString;
    seen.dbFlag = facade.m_bDBError;
    seen.dbError = facade.getDBError();
}

// "" when a count of entries has an array to go with it, else what is wrong.
template <class Count, class Entry> std::string countOver(const char* what, Count count, const Entry* array)
{
    if (count != 0 && array == nullptr)
        return std::string(what) + " " + std::to_string(count) + " with no array";
    return std::string();
}

inline void expectShown(const ReadSeen& seen)
{
    EXPECT_NE(0, seen.code) << "a failure left no code";
    EXPECT_FALSE(seen.text.empty()) << "a failure left no text (code " << seen.code << ")";
}

// Whether the read may go on past the failure of a statement (its text),
// answering 0 with that failure in the error holder.
using GoesOnPast = std::function<bool(const std::string& statement)>;

// Sweeps statement faults, then allocation faults, over run (which builds,
// calls, records and releases) on the database prepare fills. Returns the
// statements of a clean run.
inline int sweepRead(std::unique_ptr<ZqTestDatabase>& db, const std::function<void()>& prepare,
                     const std::function<ReadSeen()>& run, ReadRule rule = ReadRule::FailsOnError,
                     const GoesOnPast& goesOnPast = nullptr)
{
    struct Step {
        int failing;
        std::string statement;
        ReadSeen seen;
    };
    std::vector<Step> steps;
    ReadSeen last;
    const int statements = zqSweepFaults(
        db, "", prepare,
        [&] {
            last = run();
            return last.result;
        },
        [&](const ZqSweepRun& r) {
            steps.push_back({r.failing, r.statement, last});
        });
    if (steps.empty() || steps.back().failing != 0) {
        ADD_FAILURE() << "no clean run";
        return statements;
    }
    const ReadSeen clean = steps.back().seen;
    EXPECT_EQ(0, clean.result);
    EXPECT_TRUE(clean.countFault.empty()) << clean.countFault;
    for (const Step& step : steps) {
        if (step.failing == 0)
            continue;
        SCOPED_TRACE("statement " + std::to_string(step.failing) + " failed: " + step.statement);
        const ReadSeen& seen = step.seen;
        EXPECT_TRUE(seen.countFault.empty()) << seen.countFault;
        const bool degraded = goesOnPast && goesOnPast(step.statement);
        if (rule == ReadRule::FailsOnError && !degraded)
            EXPECT_NE(0, seen.result) << "a database error answered as a success";
        else
            EXPECT_EQ(0, seen.result);
        expectShown(seen);
        EXPECT_TRUE(seen.dbFlag) << "code " << seen.code << ": " << seen.text;
        EXPECT_EQ(5, seen.dbError) << "code " << seen.code << ": " << seen.text;
    }

    // The database of the clean run stays for the allocation sweep.
    zqSweepAllocations(
        [&] {
            last = run();
            return last.result;
        },
        [&](const ZqAllocRun& r) {
            EXPECT_TRUE(last.countFault.empty()) << last.countFault;
            const bool failed = last.result != 0 || (rule == ReadRule::ZeroAlways && last.code != 0);
            if (r.failing == 0 || !failed) {
                // Done without the allocation, or a clean run: the whole answer.
                EXPECT_EQ(0, last.result);
                EXPECT_EQ(clean.response, last.response);
                return;
            }
            expectShown(last);
            // The facade's own no memory, or the database's (a table's read).
            EXPECT_TRUE(last.code == 105 || last.code == 104 || last.text.find("out of memory") != std::string::npos)
                << "code " << last.code << ": " << last.text;
        });
    return statements;
}

} // namespace media_sweep
