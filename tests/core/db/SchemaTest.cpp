// The database as the library makes it: zqCreateDatabase needs nothing but a
// path and records the table version; a file that is not a management
// database, or one of a table version the library does not open, is refused
// when it is opened, with a code and a text that say so, and left as it was;
// so is a folder or a file the service cannot write.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Db/Tbl/MMConfigs.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/RecordingSink.h"
#include "support/ZqDbFiles.h"
#include "support/ZqTestDb.h"
#include "support/ZqUnprivileged.h"

namespace {

class SchemaTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        zqDbClearFaults();
        zqCloseThreadConnection();
        zqSetDatabasePath(nullptr);
    }
    std::string path() const { return m_dir + "/db.sqlite"; }

    static bool exists(const std::string& file) { return access(file.c_str(), F_OK) == 0; }

    const ZqTempFolder m_folder {"zqdb-schema"};
    const std::string m_dir = m_folder.path();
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
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db, "SELECT version, (SELECT COUNT(*) FROM zq_schema), sequence FROM zq_schema", -1,
                                 &st, nullptr));
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
    EXPECT_STREQ(zqSchemaVersion(), reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    EXPECT_EQ(1, sqlite3_column_int(st, 1));
    EXPECT_EQ(zqSchemaSequence(), sqlite3_column_int(st, 2));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(SchemaTest, FilesItDoesNotOpenAreRefusedAndLeftAsTheyWere)
{
    const std::string ours = "table version " + std::to_string(zqSchemaSequence()) + " (" + zqSchemaVersion() + ")";
    const std::string newer = std::to_string(zqSchemaSequence() + 1);
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int code;
        std::vector<std::string> texts; // each in the error text
    } cases[] = {
        {"a newer table version",
         [&](const std::string& p) {
             ASSERT_EQ(0, zqCreateDatabase(p.c_str()));
             zqFileSql(p, "UPDATE zq_schema SET sequence = " + newer + ", version = 'zq2-0123456789abcdef'");
         },
         ZQDB_ERR_SCHEMA_VERSION,
         {"has table version " + newer + " (zq2-0123456789abcdef), newer than this library's " + ours}},
        {"its table version with other tables",
         [](const std::string& p) {
             ASSERT_EQ(0, zqCreateDatabase(p.c_str()));
             zqFileSql(p, "UPDATE zq_schema SET version = 'zq2-0123456789abcdef'");
         },
         ZQDB_ERR_SCHEMA_VERSION,
         {"has table version " + std::to_string(zqSchemaSequence()) +
          " (zq2-0123456789abcdef), which this library does not know (it has " + ours + ")"}},
        {"an older version no step takes",
         [](const std::string& p) {
             ASSERT_EQ(0, zqCreateDatabase(p.c_str()));
             zqFileSql(p,
                       "DROP TABLE zq_schema; CREATE TABLE zq_schema (version TEXT NOT NULL);"
                       "INSERT INTO zq_schema VALUES ('zq1-0123456789abcdef')");
         },
         ZQDB_ERR_SCHEMA_VERSION,
         {"has table version 0 (zq1-0123456789abcdef), which this library does not know and cannot upgrade (it has " +
          ours + ")"}},
        {"version row missing",
         [](const std::string& p) {
             ASSERT_EQ(0, zqCreateDatabase(p.c_str()));
             zqFileSql(p, "DELETE FROM zq_schema");
         },
         ZQDB_ERR_SCHEMA_VERSION,
         {"is not a management database: it records no schema version"}},
        {"another program's SQLite database",
         [](const std::string& p) {
             zqFileSql(p, "CREATE TABLE MMConfigs(name TEXT); INSERT INTO MMConfigs VALUES ('x')");
         },
         ZQDB_ERR_SCHEMA_VERSION,
         {"is not a management database"}},
        {"another program's WAL database",
         [](const std::string& p) {
             zqFileSql(
                 p, "PRAGMA journal_mode=WAL; CREATE TABLE MMConfigs(name TEXT); INSERT INTO MMConfigs VALUES ('x')");
         },
         ZQDB_ERR_SCHEMA_VERSION,
         {"is not a management database"}},
        {"an empty file",
         [](const std::string& p) { std::ofstream(p.c_str()).flush(); },
         ZQDB_ERR_SCHEMA_VERSION,
         {"is empty, not a management database"}},
        {"a text file",
         [](const std::string& p) { std::ofstream(p.c_str()) << std::string(4096, 'x'); },
         SQLITE_NOTADB,
         {"file is not a database"}},
        {"no file", [](const std::string&) {}, SQLITE_CANTOPEN, {"unable to open database file: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* suffix : {"", "-wal", "-shm"})
            unlink((path() + suffix).c_str());
        c.make(path());
        const std::string before = zqFileBytes(path());
        const std::vector<std::string> files = zqFolderFiles(m_dir);

        std::string error;
        EXPECT_EQ(c.code, zqOpenDatabase(path().c_str(), &error));
        EXPECT_NE(std::string::npos, error.find(path())) << error;
        for (const std::string& text : c.texts)
            EXPECT_NE(std::string::npos, error.find(text)) << error;

        // Every operation fails the same way, never with a query's error.
        MMConfigs configs(nullptr);
        int code = getOneRow(&configs);
        EXPECT_EQ(c.code, code);
        EXPECT_NE(std::string::npos, std::string(configs.getErrorStr(code)).find(c.texts.front()));
        DBtran tran;
        EXPECT_EQ(c.code, tran.startTran());
        zqCloseThreadConnection();

        // Nothing of the file changed: not switched to WAL, given no schema;
        // and nothing appeared beside it (the log and its index of a WAL
        // database that the read-only look opened).
        EXPECT_EQ(before, zqFileBytes(path()));
        EXPECT_EQ(files, zqFolderFiles(m_dir));
    }
}

// A refused database that another program has open keeps its log and the
// log's index: they are that program's, and it goes on using them.
TEST_F(SchemaTest, ARefusedDatabaseInUseKeepsItsLog)
{
    ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
    zqFileSql(path(), "UPDATE zq_schema SET sequence = sequence + 1, version = 'zq2-0123456789abcdef'");
    sqlite3* other = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path().c_str(), &other));
    ASSERT_EQ(SQLITE_OK,
              sqlite3_exec(other, "CREATE TABLE mine(x); INSERT INTO mine VALUES (1)", nullptr, nullptr, nullptr));
    ASSERT_TRUE(exists(path() + "-wal") && exists(path() + "-shm"));

    std::string error;
    EXPECT_EQ(ZQDB_ERR_SCHEMA_VERSION, zqOpenDatabase(path().c_str(), &error));
    zqCloseThreadConnection();
    EXPECT_TRUE(exists(path() + "-wal"));
    EXPECT_TRUE(exists(path() + "-shm"));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(other, "INSERT INTO mine VALUES (2)", nullptr, nullptr, nullptr));
    sqlite3_close(other);

    // Its own close copied the log back and removed it: every row is there.
    EXPECT_FALSE(exists(path() + "-wal"));
    EXPECT_EQ("3\n", zqFileRows(path(), "SELECT SUM(x) FROM mine"));
}

