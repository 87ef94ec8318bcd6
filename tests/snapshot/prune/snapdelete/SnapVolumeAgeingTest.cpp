// The volumes of a set aged or deleted through their procedures, with the
// volumes the procedures could not handle marked in the set.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/ArchDeleteSnapArchiveFiles.h"
#include "Db/Proc/ArchPruneSnapArchiveFiles.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class SnapVolumeAgeingTest : public ZqDbTest {
protected:
    void volume(int id, int pruneFlags = 0)
    {
        db->exec("INSERT INTO SMVolume (SMVolumeId, PruneFlags) VALUES (" + std::to_string(id) + ", " +
                 std::to_string(pruneFlags) + ")");
    }
    void mounted(int volumeId, int status = 1)
    {
        db->exec("INSERT INTO SMMountVolume (SMVolumeId, MountStatus) VALUES (" + std::to_string(volumeId) + ", " +
                 std::to_string(status) + ")");
    }
    // A set of the volumes with these ids and prune flags.
    static SMVolSnapInfo setOf(const std::vector<std::pair<int, int>>& volumes, int opSource = 2)
    {
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setOpSource(opSource);
        for (const auto& v : volumes) {
            SMVolumeInfo record = newVolume(v.first);
            record.setPruneFlags(v.second);
            set.addVolume(record);
        }
        return set;
    }
    static SMVolumeInfo& at(SMVolSnapInfo& set, int index)
    {
        auto v = set.volumeListBegin();
        std::advance(v, index);
        return *v;
    }
    std::vector<std::string> calls() { return zqProcCalls(*db); }
    long long pruneFlags(int id)
    {
        return db->queryInt("SELECT PruneFlags FROM SMVolume WHERE SMVolumeId = " + std::to_string(id));
    }

    ZQMMDBSnapInfo facade;
};

// Ageing: volumes of prune flags 3 to 6 are left out of the request; an
// unknown volume (60210) and an aged one (60263) are no failure; a mounted
// one fails and is marked, and the set takes 60269.
TEST_F(SnapVolumeAgeingTest, AgeingMarksWhatTheProcedureCouldNotAge)
{
    zqSpyOnProcedure(*db, "archPruneSnapArchiveFiles");
    volume(1);
    volume(2);
    volume(3, 4);
    volume(4, 1);
    mounted(2);
    SMVolSnapInfo set = setOf({{1, 0}, {2, 0}, {3, 4}, {4, 0}, {40, 0}});
    EXPECT_EQ(60269, facade.ageVolumes(&set, nullptr));
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ("archPruneSnapArchiveFiles|<archPruneSnapArchiveFiles><SMVolumeId>1</SMVolumeId><SMVolumeId>2"
              "</SMVolumeId><SMVolumeId>4</SMVolumeId><SMVolumeId>40</SMVolumeId></archPruneSnapArchiveFiles>",
              calls()[0]);
    EXPECT_EQ(1, pruneFlags(1));
    EXPECT_EQ(0, pruneFlags(2));
    EXPECT_EQ(4, pruneFlags(3));
    EXPECT_EQ(0, at(set, 0).getErrorCode());
    EXPECT_EQ(60269, at(set, 1).getErrorCode());
    EXPECT_EQ("The volume is still mounted and cannot be aged.", at(set, 1).getErrorString());
    EXPECT_EQ(0, at(set, 3).getErrorCode());
    EXPECT_EQ(0, at(set, 4).getErrorCode());
    EXPECT_EQ(60269, set.getStatus());
    EXPECT_EQ(60269, set.getErrorCode());
    EXPECT_NE('\0', facade.m_errorString[0]);
}

