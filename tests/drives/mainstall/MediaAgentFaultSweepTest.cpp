// Media agent install, deconfiguration and enabled state with each of their
// statements failing in turn: a failed run reports its code and leaves the
// database as it was; the install goes on past the steps it may skip.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqFaultSweep.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBMediaAgent.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class MediaAgentFaultSweepTest : public ZqDbTest {
protected:
    ScopedTestSettings settings;
    RecordingLogSink log;
    std::unique_ptr<ZQMMDBMediaAgent> ma;

    void addMediaAgent(int id)
    {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + n(id) + ", 'ma" + n(id) + "', 'ma" +
                 n(id) + ".example')");
        db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (" + n(id) + ", 1, 1)");
        for (int copyManager = 1; copyManager <= 3; ++copyManager)
            db->exec("INSERT INTO MMCopyManagerCtrl (clientId, copyManagerId, scsiId, accessPath) VALUES (" + n(id) +
                     ", " + n(copyManager) + ", 'N/A', 'N/A')");
    }

    // Runs op on a fresh facade inside a transaction of the test's own,
    // committed when op succeeds and rolled back when it fails.
    int inTransaction(const std::function<int(ZQMMDBMediaAgent&, DBtran&)>& op)
    {
        ma = std::make_unique<ZQMMDBMediaAgent>();
        DBtran tran;
        if (tran.startTran() != 0)
            return -1;
        const int rc = op(*ma, tran);
        if (rc != 0) {
            tran.rollbackTran();
            return rc;
        }
        return tran.commitTran() == 0 ? 0 : -1;
    }
};

TEST_F(MediaAgentFaultSweepTest, InstallFailsWholeOrSkipsOnlyACopyManagerControl)
{
    char name[] = "ma5";
    const int statements = zqSweepFaults(
        db, "", [&] { db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (5, 'ma5', 'ma5.example')"); },
        [&] {
            return inTransaction([&](ZQMMDBMediaAgent& agent, DBtran& tran) { return agent.AddHost(name, 0, &tran); });
        },
        [&](const ZqSweepRun& run) {
            const long long hosts = db->queryInt("SELECT COUNT(*) FROM MMHost WHERE ClientId = 5");
            if (run.result != 0) {
                EXPECT_EQ(0, hosts);
                return;
            }
            // Only the reads after the host row and the controls may fail
            // without failing the install: the host stands, with every
            // control but the one that failed.
            EXPECT_EQ(1, hosts);
            if (run.failing != 0) {
                EXPECT_NE(0, ma->getErrorCode());
            }
        });
    EXPECT_GE(statements, 6);
}

TEST_F(MediaAgentFaultSweepTest, DeconfigurationFailsWholeInTheCallersTransaction)
{
    char name[] = "ma5";
    const int statements = zqSweepFaults(
        db, "",
        [&] {
            addMediaAgent(5);
            addMediaAgent(6);
            db->exec("INSERT INTO IdxSIDBStore (SIDBStoreId) VALUES (70)");
            db->exec("INSERT INTO IdxSIDBSubStore (SIDBStoreId, SubStoreId, ClientId, InactiveMarker) "
                     "VALUES (70, 1, 5, 1)");
            db->exec("INSERT INTO IdxPool (idxPoolId) VALUES (30)");
            db->exec("INSERT INTO IdxCache (idxCacheId, idxPoolId) VALUES (20, 30)");
            db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, idxCacheId, hostClientId, password) "
                     "VALUES (10, 20, 5, 'dummy')");
        },
        [&] {
            return inTransaction([&](ZQMMDBMediaAgent& agent, DBtran& tran) { return agent.DeleteHost(name, &tran); });
        },
        [&](const ZqSweepRun& run) {
            const long long hosts = db->queryInt("SELECT COUNT(*) FROM MMHost WHERE ClientId = 5");
            if (run.result != 0) {
                EXPECT_EQ(1, hosts);
                // The test's own BEGIN and COMMIT fail outside the facade.
                if (run.statement.rfind("COMMIT", 0) != 0 && run.statement.rfind("BEGIN", 0) != 0) {
                    EXPECT_NE(0, ma->getErrorCode());
                }
                return;
            }
            EXPECT_EQ(0, hosts);
            EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM MMCopyManagerCtrl WHERE clientId = 6"));
        });
    EXPECT_GE(statements, 15);
}

// The sweep itself: removals that run outside a transaction are half-written
// when a later statement fails, and the sweep says so.
TEST_F(MediaAgentFaultSweepTest, SweepSeesAHalfWrittenDeconfiguration)
{
    char name[] = "ma5";
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        zqSweepFaults(
            db, "", [&] { addMediaAgent(5); },
            [&] {
                ma = std::make_unique<ZQMMDBMediaAgent>();
                return ma->DeleteHost(name, nullptr);
            },
            [](const ZqSweepRun&) {});
    }
    bool sawHalfWrite = false;
    for (int i = 0; i < failures.size(); ++i)
        sawHalfWrite = sawHalfWrite ||
            std::string(failures.GetTestPartResult(i).message()).find("left the database changed") != std::string::npos;
    EXPECT_TRUE(sawHalfWrite);
}

TEST_F(MediaAgentFaultSweepTest, EnabledStateInItsOwnTransactionFailsWhole)
{
    zqSweepFaults(
        db, "",
        [&] {
            addMediaAgent(5);
            db->exec("UPDATE MMHost SET MmHostEnabled = 0 WHERE ClientId = 5");
        },
        [&] {
            ma = std::make_unique<ZQMMDBMediaAgent>(5);
            return ma->setMediaAgentStatus(true, nullptr);
        },
        [&](const ZqSweepRun& run) {
            const long long enabled = db->queryInt("SELECT MmHostEnabled FROM MMHost WHERE ClientId = 5");
            if (run.result != 0) {
                EXPECT_NE(0, ma->getErrorCode());
                EXPECT_NE('\0', ma->m_errorString[0]);
                EXPECT_EQ(0, enabled);
                return;
            }
            EXPECT_EQ(1, enabled);
        });
}

} // namespace
