// A procedure or cursor call is one unit: a call that may write runs under a
// unit of its own (a savepoint inside the caller's transaction, else a
// transaction begun IMMEDIATE), so a failure anywhere inside it leaves
// nothing of it, wherever it runs; the fault hook reaches the statements of
// routines; a call that only reads takes no lock of its own; a write that
// finds the database busy fails with the busy code after its wait, said once
// in the log.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "db/ZqReadScope.h"
#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

namespace {

// zq_test_log_rows(count, failAt): adds Log rows "r1".."r<count>", one
// statement each; at row failAt (when > 0) it stops with an error, after the
// rows before it were written. One row: the count written.
int logRows(zqdb::BackendConn& conn, const std::vector<zqdb::Param>& args, std::vector<zqdb::TableRow>& rows,
            std::string& error)
{
    const long long count = args[0].i;
    const long long failAt = args[1].i;
    for (long long i = 1; i <= count; ++i) {
        if (i == failAt) {
            error = "stopped at row " + std::to_string(i);
            return SQLITE_CONSTRAINT;
        }
        const int rc = zqdb::runRoutineStatement(conn, "INSERT INTO Log(msg) VALUES (?1)",
                                                 {zqdb::Param::text("r" + std::to_string(i))}, error);
        if (rc != 0)
            return rc;
    }
    rows.push_back({zqdb::Param::integer(count), zqdb::Param::text("written")});
    return 0;
}

// zq_test_sneaky(): registered as reading, yet tries to write.
int sneaky(zqdb::BackendConn& conn, const std::vector<zqdb::Param>&, std::vector<zqdb::TableRow>& rows,
           std::string& error)
{
    const int rc = zqdb::runRoutineStatement(conn, "INSERT INTO Log(msg) VALUES ('sneaked')", {}, error);
    if (rc != 0)
        return rc;
    rows.push_back({zqdb::Param::integer(1), zqdb::Param::text("wrote")});
    return 0;
}

const zqdb::TableFunctionRegistrar
    kLogRows({"zq_test_log_rows", {"num", "text"}, {"count", "failAt"}, &logRows, zqdb::RoutineAccess::Writes});
const zqdb::TableFunctionRegistrar kSneaky({"zq_test_sneaky", {"num", "text"}, {}, &sneaky});

// A connection of another user of the database, with a busy timeout of 0.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path)
    {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &m_db));
        sqlite3_busy_timeout(m_db, 0);
    }
    ~OtherConnection() { sqlite3_close(m_db); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    int exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    // Whether it can take the write lock now (and write a row) without waiting.
    bool canWrite()
    {
        const bool ok = exec("BEGIN IMMEDIATE") == SQLITE_OK;
        if (ok)
            exec("ROLLBACK");
        return ok;
    }
    long long count(const char* table)
    {
        sqlite3_stmt* st = nullptr;
        long long n = -1;
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }

private:
    sqlite3* m_db = nullptr;
};

class CallUnitTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }

    // Runs procedure name to its end; 0, or the failing code with its text.
    int call(const char* name, int num, DBtran* tran = nullptr, std::string* text = nullptr, int* rows = nullptr)
    {
        PairProc proc(name, tran);
        proc.setValues(num, "");
        int counter = 0;
        int code;
        while ((code = getNextRow(&proc, &counter, -1, 0)) == 0) { }
        if (rows)
            *rows = counter;
        if (text)
            *text = code == 100 ? "" : proc.getErrorStr(code);
        return code == 100 ? 0 : code;
    }
};

// Bodies that write before they fail, and the same bodies that succeed.
struct WritingBody {
    const char* what;
    const char* body; // ?1 is the call's number: 0 fails, 1 succeeds
    int code;         // the failure's code
};

