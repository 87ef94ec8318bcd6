/*
 * Gives each test its own database file, copied from a template made once per process, and points
 * the library at it through zqSetDatabasePath. The test's own setup and queries go through a
 * separate side connection opened on first use. The constructor also turns on the library's
 * full-scan checks and call tracing, and the destructor reports the scans, closes both connections
 * and removes the files. Spied procedure calls are drained from the library's trace into m_calls
 * on each call-log method. saveCopy and loadCopy close every connection first, so the main file
 * alone holds the data.
 */
#include "support/ZqTestDb.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"

namespace {

std::atomic<unsigned> g_counter {0};

// The pid and a counter keep names apart when tests share ZQ_TEST_TMP, across forked processes and
// across tests of one process.
std::string freshName() { return "zqdb-" + std::to_string(getpid()) + "-" + std::to_string(++g_counter) + ".sqlite"; }

sqlite3* openSide(const std::string& path)
{
    sqlite3* db = nullptr;
    // READWRITE without CREATE: the file must already exist, as the copied database does. On
    // failure db may still be set and is closed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        throw std::runtime_error("test database: " + msg);
    }
    // Waits up to 60000 ms for a lock the library's connection holds before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 60000);
    return db;
}

// The database every test of this process starts from: made once by
// zqCreateDatabase, then copied byte for byte, which is the same file and
// spares each test the run of the whole schema.
struct TemplateDatabase {
    std::string dir;
    std::string path;
    // Recorded at construction so the destructor can tell a forked child, which gets a copy of
    // this static, from the process that made the files.
    pid_t owner = getpid();
    TemplateDatabase()
    {
        char templ[] = "/tmp/zqdb-template-XXXXXX";
        if (mkdtemp(templ) == nullptr)
            throw std::runtime_error("test database: mkdtemp failed");
        dir = templ;
        path = dir + "/template.sqlite";
        std::string error;
        int rc = zqCreateDatabase(path.c_str(), &error);
        if (rc != 0)
            throw std::runtime_error("test database: " + std::to_string(rc) + " " + error);
        // Its connection is closed, so everything is in the file itself.
        struct stat wal { };
        // A non-empty log would hold data the byte copy of the main file misses.
        if (stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0)
            throw std::runtime_error("test database: the template still has a write-ahead log");
    }
    ~TemplateDatabase()
    {
        if (getpid() != owner) // a forked child leaves it to its parent
            return;
        for (const char* suffix : {"", "-wal", "-shm"})
            unlink((path + suffix).c_str());
        rmdir(dir.c_str());
    }
};

const std::string& templateDatabase()
{
    // A function-local static: made on the first test database, once per process, and destroyed at
    // exit.
    static TemplateDatabase made;
    return made.path;
}

void copyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    out.close();
    // Both streams are checked after close, so a missing source or a failed flush of the copy both
    // throw.
    if (!in || !out)
        throw std::runtime_error("test database: cannot copy " + from + " to " + to);
}

} // namespace

ZqTestDatabase::ZqTestDatabase(const char* extraSql)
{
    const char* tmp = std::getenv("ZQ_TEST_TMP");
    // A shared directory from ZQ_TEST_TMP is never removed (m_ownDir stays false); mkdir fails
    // harmlessly when it exists.
    if (tmp && *tmp) {
        m_dir = tmp;
        mkdir(m_dir.c_str(), 0700); // may exist already
    } else {
        char templ[] = "/tmp/zqdb-test-XXXXXX";
        if (mkdtemp(templ) == nullptr)
            throw std::runtime_error("test database: mkdtemp failed");
        m_dir = templ;
        m_ownDir = true;
    }
    m_path = m_dir + "/" + freshName();
    copyFile(templateDatabase(), m_path);
    // Extra SQL runs on the side connection before the library is pointed at the file, so the
    // library's first connection already sees it.
    if (extraSql && *extraSql)
        exec(extraSql);
    zqSetDatabasePath(m_path.c_str());
    // Every statement the test makes the library run is checked for reads
    // of a whole table.
    zqDbSetScanCheck(true);
    // Takes and drops scans and calls noted before this database, so the destructor and the spies
    // see only this test's own.
    zqDbTakeScans();
    // Procedure calls are noted (for the procedures a test spies on).
    zqDbTraceCalls(true);
    zqDbTakeCalls();
}

