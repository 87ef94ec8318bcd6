/// @file
/// Records of the snapshot manager: one record per row of the snapshot tables
/// (volumes, snaps, volume-snap maps, metadata, control hosts, snapshot
/// engines), as the snapshot facade hands them to and from its callers inside
/// a volume-snapshot set (snapmsg/SMVolSnapInfo.h).
///
/// Every record is a value: default-constructed with numbers 0 and texts
/// empty, copied and assigned whole, emptied by reset(). Each field has a
/// getter and a setter named after it (getSMVolumeId, setSMVolumeId); numbers
/// are 32-bit unless the field list below says otherwise. dump() writes every
/// field as "Name[value] " for log lines; a password is written as "****".
///
/// The field lists are X-macros: F(type, Name) for a number, T(Name) for a
/// text, S(Name) for a secret text (kept in a buffer that is wiped when it is
/// released or replaced).
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Database operation mode of a record in a set: what a write does with it.
enum MMSMDbOpMode : std::int32_t {
    MMSM_DBOP_TRANSIENT = -1, ///< made up for the caller, never stored
    MMSM_DBOP_STORED = 0,     ///< in the database (a set update writes it back)
    MMSM_DBOP_ADD = 1,        ///< to be added
};

/// Operating mode of a set.
enum SMOpMode : std::int32_t {
    SM_OPMODE_DEFAULT = 0, ///< the set is kept in the database
    SM_OPMODE_HW_ONLY = 1, ///< hardware only: the set is not kept in the database
    SM_OPMODE_SMT = 2,     ///< filled by the snapshot management tool's read
};

/// Remote operation on a volume and its status, as stored.
enum MMSMRemoteOpType : std::int32_t {
    MMSM_REMOTE_OP_NONE = 0 ///< No remote operation (other values are stored as they come).
};
/// Status of a remote operation, as stored.
enum MMSMRemoteOpStatus : std::int32_t {
    MMSM_REMOTE_OP_STATUS_NONE = 0 ///< No status (other values are stored as they come).
};

/// @name Reference types of metadata: what the reference id names
///@{
constexpr std::int32_t SM_REF_SET = 0;           ///< The set itself (its job).
constexpr std::int32_t SM_REF_VOLUME = 1;        ///< A snapshot volume.
constexpr std::int32_t SM_REF_SNAP = 2;          ///< A snap.
constexpr std::int32_t SM_REF_CLONE_ENV = 4;     ///< A clone environment.
constexpr std::int32_t SM_REF_CONTROL_HOST = 5;  ///< A control host (storage array).
constexpr std::int32_t SM_REF_MOUNT_VOLUME = 10; ///< A mount volume.
constexpr std::int32_t SM_REF_MOUNT_MAP = 11;    ///< A mount map.
constexpr std::int32_t SM_REF_MOUNT_SNAP = 12;   ///< A mount snap.
///@}

/// Metadata type of a packed row: the metadata of one set-level reference,
/// kept together in one row (SMVolSnapInfo::packMetaData).
constexpr std::int32_t SM_MDT_PACKED = 0;
/// Metadata type of the alias record of a storage array (reference type
/// SM_REF_CONTROL_HOST): its aliases joined by "|".
constexpr std::int32_t SM_MDT_ARRAY_ALIASES = 32;

/// A text that holds a secret: its buffer is wiped before it is released or
/// replaced, and it never reaches a dump.
class SMSecretText {
public:
    /// The empty text.
    SMSecretText() = default;
    ///@{
    /// A copy of other's text (the text replaced is wiped).
    SMSecretText(const SMSecretText& other);
    SMSecretText& operator=(const SMSecretText& other);
    ///@}
    /// Wipes and releases the text.
    ~SMSecretText();

    /// Replaces the text by a copy of text (null: the empty text); the text
    /// replaced is wiped.
    void assign(const char* text);
    /// The text (the empty text when none); valid until it is replaced.
    const char* c_str() const { return m_text != nullptr ? m_text : ""; }
    /// Whether the text is empty.
    bool empty() const { return m_text == nullptr || m_text[0] == '\0'; }

private:
    char* m_text = nullptr;
};

/// Declares a number field of a record: its getter, its setter and the
/// field (0 in a new record).
#define SM_DECLARE_NUM(type, name)                   \
public:                                              \
    type get##name() const { return m_##name; }      \
    void set##name(type value) { m_##name = value; } \
                                                     \
