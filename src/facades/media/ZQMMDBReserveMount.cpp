// Release of the reservations held by jobs that no longer run.
#include "facades/ZQMMDBReserveMount.h"

#include "Db/Tbl/JMJobInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMMiscDB.h"
#include "tables/media/MMResourceDB.h"
#include "tables/media/MMResourceToJobDB.h"

namespace {

// Log tags of the three entry points; releaseOne writes its lines under kReleaseTag whichever
// entry point called it.
const char kReleaseTag[] = "ZQMMDBReserveMount::releaseResForJobsNotRunning";
const char kReleaseAllTag[] = "ZQMMDBReserveMount::releaseAllResForJobsNotRunning";
const char kReleaseDriveTag[] = "ZQMMDBReserveMount::releaseDriveResForJobsNotRunning";

// Codes releaseOne sets when it refuses a reservation (logically released, or a job still
// running); with refused set, releaseAllResForJobsNotRunning keeps such a reservation and goes on,
// while the other two callers roll back.
constexpr int kErrReleasedLogically = 836;
constexpr int kErrJobRunning = 837;

// Value of the job row's state that counts as running; any other state, and a job without a row,
// count as not running.
constexpr int kJobStateRunning = 1;

} // namespace

int ZQMMDBReserveMount::isJobRunning(std::int64_t jobId, bool& running)
{
    // Cleared first so that every return leaves a defined answer; the result is 0 when the answer
    // is known and -1 when the id is refused or the read fails.
    running = false;
    // The job table's id is a 32-bit number: a wider one is refused.
    if (zqRefuseWideId(*this, jobId, "job id"))
        return -1;
    JMJobInfo job(nullptr);
    // Only the job of the local kelVane id is looked for; a failing setWhere skips the read, and
    // its code is then handled like a failed read's.
    int rc = job.setWhere("jobId = %lld AND kelVaneId = %d", static_cast<long long>(jobId), MM_LOCAL_KELVANE_ID);
    if (rc == 0)
        rc = getOneRow(&job);
    if (rc == 0) {
        running = job.getDataPtr()->state == kJobStateRunning;
        return 0;
    }
    // No such job row: not running, and not an error.
    if (rc == MM_DB_NO_ROW)
        return 0;
    zqSetCode(*this, MM_ERR_DATABASE, true, job.getErrorStr(rc));
    return -1;
}

