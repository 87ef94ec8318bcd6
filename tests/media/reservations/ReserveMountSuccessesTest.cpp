// Every operation of the reservation release facade that succeeds leaves the
// error holder whole: clean on a new facade, and an earlier failure as it was
// on a facade that failed before (none of them clears the holder when it
// starts). Each call runs on the database as it was set up.
#include "media/media/MediaFixture.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBReserveMount.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

namespace {

class ReserveMountSuccessesTest : public MediaTest {
protected:
    // Job 10 running, job 11 ended. Reservation 1 without links; 2 (on drive
    // 5, its interrupt marker set) linked to job 11 and to job 12, which has
    // no job row; 3 (on drive 5) linked to job 11.
    void SetUp() override
    {
        MediaTest::SetUp();
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, state) VALUES (10, 2, 1), (11, 2, 3)");
        db->exec("INSERT INTO MMResource (ResourceId, DriveId, InterruptJobMarker) VALUES (1, 0, 0), (2, 5, 4), "
                 "(3, 5, 0)");
        db->exec("INSERT INTO MMResourceToJob (RCID, ResourceId, JobIdHigh, JobIdLow) VALUES (20, 2, 0, 11), "
                 "(21, 2, 0, 12), (30, 3, 0, 11)");
    }
};

using Reserve = ZQMMDBReserveMount;

int jobRunning(Reserve& f, long long jobId, bool expected)
{
    bool running = !expected;
    const int rc = f.isJobRunning(jobId, running);
    EXPECT_EQ(expected, running);
    return rc;
}

TEST_F(ReserveMountSuccessesTest, SuccessesLeaveTheHolderWhole)
{
    zqExpectWholeAfterSuccesses<Reserve>(
        {
            {"isJobRunning, running", [](Reserve& f) { return jobRunning(f, 10, true); }, 0},
            {"isJobRunning, ended", [](Reserve& f) { return jobRunning(f, 11, false); }, 0},
            {"isJobRunning, no such job", [](Reserve& f) { return jobRunning(f, 99, false); }, 0},
            {"releaseResForJobsNotRunning, no links",
             [](Reserve& f) { return f.releaseResForJobsNotRunning(1, nullptr); }, 0},
            {"releaseResForJobsNotRunning, jobs that do not run",
             [](Reserve& f) { return f.releaseResForJobsNotRunning(2, nullptr); }, 0},
            {"releaseResForJobsNotRunning, on the caller's transaction",
             [](Reserve& f) {
                 DBtran tran(false);
                 EXPECT_EQ(0, tran.startTran());
                 const int rc = f.releaseResForJobsNotRunning(3, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
            {"releaseAllResForJobsNotRunning", [](Reserve& f) { return f.releaseAllResForJobsNotRunning(); }, 0},
            {"releaseDriveResForJobsNotRunning",
             [](Reserve& f) { return f.releaseDriveResForJobsNotRunning(5, nullptr); }, 0},
            {"releaseDriveResForJobsNotRunning, a drive without reservations",
             [](Reserve& f) { return f.releaseDriveResForJobsNotRunning(6, nullptr); }, 0},
        },
        db.get());
}

} // namespace
