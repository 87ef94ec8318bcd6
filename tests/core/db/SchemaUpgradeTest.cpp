// A database outlives the library that made it: an open replaces the
// procedure bodies of a database whose tables are the library's, and
// upgrades one of an older table version through the migration steps after
// a copy is kept beside it; either keeps every row and is one transaction.
//
// The older databases are made as an older library left them: a database of
// today's schema whose bodies (and their digest) were changed, and one whose
// version record is put back into the form of table version 0 (what the
// first migration step undoes).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Db/Proc/MMS2GetLibListForER.h"
#include "db/ZqDatabase.h"
#include "db/ZqSchema.h"
#include "support/ZqTestDb.h"

namespace {

class SchemaUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/zqdb-upgrade-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(templ));
        m_dir = templ;
        ASSERT_EQ(0, zqCreateDatabase(fresh().c_str()));
    }
    void TearDown() override
    {
        zqDbClearFaults();
        zqCloseThreadConnection();
        zqSetDatabasePath(nullptr);
        if (DIR* d = opendir(m_dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    unlink((m_dir + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(m_dir.c_str());
    }
    std::string path() const { return m_dir + "/db.sqlite"; }
    // A database as this library makes it, to compare with.
    std::string fresh() const { return m_dir + "/fresh.sqlite"; }
    bool exists(const std::string& file) const { return access(file.c_str(), F_OK) == 0; }

    static void sql(const std::string& file, const std::string& text)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(file.c_str(), &db));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr)) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // Every row of a query as text, one line per row, columns joined by '|'.
    static std::string rows(sqlite3* db, const std::string& query)
    {
        std::string out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, query.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    const unsigned char* v = sqlite3_column_text(st, i);
                    out += (i ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
                }
                out += "\n";
            }
        } else {
            out = std::string("error: ") + sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        return out;
    }
    static std::string rows(const std::string& file, const std::string& query)
    {
        sqlite3* db = nullptr;
        std::string out = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
            ? rows(db, query)
            : std::string("cannot open ") + file;
        sqlite3_close(db);
        return out;
    }
    // Every row of every table but the routine and version tables.
    static std::string data(const std::string& file)
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return "cannot open " + file;
        }
        std::string out;
        const std::string tables = rows(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                            "'zq\\_%' ESCAPE '\\' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
        for (std::size_t at = 0, end; (end = tables.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string table = tables.substr(at, end - at);
            out += table + ":\n" + rows(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
        }
        sqlite3_close(db);
        return out;
    }
    static std::string routines(const std::string& file)
    {
        return rows(file, "SELECT name, body FROM zq_routine ORDER BY name");
    }
    static std::string record(const std::string& file) { return rows(file, "SELECT * FROM zq_schema"); }
    static std::string objects(const std::string& file)
    {
        return rows(file, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    }

    // Rows in tables of several areas, and bodies as an older library left
    // them: one changed (and so the digest of them all), one the library no
    // longer has, one it has and the database lacks.
    void rowsAndOlderBodies(const std::string& file)
    {
        sql(file, "INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, LibraryTypeId) VALUES "
                  "(7, 'lib7', 'alias7', 3), (2, 'lib2', 'alias2', 1);"
                  "INSERT INTO MMConfigs (name, value, nMin, nMax) VALUES ('kept', 5, 0, 9);"
                  "UPDATE zq_routine SET body = 'SELECT 0 AS LibraryId, ''old'' AS LibraryName, '''' AS AliasName, "
                  "0 AS LibraryTypeId' WHERE name = 'MMS2GetLibListForER';"
                  "INSERT INTO zq_routine (name, body) VALUES ('MM_Withdrawn', 'SELECT 1');"
                  "DELETE FROM zq_routine WHERE name = 'MMGetSIDBSnapTimeStamp';");
    }

    // The rows MMS2GetLibListForER gives through its binding.
    static std::string libraryList()
    {
        MMS2GetLibListForER proc(nullptr);
        EXPECT_EQ(0, proc.setValues(0));
        std::string out;
        int counter = 0;
        int rc;
        while ((rc = getNextRow(&proc, &counter)) == 0)
            out += std::to_string(proc.getDataPtr()->LibraryId) + "|" + proc.getDataPtr()->LibraryName + "\n";
        EXPECT_EQ(100, rc) << proc.getErrorStr(rc);
        return out;
    }

    std::string m_dir;
};

TEST_F(SchemaUpgradeTest, ChangedBodiesAreReplacedAndEveryRowKept)
{
    ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
    rowsAndOlderBodies(path());
    sql(path(), "UPDATE zq_schema SET routines = 'zqr-0123456789abcdef'");
    const std::string rowsBefore = data(path());
    ASSERT_NE(std::string::npos, rowsBefore.find("7|lib7|alias7")) << rowsBefore.substr(0, 200);
    ASSERT_NE(std::string::npos, rowsBefore.find("kept|5"));
    ASSERT_NE(routines(fresh()), routines(path()));

    std::string error;
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
    EXPECT_EQ(rowsBefore, data(path()));
    EXPECT_EQ(routines(fresh()), routines(path()));
    EXPECT_EQ(record(fresh()), record(path()));
    EXPECT_EQ("2|lib2\n7|lib7\n", libraryList()); // the library's body runs
    EXPECT_FALSE(exists(path() + ".pre-" + std::to_string(zqSchemaSequence()))); // no copy for bodies
}

TEST_F(SchemaUpgradeTest, OlderTableVersionIsUpgradedAfterACopyIsKept)
{
    std::size_t count = 0;
    const zqdb::SchemaStep* steps = zqdb::schemaSteps(count);
    ASSERT_GE(count, 1u);
    const std::string accepted(steps[0].accepts, std::strcspn(steps[0].accepts, "\n"));

    ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
    rowsAndOlderBodies(path());
    // Table version 0: one digest of tables and bodies together.
    sql(path(), "DROP TABLE zq_schema; CREATE TABLE zq_schema (version TEXT NOT NULL);"
                "INSERT INTO zq_schema (version) VALUES ('" + accepted + "')");
    const std::string rowsBefore = data(path());
    const std::string recordBefore = record(path());
    const std::string routinesBefore = routines(path());

    std::string error;
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;

    // Upgraded: the same objects, record and bodies as a new database, every row kept.
    EXPECT_EQ(objects(fresh()), objects(path()));
    EXPECT_EQ(record(fresh()), record(path()));
    EXPECT_EQ(routines(fresh()), routines(path()));
    EXPECT_EQ(rowsBefore, data(path()));
    EXPECT_EQ("2|lib2\n7|lib7\n", libraryList());

    // The database as it was is kept beside it.
    const std::string copy = path() + ".pre-0";
    ASSERT_TRUE(exists(copy));
    EXPECT_EQ(recordBefore, record(copy));
    EXPECT_EQ(routinesBefore, routines(copy));
    EXPECT_EQ(rowsBefore, data(copy));

    // Opened again: nothing more to do, no second copy.
    zqCloseThreadConnection();
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
    EXPECT_FALSE(exists(copy + ".2"));
}

// A database made before the dataset members, relations and replica group
// maps existed (the first of the versions step 1 accepts) gets them and the
// wider replica lookups' indexes; its rows stay.
TEST_F(SchemaUpgradeTest, ADatabaseOlderThanTheDatasetTablesGetsThem)
{
    std::size_t count = 0;
    const zqdb::SchemaStep* steps = zqdb::schemaSteps(count);
    ASSERT_GE(count, 1u);
    const std::string accepted(steps[0].accepts, std::strcspn(steps[0].accepts, "\n"));

    ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
    rowsAndOlderBodies(path());
    sql(path(), "DROP TABLE \"SMDataSetMember\"; DROP TABLE \"SMRelationNode\"; DROP TABLE \"SMRelation\";"
                "DROP TABLE \"SMReplicaGroupMap\"; DROP TABLE \"SMSnapDataSetMemberMap\";"
                "DROP INDEX \"ix_SMDataSetToSubClientMap_CopyId\";"
                "DROP INDEX \"ix_SMReplicaEntities_ArrayNum_EntityType_EntityId\";"
                "DROP INDEX \"ix_SMReplicaGroup_SrcEntityId_TgtEntityId_GroupId\";"
                "DROP INDEX \"ix_SMSnapToReplicaGroupMap_CopyId_AppId\";"
                "CREATE INDEX \"ix_SMReplicaEntities_ArrayNum\" ON \"SMReplicaEntities\" (\"ArrayNum\");"
                "CREATE INDEX \"ix_SMReplicaGroup_SrcEntityId\" ON \"SMReplicaGroup\" (\"SrcEntityId\");"
                "DROP TABLE zq_schema; CREATE TABLE zq_schema (version TEXT NOT NULL);"
                "INSERT INTO zq_schema (version) VALUES ('" + accepted + "')");
    const std::string rowsBefore = data(path());

    std::string error;
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
    EXPECT_EQ(objects(fresh()), objects(path()));
    EXPECT_EQ(record(fresh()), record(path()));
    // Every row kept; the new tables are there, empty.
    std::string after = data(path());
    for (const char* added : {"SMDataSetMember:\n", "SMRelation:\n", "SMRelationNode:\n",
                              "SMReplicaGroupMap:\n", "SMSnapDataSetMemberMap:\n"}) {
        const std::size_t at = after.find(added);
        ASSERT_NE(std::string::npos, at) << added;
        after.erase(at, std::strlen(added));
    }
    EXPECT_EQ(rowsBefore, after);
    EXPECT_EQ("2|lib2\n7|lib7\n", libraryList());
}

TEST_F(SchemaUpgradeTest, AFailedUpgradeOrRefreshLeavesTheDatabaseAsItWas)
{
    std::size_t count = 0;
    const zqdb::SchemaStep* steps = zqdb::schemaSteps(count);
    ASSERT_GE(count, 1u);
    const std::string accepted(steps[0].accepts, std::strcspn(steps[0].accepts, "\n"));
    struct Case {
        const char* what;
        std::string older; // what makes the database older
        const char* text;
    } cases[] = {
        {"upgrade",
         "DROP TABLE zq_schema; CREATE TABLE zq_schema (version TEXT NOT NULL);"
         "INSERT INTO zq_schema (version) VALUES ('" + accepted + "')",
         "cannot upgrade the database "},
        {"bodies", "UPDATE zq_schema SET routines = 'zqr-0123456789abcdef'",
         "cannot refresh the procedure bodies of the database "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* suffix : {"", "-wal", "-shm", ".pre-0"})
            unlink((path() + suffix).c_str());
        ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
        rowsAndOlderBodies(path());
        sql(path(), c.older);
        const std::string before = objects(path()) + record(path()) + routines(path()) + data(path());

        zqArmFault("UPGRADE DATABASE", 1, SQLITE_FULL, "disk full (injected)");
        std::string error;
        EXPECT_EQ(SQLITE_FULL, zqOpenDatabase(path().c_str(), &error));
        EXPECT_NE(std::string::npos, error.find(c.text + path())) << error;
        EXPECT_NE(std::string::npos, error.find("it is as it was: disk full (injected)")) << error;
        zqCloseThreadConnection();
        EXPECT_EQ(before, objects(path()) + record(path()) + routines(path()) + data(path()));
        EXPECT_FALSE(exists(path() + ".pre-0")); // the copy of a failed upgrade goes

        zqDbClearFaults();
        EXPECT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
        EXPECT_EQ(record(fresh()), record(path()));
        zqCloseThreadConnection();
    }
}

} // namespace
