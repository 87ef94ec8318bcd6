// Sweeps of the drives area's reads: every statement of a read failing in
// turn (busy, each on a fresh database), then every non-throwing allocation
// failing in turn, with the rule each run keeps:
//   - a run whose fault fired and that returned non-zero left a code and a
//     text (zqExpectFailureSeen); a failed statement's run, the
//     database-error flag and getDBError() 5 (busy);
//   - a run whose statement failed returned non-zero, unless the read is one
//     that answers 0 in every case (then its holder has the code and text);
//     a run whose allocation failed may return 0 only where a layer below
//     did without the memory (a row built without its own semaphore): the
//     run's own checks of a 0 return then see the whole answer;
//   - the run's own checks (counts never above the entries there), and the
//     leak checker's: every run builds and releases its own objects.
#pragma once

#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"

#include "db/ZqDbTesting.h"
#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace drives {

// Whether the fault armed for this run (a statement or an allocation) has
// fired so far.
inline bool faultFired() { return zqDbFaultFired() || zqDbAllocationFaultFired(); }

// How a read answers a fault.
enum class OnFault {
    Fails,       // non-zero
    ZeroAndCode, // 0, with the code and text in the holder
};

// The rule of one run: rc is what the read returned, holder its facade.
inline void expectRule(int rc, const MMS2BaseError& holder, OnFault onFault = OnFault::Fails)
{
    std::string statement;
    const bool statementFired = zqDbFaultFired(&statement);
    if (!faultFired()) {
        EXPECT_EQ(0, rc) << holder.m_errorString;
        return;
    }
    SCOPED_TRACE(statementFired ? "failed statement: " + statement : std::string("failed allocation"));
    if (onFault == OnFault::Fails && statementFired) {
        EXPECT_NE(0, rc) << "a database error was answered with success";
    }
    if (rc != 0 || (onFault == OnFault::ZeroAndCode && statementFired))
        zqExpectFailureSeen(holder);
    if (statementFired && holder.m_errorCode != 0) {
        EXPECT_TRUE(holder.m_bDBError) << "a busy database without the database-error flag";
        EXPECT_EQ(5, holder.m_dbErrorCode) << "a busy database without getDBError() 5";
    }
}

// Sweeps the statements, then the allocations, of run: prepare fills a
// fresh database; run performs the read on objects of its own, checks them
// (expectRule and its own checks), releases them and gives the read's
// result. Returns the statements of a clean run.
inline int sweepRead(std::unique_ptr<ZqTestDatabase>& db, const std::function<void()>& prepare,
                     const std::function<int()>& run)
{
    const int statements = zqSweepFaults(db, "", prepare, run, [](const ZqSweepRun&) {});
    zqSweepAllocations(run, [](const ZqAllocRun&) {});
    return statements;
}

} // namespace drives
