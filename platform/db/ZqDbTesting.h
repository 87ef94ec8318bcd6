// Hooks of the database layer for the library's tests and benchmarks: faults
// on demand (statements, and non-throwing allocations), the statements a
// thread ran, the procedure calls noted, the whole-table reads of statements. Not installed: a program that uses the
// library has no use for them. The library exports them, since the test
// programs link them from it.
#pragma once

#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// Test hook: the nth statement (counting from 1) from now on whose SQL text
// contains pattern (ignoring case) fails with code and text instead of
// running. nth 0 makes every matching statement fail. Statement texts are the
// SQL that runs ("SELECT ... FROM MMConfigs ...", "BEGIN IMMEDIATE",
// "COMMIT"), "EXEC <name>" for a procedure call, "addObject <name>" for a
// statement joining its transaction (which then throws) and
// "CREATE DATABASE <path>" for zqCreateDatabase once its schema is in place
// (the file is then removed) and "UPGRADE DATABASE <path>" for an open that
// refreshes the bodies of a database or upgrades it, before its commit.
void zqDbFailStatement(const char* pattern, int nth, int code, const char* text);
// The same, and the failure ends the thread's open transaction as the engine
// itself does on a full disk or some I/O errors: the transaction is rolled
// back before the statement fails.
void zqDbFailStatementEndingTransaction(const char* pattern, int nth, int code, const char* text);
void zqDbClearFaults();
// Whether an armed fault has fired since the faults were last cleared, and
// the text of the statement it last fired at (when statement is given).
bool zqDbFaultFired(std::string* statement = nullptr);

// Test hook: the nth non-throwing allocation (counting from 1) the calling
// thread makes from now on fails (gives null) and clears the hook; 0 clears
// it. Counted are the allocations of the library's array allocators
// (ZQ_LARGE_ARRAY_ALLOCATION, ZQ_LIST_ARRAY_ALLOCATION) and of a program that
// routes its own nothrow operator new through zqAllocationFails (the test
// programs do: tests/support/ZqAllocSweep.cpp).
void zqDbFailAllocation(int nth);
// Whether the armed allocation fault of this thread has fired since it was
// last armed.
bool zqDbAllocationFaultFired();
// Whether the allocation being made now is the one to fail: counts one
// allocation of the calling thread while a fault is armed. Never true when
// none is.
bool zqAllocationFails() noexcept;

// Statements the calling thread has run so far: every query, write,
// procedure body (and the lookup of its body), BEGIN and COMMIT. Taken before
// and after a call, the difference is what the call ran (tests check that a
// list runs as many statements for a thousand entries as for ten).
unsigned long long zqDbStatementCount();

// Test hook: while on, every procedure call of the process is noted as its
// body starts (after the "EXEC <name>" fault check and the body's lookup):
// the procedure's name and its inputs as texts (numbers in decimal). Notes
// are kept in memory only, never logged; zqDbTakeCalls gives those noted
// since the last take, in call order, and forgets them. Tests use it to see
// which procedures a facade calls with which inputs without making the call
// write anything.
struct ZqDbCallInput {
    bool null = false;
    std::string text;
};
struct ZqDbCall {
    std::string name;
    std::vector<ZqDbCallInput> inputs;
};
void zqDbTraceCalls(bool on);
std::vector<ZqDbCall> zqDbTakeCalls();

// Debug switch: while on, each statement whose query plan reads a table
// whole (a scan, also a scan of an index, or an index the engine has to
// build for the statement) is noted, once per statement text and table; a
// scan of a table of the schema not marked small is also written to the log
// at debug level. Also switched on by the environment
// variable ZQMMDB_SCAN_CHECK=1. Tests run with it on and fail on a scan of a
// table of the schema not marked small.
struct ZqDbScan {
    std::string table; // the table as the schema names it (or the plan's name when unknown)
    std::string sql;   // the statement (values are parameters, never in the text)
    std::string plan;  // the plan line
    bool described;    // a table of the library's schema
    bool small;        // marked small: may be read whole
};
void zqDbSetScanCheck(bool on);
bool zqDbScanCheck();
// The scans noted since the last call, in the order first seen; clears them.
std::vector<ZqDbScan> zqDbTakeScans();

ZQMMDB_API_END
