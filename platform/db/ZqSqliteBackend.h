// SQLite side of the database layer's seam, shared by its two source files
// (ZqSqliteBackend.cpp: connections and statements; ZqSqliteFunctions.cpp:
// the table functions). Internal to platform/db; nothing outside the seam
// includes it.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/ZqDbBackend.h"

namespace zqdb {

struct TableFunction;

// A connection object over a handle someone else owns: a table function's
// view of the connection that calls it; it never closes the handle. Its
// statements pass the fault hook (each run counts as a statement), and a
// function registered as one that reads is refused a statement that writes.
std::unique_ptr<BackendConn> borrowSqliteConnection(sqlite3* db, const TableFunction& routine);

// Makes every registered table function callable on db. 0 or an engine code
// with errorText.
int registerSqliteTableFunctions(sqlite3* db, std::string& errorText);

} // namespace zqdb
