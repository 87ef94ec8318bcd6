/*
 * Builds the name by which a client is reached from its record, read by id, and refuses an empty
 * result. On success it also takes the record's client name as this object's name.
 */
#include "services/ZQClient.h"

#include "Db/Tbl/APP_Client.h"
#include "sys/ZqHostName.h"

// ---- the name by which a client is reached ----

int ZQClient::getNetworkHostnameMangled(std::string& hostName, DBtran* tran)
{
    APP_Client_t row;
    const int rc = readById(row, tran);
    if (rc != 0)
        return rc;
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
