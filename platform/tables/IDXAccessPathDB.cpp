#include "tables/IDXAccessPathDB.h"

int IDXAccessPathDB::getInfoByHostForRegIdxCache(int hostClientId, IdxAccessPath_t& row, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getInfoByHostForRegIdxCache";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("hostClientId = %d", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    st.setOrderBy("priority, idxAccessPathId");
    return readOne(st, kOp);
}