ZqTestDatabase::~ZqTestDatabase()
{
    // Only scans the library could describe and that are not marked small are reported, as a test
    // failure, not an exception.
    for (const ZqDbScan& scan : zqDbTakeScans()) {
        if (scan.described && !scan.small)
            ADD_FAILURE() << "statement reads all of table " << scan.table << " (" << scan.plan
                          << "); give the table an index for it or mark it small:\n  " << scan.sql;
    }
    // Connections close before the files are unlinked; the log and shared-memory files go along
    // with the main one.
    zqCloseThreadConnection();
    zqSetDatabasePath(nullptr);
    sqlite3_close(m_side);
    unlink(m_path.c_str());
    unlink((m_path + "-wal").c_str());
    unlink((m_path + "-shm").c_str());
    if (m_ownDir)
        rmdir(m_dir.c_str());
}

sqlite3* ZqTestDatabase::side()
{
    // Opened on first use and again after saveCopy or loadCopy set it back to null.
    if (m_side == nullptr)
        m_side = openSide(m_path);
    return m_side;
}

void ZqTestDatabase::installRoutine(const std::string& name, const std::string& body)
{
    sqlite3* db = side();
    sqlite3_stmt* st = nullptr;
    // OR REPLACE lets a routine be installed again under the same name with a new body;
    // SQLITE_TRANSIENT makes SQLite keep its own copy of both texts.
    int rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO zq_routine(name, body) VALUES (?1, ?2)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, body.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    // The message is taken before finalize, which can change it; only a failed prepare or a step
    // that does not finish throws.
    std::string msg = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        throw std::runtime_error("installRoutine: " + msg);
}

std::string ZqTestDatabase::routineBody(const std::string& name)
{
    sqlite3* db = side();
    sqlite3_stmt* st = nullptr;
    std::string body;
    int rc = sqlite3_prepare_v2(db, "SELECT body FROM zq_routine WHERE name = ?1", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        // No row, or a NULL body, leaves body empty.
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
            body = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    std::string msg = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        throw std::runtime_error("routineBody: " + msg);
    return body;
}

void ZqTestDatabase::exec(const std::string& sql)
{
    sqlite3* db = side();
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string msg = err ? err : "";
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throw std::runtime_error("exec: " + msg);
}

namespace {

int bindValue(sqlite3_stmt* st, int index, const ZqTestValue& value)
{
    switch (value.kind()) {
    case ZqTestValue::Kind::Integer: return sqlite3_bind_int64(st, index, value.integer());
    case ZqTestValue::Kind::Real: return sqlite3_bind_double(st, index, value.real());
    case ZqTestValue::Kind::Text:
        // The explicit length keeps any embedded zero bytes of the text.
        return sqlite3_bind_text(st, index, value.text().data(), static_cast<int>(value.text().size()),
                                 SQLITE_TRANSIENT);
    case ZqTestValue::Kind::Null: break;
    }
    // Null binds NULL.
    return sqlite3_bind_null(st, index);
}

} // namespace

void ZqTestDatabase::insertRow(const std::string& table, const ZqTestRow& values, ZqOnConflict onConflict)
{
    std::string sql = onConflict == ZqOnConflict::Replace ? "INSERT OR REPLACE INTO "
        : onConflict == ZqOnConflict::Ignore              ? "INSERT OR IGNORE INTO "
                                                          : "INSERT INTO ";
    sql += "\"" + table + "\"";
    // An empty row inserts every column's default. Otherwise the values are bound in the row's
    // order, e.g. {a: 1, b: "x"} on table t gives INSERT INTO "t" ("a", "b") VALUES (?, ?) with 1
    // and 'x'.
    if (values.empty()) {
        sql += " DEFAULT VALUES";
    } else {
        std::string names;
        std::string marks;
        for (const auto& v : values) {
            names += (names.empty() ? "\"" : ", \"") + v.first + "\"";
            marks += marks.empty() ? "?" : ", ?";
        }
        sql += " (" + names + ") VALUES (" + marks + ")";
    }
    sqlite3* db = side();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    // Binding stops at the first failure, and the thrown message carries the statement.
    for (std::size_t i = 0; rc == SQLITE_OK && i < values.size(); ++i)
        rc = bindValue(st, static_cast<int>(i) + 1, values[i].second);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    const std::string msg = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        throw std::runtime_error("insertRow: " + msg + " (" + sql + ")");
}

void ZqTestDatabase::insert(const std::string& table, const std::map<std::string, std::string>& values)
{
    std::string names;
    std::string literals;
    // The map orders columns by name; each value is pasted as an SQL literal, unlike insertRow,
    // which binds.
    for (const auto& v : values) {
        names += (names.empty() ? "\"" : ", \"") + v.first + "\"";
        literals += (literals.empty() ? "" : ", ") + v.second;
    }
    exec("INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + literals + ")");
}

std::string ZqTestDatabase::lit(const std::string& text)
{
    // Doubles each single quote: it's becomes 'it''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

long long ZqTestDatabase::queryInt(const std::string& sql)
{
    sqlite3* db = side();
    sqlite3_stmt* st = nullptr;
    long long v = 0;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    std::string msg = sqlite3_errmsg(db);
    // A statement that yields no row gives 0, as does a NULL first column.
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        throw std::runtime_error("queryInt: " + msg);
    return v;
}

std::string ZqTestDatabase::queryText(const std::string& sql)
{
    sqlite3* db = side();
    sqlite3_stmt* st = nullptr;
    std::string v;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    std::string msg = sqlite3_errmsg(db);
    // No row, or a NULL first column, gives "".
    if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0))
        v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (rc != SQLITE_OK)
        throw std::runtime_error("queryText: " + msg);
    return v;
}

