// Database files as the tests look at them from outside the library: through
// SQLite connections of the test's own (read-only, unless they write) or as
// bytes, and older databases made as older libraries left them.
#pragma once

#include <string>
#include <vector>

struct sqlite3;

// Runs sql on a plain connection of the test's own; a failure fails the test.
void zqFileSql(const std::string& file, const std::string& sql);

// Every row of a query as text, one line per row, columns joined by '|'
// ("error: ..." when it cannot be prepared).
std::string zqRows(sqlite3* db, const std::string& query);
std::string zqFileRows(const std::string& file, const std::string& query);

// Every row of every table but the routine and version tables, table by
// table.
std::string zqFileData(const std::string& file);

// What the tests compare of a database: its objects (tables, indexes), its
// version record, its procedure bodies.
std::string zqFileObjects(const std::string& file);
std::string zqFileRecord(const std::string& file);
std::string zqFileRoutines(const std::string& file);

// Everything a database holds (objects, version record, bodies, rows) and
// whether it is sound, read through one connection; a file that is not a
// whole database gives something else.
std::string zqFileWhole(const std::string& file);

// The file's bytes ("" when there is none) and size (-1 when there is none).
std::string zqFileBytes(const std::string& file);
long long zqFileSize(const std::string& file);

// The names of the files in folder that begin with prefix, sorted.
std::vector<std::string> zqFolderFiles(const std::string& folder, const std::string& prefix = "");

// A folder of the test's own, /tmp/<name>-XXXXXX, removed with every file in
// it when the object goes.
class ZqTempFolder {
public:
    explicit ZqTempFolder(const std::string& name);
    ~ZqTempFolder();
    ZqTempFolder(const ZqTempFolder&) = delete;
    ZqTempFolder& operator=(const ZqTempFolder&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The version record of table version 0 (one digest of tables and bodies
// together), as libraries before table versions wrote it, of the first
// version migration step 1 takes: SQL that puts it in place of a database's
// record.
std::string zqTableVersion0Sql();

// Rows in tables of several areas, and bodies as an older library left them:
// one changed (and so the digest of them all), one the library no longer
// has, one it has and the database lacks.
void zqRowsAndOlderBodies(const std::string& file);
