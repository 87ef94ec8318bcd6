/*
 * Reads, adds, updates and deletes rows of the storage-provisioning tables, and of the snapshot
 * manager's SMLUN and SMArrayVolume rows. Each method is a single call to an MMTableBase helper
 * that names the row layout, the key column and an operation tag. Hosts and LUNs are inserted with
 * insertKeyedRow and copy the id it leaves in the row into newId on success. Array volumes,
 * storage pools and arrays go through insertRow with the key the caller put in the row. Deletes
 * match rows by one column, and criteria and protocols are only listed whole, ordered by Id.
 */
#include "tables/sprov/SProvTables.h"

#include "Db/Platform/SMArrayVolume.h"
#include "Db/Platform/SMLUN.h"
#include "Db/Platform/SProvMountLUN.h"

// ---------------------------------------------------------------- rows by key

#define ZQ_SPROV_LAYOUT(Row) zqRowLayout(static_cast<const Row*>(nullptr))

int SProvHostDB::addHost(SProvHost_t& row, int& newId, DBtran* tran)
{
    // After a successful insert, row.HostId holds the id it was stored under, and newId is copied
    // from it. On failure newId is left unchanged.
    const int rc = insertKeyedRow(ZQ_SPROV_LAYOUT(SProvHost_t), &row, "HostId", "SProvHostDB::addHost", tran);
    if (rc == 0)
        newId = row.HostId;
    return rc;
}

int SProvHostDB::deleteHost(int hostId, DBtran* tran)
{
    // No history table is involved: the host row is removed outright.
    return deleteRows(ZQ_SPROV_LAYOUT(SProvHost_t), "HostId", hostId, "SProvHostDB::deleteHost", tran);
}

int SProvHostDB::getInfo(int hostId, SProvHost_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "HostId", hostId, "SProvHostDB::getInfo", tran);
}

int SProvHostDB::updateEnabled(int hostId, int enabled, DBtran* tran)
{
    // The enabled value is written as given, without checking it here.
    return setColumnByKey(ZQ_SPROV_LAYOUT(SProvHost_t), "HostId", hostId, "Enabled", enabled,
                          "SProvHostDB::updateEnabled", tran);
}

int SProvHostDB::updateFlags(int hostId, int flags, DBtran* tran)
{
    // The flags value replaces the whole Flags column.
    return setColumnByKey(ZQ_SPROV_LAYOUT(SProvHost_t), "HostId", hostId, "Flags", flags, "SProvHostDB::updateFlags",
                          tran);
}

int SProvHostDB::getListByUserId(int userId, SProvHost_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(ZQ_SPROV_LAYOUT(SProvHost_t), nullptr, tran);
    st.setOrderBy("HostId");
    // setWhere runs while the call's arguments are evaluated, before readListOrNone starts, so its
    // result reaches readListOrNone as the clause status.
    return readListOrNone(st, st.setWhere("UserId = %d", userId), list, count, "SProvHostDB::getListByUserId");
}

int SProvLUNDB::getInfo(int lunId, SProvLUN_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "LUNId", lunId, "SProvLUNDB::getInfo", tran);
}

int SProvLUNDB::addLUN(SProvLUN_t& row, int& newId, DBtran* tran)
{
    // After a successful insert, row.LUNId holds the new id, and newId is copied from it.
    const int rc = insertKeyedRow(zqRowLayout(&row), &row, "LUNId", "SProvLUNDB::addLUN", tran);
    if (rc == 0)
        newId = row.LUNId;
    return rc;
}

int SProvLUNDB::updateLUN(SProvLUN_t& row, DBtran* tran)
{
    return updateKeyedRow(
        zqRowLayout(&row), "LUNId", row.LUNId, "SProvLUNDB::updateLUN", tran, [&](MMRowStatement& st) {
            // LUNId is the match key and is not written, and CreatedTime and Properties are not in
            // the list, so an update never changes them. ExpiryTime and SizeMB are formatted with
            // %d, so they are passed as int-sized values.
            return st.rowUpdate("ArrayVolumeId = %d, StoragePoolId = %d, ArrayNum = %d, UserId = %d, AppId = %d, "
                                "RetryCount = %d, LastError = %d, Enabled = %d, Flags = %d, Status = %d, "
                                "ExpiryTime = %d, Name = N'%s', SizeMB = %d, Reserved1 = %d, Reserved2 = %d",
                                row.ArrayVolumeId, row.StoragePoolId, row.ArrayNum, row.UserId, row.AppId,
                                row.RetryCount, row.LastError, row.Enabled, row.Flags, row.Status, row.ExpiryTime,
                                row.Name, row.SizeMB, row.Reserved1, row.Reserved2);
        });
}

