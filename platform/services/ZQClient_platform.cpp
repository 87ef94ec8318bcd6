/*
 * Lists a client's platform types by deployment and client id, ordered by row id. The types and
 * their OR are collected into locals, so the outputs change only on success.
 */
#include "services/ZQClient.h"

#include "Db/Platform/APP_ClientPlatformType.h"
#include "tables/MMTableBase.h"

// ---- platform types of a client ----

ZQClient::ZQClient(int deploymentId, int clientId) : m_deploymentId(deploymentId), m_clientId(clientId) { }

int ZQClient::getORdPlatformTypes(int& bits, bool flag, std::list<int>& types, DBtran* tran)
{
    (void)flag;
    // bits is cleared before any read, so a failed call still leaves it 0.
    bits = 0;
    APP_ClientPlatformType_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("deploymentId = %d AND clientId = %d", m_deploymentId, m_clientId);
    if (rc != 0) {
        m_lastError = "the platform type condition was refused";
        return rc;
    }
    st.setOrderBy("id");
    std::list<int> found;
    int orBits = 0;
    for (;;) {
        rc = getNextRow(&st, nullptr);
        if (rc != 0)
            break;
        found.push_back(row.platformType);
        // For example, types 1 and 4 give bits 5.
        orBits |= row.platformType;
    }
    if (rc != 100) {
        m_lastError = st.getErrorStr(rc);
        st.closeCursor();
        return rc;
    }
    types.splice(types.end(), found);
    bits = orBits;
    m_lastError.clear();
    return 0;
}