const WritingBody kWritingBodies[] = {
    {"SQL statements, the third refused",
     "INSERT INTO Log(msg) VALUES ('a'); INSERT INTO Log(msg) VALUES ('b');"
     "INSERT INTO Counter(id, value) VALUES (1 + ?1, 0); SELECT 1 AS num, 'x' AS text",
     SQLITE_CONSTRAINT_PRIMARYKEY},
    {"a C++ routine stopping at its third row", "SELECT num, text FROM zq_test_log_rows(3, 3 + ?1)", SQLITE_CONSTRAINT},
    {"a result value that does not fit its field, after the writes",
     "INSERT INTO Log(msg) VALUES ('a'); SELECT CASE WHEN ?1 = 1 THEN 1 ELSE 5000000000 END AS num, 'x' AS text",
     ZQDB_ERR_OUT_OF_RANGE},
    {"a body whose last statement writes and returns its rows",
     "INSERT INTO Log(msg) VALUES ('a'); INSERT INTO Counter(id, value) VALUES (1 + ?1, 0) "
     "RETURNING id AS num, 'added' AS text",
     SQLITE_CONSTRAINT_PRIMARYKEY},
};

TEST_F(CallUnitTest, AFailedWritingCallLeavesNothingWhereverItRuns)
{
    enum Where { Alone, InCallersTransaction, InReadScope };
    for (const WritingBody& b : kWritingBodies) {
        for (Where where : {Alone, InCallersTransaction, InReadScope}) {
            SCOPED_TRACE(std::string(b.what) +
                         (where == Alone                      ? ", alone"
                              : where == InCallersTransaction ? ", in the caller's transaction"
                                                              : ", in a read scope"));
            db->exec("DELETE FROM Log; DELETE FROM Counter WHERE id <> 1");
            db->installRoutine("Writer", b.body);
            std::string text;
            if (where == InCallersTransaction) {
                DBtran tran(true);
                ItemTable item(&tran);
                item.getDataPtr()->setNote("caller's own");
                ASSERT_EQ(0, item.rowInsert(true));
                EXPECT_EQ(b.code, call("Writer", 0, &tran, &text));
                EXPECT_FALSE(text.empty());
                // The caller's transaction goes on: its own row and a later
                // call are kept, the failed call's rows are not.
                EXPECT_EQ(0, call("Writer", 1, &tran));
                EXPECT_EQ(0, tran.commitTran());
                EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM Item WHERE note = 'caller''s own'"));
                db->exec("DELETE FROM Item");
                EXPECT_GT(db->queryInt("SELECT COUNT(*) FROM Log"), 0) << "the second call's rows";
                continue;
            }
            std::unique_ptr<ZqReadScope> scope(where == InReadScope ? new ZqReadScope(nullptr) : nullptr);
            EXPECT_EQ(b.code, call("Writer", 0, nullptr, &text));
            EXPECT_FALSE(text.empty());
            EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Log"));
            EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM Counter"));
            // The same call succeeding commits at once, also inside a read
            // scope: another connection sees it before the scope ends.
            EXPECT_EQ(0, call("Writer", 1));
            OtherConnection other(db->path());
            EXPECT_GT(other.count("Log"), 0);
        }
    }
}

TEST_F(CallUnitTest, TheFaultHookReachesTheStatementsOfRoutines)
{
    db->installRoutine("Writer", "SELECT num, text FROM zq_test_log_rows(3, 0)");
    zqArmFault("INSERT INTO Log", 2, SQLITE_IOERR, "disk gone (injected)");
    std::string text;
    EXPECT_EQ(SQLITE_IOERR, call("Writer", 0, nullptr, &text));
    EXPECT_NE(std::string::npos, text.find("disk gone (injected)")) << text;
    std::string statement;
    ASSERT_TRUE(zqDbFaultFired(&statement));
    EXPECT_EQ("INSERT INTO Log(msg) VALUES (?1)", statement);
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Log")) << "the first row went with the call";

    zqDbClearFaults();
    int rows = 0;
    EXPECT_EQ(0, call("Writer", 0, nullptr, nullptr, &rows));
    EXPECT_EQ(1, rows);
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM Log"));
}

