// Sweeps a database fault over every statement of an operation.
//
// For a write of several statements: fail statement 1, then 2, ... N in turn
// (every statement the layer runs counts: reads, writes, procedure calls,
// BEGIN, COMMIT, a statement joining its transaction), each time on a fresh
// database (or on the one a failed run left as prepare made it, which is the
// same), and check that the operation fails cleanly; the sweep ends with the
// run that reaches no armed statement, which must succeed. prepare only
// fills the database.
//
//     const int statements = zqSweepFaults(db, "", [&] { fillTables(); },
//         [&] { ZQMMDBMediaAgent ma; return ma.AddHost(name, 0, nullptr); },
//         [&](const ZqSweepRun& run) { ... the operation's own checks ... });
//
// The sweep checks itself, for every faulted run: the armed statement was
// reached; a run that failed (result not 0) left the database exactly as
// prepare made it. The caller's check sees each run (its result, the
// statement that failed, the facade it kept) and checks what is particular
// to the operation: its code and error text, its responses, and, for an
// operation on a caller's transaction, rolls that back first. Leaks are the
// sanitizer's to find: every run ends with its objects destroyed.
#pragma once

#include "support/ZqTestDb.h"

#include <functional>
#include <memory>
#include <string>

struct ZqSweepRun {
    int failing = 0;       // the statement made to fail (1...); 0 for the clean run
    std::string statement; // its text ("" for the clean run)
    int result = 0;        // what the operation returned
};

// db: the test's database, replaced by a fresh one (with extraSql) before
// every run but those after a failed run (which left it as prepare made it).
// prepare: fills it (and does nothing else a run undoes). run: performs the operation on objects of its
// own and gives its result. check: the caller's checks of one run, called
// before the sweep compares the database. Returns N, the statements of a
// clean run.
int zqSweepFaults(std::unique_ptr<ZqTestDatabase>& db, const std::string& extraSql,
                  const std::function<void()>& prepare, const std::function<int()>& run,
                  const std::function<void(const ZqSweepRun&)>& check, int code = 5,
                  const char* text = "database is locked (injected)");
