#include "tables/IDXAccessPathDB.h"
#include "sys/ZqString.h"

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

int IDXAccessPathDB::getListOfIndexPathForHost(int hostClientId, IdxAccessPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getListOfIndexPathForHost";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    int rc = st.setWhere("hostClientId = %d", hostClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readListOrNone(st, list, count, kOp);
}

int IDXAccessPathDB::getListOfIndexPathForIndexCache(int idxCacheId, IdxAccessPath_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::getListOfIndexPathForIndexCache";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("idxAccessPathId");
    int rc = st.setWhere("idxCacheId = %d", idxCacheId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readListOrNone(st, list, count, kOp);
}

int IDXAccessPathDB::removeIDXAccessPath(int idxAccessPathId, DBtran* tran)
{
    static const char kOp[] = "IDXAccessPathDB::removeIDXAccessPath";
    return deleteKeyedRow(zqRowLayout(static_cast<const IdxAccessPath_t*>(nullptr)), "idxAccessPathId", idxAccessPathId,
                          kOp, tran);
}