private:                                             \
    type m_##name {};

/// Declares a text field of a record: its getter, its setter and the field
/// (empty in a new record).
#define SM_DECLARE_TEXT(name)                                      \
public:                                                            \
    const std::string& get##name() const { return m_##name; }      \
    void set##name(const std::string& value) { m_##name = value; } \
                                                                   \
private:                                                           \
    std::string m_##name;

/// Declares a secret text field of a record (SMSecretText): its getter (the
/// text, never null), its setters (null: the empty text) and the field.
#define SM_DECLARE_SECRET(name)                                                  \
public:                                                                          \
    const char* get##name() const { return m_##name.c_str(); }                   \
    void set##name(const char* value) { m_##name.assign(value); }                \
    void set##name(const std::string& value) { m_##name.assign(value.c_str()); } \
                                                                                 \
private:                                                                         \
    SMSecretText m_##name;

/// Reserve fields and operation mode, common to the element records.
#define SM_COMMON_FIELDS(F, T)     \
    F(std::int32_t, ReserveField1) \
    F(std::int32_t, ReserveField2) \
    F(std::int32_t, ReserveField3) \
    F(std::int32_t, ReserveField4) \
    T(ReserveFieldStr)             \
    F(MMSMDbOpMode, DbOpMode)

/// Fields of SMVolumeInfo, the snapshot volume. Times are seconds, held in 32
/// bits. The volume flags are one 64-bit word (VolumeFlagsEx;
/// getVolumeFlags/setVolumeFlags give and take its low 32 bits).
/// MountVolumeId, IsValidArchFile, UnmountMode, MountPathFlag,
/// TestEnvReservationTime, VSAMountMode, IsReserved, Status, ErrorCode and
/// ErrorString are carried for the mount, reservation, validation, ageing and
/// deletion operations; no row holds them.
#define SM_VOLUME_FIELDS(F, T, S)           \
    F(std::int32_t, SMVolumeId)             \
    F(std::int32_t, SourceClientId)         \
    F(std::int32_t, MountHostId)            \
    F(std::int32_t, KelVaneId)              \
    F(std::int32_t, JobId)                  \
    F(std::int32_t, ArchFileId)             \
    F(std::int32_t, CopyId)                 \
    F(std::int32_t, AppId)                  \
    F(std::int32_t, AppTypeId)              \
    F(std::int32_t, PruneFlags)             \
    F(std::int64_t, VolumeFlagsEx)          \
    F(std::int32_t, VolumeStatus)           \
    F(std::int32_t, VolumeStatusUpdateTime) \
    F(std::int32_t, MountStatus)            \
    F(std::int32_t, MountStatusUpdateTime)  \
    F(std::int32_t, LogicalUnmountTime)     \
    F(std::int32_t, CreationTime)           \
    F(std::int32_t, RetryCount)             \
    F(std::int32_t, DevMode)                \
    F(std::int32_t, UserId)                 \
    F(std::int32_t, GroupId)                \
    F(std::int32_t, SnapSource)             \
    F(std::int32_t, MountProxyId)           \
    F(MMSMRemoteOpType, RemoteOp)           \
    F(MMSMRemoteOpStatus, RemoteOpStatus)   \
    F(std::int32_t, VmHostId)               \
    F(std::int32_t, RecoveryPointId)        \
    F(std::int32_t, OriginClientId)         \
    T(SourcePath)                           \
    T(MountPath)                            \
    T(SourceGUID)                           \
    T(MountGUID)                            \
    T(SourceDevice)                         \
    T(MountDevice)                          \
    T(MountOptions)                         \
    T(ShadowSetId)                          \
    T(ShadowCopyId)                         \
    T(RepBasePath)                          \
    T(RepRelativePath)                      \
    T(OriginalSourcePath)                   \
    F(std::int32_t, MasterJobId)            \
    F(std::int32_t, MountVolumeId)          \
    F(std::int32_t, IsValidArchFile)        \
    F(std::int32_t, UnmountMode)            \
    F(bool, MountPathFlag)                  \
    F(std::int32_t, TestEnvReservationTime) \
    T(VSAMountMode)                         \
    F(bool, IsReserved)                     \
    F(std::int32_t, Status)                 \
    F(std::int32_t, ErrorCode)              \
    T(ErrorString)                          \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMSnapInfo, the snap. The snap flags are one 64-bit word like
