// Drive lookups of the report facade: the drives of a library with the jobs
// that hold them (real body; runs of rows merged), the drive rows of a
// library and of a drive pool, and the controller of a drive in a pool.
#include "reports/report/ReportFixture.h"

#include "Db/Proc/RptGetDriveListByLibId.h"
#include "Db/Tbl/MMDrive.h"
#include "support/ZqProcRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ReportDrivesTest : public ReportTest {
protected:
    void addPoolDrive(int driveId, int masterPoolId, int mediaId = 0)
    {
        // The vendor text is 16 characters long, the mount count is ten times the drive id, and
        // the clean time 4294967297 is 2^32 + 1, whose low 32 bits read as 1.
        db->exec("INSERT INTO MMDrive (DriveId, AliasName, MasterPoolId, MediaId, DriveVendor, DriveModel, "
                 "FirmwareRevision, NumMountsLifeTime, LastCleantime) VALUES (" +
                 n(driveId) + ", 'drive " + n(driveId) + "', " + n(masterPoolId) + ", " + n(mediaId) +
                 ", 'VENDOR-SIXTEEN-X', 'model', 'fw', " + n(driveId * 10) + ", 4294967297)");
    }
    // Job jobId holds a reservation of drive driveId.
    void addDriveJob(int resourceId, int driveId, int jobId)
    {
        db->exec("INSERT INTO MMResource (ResourceId, DriveId) VALUES (" + n(resourceId) + ", " + n(driveId) + ")");
        // With JobIdHigh 0 the report gives back jobId as stored.
        db->exec("INSERT INTO MMResourceToJob (ResourceId, JobIdHigh, JobIdLow) VALUES (" + n(resourceId) + ", 0, " +
                 n(jobId) + ")");
    }
    void addController(int id, int driveId, int poolId, int active, const std::string& scsi = "",
                       const std::string& path = "")
    {
        db->insertRow("MMDriveController",
                      {{"DriveControllerId", id},
                       {"DriveId", driveId},
                       {"DrivePoolId", poolId},
                       {"IsActive", active},
                       {"ScsiId", scsi},
                       {"AccessPath", path}});
    }
};

TEST_F(ReportDrivesTest, DrivesOfALibraryWithTheirJobs)
{
    addLibrary(4, 1);
    // Pools 1 and 2 belong to library 4 and pool 3 to library 5; a library's drives are found
    // through their master pool, so drive 9 is left out.
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 4), (2, 4), (3, 5)");
    addTape(70, "BC70");
    addPoolDrive(7, 1, 70);
    addPoolDrive(8, 2);
    addPoolDrive(9, 3); // another library's
    addDriveJob(1, 7, 300);
    addDriveJob(2, 7, 100);
    addDriveJob(3, 7, 200);

    // One entry is there before the call; the two drives are appended after it, drive 7 at index 1
    // and drive 8 at 2.
    std::vector<DriveInfo> drives(1);
    ASSERT_EQ(1, rpt.getDriveListByLibId(4, &drives)) << rpt.m_errorString;
    ASSERT_EQ(3u, drives.size());
    const DriveInfo& seven = drives[1];
    EXPECT_EQ(7, seven.driveId);
    EXPECT_STREQ("drive 7", seven.aliasName);
    EXPECT_EQ(70, seven.mediaId);
    EXPECT_STREQ("BC70", seven.barCode);
    EXPECT_STREQ("VENDOR-SIXTEEN-X", seven.driveVendor);
    EXPECT_EQ(70, seven.numMountsLifeTime);
    EXPECT_EQ(1, seven.lastCleanTime); // low 32 bits of the stored time
    // The three reservations of drive 7 come back as one entry whose job ids are sorted, whatever
    // order they were stored in.
    EXPECT_EQ((std::vector<std::int32_t> {100, 200, 300}), seven.jobIds);
    EXPECT_EQ(8, drives[2].driveId);
    // A drive that no job holds gets a single job id 0, not an empty list.
    EXPECT_EQ((std::vector<std::int32_t> {0}), drives[2].jobIds);

    // A library without drives: 1 and nothing appended.
    drives.clear();
    ASSERT_EQ(1, rpt.getDriveListByLibId(6, &drives));
    EXPECT_TRUE(drives.empty());
}

