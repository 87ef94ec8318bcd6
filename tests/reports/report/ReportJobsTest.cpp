// Job and volume lookups of the report facade over real tables: the jobs
// with data on a volume or medium, the valid data on a media side, tracker
// policy and rule names, a job's drives and media agents, and a medium's
// volumes as entries and as rows.
#include "reports/report/ReportFixture.h"

#include "Db/Proc/GetJobListByMediaId.h"
#include "Db/Tbl/MMVolume.h"
#include "support/ZqProcRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture of one tape, 9, with sides 90 and 91, volumes 901 and 902 on side 90 and 903 on side 91,
// and five chunks over them.
class ReportJobsTest : public ReportTest {
protected:
    // Each chunk size is a distinct power of two times 1000, so every size sum in the tests shows
    // exactly which chunks it counted.
    void SetUp() override
    {
        ReportTest::SetUp();
        addTape(9, "BC9");
        addSide(90, 9);
        addSide(91, 9);
        addVolume(901, 9, 90);
        addVolume(902, 9, 90);
        addVolume(903, 9, 91);
        // Chunks 1 and 3 belong to job 100 on two volumes and two copies, so job 100 shows up
        // twice in the medium's per-chunk lists.
        addChunk(1, 901, 11, 100, 5, 1000);
        addChunk(2, 901, 12, 200, 5, 2000);
        addChunk(3, 902, 13, 100, 6, 4000);
        // File 14's copy 6 is marked invalid. Job 300 still appears in the medium's job list, but
        // its 8000 bytes are left out of the side's data size.
        addChunk(4, 902, 14, 300, 6, 8000, false);
        addChunk(5, 903, 15, 400, 5, 16000);
    }
};

TEST_F(ReportJobsTest, JobsOfAVolumeAndOfAMedium)
{
    // The -1 already in the vector shows that the call appends to it rather than replacing it.
    std::vector<std::int64_t> jobs = {-1};
    // Volume 901 holds chunks 1 and 2, which belong to jobs 100 and 200.
    ASSERT_EQ(1, rpt.getJobListByVolumeId(901, 0, 0, jobs, false)) << rpt.m_errorString;
    EXPECT_EQ((std::vector<std::int64_t> {-1, 100, 200}), jobs);
    // Volume 904 has no chunks. The call still answers 1 and leaves the three entries as they
    // were.
    ASSERT_EQ(1, rpt.getJobListByVolumeId(904, 0, 0, jobs, true));
    EXPECT_EQ(3u, jobs.size());

    jobs.clear();
    // The result has one entry per chunk on the medium's volumes, including the invalid chunk 4 of
    // job 300. Null pointers for volumes and copies are accepted.
    ASSERT_EQ(1, rpt.getJobListByMediaId(9, &jobs, nullptr, nullptr));
    EXPECT_EQ((std::vector<std::int64_t> {100, 100, 200, 300, 400}), jobs);
    jobs.clear();
    std::vector<std::uint64_t> volumes, copies;
    // Volumes and copies are filled in step with jobs, so entry i of each vector describes the
    // same chunk.
    ASSERT_EQ(1, rpt.getJobListByMediaId(9, &jobs, &volumes, &copies));
    EXPECT_EQ((std::vector<std::uint64_t> {901, 902, 901, 902, 903}), volumes);
    EXPECT_EQ((std::vector<std::uint64_t> {5, 6, 5, 6, 5}), copies);

    // The procedure's result is replaced with rows the test supplies: one good row, then a row
    // whose fetch fails.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const GetJobListByMediaId_t*>(nullptr)), "getJobListByMediaId");
    rows.add({{"r_jobId", "7"}, {"r_volId", "8"}});
    rows.addFailingRow();
    jobs.clear();
    volumes.clear();
    // The call answers 0 but keeps what the good row appended before the failure, and a null
    // copies pointer is still accepted.
    EXPECT_EQ(0, rpt.getJobListByMediaId(9, &jobs, &volumes, nullptr));
    EXPECT_EQ((std::vector<std::int64_t> {7}), jobs);
    EXPECT_EQ((std::vector<std::uint64_t> {8}), volumes);
    EXPECT_TRUE(logged("Error fetching job List for media [9]. Error ["));
}

