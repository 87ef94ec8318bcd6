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
    for (int failing = 1; failing <= kMostStatements; ++failing) {
        db.reset();
        db = std::make_unique<ZqTestDatabase>(extraSql.c_str());
        prepare();
        const std::string before = db->contents();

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
            EXPECT_EQ(before, db->contents()) << "a failed run left the database changed";
        }
    }
    ADD_FAILURE() << "the operation still ran statements after " << kMostStatements;
    return kMostStatements;
}
