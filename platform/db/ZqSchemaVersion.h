// The version a database records and what opening it does with it.
//
// A database records its table version (zq_schema: a sequence number and a
// digest of its tables and indexes) and the digest of the procedure bodies it
// holds. Bodies are the library's code, not data: a database whose tables are
// this library's but whose bodies differ has them replaced at open. A
// database of an older table version is upgraded by the migration steps
// (schema/migrations) after a copy of it is kept beside it; one of a newer or
// unknown table version is refused, and so is every file that is not a
// management database, before anything is written to it.
//
// Internal to platform/db.
#pragma once

#include <string>

#include "db/ZqDbBackend.h"

namespace zqdb {

// What opening a database has to do before its first statement.
enum class SchemaWork {
    None,            // its version is this library's
    RefreshRoutines, // its tables are this library's, its bodies are not
    Upgrade          // its tables are of an older table version this library upgrades
};

// Looks at the file at path through a read-only connection, so nothing of a
// file that is refused changes, nor its folder (the engine's side files the
// look made go again): 0 and the work its open has to do, or a refusal
// (ZQDB_ERR_SCHEMA_VERSION, or the engine's code when the file cannot be
// read) with a text that names the file and, for a version, both versions.
int inspectDatabase(const std::string& path, const OpenOptions& options, SchemaWork& work, std::string& text);

// On conn, open for writing on path: does what the database's version asks,
// in one transaction under the write lock (the version is read again inside
// it, so of several connections that race only one does the work). An
// upgrade first keeps a copy of the database in <path>.pre-<table version>
// (ZqKeptCopy.h: written whole or not at all, one of the same database kept
// by an earlier attempt used again) and removes a copy it made when the
// upgrade fails. 0, or a code with its text; a failure leaves the database as
// it was.
int bringUpToDate(BackendConn& conn, const std::string& path, const OpenOptions& options, std::string& text);

// Writes this library's tables, indexes, bodies and version record into a new
// database, inside the caller's transaction on conn. 0 or a code with its text.
int writeNewSchema(BackendConn& conn, std::string& text);

} // namespace zqdb
