#include "services/ZQClient.h"

#include "Db/Tbl/APP_Client.h"
#include "sys/ZqHostName.h"
#include "tables/MMTableBase.h"

// ---- the name by which a client is reached ----

int ZQClient::getNetworkHostnameMangled(std::string& hostName, DBtran* tran)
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
    std::string name = MangleHostName(row.net_hostname, row.name, row.zqdPort, row.evmgrcPort);
    if (name.empty()) {
        m_lastError = "the client has no network host name";
        return ZQ_CLIENT_ERR_NAME;
    }
    hostName = std::move(name);
    m_name = row.name;
    m_lastError.clear();
    return 0;
}
