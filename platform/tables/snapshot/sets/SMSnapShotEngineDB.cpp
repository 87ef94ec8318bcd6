/*
 * Reads snapshot engine rows, either one by SnapShotEngineId or all of them in ascending id order,
 * and hands each query to the shared SMTableBase row helpers for results and errors.
 */
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"

int SMSnapShotEngineDB::getInfo(int engineId, SMSnapShotEngine_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "SnapShotEngineId", engineId, "SMSnapShotEngineDB::getInfo", tran);
}

int SMSnapShotEngineDB::getList(SMSnapShotEngine_t*& list, int& count, DBtran* tran, int)
{
    MMRowStatement st(zqRowLayout(static_cast<const SMSnapShotEngine_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("SnapShotEngineId");
    return readListOrNone(st, 0, list, count, "SMSnapShotEngineDB::getList");
}
