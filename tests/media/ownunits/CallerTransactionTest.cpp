// Units of their own inside a caller's open transaction that already wrote a
// row: a unit that fails (a statement failing, or the operation refusing
// after it wrote) undoes its own work only; the caller's row survives, its
// commit succeeds, the units before the failed one are done, and the call
// says that a unit failed. A failure that ends the caller's whole
// transaction (as the engine does on a full disk) is never reported as
// success, and nothing of the call or the caller is committed.
#include "OwnUnitsFixture.h"

#include "db/ZqDbTesting.h"

namespace ownunits {
namespace {

TEST_F(OwnUnitsTest, AFailedUnitInsideTheCallersTransactionUndoesItselfOnly)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        fresh();
        if (c.refuse)
            c.refuse(*db);
        const std::string before = db->contents();

        DBtran caller(false);
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, callerWrites(&caller));
        // A failure that leaves the transaction to the layer (an I/O error
        // inside a routine makes the engine end it: the next test's case).
        if (c.fault)
            zqArmFault(c.fault, c.nth, 19, "constraint failed (injected)");
        const Outcome out = c.run(&caller);
        if (c.fault) {
            EXPECT_TRUE(zqDbFaultFired()) << "the case reaches its fault";
        }
        zqDbClearFaults();
        EXPECT_NE(0, out.result) << "the failed unit is reported";
        EXPECT_NE(0, out.code);
        EXPECT_FALSE(out.text.empty());
        EXPECT_TRUE(caller.isStarted()) << "the caller's transaction is the caller's to end";
        EXPECT_EQ(0, caller.commitTran()) << "the caller's transaction is alive";
        EXPECT_EQ(77, callersValue()) << "the caller's row survives";

        undoCallersWrite();
        if (c.probe != nullptr) {
            EXPECT_EQ(c.probeAfter, probed(c.probe));
        } else {
            EXPECT_EQ("", changedSince(before)) << "the failed unit left nothing";
        }
    }
}

TEST_F(OwnUnitsTest, AFailureThatEndsTheCallersTransactionIsNeverReportedAsSuccess)
{
    for (const Case& c : cases()) {
        if (c.fault == nullptr)
            continue;
        SCOPED_TRACE(c.name);
        fresh();
        const std::string before = db->contents();

        DBtran caller(false);
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, callerWrites(&caller));
        zqDbFailStatementEndingTransaction(c.fault, c.nth, 13, "database or disk is full");
        const Outcome out = c.run(&caller);
        EXPECT_TRUE(zqDbFaultFired()) << "the case reaches its fault";
        zqDbClearFaults();
        EXPECT_NE(0, out.result) << "a unit that died with the transaction failed";
        EXPECT_FALSE(out.text.empty());
        EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, caller.commitTran()) << "the caller is told";
        EXPECT_EQ("", changedSince(before)) << "nothing committed";
    }
}

} // namespace
} // namespace ownunits