/// the volume flags. SnapAged, UnmapMode, SMMountSnapId,
/// SnapReplicationStatus and Status are carried for the mount, pruning and
/// replication operations.
#define SM_SNAP_FIELDS(F, T, S)            \
    F(std::int32_t, SMSnapId)              \
    F(std::int32_t, SnapShotEngineId)      \
    F(std::int32_t, OriginalSnapEngineId)  \
    F(std::int32_t, ControlHostId)         \
    F(std::int32_t, GroupId)               \
    F(std::int32_t, SnapType)              \
    F(std::int64_t, SnapFlagsEx)           \
    F(std::int32_t, SnapStatus)            \
    F(std::int32_t, SnapStatusUpdateTime)  \
    F(std::int32_t, CreationTime)          \
    F(std::int32_t, RetryCount)            \
    F(std::int32_t, DeviceEntryType)       \
    F(std::int32_t, ConnectionType)        \
    T(SnapSourceDevice)                    \
    T(SnapDevice)                          \
    T(ShadowCopyId)                        \
    T(UniqueIdentifier)                    \
    T(SourceIdentifier)                    \
    T(TargetIdentifier)                    \
    F(std::int32_t, ArrayVolumeId)         \
    F(std::int32_t, LunId)                 \
    F(std::int64_t, UsedSpaceBytes)        \
    F(std::int32_t, SMMountSnapId)         \
    F(std::int32_t, UnmapMode)             \
    F(std::int32_t, SnapAged)              \
    F(std::int32_t, SnapReplicationStatus) \
    F(std::int32_t, Status)                \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMVolSnapMapInfo, the volume-snap map: one volume paired with one
/// snap, and the metadata of the pair (0 for none). PruneFlags is carried for
/// the pruning operations.
#define SM_VOLSNAPMAP_FIELDS(F, T, S) \
    F(std::int32_t, SMVolSnapMapId)   \
    F(std::int32_t, SMVolumeId)       \
    F(std::int32_t, SMSnapId)         \
    F(std::int32_t, MetaDataId)       \
    F(std::int32_t, GroupId)          \
    F(std::int32_t, PruneFlags)       \
    SM_COMMON_FIELDS(F, T)

// Metadata: a text of some type that belongs to the record named by its
// reference type and reference id. Its bytes are stored as they are, valid
// UTF-8 or not, but it holds no NUL: the row keeps it as a C string, so the
// facade's writes refuse a metadata text with a NUL (103) and write nothing
// rather than lose what follows it (in a packed row, its neighbours). Every
// other text of these records that a row holds is stored as a C field: it
// ends at its first NUL.
/// Fields of SMMetaDataInfo (see the class).
#define SM_METADATA_FIELDS(F, T, S) \
    F(std::int32_t, MetaDataId)     \
    F(std::int32_t, MetaDataType)   \
    F(std::int32_t, RefType)        \
    F(std::int32_t, RefId)          \
    F(std::int32_t, PruneFlags)     \
    T(MetaData)                     \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMControlHostInfo, the control host: a storage array or its
/// management host. The password is a secret text. MountHostId and
/// ArrayAliasesStr are carried for the array lookups.
#define SM_CONTROLHOST_FIELDS(F, T, S) \
    F(std::int32_t, ControlHostId)     \
    F(std::int32_t, SnapShotEngineId)  \
    T(SnapVendorName)                  \
    T(SMArrayId)                       \
    T(SMHostIP)                        \
    T(SMHostName)                      \
    F(std::int32_t, SMHostPortNumber)  \
    T(SMHostUserName)                  \
    S(SMHostPassword)                  \
    F(std::int32_t, SMHostFlags)       \
    F(std::int32_t, SMHostStatus)      \
    T(SMHostDescription)               \
    T(SnapShotEngineName)              \
    T(DeviceGroupName)                 \
    F(std::int32_t, SMHostOption)      \
    F(std::int32_t, SourceId)          \
    F(std::int32_t, MountHostId)       \
    T(ArrayAliasesStr)                 \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMSnapShotEngineInfo, the snapshot engine. Capabilities are
