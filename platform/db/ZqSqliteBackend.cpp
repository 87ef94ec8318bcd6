// SQLite implementation of the database layer's seam.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "db/ZqDbConnection.h"
#include "db/ZqSqliteBackend.h"
#include "db/ZqTableFunction.h"
#include "log/ZqLog.h"

namespace zqdb {
namespace {

std::atomic<PlanObserver> g_planObserver {nullptr};

// What the calling thread's connection does for its caller (for the log line
// of a wait that runs out).
thread_local const std::string* t_label = nullptr;
// The thread's last failure for a lock another connection holds (0: none).
thread_local int t_busy = 0;
// The thread's last failure to open its connection (0: none), and its text.
thread_local int t_openCode = 0;
thread_local std::string t_openText;

// Whether the thread's current statement has already said in the log that
// it gave up waiting (a routine's statement inside it may have).
thread_local bool t_busyLogged = false;

long long msSince(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// One log line for a statement that gave up waiting for a lock.
void logGaveUp(const std::string& sql, long long waitedMs, int timeoutMs)
{
    std::string what;
    if (t_label != nullptr && !t_label->empty())
        what = *t_label + ": ";
    // The statement (its values are parameters, never in the text), cut.
    constexpr std::size_t kMost = 160;
    what += sql.size() > kMost ? sql.substr(0, kMost) + "..." : sql;
    const std::string line = "database busy: gave up after waiting " + std::to_string(waitedMs) + " ms (busy timeout " +
        std::to_string(timeoutMs) + " ms) for a lock another connection holds: " + what;
    zq_log_write(ZQ_LOG_WARN, "DB", 0, line.c_str());
}

// Runs one step of the engine (a statement's step, a prepare or an exec)
// for the statement text sql, timing the first step of a run: when it fails
// for a lock, says once in the log how long it waited.
template <class Step> int timedStep(const std::string& sql, bool first, int timeoutMs, Step step)
{
    const bool outerLogged = t_busyLogged;
    t_busyLogged = false;
    const auto since = first ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    const int rc = step();
    const bool busy = (rc & 0xff) == SQLITE_BUSY;
    if (busy && !t_busyLogged)
        logGaveUp(sql, first ? msSince(since) : 0, timeoutMs);
    t_busyLogged = outerLogged || t_busyLogged || busy;
    return rc;
}

// GETDATE() / GETUTCDATE(): the current time as "YYYY-MM-DD HH:MM:SS.fff".
void currentTime(sqlite3_context* ctx, bool utc)
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    std::time_t secs = tv.tv_sec;
    struct tm parts;
    if (utc)
        gmtime_r(&secs, &parts);
    else
        localtime_r(&secs, &parts);
    char buf[40];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &parts);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(tv.tv_usec / 1000));
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

void fnGetDate(sqlite3_context* ctx, int, sqlite3_value**) { currentTime(ctx, false); }
void fnGetUtcDate(sqlite3_context* ctx, int, sqlite3_value**) { currentTime(ctx, true); }

class SqliteStmt final : public BackendStmt {
public:
    // faultHook: each run of the statement passes the fault hook first (the
    // statements of routines; the layer's own pass it where it runs them).
    SqliteStmt(sqlite3* db, sqlite3_stmt* stmt, std::string sql, std::string* connError, bool faultHook,
               int busyTimeoutMs)
        : m_db(db), m_stmt(stmt), m_sql(std::move(sql)), m_connError(connError), m_faultHook(faultHook),
          m_busyTimeoutMs(busyTimeoutMs)
    { }
    ~SqliteStmt() override { sqlite3_finalize(m_stmt); }

    const std::string& sql() const override { return m_sql; }
    int paramCount() const override { return sqlite3_bind_parameter_count(m_stmt); }

    int bindNull(int index) override { return sqlite3_bind_null(m_stmt, index); }
    int bindInt64(int index, long long value) override { return sqlite3_bind_int64(m_stmt, index, value); }
    int bindDouble(int index, double value) override { return sqlite3_bind_double(m_stmt, index, value); }
    int bindText(int index, const char* text, std::size_t length) override
    {
        return sqlite3_bind_text64(m_stmt, index, text, length, SQLITE_TRANSIENT, SQLITE_UTF8);
    }

    int step() override
    {
        const bool first = !m_started;
        m_started = true;
        if (m_faultHook && first) {
            int code = 0;
            std::string text;
            if (faultsArmed() && faultFor(m_sql, code, text)) {
                *m_connError = text;
                if (isBusyCode(code))
                    t_busyLogged = true; // made to fail: nothing waited
                return code;
            }
        }
        // Locks are taken by the first step of a run; later steps only read on.
        const int rc = timedStep(m_sql, first, m_busyTimeoutMs, [this] { return sqlite3_step(m_stmt); });
        if (rc == SQLITE_ROW)
            return kStepRow;
        if (rc == SQLITE_DONE)
            return kStepDone;
        m_connError->clear(); // the engine's own message describes this failure
        const int code = sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc;
        noteFailure(code);
        return code;
    }
    void reset() override
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_started = false;
    }

