/*
 * Reads, counts and releases reservation rows of MMResource. Job filters go through subqueries on
 * MMResourceToJob, matched on the two job id columns that MMJobIdHalves gives. releaseResource
 * deletes a reservation's links and then the reservation inside one DBtran unit, committed only
 * when both succeed. The isReserved and count methods count only rows with LogicallyReleased 0.
 */
#include "tables/media/MMResourceDB.h"

#include "tables/media/MMResourceToJobDB.h"

namespace {

// The null typed pointer only picks the MMResource_t layout, for statements that need no row
// buffer.
const ZqRowLayout& resourceLayout() { return zqRowLayout(static_cast<const MMResource_t*>(nullptr)); }

} // namespace

int MMResourceDB::getInfo(int resourceId, MMResource_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "ResourceId", resourceId, "MMResourceDB::getInfo", tran);
}

int MMResourceDB::getList(MMResource_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy("ResourceId");
    // An rc of 0 means no filter, so every reservation is listed.
    return readListOrNone(st, 0, list, count, "MMResourceDB::getList");
}

int MMResourceDB::getListByDriveId(int driveId, MMResource_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy("ResourceId");
    const int rc = st.setWhere("DriveId = %d", driveId);
    return readListOrNone(st, rc, list, count, "MMResourceDB::getListByDriveId");
}

// Streams of a job's copy.

int MMResourceDB::getListForAllocatedStreams(long long jobId, int copyId, int inUse, MMResource_t*& list, int& count,
                                             DBtran* tran)
{
    // jobId is compared as JobIdHigh and JobIdLow, the two halves that job holds.
    const MMJobIdHalves job(jobId);
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy("ResourceId");
    const int rc = st.setWhere("CopyId = %d AND ResourceId IN (SELECT l.ResourceId FROM MMResourceToJob l"
                               " WHERE l.JobIdHigh = %ld AND l.JobIdLow = %ld AND l.InUse = %d)",
                               copyId, job.high, job.low, inUse);
    return readListOrNone(st, rc, list, count, "MMResourceDB::getListForAllocatedStreams");
}

int MMResourceDB::getAllocatedStreamsByClientToken(long long jobId, int copyId, int inUse, int clientToken,
                                                   MMResource_t*& list, int& count, DBtran* tran)
{
    const MMJobIdHalves job(jobId);
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy("ResourceId");
    // Same filter as getListForAllocatedStreams, plus the link's ClientToken.
    const int rc = st.setWhere("CopyId = %d AND ResourceId IN (SELECT l.ResourceId FROM MMResourceToJob l"
                               " WHERE l.JobIdHigh = %ld AND l.JobIdLow = %ld AND l.InUse = %d AND l.ClientToken = %d)",
                               copyId, job.high, job.low, inUse, clientToken);
    return readListOrNone(st, rc, list, count, "MMResourceDB::getAllocatedStreamsByClientToken");
}

// Release.

int MMResourceDB::releaseResource(int resourceId, bool flag1, bool flag2, DBtran* tran)
{
    static const char kOp[] = "MMResourceDB::releaseResource";
    (void)flag1;
    (void)flag2;
    // The links and the reservation go together or not at all: a unit of its
    // own, inside the caller's transaction (tran, or one open on the thread)
    // a savepoint whose failure undoes this release only and leaves the
    // caller's transaction alive; else a transaction of its own. A failure
    // below rolls it back as own goes.
    DBtran own(false);
    if (const int rc = own.startUnit(tran); rc != 0)
        return unitFailed(own, rc, kOp);
    {
        // The links are deleted first, within own. Deleting no link is no failure; only the
        // reservation's delete below fails on a missing id.
        MMRowStatement links(zqRowLayout(static_cast<const MMResourceToJob_t*>(nullptr)), nullptr, &own);
        int rc = links.setWhere("ResourceId = %d", resourceId);
        if (rc != 0)
            return whereFailed(links, rc, kOp);
        rc = links.rowDelete();
        if (rc != 0)
            return dbFailed(links, rc, kOp);
    }
    // A missing reservation fails here, after the links are gone, and that failure also undoes the
    // link delete.
    if (deleteKeyedRow(resourceLayout(), "ResourceId", resourceId, kOp, &own) != 0)
        return -1;
    // Nothing is kept until this commit succeeds; a failed commit is reported through unitFailed.
    if (const int rc = own.commitTran(); rc != 0)
        return unitFailed(own, rc, kOp);
    return 0;
}

int MMResourceDB::resetInterruptJobId(long long jobId, int& changed, DBtran* tran)
{
    static const char kOp[] = "MMResourceDB::resetInterruptJobId";
    const MMJobIdHalves job(jobId);
    MMRowStatement st(resourceLayout(), nullptr, tran);
    // Only markers above 0 are chosen, so rows already at 0 are not counted in changed.
    int rc = st.setWhere("InterruptJobMarker > 0 AND ResourceId IN (SELECT l.ResourceId FROM MMResourceToJob l"
                         " WHERE l.JobIdHigh = %ld AND l.JobIdLow = %ld)",
                         job.high, job.low);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowUpdate("InterruptJobMarker = 0");
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // changed is written only after the update succeeds, from the count of rows the statement
    // changed.
    changed = static_cast<int>(st.getRowsChanged());
    return 0;
}

int MMResourceDB::isReservedBy(const char* column, int id, bool& reserved, DBtran* tran, const char* operation)
{
    MMRowStatement st(zqRowLayout(static_cast<MMResource_t*>(nullptr)), nullptr, tran);
    // Only reservations with LogicallyReleased 0 count, as holding the id.
    int rc = st.setWhere("%s = %d AND LogicallyReleased = 0", column, id);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    int count = 0;
    if (countRows(st, count, operation) != 0)
        return -1;
    // reserved is written only after the count succeeds.
    reserved = count > 0;
    return 0;
}

int MMResourceDB::isVolumeReserved(int volumeId, bool& reserved, DBtran* tran)
{
    return isReservedBy("VolumeId", volumeId, reserved, tran, "MMResourceDB::isVolumeReserved");
}

int MMResourceDB::isLibraryReserved(int libraryId, bool& reserved, DBtran* tran)
{
    return isReservedBy("LibraryId", libraryId, reserved, tran, "MMResourceDB::isLibraryReserved");
}

// Drive reservations of a master pool.

int MMResourceDB::getResCountByMasterPool(int masterPoolId, int& count, DBtran* tran)
{
    static const char kOp[] = "MMResourceDB::getResCountByMasterPool";
    MMRowStatement st(zqRowLayout(static_cast<MMResource_t*>(nullptr)), nullptr, tran);
    // DriveId > 0 limits the count to drive reservations.
    int rc = st.setWhere("MasterPoolId = %d AND DriveId > 0 AND LogicallyReleased = 0", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return countRows(st, count, kOp);
}
