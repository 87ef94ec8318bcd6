#include "support/ZqReadSweep.h"

#include "support/ZqAllocSweep.h"

#include "db/ZqDbTesting.h"
#include "log/MMS2BaseError.h"

#include <vector>

void ZqReadSeen::take(int rc, const MMS2BaseError& holder)
{
    result = rc;
    code = holder.m_errorCode;
    text = holder.m_errorString;
    dbFlag = holder.m_bDBError;
    dbError = holder.getDBError();
}

namespace {

// No read of this library runs anywhere near this many statements.
constexpr int kMostStatements = 500;

enum class Fault { Statement, Allocation };

void expectShown(const ZqReadSeen& seen)
{
    EXPECT_NE(0, seen.code) << "a failure left no code";
    EXPECT_FALSE(seen.text.empty()) << "a failure left no text (code " << seen.code << ")";
}

// The checks of one run the fault reached.
void checkFaulted(const ZqReadSeen& seen, const ZqReadSeen& clean, Fault fault, bool goesOn)
{
    EXPECT_TRUE(seen.countFault.empty()) << seen.countFault;
    const bool failed = seen.result != 0;
    if (!failed && seen.answer == clean.answer && !(fault == Fault::Statement && clean.answer.empty() && !goesOn))
        return; // done without what failed: the whole answer
    if (!failed && !goesOn) {
        ADD_FAILURE() << (fault == Fault::Statement ? "a database error" : "a failed allocation")
                      << " answered with 0 and another answer than the clean run's";
        return;
    }
    expectShown(seen);
    if (fault == Fault::Statement) {
        EXPECT_TRUE(seen.dbFlag) << "a busy database without the database-error flag (code " << seen.code << ": "
                                 << seen.text << ")";
        EXPECT_EQ(5, seen.dbError) << "a busy database not told by getDBError() (code " << seen.code << ": "
                                   << seen.text << ")";
    } else {
        EXPECT_TRUE(seen.code == 105 || seen.code == 104 || seen.text.find("out of memory") != std::string::npos)
            << "a failed allocation told as code " << seen.code << ": " << seen.text;
    }
}

} // namespace

int zqSweepRead(std::unique_ptr<ZqTestDatabase>& db, const std::function<void()>& prepare,
                const std::function<ZqReadSeen()>& read, const ZqReadSweepOptions& options)
{
    const bool zeroAlways = options.rule == ZqReadRule::ZeroAlways;
    const auto fresh = [&] {
        db.reset();
        db = std::make_unique<ZqTestDatabase>();
        prepare();
        return db->contents();
    };
    std::string before = fresh();
    zqDbClearFaults();
    const ZqReadSeen clean = read();
    EXPECT_EQ(0, clean.result) << "the read fails without a fault: " << clean.code << " " << clean.text;
    EXPECT_TRUE(clean.countFault.empty()) << clean.countFault;
    bool changed = db->contents() != before;

    int statements = 0;
    for (int failing = 1; failing <= kMostStatements + 1; ++failing) {
        if (failing > kMostStatements) {
            ADD_FAILURE() << "the read still runs statements after " << kMostStatements;
            break;
        }
        if (changed)
            before = fresh();
        zqDbClearFaults();
        zqDbFailStatement("", failing, 5, "database is locked (injected)");
        const ZqReadSeen seen = read();
        std::string statement;
        const bool fired = zqDbFaultFired(&statement);
        zqDbClearFaults();
        const std::string after = db->contents();
        changed = after != before;
        if (!fired) {
            statements = failing - 1;
            EXPECT_EQ(0, seen.result);
            EXPECT_EQ(clean.answer, seen.answer);
            break;
        }
        SCOPED_TRACE("statement " + std::to_string(failing) + " failed: " + statement);
        const bool goesOn = zeroAlways || (options.goesOnPast && options.goesOnPast(statement));
        checkFaulted(seen, clean, Fault::Statement, goesOn);
        if (seen.result != 0) {
            EXPECT_FALSE(changed) << "a failed read left the database changed";
        }
    }

    if (changed)
        fresh();
    ZqReadSeen seen;
    zqSweepAllocations(
        [&] {
            seen = read();
            return seen.result;
        },
        [&](const ZqAllocRun& run) {
            if (run.failing == 0) {
                EXPECT_EQ(clean.answer, seen.answer);
                return;
            }
            checkFaulted(seen, clean, Fault::Allocation, zeroAlways);
        });
    return statements;
}