    bool readOnly() const override { return sqlite3_stmt_readonly(m_stmt) != 0; }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    std::string columnName(int column) const override
    {
        const char* name = sqlite3_column_name(m_stmt, column);
        return name ? name : "";
    }
    ColumnType columnType(int column) const override
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER: return ColumnType::Integer;
        case SQLITE_FLOAT: return ColumnType::Float;
        case SQLITE_TEXT: return ColumnType::Text;
        case SQLITE_BLOB: return ColumnType::Blob;
        default: return ColumnType::Null;
        }
    }
    long long columnInt64(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    double columnDouble(int column) const override { return sqlite3_column_double(m_stmt, column); }
    const char* columnText(int column, std::size_t* length) const override
    {
        const unsigned char* text = sqlite3_column_text(m_stmt, column);
        int n = sqlite3_column_bytes(m_stmt, column);
        if (length)
            *length = n > 0 ? static_cast<std::size_t>(n) : 0;
        return reinterpret_cast<const char*>(text);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
    std::string m_sql;
    std::string* m_connError;
    bool m_faultHook;
    int m_busyTimeoutMs;
    bool m_started = false; // run since its last reset
};

bool onlySpaceOrComments(const char* p)
{
    while (*p) {
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end)
                return true;
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

class SqliteConn final : public BackendConn {
public:
    // routine: the table function this borrowed view serves (null: the
    // connection's owner).
    explicit SqliteConn(sqlite3* db, bool owns = true, const TableFunction* routine = nullptr)
        : m_db(db), m_owns(owns), m_routine(routine)
    {
        // The timeout set when the connection opened (a borrowed view reads
        // it from the handle it is given).
        sqlite3_stmt* st = nullptr;
        if (!owns && sqlite3_prepare_v2(db, "PRAGMA busy_timeout", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            m_busyTimeoutMs = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    ~SqliteConn() override
    {
        if (m_owns)
            sqlite3_close_v2(m_db);
    }

    int prepare(const std::string& sql, std::unique_ptr<BackendStmt>& out) override
    {
        m_error.clear();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        const int rc = timedStep(sql, true, m_busyTimeoutMs, [&] {
            return sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                                      &stmt, &tail);
        });
        if (rc != SQLITE_OK) {
            m_error = sqlite3_errmsg(m_db);
            sqlite3_finalize(stmt);
            const int code = sqlite3_extended_errcode(m_db) ? sqlite3_extended_errcode(m_db) : rc;
            noteFailure(code);
            return code;
        }
        if (stmt == nullptr) {
            m_error = "empty statement";
            return SQLITE_MISUSE;
        }
        if (tail && !onlySpaceOrComments(tail)) {
            // One statement per text: nothing may follow it.
            sqlite3_finalize(stmt);
            m_error = "more than one statement in one text";
            return SQLITE_ERROR;
        }
        if (m_routine != nullptr && m_routine->access == RoutineAccess::Reads &&
            (sqlite3_stmt_readonly(stmt) == 0 || callsWritingRoutine(sql))) {
            // What a call of it may leave is decided by its registration.
            sqlite3_finalize(stmt);
            m_error =
                m_routine->name + " is registered as a routine that reads, and may not run a statement that writes";
            return SQLITE_MISUSE;
        }
        out.reset(new SqliteStmt(m_db, stmt, sql, &m_error, m_routine != nullptr, m_busyTimeoutMs));
        if (PlanObserver observer = g_planObserver.load(std::memory_order_acquire))
            reportFullScans(observer, sql);
        return 0;
    }

    int exec(const char* sql) override
    {
        m_error.clear();
        char* msg = nullptr;
        const std::string text(sql);
        const int rc =
            timedStep(text, true, m_busyTimeoutMs, [&] { return sqlite3_exec(m_db, sql, nullptr, nullptr, &msg); });
        if (rc != SQLITE_OK) {
            m_error = msg ? msg : sqlite3_errmsg(m_db);
            sqlite3_free(msg);
            int ext = sqlite3_extended_errcode(m_db);
            const int code = ext ? ext : rc;
            noteFailure(code);
            return code;
        }
        return 0;
    }

    int split(const std::string& text, std::vector<std::string>& out) override
    {
        // Cut after each ';' that completes a statement (triggers and
        // literals included); nothing is prepared here, so a statement may
        // use what an earlier one of the same text creates.
        out.clear();
        m_error.clear();
        std::string current;
        for (char c : text) {
            current += c;
            if (c == ';' && sqlite3_complete(current.c_str())) {
                if (!onlySpaceOrComments(current.c_str()))
                    out.push_back(current);
                current.clear();
            }
        }
        if (!onlySpaceOrComments(current.c_str()))
            out.push_back(current);
        return 0;
    }

    // Hands each table the statement's plan reads whole to the observer.
    void reportFullScans(PlanObserver observer, const std::string& sql)
    {
        sqlite3_stmt* plan = nullptr;
        const std::string explain = "EXPLAIN QUERY PLAN " + sql;
        if (sqlite3_prepare_v2(m_db, explain.c_str(), static_cast<int>(explain.size()), &plan, nullptr) != SQLITE_OK) {
            sqlite3_finalize(plan);
            return;
        }
        while (sqlite3_step(plan) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(plan, 3);
            const std::string detail = text ? reinterpret_cast<const char*>(text) : "";
            std::string name;
            if (detail.compare(0, 5, "SCAN ") == 0) {
                // Not a table: a constant row, a subquery, a table function.
                if (detail.compare(5, 12, "CONSTANT ROW") == 0 || detail.compare(5, 1, "(") == 0 ||
                    detail.find(" VIRTUAL TABLE") != std::string::npos)
                    continue;
                name = detail.substr(
                    5, detail.find(' ', 5) == std::string::npos ? std::string::npos : detail.find(' ', 5) - 5);
            } else if (detail.compare(0, 7, "SEARCH ") == 0 && detail.find(" USING AUTOMATIC ") != std::string::npos) {
                // No index to use: the engine reads the table whole to build one.
                name = detail.substr(7, detail.find(' ', 7) - 7);
            } else {
                continue;
            }
            observer(name, sql, detail);
        }
        sqlite3_finalize(plan);
    }

    std::string errorText() const override { return m_error.empty() ? std::string(sqlite3_errmsg(m_db)) : m_error; }
    bool inTransaction() const override { return sqlite3_get_autocommit(m_db) == 0; }
    const char* codeText(int code) const override { return backendCodeText(code); }
    long long changes() const override { return sqlite3_changes64(m_db); }

    void clearError() { m_error.clear(); }

    // Waits for a lock another connection holds up to timeoutMs (0: not at
    // all).
    void setBusyTimeout(int timeoutMs)
    {
        m_busyTimeoutMs = timeoutMs > 0 ? timeoutMs : 0;
        sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    }

private:
    sqlite3* m_db;
    bool m_owns;
    const TableFunction* m_routine;
    std::string m_error;
    int m_busyTimeoutMs = 0;
};

} // namespace

void setPlanObserver(PlanObserver observer) { g_planObserver.store(observer, std::memory_order_release); }

std::unique_ptr<BackendConn> borrowSqliteConnection(sqlite3* db, const TableFunction& routine)
{
    return std::unique_ptr<BackendConn>(new SqliteConn(db, false, &routine));
}

bool isBusyCode(int code) { return code > 0 && (code & 0xff) == SQLITE_BUSY; }

bool busyFailure() { return t_busy != 0; }

void noteFailure(int code)
{
    if (isBusyCode(code))
        t_busy = code;
}

void clearBusyFailure()
{
    t_busy = 0;
    t_openCode = 0;
    t_openText.clear();
}

void noteOpenFailure(int code, const std::string& text)
{
    t_openCode = code;
    t_openText = text;
}

int openFailure(std::string* text)
{
    if (text != nullptr)
        *text = t_openText;
    return t_openCode;
}

WaitLabel::WaitLabel(const std::string& what) : m_saved(t_label) { t_label = &what; }

WaitLabel::~WaitLabel() { t_label = m_saved; }

const char* backendCodeText(int code)
{
    // Primary codes 1..28 and their extended forms.
    int primary = code & 0xff;
    if (code <= 0 || primary < 1 || primary > 28)
        return nullptr;
    return sqlite3_errstr(code);
}

int backendPrimaryCode(int code)
{
    const int primary = code & 0xff;
    return code > 0xff && code <= 0xffff && primary >= 1 && primary <= 28 ? primary : code;
}

namespace {

// SQLite's memory statistics take one process-wide mutex on every allocation
// and release it makes, which serialises readers on connections of their own
// (eight reading threads barely outran one). They are turned off once, before
// the first connection of any kind; when SQLite is already initialised in
// this process the call changes nothing.
void memoryStatisticsOff()
{
    static const int memstatus = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)memstatus;
}

// A file the process may read but not write is opened by the engine read-only
// even when asked for writing, and only its first write says so: such a
// connection (db, to path) is closed and refused, with the engine's code for
// it and a text that names the file. True when refused.
bool refusedReadOnly(sqlite3* db, const std::string& path, std::string& errorText)
{
    if (sqlite3_db_readonly(db, "main") != 1)
        return false;
    errorText =
        std::string("the database can be opened only read-only (") + sqlite3_errstr(SQLITE_READONLY) + "): " + path;
    sqlite3_close_v2(db);
    return true;
}

} // namespace

int refuseReadOnlyFile(const std::string& path, std::string& errorText)
{
    memoryStatisticsOff();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return 0; // the open itself says what keeps it
    }
    if (refusedReadOnly(db, path, errorText))
        return SQLITE_READONLY;
    sqlite3_close_v2(db);
    return 0;
}

int openBackend(const std::string& path, bool create, const OpenOptions& options, std::unique_ptr<BackendConn>& out,
                std::string& errorText)
{
    memoryStatisticsOff();
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        errorText = std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ": " + path;
        sqlite3_close_v2(db);
        return rc;
    }
    if (refusedReadOnly(db, path, errorText))
        return SQLITE_READONLY;
    sqlite3_extended_result_codes(db, 1);
    // A double-quoted name is always a name: a column the table lacks is an
    // error, never read back as the text of its own name.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    std::unique_ptr<SqliteConn> conn(new SqliteConn(db));
    conn->setBusyTimeout(options.busyTimeoutMs);
    // WAL needs a lock of its own for a moment; the busy timeout covers it.
    // Temporary storage stays in memory: the statement journal that an
    // INSERT ... RETURNING keeps (every insert that takes its key from the
    // table) would otherwise go to a temporary file, some twenty writes per
    // insert.
    const char* setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY;";
    if (options.sync == SyncLevel::Normal)
        setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA temp_store=MEMORY;";
    else if (options.sync == SyncLevel::Off)
        setup = "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; PRAGMA temp_store=MEMORY;";
    rc = conn->exec(setup);
    if (rc != 0) {
        errorText = conn->errorText();
        return rc;
    }
    conn->clearError();
    rc = sqlite3_create_function_v2(db, "GETDATE", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function_v2(db, "GETUTCDATE", 0, SQLITE_UTF8, nullptr, fnGetUtcDate, nullptr, nullptr,
                                        nullptr);
    if (rc != SQLITE_OK) {
        errorText = sqlite3_errmsg(db);
        return rc;
    }
    rc = registerSqliteTableFunctions(db, errorText);
    if (rc != SQLITE_OK)
        return rc;
    out = std::move(conn);
    return 0;
}

int openBackendReadOnly(const std::string& path, const OpenOptions& options, std::unique_ptr<BackendConn>& out,
                        std::string& errorText)
{
    memoryStatisticsOff();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        errorText = std::string(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)) + ": " + path;
        sqlite3_close_v2(db);
        return rc;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs > 0 ? options.busyTimeoutMs : 0);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    out.reset(new SqliteConn(db));
    return 0;
}

