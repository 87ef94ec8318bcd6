// The database as the library makes it: zqCreateDatabase needs nothing but a
// path, records the schema version, and a database of another version (or
// none) is refused when it is opened, with a code and a text that say so.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "Db/Tbl/MMConfigs.h"
#include "db/ZqDatabase.h"
#include "support/ZqTestDb.h"

namespace {

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/zqdb-schema-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        m_dir = templ;
    }
    void TearDown() override
    {
        zqDbClearFaults();
        zqCloseThreadConnection();
        zqSetDatabasePath(nullptr);
        for (const char* suffix : {"", "-wal", "-shm"})
            unlink((path() + suffix).c_str());
        rmdir(m_dir.c_str());
    }
    std::string path() const { return m_dir + "/db.sqlite"; }

    // Runs SQL on a plain connection of the test's own.
    static void sql(const std::string& file, const std::string& text)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    static bool exists(const std::string& file) { return access(file.c_str(), F_OK) == 0; }

    std::string m_dir;
};

TEST_F(SchemaTest, NewDatabaseNeedsOnlyAPathAndRecordsItsVersion)
{
    std::string error;
    ASSERT_EQ(0, zqCreateDatabase(path().c_str(), &error)) << error;
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;

    MMConfigs configs(nullptr);
    EXPECT_EQ(100, getOneRow(&configs)) << configs.getErrorStr(configs.getLastErrorCode());

    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path().c_str(), &db));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT version, (SELECT COUNT(*) FROM zq_schema) FROM zq_schema", -1,
                                            &st, nullptr));
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
    EXPECT_STREQ(zqSchemaVersion(), reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    EXPECT_EQ(1, sqlite3_column_int(st, 1));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(SchemaTest, DatabaseOfAnotherVersionOrNoneIsRefusedAtOpen)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int code;
        const char* text;
    } cases[] = {
        {"another version",
         [](const std::string& p) {
             ASSERT_EQ(0, zqCreateDatabase(p.c_str()));
             sql(p, "UPDATE zq_schema SET version = 'zq1-0123456789abcdef'");
         },
         ZQDB_ERR_SCHEMA_VERSION, "has schema version zq1-0123456789abcdef, which this library does not know"},
        {"version row missing",
         [](const std::string& p) {
             ASSERT_EQ(0, zqCreateDatabase(p.c_str()));
             sql(p, "DELETE FROM zq_schema");
         },
         ZQDB_ERR_SCHEMA_VERSION, "records no schema version"},
        {"some other SQLite file", [](const std::string& p) { sql(p, "CREATE TABLE MMConfigs(name TEXT)"); },
         ZQDB_ERR_SCHEMA_VERSION, "records no schema version"},
        {"no file", [](const std::string&) {}, SQLITE_CANTOPEN, "unable to open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path().c_str());
        c.make(path());
        std::string error;
        EXPECT_EQ(c.code, zqOpenDatabase(path().c_str(), &error));
        EXPECT_NE(std::string::npos, error.find(c.text)) << error;

        // Every operation fails the same way, never with a query's error.
        MMConfigs configs(nullptr);
        int code = getOneRow(&configs);
        EXPECT_EQ(c.code, code);
        EXPECT_NE(std::string::npos, std::string(configs.getErrorStr(code)).find(c.text));
        DBtran tran;
        EXPECT_EQ(c.code, tran.startTran());
        zqCloseThreadConnection();
    }
}

TEST_F(SchemaTest, CreationNeverTakesOverOrLeavesAFile)
{
    // An existing file stays as it is.
    sql(path(), "CREATE TABLE keep(x); INSERT INTO keep VALUES (42)");
    std::string error;
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, zqCreateDatabase(path().c_str(), &error));
    EXPECT_EQ("database file already exists", error);
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path().c_str(), &db));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT x FROM keep", -1, &st, nullptr));
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
    EXPECT_EQ(42, sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    unlink(path().c_str());

    // No directory, no path.
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, zqCreateDatabase((m_dir + "/missing/db.sqlite").c_str(), &error));
    EXPECT_NE(std::string::npos, error.find("cannot create the database file")) << error;
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, zqCreateDatabase("", &error));

    // A failure after the schema went in leaves nothing behind.
    zqArmFault("CREATE DATABASE", 1, SQLITE_FULL, "disk full (injected)");
    EXPECT_EQ(SQLITE_FULL, zqCreateDatabase(path().c_str(), &error));
    EXPECT_EQ("disk full (injected)", error);
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(exists(path() + suffix)) << suffix;
    EXPECT_EQ(0, zqCreateDatabase(path().c_str(), &error)) << error;
}

} // namespace
