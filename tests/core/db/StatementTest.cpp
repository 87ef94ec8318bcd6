// Statements over a real SQLite file: reads, writes, bound conditions, the
// row fill, routine bodies, cursors, T-SQL conditions and the fault hook.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Db/Tbl/MMHost.h"
#include "Db/Tbl/MMMountPath.h"
#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqTestDb.h"

namespace {

class StatementTest : public ZqDbTest {
protected:
    // The Item table DDL is added to the fixture's database. Every test below reads or writes
    // Item, and some also use a Log table that is queried without being created here.
    std::string extraSql() override { return kItemDdl; }

    // Inserts a row and returns its generated id (or -code).
    int addItem(const char* name, const char* note, long long big = 0)
    {
        // A fresh ItemTable per call, so each insert starts from its own row buffer and no earlier
        // condition applies.
        ItemTable item;
        Item_t* row = item.getDataPtr();
        // Copies at most sizeof name - 1 bytes, so the last byte of the buffer is never written by
        // this copy.
        std::strncpy(row->name, name, sizeof row->name - 1);
        row->setNote(note);
        row->big = big;
        // Passing true asks rowInsert to write the generated key back into row->id. The tests see
        // ids 1, 2, 3 for the first three inserts.
        int code = item.rowInsert(true);
        // A failure is returned negated, so it cannot be mistaken for an id. For example, an
        // injected code 779 comes back as -779.
        return code == 0 ? row->id : -code;
    }

    // The notes of the rows matching a condition, in id order.
    template <typename... Args> std::vector<std::string> notesWhere(const char* fmt, Args... args)
    {
        ItemTable item;
        // setWhere takes a printf-style format with its arguments. Its return code is checked here
        // because a refused condition makes every later read fail.
        EXPECT_EQ(0, item.setWhere(fmt, args...)) << fmt;
        std::vector<std::string> out;
        int counter = 0;
        int code;
        // getNextRow returns 0 for each row and 100 once no row is left. Any other code ends the
        // loop and fails the expectation below.
        while ((code = getNextRow(&item, &counter, -1, 0)) == 0)
            out.push_back(item.getDataPtr()->note ? item.getDataPtr()->note : "<null>");
        EXPECT_EQ(100, code) << fmt << ": " << item.getErrorStr(code);
        // counter is advanced by getNextRow once per row read, so it must equal the number of
        // notes collected.
        EXPECT_EQ(static_cast<int>(out.size()), counter);
        return out;
    }
};

using Notes = std::vector<std::string>;

TEST_F(StatementTest, InsertWritesGeneratedKeyBackAndReadsFollowConditionAndOrder)
{
    EXPECT_EQ(1, addItem("a", "one", 10));
    EXPECT_EQ(2, addItem("b", "two", 20));
    EXPECT_EQ(3, addItem("c", "three", 30));

    // Ids are generated from 1 upward. Rows come back in id order, and an empty condition selects
    // every row.
    EXPECT_EQ((Notes {"two", "three"}), notesWhere("id > %d", 1));
    EXPECT_EQ((Notes {"one", "two", "three"}), notesWhere(""));

    ItemTable item;
    item.setWhere("big = %lld", 20LL);
    // getOneRow fills the row buffer with the first match. It returns 100 when nothing matches, as
    // the big = 99 case shows.
    ASSERT_EQ(0, getOneRow(&item, false, -1, 0));
    EXPECT_EQ(2, item.getDataPtr()->id);
    EXPECT_STREQ("b", item.getDataPtr()->name);
    item.setWhere("big = %lld", 99LL);
    EXPECT_EQ(100, getOneRow(&item, false, -1, 0));
}

TEST_F(StatementTest, UpdateDeleteAndCount)
{
    addItem("a", "one", 1);
    addItem("b", "two", 1);
    addItem("c", "three", 2);

    ItemTable item;
    ASSERT_EQ(0, item.setWhere("big = %d", 1));
    int error = -1;
    // With true, only rows matching the condition are counted (two rows have big = 1). With false,
    // the whole table is counted (three rows). error receives the database code.
    EXPECT_EQ(2, item.getRowsInTable(error, true));
    EXPECT_EQ(0, error);
    EXPECT_EQ(3, item.getRowsInTable(error, false));
    // rowUpdate takes a SET clause in the same printf form and applies it to the rows selected by
    // the current condition.
    ASSERT_EQ(0, item.rowUpdate("big = %d, note = '%s'", 5, "changed"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM Item WHERE big = 5 AND note = 'changed'"));
    ASSERT_EQ(0, item.setWhere("id = %d", 3));
    ASSERT_EQ(0, item.rowDelete());
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM Item"));
    // The condition is still id = 3, and that row was just deleted, so the one-argument overload
    // counts 0.
    EXPECT_EQ(0, item.getRowsInTable(true));

    // Arms a failure of the first statement whose text contains "SELECT COUNT(*)". The count then
    // returns a negative value and hands the code, 11, to error.
    zqArmFault("SELECT COUNT(*)", 1, 11, "malformed (injected)");
    EXPECT_LT(item.getRowsInTable(error, true), 0);
    EXPECT_EQ(11, error);
}

TEST_F(StatementTest, ChangedRowCountIsThatOfTheLastUpdateOrDelete)
{
    addItem("a", "one", 1);
    addItem("b", "two", 1);
    addItem("c", "three", 2);

    struct Case {
        const char* what;
        int big;           // condition: big = this
        bool remove;       // rowDelete, else rowUpdate
        const char* fault; // armed before the statement, or null
        long long changed;
    };
    // The cases run in order on one table and one ItemTable, so each sees the rows the earlier
    // ones left. For instance, "delete of no row" finds nothing because "delete of one row"
    // already removed the only row with big = 2.
    const Case cases[] = {
        {"update of two rows", 1, false, nullptr, 2}, {"failed update", 1, false, "UPDATE", 0},
        {"update of no row", 9, false, nullptr, 0},   {"delete of one row", 2, true, nullptr, 1},
        {"failed delete", 1, true, "DELETE", 0},      {"delete of no row", 2, true, nullptr, 0},
    };
    ItemTable item;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, item.setWhere("big = %d", c.big));
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 5, "database is locked");
        const int rc = c.remove ? item.rowDelete() : item.rowUpdate("note = '%s'", "seen");
        // Code 5 is injected on the statement's text; otherwise the statement must succeed.
        EXPECT_EQ(c.fault != nullptr ? 5 : 0, rc);
        // A failed statement reports 0 changed rows, not the 2 left by the earlier update. So the
        // count belongs to the last statement only.
        EXPECT_EQ(c.changed, item.getRowsChanged());
    }
}

