// Every procedure and cursor the library binds, run on a database made by
// zqCreateDatabase: once empty and once with rows in every table. Each body
// must run to its end without an error, give exactly its binding's columns
// (the layer checks them before the first row) and read no table whole that
// is not marked small; on the filled database each that has result columns
// gives rows.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "RoutineRuns.h"
#include "db/ZqDatabase.h"

namespace {

TEST(RoutineBodies, EveryRoutineRunsOnAnEmptyDatabaseWithItsBindingsColumns)
{
    ZqTestDatabase db;
    const auto all = routines();
    ASSERT_FALSE(all.empty());
    for (const ZqCatalogEntry* e : all) {
        SCOPED_TRACE(e->name);
        std::string error;
        EXPECT_GE(runRoutine(*e, error), 0) << error;
    }
}

TEST(RoutineBodies, EveryRoutineGivesRowsOnAFilledDatabase)
{
    ZqTestDatabase db;
    fillEveryTable(db);
    std::set<std::string> seen;
    for (const ZqCatalogEntry* e : routines()) {
        SCOPED_TRACE(e->name);
        seen.insert(e->name);
        std::string error;
        const int rows = runRoutine(*e, error);
        ASSERT_GE(rows, 0) << error;
        if (e->columns.empty()) { // a routine that only writes
            EXPECT_EQ(0, rows);
        } else {
            EXPECT_GT(rows, 0);
        }
    }
    // The table above names only routines the library binds.
    for (const auto& named : routineInputs())
        EXPECT_EQ(1u, seen.count(named.first)) << named.first;
}

} // namespace
