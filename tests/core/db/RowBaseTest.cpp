// Row schema base: value ownership, the base's defaults and the once-only
// class-wide set-up under the schema semaphore.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/ZQDBRowBase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqAllocSweep.h"

namespace {

// Counts deletes of CountedInt and CountedText values across every row and every Tag. Tests reset
// it before use because all instantiations share it.
std::atomic<int> g_destroyed {0};

// The overridden destructor runs when the row deletes a value through its base pointer, so each
// value destroyed adds exactly one to g_destroyed.
struct CountedInt : ZQDBInt {
    ~CountedInt() override { ++g_destroyed; }
};
struct CountedText : ZQDB_string {
    ~CountedText() override { ++g_destroyed; }
};

// A row schema class the way the generator writes one; Tag tells classes apart.
template <int Tag> class TestRow_t2 : public ZQDBRowBase {
public:
    // The Tag gives each class its own copy of this flag and of the statics below.
    // zqSchemaSetupOnce uses the flag, so classes with different Tags are set up separately.
    static std::atomic<bool> s_isInitialized;
    static std::vector<std::string> m_staticColumnVec;
    static std::string m_name;
    static std::atomic<int> s_setups;
    static std::atomic<int> s_inside; // set-ups running at this moment, over all classes
    static int s_maxInside;

    // The five column values are made for every row and belong to that row. Only the first
    // construction of a class fills the class-wide table name and column names.
    TestRow_t2()
    {
        m_isGenerated = true;
        // The names array is static, so the set-up lambda reads it without a capture. The set-up
        // pushes the same names in the same order, so getColumnName(1) gives "name".
        static const char* const names[] = {"id", "name", "size", "note", "flags"};
        addColumn(names[0], new CountedInt);
        addColumn(names[1], new CountedText);
        addColumn(names[2], new CountedInt);
        addColumn(names[3], new CountedText);
        addColumn(names[4], new CountedInt);
        zqSchemaSetupOnce(*this, s_isInitialized, [this] {
            const int inside = ++s_inside;
            if (inside > s_maxInside)
                s_maxInside = inside;
            // The pause keeps the set-up running long enough for other threads' constructors to
            // reach it. Without it, the once-only and serialisation tests could pass by timing
            // alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            setTableName(Tag == 1 ? "First" : "Second");
            for (const char* n : names)
                pushColumnName(n);
            ++s_setups;
            --s_inside;
        });
        // This push sits after the set-up call, so it runs for every row and not only the first.
        m_primaryKeys.push_back("id");
    }
    int getSerialColNum() override { return 0; }
    std::string getTableName() override { return m_name; }
    std::string getPrimaryWhere() override { return "id = ?"; }
    // Returns the pointer added for "id" in this row. The row keeps ownership of that value.
    std::vector<ZQDBDataTypeBase*> getPrimaryData() override { return {m_columnMap["id"]}; }
    void setTableName(const std::string& name) override { m_name = name; }
    // The index is not range-checked: it must be below the number of names pushed, which is 0
    // before set-up and 5 after it.
    const char* getColumnName_t2(const int& index) const override { return m_staticColumnVec[index].c_str(); }
    void pushColumnName(const char* name) override { m_staticColumnVec.push_back(name); }
    std::size_t mapSize() const { return m_columnMap.size(); }
    bool hasOwnSemaphore() const { return m_sem != nullptr; }
};

// The tests use distinct Tags (1 to 5 and 7), so no test sees another test's set-up already done.
template <int Tag> std::atomic<bool> TestRow_t2<Tag>::s_isInitialized {false};
template <int Tag> std::vector<std::string> TestRow_t2<Tag>::m_staticColumnVec;
template <int Tag> std::string TestRow_t2<Tag>::m_name;
template <int Tag> std::atomic<int> TestRow_t2<Tag>::s_setups {0};
template <int Tag> std::atomic<int> TestRow_t2<Tag>::s_inside {0};
template <int Tag> int TestRow_t2<Tag>::s_maxInside = 0;

TEST(RowBaseTest, DestructionDeletesEachValueOnce)
{
    g_destroyed = 0;
    {
        TestRow_t2<3> row;
        // getData returns the vector by value, so clearing the copy leaves the row's five pointers
        // in place.
        std::vector<ZQDBDataTypeBase*> copy = row.getData();
        EXPECT_EQ(5u, copy.size());
        copy.clear(); // a copy: the row keeps its values
        EXPECT_EQ(5u, row.getData().size());
        EXPECT_EQ(5u, row.mapSize());
        EXPECT_EQ(0, g_destroyed.load());
    }
    // Leaving the scope deletes the five values, one per column.
    EXPECT_EQ(5, g_destroyed.load()); // ASan reports a second delete of any of them
}

TEST(RowBaseTest, BaseDefaults)
{
    TestRow_t2<4> a, b;
    ZQDBRowBase& base = a;
    EXPECT_EQ(-1, base.getHeaderType());
    EXPECT_EQ("", base.getStructDef());
    EXPECT_EQ(0, base.searchForeignKey("anything"));
    EXPECT_EQ("name", base.getColumnName(1));
    std::vector<ZQDBDataTypeBase*> before = a.getData();
    // The base assignment leaves a's value pointers unchanged. Each row therefore still deletes
    // only its own values.
    static_cast<ZQDBRowBase&>(a) = static_cast<ZQDBRowBase&>(b);
    EXPECT_EQ(before, a.getData());
    EXPECT_NE(a.getData(), b.getData());
}

TEST(RowBaseTest, FillForTimeTurnsTimeItemsIntoSixtyFourBitItems)
{
    EXPECT_EQ("", ZQDBRowBase::fillForTime(""));
    EXPECT_EQ("i|s256|u|", ZQDBRowBase::fillForTime("i|s256|u|"));
    // Each "x" item becomes "b", while the other items and their sizes stay as they were. Both
    // null and empty input give "".
    EXPECT_EQ("i|b|s4|b|t|", ZQDBRowBase::fillForTime("i|x|s4|x|t|"));
    EXPECT_EQ("", ZQDBRowBase::fillForTime(nullptr));
}

// Four threads, two per class, are released together by go and build 20 rows each. A second set-up
// of either class would raise s_setups to 2 and m_staticColumnVec to 10.
TEST(RowBaseTest, TwoThreadsFirstBuildingTwoClassesSetEachUpOnce)
{
    std::atomic<bool> go {false};
    auto build1 = [&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 20; ++i)
            TestRow_t2<1> row;
    };
    auto build2 = [&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 20; ++i)
            TestRow_t2<2> row;
    };
    std::vector<std::thread> threads;
    threads.emplace_back(build1);
    threads.emplace_back(build2);
    threads.emplace_back(build1);
    threads.emplace_back(build2);
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(1, TestRow_t2<1>::s_setups.load());
    EXPECT_EQ(1, TestRow_t2<2>::s_setups.load());
    EXPECT_EQ(5u, TestRow_t2<1>::m_staticColumnVec.size());
    EXPECT_EQ(5u, TestRow_t2<2>::m_staticColumnVec.size());
    EXPECT_EQ("First", TestRow_t2<1>::m_name);
    EXPECT_EQ("Second", TestRow_t2<2>::m_name);
}

