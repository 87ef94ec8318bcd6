// Transactions over a real SQLite file: commit, rollback, nesting, the
// thread's own connection, lost-update freedom across threads and processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "support/ZqTestDb.h"

namespace {

class TransactionTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }

    // The table statement joins tran in its constructor and is destroyed on return. big is fixed
    // at 7, and id comes from AUTOINCREMENT.
    int insertItem(DBtran* tran, const char* note)
    {
        ItemTable item(tran);
        item.getDataPtr()->big = 7;
        item.getDataPtr()->setNote(note);
        return item.rowInsert(true);
    }
    // Counts through the fixture's db connection, which does not see another connection's
    // uncommitted rows.
    long long storedItems() { return db->queryInt("SELECT COUNT(*) FROM Item"); }
};

TEST_F(TransactionTest, CommitKeepsAndRollbackDiscards)
{
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(tran.isStarted());
    ASSERT_EQ(0, insertItem(&tran, "kept"));
    // The insert ran on the thread's connection inside the transaction, so the fixture's
    // connection still counts 0.
    EXPECT_EQ(0, storedItems()) << "not visible to others before the commit";
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_FALSE(tran.isStarted());
    EXPECT_EQ(1, storedItems());

    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(&tran, "dropped"));
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(1, storedItems());
    EXPECT_EQ("kept", db->queryText("SELECT note FROM Item"));
}

TEST_F(TransactionTest, NeverStartedTransactionIsHarmless)
{
    DBtran tran(false);
    EXPECT_FALSE(tran.isStarted());
    // Ending a transaction that never started is a no-op returning 0.
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, insertItem(&tran, "autocommit")) << "a statement on an unstarted transaction runs on its own";
    EXPECT_EQ(1, storedItems());
}

TEST_F(TransactionTest, OnlyOutermostCommitCommits)
{
    DBtran outer(false), inner(false);
    ASSERT_EQ(0, outer.startTran());
    // A second startTran on the same thread nests inside the outer unit instead of opening a new
    // transaction.
    ASSERT_EQ(0, inner.startTran());
    ASSERT_EQ(0, insertItem(&inner, "nested"));
    ASSERT_EQ(0, inner.commitTran(false));
    EXPECT_EQ(0, storedItems()) << "inner commit must not commit the unit";
    ASSERT_EQ(0, insertItem(&outer, "outer"));
    ASSERT_EQ(0, outer.commitTran(false));
    EXPECT_EQ(2, storedItems());
}

TEST_F(TransactionTest, InnerRollbackRollsBackTheWholeUnit)
{
    DBtran outer(false), inner(false);
    ASSERT_EQ(0, outer.startTran());
    ASSERT_EQ(0, insertItem(&outer, "before"));
    ASSERT_EQ(0, inner.startTran());
    ASSERT_EQ(0, insertItem(&inner, "inner"));
    // The inner rollback ends the whole unit, including the outer "before" row.
    ASSERT_EQ(0, inner.rollbackTran());

    // The unit is dead: its statements fail instead of running on their own.
    EXPECT_EQ(ZQDB_ERR_TRAN_ABORTED, insertItem(&outer, "after"));
    int code = outer.commitTran(false);
    EXPECT_NE(0, code);
    EXPECT_STRNE("", outer.getErrorStr(code));
    EXPECT_EQ(0, storedItems());

    // The thread is free for a new unit.
    ASSERT_EQ(0, outer.startTran());
    ASSERT_EQ(0, insertItem(&outer, "again"));
    ASSERT_EQ(0, outer.commitTran(false));
    EXPECT_EQ(1, storedItems());
}

TEST_F(TransactionTest, DestroyedStartedTransactionRollsBack)
{
    {
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, insertItem(&tran, "lost"));
    }
    EXPECT_EQ(0, storedItems());
    DBtran next(false);
    EXPECT_EQ(0, next.startTran());
    EXPECT_EQ(0, next.commitTran(false));
}

TEST_F(TransactionTest, StatementWithoutTransactionSeesItsThreadsOpenTransaction)
{
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(&tran, "pending"));

    // With no transaction given, the reader uses the thread's connection, which is where tran's
    // work is pending.
    ItemTable reader(nullptr);
    ASSERT_EQ(0, reader.setWhere("note = '%s'", "pending"));
    EXPECT_EQ(1, reader.getRowsInTable(true)) << "same thread, same connection: sees the open transaction";
    EXPECT_EQ(0, storedItems()) << "another connection does not";
    ASSERT_EQ(0, tran.rollbackTran());
    // After the rollback the same reader sees nothing.
    EXPECT_EQ(0, reader.getRowsInTable(true));
}

