// Units of their own and dead units over a real SQLite file.
//
// A unit of its own (DBtran::startUnit) inside a caller's open transaction is
// a savepoint: its failure undoes its own work only and the caller's work and
// transaction stay alive. Once a unit is dead (rolled back at any depth, or
// its transaction ended by the engine), no statement of the thread runs,
// joined to it or not, and nothing commits until its caller ends it.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "support/ZqTestDb.h"

namespace {

// zq_test_fill_disk(): the database is allowed two more pages, then a row
// much larger is written: the engine fails it with a full disk and ends the
// whole transaction, as it does on a full disk.
int fillDisk(zqdb::BackendConn& conn, const std::vector<zqdb::Param>&, std::vector<zqdb::TableRow>& rows,
             std::string& error)
{
    std::unique_ptr<zqdb::BackendStmt> count;
    int rc = conn.prepare("PRAGMA page_count", count);
    if (rc != 0 || count->step() != zqdb::kStepRow) {
        error = "no page count";
        return SQLITE_ERROR;
    }
    const long long pages = count->columnInt64(0);
    count.reset();
    rc = conn.exec(("PRAGMA max_page_count = " + std::to_string(pages + 2)).c_str());
    if (rc == 0)
        rc = zqdb::runRoutineStatement(conn, "INSERT INTO Log(msg) VALUES (hex(randomblob(200000)))", {}, error);
    conn.exec("PRAGMA max_page_count = 1073741823");
    if (rc != 0)
        return rc;
    rows.push_back({zqdb::Param::integer(1), zqdb::Param::text("written")});
    return 0;
}

const zqdb::TableFunctionRegistrar
    kFillDisk({"zq_test_fill_disk", {"num", "text"}, {}, &fillDisk, zqdb::RoutineAccess::Writes});

class UnitTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }

    int insertItem(DBtran* tran, const char* note)
    {
        ItemTable item(tran);
        item.getDataPtr()->big = 7;
        item.getDataPtr()->setNote(note);
        return item.rowInsert(true);
    }
    // The notes in the file, in the order written ("" when none).
    std::string notes()
    {
        ZqAllowFullScans all;
        return db->queryText("SELECT IFNULL(group_concat(note, ','), '') FROM (SELECT note FROM Item ORDER BY id)");
    }
    // Runs procedure name to its end: 0 or the failing code.
    int call(const char* name, DBtran* tran)
    {
        PairProc proc(name, tran);
        proc.setValues(0, "");
        int counter = 0;
        int code;
        while ((code = getNextRow(&proc, &counter, -1, 0)) == 0) { }
        return code == 100 ? 0 : code;
    }
};

TEST_F(UnitTest, AUnitOfItsOwnThatFailsUndoesItsOwnWorkOnlyAndTheCallerGoesOn)
{
    DBtran caller(false);
    ASSERT_EQ(0, caller.startTran());
    ASSERT_EQ(0, insertItem(&caller, "caller"));

    DBtran own(false);
    ASSERT_EQ(0, own.startUnit(&caller));
    ASSERT_EQ(0, insertItem(&own, "own"));
    ASSERT_EQ(0, insertItem(nullptr, "own too")) << "a statement of the thread runs in the innermost unit";
    ASSERT_EQ(0, own.rollbackTran());
    EXPECT_FALSE(own.isStarted());

    ASSERT_EQ(0, insertItem(&caller, "after")) << "the caller's transaction is alive";
    ASSERT_EQ(0, caller.commitTran());
    EXPECT_EQ("caller,after", notes());
}

