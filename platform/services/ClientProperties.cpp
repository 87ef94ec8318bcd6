/*
 * Reads the client's index cache path from the first APP_ClientProp row, in id order, that matches
 * the client and the property name.
 */
#include "services/ClientProperties.h"

#include "Db/Tbl/APP_ClientProp.h"
#include "tables/MMTableBase.h"

int ClientProperties::getIdxCachePath(std::string& path, DBtran* tran)
{
    path.clear();
    APP_ClientProp_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("componentNameId = %d AND attrName = '%s'", m_clientId, kIdxCachePathProperty);
    if (rc != 0)
        return rc;
    st.setOrderBy("id");
    rc = getOneRow(&st, false, -1, 0);
    st.closeCursor();
    // Code 100 means no row, which is success with the path left empty.
    if (rc == 100)
        return 0;
    if (rc != 0)
        return rc;
    path = row.attrVal;
    return 0;
}
