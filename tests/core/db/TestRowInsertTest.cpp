// The test fixtures' insert with bound values (ZqTestDatabase::insertRow):
// each kind of value arrives as it was given, texts with quotes included,
// and a taken key fails, replaces or leaves the row as asked.
#include "support/ZqTestDb.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// v has no declared type, so each stored value keeps its own storage class, which typeof reports.
const char kRowInsertTables[] = "CREATE TABLE t_bound (k INTEGER PRIMARY KEY, v);";

// An unscoped enumerator has to convert to an integer value; 3 is expected back as integer 3.
enum RowInsertColour { kRowInsertRed = 3 };

TEST(TestRowInsert, EachValueIsStoredAsGiven)
{
    const struct Case {
        const char* what;
        ZqTestValue value;
        const char* type;
        std::string text;
    } cases[] = {
        {"int", 7, "integer", "7"},
        {"wider than 32 bits", 4294967301LL, "integer", "4294967301"},
        {"negative", -123456, "integer", "-123456"},
        {"enumerator", kRowInsertRed, "integer", "3"},
        {"real", 1.5, "real", "1.5"},
        {"text with quotes", std::string("o'neil \"q\" '); DROP TABLE t_bound; --"), "text",
         "o'neil \"q\" '); DROP TABLE t_bound; --"},
        {"empty text", "", "text", ""},
        {"null", nullptr, "null", ""},
        {"null text pointer", static_cast<const char*>(nullptr), "null", ""},
    };
    // Each case gets its own key, so one failing case leaves the other rows intact.
    ZqTestDatabase db(kRowInsertTables);
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The text full of quotes and SQL fragments must come back verbatim. That only holds if
        // the value travels as a bound parameter, not as spliced SQL.
        db.insertRow("t_bound", {{"k", ++key}, {"v", c.value}});
        EXPECT_EQ(c.type, db.queryText("SELECT typeof(v) FROM t_bound WHERE k = " + n(key)));
        EXPECT_EQ(c.text, db.queryText("SELECT v FROM t_bound WHERE k = " + n(key)));
    }
    // One row per case: the key ends equal to the number of cases.
    EXPECT_EQ(key, db.queryInt("SELECT COUNT(*) FROM t_bound"));
}

TEST(TestRowInsert, ATakenKeyFailsReplacesOrIsLeftAsAsked)
{
    ZqTestDatabase db(kRowInsertTables);
    db.insertRow("t_bound", {{"k", 1}, {"v", "first"}});
    // With no conflict mode, a taken key throws runtime_error carrying SQLite's UNIQUE constraint
    // text, and the stored row is kept.
    try {
        db.insertRow("t_bound", {{"k", 1}, {"v", "second"}});
        ADD_FAILURE() << "a taken key was inserted again";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("UNIQUE constraint failed"), std::string::npos) << e.what();
    }
    EXPECT_EQ("first", db.queryText("SELECT v FROM t_bound WHERE k = 1"));

    // Ignore skips the row silently; "first" stays.
    db.insertRow("t_bound", {{"k", 1}, {"v", "ignored"}}, ZqOnConflict::Ignore);
    EXPECT_EQ("first", db.queryText("SELECT v FROM t_bound WHERE k = 1"));

    // Replace overwrites the row under the same key, so the count stays 1.
    db.insertRow("t_bound", {{"k", 1}, {"v", "replaced"}}, ZqOnConflict::Replace);
    EXPECT_EQ("replaced", db.queryText("SELECT v FROM t_bound WHERE k = 1"));
    EXPECT_EQ(1, db.queryInt("SELECT COUNT(*) FROM t_bound"));

    // No column named: the row takes every default.
    db.insertRow("t_bound", {});
    // k is INTEGER PRIMARY KEY, so the row with every default gets a new rowid and the count
    // becomes 2.
    EXPECT_EQ(2, db.queryInt("SELECT COUNT(*) FROM t_bound"));
}

} // namespace