TEST(RowBaseTest, SchemaSemaphoreSerialisesSetUps)
{
    // Two classes' set-ups never run at the same time: the second waits on lock.
    std::atomic<int> inside {0};
    std::atomic<int> maxInside {0};
    std::atomic<bool> flagA {false}, flagB {false};
    // Probe's constructor runs the Tag 5 set-up. Each thread then calls zqSchemaSetupOnce with its
    // own fresh flag, so both bodies run.
    struct Probe : TestRow_t2<5> { };
    auto run = [&](std::atomic<bool>& flag) {
        Probe row;
        zqSchemaSetupOnce(row, flag, [&] {
            int now = ++inside;
            int seen = maxInside.load();
            // This compare-and-swap loop raises maxInside to now unless another thread already
            // stored a larger value. A final value of 1 shows the two bodies never overlapped.
            while (now > seen && !maxInside.compare_exchange_weak(seen, now)) { }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            --inside;
        });
    };
    std::thread a(run, std::ref(flagA));
    std::thread b(run, std::ref(flagB));
    a.join();
    b.join();
    EXPECT_TRUE(flagA.load());
    EXPECT_TRUE(flagB.load());
    EXPECT_EQ(1, maxInside.load());
}

TEST(RowBaseTest, SemaphoreCountsUnits)
{
    // The two waits take both units, so the waiter's wait blocks until release(1).
    ZQSimpleDBSem sem(2);
    sem.wait();
    sem.wait();
    std::atomic<bool> taken {false};
    std::thread waiter([&] {
        sem.wait();
        taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(taken.load());
    sem.release(1);
    waiter.join();
    EXPECT_TRUE(taken.load());
    // release(2) adds two units, so the next two waits return without blocking.
    sem.release(2);
    sem.wait();
    sem.wait();
}

TEST(RowBaseTest, NoMemoryForTheRowsSemaphoreThrowsNothing)
{
    // The semaphore wrapper throws its text when it is left without a platform
    // semaphore; a row, which never takes its own, is built without one, so a
    // statement's constructor (and the facade call around it) throws nothing.
    zqDbFailAllocation(1);
    EXPECT_THROW(ZqSemaphore(1), const char*);
    zqDbFailAllocation(0);
    const int allocations = zqSweepAllocations(
        [] {
            TestRow_t2<7> row;
            EXPECT_EQ(5u, row.mapSize());
            // Returns 1 when the row holds no semaphore of its own and 0 when it does.
            return row.hasOwnSemaphore() ? 0 : 1;
        },
        [](const ZqAllocRun& run) { EXPECT_EQ(run.failing == 0 ? 0 : 1, run.result); });
    EXPECT_EQ(1, allocations);
}

} // namespace
