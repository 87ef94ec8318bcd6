// A delete that keeps a row's history (a volume, a snap, and a snap record
// deleted through the facade) is one unit: a fault at any of its statements
// leaves the live row and its history as they were, with or without a
// caller's transaction; inside the caller's transaction the failure undoes
// the delete only, and the caller's transaction stays open with its own
// write, which its commit keeps.
#include "support/ZqFaultSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/SMVolume.h"
#include "db/DBtable.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "log/MMDebug.h"
#include "tables/MMStatements.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// What a run inside a caller's transaction found after the delete failed.
struct CallerAfterFailure {
    bool reached = false;  // the delete ran and failed
    bool open = false;     // the caller's transaction was still open
    int commit = -1;       // the caller's commit
    long long written = 0; // the caller's own write, after its commit
};

class SnapDeleteToHistoryUnitTest : public ZqDbTest {
protected:
    void fill()
    {
        db->exec("INSERT INTO SMVolume (SMVolumeId, SourcePath, MountStatus) VALUES (1, '/data/one', 0), (2, "
                 "'/data/two', 0);"
                 "INSERT INTO SMSnap (SMSnapId, SnapDevice) VALUES (11, 'dev11')");
    }
    long long count(const std::string& table, const std::string& where)
    {
        return db->queryInt("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }
    long long callersValue() { return db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = 2"); }

    // Runs the delete inside a caller's transaction that wrote first (the
    // mount status of volume 2). After a failed delete the caller commits,
    // what it finds goes into after, and its write is taken back, so the run
    // leaves the database as it was; after a delete that went through, the
    // caller's commit is the run's result.
    int underCaller(const std::function<int(DBtran*)>& remove, CallerAfterFailure& after)
    {
        DBtran caller(false);
        int rc = caller.startTran();
        if (rc != 0)
            return rc;
        MMRowStatement write(zqRowLayout(static_cast<const SMVolume_t*>(nullptr)), nullptr, &caller);
        rc = write.setWhere("SMVolumeId = %d", 2);
        if (rc == 0)
            rc = write.rowUpdate("MountStatus = %d", 77);
        if (rc != 0)
            return rc;
        rc = remove(&caller);
        if (rc == 0)
            return caller.commitTran();
        after.reached = true;
        after.open = caller.isStarted();
        after.commit = caller.commitTran();
        after.written = callersValue();
        db->exec("UPDATE SMVolume SET MountStatus = 0 WHERE SMVolumeId = 2");
        return rc;
    }

    MMDebug debug;
    std::string failureText; // the text a failed delete left
};

TEST_F(SnapDeleteToHistoryUnitTest, AFailedDeleteLeavesTheRowAndItsHistoryAsTheyWere)
{
    struct Case {
        const char* what;
        std::function<int(DBtran*)> remove;
        const char* live;    // the row that goes: table and condition
        const char* history; // where its history is kept
        const char* id;
    } cases[] = {
        {"SMVolumeDB::deleteVolume",
         [&](DBtran* tran) {
             SMVolumeDB table(debug);
             const int rc = table.deleteVolume(1, tran);
             failureText = table.m_errorString;
             return rc;
         },
         "SMVolume", "SMVolumeDeleted", "SMVolumeId = 1"},
        {"SMSnapDB::deleteSnap",
         [&](DBtran* tran) {
             SMSnapDB table(debug);
             const int rc = table.deleteSnap(11, tran);
             failureText = table.m_errorString;
             return rc;
         },
         "SMSnap", "SMSnapDeleted", "SMSnapId = 11"},
        {"ZQMMDBSnapInfo::deleteXDRInfoFromDB(SMSnapInfo&)",
         [&](DBtran* tran) {
             ZQMMDBSnapInfo facade;
             SMSnapInfo record;
             record.setSMSnapId(11);
             const int rc = facade.deleteXDRInfoFromDB(record, tran);
             failureText = facade.m_errorString;
             return rc;
         },
         "SMSnap", "SMSnapDeleted", "SMSnapId = 11"},
    };
    for (const Case& c : cases) {
        for (bool withCaller : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (withCaller ? ", inside a caller's transaction" : ", on its own"));
            CallerAfterFailure after;
            zqSweepFaults(
                db, "", [&] { fill(); },
                [&] {
                    after = CallerAfterFailure();
                    failureText.clear();
                    return withCaller ? underCaller(c.remove, after) : c.remove(nullptr);
                },
                [&](const ZqSweepRun& run) {
                    if (run.failing == 0) {
                        EXPECT_EQ(0, count(c.live, c.id)) << "the row went";
                        EXPECT_EQ(1, count(c.history, c.id)) << "its history is kept";
                        if (withCaller) {
                            EXPECT_EQ(77, callersValue()) << "the caller's write is committed with it";
                        }
                        return;
                    }
                    if (!withCaller || after.reached) {
                        EXPECT_FALSE(failureText.empty());
                    }
                    if (after.reached) {
                        EXPECT_TRUE(after.open) << "the caller's transaction is the caller's to end";
                        EXPECT_EQ(0, after.commit) << "the caller's transaction is alive";
                        EXPECT_EQ(77, after.written) << "the caller's write survives";
                    }
                });
        }
    }
}

// In a transaction its owner rolls back whole on any failure (a whole-set
// delete marks its unit so) the move runs on it directly: its three
// statements and no savepoint, and what a failure of it leaves is the
// owner's to undo. Elsewhere it is a unit of its own: five statements.
TEST_F(SnapDeleteToHistoryUnitTest, InAWholeOrNothingTransactionTheMoveNeedsNoUnitOfItsOwn)
{
    fill();
    SMVolumeDB table(debug);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole or nothing" : "a caller's transaction");
        DBtran owner(false);
        ASSERT_EQ(0, owner.startTran());
        owner.setWholeOrNothing(whole);
        const unsigned long long before = zqDbStatementCount();
        ASSERT_EQ(0, table.deleteVolume(whole ? 1 : 2, &owner));
        EXPECT_EQ(whole ? 3u : 5u, zqDbStatementCount() - before);
        owner.rollbackTran();
    }
    EXPECT_EQ(2, count("SMVolume", "1 = 1"));

    // The delete fails after the history row is written: in the owner's
    // transaction the history row stays until the owner rolls back.
    DBtran owner(false);
    ASSERT_EQ(0, owner.startTran());
    owner.setWholeOrNothing(true);
    zqArmFault("DELETE FROM \"SMVolume\"", 1, 10, "disk I/O error (injected)");
    EXPECT_EQ(-1, table.deleteVolume(1, &owner));
    zqDbClearFaults();
    EXPECT_NE('\0', table.m_errorString[0]);
    EXPECT_TRUE(owner.isStarted());
    owner.rollbackTran();
    EXPECT_EQ(1, count("SMVolume", "SMVolumeId = 1"));
    EXPECT_EQ(0, count("SMVolumeDeleted", "SMVolumeId = 1"));
}

} // namespace
