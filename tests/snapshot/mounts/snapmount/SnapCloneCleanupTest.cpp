// Test clones due for clean-up (getVolumeClonesForCleanup): the clones that
// MM_SMCleanupTestCloneMNM's body names, each rebuilt as one set from its
// clone environment, on both ways.
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

class SnapCloneCleanupTest : public ZqDbTest {
protected:
    // Job 70 wrote volumes A and B on snap S with metadata of A and S; job
    // 80 cloned them on host 21 with a reservation that has run out.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolSnapInfo source;
        source.setJobId(70);
        source.addVolume(newVolume(-1, 70));
        source.addVolume(newVolume(-2, 70));
        source.addSnap(newSnap(-11));
        source.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        source.addMetaData(newMetaData(-22, 7, SM_REF_SNAP, -11, "of S"));
        source.addMetaData(newMetaData(-23, 8, SM_REF_VOLUME, -2, "of B"));
        source.addVolSnapMap(newMap(-1, -11));
        source.addVolSnapMap(newMap(-2, -11));
        ASSERT_EQ(0, facade.addXDRInfoToDB(source, nullptr)) << facade.m_errorString;
        A = source.volumes().front().getSMVolumeId();
        B = source.volumes().back().getSMVolumeId();
        S = source.snaps().front().getSMSnapId();
        clone = cloneOf(source, 80, 21);
        MA = clone.volumes().front().getReserveField3();
        MB = clone.volumes().back().getReserveField3();
    }

    // The set cloned by job jobId on host hostId, its reservation run out:
    // what addMountVolSnaps recorded, and the job's active test clone.
    SMVolSnapInfo cloneOf(const SMVolSnapInfo& source, int jobId, int hostId)
    {
        SMVolSnapInfo set;
        set.setJobId(jobId);
        for (SMVolumeInfo volume : source.volumes()) {
            volume.setMountHostId(hostId);
            volume.setTestEnvReservationTime(-60);
            set.addVolume(volume);
        }
        for (const SMSnapInfo& snap : source.snaps())
            set.addSnap(snap);
        for (const SMVolSnapMapInfo& map : source.volSnapMaps())
            set.addVolSnapMap(map);
        // Only A's item has a mount-side copy (it hides A's own item).
        if (source.numOfMetaData() > 0)
            set.addMetaData(source.metaData().front());
        DBtran tran;
        EXPECT_EQ(0, tran.startTran());
        EXPECT_EQ(0, facade.addMountVolSnaps(set, &tran)) << facade.m_errorString;
        EXPECT_EQ(0, tran.commitTran());
        // An active test clone of the job.
        db->insert("SMTestCloneDetails", {{"OpJobId", std::to_string(jobId)}, {"OpStatus", "1"}, {"Flags", "0"}});
        return set;
    }

    ZQMMDBSnapInfo facade;
    ScopedTestSettings settings;
    SMVolSnapInfo clone;
    int A = 0, B = 0, S = 0, MA = 0, MB = 0;
};

TEST_F(SnapCloneCleanupTest, EachCloneComesBackAsOneSetOnBothWays)
{
    for (const char* optimised : {"0", "1"}) {
        settings.set("nSnapDbOptimizationEnabled", optimised);
        ZQMMDBSnapInfo f;
        std::map<int, SMVolSnapInfo> clones {{1, SMVolSnapInfo()}};
        ASSERT_EQ(0, f.getVolumeClonesForCleanup(clones, 0, nullptr));
        ASSERT_EQ(1u, clones.size()) << optimised;
        const SMVolSnapInfo& set = clones.begin()->second;
        EXPECT_EQ(0, f.m_errorCode) << f.m_errorString;

        ASSERT_EQ(2, set.numOfVolume());
        EXPECT_EQ(A, set.volumes().front().getSMVolumeId());
        EXPECT_EQ(MA, set.volumes().front().getReserveField3());
        EXPECT_EQ(21, set.volumes().front().getMountHostId());
        EXPECT_EQ(MB, set.volumes().back().getReserveField3());
        ASSERT_EQ(1, set.numOfSnap());
        EXPECT_EQ(S, set.snaps().front().getSMSnapId());
        EXPECT_EQ(clone.snaps().front().getRetryCount(), set.snaps().front().getReserveField3());
        ASSERT_EQ(2, set.numOfVolSnapMap());
        EXPECT_GT(set.volSnapMaps().front().getReserveField3(), 0);
        EXPECT_EQ(0, set.numOfSnapShotEngine());
        EXPECT_EQ(0, set.numOfControlHost());

        // The mount side's item of A hides A's own; B's and S's items come
        // from the source; the clone-environment entry is last.
        std::vector<std::string> texts;
        for (const SMMetaDataInfo& m : set.metaData())
            texts.push_back(m.getMetaData());
        ASSERT_EQ(4u, texts.size()) << optimised;
        EXPECT_EQ("of A", texts[0]);
        EXPECT_EQ(SM_REF_VOLUME, set.metaData().front().getRefType());
        EXPECT_EQ(A, set.metaData().front().getRefId());
        EXPECT_EQ("of B", texts[1]);
        EXPECT_EQ("of S", texts[2]);
        EXPECT_EQ(clone.metaData().back().getMetaData(), texts[3]);
        EXPECT_EQ(39, set.metaData().back().getMetaDataType());
    }
}

TEST_F(SnapCloneCleanupTest, OnlyClonesDueOnTheHostAskedFor)
{
    std::map<int, SMVolSnapInfo> clones;
    ASSERT_EQ(0, facade.getVolumeClonesForCleanup(clones, 22, nullptr));
    EXPECT_TRUE(clones.empty());
    ASSERT_EQ(0, facade.getVolumeClonesForCleanup(clones, 21, nullptr));
    EXPECT_EQ(1u, clones.size());

    db->exec("UPDATE SMMountVolume SET TestEnvReservationTime = CAST(strftime('%s','now') AS INTEGER) + 3600");
    ASSERT_EQ(0, facade.getVolumeClonesForCleanup(clones, 0, nullptr));
    EXPECT_TRUE(clones.empty()) << "a reservation still running is not due";
}

