/*
 * Reads and writes the rows that link reservations to the jobs consuming them. Each operation
 * builds one MMRowStatement on the link layout with a printf-style condition. Job ids are split by
 * MMJobIdHalves and matched on both JobIdHigh and JobIdLow. Lists go through readListOrNone.
 * Single-row updates report through changedOrNoRow. releaseByRCID chains a read, the link delete
 * and a conditional delete of the reservation row itself.
 */
#include "tables/media/MMResourceToJobDB.h"

#include "Db/Platform/MMResource.h"

namespace {

// Layout of MMResourceToJob_t rows, chosen from the pointer type alone; the null pointer carries
// no row.
const ZqRowLayout& linkLayout() { return zqRowLayout(static_cast<const MMResourceToJob_t*>(nullptr)); }

} // namespace

int MMResourceToJobDB::getList(int resourceId, long long jobId, int inUse, MMResourceToJob_t*& list, int& count,
                               DBtran* tran)
{
    // Both halves go into every condition; matching only one would take in other jobs that share
    // those 32 bits.
    const MMJobIdHalves job(jobId);
    MMRowStatement st(linkLayout(), nullptr, tran);
    st.setOrderBy("RCID");
    const int rc = st.setWhere("ResourceId = %d AND JobIdHigh = %ld AND JobIdLow = %ld AND InUse = %d", resourceId,
                               job.high, job.low, inUse);
    // setWhere's rc is handed to readListOrNone instead of being checked here, so a failed
    // condition is reported there.
    return readListOrNone(st, rc, list, count, "MMResourceToJobDB::getList");
}

int MMResourceToJobDB::getListByResId(int resourceId, MMResourceToJob_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(linkLayout(), nullptr, tran);
    st.setOrderBy("RCID");
    const int rc = st.setWhere("ResourceId = %d", resourceId);
    return readListOrNone(st, rc, list, count, "MMResourceToJobDB::getListByResId");
}

int MMResourceToJobDB::getListByJobAndMediaGroup(long long jobId, int mediaGroupId, MMResourceToJob_t*& list,
                                                 int& count, DBtran* tran)
{
    const MMJobIdHalves job(jobId);
    MMRowStatement st(linkLayout(), nullptr, tran);
    st.setOrderBy("RCID");
    const int rc =
        st.setWhere("JobIdHigh = %ld AND JobIdLow = %ld AND MediaGroupId = %d", job.high, job.low, mediaGroupId);
    return readListOrNone(st, rc, list, count, "MMResourceToJobDB::getListByJobAndMediaGroup");
}

int MMResourceToJobDB::setStreamInUse(long long jobId, int copyId, int streamNumber, int inUse, DBtran* tran)
{
    static const char kOp[] = "MMResourceToJobDB::setStreamInUse";
    const MMJobIdHalves job(jobId);
    MMRowStatement st(linkLayout(), nullptr, tran);
    // The subquery narrows to the reservations of that copy's stream. Every link of the job to any
    // of them is updated, which can be more than one row.
    int rc = st.setWhere("JobIdHigh = %ld AND JobIdLow = %ld AND ResourceId IN (SELECT r.ResourceId FROM MMResource r"
                         " WHERE r.CopyId = %d AND r.StreamNumber = %d)",
                         job.high, job.low, copyId, streamNumber);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return changedOrNoRow(st, st.rowUpdate("InUse = %d", inUse), kOp);
}

int MMResourceToJobDB::setStreamInUse(int rcid, int inUse, DBtran* tran)
{
    // Keyed by RCID alone: unlike the overload above, the job is not checked.
    return setColumnByKey(linkLayout(), "RCID", rcid, "InUse", inUse, "MMResourceToJobDB::setStreamInUse(rcid)", tran);
}

int MMResourceToJobDB::setClientToken(int rcid, long long jobId, int value1, int value2, int clientToken, DBtran* tran)
{
    static const char kOp[] = "MMResourceToJobDB::setClientToken";
    const MMJobIdHalves job(jobId);
    MMRowStatement st(linkLayout(), nullptr, tran);
    int rc = st.setWhere("RCID = %d AND JobIdHigh = %ld AND JobIdLow = %ld", rcid, job.high, job.low);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The values map out of parameter order: clientToken goes to ClientToken, value1 to
    // TokenValue1 and value2 to TokenValue2. For example, (rcid, job, 4, 9, 77) stores 77, 4 and
    // 9.
    return changedOrNoRow(
        st, st.rowUpdate("ClientToken = %d, TokenValue1 = %d, TokenValue2 = %d", clientToken, value1, value2), kOp);
}

int MMResourceToJobDB::releaseByRCID(int rcid, long long jobId, bool flag1, RsvBitMask mask, bool flag2, DBtran* tran)
{
    static const char kOp[] = "MMResourceToJobDB::releaseByRCID";
    (void)flag1;
    (void)mask;
    (void)flag2;
    const MMJobIdHalves job(jobId);
    // Holds the link read below; its ResourceId is still needed after the link row is deleted.
    MMResourceToJob_t link;
    {
        // The inner scope ends this statement before the delete starts.
        MMRowStatement st(linkLayout(), &link, tran);
        // The read also checks that the link belongs to jobId, because the delete below is keyed
        // by RCID only; a link of another job fails as no row.
        int rc = st.setWhere("RCID = %d AND JobIdHigh = %ld AND JobIdLow = %ld", rcid, job.high, job.low);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
        if (readOne(st, kOp) != 0)
            return -1;
    }
    if (deleteKeyedRow(linkLayout(), "RCID", rcid, kOp, tran) != 0)
        return -1;
    // The reservation goes with its last consumer.
    MMRowStatement st(zqRowLayout(static_cast<const MMResource_t*>(nullptr)), nullptr, tran);
    // Deletes the reservation only when no link to it remains. While other links exist the
    // statement matches nothing, and the plain rc check below treats that as success.
    int rc = st.setWhere("ResourceId = %d AND NOT EXISTS (SELECT 1 FROM MMResourceToJob l WHERE l.ResourceId = %d)",
                         link.ResourceId, link.ResourceId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}
