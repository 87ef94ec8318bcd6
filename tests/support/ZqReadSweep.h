// Sweeps a read over every failure it can meet: each statement of the read
// failing in turn (busy, as another connection's lock held past the busy
// wait fails it), then each non-throwing allocation failing in turn, and
// checks every run by the library's rule for reads:
//   - a run the fault reached fails with a code and a text (zqExpectFailureSeen);
//     after a failed statement also the database-error flag and
//     getDBError() 5 (not after a statement that could not join its
//     transaction, "addObject ...": a busy database never fails that, and
//     the layer tells it as its own failure, "could not join"); after a failed allocation 105
//     or 104, or the failure of a statement the database's engine could not
//     make room for (a database failure: the flag, or "out of memory" in
//     the text);
//   - or it answers 0 with exactly what the clean run answers (the read did
//     without: a fallback read, a row built without its own semaphore); a
//     read that does not describe its answer may not answer 0 after a
//     failed statement;
//   - a read that answers 0 whatever happens (ZqReadRule::ZeroAlways)
//     answers 0 on every run, and shows a failed statement in its holder as
//     above (a failed allocation: the holder, or the clean run's answer);
//     a statement the read goes on past as it is defined to (goesOnPast)
//     is answered alike: 0, with that failure in the holder;
//   - no count above the entries a caller can read (zqEntries, zqCountOver:
//     the read's description fails on it), and no leak (the sanitizer: every
//     run builds and releases its own facade and response);
//   - the database as prepared after every run: a read changes nothing (an
//     operation that writes, ZqReadSweepOptions::writes, may change it on a
//     run that answers 0).
// The read's own checks of its answer (what the clean run holds) stay in the
// read, or in its description.
// Every run is on the prepared database, which is made and prepared again
// only after a run that changed it: a run costs the read and one query.
//
//     zqSweepRead(db, [&] { fill(); }, [] {
//         ZQMMDBDriveInfo facade;
//         MMGetDriveInfoResp resp;
//         ZqReadSeen seen;
//         seen.take(facade.getDriveInfo(req, resp), facade);
//         seen.answer = describe(resp);
//         facade.freeDriveInfo(resp);
//         return seen;
//     });
#pragma once

#include "support/ZqTestDb.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class MMS2BaseError;

// What one run of a read gave: its result, the facade's error holder and
// what a caller can read of its answer.
struct ZqReadSeen {
    int result = 0;
    int code = 0;
    std::string text;
    bool dbFlag = false;
    int dbError = 0;
    std::string answer;     // the response as text; "" when the read does not describe it
    std::string countFault; // a count over entries that are not there (zqCountOver), or ""

    // The read's result and the holder it left.
    void take(int rc, const MMS2BaseError& holder);
};

// Whether a read gives its failures as its result, or answers 0 whatever
// happens and shows them in the error holder only.
enum class ZqReadRule { FailsOnError, ZeroAlways };

struct ZqReadSweepOptions {
    ZqReadRule rule = ZqReadRule::FailsOnError;
    // A statement (its text) the read goes on past as it is defined to,
    // answering 0 with that failure in the holder.
    std::function<bool(const std::string& statement)> goesOnPast = nullptr;
    // The operation writes (a setter of one row swept as a read is): a run
    // that answers 0 may change the database. A read changes nothing.
    bool writes = false;
};

// Sweeps the read over the database prepare fills (db is made anew first):
// the clean run, every statement failing in turn, every allocation failing
// in turn. Returns the statements of the clean run.
int zqSweepRead(std::unique_ptr<ZqTestDatabase>& db, const std::function<void()>& prepare,
                const std::function<ZqReadSeen()>& read, const ZqReadSweepOptions& options = {});

// The entries of a response as text, each described by describe: "none"
// for no array; a count over no array fails the test.
template <class Entry, class Count, class Describe>
std::string zqEntries(const Entry* list, Count count, Describe describe)
{
    if (list == nullptr) {
        EXPECT_EQ(Count(0), count) << "a count over no array";
        return "none";
    }
    std::string out = std::to_string(count) + ":";
    for (Count i = 0; i < count; ++i)
        out += describe(list[i]) + ";";
    return out;
}

// "" when a count of entries has an array to go with it (or is 0), else
// what is wrong (for ZqReadSeen::countFault).
template <class Count, class Entry> std::string zqCountOver(const char* what, Count count, const Entry* array)
{
    if (count != Count(0) && array == nullptr)
        return std::string(what) + " " + std::to_string(count) + " with no array";
    return std::string();
}

// The text of a heap text of a response: "(null)" for none.
inline std::string zqText(const char* text) { return text != nullptr ? text : "(null)"; }
