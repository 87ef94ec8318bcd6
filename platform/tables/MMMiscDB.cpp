#include "tables/MMMiscDB.h"

#include "Db/Platform/MMMountPathClusterPeer.h"

// ---- clients, storage policies, copies, cluster peers (media description) ----

int MMMiscDB::getClientInfo(int clientId, APP_Client_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getClientInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("id = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getClientInfo(const char* clientName, APP_Client_t& row, DBtran* tran, bool byName)
{
    static const char kOp[] = "MMMiscDB::getClientInfo(name)";
    (void)byName;
    if (clientName == nullptr)
        return badArgument(kOp, "no client name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("id");
    int rc = st.setWhere("name = '%s'", clientName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getCopyInfoForStore(int storeId, ArchGroupCopy_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getCopyInfoForStore";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("id");
    int rc = st.setWhere("SIDBStoreId = %d", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getSPInfo(int storagePolicyId, ArchGroup_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getSPInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("id = %d", storagePolicyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getPeersInClusterForMountPathId(int mountPathId, std::list<std::string>& peers, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getPeersInClusterForMountPathId";
    MMMountPathClusterPeer_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("PeerOrder, id");
    int rc = st.setWhere("MountPathId = %d", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    std::list<std::string> found;
    for (;;) {
        rc = getNextRow(&st, nullptr);
        if (rc == MM_DB_NO_ROW)
            break;
        if (rc != 0)
            return dbFailed(st, rc, kOp);
        found.emplace_back(row.PeerHostName);
    }
    peers.splice(peers.end(), found);
    return 0;
}