TEST_F(UnitTest, AUnitOfItsOwnCommittedIsPartOfTheCallersTransaction)
{
    for (bool callerCommits : {true, false}) {
        SCOPED_TRACE(callerCommits ? "the caller commits" : "the caller rolls back");
        db->exec("DELETE FROM Item");
        DBtran caller(false);
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, insertItem(&caller, "caller"));
        DBtran own(false);
        ASSERT_EQ(0, own.startUnit(&caller));
        ASSERT_EQ(0, insertItem(&own, "own"));
        ASSERT_EQ(0, own.commitTran());
        EXPECT_EQ("", notes()) << "nothing is committed before the caller commits";
        ASSERT_EQ(0, callerCommits ? caller.commitTran() : caller.rollbackTran());
        EXPECT_EQ(callerCommits ? "caller,own" : "", notes());
    }
}

TEST_F(UnitTest, WithoutAnOpenTransactionAUnitOfItsOwnIsATransaction)
{
    DBtran own(false);
    ASSERT_EQ(0, own.startUnit(nullptr));
    ASSERT_EQ(0, insertItem(&own, "one"));
    ASSERT_EQ(0, insertItem(&own, "two"));
    EXPECT_EQ("", notes()) << "not visible to others before its commit";
    ASSERT_EQ(0, own.commitTran());
    EXPECT_EQ("one,two", notes());

    ASSERT_EQ(0, own.startUnit(nullptr));
    ASSERT_EQ(0, insertItem(&own, "three"));
    ASSERT_EQ(0, own.rollbackTran());
    EXPECT_EQ("one,two", notes());
}

TEST_F(UnitTest, ARollbackAtAnyDepthInsideAUnitOfItsOwnKillsThatUnitOnly)
{
    DBtran caller(false);
    ASSERT_EQ(0, caller.startTran());
    ASSERT_EQ(0, insertItem(&caller, "caller"));
    {
        DBtran own(false);
        ASSERT_EQ(0, own.startUnit(&caller));
        ASSERT_EQ(0, insertItem(&own, "own"));
        DBtran inner(false);
        ASSERT_EQ(0, inner.startTran());
        ASSERT_EQ(0, insertItem(&inner, "inner"));
        ASSERT_EQ(0, inner.rollbackTran());

        // The unit of its own is dead until it ends: nothing of the thread runs.
        EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, insertItem(&own, "own after"));
        EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, insertItem(&caller, "caller meanwhile"));
        EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, insertItem(nullptr, "alone meanwhile"));
        const int code = own.commitTran();
        EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, code);
        EXPECT_STRNE("", own.getErrorStr(code));
    }
    ASSERT_EQ(0, insertItem(&caller, "caller after"));
    ASSERT_EQ(0, caller.commitTran());
    EXPECT_EQ("caller,caller after", notes());
}

TEST_F(UnitTest, AUnitOfItsOwnIsRefusedOnADeadOrForeignTransaction)
{
    DBtran caller(false);
    ASSERT_EQ(0, caller.startTran());
    ASSERT_EQ(0, insertItem(&caller, "caller"));
    {
        DBtran inner(false);
        ASSERT_EQ(0, inner.startTran());
        ASSERT_EQ(0, inner.rollbackTran());
    }
    DBtran own(false);
    int code = own.startUnit(&caller);
    EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, code);
    EXPECT_STRNE("", own.getErrorStr(code));
    EXPECT_FALSE(own.isStarted());
    EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, own.startUnit(nullptr)) << "the thread's transaction is dead";
    EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, caller.commitTran());

    // A caller's transaction of another thread: refused, never a transaction
    // of its own on this thread that would commit apart from the caller's.
    ASSERT_EQ(0, caller.startTran());
    std::thread other([&] {
        DBtran elsewhere(false);
        code = elsewhere.startUnit(&caller);
        if (code == 0)
            elsewhere.rollbackTran();
    });
    other.join();
    EXPECT_EQ(ZQDB_ERR_WRONG_THREAD, code);
    EXPECT_EQ(0, caller.rollbackTran());
}

