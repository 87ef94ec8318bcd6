// Release of the reservations held by jobs that no longer run.
#include "facades/ZQMMDBReserveMount.h"

#include "Db/Tbl/JMJobInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/media/MMResourceDB.h"
#include "tables/media/MMResourceToJobDB.h"

namespace {

const char kReleaseTag[] = "ZQMMDBReserveMount::releaseResForJobsNotRunning";
const char kReleaseAllTag[] = "ZQMMDBReserveMount::releaseAllResForJobsNotRunning";
const char kReleaseDriveTag[] = "ZQMMDBReserveMount::releaseDriveResForJobsNotRunning";

constexpr int kErrReleasedLogically = 836;
constexpr int kErrJobRunning = 837;

constexpr long kLocalDeployment = 2;
constexpr int kJobStateRunning = 1;

} // namespace

int ZQMMDBReserveMount::isJobRunning(std::int64_t jobId, bool& running)
{
    running = false;
    // The job table's id is a 32-bit number: a wider one is refused.
    if (zqRefuseWideId(*this, jobId, "job id"))
        return -1;
    JMJobInfo job(nullptr);
    int rc = job.setWhere("jobId = %d AND kelVaneId = %ld", static_cast<int>(jobId), kLocalDeployment);
    job.setIsolationType(MM_ISOLATION_READ_UNCOMMITTED);
    if (rc == 0)
        rc = getOneRow(&job);
    if (rc == 0) {
        running = job.getDataPtr()->state == kJobStateRunning;
        return 0;
    }
    if (rc == MM_DB_NO_ROW)
        return 0;
    zqSetCode(*this, MM_ERR_DATABASE, true, job.getErrorStr(rc));
    return -1;
}

int ZQMMDBReserveMount::releaseOne(int resourceId, DBtran* unit, bool& refused)
{
    refused = false;
    MMResourceDB reservations(m_debug, true);
    MMResource_t reservation;
    if (reservations.getInfo(resourceId, reservation, unit) != 0)
        return zqTableFailed(*this, m_debug, reservations, kReleaseTag,
                             ":%s:%d: Failed to get ReserveInfo for ReservationId %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, resourceId);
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
        long long jobId = 0;
        longToDlongDB(jobId, link.JobIdHigh, link.JobIdLow);
        bool running = false;
        // A job id wider than the job table's 32 bits names no job of it:
        // not running (isJobRunning would refuse it).
        if (zqFitsId32(jobId) && isJobRunning(jobId, running) != 0) {
            m_debug.Error(kReleaseTag, ":%s:%d: Failed to determine if job %lld is running ", ZQ_FILE, __LINE__, jobId);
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
    for (const MMResourceToJob_t& link : linkList) {
        long long jobId = 0;
        longToDlongDB(jobId, link.JobIdHigh, link.JobIdLow);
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

int ZQMMDBReserveMount::endTran(DBtran& unit, int result, const char* tag)
{
    if (result != 0) {
        unit.rollbackTran();
        return -1;
    }
    const int rc = unit.commitTran(false);
    if (rc != 0) {
        // Nothing was released: never report it as done.
        zqSetCode(*this, MM_ERR_COMMIT, true);
        m_debug.Error(tag, ":%s:%d: Failed to commit the release of reservations, error [%d]", ZQ_FILE, __LINE__, rc);
        return -1;
    }
    return 0;
}

namespace {

// A transaction that did not start: 290; -1.
int notStarted(MMS2BaseError& facade, MMDebug& debug, const char* tag, int rc)
{
    zqSetCode(facade, MM_ERR_TRAN_NOT_STARTED, true);
    debug.Error(tag, ":%s:%d: Failed to start transaction, error %d", ZQ_FILE, __LINE__, rc);
    return -1;
}

} // namespace

int ZQMMDBReserveMount::releaseResForJobsNotRunning(int resourceId, DBtran* tran)
{
    DBtran own(false);
    DBtran& unit = tran != nullptr ? *tran : own;
    const int rc = unit.startTran();
    if (rc != 0)
        return notStarted(*this, m_debug, kReleaseTag, rc);
    bool refused = false;
    return endTran(unit, releaseOne(resourceId, &unit, refused), kReleaseTag);
}

int ZQMMDBReserveMount::releaseAllResForJobsNotRunning()
{
    DBtran own(false);
    int rc = own.startTran();
    if (rc != 0)
        return notStarted(*this, m_debug, kReleaseAllTag, rc);
    MMResourceDB reservations(m_debug, true);
    MMTableList<MMResource_t> list;
    if (reservations.getList(list.list, list.count) != 0) {
        zqTableFailed(*this, m_debug, reservations, kReleaseAllTag,
                      ":%s:%d: Failed to get ResourceList due to error %d, string: %s", ZQ_FILE, __LINE__);
        return endTran(own, -1, kReleaseAllTag);
    }
    for (const MMResource_t& reservation : list) {
        bool refused = false;
        if (releaseOne(reservation.ResourceId, &own, refused) == 0)
            continue;
        if (!refused)
            return endTran(own, -1, kReleaseAllTag);
        // Held by a job that may still run, or released logically already:
        // kept, and the others go on.
        m_debug.DebugMM(3, 0, kReleaseAllTag, kConsoleJobId, 0, "Reservation %d kept, code %d", reservation.ResourceId,
                        m_errorCode);
    }
    return endTran(own, 0, kReleaseAllTag);
}

int ZQMMDBReserveMount::releaseDriveResForJobsNotRunning(int driveId, DBtran* tran)
{
    MMResourceDB reservations(m_debug, true);
    MMTableList<MMResource_t> list;
    if (reservations.getListByDriveId(driveId, list.list, list.count) != 0) {
        zqPassError(*this, reservations);
        return -1;
    }
    DBtran own(false);
    DBtran& unit = tran != nullptr ? *tran : own;
    const int rc = unit.startTran();
    if (rc != 0)
        return notStarted(*this, m_debug, kReleaseDriveTag, rc);
    for (const MMResource_t& reservation : list) {
        bool refused = false;
        if (releaseOne(reservation.ResourceId, &unit, refused) != 0)
            return endTran(unit, -1, kReleaseDriveTag);
    }
    return endTran(unit, 0, kReleaseDriveTag);
}