// Ageing stops at a volume in error before the procedure runs, unless the
// set's operation source is 3; deleting leaves such a volume out, runs the
// procedure for the rest and fails the set with the volume's code.
TEST_F(SnapVolumeAgeingTest, VolumesAlreadyInError)
{
    zqSpyOnProcedure(*db, "archPruneSnapArchiveFiles");
    zqSpyOnProcedure(*db, "archDeleteSnapArchiveFiles");
    volume(1);
    volume(2);
    volume(3);
    const auto withError = [this](int opSource) {
        SMVolSnapInfo set = setOf({{1, 0}, {2, 0}, {3, 0}}, opSource);
        at(set, 1).setErrorCode(77);
        at(set, 1).setErrorString("agent failed");
        return set;
    };

    SMVolSnapInfo aged = withError(2);
    EXPECT_EQ(77, facade.ageVolumes(&aged, nullptr));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(60269, aged.getStatus());
    EXPECT_EQ(77, aged.getErrorCode());
    EXPECT_EQ(0, pruneFlags(1));

    ZQMMDBSnapInfo second;
    SMVolSnapInfo handedOn = withError(3);
    EXPECT_EQ(0, second.ageVolumes(&handedOn, nullptr));
    ASSERT_EQ(1u, calls().size());
    EXPECT_NE(std::string::npos, calls()[0].find("<SMVolumeId>2</SMVolumeId>"));
    EXPECT_EQ(1, pruneFlags(2));

    ZQMMDBSnapInfo third;
    SMVolSnapInfo deleted = withError(2);
    EXPECT_EQ(77, third.deleteVolumes(&deleted, nullptr));
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ("archDeleteSnapArchiveFiles|<archDeleteSnapArchiveFiles><SMVolumeId>1</SMVolumeId><SMVolumeId>3"
              "</SMVolumeId></archDeleteSnapArchiveFiles>",
              calls()[1]);
    EXPECT_EQ(60271, deleted.getStatus());
    EXPECT_EQ(77, deleted.getErrorCode());
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMVolume"));
}

// Deleting removes each volume with its maps and metadata, and a snap no
// map names any more, into the history; a mounted volume stays and is
// marked; an unknown one is no failure.
TEST_F(SnapVolumeAgeingTest, DeletingMovesVolumesAndUnmappedSnapsIntoTheHistory)
{
    volume(1);
    volume(2);
    volume(3);
    mounted(3);
    db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (11), (12)");
    db->exec("INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId) VALUES (101, 1, 11), (102, 2, 12), "
             "(103, 3, 12)");
    db->exec("INSERT INTO SMMetaData (MetaDataId, RefType, RefId) VALUES (901, 1, 1), (902, 2, 11), (903, 2, 12)");

    SMVolSnapInfo set = setOf({{1, 0}, {2, 0}, {3, 0}, {40, 0}});
    EXPECT_EQ(60271, facade.deleteVolumes(&set, nullptr));
    EXPECT_EQ(60271, at(set, 2).getErrorCode());
    EXPECT_EQ(0, at(set, 3).getErrorCode());
    EXPECT_EQ(60271, set.getStatus());
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMVolume"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolumeDeleted WHERE SMVolumeId IN (1, 2)"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolSnapMapDeleted"));
    EXPECT_EQ(12, db->queryInt("SELECT SMSnapId FROM SMSnap"));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMSnapDeleted WHERE SMSnapId = 11"));
    EXPECT_EQ(903, db->queryInt("SELECT MetaDataId FROM SMMetaData"));

    // Nothing left that fails: 0, also on a facade holding an earlier error.
    ZQMMDBSnapInfo second;
    second.setErrorCode(5);
    SMVolSnapInfo again = setOf({{1, 0}, {40, 0}});
    EXPECT_EQ(0, second.deleteVolumes(&again, nullptr));
    EXPECT_EQ(0, second.ageVolumes(&again, nullptr));
    EXPECT_EQ(0, again.getStatus());
}

