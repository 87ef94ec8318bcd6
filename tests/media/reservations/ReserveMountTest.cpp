// Release of reservations held by jobs that no longer run, over a real
// database: whether a job runs; one reservation with or without job links;
// a running job or an unreadable job state keeps the reservation whole; a
// failed release, start or commit rolls everything back; all reservations
// with the held ones skipped; the reservations of a drive, all or none.
#include "media/media/MediaFixture.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBReserveMount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each helper writes rows straight into the fixture's database, so a test sets up exactly the
// jobs, reservations and links it needs before calling the facade.
class ReserveMountTest : public MediaTest {
protected:
    void addJob(long long jobId, int state, int kelVaneId = 2)
    {
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, state) VALUES (" + n(jobId) + ", " + n(kelVaneId) + ", " +
                 n(state) + ")");
    }
    void addReservation(int resourceId, int driveId = 0, int interrupt = 0, int logicallyReleased = 0)
    {
        db->exec("INSERT INTO MMResource (ResourceId, DriveId, InterruptJobMarker, LogicallyReleased) VALUES (" +
                 n(resourceId) + ", " + n(driveId) + ", " + n(interrupt) + ", " + n(logicallyReleased) + ")");
    }
    // The job id goes through dLongToLongDB into the JobIdHigh and JobIdLow columns, so an id
    // beyond 32 bits gets its link stored the way the facade stores it.
    void addLink(int rcid, int resourceId, long long jobId)
    {
        long high = 0;
        long low = 0;
        dLongToLongDB(jobId, high, low);
        db->exec("INSERT INTO MMResourceToJob (RCID, ResourceId, JobIdHigh, JobIdLow) VALUES (" + n(rcid) + ", " +
                 n(resourceId) + ", " + n(high) + ", " + n(low) + ")");
    }
    // reservations() and links() count every row in their table; the failure tests compare these
    // counts with the counts from setup to show that nothing was removed.
    long long reservations() { return db->queryInt("SELECT COUNT(*) FROM MMResource"); }
    long long links() { return db->queryInt("SELECT COUNT(*) FROM MMResourceToJob"); }
    bool hasReservation(int id)
    {
        return db->queryInt("SELECT COUNT(*) FROM MMResource WHERE ResourceId = " + n(id)) == 1;
    }
};

TEST_F(ReserveMountTest, WhetherAJobIsRunning)
{
    addJob(10, 1);
    addJob(11, 3);
    // Job 12 is running but has kelVaneId 5, and the case table expects it to count as not
    // running.
    addJob(12, 1, 5); // another deployment
    struct Case {
        long long jobId;
        int result;
        bool running;
    };
    // Every case expects 0 except 0x10000000a, an id above 2^32, which fails with -1 and reports
    // running false.
    const Case cases[] = {{10, 0, true}, {11, 0, false}, {12, 0, false}, {99, 0, false}, {0x10000000aLL, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId);
        ZQMMDBReserveMount facade;
        // running starts as the opposite of the expected value, so the check after the call passes
        // only if isJobRunning wrote the flag.
        bool running = !c.running;
        EXPECT_EQ(facade.isJobRunning(c.jobId, running), c.result);
        EXPECT_EQ(running, c.running);
    }
    // When the JMJobInfo read fails, the facade returns -1, leaves running false and records 259;
    // it never reports "not running" with a result of 0.
    zqArmFault("FROM \"JMJobInfo\"", 1, 5, "disk I/O error");
    ZQMMDBReserveMount facade;
    bool running = true;
    EXPECT_EQ(facade.isJobRunning(10, running), -1);
    EXPECT_FALSE(running);
    EXPECT_EQ(facade.m_errorCode, 259);
}

TEST_F(ReserveMountTest, AReservationWithoutRunningJobsIsReleased)
{
    addJob(10, 3);                           // ended
    // Job 0x200000001 has no row in JMJobInfo, so the facade treats it as not running. It still
    // needs the high-part split in addLink.
    const long long unknown = 0x200000001LL; // no job row: not running
    addReservation(1);                       // no link
    addReservation(2, 0, 4);                 // two links, interrupt marker set
    addLink(20, 2, 10);
    addLink(21, 2, unknown);
    // Reservation 3 is not released, but releasing reservation 2 removes a link to job 10, and the
    // test expects that to reset reservation 3's marker from 7 to 0.
    addReservation(3, 0, 7); // linked to job 10 too: its marker is reset
    addLink(30, 3, 10);

    ZQMMDBReserveMount facade;
    ASSERT_EQ(facade.releaseResForJobsNotRunning(1, nullptr), 0) << facade.m_errorString;
    EXPECT_FALSE(hasReservation(1));
    ASSERT_EQ(facade.releaseResForJobsNotRunning(2, nullptr), 0) << facade.m_errorString;
    EXPECT_FALSE(hasReservation(2)); // went with its last link
    // Links 20 and 21 went with reservation 2; only link 30 of reservation 3 is left.
    EXPECT_EQ(links(), 1);
    EXPECT_EQ(db->queryInt("SELECT InterruptJobMarker FROM MMResource WHERE ResourceId = 3"), 0);
}

