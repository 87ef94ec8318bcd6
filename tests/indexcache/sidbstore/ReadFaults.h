// The rule of a read under a fault, for the index cache and deduplication
// store facades' tests: every statement of the read fails in turn with the
// busy code (each on a freshly prepared database), then every non-throwing
// allocation of it on the prepared database, and each run where the fault
// fired is checked:
//   - a failed statement never gives 0: the read fails, with a code and a
//     text that is not empty, the database-error flag and getDBError() 5 (a
//     busy database, docs/errors.md);
//   - a failed allocation gives a failure with a code and a text, or 0 when
//     nothing needed it (a row goes without its own semaphore): the read's
//     own checks then find its answer whole;
//   - the read's own checks of the response (counts never above the entries
//     there), and leaks are the sanitizer's to find: each run builds and
//     releases its own facade and response.
#pragma once

#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"

#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// One run of a read: builds its facade and response, calls the read, runs
// the read's own checks of the response, copies the facade's error holder
// into seen, releases the response and gives the read's answer.
using ZqReadRun = std::function<int(MMS2BaseError& seen)>;

inline void zqCheckFaultedRead(int result, const MMS2BaseError& seen, bool databaseFault)
{
    if (result == 0) {
        if (databaseFault)
            ADD_FAILURE() << "a failed statement was answered with 0";
        return;
    }
    zqExpectFailureSeen(seen);
    if (databaseFault) {
        EXPECT_TRUE(seen.m_bDBError) << "a busy database without the database-error flag (code " << seen.m_errorCode
                                     << ")";
        EXPECT_EQ(5, seen.getDBError()) << "a busy database not told in getDBError() (code " << seen.m_errorCode << ")";
    }
}

// Sweeps the statements, then the allocations, of the read name; db: the test's
// database, left prepared. Gives the statements and allocations of a clean
// run (first, second).
inline std::pair<int, int> zqSweepRead(const char* name, std::unique_ptr<ZqTestDatabase>& db,
                                       const std::function<void()>& prepare, const ZqReadRun& run)
{
    SCOPED_TRACE(name);
    MMS2BaseError seen;
    const auto once = [&] {
        seen = MMS2BaseError();
        return run(seen);
    };
    const int statements = zqSweepFaults(db, "", prepare, once, [&](const ZqSweepRun& r) {
        if (r.failing != 0)
            zqCheckFaultedRead(r.result, seen, true);
    });
    const int allocations = zqSweepAllocations(once, [&](const ZqAllocRun& r) {
        if (r.failing != 0)
            zqCheckFaultedRead(r.result, seen, false);
    });
    return {statements, allocations};
}
