/*
 * Reads the MMHost row of one client id into the caller's row, and a missing host fails through
 * readOne.
 */
#include "tables/MMHostDB.h"

int MMHostDB::getInfo(int clientId, MMHost_t& row, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("ClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
