// Media agent install, deconfiguration and enabled state (ZQMMDBMediaAgent)
// over real tables.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBMediaAgent.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture over the real tables; its helpers put rows in with plain SQL text built by n(), so the
// seeded state is exactly what each test shows.
class MediaAgentInstallTest : public ZqDbTest {
protected:
    ScopedTestSettings settings;
    // Catches log lines so tests can check the messages the facade writes through contains().
    RecordingLogSink log;

    // Puts the name between single quotes as it is, so callers pass names without a quote; the
    // host name is the name plus a suffix.
    void addClient(int id, const std::string& name)
    {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + n(id) + ", '" + name + "', '" + name +
                 ".example')");
    }
    // Puts in an MMHost row with soft state 1. Enabled is 1 unless the caller passes 0, as the
    // status test does to start disabled.
    void addHost(int id, int enabled = 1)
    {
        db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (" + n(id) + ", 1, " +
                 n(enabled) + ")");
    }
    // Counts a client's copy manager control rows; a refused install must leave this at 3.
    long long controls(int clientId)
    {
        return db->queryInt("SELECT COUNT(*) FROM MMCopyManagerCtrl WHERE clientId = " + n(clientId));
    }
};

// A first install of a known client writes an enabled MMHost row and controls 1 to 3 with "N/A"
// placeholders; repeat, unknown and null names are refused.
TEST_F(MediaAgentInstallTest, AddHostInstallsAgentWithThreeControls)
{
    addClient(5, "ma5");
    ZQMMDBMediaAgent ma;
    char name[] = "ma5";
    ASSERT_EQ(0, ma.AddHost(name, 0, nullptr));
    EXPECT_EQ(1, db->queryInt("SELECT MmHostEnabled FROM MMHost WHERE ClientId = 5"));
    // The ordered subquery makes group_concat give the ids in order, so the text compares as
    // "1,2,3".
    EXPECT_EQ("1,2,3",
              db->queryText("SELECT group_concat(copyManagerId) FROM (SELECT copyManagerId FROM "
                            "MMCopyManagerCtrl WHERE clientId = 5 ORDER BY copyManagerId)"));
    EXPECT_EQ("N/A", db->queryText("SELECT scsiId FROM MMCopyManagerCtrl WHERE copyManagerId = 2"));
    EXPECT_EQ("N/A", db->queryText("SELECT accessPath FROM MMCopyManagerCtrl WHERE copyManagerId = 3"));

    // A second install is refused and adds nothing.
    EXPECT_EQ(-1, ma.AddHost(name, 0, nullptr));
    // A client that already has a host is refused with 103, and no fourth control appears.
    EXPECT_EQ(103, ma.getErrorCode());
    EXPECT_EQ(3, controls(5));

    char unknown[] = "nobody";
    EXPECT_EQ(-1, ma.AddHost(unknown, 0, nullptr));
    EXPECT_EQ(259, ma.getErrorCode());
    EXPECT_TRUE(log.contains("Unable to add host [nobody] due to error 259"));
    // A null name gives 103 too, the same code as the repeat install.
    EXPECT_EQ(-1, ma.AddHost(nullptr, 0, nullptr));
    EXPECT_EQ(103, ma.getErrorCode());
}

// A failed control insert is logged and skipped. The call still returns 0, and the remaining
// controls are written in the caller's transaction.
TEST_F(MediaAgentInstallTest, AddHostGoesOnPastAFailedControl)
{
    addClient(5, "ma5");
    // Only the first INSERT into the control table fails, so control 1 is lost and 2 and 3 go in.
    zqArmFault("INSERT INTO \"MMCopyManagerCtrl\"", 1, 5, "disk I/O error");
    ZQMMDBMediaAgent ma;
    char name[] = "ma5";
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, ma.AddHost(name, 0, &tran));
    EXPECT_EQ(259, ma.getErrorCode()); // the last copied error stays
    EXPECT_TRUE(log.contains("Failed to add Copy Manager Control for recently added host.Error 259"));
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("2,3",
              db->queryText("SELECT group_concat(copyManagerId) FROM (SELECT copyManagerId FROM "
                            "MMCopyManagerCtrl WHERE clientId = 5 ORDER BY copyManagerId)"));
}

// Enabling and disabling one agent, alone and on a caller's transaction that is rolled back, plus
// a client without a host and a failing update.
TEST_F(MediaAgentInstallTest, SetStatusEnablesAndDisables)
{
    addClient(5, "ma5");
    addHost(5, 0);
    ZQMMDBMediaAgent ma(5);
    ASSERT_EQ(0, ma.setMediaAgentStatus(true, nullptr));
    EXPECT_EQ(1, db->queryInt("SELECT MmHostEnabled FROM MMHost WHERE ClientId = 5"));
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // On a caller's transaction the change is not committed by the facade, so the rollback
        // below restores the enabled flag of 1.
        ASSERT_EQ(0, ma.setMediaAgentStatus(false, &tran));
        ASSERT_EQ(0, tran.rollbackTran()); // the caller's to end
    }
    EXPECT_EQ(1, db->queryInt("SELECT MmHostEnabled FROM MMHost WHERE ClientId = 5"));
    ASSERT_EQ(0, ma.setMediaAgentStatus(false, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT MmHostEnabled FROM MMHost WHERE ClientId = 5"));

    // Client 9 has no MMHost row, so the host read fails before any update, with 259 and a log
    // line.
    ZQMMDBMediaAgent none(9);
    EXPECT_EQ(-1, none.setMediaAgentStatus(true, nullptr));
    EXPECT_EQ(259, none.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get host info for APP_Client 9"));

    // The first UPDATE of MMHost fails, so the call returns -1 and the flag stays at the 0 written
    // just before.
    zqArmFault("UPDATE \"MMHost\"", 1, 5, "disk I/O error");
    EXPECT_EQ(-1, ma.setMediaAgentStatus(true, nullptr));
    EXPECT_TRUE(log.contains("Error in enable Media Agent 5.  "));
    EXPECT_EQ(0, db->queryInt("SELECT MmHostEnabled FROM MMHost WHERE ClientId = 5"));
}

} // namespace
