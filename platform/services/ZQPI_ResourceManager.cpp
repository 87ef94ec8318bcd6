/*
 * Reads the restore version check setting from the configuration table. Only a read failure other
 * than no row (100) is logged, and only when there is a debug sink.
 */
#include "services/ZQPI_ResourceManager.h"

#include "Db/Tbl/MMConfigs.h"
#include "sys/ZqString.h"

bool ZQPI_ResourceManager::isIgnoreRestoreVersionCheck()
{
    MMConfigs st(nullptr);
    int rc = st.setWhere("name = '%s'", ZQPI_CONFIG_IGNORE_RESTORE_VERSION_CHECK);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc == 0)
        return st.getDataPtr()->value != 0;
    if (rc != 100 && m_debug)
        m_debug->Error("ZQPI_ResourceManager::isIgnoreRestoreVersionCheck",
                       ":%s:%d: Failed to read the restore version check setting, error %d: %s", ZQ_FILE, __LINE__, rc,
                       st.getErrorStr(rc));
    return false;
}