// Texts that would change the statement if they were printed into it.
const char* const kHostile[] = {
    "O'Brien", "x'; DROP TABLE Item; --", "a -- b", "; DELETE FROM Item", "' OR '1'='1", "N'x''", "100%' --",
};

TEST_F(StatementTest, HostileTextsStayDataInConditionsUpdatesAndInserts)
{
    // The guard row must survive every hostile text, which is checked by the count and lookup at
    // the end.
    addItem("guard", "guard");
    for (const char* text : kHostile) {
        SCOPED_TRACE(text);
        const int id = addItem("h", text);
        ASSERT_GT(id, 0);
        // The same text is used both to store and to match. If it were printed into the statement,
        // quotes like the one in "O'Brien" would break or change the condition.
        EXPECT_EQ((Notes {text}), notesWhere("note = '%s'", text));
        EXPECT_EQ((Notes {text}), notesWhere("note = N'%s' AND id = %d", text, id));

        ItemTable item;
        ASSERT_EQ(0, item.setWhere("id = %d", id));
        // Appending a quote and a 2 makes sure the update also carries a quote, even for texts
        // that had none.
        const std::string changed = std::string(text) + "'2";
        ASSERT_EQ(0, item.rowUpdate("note = N'%s'", changed.c_str()));
        EXPECT_EQ((Notes {changed}), notesWhere("id = %d", id));
    }
    // One guard row plus one row per hostile text (7 + 1 = 8). If "; DELETE FROM Item" or the DROP
    // text had run, this count would differ.
    EXPECT_EQ(1 + static_cast<long long>(sizeof kHostile / sizeof *kHostile),
              db->queryInt("SELECT COUNT(*) FROM Item"));
    EXPECT_EQ((Notes {"guard"}), notesWhere("name = '%s'", "guard"));
}

