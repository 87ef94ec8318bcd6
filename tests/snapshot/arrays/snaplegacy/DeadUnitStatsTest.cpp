// A caller's unit that died (an I/O error that ended its transaction, or a
// rollback nested in it) holds every later call of its thread: the media
// agent statistics written without a transaction fail and commit nothing on
// their own, and the caller's commit, which reports the unit rolled back,
// leaves nothing of the unit in the file. A failure that does not end the
// unit (a constraint error inside a call) is the control: the rest is kept.
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

namespace {

class DeadUnitStatsTest : public ZqDbTest {
protected:
    ZQMMDBSnapInfo facade;

    long long statsRows()
    {
        ZqAllowFullScans all;
        return db->queryInt("SELECT COUNT(*) FROM SMMAStats");
    }
};

TEST_F(DeadUnitStatsTest, AWritingCallOnAThreadWhoseUnitIsDeadCommitsNothingOnItsOwn)
{
    struct Way {
        const char* what;
        bool dies;
        std::function<void(DBtran&, SMVolSnapInfo&)> fail; // inside the caller's transaction
    };
    const Way ways[] = {
        {"an I/O error inside the caller's call that ends its transaction", true,
         [this](DBtran& caller, SMVolSnapInfo& set) {
             zqDbFailStatementEndingTransaction("SMMAStats", 1, SQLITE_IOERR, "disk gone (injected)");
             EXPECT_EQ(-1, facade.updateMAStats(8, set, &caller));
         }},
        {"a rollback nested in the caller's transaction", true,
         [](DBtran&, SMVolSnapInfo&) {
             DBtran nested(false);
             ASSERT_EQ(0, nested.startTran());
             ASSERT_EQ(0, nested.rollbackTran());
         }},
        {"a constraint error inside the caller's call, which leaves the transaction alive", false,
         [this](DBtran& caller, SMVolSnapInfo& set) {
             zqArmFault("SMMAStats", 1, SQLITE_CONSTRAINT, "refused (injected)");
             EXPECT_EQ(-1, facade.updateMAStats(8, set, &caller));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        db->exec("DELETE FROM SMMAStats");
        SMVolSnapInfo set;
        set.setSnapOpType(4);
        DBtran caller(false);
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, facade.updateMAStats(7, set, &caller)) << "the caller's own work";
        way.fail(caller, set);
        zqDbClearFaults();

        facade.resetError();
        const int alone = facade.updateMAStats(9, set, nullptr);
        const int commit = caller.commitTran();
        if (way.dies) {
            EXPECT_EQ(-1, alone);
            EXPECT_NE(0, facade.getErrorCode());
            EXPECT_STRNE("", facade.m_errorString);
            EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, commit);
            EXPECT_EQ(0, statsRows()) << "nothing of the unit, nor of the call made while it was dead";
        } else {
            EXPECT_EQ(0, alone);
            EXPECT_EQ(0, commit);
            EXPECT_EQ(2, statsRows());
        }
        EXPECT_EQ(0, facade.updateMAStats(10, set, nullptr)) << "the thread is free once the caller ended its unit";
    }
}

} // namespace
