// Snapshot facade: conversions between the rows of the snapshot tables and
// the snapshot records.
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetWrites.h"

#include "Db/Platform/SMControlHost.h"
#include "Db/Platform/SMMetaData.h"
#include "Db/Platform/SMMetaDataDeleted.h"
#include "Db/Platform/SMSnap.h"
#include "Db/Platform/SMSnapDeleted.h"
#include "Db/Platform/SMVolSnapMap.h"
#include "Db/Platform/SMVolSnapMapDeleted.h"
#include "Db/Platform/SMVolume.h"
#include "Db/Platform/SMVolumeDeleted.h"
#include "Db/Tbl/SMSnapShotEngine.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/ZqString.h"

#include <cstring>
#include <new>

namespace {

const char kLongPrefix[] = "<SMMetaDataInfo><![CDATA[";
const char kLongSuffix[] = "]]></SMMetaDataInfo>";
const char kShortPrefix[] = "<SMMetaDataInfo>";
constexpr std::size_t kLongPrefixLen = sizeof kLongPrefix - 1;   // 25
constexpr std::size_t kLongSuffixLen = sizeof kLongSuffix - 1;   // 20
constexpr std::size_t kShortPrefixLen = sizeof kShortPrefix - 1; // 16
// The long prefix itself begins with the short prefix, which is why unwrapMetaData must test the
// long form first.
constexpr std::size_t kShortSuffixLen = 17;                      // "</SMMetaDataInfo>"

// The low 32 bits of a 64-bit time, count or id, as the records hold them.
std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// A fixed text of a row, up to its terminator (never beyond the field).
template <std::size_t N> std::string fieldText(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

// The metadata text as stored: wrapped in the envelope unless it is empty,
// starts with '<' or ends with '>'.
std::string wrapMetaData(const std::string& text)
{
    // Texts that already look like markup are stored raw, and an empty text stays empty. "abc" is
    // stored as the long prefix, then abc, then the long suffix.
    if (text.empty() || text.front() == '<' || text.back() == '>')
        return text;
    return kLongPrefix + text + kLongSuffix;
}

// The stored text out of its envelope. The closing part is removed by
// count; a text too short for prefix and closing part loses its prefix only.
std::string unwrapMetaData(const char* stored)
{
    std::string text = stored != nullptr ? stored : "";
    std::size_t prefix = 0;
    std::size_t suffix = 0;
    // The long form must be tested first. Testing the short form first would also match CDATA
    // texts, keep "<![CDATA[" in the result and strip 17 bytes instead of 20.
    if (text.compare(0, kLongPrefixLen, kLongPrefix) == 0) {
        prefix = kLongPrefixLen;
        suffix = kLongSuffixLen;
    } else if (text.compare(0, kShortPrefixLen, kShortPrefix) == 0) {
        prefix = kShortPrefixLen;
        suffix = kShortSuffixLen;
    } else {
        return text;
    }
    // Worked numbers: a 48-byte "<SMMetaDataInfo><![CDATA[abc]]></SMMetaDataInfo>" becomes
    // substr(25, 3), which is abc. "<SMMetaDataInfo>ab" is 18 bytes, below 16 + 17, and so becomes
    // "ab".
    if (text.size() < prefix + suffix)
        return text.substr(prefix);
    return text.substr(prefix, text.size() - prefix - suffix);
}

// withPruneFlags is false for deleted-table rows, whose record keeps the prune flags it already
// had. ReserveField3 and ReserveField4 are always zeroed.
template <class Row> void readMetaData(SMMetaDataInfo& record, const Row& row, bool withPruneFlags)
{
    record.setMetaDataId(row.MetaDataId);
    record.setMetaDataType(row.MetaDataType);
    record.setRefType(row.RefType);
    record.setRefId(row.RefId);
    if (withPruneFlags)
        record.setPruneFlags(row.PruneFlags);
    record.setMetaData(unwrapMetaData(row.MetaData));
    record.setReserveField1(row.ReserveField1);
    record.setReserveField2(row.ReserveField2);
    record.setReserveField3(0);
    record.setReserveField4(0);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
}

// The fields a live volume row and its history share.
template <class Row> void readVolume(SMVolumeInfo& record, const Row& row)
{
    // Every time field and RecoveryPointId are narrowed through low32. For example, 0x100000005
    // becomes 5, and 0xFFFFFFFF becomes -1.
    record.setSMVolumeId(row.SMVolumeId);
    record.setSourceClientId(row.SourceClientId);
    record.setMountHostId(row.MountHostId);
    record.setKelVaneId(row.KelVaneId);
    record.setJobId(row.JobId);
    record.setArchFileId(row.ArchFileId);
    record.setCopyId(row.CopyId);
    record.setAppId(row.AppId);
    record.setAppTypeId(row.AppTypeId);
    record.setPruneFlags(row.PruneFlags);
    record.setVolumeStatus(row.VolumeStatus);
    record.setVolumeStatusUpdateTime(low32(row.VolumeStatusUpdateTime));
    record.setMountStatus(row.MountStatus);
    record.setMountStatusUpdateTime(low32(row.MountStatusUpdateTime));
    record.setLogicalUnmountTime(low32(row.LogicalUnmountTime));
    record.setCreationTime(low32(row.CreationTime));
    record.setRetryCount(row.RetryCount);
    record.setDevMode(row.DevMode);
    record.setUserId(row.UserId);
    record.setGroupId(row.GroupId);
    record.setSnapSource(row.SnapSource);
    record.setMountProxyId(row.MountProxyId);
    // RemoteOp and RemoteOpStatus are cast straight to their enum types from the stored integers.
    record.setRemoteOp(static_cast<MMSMRemoteOpType>(row.RemoteOp));
    record.setRemoteOpStatus(static_cast<MMSMRemoteOpStatus>(row.RemoteOpStatus));
    record.setVmHostId(row.VmHostId);
    record.setRecoveryPointId(low32(row.RecoveryPointId));
    record.setOriginClientId(row.OriginClientId);
    record.setSourcePath(fieldText(row.SourcePath));
    record.setMountPath(fieldText(row.MountPath));
    record.setSourceGUID(fieldText(row.SourceGUID));
    record.setMountGUID(fieldText(row.MountGUID));
    record.setSourceDevice(fieldText(row.SourceDevice));
    record.setMountDevice(fieldText(row.MountDevice));
    record.setMountOptions(fieldText(row.MountOptions));
    record.setShadowSetId(fieldText(row.ShadowSetId));
    record.setShadowCopyId(fieldText(row.ShadowCopyId));
    record.setRepBasePath(fieldText(row.RepBasePath));
    record.setRepRelativePath(fieldText(row.RepRelativePath));
    record.setOriginalSourcePath(fieldText(row.OriginalSourcePath));
    record.setReserveField1(row.ReserveField1);
    record.setReserveField2(row.ReserveField2);
    record.setReserveField3(0);
    record.setReserveField4(0);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
}

template <class Row> void readSnap(SMSnapInfo& record, const Row& row)
{
    record.setSMSnapId(row.SMSnapId);
    record.setSnapShotEngineId(row.SnapShotEngineId);
    record.setOriginalSnapEngineId(row.OriginalSnapEngineId);
    record.setControlHostId(row.ControlHostId);
    record.setGroupId(row.GroupId);
    record.setSnapType(row.SnapType);
    record.setSnapStatus(row.SnapStatus);
    record.setSnapStatusUpdateTime(low32(row.SnapStatusUpdateTime));
    record.setCreationTime(low32(row.CreationTime));
    // RetryCount is narrowed too, unlike readVolume, which passes it through unchanged.
    record.setRetryCount(low32(row.RetryCount));
    record.setDeviceEntryType(row.DeviceEntryType);
    record.setConnectionType(row.ConnectionType);
    record.setSnapSourceDevice(fieldText(row.SnapSourceDevice));
    record.setSnapDevice(fieldText(row.SnapDevice));
    record.setShadowCopyId(fieldText(row.ShadowCopyId));
    record.setUniqueIdentifier(fieldText(row.UniqueIdentifier));
    record.setSourceIdentifier(fieldText(row.SourceIdentifier));
    record.setTargetIdentifier(fieldText(row.TargetIdentifier));
    record.setReserveField1(row.ReserveField1);
    record.setReserveField2(row.ReserveField2);
    record.setReserveField3(0);
    record.setReserveField4(0);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
}

// withGroupId is false for deleted-map rows, whose record keeps its GroupId.
template <class Row> void readMap(SMVolSnapMapInfo& record, const Row& row, bool withGroupId)
{
    record.setSMVolSnapMapId(row.SMVolSnapMapId);
    record.setSMVolumeId(row.SMVolumeId);
    record.setSMSnapId(row.SMSnapId);
    record.setMetaDataId(row.MetaDataId);
    if (withGroupId)
        record.setGroupId(row.GroupId);
    record.setReserveField1(row.ReserveField1);
    record.setReserveField2(row.ReserveField2);
    record.setReserveField3(0);
    record.setReserveField4(0);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
}

} // namespace

// target must be null or a buffer from new[], because it is freed before anything else. An empty
// text leaves it null and returns 0. A failed allocation returns -1, also with target null.
// Otherwise target owns a copy that includes the terminator.
int cpStr(char*& target, const std::string& text)
{
    if (target != nullptr) {
        delete[] target;
        target = nullptr;
    }
    if (text.empty())
        return 0;
    // The nothrow form makes a failed allocation come back as null, which is then reported as -1
    // instead of an exception.
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy == nullptr)
        return -1;
    std::memset(copy, 0, text.size() + 1);
    std::memcpy(copy, text.c_str(), text.size() + 1);
    target = copy;
    return 0;
}