TEST_F(ReportDrivesTest, RunsOfRowsAreMergedAndAFailureDropsTheDriveBeingGathered)
{
    ZqProcRows rows(*db, zqRowLayout(static_cast<const RptGetDriveListByLibId_t*>(nullptr)), "RptGetDriveListByLibId");
    // Adjacent rows with the same DriveId merge into one entry; the first row gives the texts, cut
    // to the fields (vendor 16, model 32), and the second row's vendor "later" is ignored.
    rows.add({{"DriveId", "7"},
              {"jobId", "1"},
              {"DriveVendor", ZqProcRows::lit(std::string(20, 'v'))},
              {"DriveModel", ZqProcRows::lit(std::string(40, 'm'))}});
    rows.add({{"DriveId", "7"}, {"jobId", "2"}, {"DriveVendor", "'later'"}});
    rows.add({{"DriveId", "9"}, {"jobId", "3"}});
    // Drive 7 here follows drive 9, so it starts a new entry instead of joining the first.
    rows.add({{"DriveId", "7"}, {"jobId", "4"}});
    rows.add({{"DriveId", "8"}, {"jobId", "5"}});
    // The failing row comes while drive 8's entry is still open, so that entry is dropped and the
    // three finished ones stay.
    rows.addFailingRow();

    std::vector<DriveInfo> drives;
    EXPECT_EQ(0, rpt.getDriveListByLibId(4, &drives));
    ASSERT_EQ(3u, drives.size()); // 7, 9, 7; drive 8 was still being gathered
    EXPECT_EQ((std::vector<std::int32_t> {1, 2}), drives[0].jobIds);
    EXPECT_EQ(std::string(16, 'v'), drives[0].driveVendor);
    EXPECT_EQ(std::string(32, 'm'), drives[0].driveModel);
    EXPECT_EQ(9, drives[1].driveId);
    EXPECT_STREQ("", drives[1].driveVendor);
    EXPECT_EQ((std::vector<std::int32_t> {4}), drives[2].jobIds);
    EXPECT_EQ(259, rpt.m_errorCode);
    EXPECT_TRUE(logged("Error fetching drive list for lib [4]. Error ["));

    // A null output vector makes the call fail with error code 103.
    EXPECT_EQ(0, rpt.getDriveListByLibId(4, static_cast<std::vector<DriveInfo>*>(nullptr)));
    EXPECT_EQ(103, rpt.m_errorCode);
}

TEST_F(ReportDrivesTest, DriveRowsOfALibraryAndOfADrivePool)
{
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 4), (2, 4), (3, 5)");
    addPoolDrive(7, 1);
    addPoolDrive(8, 2);
    addPoolDrive(9, 3);
    addController(1, 8, 20, 1);
    addController(2, 9, 20, 0);
    addController(3, 7, 21, 0);

    // The MMDrive_t overload appends plain drive rows: library 4 gives drives 7 and 8 through
    // pools 1 and 2.
    std::vector<MMDrive_t> drives;
    ASSERT_EQ(1, rpt.getDriveListByLibId(4, &drives));
    ASSERT_EQ(2u, drives.size());
    EXPECT_EQ(7, drives[0].DriveId);
    EXPECT_STREQ("drive 8", drives[1].AliasName);
    // By drive pool, every drive with a controller in pool 20 is appended, active or not; drive 9
    // comes in although its pool is library 5's.
    ASSERT_EQ(1, rpt.getDriveListByDrivePoolId(20, drives));
    ASSERT_EQ(4u, drives.size());
    EXPECT_EQ(8, drives[2].DriveId);
    EXPECT_EQ(9, drives[3].DriveId);
    // Pool 22 and library 6 have no drives: both calls return 1 and append nothing.
    ASSERT_EQ(1, rpt.getDriveListByDrivePoolId(22, drives));
    ASSERT_EQ(1, rpt.getDriveListByLibId(6, &drives));
    EXPECT_EQ(4u, drives.size());

    zqArmFault("FROM \"MMDrive\"", 1, 5, "disk I/O error");
    EXPECT_EQ(0, rpt.getDriveListByDrivePoolId(20, drives));
    EXPECT_TRUE(logged("Error fetching drive List for drive pool [20]. Error [disk I/O error"));
}

TEST_F(ReportDrivesTest, ControllerOfADriveInAPool)
{
    addController(1, 7, 20, 1, "0:1:2:3", "/dev/nst0");
    addController(2, 7, 21, 0, "0:1:2:4", "/dev/nst1");

    // The buffers hold 33 and 65 characters and start as "x", so the checks show the call
    // overwrites them.
    char scsi[33] = "x", path[65] = "x";
    bool active = false;
    // Drive 7 has controllers in pools 20 and 21; the pool picks whose SCSI id, path and active
    // flag come back.
    ASSERT_EQ(1, rpt.getDriveSCSIId(7, 20, scsi, path));
    EXPECT_STREQ("0:1:2:3", scsi);
    EXPECT_STREQ("/dev/nst0", path);
    ASSERT_EQ(1, rpt.getDCPInfo(7, 20, active));
    EXPECT_TRUE(active);
    ASSERT_EQ(1, rpt.getDCPInfo(7, 21, active));
    EXPECT_FALSE(active);

    // No controller in the pool: empty texts, false, and 1.
    active = true;
    ASSERT_EQ(1, rpt.getDriveSCSIId(7, 22, scsi, path));
    EXPECT_STREQ("", scsi);
    EXPECT_STREQ("", path);
    ASSERT_EQ(1, rpt.getDCPInfo(7, 22, active));
    EXPECT_FALSE(active);

    zqArmFault("MMDriveController", 1, 5, "disk I/O error");
    strcpy(scsi, "kept");
    // A failed read returns 0, leaves the buffers as they were and logs error code 259.
    EXPECT_EQ(0, rpt.getDriveSCSIId(7, 20, scsi, path));
    EXPECT_STREQ("kept", scsi);
    EXPECT_TRUE(logged("Failed to getInfoByDrvAndPoolId for drive [7] drive pool [20] due to error 259"));
    // The fault is armed again before the second lookup.
    zqArmFault("MMDriveController", 1, 5, "disk I/O error");
    EXPECT_EQ(0, rpt.getDCPInfo(7, 20, active));
    EXPECT_TRUE(logged("Failed to getInfoByDrivePool for drive [7] drive pool [20] due to error 259"));
}

} // namespace
