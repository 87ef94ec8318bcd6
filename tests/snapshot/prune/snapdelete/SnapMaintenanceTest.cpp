// Maintenance of the snapshot tables: dangling entries removed, history
// pruned, each in the caller's transaction or one of its own.
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class SnapMaintenanceTest : public ZqDbTest {
protected:
    long long count(const std::string& table, const std::string& where = "1")
    {
        ZqAllowFullScans all;
        return db->queryInt("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }

    ZQMMDBSnapInfo facade;
};

// Maps whose volume or snap is gone and metadata whose volume, snap or
// control host is gone go into the history; what is whole stays.
TEST_F(SnapMaintenanceTest, DanglingEntriesGoIntoTheHistory)
{
    db->exec("INSERT INTO SMVolume (SMVolumeId) VALUES (1)");
    db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (11)");
    db->exec("INSERT INTO SMControlHost (ControlHostId) VALUES (5)");
    db->exec("INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId) VALUES (101, 1, 11), (102, 2, 11), "
             "(103, 1, 12)");
    db->exec("INSERT INTO SMMetaData (MetaDataId, RefType, RefId) VALUES (901, 1, 1), (902, 1, 2), (903, 2, 11), "
             "(904, 2, 12), (905, 5, 5), (906, 5, 6), (907, 0, 77)");

    EXPECT_EQ(0, facade.cleanupDanglingSnapEntries(nullptr)) << facade.m_errorString;
    EXPECT_EQ(1, count("SMVolSnapMap"));
    EXPECT_EQ(2, count("SMVolSnapMapDeleted", "SMVolSnapMapId IN (102, 103)"));
    EXPECT_EQ(4, count("SMMetaData", "MetaDataId IN (901, 903, 905, 907)"));
    EXPECT_EQ(3, count("SMMetaDataDeleted", "MetaDataId IN (902, 904, 906)"));
    EXPECT_EQ(0, facade.m_errorCode);
}

// More maps than the routine reads at once: every dangling one goes.
TEST_F(SnapMaintenanceTest, DanglingEntriesBeyondOneRange)
{
    db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200) "
             "INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId) SELECT i, i, i FROM n");
    EXPECT_EQ(0, facade.cleanupDanglingSnapEntries(nullptr)) << facade.m_errorString;
    EXPECT_EQ(0, count("SMVolSnapMap"));
    EXPECT_EQ(1200, count("SMVolSnapMapDeleted"));
}

TEST_F(SnapMaintenanceTest, HistoryOlderThanItsTimeIsPruned)
{
    db->exec("INSERT INTO SMVolumeDeleted (HistoryTime, SMVolumeId) VALUES ('2001-01-01 00:00:00', 1), "
             "(strftime('%Y-%m-%d %H:%M:%S', 'now'), 2)");
    db->exec("INSERT INTO SMSnapDeleted (HistoryTime, SMSnapId) VALUES ('2001-01-01 00:00:00', 11)");
    db->exec("INSERT INTO SMVolSnapMapDeleted (HistoryTime, SMVolSnapMapId) VALUES ('2001-01-01 00:00:00', 101)");
    db->exec("INSERT INTO SMMetaDataDeleted (HistoryTime, MetaDataId) VALUES ('2001-01-01 00:00:00', 901)");
    EXPECT_EQ(0, facade.pruneSnapHistoryTables(nullptr)) << facade.m_errorString;
    EXPECT_EQ(1, count("SMVolumeDeleted"));
    EXPECT_EQ(2, db->queryInt("SELECT SMVolumeId FROM SMVolumeDeleted"));
    EXPECT_EQ(0, count("SMSnapDeleted") + count("SMVolSnapMapDeleted") + count("SMMetaDataDeleted"));
}

