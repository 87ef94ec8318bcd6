#include "support/ZqAllocSweep.h"

#include "db/ZqDbTesting.h"
#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {
// No allocation of this size can succeed; the throwing new, asked for it,
// aborts under the address sanitizer rather than throw, so the non-throwing
// new answers it with null itself, as the standard one does.
constexpr std::size_t kImpossibleBytes = std::size_t(1) << 40;
} // namespace

// The non-throwing operator new of a program that sweeps allocations: the
// armed allocation of the thread (zqDbFailAllocation) gives null, every
// other is the standard one's. Deleted by the standard operator delete.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    if (zqAllocationFails() || bytes >= kImpossibleBytes)
        return nullptr;
    try {
        return ::operator new(bytes);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept
{
    if (zqAllocationFails() || bytes >= kImpossibleBytes)
        return nullptr;
    try {
        return ::operator new[](bytes);
    } catch (...) {
        return nullptr;
    }
}

namespace {
// No operation of this library makes anywhere near this many.
constexpr int kMostAllocations = 2000;
} // namespace

int zqSweepAllocations(const std::function<int()>& run, const std::function<void(const ZqAllocRun&)>& check)
{
    for (int failing = 1; failing <= kMostAllocations; ++failing) {
        ZqAllocRun step;
        zqDbFailAllocation(failing);
        step.result = run();
        const bool fired = zqDbAllocationFaultFired();
        zqDbFailAllocation(0);
        if (!fired) {
            SCOPED_TRACE("clean run of " + std::to_string(failing - 1) + " allocations");
            EXPECT_EQ(0, step.result) << "the operation fails without a fault";
            check(step);
            return failing - 1;
        }
        step.failing = failing;
        SCOPED_TRACE("allocation " + std::to_string(failing) + " failed");
        check(step);
    }
    ADD_FAILURE() << "the operation still allocated after " << kMostAllocations;
    return kMostAllocations;
}

void zqExpectFailureSeen(const MMS2BaseError& holder)
{
    EXPECT_NE(0, holder.m_errorCode) << "a failure left no code";
    EXPECT_NE('\0', holder.m_errorString[0]) << "a failure left no text (code " << holder.m_errorCode << ")";
}
