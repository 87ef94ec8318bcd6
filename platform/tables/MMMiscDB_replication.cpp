/*
 * Finds the replica copy of a snapshot copy, and the replica groups reserved for a copy and an
 * application. Both replica-group functions filter SMReplicaGroupMap by CopyId and AppId. One only
 * checks that a mapping row exists; the other reads the SMReplicaGroup rows that the mappings
 * name.
 */
#include "tables/MMMiscDB.h"

#include "Db/Platform/SMReplicaGroupMap.h"

// ---- replica copies of snapshot copies ----

int MMMiscDB::getSnapCopyId(int snapCopyId, int& replicaCopyId, int& isActive, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getSnapCopyId";
    ArchGroupCopy_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("id");
    const int rc = st.setWhere("isSnapCopy = 1 AND sourceCopyId = %d", snapCopyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // A missing replica copy returns 100 instead of -1, so callers can tell it from a failure; the
    // no-row error stays kept.
    if (readOne(st, kOp) != 0)
        return getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : -1;
    replicaCopyId = row.id;
    isActive = row.isActive;
    return 0;
}

// ---- replica groups reserved for a copy and an application ----

int MMMiscDB::isReplicaGroupReserved(int copyId, int appId, bool& reserved, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::isReplicaGroupReserved";
    // Set first so that every failure path leaves reserved false.
    reserved = false;
    SMReplicaGroupMap_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    const int rc = st.setWhere("CopyId = %d AND AppId = %d", copyId, appId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readOne(st, kOp) == 0) {
        reserved = true;
        return 0;
    }
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    // No mapping means not reserved rather than a failure, so the no-row error kept by readOne is
    // cleared.
    resetError();
    return 0;
}

int MMMiscDB::getReplicaGroupsOfCopy(int copyId, int appId, const std::function<void(const SMReplicaGroup_t&)>& each,
                                     DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getReplicaGroupsOfCopy";
    SMReplicaGroup_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("ReplicaGroupId");
    const int rc = st.setWhere("ReplicaGroupId IN (SELECT T.ReplicaGroupId FROM SMReplicaGroupMap T"
                               " WHERE T.AppId = %d AND T.CopyId = %d)",
                               appId, copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readEach(
        st, row, [&](const SMReplicaGroup_t& read) { each(read); }, kOp);
}