TEST_F(StatementTest, HostileTextsStayDataInProcedureInputsAndPrintedForms)
{
    // ?1 and ?2 are bound to the two procedure inputs. The body's first statement writes the text
    // to Log, and its last statement supplies the row.
    db->installRoutine("EchoText", "INSERT INTO Log(msg) VALUES (?2); SELECT ?1 + 1 AS num, ?2 AS text");
    for (bool newBase : {true, false}) {
        // b_newDBBase is a static flag that selects between the two execution paths. It affects
        // every statement until it is set back at the end of the loop.
        DBtable::b_newDBBase = newBase;
        for (const char* text : kHostile) {
            SCOPED_TRACE(std::string(newBase ? "new base: " : "old base: ") + text);
            PairProc proc("EchoText");
            proc.setValues(41, text);
            ASSERT_EQ(0, getOneRow(&proc, false, -1, 0)) << proc.getErrorStr(getOneRow(&proc, false, -1, 0));
            EXPECT_EQ(42, proc.getDataPtr()->num);
            EXPECT_STREQ(text, proc.getDataPtr()->text);
            // Only the old path is checked for its printed form, which is the values clause built
            // from the inputs.
            if (!newBase) {
                // The printed values clause doubles every quote of the text.
                std::string expected = "41,'";
                // Example: "O'Brien" gives 41,'O''Brien'. Each single quote is doubled and other
                // bytes are kept as they are.
                for (const char* p = text; *p; ++p)
                    expected += (*p == '\'') ? std::string("''") : std::string(1, *p);
                EXPECT_EQ(expected + "'", proc.getPrintedText());
            }
        }
    }
    // Restores the static flag so later tests run on the new path.
    DBtable::b_newDBBase = true;
    EXPECT_GT(db->queryInt("SELECT COUNT(*) FROM Log"), 0);
    // Item still exists, so the "DROP TABLE Item" text bound as input never ran as SQL.
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Item'"));

    for (const char* text : kHostile) {
        SCOPED_TRACE(text);
        // Each new item has the highest id so far, so it is the only row with id >= its id.
        const int id = addItem("c", text);
        ItemCursor cursor;
        // The cursor's printed text holds the excluded note as a quoted literal, while the lookup
        // itself still returns the hostile note intact.
        cursor.setValues(id, "no such note");
        std::string printed = cursor.getPrintedText();
        EXPECT_NE(std::string::npos, printed.find("note <> 'no such note'"));
        ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0));
        EXPECT_EQ(id, cursor.getDataPtr()->num);
        EXPECT_STREQ(text, cursor.getDataPtr()->text);
        cursor.setValues(id, text); // the note itself is excluded
        // With the row's own note excluded, no row remains for id >= id, so the read ends with
        // 100.
        EXPECT_EQ(100, getOneRow(&cursor, false, -1, 0));
        EXPECT_NE(std::string::npos, std::string(cursor.getPrintedText()).find("id >= " + std::to_string(id)));
    }
}

TEST_F(StatementTest, SizedTextsAreCutOnCharacterBoundaries)
{
    struct Case {
        const char* stored;
        const char* read; // name is char[8]: at most 7 bytes
    } cases[] = {
        {"", ""},
        {"abcdefg", "abcdefg"},
        {"abcdefgh", "abcdefg"},
        {"abcdefghijklmnop", "abcdefg"},
        {"abcde\xC3\xA9", "abcde\xC3\xA9"},               // e-acute ends exactly at 7 bytes
        {"abcdef\xC3\xA9", "abcdef"},                     // it would straddle the cut
        {"abcde\xE2\x82\xAC", "abcde"},                   // a 3-byte euro sign at bytes 6..8
        {"ab\xF0\x9F\x98\x80xyz", "ab\xF0\x9F\x98\x80x"}, // a 4-byte character fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The table is emptied for each case, so the single row read back is the one just
        // inserted.
        db->exec("DELETE FROM Item");
        db->exec(std::string("INSERT INTO Item(name) VALUES ('") + c.stored + "')");
        ItemTable item;
        // Filling name with 'Z' first means a missing terminator or stale bytes would show up in
        // the string compare.
        std::memset(item.getDataPtr()->name, 'Z', sizeof item.getDataPtr()->name);
        ASSERT_EQ(0, getOneRow(&item, false, -1, 0));
        // Example: "abcdef" plus the two-byte e-acute is 8 bytes. The character would take bytes 7
        // and 8, so only the first 6 bytes are kept, and no sequence is split.
        EXPECT_STREQ(c.read, item.getDataPtr()->name);
    }
}

