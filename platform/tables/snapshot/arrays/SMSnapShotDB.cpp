/*
 * Reads and adds rows of the snapshot table, and lists deleted snapshots. Each operation is one
 * MMRowStatement ordered by SnapShotId or one keyed helper. Conditional single reads take the
 * first row of that ordering, so several matches yield the lowest id. Validity comes from bit
 * SM_SNAPSHOT_NOT_VALID of SnapShotFlags: it is filtered in SQL for the valid list, or turned into
 * a parallel validity array for the full list.
 */
#include "tables/snapshot/arrays/SMSnapShotDB.h"

#include <new>

namespace {

const ZqRowLayout& snapShotLayout() { return zqRowLayout(static_cast<const SMSnapShot_t*>(nullptr)); }

} // namespace

int SMSnapShotDB::addSnapShot(SMSnapShot_t& row, int& newId, DBtran* tran)
{
    const int rc = insertKeyedRow(snapShotLayout(), &row, "SnapShotId", "SMSnapShotDB::addSnapShot", tran);
    // newId is written only on success; rc passes through unchanged either way.
    if (rc == 0)
        newId = row.SnapShotId;
    return rc;
}

int SMSnapShotDB::getInfo(int snapShotId, SMSnapShot_t& row, DBtran* tran)
{
    return readKeyedRow(snapShotLayout(), &row, "SnapShotId", snapShotId, "SMSnapShotDB::getInfo", tran);
}

int SMSnapShotDB::getInfoByArchFileId(int archFileId, SMSnapShot_t& row, DBtran* tran)
{
    static const char kOp[] = "SMSnapShotDB::getInfoByArchFileId";
    MMRowStatement st(snapShotLayout(), &row, tran);
    st.setOrderBy("SnapShotId");
    const int rc = st.setWhere("ArchFileId = %d", archFileId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMSnapShotDB::getInfoByAFIdCCIdCopyId(int archFileId, int kelVaneId, int copyId, SMSnapShot_t& row, DBtran* tran)
{
    static const char kOp[] = "SMSnapShotDB::getInfoByAFIdCCIdCopyId";
    MMRowStatement st(snapShotLayout(), &row, tran);
    st.setOrderBy("SnapShotId");
    const int rc = st.setWhere("ArchFileId = %d AND KelVaneId = %d AND CopyId = %d", archFileId, kelVaneId, copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMSnapShotDB::getInfoByAFIdCCIdCopyPrecedence(int archFileId, int kelVaneId, int copyPrecedence, SMSnapShot_t& row,
                                                  DBtran* tran)
{
    static const char kOp[] = "SMSnapShotDB::getInfoByAFIdCCIdCopyPrecedence";
    MMRowStatement st(snapShotLayout(), &row, tran);
    st.setOrderBy("SnapShotId");
    // The correlated subquery ties each snapshot's CopyId to the archGroupCopy row with that id.
    // It keeps the snapshot when that copy's number equals copyPrecedence.
    const int rc = st.setWhere("ArchFileId = %d AND KelVaneId = %d AND EXISTS "
                               "(SELECT 1 FROM archGroupCopy c WHERE c.id = SMSnapShot.CopyId AND c.copy = %d)",
                               archFileId, kelVaneId, copyPrecedence);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMSnapShotDB::getSnapShotsForJob(int jobId, int copyId, SMSnapShot_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMSnapShotDB::getSnapShotsForJob";
    MMRowStatement st(snapShotLayout(), nullptr, tran);
    st.setOrderBy("SnapShotId");
    const int rc =
        st.setWhere("JobId = %d AND CopyId = %d AND (SnapShotFlags & %d) = 0", jobId, copyId, SM_SNAPSHOT_NOT_VALID);
    return readListOrNone(st, rc, list, count, kOp);
}

int SMSnapShotDB::getAllSnapShotsForJob(int jobId, int copyId, SMSnapShot_t*& list, int*& validity, int& count,
                                        DBtran* tran)
{
    static const char kOp[] = "SMSnapShotDB::getAllSnapShotsForJob";
    // Cleared first, so every early return, whether a list failure or an empty result, leaves
    // validity null.
    validity = nullptr;
    MMRowStatement st(snapShotLayout(), nullptr, tran);
    st.setOrderBy("SnapShotId");
    const int rc = st.setWhere("JobId = %d AND CopyId = %d", jobId, copyId);
    if (readListOrNone(st, rc, list, count, kOp) != 0)
        return -1;
    // With no rows no array is allocated, so validity stays null alongside the null list.
    if (count == 0)
        return 0;
    // The nothrow form yields null instead of throwing, which the check below relies on.
    validity = new (std::nothrow) int[count];
    if (validity == nullptr) {
        // The list is released and count zeroed, so the caller holds nothing after this failure.
        DeleteList(list, __FILE__, __LINE__);
        count = 0;
        return outOfMemory(kOp);
    }
    for (int i = 0; i < count; ++i)
        validity[i] = (list[i].SnapShotFlags & SM_SNAPSHOT_NOT_VALID) == 0 ? 1 : 0;
    return 0;
}

int SMSnapShotDB::getListBySourcePath(const char* sourcePath, SMSnapShot_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMSnapShotDB::getListBySourcePath";
    MMRowStatement st(snapShotLayout(), nullptr, tran);
    st.setOrderBy("SnapShotId");
    // The N prefix makes the path a national-character literal.
    const int rc = st.setWhere("SrcMountPath = N'%s'", sourcePath != nullptr ? sourcePath : "");
    return readListOrNone(st, rc, list, count, kOp);
}

int SMSnapShotDB::getListBySnapEngineId(int engineId, SMSnapShot_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMSnapShotDB::getListBySnapEngineId";
    MMRowStatement st(snapShotLayout(), nullptr, tran);
    st.setOrderBy("SnapShotId");
    const int rc = st.setWhere("SnapShotEngineId = %d", engineId);
    return readListOrNone(st, rc, list, count, kOp);
}

int SMDeletedSnapShotDB::getListByEngineId(int engineId, SMDeletedSnapShot_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMDeletedSnapShotDB::getListByEngineId";
    // The same list pattern, applied to the deleted-snapshot table and ordered by its SnapShotId.
    MMRowStatement st(zqRowLayout(static_cast<const SMDeletedSnapShot_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SnapShotId");
    const int rc = st.setWhere("SnapShotEngineId = %d", engineId);
    return readListOrNone(st, rc, list, count, kOp);
}