TEST_F(ReportJobsTest, ValidDataOnAMediaSide)
{
    std::int64_t size = -1;
    // Side 90 holds volumes 901 and 902, which carry the valid chunks 1, 2 and 3.
    ASSERT_EQ(1, rpt.getDataSizeOnMountPath(90, size)) << rpt.m_errorString;
    EXPECT_EQ(1000 + 2000 + 4000, size); // the invalid copy's 8000 left out
    ASSERT_EQ(1, rpt.getDataSizeOnMountPath(91, size));
    EXPECT_EQ(16000, size);
    // Once side 91's only file copy is invalid, the call answers 1 with a size of 0, not a
    // failure.
    db->exec("UPDATE archFileCopy SET isValid = 0 WHERE archFileId = 15");
    ASSERT_EQ(1, rpt.getDataSizeOnMountPath(91, size));
    EXPECT_EQ(0, size);

    // A side id with no row answers 0 and leaves the caller's 77 in place.
    size = 77;
    EXPECT_EQ(0, rpt.getDataSizeOnMountPath(0, size));
    EXPECT_EQ(77, size);
    EXPECT_TRUE(logged("Error getOneRow with mediaSideId [0] in RptGetDataSizeOnMedia."));
}

TEST_F(ReportJobsTest, TrackerPolicyAndRuleNames)
{
    db->exec("INSERT INTO QWPolicy (PolicyId, PolicyName) VALUES (3, 'monthly vault')");
    db->exec("INSERT INTO QWRule (RuleId, RuleName) VALUES (4, 'after full')");
    // Both buffers are prefilled with "kept" to show that a missing id leaves them unwritten.
    char policy[513] = "kept", rule[65] = "kept";
    EXPECT_EQ(0, rpt.getTmPolicyName(5, policy));
    EXPECT_STREQ("kept", policy);
    EXPECT_EQ(0, rpt.getTmRuleName(5, rule));
    EXPECT_STREQ("kept", rule);
    EXPECT_TRUE(logged("Error getOneRow with policyId [5] in QWPolicy."));
    ASSERT_EQ(1, rpt.getTmPolicyName(3, policy));
    EXPECT_STREQ("monthly vault", policy);
    ASSERT_EQ(1, rpt.getTmRuleName(4, rule));
    EXPECT_STREQ("after full", rule);
}

