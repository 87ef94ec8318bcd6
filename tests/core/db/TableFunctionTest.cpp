// Routines written in C++ and called from SQL bodies: the in-list function
// every list procedure takes its media agent names apart with, and table
// functions of the test's own run the way a procedure marked native runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "db/ZqTableFunction.h"
#include "support/ZqTestDb.h"

namespace {

// zq_test_count(minId): one row per Item with id >= minId, read through the
// connection the calling statement runs on, plus a last row with the count.
int countItems(zqdb::BackendConn& conn, const std::vector<zqdb::Param>& args, std::vector<zqdb::TableRow>& rows,
               std::string& error)
{
    // The statement object is owned here, so it is released on every return path, including the
    // early error return.
    std::unique_ptr<zqdb::BackendStmt> st;
    // Preparing on the caller's connection, not a connection of its own, is what lets the
    // in-transaction case below see a row its transaction has not committed yet.
    int rc = conn.prepare("SELECT id, note FROM Item WHERE id >= ?1 ORDER BY id", st);
    if (rc == 0)
        rc = zqdb::bindParams(*st, args);
    // The loop is skipped when prepare or bind failed. Otherwise it ends on done, or on any step
    // result that is not a row.
    while (rc == 0) {
        int step = st->step();
        if (step == zqdb::kStepDone)
            break;
        // Any step result other than row or done becomes the routine's error code.
        if (step != zqdb::kStepRow) {
            rc = step;
            break;
        }
        std::size_t n = 0;
        // A NULL note gives a null pointer, which becomes empty text. Otherwise the text is built
        // from the pointer and the returned length.
        const char* note = st->columnText(1, &n);
        rows.push_back({zqdb::Param::integer(st->columnInt64(0)), zqdb::Param::text(note ? std::string(note, n) : "")});
    }
    // On failure the rows pushed so far stay in the vector, and the connection's error text is
    // passed back with the code.
    if (rc != 0) {
        error = conn.errorText();
        return rc;
    }
    // rows.size() is read before the push, so it counts only the data rows. For example, minId 2
    // over ids 1..3 yields (2,b), (3,c), then (2,"count").
    rows.push_back({zqdb::Param::integer(static_cast<long long>(rows.size())), zqdb::Param::text("count")});
    return 0;
}

// Pushes a row and then fails. The test below expects the caller to get no rows and an error text
// that carries this function's name.
int refuse(zqdb::BackendConn&, const std::vector<zqdb::Param>&, std::vector<zqdb::TableRow>& rows, std::string& error)
{
    rows.push_back({zqdb::Param::integer(1), zqdb::Param::text("never seen")});
    error = "refused on purpose";
    return 20004;
}

// The registrars run during static initialisation, before any test. The fields are name, result
// columns, argument names and body, and kCount.added is checked later.
const zqdb::TableFunctionRegistrar kCount({"zq_test_count", {"num", "text"}, {"minId"}, &countItems});
// It takes no arguments, so SQL calls it as zq_test_refuse().
const zqdb::TableFunctionRegistrar kRefuse({"zq_test_refuse", {"num", "text"}, {}, &refuse});

class TableFunctionTest : public ZqDbTest {
protected:
    // The Item, Counter and Log tables are created in every test database of this fixture.
    std::string extraSql() override { return kItemDdl; }