int SProvLUNDB::deleteLUN(int lunId, DBtran* tran)
{
    // Only the SProvLUN row is deleted; its mounts and its SMLUN row are removed by the separate
    // calls below.
    return deleteRows(ZQ_SPROV_LAYOUT(SProvLUN_t), "LUNId", lunId, "SProvLUNDB::deleteLUN", tran);
}

int SProvLUNDB::deleteMountLUNByLUNId(int lunId, DBtran* tran)
{
    // Every SProvMountLUN row with this LUNId is deleted, so one call can remove several mounts.
    return deleteRows(ZQ_SPROV_LAYOUT(SProvMountLUN_t), "LUNId", lunId, "SProvLUNDB::deleteMountLUNByLUNId", tran);
}

int SProvLUNDB::deleteMountLUNByMountLUNId(int mountLUNId, DBtran* tran)
{
    return deleteRows(ZQ_SPROV_LAYOUT(SProvMountLUN_t), "MountLUNId", mountLUNId,
                      "SProvLUNDB::deleteMountLUNByMountLUNId", tran);
}

int SProvLUNDB::deleteSMLUN(int lunId, DBtran* tran)
{
    // The match is on SMLUN's column Id, so the caller must pass the value that SMLUN stores
    // there.
    return deleteRows(ZQ_SPROV_LAYOUT(SMLUN_t), "Id", lunId, "SProvLUNDB::deleteSMLUN", tran);
}

int SProvArrayVolumeDB::getInfo(int volumeId, SProvArrayVolume_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "VolumeId", volumeId, "SProvArrayVolumeDB::getInfo", tran);
}

int SProvArrayVolumeDB::addVolume(SProvArrayVolume_t& row, DBtran* tran)
{
    // The key VolumeId goes in as the row holds it, so the caller chooses it.
    return insertRow(zqRowLayout(&row), &row, "SProvArrayVolumeDB::addVolume", tran);
}

int SProvArrayVolumeDB::deleteVolume(int volumeId, DBtran* tran)
{
    return deleteRows(ZQ_SPROV_LAYOUT(SProvArrayVolume_t), "VolumeId", volumeId, "SProvArrayVolumeDB::deleteVolume",
                      tran);
}

int SProvArrayVolumeDB::deleteSMArrayVolume(int volumeId, DBtran* tran)
{
    // The match is on SMArrayVolume's column Id, not on VolumeId.
    return deleteRows(ZQ_SPROV_LAYOUT(SMArrayVolume_t), "Id", volumeId, "SProvArrayVolumeDB::deleteSMArrayVolume",
                      tran);
}

int SProvStoragePoolDB::getInfo(int poolId, SProvStoragePool_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "PoolId", poolId, "SProvStoragePoolDB::getInfo", tran);
}

int SProvStoragePoolDB::addStoragePool(SProvStoragePool_t& row, DBtran* tran)
{
    // PoolId goes in as the row holds it, so the caller chooses it.
    return insertRow(zqRowLayout(&row), &row, "SProvStoragePoolDB::addStoragePool", tran);
}

int SProvStoragePoolDB::deleteStoragePool(int poolId, DBtran* tran)
{
    return deleteRows(ZQ_SPROV_LAYOUT(SProvStoragePool_t), "PoolId", poolId, "SProvStoragePoolDB::deleteStoragePool",
                      tran);
}

int SProvArrayDB::getInfo(int arrayNum, SProvArray_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "ArrayNum", arrayNum, "SProvArrayDB::getInfo", tran);
}

int SProvArrayDB::addArray(SProvArray_t& row, DBtran* tran)
{
    // ArrayNum is both the key and the inserted value, as the caller set it.
    return insertRow(zqRowLayout(&row), &row, "SProvArrayDB::addArray", tran);
}

int SProvArrayDB::deleteArray(int arrayNum, DBtran* tran)
{
    return deleteRows(ZQ_SPROV_LAYOUT(SProvArray_t), "ArrayNum", arrayNum, "SProvArrayDB::deleteArray", tran);
}

int SProvCriteriaDB::getList(SProvCriteria_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(ZQ_SPROV_LAYOUT(SProvCriteria_t), nullptr, tran);
    st.setOrderBy("Id");
    // The status 0 is passed because this list has no WHERE clause that could fail to build.
    return readListOrNone(st, 0, list, count, "SProvCriteriaDB::getList");
}

int SProvProtocolDB::getList(SProvProtocol_t*& list, int& count, DBtran* tran)
{
    MMRowStatement st(ZQ_SPROV_LAYOUT(SProvProtocol_t), nullptr, tran);
    st.setOrderBy("Id");
    // Like the criteria list, this reads the whole table in ascending Id order, with no filter.
    return readListOrNone(st, 0, list, count, "SProvProtocolDB::getList");
}
