/*
 * Reads DRU rows in four ways: all of them as an array, all of them one at a time through
 * callbacks, one by DRU id, or one by the mount path id kept in druValue2. Each method builds its
 * own MMRowStatement on the MMDRUInfo row layout, sets the order and filter, and hands the
 * statement to a reader of MMTableBase. Apart from the error kept in the base, no state is shared
 * between calls.
 */
#include "tables/drives/MMDRUInfoDB.h"

int MMDRUInfoDB::getList(MMDRUInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDRUInfoDB::getList";
    // The statement is bound to no row, and the layout is chosen only by the pointer's type,
    // because readList fills the array it returns.
    MMRowStatement st(zqRowLayout(static_cast<const MMDRUInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("druId");
    return readList(st, list, count, kOp);
}

int MMDRUInfoDB::getCountedList(const MMListBegin& begin, const MMListEach<MMDRUInfo_t>& each, DBtran* tran)
{
    static const char kOp[] = "MMDRUInfoDB::getList";
    MMDRUInfo_t row;
    // This one local row is bound to the statement and passed to readCounted, so every DRU read
    // goes through it and no array is built.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("druId");
    return readCounted(st, row, begin, each, kOp, tran);
}

int MMDRUInfoDB::getInfo(int druId, MMDRUInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDRUInfoDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("druId = %d", druId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDRUInfoDB::getInfoByMountPath(int mountPathId, MMDRUInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDRUInfoDB::getInfoByMountPath";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by druId makes readOne keep the lowest DRU id when several DRUs name the same mount
    // path.
    st.setOrderBy("druId");
    int rc = st.setWhere("druValue2 = %d", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