    // Runs procedure name with (num, text); rows as "num:text", or the error.
    std::vector<std::string> run(const char* name, int num, const char* text, std::string* error = nullptr)
    {
        PairProc proc(name);
        proc.setValues(num, text);
        std::vector<std::string> got;
        int counter = 0, code;
        // getNextRow gives 0 for each row and 100 at a clean end, as the check below expects. Any
        // other value is an error code.
        while ((code = getNextRow(&proc, &counter, -1, 0)) == 0)
            got.push_back(std::to_string(proc.getDataPtr()->num) + ":" + proc.getDataPtr()->text);
        if (error)
            *error = code == 100 ? "" : proc.getErrorStr(code);
        else
            EXPECT_EQ(100, code) << name << " " << text << ": " << proc.getErrorStr(code);
        return got;
    }
};

using Rows = std::vector<std::string>;

TEST_F(TableFunctionTest, InListTakesQuotedNamesAndNumbersApart)
{
    // num: 1 for a number, 0 for a text.
    db->installRoutine("Split", "SELECT typeof(value) = 'integer' AS num, value AS text FROM zq_inlist(?2)");
    struct Case {
        const char* list;
        Rows rows;
    } cases[] = {
        {"('ma1','ma2')", {"0:ma1", "0:ma2"}},
        {" ( 'a' , N'b' ,n'c' ) ", {"0:a", "0:b", "0:c"}},
        {"('O''Brien','it''s ''x''')", {"0:O'Brien", "0:it's 'x'"}},
        {"('a,b', ')', '')", {"0:a,b", "0:)", "0:"}},
        {"(1, -2, +3)", {"1:1", "1:-2", "1:3"}},
        {"'bare'", {"0:bare"}},
        {"('x') ", {"0:x"}},
        {"()", {}},
        {" ( ) ", {}},
        {"", {}},
        {"   ", {}},
    };
    // Each list is passed as the text input (?2). The num input is unused by the Split body.
    for (const Case& c : cases)
        EXPECT_EQ(c.rows, run("Split", 0, c.list)) << c.list;
}

TEST_F(TableFunctionTest, MalformedInListIsAnErrorAndNeverSql)
{
    // The one seeded row lets the final count show that none of the malformed lists ran as SQL.
    db->exec("INSERT INTO Item(id, note) VALUES (1, 'a')");
    db->installRoutine("Split", "SELECT 0 AS num, value AS text FROM zq_inlist(?2)");
    const char* bad[] = {
        "('a'); DROP TABLE Item; --",
        "('a') OR 1=1",
        "('a'",
        "('a',)",
        "(,'a')",
        "('a' 'b')",
        "(a)",
        "('unterminated)",
        "(1.5)",
        "(99999999999999999999)",
        "(')",
        "((('a')))",
    };
    for (const char* list : bad) {
        std::string error;
        // Every malformed list must yield no rows and an error naming the byte offset, never a
        // partial result.
        EXPECT_EQ(Rows {}, run("Split", 0, list, &error)) << list;
        EXPECT_NE(std::string::npos, error.find("malformed in-list text at byte")) << list << ": " << error;
    }
    // The count is still 1, so the DROP TABLE and OR 1=1 texts were only parsed as list text,
    // never executed.
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM Item"));
}

TEST_F(TableFunctionTest, InListFiltersAJoinWhateverOrderThePlannerPicks)
{
    // The NOCASE index gives the planner an indexed path for the name match. 'MA2' still matches
    // 'ma2' because the comparison is case-insensitive.
    db->exec("INSERT INTO Item(id, name, note) VALUES (1, 'ma1', 'one'), (2, 'MA2', 'two'), (3, 'ma3', 'three');"
             "CREATE INDEX ix_item_name ON Item(name COLLATE NOCASE)");
    // An empty ?2 selects every row. "()" is not empty text, so it goes through zq_inlist and
    // selects none.
    db->installRoutine("Pick",
                       "SELECT i.id AS num, i.note AS text FROM Item i "
                       "WHERE ?2 = '' OR i.name COLLATE NOCASE IN (SELECT value FROM zq_inlist(?2)) ORDER BY i.id");
    // Here the in-list is the driving side of a join rather than an IN subquery, covering the
    // other join order.
    db->installRoutine("Join",
                       "SELECT i.id AS num, i.note AS text FROM zq_inlist(?2) l "
                       "JOIN Item i ON i.name = l.value COLLATE NOCASE ORDER BY i.id");
    EXPECT_EQ((Rows {"1:one", "2:two"}), run("Pick", 0, "('ma1','ma2','nobody')"));
    EXPECT_EQ((Rows {"1:one", "2:two", "3:three"}), run("Pick", 0, ""));
    EXPECT_EQ(Rows {}, run("Pick", 0, "()"));
    // 'MA1' matches 'ma1' under NOCASE, and ORDER BY id puts it first even though the list names
    // it second.
    EXPECT_EQ((Rows {"1:one", "3:three"}), run("Join", 0, "('ma3','MA1')"));
}

TEST_F(TableFunctionTest, NativeRoutineReadsThroughItsCallersConnectionAndTransaction)
{
    db->exec("INSERT INTO Item(id, note) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    // The body a procedure marked native gets from the generator.
    db->installRoutine("Counted", "SELECT \"num\", \"text\" FROM zq_test_count(?1)");
    // minId 2 over ids 1..3 yields b and c, and the count row then says 2.
    EXPECT_EQ((Rows {"2:b", "3:c", "2:count"}), run("Counted", 2, ""));

    // Inside a transaction it sees what the transaction wrote.
    DBtran tran(true);
    ItemTable item(&tran);
    // name is a fixed 8-byte array, so "d" fits with its terminator.
    std::strcpy(item.getDataPtr()->name, "d");
    item.getDataPtr()->setNote("d");
    ASSERT_EQ(0, item.rowInsert(true));
    // The procedure is joined to tran, so the native routine reads on that transaction's
    // connection.
    PairProc proc("Counted", &tran);
    proc.setValues(3, "");
    std::vector<std::string> got;
    int counter = 0, code;
    while ((code = getNextRow(&proc, &counter, -1, 0)) == 0)
        got.push_back(std::to_string(proc.getDataPtr()->num) + ":" + proc.getDataPtr()->text);
    EXPECT_EQ(100, code);
    // The uncommitted insert got id 4. minId 3 then gives rows 3 and 4, so the count row says 2.
    EXPECT_EQ((Rows {"3:c", "4:d", "2:count"}), got);
    // The rollback discards row d, so nothing of this test stays in the file.
    EXPECT_EQ(0, tran.rollbackTran());
}

TEST_F(TableFunctionTest, NativeRoutineFailureFailsTheCallWithItsText)
{
    db->installRoutine("Refused", "SELECT num, text FROM zq_test_refuse()");
    std::string error;
    EXPECT_EQ(Rows {}, run("Refused", 0, "", &error));
    // The error text is the function name, a colon, and the text the routine set.
    EXPECT_NE(std::string::npos, error.find("zq_test_refuse: refused on purpose")) << error;
}

TEST_F(TableFunctionTest, RegistryRefusesIncompleteOrRepeatedFunctions)
{
    auto body = &refuse;
    std::vector<std::string> many;
    // The names x0 to x30 make 31 arguments, which registration is expected to refuse.
    for (int i = 0; i <= 30; ++i)
        many.push_back("x" + std::to_string(i));
    struct Case {
        const char* what;
        zqdb::TableFunction fn;
    } cases[] = {
        {"taken name (any case)", {"ZQ_INLIST", {"value"}, {"list"}, body}},
        {"no columns", {"zq_test_nocols", {}, {}, body}},
        {"no body", {"zq_test_nobody", {"a"}, {}, nullptr}},
        {"column repeated as argument", {"zq_test_clash", {"a"}, {"A"}, body}},
        {"empty column name", {"zq_test_empty", {""}, {}, body}},
        {"too many arguments", {"zq_test_many", {"a"}, many, body}},
    };
    for (Case& c : cases)
        EXPECT_FALSE(zqdb::registerTableFunction(c.fn)) << c.what;
    // The static registration of zq_test_count succeeded even though the repeated and incomplete
    // entries above were refused.
    EXPECT_TRUE(kCount.added);
    // Lookup also ignores case: a mixed-case spelling finds the built-in in-list function.
    EXPECT_NE(nullptr, zqdb::findTableFunction("Zq_InList"));
}

} // namespace
