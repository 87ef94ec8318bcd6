// Every procedure and cursor that writes, swept: on a database with rows in
// every table each routine runs once; those that change the database are run
// again with each of their statements failing in turn (the layer's own, the
// statements of their SQL bodies and those their C++ routines run), and a
// call that fails must leave the database exactly as it was. Every routine
// whose statements may write (a statement that writes, or a call of a routine
// registered as one that writes) must change the filled database, so that
// none escapes the sweep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RoutineRuns.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbBackend.h"
#include "db/ZqTableFunction.h"
#include "support/ZqFaultSweep.h"

namespace {

// Inputs that make a routine write on the filled database where the walk's
// inputs do not.
const std::map<std::string, std::vector<std::string>> kWriteInputs = {
};

const std::vector<std::string>* writeInputs(const ZqCatalogEntry& e)
{
    const auto found = kWriteInputs.find(e.name);
    return found == kWriteInputs.end() ? nullptr : &found->second;
}

// Whether any statement of the routine may write, decided as the layer
// decides it.
bool mayWrite(const ZqCatalogEntry& e, zqdb::BackendConn& conn)
{
    const std::string text = e.headerType == 3 ? e.sqliteQuery : e.routineBody;
    std::vector<std::string> parts;
    EXPECT_EQ(0, conn.split(text, parts)) << e.name;
    for (const std::string& part : parts) {
        std::unique_ptr<zqdb::BackendStmt> st;
        if (conn.prepare(part, st) != 0)
            return true; // uses what an earlier statement makes
        if (!st->readOnly() || zqdb::callsWritingRoutine(part))
            return true;
    }
    return false;
}

TEST(RoutineFaultSweep, AFailedCallOfARoutineThatWritesLeavesNothing)
{
    // The filled database, made once.
    char dir[] = "/tmp/zqdb-sweep-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string filled = std::string(dir) + "/filled.sqlite";
    std::unique_ptr<ZqTestDatabase> db(new ZqTestDatabase);
    fillEveryTable(*db);
    db->saveCopy(filled);

    std::unique_ptr<zqdb::BackendConn> conn;
    std::string openError;
    ASSERT_EQ(0, zqdb::openBackend(filled, false, zqdb::OpenOptions(), conn, openError)) << openError;

    int swept = 0;
    int runs = 0;
    for (const ZqCatalogEntry* e : routines()) {
        SCOPED_TRACE(e->name);
        const bool declared = mayWrite(*e, *conn);
        db->loadCopy(filled);
        const std::string before = db->contents();
        std::string error;
        ASSERT_GE(runRoutine(*e, error, writeInputs(*e)), 0) << error;
        const bool wrote = db->contents() != before;
        EXPECT_EQ(declared, wrote) << (declared ? "its statements may write, but it changed nothing: give it inputs "
                                                  "that make it write (kWriteInputs)"
                                                : "it changed the database, though none of its statements may write");
        if (!wrote)
            continue;
        ++swept;
        runs += zqSweepFaults(
            db, "", [&] { db->loadCopy(filled); },
            [&] {
                error.clear();
                return runRoutine(*e, error, writeInputs(*e)) >= 0 ? 0 : -1;
            },
            [&](const ZqSweepRun& run) {
                if (run.result != 0) {
                    EXPECT_FALSE(error.empty()) << "a failed call leaves its error text";
                }
            });
    }
    std::printf("routines that write, swept: %d (%d statements)\n", swept, runs);
    EXPECT_GT(swept, 0);

    conn.reset();
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        unlink((filled + suffix).c_str());
    rmdir(dir);
}

} // namespace
