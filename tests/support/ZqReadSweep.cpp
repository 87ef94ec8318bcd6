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

// What failed: a statement (busy), a statement joining its transaction
// (which no busy database fails: the layer's own failure), an allocation.
enum class Fault { Statement, Joining, Allocation };

void expectShown(const ZqReadSeen& seen)
{
    EXPECT_NE(0, seen.code) << "a failure left no code";
    EXPECT_FALSE(seen.text.empty()) << "a failure left no text (code " << seen.code << ")";
}

void expectFailureTold(const ZqReadSeen& seen, Fault fault)
{
    expectShown(seen);
    if (fault == Fault::Joining) {
        EXPECT_NE(std::string::npos, seen.text.find("could not join"))
            << "a statement that could not join its transaction told as code " << seen.code << ": " << seen.text;
        return;
    }
    if (fault == Fault::Statement) {
        EXPECT_TRUE(seen.dbFlag) << "a busy database without the database-error flag (code " << seen.code << ": "
                                 << seen.text << ")";
        EXPECT_EQ(5, seen.dbError) << "a busy database not told by getDBError() (code " << seen.code << ": "
                                   << seen.text << ")";
    } else {
        // The facade's own no memory, or a statement the database's engine
        // could not make room for: a database failure, flagged as one or
        // told by the engine's text.
        const bool engine = seen.dbFlag || seen.text.find("out of memory") != std::string::npos;
        EXPECT_TRUE(seen.code == 105 || seen.code == 104 || engine)
            << "a failed allocation told as code " << seen.code << ": " << seen.text;
    }
}

// The checks of one run the fault reached. goesOn: a statement the read goes
// on past (or any, for a read that answers 0 whatever happens).
void checkFaulted(const ZqReadSeen& seen, const ZqReadSeen& clean, Fault fault, bool zeroAlways, bool goesOn)
{
    EXPECT_TRUE(seen.countFault.empty()) << seen.countFault;
    if (zeroAlways || goesOn) {
        EXPECT_EQ(0, seen.result) << "a read that answers 0 here answered " << seen.result << " (code " << seen.code
                                  << ": " << seen.text << ")";
    }
    const bool statement = fault != Fault::Allocation;
    // Whether the read failed: its result, or the holder of a read that
    // answers 0 (it went on past a statement: always).
    const bool failed = seen.result != 0 || (statement && goesOn) || (zeroAlways && seen.code != 0);
    if (!failed) {
        if (statement && clean.answer.empty())
            ADD_FAILURE() << "a database error answered with 0";
        else if (seen.answer != clean.answer)
            ADD_FAILURE() << (statement ? "a database error" : "a failed allocation")
                          << " answered with 0 and another answer than the clean run's";
        return; // done without what failed: the whole answer
    }
    expectFailureTold(seen, fault);
}

// The database a sweep runs on, made and prepared anew only after a run that
// changed it. A run costs one query: the data version of the fixture's own
// connection moves with every commit of another connection (the library's),
// and only then are the contents compared, with those of the database made
// and prepared again.
class SweptDatabase {
public:
    SweptDatabase(std::unique_ptr<ZqTestDatabase>& db, const std::function<void()>& prepare)
        : m_db(db), m_prepare(prepare)
    {
        renew();
    }

    // Whether the run just made left the database other than prepared (with
    // mayChange, a run allowed to change it: whether it committed); the
    // database is prepared again for the next run after any commit.
    bool changedByRun(bool mayChange)
    {
        if (dataVersion() == m_version)
            return false;
        if (mayChange) {
            renew();
            return true;
        }
        const std::string after = m_db->contents();
        renew();
        return after != m_db->contents();
    }

private:
    void renew()
    {
        m_db.reset();
        m_db = std::make_unique<ZqTestDatabase>();
        // A database of one test, thrown away after it: its fixture's writes
        // need not wait for the disk.
        m_db->exec("PRAGMA synchronous = OFF");
        m_prepare();
        m_version = dataVersion();
    }
    long long dataVersion() { return m_db->queryInt("PRAGMA data_version"); }

    std::unique_ptr<ZqTestDatabase>& m_db;
    const std::function<void()>& m_prepare;
    long long m_version = 0;
};

} // namespace

int zqSweepRead(std::unique_ptr<ZqTestDatabase>& db, const std::function<void()>& prepare,
                const std::function<ZqReadSeen()>& read, const ZqReadSweepOptions& options)
{
    const bool zeroAlways = options.rule == ZqReadRule::ZeroAlways;
    SweptDatabase swept(db, prepare);
    zqDbClearFaults();
    const ZqReadSeen clean = read();
    EXPECT_EQ(0, clean.result) << "the read fails without a fault: " << clean.code << " " << clean.text;
    EXPECT_TRUE(clean.countFault.empty()) << clean.countFault;
    const bool cleanChanged = swept.changedByRun(options.writes);
    EXPECT_FALSE(cleanChanged && !options.writes) << "the read changed the database";

    int statements = 0;
    for (int failing = 1; failing <= kMostStatements + 1; ++failing) {
        if (failing > kMostStatements) {
            ADD_FAILURE() << "the read still runs statements after " << kMostStatements;
            break;
        }
        zqDbClearFaults();
        zqDbFailStatement("", failing, 5, "database is locked (injected)");
        const ZqReadSeen seen = read();
        std::string statement;
        const bool fired = zqDbFaultFired(&statement);
        zqDbClearFaults();
        const bool mayChange = seen.result == 0 && options.writes;
        const bool changed = swept.changedByRun(mayChange);
        if (!fired) {
            statements = failing - 1;
            EXPECT_EQ(0, seen.result);
            EXPECT_EQ(clean.answer, seen.answer);
            break;
        }
        SCOPED_TRACE("statement " + std::to_string(failing) + " failed: " + statement);
        const bool goesOn = zeroAlways || (options.goesOnPast && options.goesOnPast(statement));
        const Fault fault = statement.rfind("addObject ", 0) == 0 ? Fault::Joining : Fault::Statement;
        checkFaulted(seen, clean, fault, zeroAlways, goesOn);
        EXPECT_FALSE(changed && !mayChange) << "the run left the database changed";
    }

    ZqReadSeen seen;
    zqSweepAllocations(
        [&] {
            seen = read();
            return seen.result;
        },
        [&](const ZqAllocRun& run) {
            const bool mayChange = seen.result == 0 && options.writes;
            const bool changed = swept.changedByRun(mayChange);
            if (run.failing == 0) {
                EXPECT_EQ(clean.answer, seen.answer);
                return;
            }
            checkFaulted(seen, clean, Fault::Allocation, zeroAlways, false);
            EXPECT_FALSE(changed && !mayChange) << "the run left the database changed";
        });
    return statements;
}
