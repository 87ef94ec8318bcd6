// Snapshot facade: conversions between the mount rows (mount volumes, mount
// snaps, mount maps) and the volume, snap and map records.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Platform/SMMountMap.h"
#include "Db/Platform/SMMountSnap.h"
#include "Db/Platform/SMMountVolume.h"
#include "sys/ZqString.h"

#include <cstdint>
#include <cstring>
#include <ctime>

namespace {

// Texts go into rows cut to 4095 characters (1019 for the reserve text).
constexpr std::size_t kTextSize = 4096;
// Reserve text fields are limited to 1020, which means 1019 characters.
constexpr std::size_t kReserveTextSize = 1020;

// Keeps the low 32 bits. For example, 0x100000005 gives 5, and values at or above 2^31 come out
// negative.
std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// The 64-bit extended flags as the mount snap row keeps them: shifted right
// by 31 bits with their sign, cut to 32 bits.
std::int32_t flagsExToRow(std::int64_t flagsEx) { return low32(flagsEx >> 31); }

template <std::size_t N> void put(char (&field)[N], const std::string& text, std::size_t size = kTextSize)
{
    // The limit is the smaller of size and the field length, so a field shorter than size still
    // bounds the copy.
    zqstrcpy(field, text.c_str(), size < N ? size : N);
}

// Zero-fills the whole field, not just its first byte.
template <std::size_t N> void clear(char (&field)[N]) { std::memset(field, 0, N); }

// Stops at the first NUL or at N characters, so a full field with no terminator still gives at
// most N characters.
template <std::size_t N> std::string get(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

long long now() { return static_cast<long long>(std::time(nullptr)); }

} // namespace

// Fills a new row. The status, times, retry count, remote operation and reserve values start at
// zero, and the mount GUID and device start empty. The ids, ownership, mode and proxy come from
// the volume, and the job and both times come from the arguments.
void ZQMMDBSnapInfo::createMountVolumeDbFromVolumeInfo(const SMVolumeInfo& volume, int jobId, int creationTime,
                                                       int reservationTime, SMMountVolume_t& row)
{
    row.SMVolumeId = volume.getSMVolumeId();
    row.MountHostId = volume.getMountHostId();
    row.KelVaneId = volume.getKelVaneId();
    row.JobId = jobId;
    row.VolumeFlagsEx = volume.getVolumeFlagsEx();
    row.MountStatus = 0;
    row.MountStatusUpdateTime = 0;
    row.CreationTime = creationTime;
    row.TestEnvReservationTime = reservationTime;
    row.LogicalUnmountTime = 0;
    row.RetryCount = 0;
    row.DevMode = volume.getDevMode();
    row.UserId = volume.getUserId();
    row.GroupId = volume.getGroupId();
    row.MountProxyId = volume.getMountProxyId();
    row.RemoteOp = 0;
    row.RemoteOpStatus = 0;
    row.VmHostId = 0;
    put(row.MountPath, volume.getMountPath());
    clear(row.MountGUID);
    clear(row.MountDevice);
    // A non-empty VSA mount mode takes the place of the mount options.
    put(row.MountOptions, volume.getVSAMountMode().empty() ? volume.getMountOptions() : volume.getVSAMountMode());
    row.ReserveField1 = 0;
    row.ReserveField2 = 0;
    clear(row.ReserveFieldStr);
}

// Looks up the mount ids by the map's volume and snap ids. An id missing from its map gives 0. For
// example, with volumeToMount {12→40}, volume 12 gets 40 and volume 13 gets 0.
void ZQMMDBSnapInfo::createMountMapDbFromMapInfo(const SMVolSnapMapInfo& map, int jobId,
                                                 std::map<int, int> volumeToMount, std::map<int, int> snapToMount,
                                                 SMMountMap_t& row)
{
    row.SMVolSnapMapId = map.getSMVolSnapMapId();
    row.SMVolumeId = map.getSMVolumeId();
    auto volume = volumeToMount.find(map.getSMVolumeId());
    row.SMMountVolumeId = volume != volumeToMount.end() ? volume->second : 0;
    row.SMSnapId = map.getSMSnapId();
    auto snap = snapToMount.find(map.getSMSnapId());
    row.SMMountSnapId = snap != snapToMount.end() ? snap->second : 0;
    row.MetaDataId = map.getMetaDataId();
    row.MountMetaDataId = 0;
    row.JobId = jobId;
    row.PruneFlags = map.getPruneFlags();
    row.SpareInt1 = 0;
    clear(row.SpareText1);
    row.ReserveField1 = 0;
    row.ReserveField2 = 0;
    clear(row.ReserveFieldStr);
}

// Updates an existing row. Its key, host, job, KelVane and creation time stay as they were. The
// status update time is stamped now on every call, whether or not the status changed.
void ZQMMDBSnapInfo::copyMountVolumeInfoFromXDRToDb(const SMVolumeInfo& volume, SMMountVolume_t& row)
{
    row.VolumeFlagsEx = volume.getVolumeFlagsEx();
    row.MountStatus = volume.getMountStatus();
    row.MountStatusUpdateTime = now();
    // A positive reservation time replaces the row's and clears the logical unmount time.
    // Otherwise the row keeps its reservation time and takes the volume's unmount time.
    if (volume.getTestEnvReservationTime() > 0) {
        row.TestEnvReservationTime = volume.getTestEnvReservationTime();
        row.LogicalUnmountTime = 0;
    } else {
        row.LogicalUnmountTime = volume.getLogicalUnmountTime();
    }
    row.RetryCount = volume.getRetryCount();
    row.DevMode = volume.getDevMode();
    row.UserId = volume.getUserId();
    row.GroupId = volume.getGroupId();
    row.MountProxyId = volume.getMountProxyId();
    row.RemoteOp = volume.getRemoteOp();
    row.RemoteOpStatus = volume.getRemoteOpStatus();
    row.VmHostId = volume.getVmHostId();
    put(row.MountPath, volume.getMountPath());
    put(row.MountGUID, volume.getMountGUID());
    put(row.MountDevice, volume.getMountDevice());
    put(row.MountOptions, volume.getVSAMountMode().empty() ? volume.getMountOptions() : volume.getVSAMountMode());
    row.ReserveField1 = volume.getReserveField1();
    row.ReserveField2 = volume.getReserveField2();
    put(row.ReserveFieldStr, volume.getReserveFieldStr(), kReserveTextSize);
}

// The row's own SMMountVolumeId goes back in reserve field 3, and the 64-bit times are cut to 32
// bits by low32. The volume id, KelVane id, job and reservation time are not copied back.
void ZQMMDBSnapInfo::copyMountVolumeInfoFromDbToXDR(const SMMountVolume_t& row, SMVolumeInfo& volume)
{
    volume.setMountHostId(row.MountHostId);
    volume.setVolumeFlagsEx(row.VolumeFlagsEx);
    volume.setMountStatus(row.MountStatus);
    volume.setMountStatusUpdateTime(low32(row.MountStatusUpdateTime));
    volume.setCreationTime(low32(row.CreationTime));
    volume.setLogicalUnmountTime(low32(row.LogicalUnmountTime));
    volume.setRetryCount(row.RetryCount);
    volume.setDevMode(row.DevMode);
    volume.setUserId(row.UserId);
    volume.setGroupId(row.GroupId);
    volume.setMountProxyId(row.MountProxyId);
    volume.setRemoteOp(static_cast<MMSMRemoteOpType>(row.RemoteOp));
    volume.setRemoteOpStatus(static_cast<MMSMRemoteOpStatus>(row.RemoteOpStatus));
    volume.setVmHostId(row.VmHostId);
    volume.setMountPath(get(row.MountPath));
    volume.setMountGUID(get(row.MountGUID));
    volume.setMountDevice(get(row.MountDevice));
    volume.setMountOptions(get(row.MountOptions));
    volume.setReserveField1(row.ReserveField1);
    volume.setReserveField2(row.ReserveField2);
    volume.setReserveField3(row.SMMountVolumeId);
    volume.setReserveFieldStr(get(row.ReserveFieldStr));
}

// Fills a new snap row with status 0, no status time and an empty device. The job id is kept in
// ReserveField4.
void ZQMMDBSnapInfo::createMountSnapDbFromSnapInfo(const SMSnapInfo& snap, int jobId, int creationTime,
                                                   SMMountSnap_t& row)
{
    row.SMSnapId = snap.getSMSnapId();
    row.SnapType = snap.getSnapType();
    row.SnapFlags = snap.getSnapFlags();
    row.SnapStatus = 0;
    row.SnapStatusUpdateTime = 0;
    row.CreationTime = creationTime;
    row.SpareInt1 = 0;
    // Only the part from bit 31 up is kept here. For example, 0x180000005 shifted right by 31
    // gives 3, and the low word lives in SnapFlags.
    row.SnapFlagsEx = flagsExToRow(snap.getSnapFlagsEx());
    row.ConnectionType = snap.getConnectionType();
    clear(row.SnapDevice);
    put(row.UniqueIdentifier, snap.getUniqueIdentifier());
    put(row.SourceIdentifier, snap.getSourceIdentifier());
    put(row.TargetIdentifier, snap.getTargetIdentifier());
    row.ReserveField1 = 0;
    row.ReserveField2 = 0;
    row.ReserveField3 = 0;
    row.ReserveField4 = jobId;
    put(row.ReserveFieldStr, snap.getReserveFieldStr(), kReserveTextSize);
}

void ZQMMDBSnapInfo::copyMountSnapInfoFromXDRToDb(const SMSnapInfo& snap, SMMountSnap_t& row)
{
    row.SnapFlags = snap.getSnapFlags();
    // The status time changes only when the status does, so writing the same status again keeps
    // the earlier time.
    if (row.SnapStatus != snap.getSnapStatus()) {
        row.SnapStatus = snap.getSnapStatus();
        row.SnapStatusUpdateTime = now();
    }
    row.SnapFlagsEx = flagsExToRow(snap.getSnapFlagsEx());
    put(row.SnapDevice, snap.getSnapDevice());
    put(row.UniqueIdentifier, snap.getUniqueIdentifier());
    put(row.SourceIdentifier, snap.getSourceIdentifier());
    put(row.TargetIdentifier, snap.getTargetIdentifier());
    row.ReserveField1 = snap.getReserveField1();
    row.ReserveField2 = snap.getReserveField2();
    row.ReserveField3 = snap.getReserveField3();
    put(row.ReserveFieldStr, snap.getReserveFieldStr(), kReserveTextSize);
}

// Rebuilds the extended flags as the row value shifted left by 31, ORed with SnapFlags. For
// example, SnapFlagsEx 3 and SnapFlags 5 give 0x180000005.
void ZQMMDBSnapInfo::copyMountSnapInfoFromDbToXDR(const SMMountSnap_t& row, SMSnapInfo& snap)
{
    snap.setSnapType(row.SnapType);
    // The low word is the 32-bit flags as they are (not widened with their
    // sign, which would set every high bit when bit 31 is set).
    snap.setSnapFlagsEx(
        static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.SnapFlagsEx)) << 31) |
        static_cast<std::int64_t>(static_cast<std::uint32_t>(row.SnapFlags)));
    snap.setSnapStatus(row.SnapStatus);
    snap.setSnapStatusUpdateTime(low32(row.SnapStatusUpdateTime));
    snap.setCreationTime(low32(row.CreationTime));
    // The row's SMMountSnapId is returned in the retry count field, and the device entry type is
    // always set to 0.
    snap.setRetryCount(row.SMMountSnapId);
    snap.setDeviceEntryType(0);
    snap.setConnectionType(row.ConnectionType);
    snap.setSnapDevice(get(row.SnapDevice));
    snap.setUniqueIdentifier(get(row.UniqueIdentifier));
    snap.setSourceIdentifier(get(row.SourceIdentifier));
    snap.setTargetIdentifier(get(row.TargetIdentifier));
    snap.setReserveField1(row.ReserveField1);
    snap.setReserveField2(row.ReserveField2);
    snap.setReserveField3(row.ReserveField3);
    // ReserveField4 is the field that createMountSnapDbFromSnapInfo fills with the job id.
    snap.setReserveField4(row.ReserveField4);
    snap.setReserveFieldStr(get(row.ReserveFieldStr));
}
