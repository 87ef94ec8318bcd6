// The one seam of the database layer: everything engine-specific (open,
// prepare, bind, step, column, error text) sits behind these two classes.
// The SQLite implementation is in ZqSqliteBackend.cpp; a server backend could
// stand beside it without touching bindings, table classes or facades.
//
// Internal to platform/db.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "db/ZqDbFailure.h"

namespace zqdb {

// Results of BackendStmt::step other than an error code.
constexpr int kStepRow = 100;
constexpr int kStepDone = 101;

enum class ColumnType { Null, Integer, Float, Text, Blob };

class BackendStmt {
public:
    virtual ~BackendStmt() = default;

    virtual const std::string& sql() const = 0;
    virtual int paramCount() const = 0;

    // 0 or an error code. Indexes count from 1.
    virtual int bindNull(int index) = 0;
    virtual int bindInt64(int index, long long value) = 0;
    virtual int bindDouble(int index, double value) = 0;
    virtual int bindText(int index, const char* text, std::size_t length) = 0;

    // kStepRow, kStepDone or an error code (the connection's errorText then
    // holds the engine's diagnostic).
    virtual int step() = 0;
    // Ready to run again; bindings cleared.
    virtual void reset() = 0;
    // Whether running it writes nothing to the database (transaction
    // control statements write nothing themselves).
    virtual bool readOnly() const = 0;

    virtual int columnCount() const = 0;
    // Name of a result column as the statement gives it (its alias when it
    // has one); known once the statement is prepared.
    virtual std::string columnName(int column) const = 0;
    virtual ColumnType columnType(int column) const = 0;
    virtual long long columnInt64(int column) const = 0;
    virtual double columnDouble(int column) const = 0;
    // Text of a column and its length in bytes; null (length 0) for NULL.
    // A number of a NULL column reads as 0.
    virtual const char* columnText(int column, std::size_t* length) const = 0;
};

class BackendConn {
public:
    virtual ~BackendConn() = default;

    // 0 and a statement, or an error code.
    virtual int prepare(const std::string& sql, std::unique_ptr<BackendStmt>& out) = 0;
    // Runs one or more statements without results; 0 or an error code.
    virtual int exec(const char* sql) = 0;
    // Splits a text of several statements into the text of each; 0 or an
    // error code.
    virtual int split(const std::string& text, std::vector<std::string>& out) = 0;
    // The engine's diagnostic of the last failure on this connection.
    virtual std::string errorText() const = 0;
    // Whether a transaction is open on the connection (BEGIN, SAVEPOINT).
    virtual bool inTransaction() const = 0;
    // Rows that the last INSERT, UPDATE or DELETE finished on this connection
    // changed.
    virtual long long changes() const = 0;
    // Generic text of an engine code (no statement involved); null when the
    // code is not one of the engine's.
    virtual const char* codeText(int code) const = 0;
};

// How far a commit is on disk when it returns (see the README).
enum class SyncLevel {
    Full,   // every commit synced: it survives a power loss
    Normal, // synced at checkpoints: the last commits may be lost on power loss
    Off     // never synced: a power loss may corrupt the database
};

struct OpenOptions {
    SyncLevel sync = SyncLevel::Full;
    int busyTimeoutMs = 60000; // wait for a lock held by another connection
};

// Waits for a lock another connection holds. A statement that finds the
// database busy waits up to the connection's busy timeout; when the wait runs
// out it fails with the engine's busy code, and one warning line of the log
// says what waited (the label of the thread's current work and the
// statement) and how long. The calling thread's last such failure is kept
// until the layer starts its next statement or transaction, so that the
// error a caller is given can say "busy" without its text being read
// (isBusyCode, kBusyCode, reportedCode, busyFailure: ZqDbFailure.h).
void noteFailure(int code); // a failure of the thread (busy ones are kept)
void clearBusyFailure();    // a statement or transaction of the caller starts (both kinds forgotten)

// The calling thread's connection could not be opened (no database
// configured, a missing file, one that is no management database or of a
// table version this library does not open): its code and text are kept like
// a busy failure, until the layer starts the thread's next statement or
// transaction, so that the failure a caller is given carries the open's code
// and says why, whatever the statement that stopped on it (openFailure:
// ZqDbFailure.h).
void noteOpenFailure(int code, const std::string& text);

// Names the thread's current work (a procedure, a table) for the log line of
// a wait that runs out, for one scope.
class WaitLabel {
public:
    explicit WaitLabel(const std::string& what);
    ~WaitLabel();
    WaitLabel(const WaitLabel&) = delete;
    WaitLabel& operator=(const WaitLabel&) = delete;

private:
    const std::string* m_saved;
};

// Opens (creating when asked) the database at path: WAL journal, the sync
// level and busy timeout of options, the T-SQL helper functions registered.
// 0 or an error code with its text. A file the engine could open only
// read-only (the process may not write it) is refused with the engine's
// read-only code (8) and a text that names the file.
int openBackend(const std::string& path, bool create, const OpenOptions& options, std::unique_ptr<BackendConn>& out,
                std::string& errorText);

// The same refusal as openBackend's of a file the engine could open only
// read-only, without reading anything of the file (no side file is made):
// the engine's read-only code (8) with its text, or 0 (also when the file
// cannot be opened at all, which the open that follows reports).
int refuseReadOnlyFile(const std::string& path, std::string& errorText);

// Opens the database at path for reading only: nothing is set up and nothing
// of the file can change through it (the open's check of a file before the
// library writes to it). 0 or an error code with a text that names the file.
int openBackendReadOnly(const std::string& path, const OpenOptions& options, std::unique_ptr<BackendConn>& out,
                        std::string& errorText);

// Writes a consistent copy of the database at from (its last commit) into
// the new file to, read through a read-only connection of its own; 0 or an
// error code with its text.
int copyDatabaseFile(const std::string& from, const std::string& to, const OpenOptions& options,
                     std::string& errorText);

// Removes the file at path with the engine's side files beside it (its
// journal, log and log index), as a copy that a killed process was writing
// leaves them: "" or what could not be removed (a file that is not there is
// no failure).
std::string removeDatabaseFiles(const std::string& path);

// The code of a file the layer writes itself (the copy kept before an
// upgrade) that could not be written, synced or renamed: the engine's I/O
// error.
constexpr int kIoErrorCode = 10;

// Whether the engine's side files of the database at path are there
// (SQLite's -wal and -shm).
bool sideFilesExist(const std::string& path);

// Removes the side files of the database at path when no connection has it
// open, as the engine does when its last connection closes; nothing of the
// database file changes. A read-only connection makes them for a WAL
// database and cannot remove them: this is for after the open's read-only
// look at a file it refuses, so the folder is left as the look found it.
void removeIdleSideFiles(const std::string& path, const OpenOptions& options);

// Generic text of an engine code, without a connection.
const char* backendCodeText(int code);
// The engine's primary code of an extended one (SQLite: its low byte, 8 for
// 1544, "attempt to write a readonly database" in a folder it cannot write);
// any other code as it is.
int backendPrimaryCode(int code);

// Debug aid: while an observer is set, every statement a connection prepares
// has its query plan looked at, and each table the plan reads whole (a scan,
// also one through an index, or an index the engine builds on the fly) is
// handed to the observer: the name as the plan gives it (a table or its
// alias), the statement and the plan line. Null stops it.
using PlanObserver = void (*)(const std::string& name, const std::string& sql, const std::string& plan);
void setPlanObserver(PlanObserver observer);

} // namespace zqdb