TEST_F(SchemaTest, CreationNeverTakesOverOrLeavesAFile)
{
    // An existing file stays as it is.
    zqFileSql(path(), "CREATE TABLE keep(x); INSERT INTO keep VALUES (42)");
    std::string error;
    EXPECT_EQ(ZQDB_ERR_FILE_EXISTS, zqCreateDatabase(path().c_str(), &error));
    EXPECT_EQ("cannot create the database " + path() +
                  ": the file already exists (a database is made only where there is no file)",
              error);
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path().c_str(), &db));
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT x FROM keep", -1, &st, nullptr));
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(st));
    EXPECT_EQ(42, sqlite3_column_int(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    unlink(path().c_str());

    // No folder, no path.
    const std::string noFolder = m_dir + "/missing/db.sqlite";
    EXPECT_EQ(ZQDB_ERR_CANNOT_CREATE, zqCreateDatabase(noFolder.c_str(), &error));
    EXPECT_EQ("cannot create the database " + noFolder + ": the folder " + m_dir + "/missing does not exist", error);
    EXPECT_EQ(ZQDB_ERR_BAD_ARGUMENT, zqCreateDatabase("", &error));
    EXPECT_EQ("no path given", error);

    // A failure after the schema went in leaves nothing behind.
    zqArmFault("CREATE DATABASE", 1, SQLITE_FULL, "disk full (injected)");
    EXPECT_EQ(SQLITE_FULL, zqCreateDatabase(path().c_str(), &error));
    EXPECT_EQ("cannot create the database " + path() + ": disk full (injected)", error);
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(exists(path() + suffix)) << suffix;
    error.clear();
    EXPECT_EQ(0, zqCreateDatabase(path().c_str(), &error)) << error;
    EXPECT_EQ("", error);
}

// A folder the service cannot write: a database is not made there, and one
// there cannot be opened (its -wal and -shm files cannot be made), each with
// a text that names the path and says the folder cannot be written. Run as a
// process for which file modes count (root is not refused).
TEST_F(SchemaTest, AFolderTheServiceCannotWriteIsNamedAsTheCause)
{
    const std::string folder = m_dir + "/read-only";
    const std::string db = folder + "/db.sqlite";
    const std::string fresh = folder + "/new.sqlite";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, zqCreateDatabase(db.c_str()));
    ASSERT_EQ(0, chmod(m_dir.c_str(), 0755)); // the other user passes through
    ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    std::string result, why;
    const bool ran = zqRunUnprivileged(
        [&] {
            std::string openText, createText;
            const int open = zqOpenDatabase(db.c_str(), &openText);
            const int create = zqCreateDatabase(fresh.c_str(), &createText);
            return std::to_string(open) + "\n" + openText + "\n" + std::to_string(create) + "\n" + createText;
        },
        result, why);
    const std::vector<std::string> left = zqFolderFiles(folder);
    chmod(folder.c_str(), 0755);
    for (const std::string& name : left)
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    if (!ran)
        GTEST_SKIP() << why;
    std::istringstream lines(result);
    std::string open, openText, create, createText;
    std::getline(lines, open);
    std::getline(lines, openText);
    std::getline(lines, create);
    std::getline(lines, createText);
    EXPECT_EQ(std::to_string(SQLITE_READONLY), open) << openText;
    EXPECT_EQ(0u, openText.find("cannot open the database " + db + ": the folder " + folder + " cannot be written"))
        << openText;
    EXPECT_EQ(std::to_string(ZQDB_ERR_CANNOT_CREATE), create) << createText;
    EXPECT_EQ(0u,
              createText.find("cannot create the database " + fresh + ": the folder " + folder + " cannot be written"))
        << createText;
    EXPECT_EQ(std::vector<std::string> {"db.sqlite"}, left);
}

