#include "services/ArMgrDBInterface.h"

#include "Db/Platform/ArMgrCoreMAOverride.h"

int ArMgrDBInterface::isCoreMAOverrideApplicable(int copyId, long long jobId, int libraryId, bool& overrideApplicable,
                                                 bool& clientIsCoreMA, const char* mediaAgentName, DBtran* tran)
{
    static const char kOp[] = "ArMgrDBInterface::isCoreMAOverrideApplicable";
    (void)copyId;
    (void)jobId;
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
        resetError(); // no stored answer: the override does not apply
        return 0;
    }
    overrideApplicable = row.CoreMAOverrideApplicable != 0;
    clientIsCoreMA = row.ClientIsCoreMA != 0;
    return 0;
}
