/*
 * Reads credential associations from APP_CredentialAssoc: one by association, entity and type, or
 * every association of the given device controllers, each handed to a callback. m_lastError is
 * cleared at the start of each call and holds a text when the call fails.
 */
#include "services/CredentialMgrHelper.h"

#include "Db/Platform/APP_CredentialAssoc.h"
#include "tables/MMTableBase.h"

int CredentialMgrHelper::getCredentialIdFromAssocIdForEntity(int assocId, int& credentialId, int entityId,
                                                             int entityType, DBtran* tran)
{
    m_lastError.clear();
    APP_CredentialAssoc_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("assocId = %d AND entityId = %d AND entityType = %d", assocId, entityId, entityType);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc == 0) {
        credentialId = row.credentialId;
        return 0;
    }
    // A missing association gets a fixed text rather than the statement's, with the not-found code
    // returned.
    if (rc == ZQ_CRED_ERR_NOT_FOUND) {
        m_lastError = "no such credential association";
        return rc;
    }
    const char* text = st.getErrorStr(rc);
    m_lastError = text != nullptr ? text : "";
    return rc;
}

int CredentialMgrHelper::getDeviceControllerCredentials(std::vector<long long> deviceIds, int entityType,
                                                        const std::function<void(int, int, int)>& each, DBtran* tran)
{
    m_lastError.clear();
    const std::string keys = mmKeysInList(deviceIds);
    // An empty key list returns 0 at once: no query is run and the callback is never called.
    if (keys.empty())
        return 0;
    APP_CredentialAssoc_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("entityType = %d AND assocId IN (SELECT credentialAssocId FROM MMDeviceController WHERE "
                         "credentialAssocId >= 1 AND deviceId IN (SELECT value FROM zq_inlist('%s')))",
                         entityType, keys.c_str());
    // Rows are read until getNextRow stops returning 0, so the callback runs once per row. A
    // failing setWhere skips the loop and is reported with its own code.
    while (rc == 0) {
        rc = getNextRow(&st, nullptr);
        if (rc == 0)
            each(row.assocId, row.entityId, row.credentialId);
    }
    if (rc == MM_DB_NO_ROW)
        return 0; // the end of the rows
    const char* text = st.getErrorStr(rc);
    m_lastError = text != nullptr ? text : "";
    return rc;
}