// On the caller's transaction the work stays in it, uncommitted.
TEST_F(SnapMaintenanceTest, TheCallersTransactionIsNeitherCommittedNorRolledBack)
{
    db->exec("INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId) VALUES (101, 1, 11)");
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_EQ(0, facade.cleanupDanglingSnapEntries(&tran));
        EXPECT_TRUE(tran.isStarted());
        EXPECT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(1, count("SMVolSnapMap"));
}

// A procedure without a row or with a result other than 0 fails the call
// (-1 or 100 for no row, the result otherwise) and undoes its unit; the
// caller's transaction is left alone.
TEST_F(SnapMaintenanceTest, FailedProceduresRollBackTheOwnTransaction)
{
    struct Case {
        const char* body;
        int dangling;
        int history;
    };
    const Case cases[] = {
        {"INSERT INTO SMVolume (SMVolumeId) VALUES (99); SELECT 0 AS retVal WHERE 0", -1, 100},
        {"INSERT INTO SMVolume (SMVolumeId) VALUES (99); SELECT 7 AS retVal", 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        db->installRoutine("MM_SMDBPruneVolSnaps", c.body);
        db->installRoutine("MM_SMSnapHistoryCleanup", c.body);
        ZQMMDBSnapInfo f;
        EXPECT_EQ(c.dangling, f.cleanupDanglingSnapEntries(nullptr));
        EXPECT_EQ(c.history, f.pruneSnapHistoryTables(nullptr));
        EXPECT_EQ(0, count("SMVolume"));
        EXPECT_NE('\0', f.m_errorString[0]);

        // In the caller's transaction the failed procedure's work is undone
        // alone: the caller's own row is committed.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(1, f.addClientToJMMiscTable(2, 70, 9, &tran));
        EXPECT_EQ(c.history, f.pruneSnapHistoryTables(&tran));
        EXPECT_TRUE(tran.isStarted());
        EXPECT_EQ(0, tran.commitTran());
        EXPECT_EQ(0, count("SMVolume"));
        EXPECT_EQ(1, count("JMMisc"));
        db->exec("DELETE FROM JMMisc");
    }
}

// A failure of the procedure is the call's own, whatever an earlier call
// left in the facade: a database error 259 with its text, a result other
// than 0 that code with its text; nothing of the unit stays.
TEST_F(SnapMaintenanceTest, AFailureReplacesWhatAnEarlierCallLeft)
{
    db->installRoutine("MM_SMSnapHistoryCleanup", "SELECT 261 AS retVal");
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"dangling entries on a failing database",
             [](ZQMMDBSnapInfo& f) {
                 zqArmFault("EXEC MM_SMDBPruneVolSnaps", 1, 10, "disk I/O error (injected)");
                 return f.cleanupDanglingSnapEntries(nullptr);
             },
             -1, 259, "disk I/O error (injected)"},
            {"history pruning on a failing database",
             [](ZQMMDBSnapInfo& f) {
                 zqArmFault("EXEC MM_SMSnapHistoryCleanup", 1, 10, "disk I/O error (injected)");
                 return f.pruneSnapHistoryTables(nullptr);
             },
             10, 259, "disk I/O error (injected)"},
            {"history pruning answered with a result",
             [](ZQMMDBSnapInfo& f) { return f.pruneSnapHistoryTables(nullptr); }, 261, 261,
             "A record the operation needs was not found or could not be read."},
        },
        db.get());
}

TEST_F(SnapMaintenanceTest, StartAndCommitFailuresReturnTheirOwnCodes)
{
    zqArmFault("BEGIN", 1, 5, "cannot begin");
    EXPECT_EQ(5, facade.cleanupDanglingSnapEntries(nullptr));
    EXPECT_EQ(290, facade.m_errorCode);

    ZQMMDBSnapInfo second;
    zqArmFault("COMMIT", 1, 13, "disk full");
    EXPECT_EQ(13, second.pruneSnapHistoryTables(nullptr));
    EXPECT_EQ(254, second.m_errorCode);
    EXPECT_NE(nullptr, std::strstr(second.m_errorString, "disk full"));
}

} // namespace
