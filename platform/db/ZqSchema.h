// The schema of the management database as compiled into the library
// (generated from schema/ by tools/dbgen into dbgen/src/ZqSchema.cpp).
// Internal to platform/db.
#pragma once

#include <cstddef>

namespace zqdb {

struct SchemaTable {
    const char* name;
    bool small; // a handful of rows, read whole by design
};

// The SQLite DDL of the whole database: tables, indexes, procedure bodies and
// the version record.
const char* schemaDdl();
// The version a database of this schema records in zq_schema.
const char* schemaVersion();
// Every table of the schema.
const SchemaTable* schemaTables(std::size_t& count);

} // namespace zqdb
