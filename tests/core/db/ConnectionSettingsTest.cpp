// The durability and busy wait of the library's connections, as set in the
// "MediaManager" settings and read back from the connection itself.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

namespace {

class ConnectionSettingsTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }

    // The first column of a pragma as the library's connection of this thread reports it.
    int pragmaOfThreadConnection(const char* name)
    {
        db->installRoutine(name, std::string("SELECT (SELECT * FROM pragma_") + name + ") AS num, '' AS text");
        PairProc proc(name);
        proc.setValues(0, "");
        int code = getOneRow(&proc, false, -1, 0);
        EXPECT_EQ(0, code) << name << ": " << proc.getErrorStr(code);
        return proc.getDataPtr()->num;
    }
};

TEST_F(ConnectionSettingsTest, SyncLevelAndBusyTimeoutAreTheConnectionsOwn)
{
    struct Case {
        const char* sync;    // null: not set
        const char* timeout; // null: not set
        int level;           // PRAGMA synchronous: 0 OFF, 1 NORMAL, 2 FULL
        int timeoutMs;
    };
    const Case cases[] = {
        {nullptr, nullptr, 2, 60000},  {"FULL", "250", 2, 250},  {"normal", "0", 1, 0},
        {" Off ", nullptr, 0, 60000},  {"fast", "-5", 2, 60000}, {"NORMAL", "soon", 1, 60000},
        {"", "99999999999", 2, 60000},
    };
    for (const Case& c : cases) {
        ScopedTestSettings settings;
        settings.set(kZqDbSynchronousSetting, c.sync);
        settings.set(kZqDbBusyTimeoutSetting, c.timeout);
        zqCloseThreadConnection(); // the settings are read when a connection opens
        const std::string label =
            std::string(c.sync ? c.sync : "<unset>") + " / " + (c.timeout ? c.timeout : "<unset>");
        EXPECT_EQ(c.level, pragmaOfThreadConnection("synchronous")) << label;
        EXPECT_EQ(c.timeoutMs, pragmaOfThreadConnection("busy_timeout")) << label;
    }
    zqCloseThreadConnection();
}

TEST_F(ConnectionSettingsTest, WaitForAnotherWritersLockRunsOutWithTheBusyCodeAndWritesNothing)
{
    ScopedTestSettings settings;
    settings.set(kZqDbBusyTimeoutSetting, "20");
    zqCloseThreadConnection();

    // Another connection holds the write lock with a write of its own pending.
    sqlite3* holder = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db->path().c_str(), &holder));
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(holder, "BEGIN IMMEDIATE; INSERT INTO Log VALUES ('holder')", nullptr, nullptr, nullptr));

    DBtran tran(false);
    int code = tran.startTran();
    EXPECT_EQ(SQLITE_BUSY, code);
    EXPECT_STREQ("database is locked", tran.getErrorStr(code));
    EXPECT_FALSE(tran.isStarted());

    ItemTable item;
    item.getDataPtr()->setNote("waited");
    code = item.rowInsert(true);
    EXPECT_EQ(SQLITE_BUSY, code);
    EXPECT_STREQ("database is locked", item.getErrorStr(code));

    CounterTable counter;
    ASSERT_EQ(0, counter.setWhere("id = %d", 1));
    code = counter.rowUpdate("value = %d", 5);
    EXPECT_EQ(SQLITE_BUSY, code);
    EXPECT_STREQ("database is locked", counter.getErrorStr(code));
    EXPECT_EQ(0, getOneRow(&counter, false, -1, 0)) << "reads do not wait for the writer";
    EXPECT_EQ(0, counter.getDataPtr()->value);

    ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr));
    sqlite3_close(holder);
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Item"));
    EXPECT_EQ(0, db->queryInt("SELECT value FROM Counter WHERE id = 1"));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Log"));

    // With the lock gone the same connection writes again.
    EXPECT_EQ(0, item.rowInsert(true));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM Item"));
    zqCloseThreadConnection();
}

} // namespace