TEST_F(CallUnitTest, ARoutineRegisteredAsReadingIsRefusedAWrite)
{
    db->installRoutine("Sneaky", "SELECT num, text FROM zq_test_sneaky()");
    std::string text;
    EXPECT_NE(0, call("Sneaky", 0, nullptr, &text));
    EXPECT_NE(std::string::npos, text.find("zq_test_sneaky is registered as a routine that reads")) << text;
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Log"));
}

TEST_F(CallUnitTest, AReadingCallTakesNoLockAndAWritingCallNoneAfterItsRows)
{
    db->exec("INSERT INTO Item(id, note) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    OtherConnection other(db->path());
    {
        db->installRoutine("Reader", "SELECT id AS num, note AS text FROM Item ORDER BY id");
        PairProc proc("Reader");
        proc.setValues(0, "");
        int counter = 0;
        ASSERT_EQ(0, getNextRow(&proc, &counter, -1, 0));
        EXPECT_TRUE(other.canWrite()) << "a reading call holds no write lock while its rows are read";
        EXPECT_EQ(0, getNextRow(&proc, &counter, -1, 0));
    }
    {
        db->installRoutine("Writer", "INSERT INTO Log(msg) VALUES ('w'); SELECT id AS num, note AS text FROM Item");
        PairProc proc("Writer");
        proc.setValues(0, "");
        int counter = 0;
        ASSERT_EQ(0, getNextRow(&proc, &counter, -1, 0));
        EXPECT_TRUE(other.canWrite()) << "a writing call's unit ends before its first row is handed out";
        EXPECT_EQ(1, other.count("Log"));
        int code;
        while ((code = getNextRow(&proc, &counter, -1, 0)) == 0) { }
        EXPECT_EQ(100, code);
        EXPECT_EQ(3, counter);
    }
}

TEST_F(CallUnitTest, AWritingCallOnABusyDatabaseFailsWithTheBusyCodeAfterItsWaitSaidOnce)
{
    ScopedTestSettings settings;
    settings.set(kZqDbBusyTimeoutSetting, "150");
    zqCloseThreadConnection();
    db->installRoutine("Writer", "SELECT num, text FROM zq_test_log_rows(2, 0)");

    OtherConnection holder(db->path());
    ASSERT_EQ(SQLITE_OK, holder.exec("BEGIN IMMEDIATE; INSERT INTO Item(note) VALUES ('holder')"));
    RecordingLogSink log;
    std::string text;
    EXPECT_EQ(SQLITE_BUSY, call("Writer", 0, nullptr, &text));
    EXPECT_EQ("database is locked", text);
    int busyLines = 0;
    for (const RecordedLogLine& line : log.lines())
        if (line.text.find("database busy") != std::string::npos) {
            ++busyLines;
            EXPECT_NE(std::string::npos, line.text.find("Writer")) << line.text;
            EXPECT_NE(std::string::npos, line.text.find("busy timeout 150 ms")) << line.text;
        }
    EXPECT_EQ(1, busyLines);
    ASSERT_EQ(SQLITE_OK, holder.exec("ROLLBACK"));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Log"));
    EXPECT_EQ(0, call("Writer", 0)) << "with the lock gone the call writes";
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM Log"));
}

TEST_F(CallUnitTest, AWritingCursorIsOneUnitToo)
{
    class LogCursor : public ItemCursor {
    public:
        LogCursor() { setCursorQuery("SELECT num, text FROM zq_test_log_rows(3, ?1)"); }
    };
    LogCursor cursor;
    cursor.setValues(2, "");
    int counter = 0;
    EXPECT_EQ(SQLITE_CONSTRAINT, getNextRow(&cursor, &counter, -1, 0));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM Log"));
    cursor.setValues(0, "");
    EXPECT_EQ(0, getNextRow(&cursor, &counter, -1, 0));
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM Log"));
}

} // namespace
