/*
 * Reads one media container row by its ContainerId key.
 */
#include "tables/media/MMContainerDB.h"

int MMContainerDB::getInfo(int containerId, MMContainer_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "ContainerId", containerId, "MMContainerDB::getInfo", tran);
}
