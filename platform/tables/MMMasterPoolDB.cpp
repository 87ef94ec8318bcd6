/*
 * Reads one master drive pool by MasterPoolId into the caller's row, and a missing pool fails
 * through readOne.
 */
#include "tables/MMMasterPoolDB.h"

int MMMasterPoolDB::getInfo(int masterPoolId, MMMasterPool_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MasterPoolId = %d", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
