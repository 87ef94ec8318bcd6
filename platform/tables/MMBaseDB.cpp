/*
 * Starts, commits and rolls back a caller's DBtran. Every nonzero database code goes through
 * tranFailed, which records it on this object and returns the same code as the result.
 */
#include "tables/MMBaseDB.h"
#include "db/ZqDbFailure.h"
#include "db/ZqFailureRule.h"

#include <cstdio>

int MMBaseDB::tranFailed(DBtran& tran, int code, const char* operation)
{
    char text[MMS2_ERROR_TEXT_SIZE];
    const char* diagnostic = tran.getErrorStr(code);
    // The message is cut to MMS2_ERROR_TEXT_SIZE, and a null diagnostic prints as empty text.
    std::snprintf(text, sizeof text, "%s: database error %d: %s", operation, code, diagnostic ? diagnostic : "");
    setError(MM_TABLE_ERR_DB, text);
    m_bDBError = true;
    m_dbErrorCode = zqdb::reportedCode(code);
    zqTableOpenFailure(*this, code);
    return code;
}

int MMBaseDB::startTransaction(DBtran* tran, int& error)
{
    error = 0;
    if (tran == nullptr || tran->isStarted())
        return 0;
    const int rc = tran->startTran();
    if (rc == 0)
        return 0;
    error = rc;
    return tranFailed(*tran, rc, "MMBaseDB::startTransaction");
}

int MMBaseDB::commitTransaction(DBtran* tran, int& error)
{
    error = 0;
    if (tran == nullptr)
        return 0;
    // There is no isStarted check here, so a non-null transaction is always committed.
    const int rc = tran->commitTran();
    if (rc == 0)
        return 0;
    error = rc;
    return tranFailed(*tran, rc, "MMBaseDB::commitTransaction");
}

int MMBaseDB::rollbackTransaction(DBtran* tran)
{
    if (tran == nullptr)
        return 0;
    const int rc = tran->rollbackTran();
    if (rc == 0)
        return 0;
    return tranFailed(*tran, rc, "MMBaseDB::rollbackTransaction");
}
