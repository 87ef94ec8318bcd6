/*
 * Lists the MMCenteraAccessNode rows sorted by AccessNodeId: all of them, those of one device, or
 * streamed one at a time through the begin and each callbacks.
 */
#include "tables/drives/MMCenteraAccessNodeDB.h"

int MMCenteraAccessNodeDB::getList(MMCenteraAccessNode_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCenteraAccessNodeDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMCenteraAccessNode_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("AccessNodeId");
    return readList(st, list, count, kOp);
}

int MMCenteraAccessNodeDB::getList(int centeraId, MMCenteraAccessNode_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMCenteraAccessNodeDB::getList";
    // Cleared before the condition is set, so the caller sees no list and a zero count even when
    // setWhere fails.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMCenteraAccessNode_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("AccessNodeId");
    int rc = st.setWhere("CenteraId = %d", centeraId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readList(st, list, count, kOp);
}

int MMCenteraAccessNodeDB::getCountedList(int centeraId, const MMListBegin& begin,
                                          const MMListEach<MMCenteraAccessNode_t>& each, DBtran* tran)
{
    static const char kOp[] = "MMCenteraAccessNodeDB::getList";
    MMCenteraAccessNode_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("AccessNodeId");
    // A zero or negative centeraId leaves the statement without a condition: centeraId 0 streams
    // every access node, while centeraId 4 streams only those of device 4.
    if (centeraId > 0) {
        const int rc = st.setWhere("CenteraId = %d", centeraId);
        if (rc != 0)
            return whereFailed(st, rc, kOp);
    }
    return readCounted(st, row, begin, each, kOp, tran);
}