TEST_F(UnitTest, AUnitOfItsOwnWhoseReleaseFailsLeavesNothingAndTheCallerAlive)
{
    DBtran caller(false);
    ASSERT_EQ(0, caller.startTran());
    ASSERT_EQ(0, insertItem(&caller, "caller"));
    DBtran own(false);
    ASSERT_EQ(0, own.startUnit(&caller));
    ASSERT_EQ(0, insertItem(&own, "own"));
    zqArmFault("RELEASE \"zq_unit_", 1, SQLITE_IOERR, "release refused (injected)");
    const int code = own.commitTran();
    EXPECT_EQ(SQLITE_IOERR, code);
    EXPECT_STREQ("release refused (injected)", own.getErrorStr(code));
    ASSERT_EQ(0, caller.commitTran());
    EXPECT_EQ("caller", notes());
}

TEST_F(UnitTest, TheCallerEndingFirstTakesAUnitItHoldsWithIt)
{
    DBtran caller(false);
    ASSERT_EQ(0, caller.startTran());
    ASSERT_EQ(0, insertItem(&caller, "caller"));
    DBtran own(false);
    ASSERT_EQ(0, own.startUnit(&caller));
    ASSERT_EQ(0, insertItem(&own, "own, never committed"));
    ASSERT_EQ(0, caller.commitTran());
    EXPECT_EQ("caller", notes()) << "work its own unit never committed is not the caller's";
    EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, own.commitTran());
    EXPECT_EQ(0, insertItem(nullptr, "later"));
    EXPECT_EQ("caller,later", notes());
}

// A unit dies, then a statement of the thread runs without a transaction and
// the caller commits: what the commit reports is what the file holds.
TEST_F(UnitTest, ADeadUnitHoldsEveryStatementOfItsThreadUntilItsCallerEndsIt)
{
    db->installRoutine("FillDisk", "SELECT num, text FROM zq_test_fill_disk()");
    db->installRoutine("Refused", "INSERT INTO Counter(id, value) VALUES (1, 0); SELECT 1 AS num, 'x' AS text");
    db->installRoutine("Writer", "INSERT INTO Log(msg) VALUES ('w'); SELECT 1 AS num, 'x' AS text");
    struct Way {
        const char* what;
        bool dies;
        std::function<int(DBtran&)> fail; // the failure, inside the caller's transaction
    };
    const Way ways[] = {
        {"an I/O error that ends the transaction", true,
         [this](DBtran& caller) {
             zqDbFailStatementEndingTransaction("INSERT INTO \"Item\"", 1, SQLITE_IOERR, "disk gone (injected)");
             return insertItem(&caller, "lost");
         }},
        {"a full disk", true, [this](DBtran& caller) { return call("FillDisk", &caller); }},
        {"a nested rollback", true,
         [this](DBtran&) {
             DBtran nested(false);
             nested.startTran();
             insertItem(&nested, "nested");
             nested.rollbackTran();
             return SQLITE_ABORT;
         }},
        {"a constraint error, which leaves the transaction alive", false,
         [this](DBtran& caller) { return call("Refused", &caller); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        db->exec("DELETE FROM Item; DELETE FROM Log");
        DBtran caller(false);
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, insertItem(&caller, "caller"));
        EXPECT_NE(0, way.fail(caller));
        zqDbClearFaults();

        const int alone = insertItem(nullptr, "alone");
        const int procedure = call("Writer", nullptr);
        const int again = call("Writer", &caller);
        const int commit = caller.commitTran();
        ZqAllowFullScans all;
        if (way.dies) {
            EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, alone) << "nothing runs on its own while the unit is dead";
            EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, procedure);
            EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, again);
            EXPECT_EQ(ZQDB_ERR_COMMIT_ROLLED_BACK, commit);
            EXPECT_EQ("", notes());
            EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Log"));
        } else {
            EXPECT_EQ(0, alone);
            EXPECT_EQ(0, procedure);
            EXPECT_EQ(0, again);
            EXPECT_EQ(0, commit);
            EXPECT_EQ("caller,alone", notes());
            EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM Log"));
        }
        EXPECT_EQ(0, insertItem(nullptr, "next")) << "the thread is free once the caller ended its unit";
    }
}

} // namespace
