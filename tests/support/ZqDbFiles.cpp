// Database files looked at from outside the library.
#include "support/ZqDbFiles.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "db/ZqSchema.h"

namespace {

// What read gives from one read-only connection of file.
template <class Read> std::string readFile(const std::string& file, Read read)
{
    sqlite3* db = nullptr;
    std::string out = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        ? read(db)
        : std::string("cannot open ") + file;
    sqlite3_close(db);
    return out;
}

std::string data(sqlite3* db)
{
    std::string out;
    // Lists user tables only, leaving out zq_ and sqlite_ tables. The underscore is escaped
    // because in LIKE it matches any one character, so without the escape a table named zqa would
    // be dropped too.
    const std::string tables = zqRows(db,
                                      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                      "'zq\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    // zqRows gives one name per line, and only pieces ending in a newline are taken.
    for (std::size_t at = 0, end; (end = tables.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string table = tables.substr(at, end - at);
        // Each table gives its name and a colon, then its rows in rowid order, so the text
        // compares the same across runs.
        out += table + ":\n" + zqRows(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
    }
    return out;
}

constexpr const char* kObjects = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name";
constexpr const char* kRecord = "SELECT * FROM zq_schema";
constexpr const char* kRoutines = "SELECT name, body FROM zq_routine ORDER BY name";

} // namespace

void zqFileSql(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
    // sqlite3_exec runs every statement of sql in turn, and a failure is reported together with
    // the connection's error text.
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string zqRows(sqlite3* db, const std::string& query)
{
    std::string out;
    sqlite3_stmt* st = nullptr;
    // Only the first statement of query is prepared; any text after it is ignored.
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* v = sqlite3_column_text(st, i);
                // Values are joined with '|' and SQL NULL prints as NULL, so the row (7, 'lib7',
                // NULL) gives "7|lib7|NULL".
                out += (i ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
            }
            out += "\n";
        }
    } else {
        out = std::string("error: ") + sqlite3_errmsg(db);
    }
    // Finalizing a null statement after a failed prepare does nothing.
    sqlite3_finalize(st);
    return out;
}

std::string zqFileRows(const std::string& file, const std::string& query)
{
    return readFile(file, [&](sqlite3* db) { return zqRows(db, query); });
}

std::string zqFileData(const std::string& file) { return readFile(file, data); }

std::string zqFileObjects(const std::string& file) { return zqFileRows(file, kObjects); }

std::string zqFileRecord(const std::string& file) { return zqFileRows(file, kRecord); }

std::string zqFileRoutines(const std::string& file) { return zqFileRows(file, kRoutines); }

std::string zqFileWhole(const std::string& file)
{
    return readFile(file, [](sqlite3* db) {
        // Starts with the integrity check, which gives "ok" for a sound file, then adds objects,
        // record, routines and data in that order.
        return zqRows(db, "PRAGMA integrity_check") + zqRows(db, kObjects) + zqRows(db, kRecord) +
            zqRows(db, kRoutines) + data(db);
    });
}

std::string zqFileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    // A missing file has size -1, which is clamped to 0 and gives an empty string. The result is
    // cut to the bytes actually read if fewer came.
    std::string out(static_cast<std::size_t>(std::max(0LL, zqFileSize(file))), '\0');
    in.read(&out[0], static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out;
}

long long zqFileSize(const std::string& file)
{
    struct stat sb;
    return stat(file.c_str(), &sb) == 0 ? static_cast<long long>(sb.st_size) : -1;
}

std::vector<std::string> zqFolderFiles(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        // An empty prefix matches every name, and the list is sorted because readdir gives no set
        // order.
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
                std::strncmp(e->d_name, prefix.c_str(), prefix.size()) == 0)
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ZqTempFolder::ZqTempFolder(const std::string& name)
{
    std::string templ = "/tmp/" + name + "-XXXXXX";
    // mkdtemp fills in the six X in place, so templ then holds the folder it made; on failure
    // m_path stays empty.
    if (mkdtemp(&templ[0]))
        m_path = templ;
    else
        ADD_FAILURE() << "cannot make a folder " << templ << ": " << std::strerror(errno);
}

ZqTempFolder::~ZqTempFolder()
{
    if (m_path.empty())
        return;
    // Files are unlinked first because rmdir removes only an empty folder.
    for (const std::string& name : zqFolderFiles(m_path))
        unlink(file(name).c_str());
    rmdir(m_path.c_str());
}

std::string zqTableVersion0Sql()
{
    std::size_t count = 0;
    const zqdb::SchemaStep* steps = zqdb::schemaSteps(count);
    EXPECT_GE(count, 1u);
    // Takes the first line of the first step's accepts text, or the whole text if it has no
    // newline.
    const std::string accepted(steps[0].accepts, std::strcspn(steps[0].accepts, "\n"));
    return "DROP TABLE zq_schema; CREATE TABLE zq_schema (version TEXT NOT NULL);"
           "INSERT INTO zq_schema (version) VALUES ('" +
        accepted + "')";
}

void zqRowsAndOlderBodies(const std::string& file)
{
    zqFileSql(file,
              "INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, LibraryTypeId) VALUES "
              "(7, 'lib7', 'alias7', 3), (2, 'lib2', 'alias2', 1);"
              "INSERT INTO MMConfigs (name, value, nMin, nMax) VALUES ('kept', 5, 0, 9);"
              "UPDATE zq_routine SET body = 'SELECT 0 AS LibraryId, ''old'' AS LibraryName, '''' AS AliasName, "
              "0 AS LibraryTypeId' WHERE name = 'MMS2GetLibListForER';"
              "INSERT INTO zq_routine (name, body) VALUES ('MM_Withdrawn', 'SELECT 1');"
              "DELETE FROM zq_routine WHERE name = 'MMGetSIDBSnapTimeStamp';");
}
