/*
 * Reads one container row by ContainerId, filling the caller's row in place through its layout.
 */
#include "tables/MMContainerDB.h"

int MMContainerDB::getInfo(int containerId, MMContainer_t& row, DBtran* tran)
{
    static const char kOp[] = "MMContainerDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("ContainerId = %d", containerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

