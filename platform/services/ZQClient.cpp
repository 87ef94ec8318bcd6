/*
 * Creates and reads client records. A client known by name inserts a row and remembers the id it
 * got, and later id lookups use that id before querying by name. Reads by id share readById, which
 * maps 100 to ZQ_CLIENT_ERR_NOT_FOUND.
 */
#include "services/ZQClient.h"

#include "Db/Tbl/APP_Client.h"
#include "sys/ZqString.h"
#include "tables/MMTableBase.h"

#include <cstring>

ZQClient::ZQClient(const char* clientName, bool flag, int reserved) : m_name(clientName != nullptr ? clientName : "")
{
    (void)flag;
    (void)reserved;
}

ZQClient::~ZQClient() = default;

int ZQClient::setOSType(int osType)
{
    m_osType = osType;
    return 0;
}

int ZQClient::createClient(DBtran* tran)
{
    // The name must fit the name column with room for its terminator, so a size equal to the
    // column size is refused.
    if (m_name.empty() || m_name.size() >= sizeof(APP_Client_t::name)) {
        m_lastError = "the client name is empty or too long";
        return ZQ_CLIENT_ERR_NAME;
    }
    APP_Client st(tran);
    APP_Client_t& row = *st.getDataPtr();
    zqstrcpy(row.name, m_name.c_str());
    zqstrcpy(row.net_hostname, m_name.c_str());
    row.simOperatingSystemId = m_osType;
    const int rc = st.rowInsert(true);
    if (rc != 0) {
        m_lastError = st.getErrorStr(rc);
        return rc;
    }
    // Kept so getClientId can answer without a query.
    m_createdId = row.id;
    m_lastError.clear();
    return 0;
}

int ZQClient::getClientId(unsigned long long& clientId, DBtran* tran)
{
    // Only a record this object created is cached; otherwise the first row matching the name is
    // read.
    if (m_createdId > 0) {
        clientId = static_cast<unsigned long long>(m_createdId);
        return 0;
    }
    APP_Client st(tran);
    int rc = st.setWhere("name = '%s'", m_name.c_str());
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc != 0) {
        m_lastError = rc == ZQ_CLIENT_ERR_NOT_FOUND ? "no client of this name" : st.getErrorStr(rc);
        return rc;
    }
    clientId = static_cast<unsigned long long>(st.getDataPtr()->id);
    m_lastError.clear();
    return 0;
}

int ZQClient::readById(APP_Client_t& row, DBtran* tran)
{
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("id = %d", m_clientId);
    if (rc != 0) {
        m_lastError = "the client condition was refused";
        return rc;
    }
    rc = getOneRow(&st, false, -1, 0);
    // The cursor is closed on every path, whether a row was found or not.
    st.closeCursor();
    if (rc == 100) {
        m_lastError = "no client of this id";
        return ZQ_CLIENT_ERR_NOT_FOUND;
    }
    if (rc != 0) {
        m_lastError = st.getErrorStr(rc);
        return rc;
    }
    return 0;
}
