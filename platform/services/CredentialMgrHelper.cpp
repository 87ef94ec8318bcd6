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
    if (rc == ZQ_CRED_ERR_NOT_FOUND) {
        m_lastError = "no such credential association";
        return rc;
    }
    const char* text = st.getErrorStr(rc);
    m_lastError = text != nullptr ? text : "";
    return rc;
}