TEST_F(StatementTest, HeapTextsAreFreshCopiesAndNullsAreEmpty)
{
    // 5000000000 does not fit in 32 bits, so big must be read as a 64-bit value.
    db->exec("INSERT INTO Item(id, big, name, note, whenAt) VALUES (1, 5000000000, 'n', 'first note', "
             "'2024-02-29 13:45:30.123')");
    db->exec("INSERT INTO Item(id, big, name, note, whenAt) VALUES (2, NULL, NULL, NULL, NULL)");
    db->exec("INSERT INTO Item(id, big, name, note, whenAt) VALUES (3, 3, 'x', '', NULL)");

    ItemTable item;
    Item_t* row = item.getDataPtr();
    int counter = 0;
    ASSERT_EQ(0, getNextRow(&item, &counter, -1, 0));
    EXPECT_EQ(5000000000LL, row->big);
    ASSERT_NE(nullptr, row->note);
    EXPECT_STREQ("first note", row->note);
    EXPECT_EQ(2024, row->whenAt.year);
    EXPECT_EQ(2, row->whenAt.month);
    EXPECT_EQ(29, row->whenAt.day);
    EXPECT_EQ(13, row->whenAt.hour);
    EXPECT_EQ(45, row->whenAt.minute);
    EXPECT_EQ(30, row->whenAt.second);
    // The .123 seconds of the stored text is kept as a fraction in nanoseconds, 123000000.
    EXPECT_EQ(123000000u, row->whenAt.fraction);
    const char* firstNote = row->note;

    ASSERT_EQ(0, getNextRow(&item, &counter, -1, 0)); // the first note is freed here (ASan checks)
    // A NULL column clears what the previous row left. The note becomes null, numbers become 0,
    // the sized name becomes empty, and the timestamp becomes all zeros.
    EXPECT_EQ(nullptr, row->note);
    EXPECT_EQ(0, row->big);
    EXPECT_STREQ("", row->name);
    EXPECT_EQ(0, row->whenAt.year);
    EXPECT_EQ(0u, row->whenAt.fraction);
    (void)firstNote;

    ASSERT_EQ(0, getNextRow(&item, &counter, -1, 0));
    ASSERT_NE(nullptr, row->note);
    // An empty stored note is an allocated empty string, unlike the NULL of row 2.
    EXPECT_STREQ("", row->note);
    EXPECT_EQ(100, getNextRow(&item, &counter, -1, 0));
    // counter counts the three rows read, not the call that returned 100.
    EXPECT_EQ(3, counter);
}

TEST_F(StatementTest, TimestampsRoundTrip)
{
    ItemTable item;
    Item_t* row = item.getDataPtr();
    row->whenAt.year = 1999;
    row->whenAt.month = 12;
    row->whenAt.day = 31;
    row->whenAt.hour = 23;
    row->whenAt.minute = 59;
    row->whenAt.second = 58;
    // The fraction is in nanoseconds: 7000000 is 7 ms, written as .007 in the stored text.
    row->whenAt.fraction = 7000000;
    ASSERT_EQ(0, item.rowInsert(true));
    EXPECT_EQ("1999-12-31 23:59:58.007", db->queryText("SELECT whenAt FROM Item"));
    // Clearing the timestamp first makes sure the values checked below come from the database, not
    // from the insert buffer.
    row->whenAt.clear();
    ASSERT_EQ(0, getOneRow(&item, false, -1, 0));
    EXPECT_EQ(1999, row->whenAt.year);
    EXPECT_EQ(58, row->whenAt.second);
    EXPECT_EQ(7000000u, row->whenAt.fraction);
}

