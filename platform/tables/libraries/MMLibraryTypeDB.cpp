/*
 * Reads one library type by its LibraryTypeId in a single keyed read.
 */
#include "tables/libraries/MMLibraryTypeDB.h"

int MMLibraryTypeDB::getInfo(int libraryTypeId, MMLibraryType_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "LibraryTypeId", libraryTypeId, "MMLibraryTypeDB::getInfo", tran);
}
