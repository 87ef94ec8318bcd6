/*
 * Looks up control hosts by id, host name or array id, and lists them by the vendor name of their
 * snapshot engine, all over the SMControlHost_t layout. Single lookups order by ControlHostId, so
 * readOne yields the lowest id among duplicates.
 */
#include "tables/snapshot/sets/SMControlHostDB.h"

int SMControlHostDB::getInfo(int controlHostId, SMControlHost_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "ControlHostId", controlHostId, "SMControlHostDB::getInfo", tran);
}

int SMControlHostDB::getInfoByHostName(const char* hostName, SMControlHost_t& row, DBtran* tran)
{
    static const char kOp[] = "SMControlHostDB::getInfoByHostName";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("ControlHostId");
    // A null name is formatted as an empty text, so %s never gets a null pointer; the query then
    // matches only rows whose SMHostName is empty.
    const int rc = st.setWhere("SMHostName = N'%s'", hostName != nullptr ? hostName : "");
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMControlHostDB::getInfoByArrayId(const char* arrayId, SMControlHost_t& row, DBtran* tran)
{
    static const char kOp[] = "SMControlHostDB::getInfoByArrayId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("ControlHostId");
    const int rc = st.setWhere("SMArrayId = N'%s'", arrayId != nullptr ? arrayId : "");
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMControlHostDB::getListBySnapEngineVendorName(const char* vendorName, SMControlHost_t*& list, int& count,
                                                   DBtran* tran)
{
    static const char kOp[] = "SMControlHostDB::getListBySnapEngineVendorName";
    MMRowStatement st(zqRowLayout(static_cast<const SMControlHost_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("ControlHostId");
    // The engine ids come from a subquery on SMSnapShotEngine, so one statement returns the hosts
    // of every engine with that vendor name.
    const int rc =
        st.setWhere("SnapShotEngineId IN (SELECT SnapShotEngineId FROM SMSnapShotEngine WHERE SnapVendorName = N'%s')",
                    vendorName != nullptr ? vendorName : "");
    return readListOrNone(st, rc, list, count, kOp);
}
