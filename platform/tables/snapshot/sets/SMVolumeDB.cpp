/*
 * Reads, adds and updates snapshot volumes and mount volumes, and moves volumes to history, each
 * through an SMTableBase helper keyed by the table's id column. addVolume stamps CreationTime and
 * updateVolume stamps MountStatusUpdateTime with now() before writing, so the caller's row holds
 * the stamped value afterwards. Mount volumes can be listed by job or looked up by volume, job and
 * optional host, and getMountedVolumeInfo orders the candidates so that the requested kind of
 * mount comes first. Retry count and prune flags have single-column setters, and
 * increaseRetryCount lets the database add one to the stored value.
 */
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <cstdio>

namespace {

const ZqRowLayout& volumeLayout() { return zqRowLayout(static_cast<const SMVolume_t*>(nullptr)); }
// getDeletedInfo also uses this key name against SMVolumeDeleted, so the live and history tables
// must share it.
const char kKey[] = "SMVolumeId";

} // namespace

int SMVolumeDB::getInfo(int volumeId, SMVolume_t& row, DBtran* tran)
{
    return readKeyedRow(volumeLayout(), &row, kKey, volumeId, "SMVolumeDB::getInfo", tran);
}

int SMVolumeDB::getDeletedInfo(int volumeId, SMVolumeDeleted_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, kKey, volumeId, "SMVolumeDB::getDeletedInfo", tran);
}

int SMVolumeDB::addVolume(SMVolume_t& row, int& newId, DBtran* tran)
{
    // The time is set before the insert, so the stored row and the caller's row carry the same
    // CreationTime.
    row.CreationTime = now();
    const int rc = insertKeyedRow(volumeLayout(), &row, kKey, "SMVolumeDB::addVolume", tran);
    if (rc == 0)
        newId = row.SMVolumeId;
    return rc;
}