// ---------------------------------------------------------------- metadata

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMMetaDataInfo& record, const SMMetaData_t& row)
{
    readMetaData(record, row, true);
}

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMMetaDataInfo& record, const SMMetaDataDeleted_t& row)
{
    readMetaData(record, row, false);
}

// Returns true, and sets MM_ERR_BAD_ARGUMENT with a detail text, when the metadata holds a NUL
// byte. For "ab\0cd" the detail reports a NUL at byte 2 of 5. Returns false and leaves the facade
// untouched otherwise.
bool zqsnap::refuseNulMetaData(ZQMMDBSnapInfo& facade, const SMMetaDataInfo& record, const char* tag)
{
    const std::string& text = record.getMetaData();
    const std::size_t nul = text.find('\0');
    if (nul == std::string::npos)
        return false;
    const std::string detail = "the metadata text of MetaDataId [" + std::to_string(record.getMetaDataId()) +
        "] MetaDataType [" + std::to_string(record.getMetaDataType()) + "] RefType [" +
        std::to_string(record.getRefType()) + "] RefId [" + std::to_string(record.getRefId()) +
        "] holds a NUL at byte " + std::to_string(nul) + " of " + std::to_string(text.size()) +
        "; it is stored as a C string and would lose what follows";
    zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false, detail.c_str());
    ZQSnapInfoAccess::debug(facade)->Error(tag, "%s", facade.m_errorString);
    return true;
}

