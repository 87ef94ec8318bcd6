// Operation types of local jobs, and the links of application-aware archive
// files to the virtual machines they are mounted on.
#include "tables/MMMiscDB.h"

namespace {

// Statements on ArchVSAAppAFLink bind no row because they only update, so the layout alone is
// enough.
const ZqRowLayout& linkLayout() { return zqRowLayout(static_cast<const ArchVSAAppAFLink_t*>(nullptr)); }

} // namespace

int MMMiscDB::getJobOpType(long long jobId, int& opType, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getJobOpType";
    JMJobStats_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Only the statistics row of the local deployment domain is read, so a job of another domain
    // with the same id is not matched.
    const int rc = st.setWhere("jobId = %lld AND kelVaneId = %d", jobId, MM_LOCAL_KELVANE_ID);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // No row returns 100 rather than -1, and opType is left as given.
    if (readOne(st, kOp) != 0)
        return getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : -1;
    opType = row.opType;
    return 0;
}

int MMMiscDB::updateArchVSAAppAFLinkMountVMGUID(int archFileId, int& copyId, const std::string& guid, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::updateArchVSAAppAFLinkMountVMGUID";
    MMRowStatement st(linkLayout(), nullptr, tran);
    const int rc = st.setWhere("archFileId = %d AND copyId = %d", archFileId, copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // changedOrNoRow keeps the no-row error when the update changes nothing, and that case is
    // turned into 100 here; copyId is only read.
    if (changedOrNoRow(st, st.rowUpdate("mountVMGUID = N'%s'", guid.c_str()), kOp) != 0)
        return getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : -1;
    return 0;
}

int MMMiscDB::clearArchVSAAppAFLinkMountVMGUID(int archFileId, int& copyId, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::clearArchVSAAppAFLinkMountVMGUID";
    MMRowStatement st(linkLayout(), nullptr, tran);
    // The non-empty GUID condition makes a link whose GUID is already empty match nothing, so it
    // returns 100 like a missing link.
    const int rc = st.setWhere("archFileId = %d AND copyId = %d AND mountVMGUID <> N''", archFileId, copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (changedOrNoRow(st, st.rowUpdate("mountVMGUID = N''"), kOp) != 0)
        return getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : -1;
    return 0;
}

int MMMiscDB::updateArchVSAAppAFLinkFlag(int archFileId, int& copyId, int flags, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::updateArchVSAAppAFLinkFlag";
    MMRowStatement st(linkLayout(), nullptr, tran);
    const int rc = st.setWhere("archFileId = %d AND copyId = %d", archFileId, copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Same result mapping as the GUID update: 100 when no link of this archive file and copy
    // exists.
    if (changedOrNoRow(st, st.rowUpdate("flags = %d", flags), kOp) != 0)
        return getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : -1;
    return 0;
}