TEST_F(StatementTest, ProcedureBodyReturnsRowsOfItsLastStatementForBoundInputs)
{
    db->exec("INSERT INTO Item(id, note) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    db->installRoutine("ListItems",
                       "INSERT INTO Log(msg) VALUES ('called ' || ?2);\n"
                       "SELECT id AS num, note AS text FROM Item WHERE id >= ?1 ORDER BY id;");
    // Both execution paths must return only the rows of the body's last statement, here ids 2 and
    // 3 because ?1 is 2.
    for (bool newBase : {true, false}) {
        DBtable::b_newDBBase = newBase;
        PairProc proc("ListItems");
        proc.setValues(2, "x");
        std::vector<std::string> got;
        int counter = 0, code;
        while ((code = getNextRow(&proc, &counter, -1, 0)) == 0)
            got.push_back(std::to_string(proc.getDataPtr()->num) + proc.getDataPtr()->text);
        EXPECT_EQ(100, code);
        EXPECT_EQ((Notes {"2b", "3c"}), got);
    }
    DBtable::b_newDBBase = true;
    // Each path ran the body's INSERT once, so there are two Log rows.
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM Log WHERE msg = 'called x'"));

    // Only exactly the stored name runs.
    PairProc other("listitems");
    other.setValues(1, "x");
    int code = getOneRow(&other, false, -1, 0);
    // Procedure lookup matches the stored name exactly, so a lowercase spelling is a missing
    // procedure, and the error text names it.
    EXPECT_EQ(ZQDB_ERR_NO_PROCEDURE, code);
    EXPECT_NE(nullptr, std::strstr(other.getErrorStr(code), "listitems"));

    db->installRoutine("Empty", "-- nothing here\n");
    PairProc empty("Empty");
    empty.setValues(1, "x");
    // A body with only a comment runs nothing and gives no row (100) rather than an error.
    EXPECT_EQ(100, getOneRow(&empty, false, -1, 0));
}

TEST_F(StatementTest, TypedInputsAreOwnedByTheStatement)
{
    // A static local lets the local struct's destructor count without capturing anything.
    static int destroyed = 0;
    struct CountedInt : ZQDBInt {
        explicit CountedInt(int v) : ZQDBInt(v) { }
        ~CountedInt() override { ++destroyed; }
    };
    db->installRoutine("Echo", "SELECT ?1 AS num, 'x' AS text");
    {
        PairProc proc("Echo");
        proc.BindInput(new CountedInt(1));
        proc.BindInput(new CountedInt(2));
        // ClearBoundInputs destroys the two inputs already bound, which shows the statement owns
        // what BindInput was given.
        proc.ClearBoundInputs();
        EXPECT_EQ(2, destroyed);
        proc.BindInput(new CountedInt(3));
        ASSERT_EQ(0, getOneRow(&proc, false, -1, 0));
        EXPECT_EQ(3, proc.getDataPtr()->num);
    }
    // The third input is destroyed with the statement at the end of the block.
    EXPECT_EQ(3, destroyed);
}

TEST_F(StatementTest, TsqlConditionsRunUnchanged)
{
    db->exec("INSERT INTO Item(id, big, name, note, whenAt) VALUES (1, 10, 'a', 'one', '2000-01-01 00:00:00'),"
             "(2, 20, 'b', NULL, '2999-01-01 00:00:00'), (3, 30, 'c', 'three', NULL)");
    EXPECT_EQ((Notes {"<null>"}), notesWhere("ISNULL(note, 'none') = '%s'", "none"));
    // GETDATE is compared with the stored timestamps. The year-2999 row is later than now, and
    // NULL compares as unknown, so only row 1 matches.
    EXPECT_EQ((Notes {"one"}), notesWhere("whenAt < GETDATE()"));
    EXPECT_EQ((Notes {"one", "three"}), notesWhere("id IN (SELECT id FROM Item WITH(NOLOCK) WHERE note IS NOT NULL)"));
    EXPECT_EQ((Notes {"three"}), notesWhere("id = (SELECT id FROM Item WITH (NOLOCK) WHERE big = %lu)", 30UL));
    EXPECT_EQ((Notes {"one"}), notesWhere("note = N'one'"));
    // An unquoted %s holding a parenthesised list of numbers is accepted, unlike the statement
    // text refused in the next test.
    EXPECT_EQ((Notes {"one", "three"}), notesWhere(" id IN %s ", "(1, 3)"));
    EXPECT_EQ((Notes {"<null>"}), notesWhere("id IN (SELECT DISTINCT id FROM %s J WHERE big=%d)", "Item", 20));
    EXPECT_EQ((Notes {"one", "<null>", "three"}), notesWhere("note LIKE '%%' OR note IS NULL"));
    EXPECT_EQ((Notes {"one"}), notesWhere("note LIKE '%s%%'", "on"));
    // %I64d takes a long long; id = %u with 99 matches nothing, so only big = 30 counts.
    EXPECT_EQ((Notes {"three"}), notesWhere("big = %I64d OR id = %u", 30LL, 99U));
}

