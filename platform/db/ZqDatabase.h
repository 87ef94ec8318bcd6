/// @file
/// Where the management database is, and set-up helpers of the database layer:
/// the database path, making and opening a database, the table version, and
/// the layer's own error codes.
#pragma once

#include <string>
#include <vector>

#include "core/ZqExport.h"
#include "sys/ZqSettings.h"

ZQMMDB_API_BEGIN

/// Sets the database file of the process. The environment variable
/// ZQMMDB_DATABASE names it until zqSetDatabasePath is called; a null or empty
/// path goes back to the environment. A thread's connection is reopened on its
/// next use after the path changed (unless a transaction of that thread is
/// open); idle connections of the old file are closed.
void zqSetDatabasePath(const char* path);
/// The database file the process uses: the path set, else ZQMMDB_DATABASE
/// (empty when neither names one).
std::string zqGetDatabasePath();

/// @name Settings of the database layer
/// Settings of the "MediaManager" section read when a connection opens:
///
///     DatabaseSynchronous    FULL (default): a commit is on disk when it returns;
///                            NORMAL: synced at checkpoints, the last commits may
///                            be lost on power loss; OFF: never synced, a power
///                            loss may corrupt the file. Any other value is FULL.
///     DatabaseBusyTimeoutMs  how long a statement waits for a lock another
///                            connection holds (default 60000; 0 does not wait).
///                            When it runs out the statement fails with the
///                            database's busy code (5, "database is locked") and
///                            writes nothing.
///@{
constexpr const char* kZqDbSynchronousSetting = zq::settings::key::DatabaseSynchronous;   ///< "DatabaseSynchronous"
constexpr const char* kZqDbBusyTimeoutSetting = zq::settings::key::DatabaseBusyTimeoutMs; ///< "DatabaseBusyTimeoutMs"
///@}

/// Creates a complete management database at path from the schema compiled
/// into the library: every table, index and procedure body, and the table
/// version, in one transaction. The file must not exist yet; a database that
/// could not be made completely is removed again, so nothing is left behind.
///
/// \return 0 when the database was made; otherwise one of
///   - ZQDB_ERR_BAD_ARGUMENT (20004): no path given (null or empty);
///   - ZQDB_ERR_FILE_EXISTS (20013): a file (or link) is at path already; it
///     is left as it is;
///   - ZQDB_ERR_CANNOT_CREATE (20014): the file cannot be created: its folder
///     does not exist or cannot be written, or another refusal of the system
///     (the text says which);
///   - the engine's code (for example 13, the disk is full) when the schema
///     could not be written.
/// \param path the file to make.
/// \param errorText when given, receives the text of a failure, which names
///   the path ("cannot create the database <path>: the folder <folder> does
///   not exist").
int zqCreateDatabase(const char* path, std::string* errorText = nullptr);

/// Points the library at the database at path (null: keep the configured
/// one) and opens the calling thread's connection now, so a file that is
/// missing, not a management database or of a version this library does not
/// open is reported here rather than by the first operation.
///
/// \return 0 when the connection is open; otherwise the open's code, which
///   every operation of the thread that needs the database then leaves in
///   its facade (getErrorCode() and getDBError()) until an open succeeds:
///   - ZQDB_ERR_NO_DATABASE (20006): no path given and none configured;
///   - ZQDB_ERR_SCHEMA_VERSION (20010): an empty file, one that is no
///     management database, or one of a table version this library does not
///     open (newer, or unknown);
///   - the engine's code: 14 a missing file (or one that cannot be opened),
///     26 a file that is not a database, 8 a database that cannot be written
///     (its folder or the file, for this process), 5 the database stayed
///     busy, or another engine code; always the engine's primary code (1 to
///     28), never an extended one.
/// \param path the database file (null: the one configured).
/// \param errorText when given, receives the open's text, which names the
///   file and says when its folder or the file cannot be written.
///
/// A failed call writes one error line to the log naming the file and the
/// cause; the statements of the thread that fail the same way afterwards
/// write none.
///
/// Every connection looks at the file read-only before it writes anything, so
/// a file it refuses is left as it was, and nothing appears beside it. A
/// database of this library's table version whose procedure bodies differ
/// from the library's (a library with mended or faster bodies) has them
/// replaced, in one transaction. A database of an older table version is
/// upgraded by the library's migration steps in one transaction, after a
/// whole copy of it is kept in `<path>.pre-<its table version>` (written under a
/// temporary name and renamed once whole; one of the same database that an
/// attempt killed before its commit kept is used again). A database of a newer
/// or unknown table version is refused with both versions in the text.
int zqOpenDatabase(const char* path, std::string* errorText = nullptr);

/// @name Table version
/// The table version this library makes and opens: a sequence number, raised
/// by every change of the tables or indexes, and a digest of them. Procedure
/// bodies are not part of it.
///@{
/// The sequence number.
int zqSchemaSequence();
/// The version text ("zq2-" and the digest); static, never freed.
const char* zqSchemaVersion();
///@}

/// Closes the calling thread's connection once no statement uses it (the next
/// use opens it again), and the idle connections that ended threads left.
/// Keeps the thread's connection while a transaction or read scope of the
/// thread is open.
void zqCloseThreadConnection();

/// Error codes of the layer itself (database codes are the engine's own).
enum {
    ZQDB_ERR_NOT_JOINED = 20001,         ///< The statement could not join its transaction.
    ZQDB_ERR_TRAN_ABORTED = 20002,       ///< The transaction unit was rolled back.
    ZQDB_ERR_BAD_FORMAT = 20003,         ///< Unsupported conversion or unterminated literal.
    ZQDB_ERR_BAD_ARGUMENT = 20004,       ///< An argument that cannot stand in SQL text.
    ZQDB_ERR_NO_STATEMENT = 20005,       ///< Nothing to run (no columns, no query).
    ZQDB_ERR_NO_DATABASE = 20006,        ///< No database file configured.
    ZQDB_ERR_WRONG_THREAD = 20007,       ///< Transaction used from another thread.
    ZQDB_ERR_COMMIT_ROLLED_BACK = 20008, ///< Commit of a unit that was rolled back.
    ZQDB_ERR_NO_PROCEDURE = 20009,       ///< No routine body stored under the procedure's name.
    ZQDB_ERR_SCHEMA_VERSION = 20010,     ///< Not a management database, or one of a table version not opened here.
    ZQDB_ERR_OUT_OF_RANGE = 20011,       ///< A stored value does not fit the field it is read into.
    ZQDB_ERR_COLUMN_MISMATCH = 20012,    ///< A procedure's or cursor's result columns are not its binding's.
    ZQDB_ERR_FILE_EXISTS = 20013,        ///< zqCreateDatabase: a file is at the path already.
    ZQDB_ERR_CANNOT_CREATE = 20014 ///< zqCreateDatabase: the file cannot be created (folder missing or not writable).
};

ZQMMDB_API_END
