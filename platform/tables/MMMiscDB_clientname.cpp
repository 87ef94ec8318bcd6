/*
 * Looks up a client by its host name through one filtered single-row read ordered by id, so the
 * lowest id wins when several clients share the name.
 */
#include "tables/MMMiscDB.h"

// ---- client by host name ----

int MMMiscDB::getInfoByClientName(const char* clientName, APP_Client_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getInfoByClientName";
    if (clientName == nullptr)
        return badArgument(kOp, "no client name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("id");
    int rc = st.setWhere("net_hostname = '%s'", clientName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
