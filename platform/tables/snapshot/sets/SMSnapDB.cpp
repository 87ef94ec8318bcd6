/*
 * Reads, adds, rewrites and deletes snapshot rows, keyed by SMSnapId, and mount snap rows, keyed
 * by SMMountSnapId, all through SMTableBase helpers. Deleting a snapshot moves it to a history
 * table, which getDeletedInfo reads by the same key. Updates write every column from the row in
 * one statement, and adding a snapshot first stamps its creation time.
 */
#include "tables/snapshot/sets/SMSnapDB.h"

namespace {

const ZqRowLayout& snapLayout() { return zqRowLayout(static_cast<const SMSnap_t*>(nullptr)); }
const char kKey[] = "SMSnapId";

} // namespace

int SMSnapDB::getInfo(int snapId, SMSnap_t& row, DBtran* tran)
{
    return readKeyedRow(snapLayout(), &row, kKey, snapId, "SMSnapDB::getInfo", tran);
}

int SMSnapDB::getDeletedInfo(int snapId, SMSnapDeleted_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, kKey, snapId, "SMSnapDB::getDeletedInfo", tran);
}

int SMSnapDB::addSnap(SMSnap_t& row, int& newId, DBtran* tran)
{
    // The creation time set here replaces any value the caller put in the row, and the insert then
    // writes it.
    row.CreationTime = now();
    const int rc = insertKeyedRow(snapLayout(), &row, kKey, "SMSnapDB::addSnap", tran);
    // newId is set only on success, from the id insertKeyedRow put into the row.
    if (rc == 0)
        newId = row.SMSnapId;
    return rc;
}

int SMSnapDB::updateSnap(SMSnap_t& row, DBtran* tran)
{
    // The lambda gives only the SET list, and updateKeyedRow applies it to the row whose SMSnapId
    // matches. CreationTime is rewritten from the row, so a row read earlier keeps its stamp.
    return updateKeyedRow(snapLayout(), kKey, row.SMSnapId, "SMSnapDB::updateSnap", tran, [&row](MMRowStatement& st) {
        // The 64-bit fields are cast to long long to match %lld, whatever their declared type.
        return st.rowUpdate(
            "SnapShotEngineId = %d, OriginalSnapEngineId = %d, ControlHostId = %d, GroupId = %d, SnapType = %d, "
            "SnapFlags = %lld, SpareInt1 = %d, SnapStatus = %d, SnapStatusUpdateTime = %lld, CreationTime = %lld, "
            "RetryCount = %lld, DeviceEntryType = %d, ConnectionType = %d, SnapSourceDevice = N'%s', "
            "SnapDevice = N'%s', ShadowCopyId = N'%s', UniqueIdentifier = N'%s', SourceIdentifier = N'%s', "
            "TargetIdentifier = N'%s', SpareInt2 = %d, SpareText1 = N'%s', ReserveField1 = %d, "
            "ReserveField2 = %d, ReserveFieldStr = N'%s', ArrayVolumeId = %d, LunId = %d, UsedSpaceBytes = %lld, "
            "SpareInt3 = %d, SpareInt4 = %d, SpareText2 = N'%s', SpareText3 = N'%s'",
            row.SnapShotEngineId, row.OriginalSnapEngineId, row.ControlHostId, row.GroupId, row.SnapType,
            static_cast<long long>(row.SnapFlags), row.SpareInt1, row.SnapStatus,
            static_cast<long long>(row.SnapStatusUpdateTime), static_cast<long long>(row.CreationTime),
            static_cast<long long>(row.RetryCount), row.DeviceEntryType, row.ConnectionType, row.SnapSourceDevice,
            row.SnapDevice, row.ShadowCopyId, row.UniqueIdentifier, row.SourceIdentifier, row.TargetIdentifier,
            row.SpareInt2, row.SpareText1, row.ReserveField1, row.ReserveField2, row.ReserveFieldStr, row.ArrayVolumeId,
            row.LunId, static_cast<long long>(row.UsedSpaceBytes), row.SpareInt3, row.SpareInt4, row.SpareText2,
            row.SpareText3);
    });
}

int SMSnapDB::deleteSnap(int snapId, DBtran* tran)
{
    SMSnap_t live;
    SMSnapDeleted_t history;
    // live and history are scratch rows for deleteToHistory, one per layout; nothing in them
    // reaches the caller.
    return deleteToHistory(snapLayout(), zqRowLayout(&history), kKey, snapId, &live, &history, "SMSnapDB::deleteSnap",
                           tran);
}

// ---------------------------------------------------------------- mount snaps

int SMSnapDB::getMountSnapInfo(int mountSnapId, SMMountSnap_t& row, DBtran* tran)
{
    // Mount snaps have their own layout and key, SMMountSnapId, though they share this class with
    // snapshots.
    return readKeyedRow(zqRowLayout(&row), &row, "SMMountSnapId", mountSnapId, "SMSnapDB::getMountSnapInfo", tran);
}

int SMSnapDB::addMountSnap(SMMountSnap_t& row, int& newId, DBtran* tran)
{
    // Unlike addSnap, this sets no creation time; the row's own CreationTime is inserted.
    const int rc = insertKeyedRow(zqRowLayout(&row), &row, "SMMountSnapId", "SMSnapDB::addMountSnap", tran);
    if (rc == 0)
        newId = row.SMMountSnapId;
    return rc;
}

int SMSnapDB::updateMountSnap(SMMountSnap_t& row, DBtran* tran)
{
    // The SET list includes SMSnapId, so an update can point the mount snap at a different
    // snapshot.
    return updateKeyedRow(
        zqRowLayout(&row), "SMMountSnapId", row.SMMountSnapId, "SMSnapDB::updateMountSnap", tran,
        [&row](MMRowStatement& st) {
            return st.rowUpdate(
                "SMSnapId = %d, SnapType = %d, SnapFlags = %d, SnapStatus = %d, SnapStatusUpdateTime = %lld, "
                "CreationTime = %lld, SpareInt1 = %d, SnapFlagsEx = %d, ConnectionType = %d, SnapDevice = N'%s', "
                "UniqueIdentifier = N'%s', SourceIdentifier = N'%s', TargetIdentifier = N'%s', SpareInt2 = %d, "
                "SpareText1 = N'%s', ReserveField1 = %d, ReserveField2 = %d, ReserveField3 = %d, ReserveField4 = %d, "
                "ReserveFieldStr = N'%s'",
                row.SMSnapId, row.SnapType, row.SnapFlags, row.SnapStatus,
                static_cast<long long>(row.SnapStatusUpdateTime), static_cast<long long>(row.CreationTime),
                row.SpareInt1, row.SnapFlagsEx, row.ConnectionType, row.SnapDevice, row.UniqueIdentifier,
                row.SourceIdentifier, row.TargetIdentifier, row.SpareInt2, row.SpareText1, row.ReserveField1,
                row.ReserveField2, row.ReserveField3, row.ReserveField4, row.ReserveFieldStr);
        });
}
