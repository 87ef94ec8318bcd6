/*
 * Reads, adds, moves and removes the pairing of a cloud library with a disk library, each call
 * keyed by CloudLibraryId and run as one statement on tran when given.
 */
#include "tables/libraries/MMHybridCloudMappingDB.h"

namespace {

// The row layout is picked by type alone, so the update and delete, which have no row object, can
// share it with the read.
const ZqRowLayout& mappingLayout() { return zqRowLayout(static_cast<const MMHybridCloudMapping_t*>(nullptr)); }

} // namespace

int MMHybridCloudMappingDB::getInfoByCloudLibId(int cloudLibraryId, MMHybridCloudMapping_t& row, DBtran* tran)
{
    return readKeyedRow(mappingLayout(), &row, "CloudLibraryId", cloudLibraryId,
                        "MMHybridCloudMappingDB::getInfoByCloudLibId", tran);
}

int MMHybridCloudMappingDB::addHybridCloudMapping(int cloudLibraryId, int diskLibraryId, DBtran* tran)
{
    static const char kOp[] = "MMHybridCloudMappingDB::addHybridCloudMapping";
    MMHybridCloudMapping_t row;
    row.CloudLibraryId = cloudLibraryId;
    row.DiskLibraryId = diskLibraryId;
    MMRowStatement st(mappingLayout(), &row, tran);
    // Only the two ids are set on the row; on failure the statement's error is kept through
    // dbFailed.
    const int rc = st.rowInsert(false);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMHybridCloudMappingDB::updateHybridCloudMapping(int cloudLibraryId, int diskLibraryId, DBtran* tran)
{
    return setColumnByKey(mappingLayout(), "CloudLibraryId", cloudLibraryId, "DiskLibraryId", diskLibraryId,
                          "MMHybridCloudMappingDB::updateHybridCloudMapping", tran);
}

int MMHybridCloudMappingDB::deleteHybridCloudMappingByCloudLib(int cloudLibraryId, DBtran* tran)
{
    return deleteKeyedRow(mappingLayout(), "CloudLibraryId", cloudLibraryId,
                          "MMHybridCloudMappingDB::deleteHybridCloudMappingByCloudLib", tran);
}
