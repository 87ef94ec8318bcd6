/*
 * Lists every media agent host ordered by ClientId. With no host it clears the no-row error and
 * returns 0 with a null list and a count of 0.
 */
#include "tables/MMHostDB.h"

// ---- media agent list ----

int MMHostDB::getList(MMHost_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMHostDB::getList";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<const MMHost_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("ClientId");
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() == MM_DB_NO_ROW) {
        resetError();
        return 0;
    }
    return -1;
}
