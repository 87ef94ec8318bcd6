#include "db/ZqDbConnection.h"

#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "db/ZqSchema.h"
#include "db/ZqSchemaVersion.h"
#include "db/ZqTableFunction.h"
#include "log/ZqLog.h"
#include "sys/ZqSettings.h"

namespace zqdb {
namespace {

constexpr std::size_t kMaxCachedStatements = 512;

std::mutex g_pathMutex;
std::string g_path; // set by zqSetDatabasePath
bool g_pathSet = false;
std::atomic<unsigned> g_generation {1};

// ------------------------------------------------------------ process id

std::atomic<pid_t> g_pid {0};

void refreshPidAfterFork() { g_pid.store(getpid(), std::memory_order_relaxed); }

[[maybe_unused]] const bool g_pidWatched = [] {
    g_pid.store(getpid(), std::memory_order_relaxed);
    pthread_atfork(nullptr, nullptr, &refreshPidAfterFork);
    return true;
}();

// ------------------------------------------------------------ idle connections

// Connections of threads that ended, kept open (with their prepared
// statements) for the next thread of this process. Each one is idle: no
// transaction, no read scope, no statement of it in use.
constexpr std::size_t kMaxIdleConnections = 64;

struct IdleConnections {
    std::mutex mutex;
    std::vector<std::shared_ptr<Connection>> list;
    ~IdleConnections();
};

// Set once the idle list is gone (process exit): ending threads then close
// their connections themselves.
std::atomic<bool> g_idleGone {false};

// Connections a forked child inherited: never touched (not even closed) there.
void abandon(std::shared_ptr<Connection> conn)
{
    static auto* abandoned = new std::vector<std::shared_ptr<Connection>>();
    abandoned->push_back(std::move(conn));
}

IdleConnections& idleConnections()
{
    static IdleConnections idle;
    return idle;
}

IdleConnections::~IdleConnections()
{
    g_idleGone.store(true, std::memory_order_release);
    const pid_t pid = currentPid();
    for (auto& conn : list)
        if (conn->pid != pid)
            abandon(std::move(conn));
    list.clear(); // closes this process's own
}

// Closes every idle connection (those of a parent process are left alone).
void closeIdleConnections()
{
    if (g_idleGone.load(std::memory_order_acquire))
        return;
    std::vector<std::shared_ptr<Connection>> closing;
    {
        IdleConnections& idle = idleConnections();
        std::lock_guard<std::mutex> lk(idle.mutex);
        closing.swap(idle.list);
    }
    const pid_t pid = currentPid();
    for (auto& conn : closing)
        if (conn->pid != pid)
            abandon(std::move(conn));
    closing.clear(); // closed outside the lock
}

bool sameOptions(const OpenOptions& a, const OpenOptions& b)
{
    return a.sync == b.sync && a.busyTimeoutMs == b.busyTimeoutMs;
}

// An idle connection to path, opened with options, of this process and of
// the current database generation; null when there is none. Those of another
// generation are closed on the way.
std::shared_ptr<Connection> takeIdle(const std::string& path, unsigned generation, const OpenOptions& options)
{
    if (g_idleGone.load(std::memory_order_acquire))
        return nullptr;
    const pid_t pid = currentPid();
    std::shared_ptr<Connection> found;
    std::vector<std::shared_ptr<Connection>> stale;
    {
        IdleConnections& idle = idleConnections();
        std::lock_guard<std::mutex> lk(idle.mutex);
        for (auto it = idle.list.begin(); it != idle.list.end();) {
            Connection& c = **it;
            if (c.pid != pid || c.generation != generation) {
                stale.push_back(std::move(*it));
                it = idle.list.erase(it);
            } else if (!found && c.path == path && sameOptions(c.options, options)) {
                found = std::move(*it);
                it = idle.list.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& conn : stale)
        if (conn->pid != pid)
            abandon(std::move(conn));
    return found;
}

// What a thread leaves: an idle connection of this process goes to the idle
// list, any other is closed (or, inherited across fork, left alone).
void leave(std::shared_ptr<Connection> conn)
{
    if (!conn)
        return;
    const pid_t pid = currentPid();
    if (conn->pid != pid) {
        abandon(std::move(conn));
        return;
    }
    const bool idle = conn.use_count() == 1 && conn->depth == 0 && conn->readDepth == 0 &&
        conn->generation == g_generation.load(std::memory_order_acquire);
    if (!idle || g_idleGone.load(std::memory_order_acquire))
        return; // closed here
    IdleConnections& list = idleConnections();
    std::lock_guard<std::mutex> lk(list.mutex);
    if (list.list.size() < kMaxIdleConnections)
        list.list.push_back(std::move(conn));
    // else closed as it goes out of scope (after the lock: declared first)
}

struct ThreadConnection {
    std::shared_ptr<Connection> conn;
    ~ThreadConnection() { leave(std::move(conn)); }
};

thread_local ThreadConnection t_thread;
thread_local unsigned long long t_statements = 0; // statements this thread ran

struct Fault {
    std::string pattern; // lower case
    int nth;
    int code;
    std::string text;
    int seen = 0;
    bool done = false;
    bool endsTransaction = false; // the engine's rollback of the whole transaction
};
std::mutex g_faultMutex;
std::vector<Fault> g_faults;
std::atomic<bool> g_anyFault {false};
bool g_faultFired = false;    // under g_faultMutex: a fault fired since the last clear
std::string g_firedStatement; // under g_faultMutex: the statement it fired at

std::mutex g_callMutex;
std::atomic<bool> g_callTrace {false};
std::vector<ZqDbCall> g_calls; // under g_callMutex

std::string lower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// ------------------------------------------------------------ scan check

std::mutex g_scanMutex;
std::vector<ZqDbScan> g_scans;
std::atomic<bool> g_scanCheck {false};
constexpr std::size_t kMaxScans = 4096;

bool sameName(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

const SchemaTable* schemaTable(const std::string& name)
{
    std::size_t count = 0;
    const SchemaTable* tables = schemaTables(count);
    for (std::size_t i = 0; i < count; ++i)
        if (sameName(name, tables[i].name))
            return &tables[i];
    return nullptr;
}

bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isKeyword(const std::string& word)
{
    static const char* const kWords[] = {
        "select",    "from",   "join",   "on",       "where",     "and",     "or",    "not",    "by",       "when",
        "then",      "else",   "case",   "end",      "in",        "is",      "null",  "group",  "order",    "having",
        "limit",     "union",  "all",    "distinct", "exists",    "between", "like",  "set",    "values",   "into",
        "update",    "delete", "insert", "with",     "left",      "inner",   "outer", "cross",  "natural",  "using",
        "recursive", "desc",   "asc",    "over",     "returning", "offset",  "cast",  "except", "intersect"};
    for (const char* w : kWords)
        if (word == w)
            return true;
    return false;
}

// The schema table an alias of the statement stands for ("MMDrive d",
// "\"MMDrive\" AS d"), or null when there is none or the alias is not
// certain: bound to two tables, or also to a CTE, a subquery or a column in
// the same statement (the plan names them alike).
const SchemaTable* aliasedTable(const std::string& sql, const std::string& alias)
{
    const std::string low = lower(sql);
    const std::string want = lower(alias);
    const SchemaTable* found = nullptr;
    for (std::size_t at = low.find(want); at != std::string::npos; at = low.find(want, at + 1)) {
        std::size_t end = at + want.size();
        if ((at > 0 && identChar(low[at - 1])) || (end < low.size() && identChar(low[end])))
            continue;
        if ((at > 0 && low[at - 1] == '"') || (end < low.size() && (low[end] == '.' || low[end] == '(')))
            continue; // a quoted name, or a use such as g.id or a call
        // Back over spaces, an AS and spaces to what the alias names.
        std::size_t p = at;
        auto backSpace = [&] {
            while (p > 0 && std::isspace(static_cast<unsigned char>(low[p - 1])))
                --p;
        };
        backSpace();
        if (p >= 2 && low.compare(p - 2, 2, "as") == 0 && (p == 2 || !identChar(low[p - 3]))) {
            p -= 2;
            backSpace();
        }
        if (p > 0 && low[p - 1] == ')')
            return nullptr; // also a subquery's name
        std::size_t nameEnd = p;
        if (nameEnd > 0 && low[nameEnd - 1] == '"')
            --nameEnd;
        std::size_t nameStart = nameEnd;
        while (nameStart > 0 && identChar(low[nameStart - 1]))
            --nameStart;
        const std::string before = low.substr(nameStart, nameEnd - nameStart);
        if (before.empty() || isKeyword(before))
            continue; // not a binding ("FROM g", "ON g ...")
        const SchemaTable* t = schemaTable(before);
        if (t == nullptr || (found && found != t))
            return nullptr; // also a CTE's or a column's name, or two tables
        found = t;
    }
    return found;
}

void noteScan(const std::string& name, const std::string& sql, const std::string& plan)
{
    const SchemaTable* table = schemaTable(name);
    if (table == nullptr)
        table = aliasedTable(sql, name);
    ZqDbScan scan;
    scan.table = table ? table->name : name;
    scan.sql = sql;
    scan.plan = plan;
    scan.described = table != nullptr;
    scan.small = table != nullptr && table->small;
    {
        std::lock_guard<std::mutex> lk(g_scanMutex);
        for (const ZqDbScan& seen : g_scans)
            if (seen.table == scan.table && seen.sql == sql)
                return;
        if (g_scans.size() >= kMaxScans)
            return;
        g_scans.push_back(scan);
    }
    if (scan.described && !scan.small) {
        const std::string line = "statement reads all of table " + scan.table + " (" + plan + "): " + sql;
        zq_log_write(ZQ_LOG_DEBUG, "DB", 0, line.c_str());
    }
}

// The folder of the file at path ("." for a name without one).
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string configuredPath()
{
    std::lock_guard<std::mutex> lk(g_pathMutex);
    if (g_pathSet)
        return g_path;
    const char* env = std::getenv("ZQMMDB_DATABASE");
    return env ? std::string(env) : std::string();
}

// The sync level and busy timeout of a connection opened now, from the
// "MediaManager" settings. A level that is not one of the three, or a timeout
// that is not a whole number of milliseconds in range, keeps the default.
OpenOptions configuredOptions()
{
    OpenOptions options;
    zq::settings::refresh();
    std::string level;
    if (zq::settings::get(zq::settings::kMediaManager, kZqDbSynchronousSetting, level)) {
        level = lower(level);
        level.erase(0, level.find_first_not_of(" \t"));
        level.erase(level.find_last_not_of(" \t") + 1);
        if (level == "normal")
            options.sync = SyncLevel::Normal;
        else if (level == "off")
            options.sync = SyncLevel::Off;
    }
    long long ms = 0;
    if (zq::settings::getNumber(zq::settings::kMediaManager, kZqDbBusyTimeoutSetting, ms) && ms >= 0 && ms <= INT_MAX)
        options.busyTimeoutMs = static_cast<int>(ms);
    return options;
}

} // namespace

bool StmtEntry::mayWrite()
{
    if (writes < 0)
        writes = !stmt->readOnly() || callsWritingRoutine(stmt->sql()) ? 1 : 0;
    return writes != 0;
}

Connection::~Connection()
{
    // Statements go before the connection that made them.
    cache.clear();
    backend.reset();
}

StmtEntry* Connection::acquire(const std::string& sql, int& code, std::string& text, bool counted)
{
    if (counted)
        ++t_statements;
    auto it = cache.find(sql);
    if (it != cache.end()) {
        for (auto& entry : it->second) {
            if (!entry->inUse) {
                entry->inUse = true;
                return entry.get();
            }
        }
    }
    if (cachedCount >= kMaxCachedStatements) {
        // Drop every statement nobody uses; the busy ones stay.
        for (auto c = cache.begin(); c != cache.end();) {
            auto& list = c->second;
            list.erase(
                std::remove_if(list.begin(), list.end(), [](const std::unique_ptr<StmtEntry>& e) { return !e->inUse; }),
                list.end());
            if (list.empty())
                c = cache.erase(c);
            else
                ++c;
        }
        cachedCount = 0;
        for (auto& c : cache)
            cachedCount += c.second.size();
        it = cache.find(sql);
    }
    std::unique_ptr<StmtEntry> entry(new StmtEntry);
    code = backend->prepare(sql, entry->stmt);
    if (code != 0) {
        text = backend->errorText();
        return nullptr;
    }
    entry->inUse = true;
    StmtEntry* raw = entry.get();
    cache[sql].push_back(std::move(entry));
    ++cachedCount;
    return raw;
}

void Connection::release(StmtEntry* entry)
{
    if (!entry)
        return;
    entry->stmt->reset();
    entry->inUse = false;
}

int Connection::run(const char* sql, std::string& text)
{
    ++t_statements;
    int code = 0;
    if (faultFor(sql, code, text))
        return code;
    code = backend->exec(sql);
    if (code != 0)
        text = backend->errorText();
    return code;
}

pid_t currentPid()
{
    pid_t pid = g_pid.load(std::memory_order_relaxed);
    if (pid == 0) { // asked before this file's set-up ran
        pid = getpid();
        g_pid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

int Connection::runCached(const char* sql)
{
    int code = 0;
    std::string text;
    StmtEntry* entry = acquire(sql, code, text);
    if (entry == nullptr)
        return code;
    const int rc = entry->stmt->step();
    release(entry);
    return rc == kStepDone || rc == kStepRow ? 0 : rc;
}

std::string savepointSql(const char* verb, const std::string& name)
{
    std::string sql = verb;
    sql += " \"";
    for (char c : name) {
        if (c == '"')
            sql += '"';
        sql += c;
    }
    return sql + "\"";
}

std::string unitSavepointName(unsigned long long unitId) { return "zq_unit_" + std::to_string(unitId); }

Connection::Unit* Connection::unit(unsigned long long id)
{
    for (Unit& u : units)
        if (u.id == id)
            return &u;
    return nullptr;
}

bool Connection::unitDead()
{
    if (units.empty())
        return false;
    if (!backend->inTransaction()) {
        // The engine ended the transaction itself: nothing of any unit is left.
        for (Unit& u : units)
            u.aborted = true;
        return true;
    }
    for (const Unit& u : units)
        if (u.aborted)
            return true;
    return false;
}

bool threadUnitDead()
{
    const std::shared_ptr<Connection>& mine = t_thread.conn;
    return mine && mine->pid == currentPid() && mine->unitDead();
}

bool Connection::deadBelow(unsigned long long id)
{
    if (units.empty())
        return false;
    if (!backend->inTransaction())
        return unitDead();
    for (const Unit& u : units) {
        if (u.id == id)
            break;
        if (u.aborted)
            return true;
    }
    return false;
}

Connection::Unit* Connection::closeUnitsAbove(unsigned long long id)
{
    if (unit(id) == nullptr)
        return nullptr;
    while (units.back().id != id) {
        const Unit inner = units.back();
        units.pop_back();
        depth -= inner.starts;
        if (inner.savepoint && !inner.aborted)
            rollbackSavepoint(inner);
    }
    return &units.back();
}

void Connection::rollbackSavepoint(const Unit& u)
{
    const std::string name = unitSavepointName(u.id);
    if (backend->inTransaction() && backend->exec(savepointSql("ROLLBACK TO", name).c_str()) == 0 &&
        backend->exec(savepointSql("RELEASE", name).c_str()) == 0)
        return;
    // Its work cannot be undone alone: the whole transaction goes.
    if (backend->inTransaction())
        backend->exec("ROLLBACK");
    for (Unit& other : units)
        other.aborted = true;
}

int Connection::beginCall(const std::string& name, bool& own, std::string& text)
{
    if (readOpen && depth == 0)
        endReadTransaction(); // its snapshot cannot become a write without failing
    own = !backend->inTransaction();
    return own ? run("BEGIN IMMEDIATE", text) : run(savepointSql("SAVEPOINT", name).c_str(), text);
}

int Connection::endCall(const std::string& name, bool own, bool keep, std::string& text)
{
    if (keep) {
        const int code = own ? run("COMMIT", text) : run(savepointSql("RELEASE", name).c_str(), text);
        if (code == 0)
            return 0;
        std::string ignored;
        endCall(name, own, false, ignored);
        return code;
    }
    // Not through the fault hook: rolling back must not be made to fail.
    if (backend->inTransaction()) {
        if (own)
            backend->exec("ROLLBACK");
        else if (backend->exec(savepointSql("ROLLBACK TO", name).c_str()) == 0)
            backend->exec(savepointSql("RELEASE", name).c_str());
    }
    unitDead(); // the engine may have rolled back the caller's whole transaction
    return 0;
}

void Connection::enterReadScope()
{
    if (++readDepth == 1 && depth == 0)
        readOpen = runCached("BEGIN") == 0; // without it, each read is its own transaction
}

void Connection::leaveReadScope()
{
    if (readDepth > 0 && --readDepth == 0 && readOpen)
        finishRead();
}

void Connection::finishRead()
{
    readOpen = false;
    // Nothing was written in it: the commit only lets the snapshot go.
    if (runCached("COMMIT") != 0)
        backend->exec("ROLLBACK");
}

namespace {

// The open failure this thread last wrote to the log ("<code> <text>"); empty
// once a connection of the thread opened.
thread_local std::string t_openFailureLogged;

// What keeps this process from writing the database at path: its folder, the
// file or one of its side files that exists and cannot be written (for the
// process's effective ids); empty when there is none or it cannot be told.
std::string unwritable(const std::string& path)
{
    const auto denied = [](const std::string& file) {
        return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0 &&
            (errno == EACCES || errno == EPERM || errno == EROFS);
    };
    const std::string folder = folderOf(path);
    if (denied(folder))
        return "the folder " + folder + " cannot be written (the database keeps its -wal and -shm files beside it)";
    for (const char* suffix : {"", "-wal", "-shm"})
        if (denied(path + suffix))
            return "the file " + path + suffix + " cannot be written";
    return std::string();
}

// The thread's connection to path could not be opened: code becomes the code
// callers are told (the engine's primary code, or the layer's own), text says
// so when the folder or file cannot be written, the failure is kept for the
// facades' error rule, and one error line is written the first time the
// thread meets it. Returns null, the connection there is not.
std::shared_ptr<Connection> openFailed(const std::string& path, int& code, std::string& text)
{
    code = backendPrimaryCode(code);
    if (code < ZQDB_ERR_NOT_JOINED) {
        const std::string cause = unwritable(path);
        if (!cause.empty())
            text = "cannot open the database " + path + ": " + cause + ": " + text;
    }
    noteOpenFailure(code, text);
    std::string seen = std::to_string(code) + ' ' + text;
    if (seen != t_openFailureLogged) {
        zq::log::writef(ZQ_LOG_ERROR, "DB", 0, "The management database %s could not be opened (code %d): %s",
                        path.empty() ? "(none configured)" : path.c_str(), code, text.c_str());
        t_openFailureLogged = std::move(seen);
    }
    return nullptr;
}

} // namespace

std::shared_ptr<Connection> threadConnection(int& code, std::string& text)
{
    std::shared_ptr<Connection>& mine = t_thread.conn;
    const pid_t pid = currentPid();
    if (mine && mine->pid != pid) {
        // Inherited across fork: the parent's connection must not be touched
        // (not even closed) in the child. It is left as it is.
        abandon(std::move(mine));
        mine.reset();
    }
    const unsigned generation = g_generation.load(std::memory_order_acquire);
    if (mine && mine->generation != generation && mine->depth == 0 && mine->readDepth == 0)
        mine.reset();
    if (mine)
        return mine;

    static const bool scanCheckFromEnvironment = [] {
        const char* env = std::getenv("ZQMMDB_SCAN_CHECK");
        if (env && std::strcmp(env, "1") == 0)
            zqDbSetScanCheck(true);
        return true;
    }();
    (void)scanCheckFromEnvironment;

    std::string path = configuredPath();
    if (path.empty()) {
        code = ZQDB_ERR_NO_DATABASE;
        text = "no database configured";
        return openFailed(path, code, text);
    }
    const OpenOptions options = configuredOptions();
    if (auto idle = takeIdle(path, generation, options)) {
        t_openFailureLogged.clear();
        mine = std::move(idle);
        return mine;
    }
    // A file this process may not write is refused before anything of it is
    // read: a look at it would leave the engine's side files beside it, and
    // every write through it would fail.
    code = refuseReadOnlyFile(path, text);
    if (code != 0)
        return openFailed(path, code, text);
    // The file is looked at read-only first: one that is refused is left
    // exactly as it was (never switched to WAL, never given a schema).
    SchemaWork work = SchemaWork::None;
    code = inspectDatabase(path, options, work, text);
    if (code != 0)
        return openFailed(path, code, text);
    auto conn = std::make_shared<Connection>();
    code = openBackend(path, false, options, conn->backend, text);
    if (code != 0)
        return openFailed(path, code, text);
    if (work != SchemaWork::None) {
        code = bringUpToDate(*conn->backend, path, options, text);
        if (code != 0)
            return openFailed(path, code, text);
    }
    conn->path = path;
    conn->generation = generation;
    conn->pid = pid;
    conn->options = options;
    t_openFailureLogged.clear();
    mine = conn;
    return conn;
}

bool faultsArmed() { return g_anyFault.load(std::memory_order_acquire); }

bool callTraceOn() { return g_callTrace.load(std::memory_order_acquire); }

void noteCall(const std::string& name, const std::vector<Param>& inputs)
{
    ZqDbCall call;
    call.name = name;
    for (const Param& p : inputs) {
        ZqDbCallInput input;
        switch (p.kind) {
        case Param::Null: input.null = true; break;
        case Param::Int: input.text = std::to_string(p.i); break;
        case Param::Double: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.15g", p.d);
            input.text = buf;
            break;
        }
        case Param::Text: input.text = p.s; break;
        }
        call.inputs.push_back(std::move(input));
    }
    std::lock_guard<std::mutex> lk(g_callMutex);
    g_calls.push_back(std::move(call));
}

bool faultFor(const std::string& sql, int& code, std::string& text)
{
    if (!g_anyFault.load(std::memory_order_acquire))
        return false;
    std::string low = lower(sql);
    std::lock_guard<std::mutex> lk(g_faultMutex);
    for (Fault& f : g_faults) {
        if (f.done || low.find(f.pattern) == std::string::npos)
            continue;
        ++f.seen;
        if (f.nth <= 0 || f.seen == f.nth) {
            if (f.nth > 0)
                f.done = true;
            code = f.code;
            text = f.text;
            g_faultFired = true;
            g_firedStatement = sql;
            noteFailure(code); // as the engine's own failure would be noted
            if (f.endsTransaction && t_thread.conn && t_thread.conn->backend->inTransaction())
                t_thread.conn->backend->exec("ROLLBACK");
            return true;
        }
    }
    return false;
}

int bindParams(BackendStmt& stmt, const std::vector<Param>& params, int first)
{
    const int count = stmt.paramCount();
    int index = first;
    for (const Param& p : params) {
        if (index > count)
            break;
        int rc = 0;
        switch (p.kind) {
        case Param::Null: rc = stmt.bindNull(index); break;
        case Param::Int: rc = stmt.bindInt64(index, p.i); break;
        case Param::Double: rc = stmt.bindDouble(index, p.d); break;
        case Param::Text: rc = stmt.bindText(index, p.s.data(), p.s.size()); break;
        }
        if (rc != 0)
            return rc;
        ++index;
    }
    return 0;
}

const char* genericCodeText(int code)
{
    switch (code) {
    case 0: return "no error";
    case 100: return "no data";
    case ZQDB_ERR_NOT_JOINED: return "the statement could not join its transaction";
    case ZQDB_ERR_TRAN_ABORTED: return "the transaction was rolled back";
    case ZQDB_ERR_BAD_FORMAT: return "unsupported conversion or unterminated text in a statement";
    case ZQDB_ERR_BAD_ARGUMENT: return "an argument cannot stand in the statement";
    case ZQDB_ERR_NO_STATEMENT: return "nothing to run for this statement";
    case ZQDB_ERR_NO_DATABASE: return "no database configured";
    case ZQDB_ERR_WRONG_THREAD: return "the transaction belongs to another thread";
    case ZQDB_ERR_COMMIT_ROLLED_BACK: return "the transaction was rolled back; nothing was committed";
    case ZQDB_ERR_NO_PROCEDURE: return "no such procedure";
    case ZQDB_ERR_SCHEMA_VERSION: return "the database's schema version is not known to this library";
    case ZQDB_ERR_OUT_OF_RANGE: return "a stored value does not fit its field";
    case ZQDB_ERR_COLUMN_MISMATCH: return "the result columns do not match the binding";
    case ZQDB_ERR_FILE_EXISTS: return "the database file already exists";
    case ZQDB_ERR_CANNOT_CREATE: return "the database file cannot be created";
    default: break;
    }
    const char* text = backendCodeText(code);
    return text ? text : "database error";
}

namespace {

// Why the file of a new database at path could not be made (errno err).
std::string creationRefused(const std::string& path, int err)
{
    const std::string folder = folderOf(path);
    std::string why;
    if (err == EEXIST)
        why = "the file already exists (a database is made only where there is no file)";
    else if (err == ENOENT)
        why = "the folder " + folder + " does not exist";
    else if (err == EACCES || err == EPERM || err == EROFS)
        why = "the folder " + folder + " cannot be written (" + std::strerror(err) + ")";
    else
        why = std::strerror(err);
    return "cannot create the database " + path + ": " + why;
}

// Writes the whole schema into the new, empty file at path: 0, or the
// engine's code with its text.
int createSchema(const char* path, std::string& text)
{
    std::unique_ptr<BackendConn> conn;
    int code = openBackend(path, true, configuredOptions(), conn, text);
    if (code != 0)
        return code;
    // One transaction: the file holds the whole schema or nothing.
    code = conn->exec("BEGIN");
    if (code == 0)
        code = writeNewSchema(*conn, text);
    if (code == 0 && !faultFor(std::string("CREATE DATABASE ") + path, code, text))
        code = conn->exec("COMMIT");
    if (code != 0) {
        if (text.empty())
            text = conn->errorText();
        conn->exec("ROLLBACK");
    }
    return code;
}

} // namespace

} // namespace zqdb

void zqSetDatabasePath(const char* path)
{
    {
        std::lock_guard<std::mutex> lk(zqdb::g_pathMutex);
        zqdb::g_pathSet = path && *path;
        zqdb::g_path = zqdb::g_pathSet ? path : "";
    }
    zqdb::g_generation.fetch_add(1, std::memory_order_acq_rel);
    zqdb::closeIdleConnections(); // all of the old file
}

std::string zqGetDatabasePath() { return zqdb::configuredPath(); }

int zqCreateDatabase(const char* path, std::string* errorText)
{
    std::string text;
    int code = 0;
    if (path == nullptr || *path == '\0') {
        code = ZQDB_ERR_BAD_ARGUMENT;
        text = "no path given";
    } else {
        // Claimed here, so that a file someone else makes meanwhile is never
        // taken over (nor removed below).
        const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0) {
            const int err = errno;
            code = err == EEXIST ? ZQDB_ERR_FILE_EXISTS : ZQDB_ERR_CANNOT_CREATE;
            if (errorText)
                *errorText = zqdb::creationRefused(path, err);
            return code;
        }
        close(fd);
        code = zqdb::createSchema(path, text);
        if (code != 0) {
            // Made here a moment ago: nothing of it is kept.
            const std::string p(path);
            unlink(p.c_str());
            unlink((p + "-wal").c_str());
            unlink((p + "-shm").c_str());
            code = zqdb::backendPrimaryCode(code);
            text = "cannot create the database " + p + ": " + text;
        }
    }
    if (code != 0 && errorText)
        *errorText = text;
    return code;
}

int zqSchemaSequence() { return zqdb::schemaSequence(); }

const char* zqSchemaVersion() { return zqdb::schemaVersion(); }

int zqOpenDatabase(const char* path, std::string* errorText)
{
    if (path && *path)
        zqSetDatabasePath(path);
    int code = 0;
    std::string text;
    zqdb::t_openFailureLogged.clear(); // each failed call writes its line
    if (!zqdb::threadConnection(code, text)) {
        if (errorText)
            *errorText = text;
        return code;
    }
    return 0;
}

void zqCloseThreadConnection()
{
    std::shared_ptr<zqdb::Connection>& mine = zqdb::t_thread.conn;
    if (mine && mine->depth == 0 && mine->readDepth == 0 && mine->pid == zqdb::currentPid())
        mine.reset();
    zqdb::closeIdleConnections();
}

namespace {

void armFault(const char* pattern, int nth, int code, const char* text, bool endsTransaction)
{
    zqdb::Fault f;
    f.pattern = zqdb::lower(pattern ? pattern : "");
    f.nth = nth;
    f.code = code;
    f.text = text ? text : "";
    f.endsTransaction = endsTransaction;
    std::lock_guard<std::mutex> lk(zqdb::g_faultMutex);
    zqdb::g_faults.push_back(std::move(f));
    zqdb::g_anyFault.store(true, std::memory_order_release);
}

} // namespace

void zqDbFailStatement(const char* pattern, int nth, int code, const char* text)
{
    armFault(pattern, nth, code, text, false);
}

void zqDbFailStatementEndingTransaction(const char* pattern, int nth, int code, const char* text)
{
    armFault(pattern, nth, code, text, true);
}

void zqDbClearFaults()
{
    std::lock_guard<std::mutex> lk(zqdb::g_faultMutex);
    zqdb::g_faults.clear();
    zqdb::g_anyFault.store(false, std::memory_order_release);
    zqdb::g_faultFired = false;
    zqdb::g_firedStatement.clear();
}

bool zqDbFaultFired(std::string* statement)
{
    std::lock_guard<std::mutex> lk(zqdb::g_faultMutex);
    if (statement != nullptr)
        *statement = zqdb::g_firedStatement;
    return zqdb::g_faultFired;
}

namespace {
// The armed allocation fault of this thread: allocations still to pass
// before one fails (0: none armed), and whether it fired.
thread_local int t_allocationsToFail = 0;
thread_local bool t_allocationFired = false;
} // namespace

void zqDbFailAllocation(int nth)
{
    t_allocationsToFail = nth > 0 ? nth : 0;
    t_allocationFired = false;
}

bool zqDbAllocationFaultFired() { return t_allocationFired; }

bool zqAllocationFails() noexcept
{
    if (t_allocationsToFail == 0)
        return false;
    if (--t_allocationsToFail != 0)
        return false;
    t_allocationFired = true;
    return true;
}

unsigned long long zqDbStatementCount() { return zqdb::t_statements; }

void zqDbTraceCalls(bool on) { zqdb::g_callTrace.store(on, std::memory_order_release); }

std::vector<ZqDbCall> zqDbTakeCalls()
{
    std::lock_guard<std::mutex> lk(zqdb::g_callMutex);
    std::vector<ZqDbCall> out;
    out.swap(zqdb::g_calls);
    return out;
}

void zqDbSetScanCheck(bool on)
{
    zqdb::g_scanCheck.store(on, std::memory_order_release);
    zqdb::setPlanObserver(on ? &zqdb::noteScan : nullptr);
}

bool zqDbScanCheck() { return zqdb::g_scanCheck.load(std::memory_order_acquire); }

std::vector<ZqDbScan> zqDbTakeScans()
{
    std::lock_guard<std::mutex> lk(zqdb::g_scanMutex);
    std::vector<ZqDbScan> out;
    out.swap(zqdb::g_scans);
    return out;
}