int copyDatabaseFile(const std::string& from, const std::string& to, const OpenOptions& options, std::string& errorText)
{
    std::unique_ptr<BackendConn> conn;
    int rc = openBackendReadOnly(from, options, conn, errorText);
    if (rc != 0)
        return rc;
    // The file name is bound, never placed in the statement.
    std::unique_ptr<BackendStmt> st;
    rc = conn->prepare("VACUUM INTO ?1", st);
    if (rc == 0)
        rc = st->bindText(1, to.data(), to.size());
    if (rc == 0) {
        rc = st->step();
        if (rc == kStepDone || rc == kStepRow)
            rc = 0;
    }
    if (rc != 0)
        errorText = conn->errorText();
    return rc;
}

std::string removeDatabaseFiles(const std::string& path)
{
    // The journal before the file: a journal without its file is no harm.
    for (const char* suffix : {"-journal", "-wal", "-shm", ""}) {
        const std::string file = path + suffix;
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            const int err = errno;
            return "cannot remove " + file + ": " + std::strerror(err);
        }
    }
    return std::string();
}

bool sideFilesExist(const std::string& path)
{
    struct stat sb;
    return ::lstat((path + "-wal").c_str(), &sb) == 0 || ::lstat((path + "-shm").c_str(), &sb) == 0;
}

void removeIdleSideFiles(const std::string& path, const OpenOptions& options)
{
    if (!sideFilesExist(path))
        return; // nothing to open the file for
    // A read-write connection, set up in no way (the file keeps its journal
    // mode), that only reads: so it opens the write-ahead log, and its close
    // removes the log and its index when it can take the exclusive lock, that
    // is when no other connection has the database open. Nothing of ours was
    // written to the log, so nothing is copied back into the file.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, options.busyTimeoutMs > 0 ? options.busyTimeoutMs : 0);
        sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}

} // namespace zqdb
