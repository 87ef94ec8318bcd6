/*
 * Reads one snapshot engine by its SnapShotEngineId through the shared read by id.
 */
#include "tables/SMSnapShotEngineDB.h"

int SMSnapShotEngineDB::getInfo(int engineId, SMSnapShotEngine_t& row, DBtran* tran)
{
    return readById(zqRowLayout(&row), "SnapShotEngineId", engineId, &row, "SMSnapShotEngineDB::getInfo", tran);
}
