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
#include <unistd.h>

#include <cstring>
#include <string>

#include "Db/Proc/MMS2GetLibListForER.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqDbFiles.h"
#include "support/ZqTestDb.h"

namespace {

class SchemaUpgradeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, zqCreateDatabase(fresh().c_str())); }
    void TearDown() override
    {
        zqDbClearFaults();
        zqCloseThreadConnection();
        zqSetDatabasePath(nullptr);
    }
    std::string path() const { return m_dir + "/db.sqlite"; }
    // A database as this library makes it, to compare with.
    std::string fresh() const { return m_dir + "/fresh.sqlite"; }
    bool exists(const std::string& file) const { return access(file.c_str(), F_OK) == 0; }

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

    const ZqTempFolder m_folder {"zqdb-upgrade"};
    const std::string m_dir = m_folder.path();
};

TEST_F(SchemaUpgradeTest, ChangedBodiesAreReplacedAndEveryRowKept)
{
    ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
    zqRowsAndOlderBodies(path());
    zqFileSql(path(), "UPDATE zq_schema SET routines = 'zqr-0123456789abcdef'");
    const std::string rowsBefore = zqFileData(path());
    ASSERT_NE(std::string::npos, rowsBefore.find("7|lib7|alias7")) << rowsBefore.substr(0, 200);
    ASSERT_NE(std::string::npos, rowsBefore.find("kept|5"));
    ASSERT_NE(zqFileRoutines(fresh()), zqFileRoutines(path()));

    std::string error;
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
    EXPECT_EQ(rowsBefore, zqFileData(path()));
    EXPECT_EQ(zqFileRoutines(fresh()), zqFileRoutines(path()));
    EXPECT_EQ(zqFileRecord(fresh()), zqFileRecord(path()));
    EXPECT_EQ("2|lib2\n7|lib7\n", libraryList());                                // the library's body runs
    EXPECT_FALSE(exists(path() + ".pre-" + std::to_string(zqSchemaSequence()))); // no copy for bodies
}

TEST_F(SchemaUpgradeTest, OlderTableVersionIsUpgradedAfterACopyIsKept)
{
    ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
    zqRowsAndOlderBodies(path());
    zqFileSql(path(), zqTableVersion0Sql());
    const std::string rowsBefore = zqFileData(path());
    const std::string recordBefore = zqFileRecord(path());
    const std::string routinesBefore = zqFileRoutines(path());

    std::string error;
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;

    // Upgraded: the same objects, record and bodies as a new database, every row kept.
    EXPECT_EQ(zqFileObjects(fresh()), zqFileObjects(path()));
    EXPECT_EQ(zqFileRecord(fresh()), zqFileRecord(path()));
    EXPECT_EQ(zqFileRoutines(fresh()), zqFileRoutines(path()));
    EXPECT_EQ(rowsBefore, zqFileData(path()));
    EXPECT_EQ("2|lib2\n7|lib7\n", libraryList());

    // The database as it was is kept beside it.
    const std::string copy = path() + ".pre-0";
    ASSERT_TRUE(exists(copy));
    EXPECT_EQ(recordBefore, zqFileRecord(copy));
    EXPECT_EQ(routinesBefore, zqFileRoutines(copy));
    EXPECT_EQ(rowsBefore, zqFileData(copy));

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
    ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
    zqRowsAndOlderBodies(path());
    zqFileSql(path(),
              "DROP TABLE \"SMDataSetMember\"; DROP TABLE \"SMRelationNode\"; DROP TABLE \"SMRelation\";"
              "DROP TABLE \"SMReplicaGroupMap\"; DROP TABLE \"SMSnapDataSetMemberMap\";"
              "DROP INDEX \"ix_SMDataSetToSubClientMap_CopyId\";"
              "DROP INDEX \"ix_SMReplicaEntities_ArrayNum_EntityType_EntityId\";"
              "DROP INDEX \"ix_SMReplicaGroup_SrcEntityId_TgtEntityId_GroupId\";"
              "DROP INDEX \"ix_SMSnapToReplicaGroupMap_CopyId_AppId\";"
              "CREATE INDEX \"ix_SMReplicaEntities_ArrayNum\" ON \"SMReplicaEntities\" (\"ArrayNum\");"
              "CREATE INDEX \"ix_SMReplicaGroup_SrcEntityId\" ON \"SMReplicaGroup\" (\"SrcEntityId\");" +
                  zqTableVersion0Sql());
    const std::string rowsBefore = zqFileData(path());

    std::string error;
    ASSERT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
    EXPECT_EQ(zqFileObjects(fresh()), zqFileObjects(path()));
    EXPECT_EQ(zqFileRecord(fresh()), zqFileRecord(path()));
    // Every row kept; the new tables are there, empty.
    std::string after = zqFileData(path());
    for (const char* added : {"SMDataSetMember:\n", "SMRelation:\n", "SMRelationNode:\n", "SMReplicaGroupMap:\n",
                              "SMSnapDataSetMemberMap:\n"}) {
        const std::size_t at = after.find(added);
        ASSERT_NE(std::string::npos, at) << added;
        after.erase(at, std::strlen(added));
    }
    EXPECT_EQ(rowsBefore, after);
    EXPECT_EQ("2|lib2\n7|lib7\n", libraryList());
}

TEST_F(SchemaUpgradeTest, AFailedUpgradeOrRefreshLeavesTheDatabaseAsItWas)
{
    struct Case {
        const char* what;
        std::string older; // what makes the database older
        const char* text;
    } cases[] = {
        {"upgrade", zqTableVersion0Sql(), "cannot upgrade the database "},
        {"bodies", "UPDATE zq_schema SET routines = 'zqr-0123456789abcdef'",
         "cannot refresh the procedure bodies of the database "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* suffix : {"", "-wal", "-shm", ".pre-0"})
            unlink((path() + suffix).c_str());
        ASSERT_EQ(0, zqCreateDatabase(path().c_str()));
        zqRowsAndOlderBodies(path());
        zqFileSql(path(), c.older);
        const std::string before =
            zqFileObjects(path()) + zqFileRecord(path()) + zqFileRoutines(path()) + zqFileData(path());

        zqArmFault("UPGRADE DATABASE", 1, SQLITE_FULL, "disk full (injected)");
        std::string error;
        EXPECT_EQ(SQLITE_FULL, zqOpenDatabase(path().c_str(), &error));
        EXPECT_NE(std::string::npos, error.find(c.text + path())) << error;
        EXPECT_NE(std::string::npos, error.find("it is as it was: disk full (injected)")) << error;
        zqCloseThreadConnection();
        EXPECT_EQ(before, zqFileObjects(path()) + zqFileRecord(path()) + zqFileRoutines(path()) + zqFileData(path()));
        EXPECT_FALSE(exists(path() + ".pre-0")); // the copy of a failed upgrade goes

        zqDbClearFaults();
        EXPECT_EQ(0, zqOpenDatabase(path().c_str(), &error)) << error;
        EXPECT_EQ(zqFileRecord(fresh()), zqFileRecord(path()));
        zqCloseThreadConnection();
    }
}

} // namespace