// On a refusal nothing in the row is written. On a failed allocation the id fields and PruneFlags
// are already written, MetaData is null and the reserve fields still hold their old values.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMMetaData_t& row, SMMetaDataInfo record)
{
    // A NUL would end the stored text early (and of a packed row lose the
    // entries after it): refused, the row left as it was.
    if (zqsnap::refuseNulMetaData(*this, record, "ZQMMDBSnapInfo::copyXDRInfoToDB"))
        return m_errorCode;
    row.MetaDataId = record.getMetaDataId();
    row.MetaDataType = record.getMetaDataType();
    row.RefType = record.getRefType();
    row.RefId = record.getRefId();
    row.PruneFlags = record.getPruneFlags();
    // The envelope is added here, so a stored text read back through unwrapMetaData gives the
    // record's text again.
    if (cpStr(row.MetaData, wrapMetaData(record.getMetaData())) != 0) {
        setErrorCode(MM_ERR_NO_MEMORY);
        std::string text;
        // The error string is looked up from the code through SMVolSnapInfo.
        SMVolSnapInfo::getErrStringForErrCode(m_errorCode, text);
        setErrorString(text);
        m_pDebug->CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        m_pDebug->Error("ZQMMDBSnapInfo::copyXDRInfoToDB",
                        "Failed to allocate memory for MetaData [%s] with MetaDataType [%d] RefType [%d] RefId [%d]",
                        record.getMetaData().c_str(), record.getMetaDataType(), record.getRefType(), record.getRefId());
        return m_errorCode;
    }
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    return 0;
}

// ---------------------------------------------------------------- volumes

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMVolumeInfo& record, const SMVolume_t& row)
{
    // The live row carries 64-bit VolumeFlags, stored through the Ex setter, and a MasterJobId.
    // The deleted row has no MasterJobId and its flags are narrowed to 32 bits.
    readVolume(record, row);
    record.setVolumeFlagsEx(row.VolumeFlags);
    record.setMasterJobId(row.MasterJobId);
}

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMVolumeInfo& record, const SMVolumeDeleted_t& row)
{
    readVolume(record, row);
    record.setVolumeFlags(low32(row.VolumeFlags));
}

