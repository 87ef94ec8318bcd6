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

// A migration step (schema/migrations): takes a database of table version
// sequence - 1 whose version is one of accepts to table version sequence.
struct SchemaStep {
    int sequence;        // the table version the step makes
    const char* accepts; // the versions it takes, one per line
    const char* version; // the tables version after it
    const char* sql;     // its statements
};

// The SQLite DDL of the tables and indexes, with the routine table zq_routine
// and the version table zq_schema (empty).
const char* schemaTablesDdl();
// One INSERT into zq_routine per procedure body.
const char* schemaRoutinesSql();
// The table version of this schema: its sequence number and the digest of
// its tables and indexes that a database records in zq_schema.
int schemaSequence();
const char* schemaVersion();
// The digest of the procedure bodies, recorded beside the table version.
const char* schemaRoutinesVersion();
// Every table of the schema.
const SchemaTable* schemaTables(std::size_t& count);
// The migration steps, in order (step i makes table version i + 1).
const SchemaStep* schemaSteps(std::size_t& count);

} // namespace zqdb
