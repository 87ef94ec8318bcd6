/*
 * Implements the IdxPool table class on the MMTableBase helpers. Each method names the IdxPool row
 * layout and the idxPoolId key, then delegates to a shared insert, read, list, delete or
 * column-set helper, passing its own operation name for error reports. The methods share no state
 * beyond the error kept by the base class.
 */
#include "tables/indexcache/IDXPoolDB.h"

#include "sys/ZqString.h"

namespace {

// The layout is fetched through a typed null pointer, so the row type alone selects it.
const ZqRowLayout& poolLayout() { return zqRowLayout(static_cast<const IdxPool_t*>(nullptr)); }

} // namespace

int IDXPoolDB::addIDXPool(IdxPool_t& row, int& idxPoolId, DBtran* tran)
{
    // The id is copied out only after a successful insert; on failure idxPoolId keeps its old
    // value.
    if (insertKeyedRow(poolLayout(), &row, "idxPoolId", "IDXPoolDB::addIDXPool", tran) != 0)
        return -1;
    idxPoolId = row.idxPoolId;
    return 0;
}

int IDXPoolDB::getInfo(int idxPoolId, IdxPool_t& row, DBtran* tran)
{
    return readKeyedRow(poolLayout(), &row, "idxPoolId", idxPoolId, "IDXPoolDB::getInfo", tran);
}

int IDXPoolDB::getListOfSharedPools(IdxPool_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(poolLayout(), nullptr, tran);
    st.setOrderBy("idxPoolId");
    // Any nonzero shared value counts, matching setSharedStatus, which stores the caller's value
    // as given.
    const int rc = st.setWhere("shared <> 0");
    return readListOrNone(st, rc, list, count, "IDXPoolDB::getListOfSharedPools");
}

int IDXPoolDB::getListByIds(const std::vector<long long>& ids, const std::function<void(const IdxPool_t&)>& each,
                            DBtran* tran)
{
    // No column set is given here, unlike the cache and access path versions of getListByIds.
    return readEachByKeys<IdxPool_t>("idxPoolId", ids, each, "IDXPoolDB::getListByIds", tran);
}

int IDXPoolDB::setPoolName(int idxPoolId, const char* poolName, DBtran* tran)
{
    static const char kOp[] = "IDXPoolDB::setPoolName";
    if (poolName == nullptr)
        return badArgument(kOp, "no pool name given");
    // The scratch row's field has the column's width, so zqstrcpy cuts a longer name before it is
    // written.
    IdxPool_t cut; // the width of the column
    zqstrcpy(cut.poolName, poolName);
    return setColumnByKey(poolLayout(), "idxPoolId", idxPoolId, "poolName", cut.poolName, kOp, tran);
}

int IDXPoolDB::setEnableDisable(int idxPoolId, int enabled, DBtran* tran)
{
    return setColumnByKey(poolLayout(), "idxPoolId", idxPoolId, "enabled", enabled, "IDXPoolDB::setEnableDisable",
                          tran);
}

int IDXPoolDB::setSharedStatus(int idxPoolId, int shared, DBtran* tran)
{
    return setColumnByKey(poolLayout(), "idxPoolId", idxPoolId, "shared", shared, "IDXPoolDB::setSharedStatus", tran);
}

int IDXPoolDB::setNumberOfAgeingDays(int idxPoolId, int ageingDays, DBtran* tran)
{
    return setColumnByKey(poolLayout(), "idxPoolId", idxPoolId, "ageingDays", ageingDays,
                          "IDXPoolDB::setNumberOfAgeingDays", tran);
}

int IDXPoolDB::removeIDXPool(int idxPoolId, DBtran* tran)
{
    return deleteKeyedRow(poolLayout(), "idxPoolId", idxPoolId, "IDXPoolDB::removeIDXPool", tran);
}