TEST_F(StatementTest, PercentSignsOfLiteralsReadAsPrintfGivesThem)
{
    db->exec("INSERT INTO Item(id, note) VALUES (1, '100%'), (2, '100%%'), (3, 'it''s 5%')");
    // As in printf, %% in the format yields one % inside the literal. For example, '100%%%%'
    // becomes '100%%'.
    EXPECT_EQ((Notes {"100%"}), notesWhere("note = '100%%'"));
    EXPECT_EQ((Notes {"100%"}), notesWhere("note = N'100%%'"));
    EXPECT_EQ((Notes {"100%%"}), notesWhere("note = '100%%%%'"));
    EXPECT_EQ((Notes {"it's 5%"}), notesWhere("note = 'it''s 5%%'"));
    EXPECT_EQ((Notes {"it's 5%"}), notesWhere("note = 'it''s %d%%'", 5));
}

TEST_F(StatementTest, UnquotedTextThatIsNotANameOrNumberIsRefused)
{
    db->exec("INSERT INTO Item(id, note) VALUES (1, 'a')");
    ItemTable item;
    // An unquoted %s must be a name or a number. This text is neither, so the condition is
    // refused.
    int code = item.setWhere("id = %s", "1 OR 1=1; DROP TABLE Item");
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, code);
    // The refused condition is not silently dropped: reads, updates and deletes fail.
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, getOneRow(&item, false, -1, 0));
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, item.rowUpdate("note = '%s'", "x"));
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, item.rowDelete());
    // The note is unchanged, so the refused update wrote nothing.
    EXPECT_EQ("a", db->queryText("SELECT note FROM Item"));
    EXPECT_EQ(ZQDB_ERR_BAD_FORMAT, item.setWhere("note = 'open"));
    // %n would write through its argument; it is refused as a bad format.
    int written = 0;
    EXPECT_EQ(ZQDB_ERR_BAD_FORMAT, item.setWhere("id = %n", &written));

    // A name placed for %s is a name: one the table lacks is an error, not
    // the text of the name (which would match every row here).
    ItemTable named;
    // Here "nosuch" becomes a column name, not a literal. Reading the unknown column fails with a
    // code that is neither success nor "no data".
    ASSERT_EQ(0, named.setWhere("%s = '%s'", "nosuch", "nosuch"));
    code = getOneRow(&named, false, -1, 0);
    EXPECT_NE(0, code);
    EXPECT_NE(100, code);
    ASSERT_EQ(0, named.setWhere("%s = '%s'", "note", "a"));
    EXPECT_EQ(0, getOneRow(&named, false, -1, 0));
}