/// 64-bit, the engine flags 32-bit.
#define SM_SNAPENGINE_FIELDS(F, T, S)                \
    F(std::int32_t, SnapShotEngineId)                \
    T(SnapVendorName)                                \
    T(SnapEngineName)                                \
    T(SnapEngineDLL)                                 \
    T(Version)                                       \
    F(std::int64_t, CapabilitiesEx)                  \
    F(std::int32_t, SnapShotEngineFlags)             \
    F(std::int32_t, MountCacheExpiryInterval)        \
    F(std::int32_t, MountStatusUpdateExpiryInterval) \
    F(std::int32_t, SnapEngineType)                  \
    T(SnapEngineExePath)                             \
    T(SCSIVendorName)                                \
    T(ProductName)                                   \
    T(VPDPages)                                      \
    SM_COMMON_FIELDS(F, T)

/// A snapshot volume (fields: SM_VOLUME_FIELDS).
class SMVolumeInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_VOLUME_FIELDS); the setter replaces the value.
    SM_VOLUME_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    ///@{
    /// The low 32 bits of the flag word; the setter replaces the whole word
    /// by the 32-bit value (its upper half then 0).
    std::int32_t getVolumeFlags() const { return static_cast<std::int32_t>(m_VolumeFlagsEx & 0xFFFFFFFFLL); }
    void setVolumeFlags(std::int32_t flags) { m_VolumeFlagsEx = static_cast<std::uint32_t>(flags); }
    ///@}

    /// Numbers 0 and texts empty.
    void reset() { *this = SMVolumeInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

/// A snap: a snapshot an engine took (fields: SM_SNAP_FIELDS).
class SMSnapInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_SNAP_FIELDS); the setter replaces the value.
    SM_SNAP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    ///@{
    /// The low 32 bits of the flag word; the setter replaces the whole word
    /// by the 32-bit value (its upper half then 0).
    std::int32_t getSnapFlags() const { return static_cast<std::int32_t>(m_SnapFlagsEx & 0xFFFFFFFFLL); }
    void setSnapFlags(std::int32_t flags) { m_SnapFlagsEx = static_cast<std::uint32_t>(flags); }
    ///@}

    /// Numbers 0 and texts empty.
    void reset() { *this = SMSnapInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

/// A volume-snap map (fields: SM_VOLSNAPMAP_FIELDS).
class SMVolSnapMapInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_VOLSNAPMAP_FIELDS); the setter replaces the value.
    SM_VOLSNAPMAP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMVolSnapMapInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

/// A metadata record: a text of some type that belongs to the record named
/// by its reference type and reference id (fields: SM_METADATA_FIELDS).
/// The text is stored byte for byte, valid UTF-8 or not, but holds no NUL:
/// the facade's writes refuse a metadata text with a NUL (103) and write
/// nothing. Every other text of the snapshot records that a row holds is
/// kept as a C field: it ends at its first NUL.
class SMMetaDataInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_METADATA_FIELDS); the setter replaces the value.
    SM_METADATA_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMMetaDataInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;

    /// The key under which a record of a mount-side reference hides the
    /// record of the same type of its source: "V<type>" for a volume or mount
    /// volume, "S<type>" for a snap or mount snap, "M<type>" for a mount map,
    /// otherwise "<reference type>.<type>".
    std::string getMetaDataTypeKey() const;

    /// True for a packed row: type SM_MDT_PACKED, reference type SM_REF_SET
    /// and a text that begins with the packed form's mark.
    bool isPacked() const;
    /// The records this one carries, appended to out: the packed entries of a
    /// packed row (each with this record's id, reference, prune flags and
    /// operation mode), else a copy of this record. False for a packed row
    /// whose text cannot be read (an entry's length past the end, a number
    /// that is not one): nothing is appended and reason, when given, says
    /// where the text fails.
    bool unpack(std::list<SMMetaDataInfo>& out, std::string* reason = nullptr) const;
};

/// A control host: a storage array or its management host (fields: SM_CONTROLHOST_FIELDS).
class SMControlHostInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_CONTROLHOST_FIELDS); the setter replaces the value.
    SM_CONTROLHOST_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMControlHostInfo(); }
    /// reset with a mode: every mode empties the whole record.
    void reset(int) { reset(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines (the
    /// password as "****").
    void dump(std::string& text) const;
};

/// A snapshot engine (fields: SM_SNAPENGINE_FIELDS).
class SMSnapShotEngineInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_SNAPENGINE_FIELDS); the setter replaces the value.
    SM_SNAPENGINE_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// The capability bits (all 64).
    std::int64_t getCapabilities() const { return m_CapabilitiesEx; }

    /// Numbers 0 and texts empty.
    void reset() { *this = SMSnapShotEngineInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

ZQMMDB_API_END
