/*
 * Reads one control host by its ControlHostId through the shared read by id.
 */
#include "tables/SMControlHostDB.h"

int SMControlHostDB::getInfo(int controlHostId, SMControlHost_t& row, DBtran* tran)
{
    return readById(zqRowLayout(&row), "ControlHostId", controlHostId, &row, "SMControlHostDB::getInfo", tran);
}