TEST_F(ReportJobsTest, DrivesAndMediaAgentsOfAJob)
{
    // The drives are added out of id order.
    addDrive(2, 0, "drive two");
    addDrive(1, 0, "drive one");
    db->exec("INSERT INTO APP_Client (id, name) VALUES (31, 'ma31'), (30, 'ma30'), (32, '')");
    // Job 100 has drive 2 twice and drive 1 under deployment 2, plus a drive-0 row under
    // deployment 3. Job 200's only row has drive 0, for which no drive row exists.
    db->exec("INSERT INTO JMJobResourceHistory (jobId, kelvaneId, ClientId, DriveId) VALUES (100, 2, 31, 2), "
             "(100, 2, 30, 1), (100, 2, 32, 2), (100, 3, 33, 0), (200, 2, 30, 0)");

    std::string text = "old";
    // Drive 2's two history rows produce one name, and the names are joined with a comma and a
    // space.
    ASSERT_EQ(1, rpt.getDriveByJobId(100, text, false)) << rpt.m_errorString;
    EXPECT_EQ("drive one, drive two", text);
    // The text is overwritten, not appended to, so the earlier result is gone.
    ASSERT_EQ(1, rpt.getDriveByJobId(200, text, true)); // no drive: no row, no line
    EXPECT_EQ("", text);

    text = "old";
    // Deployment 2 of job 100 names clients 31, 30 and 32.
    ASSERT_EQ(1, rpt.getMAByJobId(2, 100, text, false));
    EXPECT_EQ("ma30, ma31", text); // client 32 has no name
    // Job 300 has no history rows, which still counts as success with empty text.
    ASSERT_EQ(1, rpt.getMAByJobId(2, 300, text, false));
    EXPECT_EQ("", text);

    // Job ids beyond the job tables' 32 bits are refused, not narrowed.
    text = "old";
    // (1 << 32) + 100 is 4294967396, which does not fit in 32 bits. The call answers 0 with code
    // 103 and empties the text.
    EXPECT_EQ(0, rpt.getMAByJobId(2, (1LL << 32) + 100, text, false));
    EXPECT_EQ("", text);
    EXPECT_EQ(103, rpt.m_errorCode);
    EXPECT_EQ(0, rpt.getDriveByJobId((1LL << 32) + 100, text, false));

    // The next statement that reads APP_Client fails with the given text, and that text reaches
    // the log line.
    zqArmFault("FROM \"APP_Client\"", 1, 5, "disk I/O error");
    EXPECT_EQ(0, rpt.getMAByJobId(2, 100, text, false));
    EXPECT_TRUE(logged("Error fetching media agents for job [100]. Error [disk I/O error"));
}

TEST_F(ReportJobsTest, VolumesOfAMedium)
{
    // 4294967301 is 2^32 + 5, so the entry's backup time reads 5, its low 32 bits.
    db->exec("UPDATE MMVolume SET VolumeName = " + ZqTestDatabase::lit(std::string(112, 'n')) +
             ", LastBackupTime = 4294967301, LastRestoreTime = 6 WHERE VolumeId = 901");
    db->exec("UPDATE MMVolume SET VolumeName = '' WHERE VolumeId = 902");
    // 3145728 bytes is 3 × 1048576, which gives 3 MB on volumes of side 90.
    db->exec("UPDATE MMMediaSide SET FreeBytes = 3145728 WHERE MediaSideId = 90");

    // The vector starts with one default entry, so the medium's three volumes land at indices 1 to
    // 3.
    std::vector<VolumeInfo> volumes(1);
    ASSERT_EQ(1, rpt.getVolumeListByMediaId(9, volumes)) << rpt.m_errorString;
    ASSERT_EQ(4u, volumes.size());
    EXPECT_EQ(901, volumes[1].volumeId);
    EXPECT_EQ(std::string(112, 'n'), volumes[1].volumeName);
    EXPECT_EQ(902, volumes[1].volumeFlags); // the fixture's flags: id + 1
    EXPECT_EQ(5, volumes[1].lastBackupTime);
    EXPECT_EQ(6, volumes[1].lastRestoreTime);
    EXPECT_EQ(3, volumes[1].freeBytesMB);
    EXPECT_STREQ("", volumes[2].volumeName);
    // Volume 903 lies on side 91, which the update above left alone.
    EXPECT_EQ(0, volumes[3].freeBytesMB);

    // This overload fills the table's own rows instead of entries. The vector starts empty here.
    std::vector<MMVolume_t> rows;
    ASSERT_EQ(1, rpt.getVolumeListByMediaId(9, rows));
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(903, rows[2].VolumeId);
    EXPECT_EQ(91, rows[2].MediaSideId);

    // A medium with no volumes answers 1 and leaves the three rows as they were.
    ASSERT_EQ(1, rpt.getVolumeListByMediaId(10, rows)); // a medium without volumes
    EXPECT_EQ(3u, rows.size());
    zqArmFault("FROM \"MMVolume\"", 1, 5, "disk I/O error");
    EXPECT_EQ(0, rpt.getVolumeListByMediaId(9, rows));
    EXPECT_TRUE(logged("Error fetching voulume IDs for media [9]. Error [disk I/O error"));
}

} // namespace
