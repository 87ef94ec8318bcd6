/*
 * Answers whether a subclient's client cache database is dirty. It first checks that the subclient
 * row exists, passing 100 back to the caller. It then reads the named property and parses its text
 * as a base-10 integer.
 */
#include "services/Subclient.h"

#include "Db/Platform/APP_SubClientProp.h"
#include "Db/Tbl/APP_Application.h"
#include "tables/MMTableBase.h"

#include <cstdlib>

int Subclient::IsClientCacheDBDirty(int& dirty, DBtran*)
{
    APP_Application_t app;
    MMRowStatement subclient(zqRowLayout(&app), &app, nullptr);
    int rc = subclient.setWhere("id = %lld", m_subclientId);
    if (rc == 0)
        rc = getOneRow(&subclient);
    subclient.closeCursor();
    if (rc != 0)
        return rc;
    APP_SubClientProp_t prop;
    MMRowStatement props(zqRowLayout(&prop), &prop, nullptr);
    rc = props.setWhere("componentNameId = %lld AND attrName = '%s'", m_subclientId,
                        APP_SUBCLIENT_PROP_CLIENT_CACHE_DB_DIRTY);
    if (rc == 0)
        rc = getOneRow(&props);
    props.closeCursor();
    // A missing property means the cache is not dirty.
    if (rc == 100) {
        dirty = 0;
        return 0;
    }
    if (rc != 0)
        return rc;
    dirty = static_cast<int>(std::strtol(prop.attrVal, nullptr, 10));
    return 0;
}
