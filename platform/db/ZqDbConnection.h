// Per-thread connections, the statement cache and the fault hook.
// Internal to platform/db.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/ZqDbBackend.h"

namespace zqdb {

// One bound value.
struct Param {
    enum Kind { Null, Int, Double, Text } kind = Null;
    long long i = 0;
    double d = 0.0;
    std::string s;

    static Param null() { return Param(); }
    static Param integer(long long v)
    {
        Param p;
        p.kind = Int;
        p.i = v;
        return p;
    }
    static Param real(double v)
    {
        Param p;
        p.kind = Double;
        p.d = v;
        return p;
    }
    static Param text(std::string v)
    {
        Param p;
        p.kind = Text;
        p.s = std::move(v);
        return p;
    }
};

struct Connection;

// A statement taken from a connection's cache; handed back by release().
struct StmtEntry {
    std::unique_ptr<BackendStmt> stmt;
    bool inUse = false;
    signed char writes = -1; // writes(): not known yet

    // Whether running it may write: a statement that writes, or one that
    // calls a routine registered as one that writes.
    bool mayWrite();
};

// A routine body split into its statements, and whether any of them may
// write (-1: not known yet).
struct BodyPlan {
    std::vector<std::string> parts;
    int writes = -1;
};

struct Connection {
    std::unique_ptr<BackendConn> backend;
    std::string path;
    unsigned generation = 0;
    pid_t pid = 0;
    OpenOptions options; // what it was opened with

    // The thread's open transaction units, outermost first (none: no
    // transaction). The first is the transaction (BEGIN IMMEDIATE); each
    // further one is a unit of its own begun inside it (DBtran::startUnit), a
    // savepoint whose rollback undoes that unit only. Plain starts count in
    // the innermost unit. A unit rolled back stays open, dead, until its last
    // start ends; while any unit is dead no statement of the thread runs.
    struct Unit {
        unsigned long long id = 0;
        int starts = 0;         // starts not yet ended, its opener's included
        bool savepoint = false; // a unit of its own inside the transaction
        bool aborted = false;   // rolled back: dead until its last start ends
    };
    std::vector<Unit> units;
    int depth = 0; // starts of all open units

    // The open unit of that id, or null when it has ended.
    Unit* unit(unsigned long long id);
    // Whether the thread's work is dead: a unit rolled back and not yet
    // ended, or a transaction the engine itself ended (a full disk, an I/O
    // error), which marks every open unit rolled back.
    bool unitDead();
    // Whether the work a unit of that id was begun in is dead: a unit before
    // it rolled back, or the transaction ended by the engine.
    bool deadBelow(unsigned long long id);
    // Ends the units opened after the unit of that id (a unit ended before
    // those it holds): each rolled back and forgotten. The unit, or null
    // when it has ended itself.
    Unit* closeUnitsAbove(unsigned long long id);
    // Rolls back to where a savepoint unit began and forgets the savepoint
    // (never through the fault hook: a rollback must not be made to fail).
    // When that cannot be done the whole transaction is rolled back and
    // every unit marked rolled back.
    void rollbackSavepoint(const Unit& u);

    // Read scopes of the thread (ZqReadScope): nesting depth, and whether
    // the read transaction the outermost one began is still open (a write
    // transaction started inside ends it first).
    int readDepth = 0;
    bool readOpen = false;

    // Prepared statements by SQL text; two users of one text get two.
    std::unordered_map<std::string, std::vector<std::unique_ptr<StmtEntry>>> cache;
    std::size_t cachedCount = 0;
    // Routine bodies already split into their statements.
    std::unordered_map<std::string, BodyPlan> splitCache;

    ~Connection();

    // A free prepared statement for sql (prepared on first use); null with
    // code and text on failure. counted: it is acquired to run (the thread's
    // statement count), not only to be looked at (whether it may write).
    StmtEntry* acquire(const std::string& sql, int& code, std::string& text, bool counted = true);
    void release(StmtEntry* entry);
    // Runs a statement without results (BEGIN, COMMIT, ...) through the fault hook.
    int run(const char* sql, std::string& text);

    // The unit of a procedure or cursor call that may write: inside an open
    // transaction (the caller's) a savepoint of its own, named after the
    // call's object (SAVEPOINT "<name>"); otherwise a transaction of its own
    // begun IMMEDIATE, so that it waits for the write lock before it reads
    // anything rather than fail when a read snapshot cannot become a write (a
    // read scope's read transaction ends first). own tells which. Both
    // through the fault hook. 0 or the code and text.
    int beginCall(const std::string& name, bool& own, std::string& text);
    // Ends the call's unit: keep (RELEASE or COMMIT; when that fails, rolled
    // back and its code returned) or roll back to where it began (never
    // fails; when the engine had rolled back the caller's whole transaction,
    // the thread's unit is marked rolled back).
    int endCall(const std::string& name, bool own, bool keep, std::string& text);

    // Read scopes: the outermost begins a read transaction (none while a
    // transaction of the thread is open) and its end ends it.
    void enterReadScope();
    void leaveReadScope();
    // Ends the read transaction of the thread's read scope, if one is open,
    // before a write transaction begins or a statement that writes runs, so
    // that a write is never held back until the scope ends.
    void endReadTransaction()
    {
        if (readOpen)
            finishRead();
    }

private:
    void finishRead();
    // Runs a cached statement without results (no fault hook: the read
    // scope's own BEGIN and COMMIT are not statements of a caller).
    int runCached(const char* sql);
};

// "<verb> "<name>"", the name quoted (its quotes doubled): a savepoint
// statement (SAVEPOINT, RELEASE, ROLLBACK TO).
std::string savepointSql(const char* verb, const std::string& name);
// The name of the savepoint of a unit of its own.
std::string unitSavepointName(unsigned long long unitId);

// The calling thread's connection, opened on first use (and reopened after the
// database path changed). A thread that ends leaves its idle connection, with
// its prepared statements, to the next thread that needs one (same file, same
// settings, same process); a connection is only ever used by one thread at a
// time. Null with code and text on failure.
std::shared_ptr<Connection> threadConnection(int& code, std::string& text);

// The calling process's id (kept current across fork without a system call
// per statement).
pid_t currentPid();

// Call trace (zqDbTraceCalls): whether it is on, and a call noted.
bool callTraceOn();
void noteCall(const std::string& name, const std::vector<Param>& inputs);

// Fault hook: true when the statement must fail; code and text filled.
bool faultFor(const std::string& sql, int& code, std::string& text);
// Whether any fault is armed (a cheap test before building a text to match).
bool faultsArmed();

// Binds params as ?1..?N (as many as the statement takes). 0 or a code.
int bindParams(BackendStmt& stmt, const std::vector<Param>& params, int first = 1);

// Text of a code: the layer's own, the engine's generic text, or a fallback.
const char* genericCodeText(int code);

} // namespace zqdb