// row.PruneFlags is read before it is written, so the row must hold its stored values on entry.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMVolume_t& row, SMVolumeInfo record)
{
    row.SMVolumeId = record.getSMVolumeId();
    row.SourceClientId = record.getSourceClientId();
    row.MountHostId = record.getMountHostId();
    row.KelVaneId = record.getKelVaneId();
    row.JobId = record.getJobId();
    row.ArchFileId = record.getArchFileId();
    row.CopyId = record.getCopyId();
    row.AppId = record.getAppId();
    row.AppTypeId = record.getAppTypeId();
    // Stored prune flags are never lowered, except 7.
    if (row.PruneFlags <= record.getPruneFlags() || row.PruneFlags == 7)
        row.PruneFlags = record.getPruneFlags();
    // The row takes the 64-bit Ex flags, matching what the live read side fills.
    row.VolumeFlags = record.getVolumeFlagsEx();
    row.VolumeStatus = record.getVolumeStatus();
    row.VolumeStatusUpdateTime = record.getVolumeStatusUpdateTime();
    row.MountStatus = record.getMountStatus();
    row.MountStatusUpdateTime = record.getMountStatusUpdateTime();
    row.LogicalUnmountTime = record.getLogicalUnmountTime();
    row.CreationTime = record.getCreationTime();
    row.RetryCount = record.getRetryCount();
    row.DevMode = record.getDevMode();
    row.UserId = record.getUserId();
    row.GroupId = record.getGroupId();
    row.SnapSource = record.getSnapSource();
    row.MountProxyId = record.getMountProxyId();
    row.RemoteOp = record.getRemoteOp();
    row.RemoteOpStatus = record.getRemoteOpStatus();
    row.VmHostId = record.getVmHostId();
    row.RecoveryPointId = record.getRecoveryPointId();
    row.OriginClientId = record.getOriginClientId();
    zqstrcpy(row.SourcePath, record.getSourcePath().c_str());
    zqstrcpy(row.MountPath, record.getMountPath().c_str());
    zqstrcpy(row.SourceGUID, record.getSourceGUID().c_str());
    zqstrcpy(row.MountGUID, record.getMountGUID().c_str());
    zqstrcpy(row.SourceDevice, record.getSourceDevice().c_str());
    zqstrcpy(row.MountDevice, record.getMountDevice().c_str());
    zqstrcpy(row.MountOptions, record.getMountOptions().c_str());
    zqstrcpy(row.ShadowSetId, record.getShadowSetId().c_str());
    zqstrcpy(row.ShadowCopyId, record.getShadowCopyId().c_str());
    zqstrcpy(row.RepBasePath, record.getRepBasePath().c_str());
    zqstrcpy(row.RepRelativePath, record.getRepRelativePath().c_str());
    zqstrcpy(row.OriginalSourcePath, record.getOriginalSourcePath().c_str());
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    row.MasterJobId = record.getMasterJobId();
    return 0;
}

// ---------------------------------------------------------------- snaps

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMSnapInfo& record, const SMSnap_t& row)
{
    // Live snaps read the 64-bit flags and the array volume, LUN and used-size fields. Deleted
    // snaps read only 32-bit flags.
    readSnap(record, row);
    record.setSnapFlagsEx(row.SnapFlags);
    record.setArrayVolumeId(row.ArrayVolumeId);
    record.setLunId(row.LunId);
    record.setUsedSpaceBytes(row.UsedSpaceBytes);
}

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMSnapInfo& record, const SMSnapDeleted_t& row)
{
    readSnap(record, row);
    record.setSnapFlags(low32(row.SnapFlags));
}

// The record's ArrayVolumeId, LunId and UsedSpaceBytes go back to the live row. This function
// always returns 0.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMSnap_t& row, SMSnapInfo record)
{
    row.SMSnapId = record.getSMSnapId();
    row.SnapShotEngineId = record.getSnapShotEngineId();
    row.OriginalSnapEngineId = record.getOriginalSnapEngineId();
    row.ControlHostId = record.getControlHostId();
    row.GroupId = record.getGroupId();
    row.SnapType = record.getSnapType();
    row.SnapFlags = record.getSnapFlagsEx();
    row.SnapStatus = record.getSnapStatus();
    row.SnapStatusUpdateTime = record.getSnapStatusUpdateTime();
    row.CreationTime = record.getCreationTime();
    row.RetryCount = record.getRetryCount();
    row.DeviceEntryType = record.getDeviceEntryType();
    row.ConnectionType = record.getConnectionType();
    zqstrcpy(row.SnapSourceDevice, record.getSnapSourceDevice().c_str());
    zqstrcpy(row.SnapDevice, record.getSnapDevice().c_str());
    zqstrcpy(row.ShadowCopyId, record.getShadowCopyId().c_str());
    zqstrcpy(row.UniqueIdentifier, record.getUniqueIdentifier().c_str());
    zqstrcpy(row.SourceIdentifier, record.getSourceIdentifier().c_str());
    zqstrcpy(row.TargetIdentifier, record.getTargetIdentifier().c_str());
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    row.ArrayVolumeId = record.getArrayVolumeId();
    row.LunId = record.getLunId();
    row.UsedSpaceBytes = record.getUsedSpaceBytes();
    return 0;
}