TEST_F(ReserveMountTest, RefusedOrFailedReleasesLeaveEverything)
{
    struct Case {
        const char* what;
        int resourceId;
        const char* fault; // null: none
        int nth;
        int code;
        bool dbFlag;
        const char* line;
    };
    // nth picks which matching statement fails. "job state unreadable" hits the second JMJobInfo
    // read, which is job 11 after job 10. "second link not released" hits the delete for job 12.
    const Case cases[] = {
        {"second job running", 2, nullptr, 0, 837, true, "Job 11 may still be running"},
        {"job state unreadable", 2, "FROM \"JMJobInfo\"", 2, 837, true, "Failed to determine if job 11 is running"},
        {"released logically", 4, nullptr, 0, 836, true,
         "Cannot release resource with ReservationId 4. Resource is logically released"},
        {"unknown reservation", 99, nullptr, 0, 259, false, "Failed to get ReserveInfo for ReservationId 99"},
        {"links unreadable", 2, "FROM \"MMResourceToJob\"", 1, 259, false,
         "Failed to get ResourceToJobList for ReservationId 2"},
        {"second link not released", 3, "DELETE FROM \"MMResourceToJob\"", 2, 259, false,
         "Failed to get release Resource for ReservationId 3 jobId [12]"},
        {"interrupt reset fails", 3, "UPDATE \"MMResource\"", 1, 259, true,
         "Error when resetting interrupt job id by Job 10"},
        {"reservation without links not released", 5, "DELETE FROM \"MMResource\"", 1, 259, true,
         "Cannot release resource with ReservationId 5 due to error"},
        {"commit fails", 3, "COMMIT", 1, 254, true, "Failed to commit the release of reservations"},
        {"start fails", 3, "BEGIN", 1, 290, true, "Failed to start transaction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts again from the same rows: four reservations and five links. Job 11 is
        // running, and reservation 4 is logically released.
        db->exec("DELETE FROM MMResource");
        db->exec("DELETE FROM MMResourceToJob");
        db->exec("DELETE FROM JMJobInfo");
        addJob(10, 3);
        addJob(11, 1); // running
        addJob(12, 3);
        addReservation(2);
        addLink(20, 2, 10);
        addLink(21, 2, 11);
        addLink(22, 2, 12);
        addReservation(3, 0, 1);
        addLink(30, 3, 10);
        addLink(31, 3, 12);
        addReservation(4, 0, 0, 1);
        addReservation(5);
        // Clearing the log means logs.contains can only match a line written by this case.
        logs.clear();
        if (c.fault)
            zqArmFault(c.fault, c.nth, 10, "disk I/O error");
        ZQMMDBReserveMount facade;
        EXPECT_EQ(facade.releaseResForJobsNotRunning(c.resourceId, nullptr), -1);
        EXPECT_EQ(facade.m_errorCode, c.code);
        // dbFlag is the expected m_bDBError for each case. It is not tied to the code: some 259
        // cases expect true and others false.
        EXPECT_EQ(facade.m_bDBError, c.dbFlag);
        EXPECT_STRNE(facade.m_errorString, "");
        EXPECT_TRUE(logs.contains(c.line)) << (logs.lines().empty() ? "" : logs.lines().back().text);
        // The faults are cleared before counting, so an armed fault that was never used cannot hit
        // the count queries.
        zqDbClearFaults();
        // A count still at 4 and 5 shows the call rolled back anything it released before the
        // failure.
        EXPECT_EQ(reservations(), 4);
        EXPECT_EQ(links(), 5);
    }
}

TEST_F(ReserveMountTest, OnTheCallersTransactionTheCallerDecides)
{
    addReservation(1);
    addReservation(2);
    {
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        ZQMMDBReserveMount facade;
        ASSERT_EQ(facade.releaseResForJobsNotRunning(1, &tran), 0);
        // On the caller's transaction, the facade neither commits nor ends it. The rollback below
        // then undoes the release.
        EXPECT_TRUE(tran.isStarted());
        tran.rollbackTran();
    }
    EXPECT_EQ(reservations(), 2);
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    ZQMMDBReserveMount facade;
    ASSERT_EQ(facade.releaseResForJobsNotRunning(1, &tran), 0);
    // Two releases share one transaction, and nothing is committed until commitTran.
    ASSERT_EQ(facade.releaseResForJobsNotRunning(2, &tran), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(reservations(), 0);
}

TEST_F(ReserveMountTest, ReleaseAllSkipsReservationsStillHeld)
{
    addJob(10, 3);
    addJob(11, 1);
    addReservation(1); // no link: released
    addReservation(2); // a running job: kept
    addLink(20, 2, 10);
    addLink(21, 2, 11);
    addReservation(3, 0, 0, 1); // released logically: kept
    addReservation(4);          // an ended job: released
    addLink(40, 4, 10);

    ZQMMDBReserveMount facade;
    ASSERT_EQ(facade.releaseAllResForJobsNotRunning(), 0) << facade.m_errorString;
    EXPECT_FALSE(hasReservation(1));
    EXPECT_TRUE(hasReservation(2));
    EXPECT_TRUE(hasReservation(3));
    EXPECT_FALSE(hasReservation(4));
    // Links 20 and 21 remain because reservation 2 is kept.
    EXPECT_EQ(links(), 2);

    db->exec("DELETE FROM MMResource");
    db->exec("DELETE FROM MMResourceToJob");
    // With both tables empty, the call still returns 0.
    EXPECT_EQ(facade.releaseAllResForJobsNotRunning(), 0); // nothing to release

    // Any other failure undoes what was released before it.
    addReservation(1);
    addReservation(4);
    addLink(40, 4, 10);
    zqArmFault("DELETE FROM \"MMResourceToJob\"", 2, 5, "disk I/O error");
    // Reservations 1 and 4 are both still there, so nothing released earlier in this call survives
    // the failed delete.
    EXPECT_EQ(facade.releaseAllResForJobsNotRunning(), -1);
    EXPECT_EQ(reservations(), 2);
    zqDbClearFaults();

    // When the first read of the reservation list fails, the call fails before it releases
    // anything, and the log reports code 259.
    zqArmFault("FROM \"MMResource\"", 1, 5, "disk I/O error");
    EXPECT_EQ(facade.releaseAllResForJobsNotRunning(), -1);
    EXPECT_TRUE(logs.contains("Failed to get ResourceList due to error 259"));
}

TEST_F(ReserveMountTest, TheReservationsOfADriveAllOrNone)
{
    addJob(10, 3);
    addJob(11, 1);
    addReservation(1, 5);
    addReservation(2, 5);
    addLink(20, 2, 10);
    addReservation(3, 6);
    addLink(30, 3, 11);
    addReservation(4, 6);
    addReservation(7, 8);

    ZQMMDBReserveMount facade;
    ASSERT_EQ(facade.releaseDriveResForJobsNotRunning(5, nullptr), 0);
    // Reservation 1 has no link and reservation 2 has only an ended job, so both go. Reservations
    // 3, 4 and 7 on the other drives stay.
    EXPECT_EQ(reservations(), 3);

    // A running job on drive 6: nothing of the drive is released.
    EXPECT_EQ(facade.releaseDriveResForJobsNotRunning(6, nullptr), -1);
    // Reservation 3 is held by running job 11. Reservation 4 has no links but is kept too, because
    // the drive is released as a whole or not at all.
    EXPECT_EQ(facade.m_errorCode, 837);
    EXPECT_TRUE(hasReservation(3));
    EXPECT_TRUE(hasReservation(4));

    // An unreadable list starts no transaction: the armed start fault is
    // still there afterwards.
    zqArmFault("FROM \"MMResource\"", 1, 5, "disk I/O error");
    // The BEGIN fault answers 17. The probe's startTran returns 17 only if the facade never issued
    // BEGIN and so never used up the fault.
    zqArmFault("BEGIN", 1, 17, "start refused");
    EXPECT_EQ(facade.releaseDriveResForJobsNotRunning(8, nullptr), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    DBtran probe(false);
    EXPECT_EQ(probe.startTran(), 17);
    zqDbClearFaults();
    EXPECT_TRUE(hasReservation(7));
}

} // namespace
