// Read scopes (one read transaction for the reads of a call) and readers on
// many threads: one snapshot inside a scope, writes inside it committed as
// outside, the caller's transaction joined, and threads that read at once
// (also on connections that ended threads left behind) each getting the
// rows they ask for.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "db/ZqReadScope.h"
#include "support/ZqTestDb.h"

namespace {

class ReadScopeTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }
};

// The counter as the library's connection of this thread reads it; -1 on a
// failed read.
int counterValue(DBtran* tran = nullptr)
{
    CounterTable counter(tran);
    if (counter.setWhere("id = %d", 1) != 0 || getOneRow(&counter) != 0)
        return -1;
    return counter.getDataPtr()->value;
}

int insertItem(DBtran* tran, long long big)
{
    ItemTable item(tran);
    item.getDataPtr()->big = big;
    return item.rowInsert(true);
}

// big of item id; -1 when it cannot be read.
long long itemBig(int id)
{
    ItemTable item;
    if (item.setWhere("id = %d", id) != 0 || getOneRow(&item) != 0)
        return -1;
    return item.getDataPtr()->big;
}

TEST_F(ReadScopeTest, ReadsOfAScopeShareOneSnapshot)
{
    {
        ZqReadScope reads;
        ASSERT_EQ(0, counterValue());
        db->exec("UPDATE Counter SET value = 5 WHERE id = 1"); // another connection commits
        EXPECT_EQ(0, counterValue()) << "a later read of the scope sees the same snapshot";
        {
            ZqReadScope nested;
            EXPECT_EQ(0, counterValue()) << "a nested scope joins the outer one";
        }
        EXPECT_EQ(0, counterValue()) << "the end of a nested scope ends nothing";
    }
    EXPECT_EQ(5, counterValue()) << "after the scope, reads see the commit";
    db->exec("UPDATE Counter SET value = 6 WHERE id = 1");
    EXPECT_EQ(6, counterValue()) << "reads without a scope each see the latest commit";
}

// A write inside a scope is committed as it would be outside it: at the
// commit of its transaction, or at once without one; reads after it see it.
TEST_F(ReadScopeTest, WritesInsideAScopeCommitAsOutside)
{
    ZqReadScope reads;
    ASSERT_EQ(0, counterValue());

    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(&tran, 11));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Item"));
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM Item")) << "committed before the scope ends";

    ASSERT_EQ(0, insertItem(nullptr, 12));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM Item")) << "a write without a transaction commits at once";
    EXPECT_EQ(11, itemBig(1));
    EXPECT_EQ(12, itemBig(2));

    db->exec("UPDATE Counter SET value = 3 WHERE id = 1");
    EXPECT_EQ(3, counterValue()) << "after a write the scope's reads are no longer held to its snapshot";
}

TEST_F(ReadScopeTest, AScopeInsideATransactionReadsWhatItWrote)
{
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(&tran, 21));
    {
        ZqReadScope joined(&tran);
        ZqReadScope threads; // the thread's transaction is open: nothing of its own either
        EXPECT_EQ(21, itemBig(1));
    }
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(-1, itemBig(1)) << "the scope left the caller's transaction to the caller";
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Item"));
}

// Readers on eight threads at once, each in its scopes and without: every
// read gives the row asked for, and a scope's two reads of the counter agree
// while a writer keeps raising it. A second round of threads runs on the
// connections the first one left behind and sees what was written since.
TEST_F(ReadScopeTest, ConcurrentReadersGetTheirOwnRows)
{
    constexpr int kItems = 40;
    constexpr int kThreads = 8;
    constexpr int kRounds = 60;
    for (int i = 1; i <= kItems; ++i)
        ASSERT_EQ(0, insertItem(nullptr, 1000 + i));

    for (int wave = 0; wave < 2; ++wave) {
        SCOPED_TRACE("wave " + std::to_string(wave));
        std::atomic<int> wrong {0};
        std::atomic<int> torn {0};
        std::atomic<bool> stop {false};
        std::thread writer([&] {
            while (!stop.load()) {
                DBtran tran(false);
                if (tran.startTran() != 0) {
                    ++wrong;
                    continue;
                }
                CounterTable counter(&tran);
                if (counter.setWhere("id = %d", 1) != 0 || counter.rowUpdate("value = value + %d", 1) != 0 ||
                    tran.commitTran(false) != 0)
                    ++wrong;
            }
        });
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&, t] {
                for (int r = 0; r < kRounds; ++r) {
                    const int id = (t * 7 + r) % kItems + 1;
                    if (r % 2 == 0) {
                        ZqReadScope reads;
                        const int before = counterValue();
                        if (itemBig(id) != 1000 + id)
                            ++wrong;
                        if (counterValue() != before || before < 0)
                            ++torn;
                    } else if (itemBig(id) != 1000 + id) {
                        ++wrong;
                    }
                }
            });
        for (auto& th : readers)
            th.join();
        stop = true;
        writer.join();
        EXPECT_EQ(0, wrong.load());
        EXPECT_EQ(0, torn.load());

        // Written between the rounds: the next round's threads see it.
        db->exec("UPDATE Item SET big = big + 1000000");
        db->exec("UPDATE Item SET big = big - 1000000");
    }
    const int last = static_cast<int>(db->queryInt("SELECT value FROM Counter WHERE id = 1"));
    int seen = -1;
    std::thread([&] { seen = counterValue(); }).join();
    EXPECT_EQ(last, seen) << "a thread on a connection left by another reads the latest commit";
}

// A connection an ended thread left behind belongs to its file: once the
// library is pointed at another database, new threads read that one.
TEST_F(ReadScopeTest, ThreadsFollowTheDatabaseTheLibraryIsPointedAt)
{
    ASSERT_EQ(0, insertItem(nullptr, 1));
    long long first = -2;
    std::thread([&] { first = itemBig(1); }).join();
    EXPECT_EQ(1, first);

    ZqTestDatabase other(kItemDdl); // the library now uses this one
    other.exec("INSERT INTO Item(big) VALUES (2)");
    long long second = -2;
    std::thread([&] { second = itemBig(1); }).join();
    EXPECT_EQ(2, second);
}

} // namespace
