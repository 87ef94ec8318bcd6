/*
 * Reads, adds and updates the maps between snapshot volumes and snaps, and moves them to history;
 * it also reads and adds mount maps, all through the keyed-row helpers of SMTableBase. Each method
 * names its table by a row layout and a key column, and passes its own name as the tag for error
 * reporting. The adds copy the id that the insert leaves in the row into newId only when the
 * insert succeeds, so on failure newId keeps whatever it held before.
 */
#include "tables/snapshot/sets/SMVolSnapMapDB.h"

namespace {

// A null pointer of the row type picks the layout, so no row object has to exist.
const ZqRowLayout& mapLayout() { return zqRowLayout(static_cast<const SMVolSnapMap_t*>(nullptr)); }
// The history table is read with this same key name (getDeletedInfo), so both tables must keep the
// column SMVolSnapMapId.
const char kKey[] = "SMVolSnapMapId";

} // namespace

int SMVolSnapMapDB::getInfo(int mapId, SMVolSnapMap_t& row, DBtran* tran)
{
    return readKeyedRow(mapLayout(), &row, kKey, mapId, "SMVolSnapMapDB::getInfo", tran);
}

int SMVolSnapMapDB::getDeletedInfo(int mapId, SMVolSnapMapDeleted_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, kKey, mapId, "SMVolSnapMapDB::getDeletedInfo", tran);
}

int SMVolSnapMapDB::addVolSnapMap(SMVolSnapMap_t& row, int& newId, DBtran* tran)
{
    const int rc = insertKeyedRow(mapLayout(), &row, kKey, "SMVolSnapMapDB::addVolSnapMap", tran);
    if (rc == 0)
        newId = row.SMVolSnapMapId;
    return rc;
}

int SMVolSnapMapDB::updateVolSnapMap(SMVolSnapMap_t& row, DBtran* tran)
{
    return updateKeyedRow(
        mapLayout(), kKey, row.SMVolSnapMapId, "SMVolSnapMapDB::updateVolSnapMap", tran, [&row](MMRowStatement& st) {
            // The key SMVolSnapMapId is not in the SET list because updateKeyedRow matches on it,
            // so an update never changes the id. The 64-bit fields are cast to long long to match
            // their %lld formats.
            return st.rowUpdate("SMVolumeId = %d, SMSnapId = %d, MetaDataId = %d, GroupId = %d, SpareInt1 = %d, "
                                "SpareInt2 = %d, SpareText1 = N'%s', ReserveField1 = %d, ReserveField2 = %d, "
                                "ReserveFieldStr = N'%s', SpareLong1 = %lld, SpareLong2 = %lld",
                                row.SMVolumeId, row.SMSnapId, row.MetaDataId, row.GroupId, row.SpareInt1, row.SpareInt2,
                                row.SpareText1, row.ReserveField1, row.ReserveField2, row.ReserveFieldStr,
                                static_cast<long long>(row.SpareLong1), static_cast<long long>(row.SpareLong2));
        });
}

int SMVolSnapMapDB::deleteBySMVolSnapMapId(int mapId, DBtran* tran)
{
    // These are scratch rows that deleteToHistory is given to work in; nothing reads them after
    // the call.
    SMVolSnapMap_t live;
    SMVolSnapMapDeleted_t history;
    return deleteToHistory(mapLayout(), zqRowLayout(&history), kKey, mapId, &live, &history,
                           "SMVolSnapMapDB::deleteBySMVolSnapMapId", tran);
}

// ---------------------------------------------------------------- mount maps

int SMVolSnapMapDB::getMountInfoByMountVolumeSnapId(int mountVolumeId, int mountSnapId, SMMountMap_t& row, DBtran* tran)
{
    static const char kOp[] = "SMVolSnapMapDB::getMountInfoByMountVolumeSnapId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Several mount maps may share a volume and snap pair, and the ascending order by SMMountMapId
    // makes the single row read the one with the lowest id.
    st.setOrderBy("SMMountMapId");
    const int rc = st.setWhere("SMMountVolumeId = %d AND SMMountSnapId = %d", mountVolumeId, mountSnapId);
    // If the WHERE clause fails to build, whereFailed records the error and no query is run.
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMVolSnapMapDB::addMountMap(SMMountMap_t& row, int& newId, DBtran* tran)
{
    const int rc = insertKeyedRow(zqRowLayout(&row), &row, "SMMountMapId", "SMVolSnapMapDB::addMountMap", tran);
    if (rc == 0)
        newId = row.SMMountMapId;
    return rc;
}