TEST_F(TransactionTest, FailedStartAndCommitGiveCodeAndText)
{
    // Arms an injected failure of BEGIN IMMEDIATE with code 5 and this text. startTran must hand
    // both back and stay unstarted.
    zqArmFault("BEGIN IMMEDIATE", 1, 5, "database is locked (injected)");
    DBtran tran(false);
    int code = tran.startTran();
    EXPECT_EQ(5, code);
    EXPECT_STREQ("database is locked (injected)", tran.getErrorStr(code));
    EXPECT_FALSE(tran.isStarted());

    // The commit failure with code 13 must leave no row behind, and the connection must still work
    // afterwards.
    zqArmFault("COMMIT", 1, 13, "disk full (injected)");
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(&tran, "never"));
    code = tran.commitTran(false);
    EXPECT_EQ(13, code);
    EXPECT_STREQ("disk full (injected)", tran.getErrorStr(code));
    EXPECT_EQ(0, storedItems()) << "a failed commit leaves nothing behind";
    EXPECT_EQ(0, insertItem(nullptr, "later")) << "the connection is usable again";
}

TEST_F(TransactionTest, FailedRegistrationNeverRunsOutsideTheTransaction)
{
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    // Injects a failure into the constructor's registration. Its statements must then be refused
    // with ZQDB_ERR_NOT_JOINED instead of autocommitting outside tran.
    zqArmFault("addObject Item", 1, 1, "registration refused (injected)");
    {
        ItemTable item(&tran);
        item.getDataPtr()->setNote("orphan");
        int code = item.rowInsert(true);
        EXPECT_EQ(ZQDB_ERR_NOT_JOINED, code);
        EXPECT_STRNE("", item.getErrorStr(code));
        EXPECT_EQ(ZQDB_ERR_NOT_JOINED, getOneRow(&item, false, -1, 0));
    }
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, storedItems());
}

TEST_F(TransactionTest, TransactionOfAnotherThreadIsRefused)
{
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    int code = 0;
    // The insert runs on another thread with a transaction started here, so it is refused rather
    // than run there.
    std::thread other([&] { code = insertItem(&tran, "elsewhere"); });
    other.join();
    EXPECT_EQ(ZQDB_ERR_NOT_JOINED, code);
    // Nor is it ended there: its connection is its own thread's alone.
    int commit = 0, rollback = 0;
    // Commit and rollback from a foreign thread are refused too, leaving tran started and usable
    // on its own thread.
    std::thread ender([&] {
        commit = tran.commitTran();
        rollback = tran.rollbackTran();
    });
    ender.join();
    EXPECT_EQ(ZQDB_ERR_WRONG_THREAD, commit);
    EXPECT_EQ(ZQDB_ERR_WRONG_THREAD, rollback);
    EXPECT_TRUE(tran.isStarted());
    ASSERT_EQ(0, insertItem(&tran, "still mine"));
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, storedItems());
}

// One read-modify-write of the counter in a transaction.
int incrementCounter()
{
    DBtran tran(false);
    int code = tran.startTran();
    if (code != 0)
        return code;
    CounterTable counter(&tran);
    // id 1 is the Counter row seeded by kItemDdl, starting at value 0.
    counter.setWhere("id = %d", 1);
    code = getOneRow(&counter, false, -1, 0);
    if (code == 0)
        code = counter.rowUpdate("value = %d", counter.getDataPtr()->value + 1);
    if (code != 0) {
        // On a read or update failure the transaction is rolled back and the first error is
        // returned, not the rollback's.
        tran.rollbackTran();
        return code;
    }
    return tran.commitTran(false);
}

constexpr int kIncrements = 60;

TEST_F(TransactionTest, TwoThreadsLoseNoUpdate)
{
    int failures[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < kIncrements; ++i)
                if (incrementCounter() != 0)
                    ++failures[t];
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(0, failures[0] + failures[1]);
    // Two threads of 60 increments each must leave 120 if no increment was lost.
    EXPECT_EQ(2 * kIncrements, db->queryInt("SELECT value FROM Counter WHERE id = 1"));
}

TEST_F(TransactionTest, TwoProcessesLoseNoUpdate)
{
    pid_t children[2];
    for (pid_t& child : children) {
        // Each child runs its increments in its own process against the same file.
        child = fork();
        // If fork fails, the ASSERT ends the test before any wait.
        ASSERT_GE(child, 0);
        if (child == 0) {
            int failures = 0;
            for (int i = 0; i < kIncrements; ++i)
                if (incrementCounter() != 0)
                    ++failures;
            // _exit skips atexit handlers and static destructors, so the child does not run the
            // test framework's teardown. The exit status says whether any increment failed.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 2 × 60 = 120 increments from the two children.
    EXPECT_EQ(2 * kIncrements, db->queryInt("SELECT value FROM Counter WHERE id = 1"));
    EXPECT_EQ(0, incrementCounter()) << "the parent's own connection still works after the fork";
}

} // namespace
