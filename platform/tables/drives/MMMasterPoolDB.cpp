/*
 * Reads and updates rows of the master drive pool table. Each method builds an MMRowStatement over
 * the MMMasterPool_t row layout, sets a filter and sometimes an order, and hands it to an
 * MMTableBase helper that runs it and keeps any error on this object. A filter that fails is
 * reported through whereFailed before any read. isMasterPoolOnline is built on getInfo. The name
 * and description writers check their text before a keyed update of one column.
 */
#include "tables/drives/MMMasterPoolDB.h"
#include <cstring>

int MMMasterPoolDB::getInfo(int masterPoolId, MMMasterPool_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::getInfo";
    // The statement reads straight into the caller's row, so on success row holds the pool's
    // columns.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MasterPoolId = %d", masterPoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Master pool lists, renaming and describing a master pool.

int MMMasterPoolDB::getList(int libraryId, MMMasterPool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::getList";
    // No row is bound here; the rows come back through list and count.
    MMRowStatement st(zqRowLayout(static_cast<const MMMasterPool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MasterPoolId");
    // The filter's result is passed on unchecked, so readListOrNone handles both a failed filter
    // and an empty result, which gives 0, a null list and a count of 0.
    const int rc = st.setWhere("LibraryId = %d", libraryId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMMasterPoolDB::getList(MMMasterPool_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMMasterPool_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MasterPoolId");
    // No filter is set, so 0 is passed as the filter's result.
    return readListOrNone(st, 0, list, count, kOp);
}

int MMMasterPoolDB::setMasterpoolName(int masterPoolId, const char* name, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::setMasterpoolName";
    if (name == nullptr)
        return badArgument(kOp, "no master pool name");
    // The name must leave room for its terminator in the row's field: with a field of N bytes, a
    // name of N-1 characters passes and a name of N characters is refused.
    if (std::strlen(name) >= sizeof(MMMasterPool_t::MasterPoolName))
        return badArgument(kOp, "master pool name longer than 256 bytes");
    return setColumnByKey(zqRowLayout(static_cast<const MMMasterPool_t*>(nullptr)), "MasterPoolId", masterPoolId,
                          "MasterPoolName", name, kOp, tran);
}

int MMMasterPoolDB::setDescription(int masterPoolId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::setDescription";
    if (description == nullptr)
        return badArgument(kOp, "no description");
    // Unlike the name, the description is not measured against any field here.
    return setColumnByKey(zqRowLayout(static_cast<const MMMasterPool_t*>(nullptr)), "MasterPoolId", masterPoolId,
                          "Descript", description, kOp, tran);
}

// Master pool of a drive pool.

int MMMasterPoolDB::getInfoByDrivePoolId(int drivePoolId, MMMasterPool_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMasterPoolDB::getInfoByDrivePoolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Finds the master pool through the drive pool's masterPoolId column, so a drive pool id that
    // is missing, or that points to no master pool, reads no row.
    int rc = st.setWhere("MasterPoolId IN (SELECT masterPoolId FROM MMDrivePool WHERE drivePoolId = %d)", drivePoolId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMasterPoolDB::isMasterPoolOnline(int masterPoolId, bool& online, DBtran* tran)
{
    MMMasterPool_t pool;
    // Any failure of getInfo, including a pool that does not exist, returns -1 before online is
    // set; the error stays as getInfo left it.
    if (getInfo(masterPoolId, pool, tran) != 0)
        return -1;
    // Both conditions must hold: an enabled pool whose SoftState is not 1 counts as not online.
    online = pool.Enabled != 0 && pool.SoftState == 1;
    return 0;
}

int MMMasterPoolDB::getListByIds(const std::vector<long long>& ids,
                                 const std::function<void(const MMMasterPool_t&)>& each, DBtran* tran)
{
    return readEachByKeys<MMMasterPool_t>("MasterPoolId", ids, each, "MMMasterPoolDB::getListByIds", tran);
}

int MMMasterPoolDB::getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                                 const std::function<void(const MMMasterPool_t&)>& each, DBtran* tran)
{
    return readEachByKeys<MMMasterPool_t>(columns, "MasterPoolId", ids, each, "MMMasterPoolDB::getListByIds", tran);
}
