// A fresh SQLite database per test.
//
// ZqTestDatabase creates a new database file (in $ZQ_TEST_TMP, else a new
// temporary directory) as a copy of one the library made once for the test
// program (zqCreateDatabase: every table, index and procedure body), runs the
// test's own extra SQL in it when given, points the library at it, and
// removes it again. Helpers replace routine bodies, insert rows with bound
// values, run set-up SQL on a connection of their own and arm the layer's
// fault hook.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;

// A number as the text of an SQL literal or a request value.
inline std::string n(long long v) { return std::to_string(v); }

// A value ZqTestDatabase::insertRow binds to a column: a number, a text
// (bound as it is, quotes and all; a null pointer is NULL) or NULL.
class ZqTestValue {
public:
    enum class Kind { Null, Integer, Real, Text };

    ZqTestValue(std::nullptr_t) { }
    template <class T, typename std::enable_if<std::is_integral<T>::value || std::is_enum<T>::value, int>::type = 0>
    ZqTestValue(T value) : m_kind(Kind::Integer), m_integer(static_cast<long long>(value))
    { }
    ZqTestValue(double value) : m_kind(Kind::Real), m_real(value) { }
    ZqTestValue(const char* text) : m_kind(text != nullptr ? Kind::Text : Kind::Null), m_text(text ? text : "") { }
    ZqTestValue(std::string text) : m_kind(Kind::Text), m_text(std::move(text)) { }

    Kind kind() const { return m_kind; }
    long long integer() const { return m_integer; }
    double real() const { return m_real; }
    const std::string& text() const { return m_text; }

private:
    Kind m_kind = Kind::Null;
    long long m_integer = 0;
    double m_real = 0;
    std::string m_text;
};

// The columns of one row and their values, in order.
using ZqTestRow = std::vector<std::pair<std::string, ZqTestValue>>;

// What an insert does with a row whose key is taken already: fail, replace
// that row, or leave it and insert nothing.
enum class ZqOnConflict { Fail, Replace, Ignore };

class ZqTestDatabase {
public:
    // extraSql: tables or rows of the test's own, run after the schema.
    explicit ZqTestDatabase(const char* extraSql = nullptr);
    ~ZqTestDatabase();
    ZqTestDatabase(const ZqTestDatabase&) = delete;
    ZqTestDatabase& operator=(const ZqTestDatabase&) = delete;

    const std::string& path() const { return m_path; }

    // Stores the SQLite body of procedure name in zq_routine (replacing one).
    void installRoutine(const std::string& name, const std::string& body);
    // The body the database holds for procedure name ("" when none), e.g. to
    // wrap it in a statement that notes the inputs of each call.
    std::string routineBody(const std::string& name);
    // Runs SQL on the fixture's own connection (committed at once). That one
    // connection serves every helper here, so the schema is read once per
    // test, not once per row a fixture inserts.
    void exec(const std::string& sql);
    // Inserts one row into table, each value bound to its column (never
    // written into the SQL text): db->insertRow("MMMedia", {{"MediaId", 7},
    // {"BarCode", barCode}}). Columns not named take their defaults.
    void insertRow(const std::string& table, const ZqTestRow& values, ZqOnConflict onConflict = ZqOnConflict::Fail);
    // Inserts one row into a real table: values maps a column to an SQL
    // literal (numbers as they are, texts through lit()); columns not named
    // take their defaults.
    void insert(const std::string& table, const std::map<std::string, std::string>& values);
    // A text as an SQL literal (quotes doubled).
    static std::string lit(const std::string& text);
    // First column of the first row of a query, as a number (0 when none).
    long long queryInt(const std::string& sql);
    // First column of the first row as text ("" when none or NULL).
    std::string queryText(const std::string& sql);
    // Every row of every table, as text (tables by name, rows in rowid
    // order): two equal texts are two databases with the same contents.
    std::string contents();
    // Copies this database, as it is now, to the file at path; loadCopy
    // replaces this database's contents with such a copy. So a fixture
    // filled once serves many runs (every connection to the database is
    // closed first; the next use opens it again).
    void saveCopy(const std::string& path);
    void loadCopy(const std::string& path);

    // Procedure calls noted for the test (see ZqProcRows.h): calls of name
    // are noted from now on as "<name>|<its first `inputs` inputs joined by
    // '|'>" ("<null>" when one of them is null); noteCall adds a note of the
    // test's own; procCalls gives the notes in order; clearProcCalls forgets
    // them.
    void spyOn(const std::string& name, int inputs);
    void noteCall(const std::string& entry);
    std::vector<std::string> procCalls();
    void clearProcCalls();

private:
    sqlite3* side();
    void drainCalls();

    std::map<std::string, int> m_spied; // procedure name -> inputs noted
    std::vector<std::string> m_calls;

    std::string m_dir;
    bool m_ownDir = false;
    std::string m_path;
    sqlite3* m_side = nullptr;
};

// Lets the statements of one scope read whole tables unnoted: for a test's
// own reads of everything a table holds (checking what a write left). Every
// other statement a test makes the library run fails the test when its plan
// reads all of a table of the schema that is not marked small.
class ZqAllowFullScans {
public:
    ZqAllowFullScans();
    ~ZqAllowFullScans();
    ZqAllowFullScans(const ZqAllowFullScans&) = delete;
    ZqAllowFullScans& operator=(const ZqAllowFullScans&) = delete;

private:
    bool m_was;
};

// The nth statement whose SQL contains pattern fails with code and text
// (zqDbFailStatement); faults are cleared by ZqDbTest::TearDown.
void zqArmFault(const char* pattern, int nth, int code, const char* text);

// Test base: a fresh database for each test, faults cleared afterwards.
// Override extraSql() to add tables of the test's own.
class ZqDbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual std::string extraSql() { return std::string(); }

    std::unique_ptr<ZqTestDatabase> db;
};
