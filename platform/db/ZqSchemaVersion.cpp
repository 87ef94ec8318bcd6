// The version a database records, checked before a connection writes to it,
// and the refresh of its bodies or the upgrade of its tables.
#include "db/ZqSchemaVersion.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

#include "db/ZqDatabase.h"
#include "db/ZqDbConnection.h"
#include "db/ZqKeptCopy.h"
#include "db/ZqSchema.h"
#include "log/ZqLog.h"

namespace zqdb {
namespace {

constexpr const char* kTag = "database";

// The version record as a database holds it. A database made before the
// record covered the tables alone holds one column, version (a digest of
// tables and bodies together): table version 0.
struct Recorded {
    bool present = false;
    long long sequence = 0;
    std::string version;
    std::string routines;
};

std::string columnString(BackendStmt& st, int column)
{
    std::size_t n = 0;
    const char* v = st.columnText(column, &n);
    return v ? std::string(v, n) : std::string();
}

// Reads the version record; a database without one is not present (no
// failure). A file that is not a database fails here.
int readRecorded(BackendConn& conn, const std::string& path, Recorded& rec, std::string& text)
{
    rec = Recorded();
    std::unique_ptr<BackendStmt> st;
    int rc = conn.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'zq_schema'", st);
    if (rc == 0) {
        rc = st->step();
        if (rc == kStepRow && st->columnInt64(0) == 0)
            return 0;
        if (rc == kStepRow)
            rc = conn.prepare("SELECT * FROM zq_schema", st);
    }
    int sequence = -1, version = -1, routines = -1;
    if (rc == 0) {
        for (int i = 0; i < st->columnCount(); ++i) {
            const std::string name = st->columnName(i);
            if (strcasecmp(name.c_str(), "sequence") == 0)
                sequence = i;
            else if (strcasecmp(name.c_str(), "version") == 0)
                version = i;
            else if (strcasecmp(name.c_str(), "routines") == 0)
                routines = i;
        }
        if (version < 0)
            return 0;
        rc = st->step();
        if (rc == kStepDone)
            return 0;
    }
    if (rc != kStepRow) {
        text = "cannot read the version of the database " + path + ": " + conn.errorText();
        return rc;
    }
    rec.present = true;
    rec.sequence = sequence < 0 ? 0 : st->columnInt64(sequence);
    rec.version = columnString(*st, version);
    if (routines >= 0)
        rec.routines = columnString(*st, routines);
    return 0;
}

std::string describe(long long sequence, const std::string& version)
{
    return "table version " + std::to_string(sequence) + " (" + version + ")";
}

bool accepts(const SchemaStep& step, const std::string& version)
{
    const char* p = step.accepts;
    while (*p) {
        const char* end = std::strchr(p, '\n');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (version.size() == n && version.compare(0, n, p, n) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

// What the recorded version asks for: 0 and the work (firstStep: the index
// of the first migration step to run), or a refusal naming both versions.
int decide(const Recorded& rec, const std::string& path, SchemaWork& work, std::size_t& firstStep, std::string& text)
{
    const int ours = schemaSequence();
    if (!rec.present) {
        text = "the file " + path +
            " is not a management database: it records no schema version (make one with zqCreateDatabase)";
        return ZQDB_ERR_SCHEMA_VERSION;
    }
    const std::string theirs = describe(rec.sequence, rec.version);
    const std::string mine = describe(ours, schemaVersion());
    if (rec.sequence == ours && rec.version == schemaVersion()) {
        work = rec.routines == schemaRoutinesVersion() ? SchemaWork::None : SchemaWork::RefreshRoutines;
        return 0;
    }
    if (rec.sequence > ours) {
        text = "the database " + path + " has " + theirs + ", newer than this library's " + mine +
            ": open it with the library that made it, or a newer one";
        return ZQDB_ERR_SCHEMA_VERSION;
    }
    std::size_t count = 0;
    const SchemaStep* steps = schemaSteps(count);
    if (rec.sequence >= 0 && rec.sequence < ours && static_cast<std::size_t>(rec.sequence) < count &&
        accepts(steps[rec.sequence], rec.version)) {
        work = SchemaWork::Upgrade;
        firstStep = static_cast<std::size_t>(rec.sequence);
        return 0;
    }
    text = "the database " + path + " has " + theirs + ", which this library does not know" +
        (rec.sequence < ours ? " and cannot upgrade" : "") + " (it has " + mine + ")";
    return ZQDB_ERR_SCHEMA_VERSION;
}

int exec(BackendConn& conn, const char* sql, std::string& text)
{
    const int rc = conn.exec(sql);
    if (rc != 0)
        text = conn.errorText();
    return rc;
}

// This library's bodies in place of the ones the database holds.
int writeRoutines(BackendConn& conn, std::string& text)
{
    int rc = exec(conn, "DELETE FROM zq_routine", text);
    if (rc == 0)
        rc = exec(conn, schemaRoutinesSql(), text);
    return rc;
}

// This library's version record in place of the one the database holds.
int writeRecord(BackendConn& conn, std::string& text)
{
    int rc = exec(conn, "DELETE FROM zq_schema", text);
    std::unique_ptr<BackendStmt> st;
    if (rc == 0)
        rc = conn.prepare("INSERT INTO zq_schema (sequence, version, routines) VALUES (?1, ?2, ?3)", st);
    if (rc == 0) {
        const std::string version = schemaVersion();
        const std::string routines = schemaRoutinesVersion();
        rc = st->bindInt64(1, schemaSequence());
        if (rc == 0)
            rc = st->bindText(2, version.data(), version.size());
        if (rc == 0)
            rc = st->bindText(3, routines.data(), routines.size());
        if (rc == 0)
            rc = st->step();
        if (rc == kStepDone)
            rc = 0;
    }
    if (rc != 0 && text.empty())
        text = conn.errorText();
    return rc;
}

// The migration steps from firstStep on, in order.
int runSteps(BackendConn& conn, std::size_t firstStep, std::string& text)
{
    std::size_t count = 0;
    const SchemaStep* steps = schemaSteps(count);
    for (std::size_t i = firstStep; i < count; ++i) {
        const int rc = exec(conn, steps[i].sql, text);
        if (rc != 0) {
            text = "migration step " + std::to_string(steps[i].sequence) + " failed: " + text;
            return rc;
        }
    }
    return 0;
}

} // namespace

int inspectDatabase(const std::string& path, const OpenOptions& options, SchemaWork& work, std::string& text)
{
    work = SchemaWork::None;
    struct stat sb;
    if (::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size == 0) {
        text = "the file " + path + " is empty, not a management database (make one with zqCreateDatabase)";
        return ZQDB_ERR_SCHEMA_VERSION;
    }
    // A read-only look at a WAL database makes the engine's side files
    // beside it; they go again when it is refused and had none.
    const bool hadSideFiles = sideFilesExist(path);
    std::unique_ptr<BackendConn> conn;
    int rc = openBackendReadOnly(path, options, conn, text);
    if (rc != 0)
        return rc;
    Recorded rec;
    rc = readRecorded(*conn, path, rec, text);
    std::size_t firstStep = 0;
    if (rc == 0)
        rc = decide(rec, path, work, firstStep, text);
    conn.reset();
    if (rc != 0 && !hadSideFiles)
        removeIdleSideFiles(path, options);
    return rc;
}

int bringUpToDate(BackendConn& conn, const std::string& path, const OpenOptions& options, std::string& text)
{
    int rc = exec(conn, "BEGIN IMMEDIATE", text);
    if (rc != 0) {
        text = "cannot bring the database " + path + " up to date: " + text;
        return rc;
    }
    Recorded rec;
    SchemaWork work = SchemaWork::None;
    std::size_t firstStep = 0;
    KeptCopy copy;
    rc = readRecorded(conn, path, rec, text);
    if (rc == 0)
        rc = decide(rec, path, work, firstStep, text);
    // The copy is read while this connection holds the write lock, so it is
    // the database exactly as the steps find it.
    if (rc == 0 && work == SchemaWork::Upgrade)
        rc = keepCopy(path, rec.sequence, options, copy, text);
    if (rc == 0 && work == SchemaWork::Upgrade)
        rc = runSteps(conn, firstStep, text);
    if (rc == 0 && work != SchemaWork::None)
        rc = writeRoutines(conn, text);
    if (rc == 0 && work != SchemaWork::None)
        rc = writeRecord(conn, text);
    if (rc == 0)
        faultFor("UPGRADE DATABASE " + path, rc, text);
    if (rc == 0)
        rc = exec(conn, "COMMIT", text);
    if (rc != 0) {
        conn.exec("ROLLBACK");
        dropCopy(copy); // the database is as it was
        if (work == SchemaWork::Upgrade)
            text = "cannot upgrade the database " + path + " from " + describe(rec.sequence, rec.version) + " to " +
                describe(schemaSequence(), schemaVersion()) + ", it is as it was: " + text;
        else if (work == SchemaWork::RefreshRoutines)
            text = "cannot refresh the procedure bodies of the database " + path + ", it is as it was: " + text;
        return rc;
    }
    if (work == SchemaWork::Upgrade)
        zq::log::writef(ZQ_LOG_WARN, kTag, 0, "The database %s was upgraded from %s to %s; it is kept as it was in %s",
                        path.c_str(), describe(rec.sequence, rec.version).c_str(),
                        describe(schemaSequence(), schemaVersion()).c_str(), copy.name.c_str());
    else if (work == SchemaWork::RefreshRoutines)
        zq::log::writef(ZQ_LOG_INFO, kTag, 0, "The procedure bodies of the database %s were refreshed (%s, now %s)",
                        path.c_str(), rec.routines.c_str(), schemaRoutinesVersion());
    return 0;
}

int writeNewSchema(BackendConn& conn, std::string& text)
{
    int rc = exec(conn, schemaTablesDdl(), text);
    if (rc == 0)
        rc = exec(conn, schemaRoutinesSql(), text);
    if (rc == 0)
        rc = writeRecord(conn, text);
    return rc;
}

} // namespace zqdb