TEST_F(SnapCloneCleanupTest, ClonesOfOneSourceMadeInTheSameSecondAreKeptApartByTheirEnvironment)
{
    SMVolSnapInfo source;
    source.addVolume(clone.volumes().front());
    source.addSnap(clone.snaps().front());
    source.addVolSnapMap(clone.volSnapMaps().front());
    const SMVolSnapInfo second = cloneOf(source, 81, 21);
    // Both environments made in the same second.
    db->exec("UPDATE SMMountVolume SET CreationTime = 1700000000");
    const long long firstEnv =
        db->queryInt("SELECT ReserveField1 FROM SMMountVolume WHERE SMMountVolumeId = " + std::to_string(MA));
    const long long secondEnv = db->queryInt("SELECT ReserveField1 FROM SMMountVolume WHERE SMMountVolumeId = " +
                                             std::to_string(second.volumes().front().getReserveField3()));
    ASSERT_GT(firstEnv, 0);
    ASSERT_NE(firstEnv, secondEnv);
    std::map<int, SMVolSnapInfo> clones;
    ASSERT_EQ(0, facade.getVolumeClonesForCleanup(clones, 0, nullptr));
    ASSERT_EQ(2u, clones.size());
    ASSERT_EQ(1u, clones.count(static_cast<int>(firstEnv)));
    ASSERT_EQ(1u, clones.count(static_cast<int>(secondEnv)));
    const SMVolSnapInfo& first = clones.at(static_cast<int>(firstEnv));
    const SMVolSnapInfo& later = clones.at(static_cast<int>(secondEnv));
    EXPECT_EQ(2, first.numOfVolume());
    ASSERT_EQ(1, later.numOfVolume());
    EXPECT_EQ(second.volumes().front().getReserveField3(), later.volumes().front().getReserveField3());
    // A's maps are every map any row named for A, whichever clone.
    EXPECT_EQ(1, later.numOfVolSnapMap());
}

TEST_F(SnapCloneCleanupTest, AnyFailedReadFailsTheListAndLeavesItEmpty)
{
    // The procedure's fetch, or a read of a record it names, on either way:
    // the code is the result, the result is empty (no clone with a record
    // missing or zeroed in its place).
    const struct {
        const char* pattern;
        const char* optimised;
    } cases[] = {
        {"FROM SMTestCloneDetails WHERE OpStatus", "0"},
        {"FROM \"SMVolSnapMap\"", "0"},
        {"FROM \"SMVolSnapMap\"", "1"},
        {"FROM \"SMMetaData\"", "1"},
        {"FROM \"SMMountVolume\"", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " optimised " + c.optimised);
        settings.set("nSnapDbOptimizationEnabled", c.optimised);
        ZQMMDBSnapInfo f;
        zqArmFault(c.pattern, 0, 5, "database is locked");
        std::map<int, SMVolSnapInfo> clones {{1, SMVolSnapInfo()}};
        // The procedure's code, or the table's for a record it names.
        const int rc = f.getVolumeClonesForCleanup(clones, 0, nullptr);
        EXPECT_TRUE(rc == 5 || rc == 259) << rc;
        EXPECT_TRUE(clones.empty());
        EXPECT_EQ(rc, f.m_errorCode);
        EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("database is locked"));
        zqDbClearFaults();
    }
    // An error an earlier call left is cleared first: a clean list is 0.
    ZQMMDBSnapInfo f;
    f.setErrorCode(254);
    std::map<int, SMVolSnapInfo> clones;
    EXPECT_EQ(0, f.getVolumeClonesForCleanup(clones, 0, nullptr));
    EXPECT_EQ(0, f.m_errorCode);
    EXPECT_EQ(1u, clones.size());
}

TEST_F(SnapCloneCleanupTest, ACloneWithoutItsEnvironmentEntryGetsNoZeroedRecord)
{
    db->exec("UPDATE SMMountVolume SET ReserveField1 = 0");
    std::map<int, SMVolSnapInfo> clones;
    ASSERT_EQ(0, facade.getVolumeClonesForCleanup(clones, 0, nullptr));
    // Without its entry a mount volume is a clone of its own.
    ASSERT_FALSE(clones.empty());
    for (const auto& clone : clones)
        for (const SMMetaDataInfo& m : clone.second.metaData())
            EXPECT_NE(0, m.getMetaDataId()) << "a zeroed metadata record";
}

TEST_F(SnapCloneCleanupTest, OnlyThePlainWayReadsScsiDetailsForExportedClones)
{
    zqSpyOnProcedure(*db, "MM_SMGetSCSIDetails");
    std::map<int, SMVolSnapInfo> clones;
    ASSERT_EQ(0, facade.getVolumeClonesForCleanupWithoutDbOpt(clones, 0, nullptr));
    EXPECT_TRUE(zqProcCalls(*db).empty()) << "a clone without the export flags reads none";
    db->exec("UPDATE SMMountVolume SET VolumeFlagsEx = 64");
    ASSERT_EQ(0, facade.getVolumeClonesForCleanupDbOpt(clones, 0, nullptr));
    EXPECT_TRUE(zqProcCalls(*db).empty());
    ASSERT_EQ(0, facade.getVolumeClonesForCleanupWithoutDbOpt(clones, 0, nullptr));
    EXPECT_EQ(1u, zqProcCalls(*db).size());
}

} // namespace