// Every conversion takes its own argument wherever it stands: inside a quoted
// name it makes a plain name, inside a literal it is part of the bound text,
// inside a comment it is refused. A text conversion after it gets its text.
TEST_F(StatementTest, ConversionsInsideQuotedNamesLiteralsAndCommentsTakeTheirOwnArguments)
{
    // Adding Col3 lets "Col%d" with the argument 3 name a real column.
    db->exec("ALTER TABLE Item ADD COLUMN Col3 INTEGER");
    db->exec("INSERT INTO Item(id, big, name, note, Col3) VALUES (1, 10, 'n1', 'one', 10), (2, 20, 'n2', 'two', 20),"
             "(3, 30, 'n3', 'three', 30)");
    struct Case {
        const char* fmt;
        int code;
        Notes notes;
    };
    // Every case gets 3, 30 and "three" in that order. A padded number ("%5d"), a trailing space
    // or an escaped quote inside a quoted name gives a bad argument; an unclosed bracket or a
    // conversion inside a comment gives a bad format.
    const Case cases[] = {
        {"\"Col%d\" = %d AND note = '%s'", 0, {"three"}},
        {"[Col%d] = %d AND note = '%s'", 0, {"three"}},
        {"`Col%d` = %d AND note = '%s'", 0, {"three"}},
        {"\"Col%d\" = %d AND note <> '%s'", 0, {}},
        {"name = 'n%d' AND big = %d AND note = '%s'", 0, {"three"}},
        {"[Col%d ] = %d AND note = '%s'", ZQDB_ERR_BAD_ARGUMENT, {}},
        {"\"%5d\" = %d AND note = '%s'", ZQDB_ERR_BAD_ARGUMENT, {}},
        {"\"Co\"\"l%d\" = %d AND note = '%s'", ZQDB_ERR_BAD_ARGUMENT, {}},
        {"[Col%d = %d AND note = '%s'", ZQDB_ERR_BAD_FORMAT, {}},
        {"-- id %d\nbig = %d AND note = '%s'", ZQDB_ERR_BAD_FORMAT, {}},
        {"/* id %d */ big = %d AND note = '%s'", ZQDB_ERR_BAD_FORMAT, {}},
        // Comments without conversions stay comments, quotes in them included.
        {"id = %d AND big = %d /* it's */ AND note = '%s' -- 100%% it's", 0, {"three"}},
    };
    for (const Case& c : cases) {
        ItemTable item;
        int code = item.setWhere(c.fmt, 3, 30, "three");
        EXPECT_EQ(c.code, code) << c.fmt;
        if (code != 0) {
            // The code of a refused condition is also what the next read returns.
            EXPECT_EQ(c.code, getOneRow(&item, false, -1, 0)) << c.fmt << ": a refused condition never reads";
            continue;
        }
        EXPECT_EQ(c.notes, notesWhere(c.fmt, 3, 30, "three")) << c.fmt;
    }

    // A line comment at the end of a SET clause does not swallow the WHERE after it.
    ItemTable item;
    ASSERT_EQ(0, item.setWhere("id = %d", 1));
    // Only the row with id 1 changes, so the trailing line comment did not swallow the WHERE
    // clause built after the SET text.
    ASSERT_EQ(0, item.rowUpdate("note = '%s' -- one row only", "changed"));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM Item WHERE note = 'changed'"));
    // A quote inside a trailing line comment is not read as the start of a literal.
    EXPECT_EQ((Notes {"changed", "two", "three"}), notesWhere("id > %d -- it's", 0));
}

TEST_F(StatementTest, ErrorTextIsTheDiagnosticWithoutValues)
{
    // The unique index on note makes a second insert of the same note fail.
    db->exec("CREATE UNIQUE INDEX ItemName ON Item(note)");
    addItem("a", "secret-value-123");
    ItemTable item;
    item.getDataPtr()->setNote("secret-value-123");
    int code = item.rowInsert(true);
    ASSERT_NE(0, code);
    ASSERT_NE(100, code);
    const char* text = item.getErrorStr(code);
    EXPECT_NE(nullptr, std::strstr(text, "UNIQUE"));
    // The error text keeps the database's diagnostic (UNIQUE), but leaves out the inserted value
    // and the statement text.
    EXPECT_EQ(nullptr, std::strstr(text, "secret-value-123"));
    EXPECT_EQ(nullptr, std::strstr(text, "INSERT"));
    // Code 100 has its own fixed text.
    EXPECT_STREQ("no data", item.getErrorStr(100));
}