// ---------------------------------------------------------------- maps

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMVolSnapMapInfo& record, const SMVolSnapMap_t& row)
{
    // Only the live map table supplies GroupId.
    readMap(record, row, true);
}

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMVolSnapMapInfo& record, const SMVolSnapMapDeleted_t& row)
{
    readMap(record, row, false);
}

// GroupId is always written, although the deleted-row read leaves it unset.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMVolSnapMap_t& row, SMVolSnapMapInfo record)
{
    row.SMVolSnapMapId = record.getSMVolSnapMapId();
    row.SMVolumeId = record.getSMVolumeId();
    row.SMSnapId = record.getSMSnapId();
    row.MetaDataId = record.getMetaDataId();
    row.GroupId = record.getGroupId();
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    return 0;
}

// ---------------------------------------------------------------- control hosts

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMControlHostInfo& record, const SMControlHost_t& row)
{
    record.setControlHostId(row.ControlHostId);
    record.setSnapShotEngineId(row.SnapShotEngineId);
    record.setSnapVendorName(fieldText(row.SnapVendorName));
    record.setSMArrayId(fieldText(row.SMArrayId));
    record.setSMHostIP(fieldText(row.SMHostIP));
    record.setSMHostName(fieldText(row.SMHostName));
    record.setSMHostPortNumber(row.SMHostPortNumber);
    record.setSMHostUserName(fieldText(row.SMHostUserName));
    // The password is copied into the record as stored, with no fieldText bound.
    record.setSMHostPassword(row.SMHostPassword);
    record.setSMHostFlags(row.SMHostFlags);
    record.setSMHostStatus(row.SMHostStatus);
    record.setSMHostDescription(fieldText(row.SMHostDescription));
    record.setSnapShotEngineName(fieldText(row.SnapShotEngineName));
    record.setDeviceGroupName(fieldText(row.DeviceGroupName));
    record.setSMHostOption(row.SMHostOption);
    record.setSourceId(row.SourceId);
    record.setReserveField1(row.ReserveField1);
    record.setReserveField2(row.ReserveField2);
    record.setReserveField3(0);
    record.setReserveField4(0);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
    // Flags are logged at level 8 on both sides so that a change made by the conversion shows up.
    m_pDebug->DebugMM(8, 0, "ZQMMDBSI_FlagDebug", -1, -1,
                      "Converted from db : SMControlHost_t {SMHostFlags[%d]} > SMControlHostInfo {SMHostFlags[%d]}",
                      row.SMHostFlags, record.getSMHostFlags());
}

// Mirror of the read above. It always returns 0 and logs the flags at level 8 after copying.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMControlHost_t& row, SMControlHostInfo record)
{
    row.ControlHostId = record.getControlHostId();
    row.SnapShotEngineId = record.getSnapShotEngineId();
    zqstrcpy(row.SnapVendorName, record.getSnapVendorName().c_str());
    zqstrcpy(row.SMArrayId, record.getSMArrayId().c_str());
    zqstrcpy(row.SMHostIP, record.getSMHostIP().c_str());
    zqstrcpy(row.SMHostName, record.getSMHostName().c_str());
    row.SMHostPortNumber = record.getSMHostPortNumber();
    zqstrcpy(row.SMHostUserName, record.getSMHostUserName().c_str());
    zqstrcpy(row.SMHostPassword, record.getSMHostPassword());
    row.SMHostFlags = record.getSMHostFlags();
    row.SMHostStatus = record.getSMHostStatus();
    zqstrcpy(row.SMHostDescription, record.getSMHostDescription().c_str());
    zqstrcpy(row.SnapShotEngineName, record.getSnapShotEngineName().c_str());
    zqstrcpy(row.DeviceGroupName, record.getDeviceGroupName().c_str());
    row.SMHostOption = record.getSMHostOption();
    row.SourceId = record.getSourceId();
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    m_pDebug->DebugMM(8, 0, "ZQMMDBSI_FlagDebug", -1, -1,
                      "Converted to db : SMControlHostInfo {SMHostFlags[%d]} > SMControlHost_t {SMHostFlags[%d]}",
                      record.getSMHostFlags(), row.SMHostFlags);
    return 0;
}

