// Operations that run units of their own, called inside a caller's open
// transaction that already wrote a row: a unit that is refused or fails
// undoes its own work only, the other units are done, the caller's row and
// transaction survive (its commit succeeds) and the outcome says what
// failed. On a caller's transaction that is dead already, no operation
// reports success and nothing of it stays.
#include "PruneUnitCases.h"

#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "Db/Tbl/JMMisc.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>

namespace {

class CallerUnitsTest : public ZqDbTest {
protected:
    // A fresh database holding the case's rows.
    void fill(const PruneUnitCase& c)
    {
        db.reset();
        db.reset(new ZqTestDatabase());
        if (c.fixture[0] != '\0')
            db->exec(c.fixture);
    }

    // The caller's own row (job 999 in the job miscellany table).
    static int writeCallersRow(DBtran& caller)
    {
        JMMisc misc(&caller);
        JMMisc_t& row = *misc.getDataPtr();
        row.kelvaneId = 2;
        row.jobId = 999;
        row.itemType = 99;
        return misc.rowInsert(true);
    }
    long long callersRows() { return db->queryInt("SELECT COUNT(*) FROM JMMisc WHERE jobId = 999"); }

    std::string what(const PruneUnitCase& c)
    {
        ZqAllowFullScans all;
        return db->queryText(c.what);
    }
};

TEST_F(CallerUnitsTest, AFailedUnitUndoesItselfOnlyAndTheCallersWorkIsCommitted)
{
    for (const PruneUnitCase& c : pruneUnitCases()) {
        SCOPED_TRACE(c.name);
        fill(c);
        DBtran caller;
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, writeCallersRow(caller));
        if (c.fault != nullptr)
            zqArmFault(c.fault, c.nth, kPruneUnitFault, "constraint failed (injected)");
        RecordingLogSink log;
        ZQMMDBSnapInfo facade;
        EXPECT_EQ(c.failed, c.run(facade, &caller)) << facade.m_errorString;
        if (c.fault != nullptr) {
            EXPECT_TRUE(zqDbFaultFired()) << "no unit failed";
        }
        EXPECT_TRUE(log.contains(c.says) || std::strstr(facade.m_errorString, c.says) != nullptr)
            << "nothing says what failed: " << facade.m_errorString;
        zqDbClearFaults();
        EXPECT_TRUE(caller.isStarted());
        EXPECT_EQ(0, caller.commitTran()) << "the caller's transaction did not survive the call";
        EXPECT_EQ(1, callersRows());
        if (c.what != nullptr) {
            EXPECT_EQ(c.left, what(c));
        }
    }
}

TEST_F(CallerUnitsTest, OnADeadCallersTransactionNothingIsDoneAndNoneReportsSuccess)
{
    for (const PruneUnitCase& c : pruneUnitCases()) {
        SCOPED_TRACE(c.name);
        fill(c);
        const std::string before = db->contents();
        DBtran caller;
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, writeCallersRow(caller));
        // Something inside the caller's unit rolled it back: dead until the
        // caller ends it.
        DBtran inner;
        ASSERT_EQ(0, inner.startTran());
        ASSERT_EQ(0, inner.rollbackTran());
        ZQMMDBSnapInfo facade;
        EXPECT_NE(c.done, c.run(facade, &caller));
        EXPECT_NE(0, facade.getErrorCode());
        EXPECT_NE('\0', facade.m_errorString[0]);
        EXPECT_NE(0, caller.commitTran()) << "a dead transaction committed";
        EXPECT_EQ(before, db->contents());
    }
}

// A failure inside a unit that ends the caller's whole transaction (as the
// engine does on a full disk or some I/O errors) took the caller's work with
// it: no operation reports success then, also when it is its last unit, and
// nothing of it stays.
TEST_F(CallerUnitsTest, AFailureThatEndsTheCallersTransactionIsNeverReportedAsSuccess)
{
    for (const PruneUnitCase& c : pruneUnitCases()) {
        if (c.fault == nullptr)
            continue;
        SCOPED_TRACE(c.name);
        fill(c);
        const std::string before = db->contents();
        DBtran caller;
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, writeCallersRow(caller));
        zqDbFailStatementEndingTransaction(c.fault, c.nth, SQLITE_IOERR, "disk gone (injected)");
        ZQMMDBSnapInfo facade;
        EXPECT_NE(c.done, c.run(facade, &caller));
        EXPECT_TRUE(zqDbFaultFired());
        zqDbClearFaults();
        EXPECT_NE(0, facade.getErrorCode());
        EXPECT_NE('\0', facade.m_errorString[0]);
        EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, caller.commitTran());
        EXPECT_EQ(before, db->contents());
    }
}

// Each operation, with nothing failing, does its work in the caller's
// transaction: the caller's rollback undoes it, its commit keeps it.
TEST_F(CallerUnitsTest, UnitsThatSucceedAreTheCallersToKeepOrUndo)
{
    for (const PruneUnitCase& c : pruneUnitCases()) {
        SCOPED_TRACE(c.name);
        fill(c);
        const std::string before = db->contents();
        for (bool keep : {false, true}) {
            DBtran caller;
            ASSERT_EQ(0, caller.startTran());
            ZQMMDBSnapInfo facade;
            EXPECT_EQ(c.done, c.run(facade, &caller)) << facade.m_errorString;
            EXPECT_EQ(0, keep ? caller.commitTran() : caller.rollbackTran());
            if (!keep) {
                EXPECT_EQ(before, db->contents()) << "the caller's rollback left part of the work";
            }
        }
    }
}

} // namespace
