/*
 * Reads, adds, updates and deletes snapshot volumes of table SMVolume by SMVolumeId, and reads
 * deleted ones from the history table SMVolumeDeleted. Each method hands its work to the shared
 * helpers of SMTableBase and MMTableBase, with the layout from volumeLayout and the key column
 * kKey. The add and the update first write a time into the caller's row, so that row shows the
 * stored value afterwards. The delete reads the live row, copies it behind the time of the delete
 * into a history row and removes it, as one unit.
 */
#include "tables/SMVolumeDB.h"

namespace {

// The null pointer only picks the SMVolume_t layout by its type; no row is read through it.
const ZqRowLayout& volumeLayout() { return zqRowLayout(static_cast<const SMVolume_t*>(nullptr)); }
// The live table and the history share this key column, so getDeletedInfo finds a deleted volume
// by the id it had while live.
const char kKey[] = "SMVolumeId";

} // namespace

int SMVolumeDB::getInfo(int volumeId, SMVolume_t& row, DBtran* tran)
{
    return readById(volumeLayout(), kKey, volumeId, &row, "SMVolumeDB::getInfo", tran);
}

int SMVolumeDB::getDeletedInfo(int volumeId, SMVolumeDeleted_t& row, DBtran* tran)
{
    // The layout comes from the history row's type, so the same key reads SMVolumeDeleted instead
    // of SMVolume.
    return readById(zqRowLayout(&row), kKey, volumeId, &row, "SMVolumeDB::getDeletedInfo", tran);
}

int SMVolumeDB::addVolume(SMVolume_t& row, int& newId, DBtran* tran)
{
    // Any CreationTime the caller set is replaced by now(), in seconds since 1970 (UTC), before
    // the insert.
    row.CreationTime = now();
    return insertWithNewId(volumeLayout(), &row, kKey, newId, "SMVolumeDB::addVolume", tran);
}

int SMVolumeDB::updateVolume(SMVolume_t& row, DBtran* tran)
{
    // The stamp changes on every update, even when MountStatus keeps its value.
    row.MountStatusUpdateTime = now();
    return updateKeyedRow(
        volumeLayout(), kKey, row.SMVolumeId, "SMVolumeDB::updateVolume", tran, [&row](MMRowStatement& st) {
            // Placeholders and arguments pair up by position, so a new column needs both at the
            // same place; the long long casts match each %lld, whatever width the field has in the
            // row.
            return st.rowUpdate(
                "SourceClientId = %d, MountHostId = %d, KelVaneId = %d, JobId = %d, ArchFileId = %d, CopyId = %d, "
                "AppId = %d, AppTypeId = %d, PruneFlags = %d, VolumeFlags = %lld, VolumeStatus = %d, "
                "VolumeStatusUpdateTime = %lld, MountStatus = %d, MountStatusUpdateTime = %lld, "
                "LogicalUnmountTime = %lld, CreationTime = %lld, RetryCount = %d, DevMode = %d, UserId = %d, "
                "GroupId = %d, SnapSource = %d, MountProxyId = %d, RemoteOp = %d, RemoteOpStatus = %d, "
                "VmHostId = %d, RecoveryPointId = %lld, OriginClientId = %d, SourcePath = N'%s', MountPath = N'%s', "
                "SourceGUID = N'%s', MountGUID = N'%s', SourceDevice = N'%s', MountDevice = N'%s', "
                "MountOptions = N'%s', ShadowSetId = N'%s', ShadowCopyId = N'%s', RepBasePath = N'%s', "
                "RepRelativePath = N'%s', OriginalSourcePath = N'%s', SpareText1 = N'%s', ReserveField1 = %d, "
                "ReserveField2 = %d, ReserveFieldStr = N'%s', SpareInt1 = %d, MasterJobId = %d, SpareInt2 = %d, "
                "SpareLong1 = %lld, SpareLong2 = %lld, SpareInt3 = %d, SpareInt4 = %d, SpareInt5 = %d, "
                "SpareLong3 = %lld",
                row.SourceClientId, row.MountHostId, row.KelVaneId, row.JobId, row.ArchFileId, row.CopyId, row.AppId,
                row.AppTypeId, row.PruneFlags, static_cast<long long>(row.VolumeFlags), row.VolumeStatus,
                static_cast<long long>(row.VolumeStatusUpdateTime), row.MountStatus,
                static_cast<long long>(row.MountStatusUpdateTime), static_cast<long long>(row.LogicalUnmountTime),
                static_cast<long long>(row.CreationTime), row.RetryCount, row.DevMode, row.UserId, row.GroupId,
                row.SnapSource, row.MountProxyId, row.RemoteOp, row.RemoteOpStatus, row.VmHostId,
                static_cast<long long>(row.RecoveryPointId), row.OriginClientId, row.SourcePath, row.MountPath,
                row.SourceGUID, row.MountGUID, row.SourceDevice, row.MountDevice, row.MountOptions, row.ShadowSetId,
                row.ShadowCopyId, row.RepBasePath, row.RepRelativePath, row.OriginalSourcePath, row.SpareText1,
                row.ReserveField1, row.ReserveField2, row.ReserveFieldStr, row.SpareInt1, row.MasterJobId,
                row.SpareInt2, static_cast<long long>(row.SpareLong1), static_cast<long long>(row.SpareLong2),
                row.SpareInt3, row.SpareInt4, row.SpareInt5, static_cast<long long>(row.SpareLong3));
        });
}

int SMVolumeDB::deleteVolume(int volumeId, DBtran* tran)
{
    // Both rows are local and empty: the volume is read into live and moved into history, so no
    // row of the caller is touched. A volume without a row gives 0 with nothing done.
    SMVolume_t live;
    SMVolumeDeleted_t history;
    return deleteToHistory(volumeLayout(), zqRowLayout(&history), kKey, volumeId, &live, &history,
                           "SMVolumeDB::deleteVolume", tran);
}