void ZqTestDatabase::drainCalls()
{
    // Takes every call the library traced since the last drain, keeping only names being spied on.
    // The first N inputs (N given to spyOn) are joined with '|', e.g. N 2 with inputs 7 and x
    // gives "name|7|x"; fewer than N inputs, or any null among them, gives "name|<null>".
    for (const ZqDbCall& call : zqDbTakeCalls()) {
        const auto spied = m_spied.find(call.name);
        if (spied == m_spied.end())
            continue;
        // As SQL would join them: one null input (or one missing) makes the
        // whole text null.
        std::string arg;
        bool null = static_cast<int>(call.inputs.size()) < spied->second;
        for (int i = 0; i < spied->second && !null; ++i) {
            const ZqDbCallInput& input = call.inputs[static_cast<std::size_t>(i)];
            null = input.null;
            arg += (i ? "|" : "") + input.text;
        }
        m_calls.push_back(call.name + "|" + (null ? std::string("<null>") : arg));
    }
}

void ZqTestDatabase::spyOn(const std::string& name, int inputs)
{
    // Draining first judges the calls already made by the spies set before, so calls made before
    // this one never count for name.
    drainCalls();
    m_spied[name] = inputs;
}

void ZqTestDatabase::noteCall(const std::string& entry)
{
    drainCalls();
    m_calls.push_back(entry);
}

std::vector<std::string> ZqTestDatabase::procCalls()
{
    drainCalls();
    return m_calls;
}

void ZqTestDatabase::clearProcCalls()
{
    drainCalls();
    m_calls.clear();
}

void ZqTestDatabase::saveCopy(const std::string& path)
{
    // With every connection closed the file holds everything (no log).
    zqCloseThreadConnection();
    sqlite3_close(m_side);
    m_side = nullptr;
    copyFile(m_path, path);
}

void ZqTestDatabase::loadCopy(const std::string& path)
{
    zqCloseThreadConnection();
    sqlite3_close(m_side);
    m_side = nullptr;
    // The old log and shared-memory files would otherwise be paired with the copied main file.
    unlink((m_path + "-wal").c_str());
    unlink((m_path + "-shm").c_str());
    copyFile(path, m_path);
}

// Keeps the earlier setting and restores it in the destructor, so nested uses leave the outer one
// in force.
ZqAllowFullScans::ZqAllowFullScans() : m_was(zqDbScanCheck()) { zqDbSetScanCheck(false); }

ZqAllowFullScans::~ZqAllowFullScans() { zqDbSetScanCheck(m_was); }

void zqArmFault(const char* pattern, int nth, int code, const char* text)
{
    zqDbFailStatement(pattern, nth, code, text);
}

void ZqDbTest::SetUp()
{
    // The text is held in extra so its c_str() stays valid while the database is built.
    const std::string extra = extraSql();
    db.reset(new ZqTestDatabase(extra.c_str()));
}

void ZqDbTest::TearDown()
{
    // Faults a test armed are cleared before its database goes, so none reaches the next test.
    zqDbClearFaults();
    db.reset();
}

std::string ZqTestDatabase::contents()
{
    sqlite3* db = side();
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    // Every user table by name, its rows by rowid as texts joined by '|', e.g. "[t]\n1|a\n"; a
    // NULL shows as NULL. A table without rowid fails to prepare and throws.
    if (sqlite3_prepare_v2(db,
                           "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                           "ORDER BY name",
                           -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    std::string out;
    for (const std::string& table : tables) {
        out += "[" + table + "]\n";
        const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            std::string msg = sqlite3_errmsg(db);
            throw std::runtime_error("contents: " + msg);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char* text = sqlite3_column_text(st, i);
                out += i == 0 ? "" : "|";
                out += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
            }
            out += "\n";
        }
        sqlite3_finalize(st);
    }
    return out;
}