// A failure of the call is its own, whatever an earlier call left in the
// facade: a volume handed in with an error (its code, a text naming it),
// volumes the procedure could not handle (60269 or 60271 saying so), a
// procedure that failed (with the database's text).
TEST_F(SnapVolumeAgeingTest, AFailureReplacesWhatAnEarlierCallLeft)
{
    volume(1);
    volume(2);
    mounted(2);
    const auto inError = [](int opSource) {
        SMVolSnapInfo set = setOf({{1, 0}}, opSource);
        at(set, 0).setErrorCode(77);
        at(set, 0).setErrorString("agent failed");
        return set;
    };
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"ageing a volume in error",
             [inError](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = inError(2);
                 return f.ageVolumes(&set, nullptr);
             },
             77, 77, "SMVolumeId [1] cannot be aged: agent failed"},
            {"deleting a volume in error",
             [inError](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = inError(2);
                 return f.deleteVolumes(&set, nullptr);
             },
             77, 77, "SMVolumeId [1] cannot be deleted from the database: agent failed"},
            {"ageing a mounted volume",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = setOf({{2, 0}});
                 return f.ageVolumes(&set, nullptr);
             },
             60269, 60269, "the procedure could not age 1 of the set's volumes"},
            {"deleting a mounted volume",
             [](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = setOf({{2, 0}});
                 return f.deleteVolumes(&set, nullptr);
             },
             60271, 60271, "the procedure could not delete 1 of the set's volumes"},
            {"ageing on a failing database",
             [](ZQMMDBSnapInfo& f) {
                 zqArmFault("EXEC archPruneSnapArchiveFiles", 1, 10, "disk I/O error (injected)");
                 SMVolSnapInfo set = setOf({{1, 0}});
                 return f.ageVolumes(&set, nullptr);
             },
             60269, 60269, "disk I/O error (injected)"},
        },
        db.get());
}

TEST_F(SnapVolumeAgeingTest, AnEmptyRequestStillRunsTheProcedure)
{
    zqSpyOnProcedure(*db, "archPruneSnapArchiveFiles");
    SMVolSnapInfo set = setOf({{1, 3}, {2, 6}});
    EXPECT_EQ(0, facade.ageVolumes(&set, nullptr));
    ASSERT_EQ(1u, calls().size());
    EXPECT_EQ("archPruneSnapArchiveFiles|<archPruneSnapArchiveFiles></archPruneSnapArchiveFiles>", calls()[0]);
    EXPECT_EQ(-1, facade.ageVolumes(nullptr, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
}

// Rows a real body does not give for the facade's requests: a failure about
// no volume gives the facade its code; 60263 fails only a deletion.
TEST_F(SnapVolumeAgeingTest, RowsAboutNoVolumeAndCodesThatAreNoFailure)
{
    ZqProcRows aged(*db, zqRowLayout(static_cast<ArchPruneSnapArchiveFiles_t*>(nullptr)), "archPruneSnapArchiveFiles");
    aged.add({{"SMVolumeId", "1"}, {"MMErrCode", "60263"}});
    aged.add({{"SMVolumeId", "1"}, {"MMErrCode", "60210"}});
    aged.add({{"SMVolumeId", "0"}, {"MMErrCode", "555"}, {"retStr", ZqProcRows::lit("no request")}});
    ZqProcRows deleted(*db, zqRowLayout(static_cast<ArchDeleteSnapArchiveFiles_t*>(nullptr)),
                       "archDeleteSnapArchiveFiles");
    deleted.add({{"SMVolumeId", "1"}, {"MMErrCode", "60263"}, {"retStr", ZqProcRows::lit("aged")}});

    SMVolSnapInfo set = setOf({{1, 0}});
    EXPECT_EQ(555, facade.ageVolumes(&set, nullptr));
    EXPECT_EQ(0, at(set, 0).getErrorCode());
    EXPECT_EQ(555, set.getErrorCode());
    EXPECT_EQ(60269, set.getStatus());

    ZQMMDBSnapInfo second;
    SMVolSnapInfo other = setOf({{1, 0}});
    EXPECT_EQ(60271, second.deleteVolumes(&other, nullptr));
    EXPECT_EQ(60263, at(other, 0).getErrorCode());
    EXPECT_EQ("aged", at(other, 0).getErrorString());
}

TEST_F(SnapVolumeAgeingTest, AFailedProcedureCallFailsTheSet)
{
    struct Case {
        const char* procedure;
        int code;
    };
    for (const Case& c :
         {Case {"EXEC archPruneSnapArchiveFiles", 60269}, Case {"EXEC archDeleteSnapArchiveFiles", 60271}}) {
        SCOPED_TRACE(c.procedure);
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = setOf({{1, 0}});
        zqArmFault(c.procedure, 1, 5, "database is locked");
        const int rc = c.code == 60269 ? f.ageVolumes(&set, nullptr) : f.deleteVolumes(&set, nullptr);
        EXPECT_EQ(c.code, rc);
        EXPECT_EQ(c.code, set.getStatus());
        EXPECT_NE(nullptr, std::strstr(f.m_errorString, "database is locked"));
    }
}

} // namespace
