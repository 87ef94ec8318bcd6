/*
 * Finds the media agent host of a client from the client's name, which a subquery resolves through
 * APP_Client. A null name is refused before any statement is built.
 */
#include "tables/MMHostDB.h"

// ---- host by client name ----

int MMHostDB::getInfoByClientName(const char* clientName, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfoByClientName";
    if (clientName == nullptr)
        return badArgument(kOp, "no client name");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("ClientId IN (SELECT id FROM APP_Client WHERE name = '%s')", clientName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
