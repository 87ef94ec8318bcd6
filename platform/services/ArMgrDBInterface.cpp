/*
 * Answers two archive-manager questions through row statements bound to a local row buffer. One
 * reads the core media agent override flags for a library and media agent. The other marks a job
 * bad on a copy only when no mark exists. Failures are reported through the MMTableBase helpers,
 * which leave the error in this object.
 */
#include "services/ArMgrDBInterface.h"

#include "Db/Platform/ArMgrCoreMAOverride.h"
#include "Db/Platform/ArchJobBadOnCopy.h"

#include <ctime>

int ArMgrDBInterface::isCoreMAOverrideApplicable(int copyId, long long jobId, int libraryId, bool& overrideApplicable,
                                                 bool& clientIsCoreMA, const char* mediaAgentName, DBtran* tran)
{
    static const char kOp[] = "ArMgrDBInterface::isCoreMAOverrideApplicable";
    (void)copyId;
    (void)jobId;
    // The flags are cleared first, so every return, failures included, leaves them false unless a
    // row was read.
    overrideApplicable = false;
    clientIsCoreMA = false;
    if (mediaAgentName == nullptr)
        return badArgument(kOp, "no media agent name given");
    ArMgrCoreMAOverride_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryId = %d AND ClientName = '%s'", libraryId, mediaAgentName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readOne(st, kOp) != 0) {
        if (getDBError() != MM_DB_NO_ROW)
            return -1;
        // Only a missing row is turned into success; the error is cleared so the caller sees no
        // failure, and both flags stay false.
        resetError(); // no stored answer: the override does not apply
        return 0;
    }
    overrideApplicable = row.CoreMAOverrideApplicable != 0;
    clientIsCoreMA = row.ClientIsCoreMA != 0;
    return 0;
}

int ArMgrDBInterface::markJobBadOnCopy(int jobId, int kelVaneId, int copyId, DBtran* tran, int reserved)
{
    static const char kOp[] = "ArMgrDBInterface::markJobBadOnCopy";
    (void)reserved;
    if (jobId < 1 || kelVaneId < 1 || copyId < 1)
        return badArgument(kOp, "a job, deployment or copy id below 1");
    ArchJobBadOnCopy_t row;
    row.jobId = jobId;
    row.kelVaneId = kelVaneId;
    row.copyId = copyId;
    // The time is stored as whole seconds since the epoch, narrowed to int.
    row.markedTime = static_cast<int>(std::time(nullptr));
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("jobId = %d AND kelVaneId = %d AND copyId = %d", jobId, kelVaneId, copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int marked = 0;
    // Counting first means a job already marked on this copy is left as it is and gives 0, with no
    // second insert.
    if (countRows(st, marked, kOp) != 0)
        return -1;
    if (marked > 0)
        return 0;
    MMRowStatement ins(zqRowLayout(&row), &row, tran);
    rc = ins.rowInsert(false);
    if (rc != 0)
        return dbFailed(ins, rc, kOp);
    return 0;
}
