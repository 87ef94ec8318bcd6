/*
 * Lists, adds, sets the status of and deletes the actions of a job on a volume, each through an
 * MMRowStatement or an SMTableBase helper over the SMVolAction_t layout, keyed by SMVolActionId.
 */
#include "tables/snapshot/mounts/SMVolActionDB.h"

namespace {

const ZqRowLayout& actionLayout() { return zqRowLayout(static_cast<const SMVolAction_t*>(nullptr)); }

} // namespace

int SMVolActionDB::getListByVolJob(int volumeId, int jobId, SMVolAction_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(actionLayout(), nullptr, tran);
    st.setOrderBy("SMVolActionId");
    const int rc = st.setWhere("SMVolumeId = %d AND JobId = %d", volumeId, jobId);
    return readListOrNone(st, rc, list, count, "SMVolActionDB::getListByVolJob");
}

int SMVolActionDB::addVolAction(SMVolAction_t& row, int& newId, DBtran* tran)
{
    const int rc = insertKeyedRow(actionLayout(), &row, "SMVolActionId", "SMVolActionDB::addVolAction", tran);
    if (rc == 0)
        newId = row.SMVolActionId;
    return rc;
}

int SMVolActionDB::updateActionStatus(int jobId, int volumeId, int status, DBtran* tran)
{
    static const char kOp[] = "SMVolActionDB::updateActionStatus";
    MMRowStatement st(actionLayout(), nullptr, tran);
    const int rc = st.setWhere("SMVolumeId = %d AND JobId = %d", volumeId, jobId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // changedOrNoRow turns a successful update that changed no row into the header's -1 with error
    // 100. Every action of the job on the volume gets the same status.
    return changedOrNoRow(st, st.rowUpdate("ActionStatus = %d", status), kOp);
}

int SMVolActionDB::deleteVolAction(int jobId, int volumeId, DBtran* tran)
{
    static const char kOp[] = "SMVolActionDB::deleteVolAction";
    MMRowStatement st(actionLayout(), nullptr, tran);
    int rc = st.setWhere("SMVolumeId = %d AND JobId = %d", volumeId, jobId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    // Unlike the status update, a delete that matched nothing is success.
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}
