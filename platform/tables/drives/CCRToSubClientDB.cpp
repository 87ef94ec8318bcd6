/*
 * Stores each subclient's readiness result within a check in CCRToSubClient, keyed by ccrId,
 * clientId, appId and subClientId. Every method builds one MMRowStatement and narrows it with a
 * condition on some of those keys. It then passes the statement to a CCRReadinessTable helper:
 * updates and reads report 100 when nothing matches, and deletes go through deleteRows. The lists
 * and getInfo sort by the full key, so results come in a fixed order.
 */
#include "tables/drives/CCRToSubClientDB.h"

#include <ctime>

namespace {

const ZqRowLayout& resultLayout() { return zqRowLayout(static_cast<const CCRToSubClient_t*>(nullptr)); }

// Full key order; getInfo relies on it to pick the lowest appId among rows that differ only there.
const char kKeyOrder[] = "ccrId, clientId, appId, subClientId";

} // namespace

int CCRToSubClientDB::createCCRToSubClient(const CCRToSubClient_t& row, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::createCCRToSubClient";
    // The insert reads the row's fields only.
    MMRowStatement st(resultLayout(), const_cast<CCRToSubClient_t*>(&row), tran);
    const int rc = st.rowInsert(false);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int CCRToSubClientDB::setCCRResultFlag(int ccrId, int clientId, int subClientId, bool flag, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::setCCRResultFlag";
    MMRowStatement st(resultLayout(), nullptr, tran);
    // appId is not in the condition, so every application's row of this subclient changes at once:
    // with rows for appId 2 and 5, both get the flag, and 100 comes back only when neither exists.
    const int rc = st.setWhere("ccrId = %d AND clientId = %d AND subClientId = %d", ccrId, clientId, subClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The bool becomes 1 or 0 in resultFlag, and resultTime is now from std::time in whole
    // seconds, the same for every row changed.
    return updateRows(st, kOp, "resultFlag = %d, resultTime = %lld", flag ? 1 : 0,
                      static_cast<long long>(std::time(nullptr)));
}

int CCRToSubClientDB::setCCRResultFlag(int ccrId, int clientId, int appId, int subClientId, bool flag, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::setCCRResultFlag(app)";
    MMRowStatement st(resultLayout(), nullptr, tran);
    // Adding appId narrows the change to the single row of that application.
    const int rc = st.setWhere("ccrId = %d AND clientId = %d AND appId = %d AND subClientId = %d", ccrId, clientId,
                               appId, subClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return updateRows(st, kOp, "resultFlag = %d, resultTime = %lld", flag ? 1 : 0,
                      static_cast<long long>(std::time(nullptr)));
}

int CCRToSubClientDB::deleteCCRToSubClientByCCRId(int ccrId, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::deleteCCRToSubClientByCCRId";
    MMRowStatement st(resultLayout(), nullptr, tran);
    const int rc = st.setWhere("ccrId = %d", ccrId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return deleteRows(st, kOp);
}

int CCRToSubClientDB::deleteCCRToSubClientByClient(int ccrId, int clientId, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::deleteCCRToSubClientByClient";
    MMRowStatement st(resultLayout(), nullptr, tran);
    // Deletes every subclient row of the client in this check, across all applications.
    const int rc = st.setWhere("ccrId = %d AND clientId = %d", ccrId, clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return deleteRows(st, kOp);
}

int CCRToSubClientDB::deleteCCRToSubClientBySCId(int ccrId, int subClientId, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::deleteCCRToSubClientBySCId";
    MMRowStatement st(resultLayout(), nullptr, tran);
    // Matches the subclient under any client and application of the check.
    const int rc = st.setWhere("ccrId = %d AND subClientId = %d", ccrId, subClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return deleteRows(st, kOp);
}

int CCRToSubClientDB::getList(int ccrId, CCRToSubClient_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::getList";
    MMRowStatement st(resultLayout(), nullptr, tran);
    st.setOrderBy(kKeyOrder);
    const int rc = st.setWhere("ccrId = %d", ccrId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Rows of the check come in key order; none yields 100 from noRowAs100 rather than -1.
    return noRowAs100(readList(st, list, count, kOp));
}

int CCRToSubClientDB::getList(int ccrId, int clientId, CCRToSubClient_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::getList(client)";
    MMRowStatement st(resultLayout(), nullptr, tran);
    st.setOrderBy(kKeyOrder);
    const int rc = st.setWhere("ccrId = %d AND clientId = %d", ccrId, clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return noRowAs100(readList(st, list, count, kOp));
}

int CCRToSubClientDB::getList(int ccrId, int clientId, int subClientId, CCRToSubClient_t*& list, int& count,
                              DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::getList(subclient)";
    MMRowStatement st(resultLayout(), nullptr, tran);
    st.setOrderBy(kKeyOrder);
    const int rc = st.setWhere("ccrId = %d AND clientId = %d AND subClientId = %d", ccrId, clientId, subClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return noRowAs100(readList(st, list, count, kOp));
}

int CCRToSubClientDB::getInfo(int ccrId, int clientId, int subClientId, CCRToSubClient_t& row, DBtran* tran)
{
    static const char kOp[] = "CCRToSubClientDB::getInfo";
    // Bound to the caller's row so readOne fills it. The condition leaves appId free, so several
    // rows can match, e.g. appId 7 and 3, and the key order makes readOne return the appId 3 row.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy(kKeyOrder);
    const int rc = st.setWhere("ccrId = %d AND clientId = %d AND subClientId = %d", ccrId, clientId, subClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return noRowAs100(readOne(st, kOp));
}
