/*
 * Reads, adds, rewrites and deletes job reservations of snapshots in one table. Each method either
 * builds an MMRowStatement over the SMSnapResource_t row layout or hands that layout to an
 * SMTableBase helper. Lists are ordered by Id and go through readListOrNone, and single reads go
 * through readOne, so when several rows match, the lowest id wins. Every method passes its
 * optional transaction on unchanged, so a caller can group several calls into one unit. Failures
 * are recorded through whereFailed or dbFailed under the operation name passed as the last text
 * argument.
 */
#include "tables/snapshot/mounts/SMSnapResourceDB.h"

namespace {

// One layout serves every statement here; zqRowLayout picks it by the type of the null pointer, so
// no row object is needed.
const ZqRowLayout& resourceLayout() { return zqRowLayout(static_cast<const SMSnapResource_t*>(nullptr)); }
// Key column: lists are ordered by it, and inserts and updates find the row by it.
const char kKey[] = "Id";

} // namespace

int SMSnapResourceDB::getListBySMVolumeIdJobId(int volumeId, int jobId, SMSnapResource_t*& list, int& count,
                                               DBtran* tran)
{
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy(kKey);
    // The code from setWhere is not tested here but goes to readListOrNone, so that one call
    // decides the result for both the condition and the read.
    const int rc = st.setWhere("SMVolumeId = %d AND JobId = %d", volumeId, jobId);
    return readListOrNone(st, rc, list, count, "SMSnapResourceDB::getListBySMVolumeIdJobId");
}

int SMSnapResourceDB::getListBySnapShotId(int snapShotId, SMSnapResource_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy(kKey);
    // The snapshot id is matched against MountVolumeId, the column the header names as a
    // snapshot's id.
    const int rc = st.setWhere("MountVolumeId = %d", snapShotId);
    return readListOrNone(st, rc, list, count, "SMSnapResourceDB::getListBySnapShotId");
}

int SMSnapResourceDB::getListByJobId(int jobId, SMSnapResource_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy(kKey);
    const int rc = st.setWhere("JobId = %d", jobId);
    return readListOrNone(st, rc, list, count, "SMSnapResourceDB::getListByJobId");
}

int SMSnapResourceDB::getListBySnapShotIdJobId(int snapShotId, int jobId, SMSnapResource_t*& list, int& count,
                                               DBtran* tran)
{
    MMRowStatement st(resourceLayout(), nullptr, tran);
    st.setOrderBy(kKey);
    const int rc = st.setWhere("JobId = %d AND MountVolumeId = %d", jobId, snapShotId);
    return readListOrNone(st, rc, list, count, "SMSnapResourceDB::getListBySnapShotIdJobId");
}

int SMSnapResourceDB::getInfoByJobIdAndMountVolumeId(int jobId, int mountVolumeId, SMSnapResource_t& row, DBtran* tran)
{
    static const char kOp[] = "SMSnapResourceDB::getInfoByJobIdAndMountVolumeId";
    // The statement is bound to the caller's row, so readOne fills it in place. Ordering by Id
    // makes it the lowest match: ids 7 and 3 for the same job and mount volume give row 3.
    MMRowStatement st(resourceLayout(), &row, tran);
    st.setOrderBy(kKey);
    const int rc = st.setWhere("JobId = %d AND MountVolumeId = %d", jobId, mountVolumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMSnapResourceDB::addSnapResource(SMSnapResource_t& row, int& newId, DBtran* tran)
{
    // insertKeyedRow writes the table's new id into row.Id, which is copied to newId only on
    // success, so newId keeps its old value on failure.
    const int rc = insertKeyedRow(resourceLayout(), &row, kKey, "SMSnapResourceDB::addSnapResource", tran);
    if (rc == 0)
        newId = row.Id;
    return rc;
}

int SMSnapResourceDB::updateSnapResourceRow(SMSnapResource_t& row, DBtran* tran)
{
    // The lambda gives only the SET list, and updateKeyedRow applies it to the row whose Id is
    // row.Id. Texts go in as N-prefixed literals.
    return updateKeyedRow(resourceLayout(), kKey, row.Id, "SMSnapResourceDB::updateSnapResourceRow", tran,
                          [&row](MMRowStatement& st) {
                              return st.rowUpdate("JobId = %d, MountVolumeId = %d, Flags = %d, SMVolumeId = %d, "
                                                  "RefCount = %d, PrevJobId = %d, ReserveFieldStr = N'%s', "
                                                  "ExpiryPeriod = %d",
                                                  row.JobId, row.MountVolumeId, row.Flags, row.SMVolumeId, row.RefCount,
                                                  row.PrevJobId, row.ReserveFieldStr, row.ExpiryPeriod);
                          });
}

int SMSnapResourceDB::deleteSnapResourceByVol(int volumeId, DBtran* tran)
{
    // Matches on SMVolumeId alone, so it removes the reservations of every job on that volume.
    return deleteRows(resourceLayout(), "SMVolumeId", volumeId, "SMSnapResourceDB::deleteSnapResourceByVol", tran);
}

int SMSnapResourceDB::deleteSnapResourceByJobVol(int jobId, int volumeId, DBtran* tran)
{
    static const char kOp[] = "SMSnapResourceDB::deleteSnapResourceByJobVol";
    MMRowStatement st(resourceLayout(), nullptr, tran);
    // No ordering is set, since a delete takes every matching row.
    int rc = st.setWhere("SMVolumeId = %d AND JobId = %d", volumeId, jobId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    // Only a nonzero code from rowDelete counts as a failure; per the header, a delete that
    // matched nothing is success.
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}

int SMSnapResourceDB::deleteSnapResourceByJobMountVol(int jobId, int mountVolumeId, DBtran* tran)
{
    static const char kOp[] = "SMSnapResourceDB::deleteSnapResourceByJobMountVol";
    MMRowStatement st(resourceLayout(), nullptr, tran);
    int rc = st.setWhere("JobId = %d AND MountVolumeId = %d", jobId, mountVolumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowDelete();
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}
