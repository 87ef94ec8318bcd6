#include "support/ZqFaultSweep.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"

#include <gtest/gtest.h>

namespace {
// No write of this library runs anywhere near this many statements.
constexpr int kMostStatements = 500;
} // namespace

int zqSweepFaults(std::unique_ptr<ZqTestDatabase>& db, const std::string& extraSql,
                  const std::function<void()>& prepare, const std::function<int()>& run,
                  const std::function<void(const ZqSweepRun&)>& check, int code, const char* text)
{
    // A run that failed leaves the database as prepare made it (checked
    // below), so the next run starts on it as on a fresh one; after a run
    // that changed it the database is made and prepared again.
    bool fresh = true;
    std::string before;
    for (int failing = 1; failing <= kMostStatements; ++failing) {
        if (fresh) {
            db.reset();
            db = std::make_unique<ZqTestDatabase>(extraSql.c_str());
            prepare();
            before = db->contents();
        }
        fresh = true;

        zqDbClearFaults();
        zqDbFailStatement("", failing, code, text);
        ZqSweepRun step;
        step.result = run();
        const bool fired = zqDbFaultFired(&step.statement);
        zqDbClearFaults();

        if (!fired) {
            // Statement `failing` was never reached: this was a clean run.
            step.failing = 0;
            step.statement.clear();
            SCOPED_TRACE("clean run of " + std::to_string(failing - 1) + " statements");
            EXPECT_EQ(0, step.result) << "the operation fails without a fault";
            check(step);
            return failing - 1;
        }
        step.failing = failing;
        SCOPED_TRACE("statement " + std::to_string(failing) + " failed: " + step.statement);
        check(step);
        if (step.result != 0) {
            const std::string after = db->contents();
            EXPECT_EQ(before, after) << "a failed run left the database changed";
            fresh = after != before;
        }
    }
    ADD_FAILURE() << "the operation still ran statements after " << kMostStatements;
    return kMostStatements;
}
