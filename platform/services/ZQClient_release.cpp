/*
 * Reads a client's release id from its record, fetched by id through readById.
 */
#include "services/ZQClient.h"

#include "Db/Tbl/APP_Client.h"

// ---- release of a client ----

int ZQClient::getReleaseId(int& release, DBtran* tran)
{
    APP_Client_t row;
    const int rc = readById(row, tran);
    if (rc != 0)
        return rc;
    release = row.releaseId;
    m_lastError.clear();
    return 0;
}