// Releases one reservation inside unit; refused tells a refusal (logically released, or a linked
// job that may run) from a failure. On refusal nothing has been written, since every check runs
// before the first write; a failure in the releasing loop can leave earlier links released, and
// every caller then rolls the unit back.
int ZQMMDBReserveMount::releaseOne(int resourceId, DBtran* unit, bool& refused)
{
    refused = false;
    MMResourceDB reservations(m_debug, true);
    MMResource_t reservation;
    if (reservations.getInfo(resourceId, reservation, unit) != 0)
        return zqTableFailed(*this, m_debug, reservations, kReleaseTag,
                             ":%s:%d: Failed to get ReserveInfo for ReservationId %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, resourceId);
    // A logically released reservation is refused before its links are even read.
    if (reservation.LogicallyReleased != 0) {
        zqSetCode(*this, kErrReleasedLogically, true);
        m_debug.Error(kReleaseTag,
                      ":%s:%d: Cannot release resource with ReservationId %d. Resource is logically released", ZQ_FILE,
                      __LINE__, resourceId);
        refused = true;
        return -1;
    }
    MMResourceToJobDB links(m_debug, true);
    MMTableList<MMResourceToJob_t> linkList;
    if (links.getListByResId(resourceId, linkList.list, linkList.count, unit) != 0)
        return zqTableFailed(*this, m_debug, links, kReleaseTag,
                             ":%s:%d: Failed to get ResourceToJobList for ReservationId %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, resourceId);

    // A reservation without job links is released straight away, with no job to check.
    if (linkList.count == 0) {
        if (reservations.releaseResource(resourceId, true, false, unit) != 0) {
            zqTableFailed(*this, m_debug, reservations, kReleaseTag,
                          ":%s:%d: Cannot release resource with ReservationId %d due to error %d, string: %s. ",
                          ZQ_FILE, __LINE__, resourceId);
            m_bDBError = true;
            return -1;
        }
        return 0;
    }

    // Every job first: a reservation with a job still running, or one whose
    // state cannot be read, is kept whole.
    for (const MMResourceToJob_t& link : linkList) {
        // The job id is rebuilt from the link's JobIdHigh and JobIdLow.
        long long jobId = 0;
        longToDlongDB(jobId, link.JobIdHigh, link.JobIdLow);
        bool running = false;
        // A job id wider than the job table's 32 bits names no job of it:
        // not running (isJobRunning would refuse it).
        if (zqFitsId32(jobId) && isJobRunning(jobId, running) != 0) {
            m_debug.Error(kReleaseTag, ":%s:%d: Failed to determine if job %lld is running ", ZQ_FILE, __LINE__, jobId);
            // An unknown state counts as running, so the reservation is kept rather than released
            // under a job that may still use it.
            running = true;
        }
        if (running) {
            zqSetCode(*this, kErrJobRunning, true);
            m_debug.Error(kReleaseTag,
                          ":%s:%d: Cannot release resource with ReservationId %d. Job %lld may still be running",
                          ZQ_FILE, __LINE__, resourceId, jobId);
            refused = true;
            return -1;
        }
    }
    // Reached only when no linked job runs; the writes start here, one link at a time, and a
    // failure returns -1 with the earlier links already written.
    for (const MMResourceToJob_t& link : linkList) {
        long long jobId = 0;
        longToDlongDB(jobId, link.JobIdHigh, link.JobIdLow);
        // When the reservation carries an interrupt job marker, each linked job's interrupt job id
        // is reset before its link is released; changed is not looked at.
        if (reservation.InterruptJobMarker > 0) {
            int changed = 0;
            if (reservations.resetInterruptJobId(jobId, changed, unit) != 0) {
                zqTableFailed(*this, m_debug, reservations, kReleaseTag,
                              "%s:%d: Error when resetting interrupt job id by Job %lld due to error %d %s", ZQ_FILE,
                              __LINE__, jobId);
                m_bDBError = true;
                return -1;
            }
        }
        if (links.releaseByRCID(link.RCID, jobId, false, RSV_BIT_NONE, false, unit) != 0)
            return zqTableFailed(
                *this, m_debug, links, kReleaseTag,
                ":%s:%d: Failed to get release Resource for ReservationId %d jobId [%lld] due to error "
                "%d, string: %s",
                ZQ_FILE, __LINE__, resourceId, jobId);
    }
    return 0;
}

namespace {

// Starts the unit of a release (docs/database-layer.md, "Units of their own"):
// 0; or 290 with the database's text and the line, -1.
int startRelease(MMS2BaseError& facade, MMDebug& debug, ZqUnit& unit, const char* tag)
{
    // A unit that does not start sets MM_ERR_TRAN_NOT_STARTED with the unit's text for the code,
    // so the callers return -1 before releaseOne runs.
    const int rc = unit.start();
    if (rc == 0)
        return 0;
    zqSetCode(facade, MM_ERR_TRAN_NOT_STARTED, true, unit.errorText(rc));
    debug.Error(tag, ":%s:%d: Failed to start transaction, error %d", ZQ_FILE, __LINE__, rc);
    return -1;
}

// Ends the unit of a release: after a failure it is rolled back (the
// caller's transaction, if any, goes on); after success it is committed, 254
// when that fails. The operation's result.
int endRelease(MMS2BaseError& facade, MMDebug& debug, ZqUnit& unit, int result, const char* tag)
{
    // The failing step has already set the error, so the rollback's own result is not checked.
    if (result != 0) {
        unit.rollback();
        return -1;
    }
    const int rc = unit.commit();
    if (rc != 0) {
        // Nothing was released: never report it as done.
        zqSetCode(facade, MM_ERR_COMMIT, true, unit.errorText(rc));
        debug.Error(tag, ":%s:%d: Failed to commit the release of reservations, error [%d]", ZQ_FILE, __LINE__, rc);
        return -1;
    }
    return 0;
}

} // namespace

// One reservation in a unit of its own or of tran; refused is not needed here, since a refusal and
// a failure both end in a rollback and -1.
int ZQMMDBReserveMount::releaseResForJobsNotRunning(int resourceId, DBtran* tran)
{
    ZqUnit unit(tran);
    if (startRelease(*this, m_debug, unit, kReleaseTag) != 0)
        return -1;
    bool refused = false;
    return endRelease(*this, m_debug, unit, releaseOne(resourceId, unit.get(), refused), kReleaseTag);
}

int ZQMMDBReserveMount::releaseAllResForJobsNotRunning()
{
    // No caller transaction: all reservations are released in one unit.
    ZqUnit unit(nullptr);
    if (startRelease(*this, m_debug, unit, kReleaseAllTag) != 0)
        return -1;
    MMResourceDB reservations(m_debug, true);
    MMTableList<MMResource_t> list;
    if (reservations.getList(list.list, list.count) != 0) {
        zqTableFailed(*this, m_debug, reservations, kReleaseAllTag,
                      ":%s:%d: Failed to get ResourceList due to error %d, string: %s", ZQ_FILE, __LINE__);
        return endRelease(*this, m_debug, unit, -1, kReleaseAllTag);
    }
    for (const MMResource_t& reservation : list) {
        bool refused = false;
        // Every reservation goes through releaseOne in the same unit; a failure that is not a
        // refusal rolls back every release already made in this call.
        if (releaseOne(reservation.ResourceId, unit.get(), refused) == 0)
            continue;
        if (!refused)
            return endRelease(*this, m_debug, unit, -1, kReleaseAllTag);
        // Held by a job that may still run, or released logically already:
        // kept (nothing of it was written), and the others go on.
        m_debug.DebugMM(3, 0, kReleaseAllTag, kConsoleJobId, 0, "Reservation %d kept, code %d", reservation.ResourceId,
                        m_errorCode);
    }
    // Committed only after the whole list; a failed commit reports -1 and keeps nothing.
    return endRelease(*this, m_debug, unit, 0, kReleaseAllTag);
}

int ZQMMDBReserveMount::releaseDriveResForJobsNotRunning(int driveId, DBtran* tran)
{
    // The drive's reservations are read before the unit starts; a failed read copies the table's
    // error and starts no unit.
    MMResourceDB reservations(m_debug, true);
    MMTableList<MMResource_t> list;
    if (reservations.getListByDriveId(driveId, list.list, list.count) != 0) {
        zqPassError(*this, reservations);
        return -1;
    }
    ZqUnit unit(tran);
    if (startRelease(*this, m_debug, unit, kReleaseDriveTag) != 0)
        return -1;
    for (const MMResource_t& reservation : list) {
        bool refused = false;
        // Unlike releaseAllResForJobsNotRunning, a refusal here also ends the call and rolls back
        // the drive's releases made so far.
        if (releaseOne(reservation.ResourceId, unit.get(), refused) != 0)
            return endRelease(*this, m_debug, unit, -1, kReleaseDriveTag);
    }
    return endRelease(*this, m_debug, unit, 0, kReleaseDriveTag);
}