// Tables whose rows carry their key (the database generates none): an insert
// asked for the new id while the key is 0 is refused and writes nothing,
// never a row of id 0; with its key given, the row is stored under it.
TEST_F(StatementTest, AnInsertAskingForAKeyTheDatabaseDoesNotGenerateIsRefusedWithoutOne)
{
    ZqAllowFullScans counts;
    struct Case {
        const char* table;
        const char* column;
        // Inserts a row with key (asking for the new id as told); the code
        // and the statement's text of it.
        std::function<int(int key, bool returnKey, std::string& text)> insert;
    } cases[] = {
        {"MMMountPath", "MountPathId",
         [](int key, bool returnKey, std::string& text) {
             MMMountPath st(nullptr);
             st.getDataPtr()->MountPathId = key;
             std::strcpy(st.getDataPtr()->MountPathName, "/srv/backup/mount1");
             // rowInsert() with no argument stands for the call asking for the key, and
             // rowInsert(false) for the one that does not.
             const int rc = returnKey ? st.rowInsert() : st.rowInsert(false);
             text = st.getErrorStr(rc);
             // The key the row carried is left as it was after the insert, whether or not the
             // insert succeeded.
             EXPECT_EQ(key, st.getDataPtr()->MountPathId);
             return rc;
         }},
        {"MMHost", "ClientId",
         [](int key, bool returnKey, std::string& text) {
             MMHost st(nullptr);
             st.getDataPtr()->ClientId = key;
             const int rc = st.rowInsert(returnKey);
             text = st.getErrorStr(rc);
             return rc;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string rows = std::string("SELECT COUNT(*) FROM ") + c.table;
        std::string text;
        // A key of 0 with the new id requested is refused. The message names the column and table,
        // for example "MountPathId of MMMountPath", and no row is written.
        EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, c.insert(0, true, text));
        EXPECT_NE(std::string::npos, text.find(std::string(c.column) + " of " + c.table)) << text;
        EXPECT_EQ(0, db->queryInt(rows));

        // With the key given as 7, the insert succeeds and the row is stored under 7.
        EXPECT_EQ(0, c.insert(7, true, text)) << text;
        EXPECT_EQ(1, db->queryInt(rows + " WHERE " + c.column + " = 7"));
        EXPECT_EQ(1, db->queryInt(rows));
    }
}

TEST_F(StatementTest, FaultHookFailsTheNthMatchingStatement)
{
    addItem("a", "one");
    // The second statement containing this text fails with code 777 and the given message. The
    // first and third run normally, so the fault fires once.
    zqArmFault("FROM \"Item\"", 2, 777, "injected failure");
    ItemTable item;
    EXPECT_EQ(0, getOneRow(&item, false, -1, 0));
    int code = getOneRow(&item, false, -1, 0);
    EXPECT_EQ(777, code);
    EXPECT_STREQ("injected failure", item.getErrorStr(code));
    EXPECT_EQ(0, getOneRow(&item, false, -1, 0));

    zqArmFault("EXEC Missing", 1, 778, "procedure failed (injected)");
    PairProc proc("Missing");
    proc.setValues(1, "x");
    // The injected failure comes first. On the next try, the real outcome, a missing procedure, is
    // reported.
    EXPECT_EQ(778, getOneRow(&proc, false, -1, 0));
    EXPECT_EQ(ZQDB_ERR_NO_PROCEDURE, getOneRow(&proc, false, -1, 0));

    // A count of 0 fails every matching statement until the faults are cleared.
    zqArmFault("INSERT INTO \"Item\"", 0, 779, "every insert fails");
    EXPECT_EQ(-779, addItem("b", "two"));
    EXPECT_EQ(-779, addItem("c", "three"));
    zqDbClearFaults();
    EXPECT_GT(addItem("d", "four"), 0);
}

TEST_F(StatementTest, TwoOpenReadsOfOneTextAreIndependent)
{
    db->exec("INSERT INTO Item(id, note) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    // Both tables use the same condition text but keep separate read positions, so reading them in
    // turn gives each row twice.
    ItemTable first, second;
    first.setWhere("id > %d", 0);
    second.setWhere("id > %d", 0);
    int c1 = 0, c2 = 0;
    std::string seq;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, getNextRow(&first, &c1, -1, 0));
        ASSERT_EQ(0, getNextRow(&second, &c2, -1, 0));
        seq += std::string(first.getDataPtr()->note) + second.getDataPtr()->note;
    }
    EXPECT_EQ("aabbcc", seq);
    EXPECT_EQ(0, first.closeCursor());
    // After closeCursor, the next read starts over at the first row. The second read is unaffected
    // and reaches the end.
    ASSERT_EQ(0, getNextRow(&first, &c1, -1, 0)) << "a closed selection starts again";
    EXPECT_STREQ("a", first.getDataPtr()->note);
    EXPECT_EQ(100, getNextRow(&second, &c2, -1, 0));
}

TEST_F(StatementTest, SixtyFourBitHalves)
{
    const long long values[] = {
        0, 1, -1, 0x7fffffffLL, 0x80000000LL, (5LL << 32) + 7, -(5LL << 32) - 7, 0x7fffffffffffffffLL};
    for (long long v : values) {
        long high = 0, low = 0;
        // Splits the 64-bit value into high and low halves. The round trip must hold for negative
        // values and the maximum as well.
        dLongToLongDB(v, high, low);
        long long back = 0;
        longToDlongDB(back, high, low);
        EXPECT_EQ(v, back);
    }
    long high = 0, low = 0;
    dLongToLongDB((5LL << 32) + 7, high, low);
    // (5 << 32) + 7 splits into high 5 and low 7.
    EXPECT_EQ(5, high);
    EXPECT_EQ(7, low);
}

} // namespace