int SMVolumeDB::updateVolume(SMVolume_t& row, DBtran* tran)
{
    // The stamp is set before the lambda formats the statement, so the SET list writes the new
    // time. CreationTime and every other field are written exactly as the row holds them.
    row.MountStatusUpdateTime = now();
    return updateKeyedRow(
        volumeLayout(), kKey, row.SMVolumeId, "SMVolumeDB::updateVolume", tran, [&row](MMRowStatement& st) {
            // Every column except the key SMVolumeId is overwritten from the row, so a row the
            // caller built partly will blank the columns it left unset; load it with getInfo
            // first. The names in the text and the arguments after it must stay in the same order
            // and count, and every 64-bit value is cast to match %lld.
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
    // These are scratch rows for deleteToHistory; their contents after the call are not used.
    SMVolume_t live;
    SMVolumeDeleted_t history;
    return deleteToHistory(volumeLayout(), zqRowLayout(&history), kKey, volumeId, &live, &history,
                           "SMVolumeDB::deleteVolume", tran);
}

// ---------------------------------------------------------------- mount volumes

namespace {

const ZqRowLayout& mountVolumeLayout() { return zqRowLayout(static_cast<const SMMountVolume_t*>(nullptr)); }

} // namespace

int SMVolumeDB::getMountVolumeInfo(int mountVolumeId, SMMountVolume_t& row, DBtran* tran)
{
    return readKeyedRow(mountVolumeLayout(), &row, "SMMountVolumeId", mountVolumeId, "SMVolumeDB::getMountVolumeInfo",
                        tran);
}

int SMVolumeDB::addMountVolume(SMMountVolume_t& row, int& newId, DBtran* tran)
{
    // Unlike addVolume, no time is stamped here: CreationTime and the other times go in as the
    // caller set them.
    const int rc = insertKeyedRow(mountVolumeLayout(), &row, "SMMountVolumeId", "SMVolumeDB::addMountVolume", tran);
    if (rc == 0)
        newId = row.SMMountVolumeId;
    return rc;
}

int SMVolumeDB::getMountVolumeList(int mountJobId, SMMountVolume_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMVolumeDB::getMountVolumeList";
    // The row pointer is null because a list read fills a list rather than one caller row.
    MMRowStatement st(mountVolumeLayout(), nullptr, tran);
    st.setOrderBy("SMMountVolumeId");
    // The result of setWhere is passed to readListOrNone rather than checked here.
    const int rc = st.setWhere("JobId = %d", mountJobId);
    return readListOrNone(st, rc, list, count, kOp);
}

int SMVolumeDB::updateMountVolume(SMMountVolume_t& row, DBtran* tran)
{
    return updateKeyedRow(
        mountVolumeLayout(), "SMMountVolumeId", row.SMMountVolumeId, "SMVolumeDB::updateMountVolume", tran,
        [&row](MMRowStatement& st) {
            // The key is SMMountVolumeId, which is left out of the SET list, while SMVolumeId is
            // an ordinary column here and can be changed. No time is stamped.
            return st.rowUpdate(
                "SMVolumeId = %d, MountHostId = %d, KelVaneId = %d, JobId = %d, VolumeFlagsEx = %lld, "
                "MountStatus = %d, MountStatusUpdateTime = %lld, CreationTime = %lld, TestEnvReservationTime = %lld, "
                "LogicalUnmountTime = %lld, RetryCount = %d, DevMode = %d, UserId = %d, GroupId = %d, "
                "MountProxyId = %d, RemoteOp = %d, RemoteOpStatus = %d, VmHostId = %d, MountPath = N'%s', "
                "MountGUID = N'%s', MountDevice = N'%s', MountOptions = N'%s', SpareText1 = N'%s', "
                "SpareText2 = N'%s', ReserveField1 = %d, ReserveField2 = %d, ReserveFieldStr = N'%s', "
                "SpareInt1 = %d, SpareInt2 = %d",
                row.SMVolumeId, row.MountHostId, row.KelVaneId, row.JobId, static_cast<long long>(row.VolumeFlagsEx),
                row.MountStatus, static_cast<long long>(row.MountStatusUpdateTime),
                static_cast<long long>(row.CreationTime), static_cast<long long>(row.TestEnvReservationTime),
                static_cast<long long>(row.LogicalUnmountTime), row.RetryCount, row.DevMode, row.UserId, row.GroupId,
                row.MountProxyId, row.RemoteOp, row.RemoteOpStatus, row.VmHostId, row.MountPath, row.MountGUID,
                row.MountDevice, row.MountOptions, row.SpareText1, row.SpareText2, row.ReserveField1, row.ReserveField2,
                row.ReserveFieldStr, row.SpareInt1, row.SpareInt2);
        });
}

int SMVolumeDB::getMountedVolumeInfo(int volumeId, int jobId, int mountHostId, int liveBrowse, int scsiServer,
                                     SMMountVolume_t& row, int& dbError, DBtran* tran)
{
    static const char kOp[] = "SMVolumeDB::getMountedVolumeInfo";
    // Only bit 0x20 of liveBrowse and bit 0x40 of scsiServer survive the masks, so kind is 0,
    // 0x20, 0x40 or 0x60. For example, liveBrowse 0x21 and scsiServer 0x41 give 0x20 | 0x40 =
    // 0x60.
    const long long kind = static_cast<long long>((liveBrowse & 0x20) | (scsiServer & 0x40));
    MMRowStatement st(mountVolumeLayout(), &row, tran);
    // Mount volumes of the kind asked for first, then the newest.
    // kind is one of three fixed numbers: the order holds nothing from outside.
    char order[64] = {};
    // The first sort key is (VolumeFlagsEx & kind) = 0, which is false for a row carrying any
    // requested bit. With kind 0x20, flags 0x24 give 0x20, so that row counts as a match, while
    // flags 0x04 give 0 and that row does not. The longest text, "(VolumeFlagsEx & 96) = 0,
    // SMMountVolumeId DESC", is 46 characters and fits in 64.
    if (kind != 0)
        std::snprintf(order, sizeof order, "(VolumeFlagsEx & %lld) = 0, SMMountVolumeId DESC", kind);
    else
        std::snprintf(order, sizeof order, "SMMountVolumeId DESC");
    st.setOrderBy(order);
    // A mountHostId of 0 or below makes the first term true, so any host matches; a mountHostId of
    // 5 requires MountHostId = 5. The id is passed twice because it fills two placeholders.
    int rc = st.setWhere("SMVolumeId = %d AND JobId = %d AND (%d <= 0 OR MountHostId = %d)", volumeId, jobId,
                         mountHostId, mountHostId);
    // On a clause failure, dbError takes the code that whereFailed stored, and -1 is returned
    // without running a query.
    if (rc != 0) {
        whereFailed(st, rc, kOp);
        dbError = getDBError();
        return -1;
    }
    rc = readOne(st, kOp);
    // dbError is 0 on success and otherwise the stored code (100 when no row matched).
    dbError = rc == 0 ? 0 : getDBError();
    return rc;
}

int SMVolumeDB::setRetryCount(int volumeId, int count, DBtran* tran)
{
    // The count is written as given, with no range check here.
    return setColumnByKey(zqRowLayout(static_cast<const SMVolume_t*>(nullptr)), "SMVolumeId", volumeId, "RetryCount",
                          count, "SMVolumeDB::setRetryCount", tran);
}

int SMVolumeDB::increaseRetryCount(int volumeId, DBtran* tran)
{
    // The increment is computed by the database from the stored value, so the row is not read
    // first and no row object is needed.
    return updateKeyedRow(zqRowLayout(static_cast<const SMVolume_t*>(nullptr)), "SMVolumeId", volumeId,
                          "SMVolumeDB::increaseRetryCount", tran,
                          [](MMRowStatement& st) { return st.rowUpdate("RetryCount = RetryCount + 1"); });
}

int SMVolumeDB::setPruneFlags(int volumeId, int pruneFlags, DBtran* tran)
{
    // The value replaces the whole PruneFlags column; it is not combined with the bits already
    // set.
    return setColumnByKey(zqRowLayout(static_cast<const SMVolume_t*>(nullptr)), "SMVolumeId", volumeId, "PruneFlags",
                          pruneFlags, "SMVolumeDB::setPruneFlags", tran);
}
