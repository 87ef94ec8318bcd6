#include "services/ZQClient.h"

#include "Db/Tbl/APP_Client.h"
#include "tables/MMTableBase.h"

// ---- release of a client ----

int ZQClient::getReleaseId(int& release, DBtran* tran)
{
    APP_Client_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("id = %d", m_clientId);
    if (rc != 0) {
        m_lastError = "the client condition was refused";
        return rc;
    }
    rc = getOneRow(&st, false, -1, 0);
    st.closeCursor();
    if (rc == 100) {
        m_lastError = "no client of this id";
        return ZQ_CLIENT_ERR_NOT_FOUND;
    }
    if (rc != 0) {
        m_lastError = st.getErrorStr(rc);
        return rc;
    }
    release = row.releaseId;
    m_lastError.clear();
    return 0;
}
