// Sweeps an allocation failure over every non-throwing allocation of an
// operation.
//
// Allocation 1, then 2, ... N of the operation fails in turn (every
// `new (std::nothrow)` of the library and of what it calls on this thread,
// and every array of the library's array allocators), each time on the same
// database; the sweep ends with the run that reaches no armed allocation,
// which must succeed.
//
//     zqSweepAllocations([&] { ZQMMDBDriveInfo di; int rc = di.getDriveInfo(...);
//                              ... checks of the run: rc, di's code and text ...
//                              di.freeDriveInfo(resp); return rc; });
//
// The run builds and releases its own objects: a response the failed call
// filled in part and did not release is the leak checker's to find. A
// program that calls zqSweepAllocations has its nothrow operator new (single
// and array) replaced by one that counts (tests/support/ZqAllocSweep.cpp);
// the others keep the standard one.
#pragma once

#include <functional>

class MMS2BaseError;

struct ZqAllocRun {
    int failing = 0; // the allocation made to fail (1...); 0 for the clean run
    int result = 0;  // what the operation returned
};

// run: performs the operation on objects of its own and gives its result.
// check: the caller's checks of one run. Returns N, the non-throwing
// allocations of a clean run.
int zqSweepAllocations(const std::function<int()>& run, const std::function<void(const ZqAllocRun&)>& check);

// The rule of every failing call, checked: a code and a text that is not
// empty in the error holder.
void zqExpectFailureSeen(const MMS2BaseError& holder);