// A database file the service may read but not write, in a folder it may
// write: the engine would open it read-only and fail every write after the
// open. The open is refused with 8 and a text that names the file, before
// anything of the file is read (no -wal or -shm file appears beside it), and
// the thread's statements fail with the same code. Run as a process for
// which file modes count.
TEST_F(SchemaTest, AFileTheServiceCannotWriteIsRefusedAtTheOpen)
{
    const std::string folder = m_dir + "/writable";
    const std::string db = folder + "/db.sqlite";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    ASSERT_EQ(0, zqCreateDatabase(db.c_str()));
    ASSERT_EQ(0, chmod(m_dir.c_str(), 0755)); // the other user passes through
    ASSERT_EQ(0, chmod(folder.c_str(), 0777));
    ASSERT_EQ(0, chmod(db.c_str(), 0444));
    std::string result, why;
    const bool ran = zqRunUnprivileged(
        [&] {
            std::string openText;
            const int open = zqOpenDatabase(db.c_str(), &openText);
            MMConfigs configs(nullptr);
            const int read = getOneRow(&configs);
            return std::to_string(open) + "\n" + openText + "\n" + std::to_string(read);
        },
        result, why);
    const std::vector<std::string> left = zqFolderFiles(folder);
    for (const std::string& name : left)
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    if (!ran)
        GTEST_SKIP() << why;
    std::istringstream lines(result);
    std::string open, openText, read;
    std::getline(lines, open);
    std::getline(lines, openText);
    std::getline(lines, read);
    EXPECT_EQ(std::to_string(SQLITE_READONLY), open) << openText;
    EXPECT_EQ(0u, openText.find("cannot open the database " + db + ": the file " + db + " cannot be written"))
        << openText;
    EXPECT_EQ(std::to_string(SQLITE_READONLY), read) << "the thread's statements fail with the open's code";
    EXPECT_EQ(std::vector<std::string> {"db.sqlite"}, left) << "nothing appears beside the file";
}

// A failed open is one error line, naming the file and the cause: one per
// zqOpenDatabase call that fails, none for each statement of the thread that
// fails on it afterwards; a failure of another cause is a line of its own.
TEST_F(SchemaTest, AFailedOpenIsOneLogLine)
{
    RecordingLogSink log;
    const auto openLines = [&] {
        std::vector<RecordedLogLine> found;
        for (const RecordedLogLine& line : log.lines())
            if (line.text.find("could not be opened") != std::string::npos)
                found.push_back(line);
        return found;
    };
    std::string error;
    EXPECT_EQ(SQLITE_CANTOPEN, zqOpenDatabase(path().c_str(), &error));
    for (int i = 0; i < 3; ++i) {
        MMConfigs configs(nullptr);
        EXPECT_EQ(SQLITE_CANTOPEN, getOneRow(&configs));
    }
    auto lines = openLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(ZQ_LOG_ERROR, lines[0].level);
    EXPECT_EQ("The management database " + path() + " could not be opened (code 14): " + error, lines[0].text);
    EXPECT_EQ(1u, log.lines().size()) << "the statements write nothing of their own";

    EXPECT_EQ(SQLITE_CANTOPEN, zqOpenDatabase(path().c_str(), &error));
    EXPECT_EQ(2u, openLines().size()) << "each failed call writes its line";

    std::ofstream(path()).close(); // an empty file: no management database
    for (int i = 0; i < 2; ++i) {
        MMConfigs configs(nullptr);
        EXPECT_EQ(ZQDB_ERR_SCHEMA_VERSION, getOneRow(&configs));
    }
    lines = openLines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_NE(std::string::npos, lines[2].text.find("(code 20010): the file " + path() + " is empty")) << lines[2].text;
}

} // namespace
