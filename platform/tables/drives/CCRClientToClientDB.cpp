/*
 * Reads and writes the CCRClientToClient rows, one per ordered client pair. Each method builds one
 * MMRowStatement over the table's layout, sets its condition on the pair or one side of it, and
 * hands it to a CCRReadinessTable helper. Reads that find nothing come back as 100 through
 * noRowAs100, and updates of a pair with no row return 100 through updateRows. Other failures are
 * -1, with the error kept on the object.
 */
#include "tables/drives/CCRClientToClientDB.h"

#include "sys/ZqString.h"

#include <ctime>

namespace {

// Layout of the table with no row buffer, for statements that only need a condition or fill a
// list.
const ZqRowLayout& pairLayout() { return zqRowLayout(static_cast<const CCRClientToClient_t*>(nullptr)); }

} // namespace

int CCRClientToClientDB::createClientToClient(const CCRClientToClient_t& row, DBtran* tran)
{
    static const char kOp[] = "CCRClientToClientDB::createClientToClient";
    // The insert reads the row's fields only.
    MMRowStatement st(pairLayout(), const_cast<CCRClientToClient_t*>(&row), tran);
    // The pair inside the row is its key, and the caller's row is only read, never changed.
    const int rc = st.rowInsert(false);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int CCRClientToClientDB::deleteClientToClient(int fromClientId, int toClientId, DBtran* tran)
{
    static const char kOp[] = "CCRClientToClientDB::deleteClientToClient";
    MMRowStatement st(pairLayout(), nullptr, tran);
    const int rc = st.setWhere("fromClientId = %d AND toClientId = %d", fromClientId, toClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return deleteRows(st, kOp);
}

int CCRClientToClientDB::getListByFromClientId(int fromClientId, CCRClientToClient_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "CCRClientToClientDB::getListByFromClientId";
    MMRowStatement st(pairLayout(), nullptr, tran);
    // Ordering by toClientId: pairs 4→9 and 4→2 come back as 4→2, then 4→9.
    st.setOrderBy("toClientId");
    const int rc = st.setWhere("fromClientId = %d", fromClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return noRowAs100(readList(st, list, count, kOp));
}

int CCRClientToClientDB::getListByToClientId(int toClientId, CCRClientToClient_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "CCRClientToClientDB::getListByToClientId";
    MMRowStatement st(pairLayout(), nullptr, tran);
    st.setOrderBy("fromClientId");
    const int rc = st.setWhere("toClientId = %d", toClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return noRowAs100(readList(st, list, count, kOp));
}

int CCRClientToClientDB::getInfo(int fromClientId, int toClientId, CCRClientToClient_t& row, DBtran* tran)
{
    static const char kOp[] = "CCRClientToClientDB::getInfo";
    // Unlike the list reads, the statement is bound to the caller's row, which readOne fills.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    const int rc = st.setWhere("fromClientId = %d AND toClientId = %d", fromClientId, toClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return noRowAs100(readOne(st, kOp));
}

int CCRClientToClientDB::setflagAndErrorCode(int fromClientId, const char* fromClientText, int toClientId,
                                             const char* toClientText, int flag, int errorCode, int checkValue,
                                             DBtran* tran)
{
    static const char kOp[] = "CCRClientToClientDB::setflagAndErrorCode";
    // Copying the texts into this scratch row cuts them to the fromClientText and toClientText
    // widths, so the update never carries a text longer than its column; null becomes empty first.
    CCRClientToClient_t cut; // the columns' widths
    zqstrcpy(cut.fromClientText, fromClientText != nullptr ? fromClientText : "");
    zqstrcpy(cut.toClientText, toClientText != nullptr ? toClientText : "");
    MMRowStatement st(pairLayout(), nullptr, tran);
    const int rc = st.setWhere("fromClientId = %d AND toClientId = %d", fromClientId, toClientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // updateTime is taken from std::time at the call, in whole seconds; when no row matches the
    // pair, nothing is written and 100 comes back.
    return updateRows(st, kOp,
                      "fromClientText = '%s', toClientText = '%s', flag = %d, errorCode = %d, checkValue = %d, "
                      "updateTime = %lld",
                      cut.fromClientText, cut.toClientText, flag, errorCode, checkValue,
                      static_cast<long long>(std::time(nullptr)));
}
