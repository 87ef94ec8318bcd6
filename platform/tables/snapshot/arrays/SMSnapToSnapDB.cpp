/*
 * Lists snapshot-to-snapshot rows ordered by SnapToSnapId. Every query goes through readBy with
 * either one integer column condition or none.
 */
#include "tables/snapshot/arrays/SMSnapToSnapDB.h"

// condition must hold exactly one %d, which is filled with id. A null condition sets no filter,
// and id is then ignored.
int SMSnapToSnapDB::readBy(const char* condition, int id, SMSnapToSnap_t*& list, int& count, const char* operation,
                           DBtran* tran)
{
    MMRowStatement st(zqRowLayout(static_cast<const SMSnapToSnap_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SnapToSnapId");
    // With no condition rc stays 0, so readListOrNone reads every row of the table.
    const int rc = condition != nullptr ? st.setWhere(condition, id) : 0;
    return readListOrNone(st, rc, list, count, operation);
}

int SMSnapToSnapDB::getList(SMSnapToSnap_t*& list, int& count, DBtran* tran)
{
    // A null condition means the whole table; the 0 is never used.
    return readBy(nullptr, 0, list, count, "SMSnapToSnapDB::getList", tran);
}

int SMSnapToSnapDB::getListByCopyId(int copyId, SMSnapToSnap_t*& list, int& count, DBtran* tran)
{
    return readBy("CopyId = %d", copyId, list, count, "SMSnapToSnapDB::getListByCopyId", tran);
}

int SMSnapToSnapDB::getListBySrcCtrlHostId(int controlHostId, SMSnapToSnap_t*& list, int& count, DBtran* tran)
{
    return readBy("SrcCtrlHostId = %d", controlHostId, list, count, "SMSnapToSnapDB::getListBySrcCtrlHostId", tran);
}

int SMSnapToSnapDB::getListByTgtCtrlHostId(int controlHostId, SMSnapToSnap_t*& list, int& count, DBtran* tran)
{
    return readBy("TgtCtrlHostId = %d", controlHostId, list, count, "SMSnapToSnapDB::getListByTgtCtrlHostId", tran);
}