// ---------------------------------------------------------------- engines

void ZQMMDBSnapInfo::copyDBToXDRInfo(SMSnapShotEngineInfo& record, const SMSnapShotEngine_t& row)
{
    record.setSnapShotEngineId(row.SnapShotEngineId);
    record.setSnapVendorName(fieldText(row.SnapVendorName));
    record.setSnapEngineName(fieldText(row.SnapEngineName));
    record.setSnapEngineDLL(fieldText(row.SnapEngineDLL));
    record.setVersion(fieldText(row.Version));
    // Capabilities keep 64 bits through the Ex setter, while SnapShotEngineFlags is narrowed with
    // low32.
    record.setCapabilitiesEx(row.Capabilities);
    record.setSnapShotEngineFlags(low32(row.SnapShotEngineFlags));
    record.setMountCacheExpiryInterval(row.MountCacheExpiryInterval);
    record.setMountStatusUpdateExpiryInterval(row.MountStatusUpdateExpiryInterval);
    record.setSnapEngineType(row.SnapEngineType);
    record.setSnapEngineExePath(fieldText(row.SnapEngineExePath));
    record.setReserveField1(row.ReserveField1);
    record.setReserveField2(row.ReserveField2);
    record.setReserveField3(0);
    record.setReserveField4(0);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
    record.setSCSIVendorName(fieldText(row.SCSIVendorName));
    record.setProductName(fieldText(row.ProductName));
    record.setVPDPages(fieldText(row.VPDPages));
    m_pDebug->DebugMM(8, 0, "ZQMMDBSI_FlagDebug", -1, -1,
                      "Converted from db : SMSnapShotEngine_t {Capabilities[%lld],SnapShotEngineFlags[%lld]} > "
                      "SMSnapShotEngineInfo {Capabilities[%lld], SnapShotEngineFlags[%d]}",
                      static_cast<long long>(row.Capabilities), static_cast<long long>(row.SnapShotEngineFlags),
                      static_cast<long long>(record.getCapabilitiesEx()), record.getSnapShotEngineFlags());
}

// Writes the engine row back from the record. It always returns 0.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMSnapShotEngine_t& row, SMSnapShotEngineInfo record)
{
    row.SnapShotEngineId = record.getSnapShotEngineId();
    zqstrcpy(row.SnapVendorName, record.getSnapVendorName().c_str());
    zqstrcpy(row.SnapEngineName, record.getSnapEngineName().c_str());
    zqstrcpy(row.SnapEngineDLL, record.getSnapEngineDLL().c_str());
    zqstrcpy(row.Version, record.getVersion().c_str());
    // Writing back takes the 64-bit capabilities from the Ex getter, while the flags come from the
    // 32-bit getter.
    row.Capabilities = record.getCapabilitiesEx();
    row.SnapShotEngineFlags = record.getSnapShotEngineFlags();
    row.MountCacheExpiryInterval = record.getMountCacheExpiryInterval();
    row.MountStatusUpdateExpiryInterval = record.getMountStatusUpdateExpiryInterval();
    row.SnapEngineType = record.getSnapEngineType();
    zqstrcpy(row.SnapEngineExePath, record.getSnapEngineExePath().c_str());
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    zqstrcpy(row.SCSIVendorName, record.getSCSIVendorName().c_str());
    zqstrcpy(row.ProductName, record.getProductName().c_str());
    zqstrcpy(row.VPDPages, record.getVPDPages().c_str());
    m_pDebug->DebugMM(8, 0, "ZQMMDBSI_FlagDebug", -1, -1,
                      "Converted to db : SMSnapShotEngineInfo {Capabilities[%lld], SnapShotEngineFlags[%d]} > "
                      "SMSnapShotEngine_t {Capabilities[%lld],SnapShotEngineFlags[%lld]}",
                      static_cast<long long>(record.getCapabilitiesEx()), record.getSnapShotEngineFlags(),
                      static_cast<long long>(row.Capabilities), static_cast<long long>(row.SnapShotEngineFlags));
    return 0;
}
