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

/// The getter and setter of a number field (the public part of
/// SM_DECLARE_NUM and SM_FIELD_NUM).
#define SM_ACCESSORS_NUM(type, name)            \
    type get##name() const { return m_##name; } \
    void set##name(type value) { m_##name = value; }
/// The getter and setter of a text field (see SM_ACCESSORS_NUM).
#define SM_ACCESSORS_TEXT(name)                               \
    const std::string& get##name() const { return m_##name; } \
    void set##name(const std::string& value) { m_##name = value; }
/// The getter (the text, never null) and setters (null: the empty text) of
/// a secret text field (see SM_ACCESSORS_NUM).
#define SM_ACCESSORS_SECRET(name)                                 \
    const char* get##name() const { return m_##name.c_str(); }    \
    void set##name(const char* value) { m_##name.assign(value); } \
    void set##name(const std::string& value) { m_##name.assign(value.c_str()); }

/// Declares a number field of a record: its getter, its setter and the
/// field (0 in a new record).
#define SM_DECLARE_NUM(type, name) \
public:                            \
    SM_ACCESSORS_NUM(type, name)   \
                                   \
private:                           \
    type m_##name {};

/// Declares a text field of a record: its getter, its setter and the field
/// (empty in a new record).
#define SM_DECLARE_TEXT(name) \
public:                       \
    SM_ACCESSORS_TEXT(name)   \
                              \
private:                      \
    std::string m_##name;

/// Declares a secret text field of a record (SMSecretText): its getter, its
/// setters and the field.
#define SM_DECLARE_SECRET(name) \
public:                         \
    SM_ACCESSORS_SECRET(name)   \
                                \
private:                        \
    SMSecretText m_##name;

/// Declares a field of a record whose field list documents each entry (the
/// comment before it says what the field holds): the members of
/// SM_DECLARE_NUM, its getter and setter as one member group, which that
/// comment documents. The group holds the getter and setter only: one that
/// also held the private field would span two sections, and the reference
/// would list it after the class's last section (under its static members,
/// where it has any).
#define SM_FIELD_NUM(type, name)                     \
public:                                              \
    /** @{ */ SM_ACCESSORS_NUM(type, name) /** @} */ \
                                                     \
private:                                             \
    type m_##name {};
/// A text field (see SM_FIELD_NUM and SM_DECLARE_TEXT).
#define SM_FIELD_TEXT(name)                     \
public:                                         \
    /** @{ */ SM_ACCESSORS_TEXT(name) /** @} */ \
                                                \
private:                                        \
    std::string m_##name;
/// A secret text field (see SM_FIELD_NUM and SM_DECLARE_SECRET).
#define SM_FIELD_SECRET(name)                     \
public:                                           \
    /** @{ */ SM_ACCESSORS_SECRET(name) /** @} */ \
                                                  \
private:                                          \
    SMSecretText m_##name;

/// Reserve fields and operation mode, common to the element records.
#define SM_COMMON_FIELDS(F, T)                                                                                  \
    /** Reserve number 1, stored in the record's row (column ReserveField1); what it holds is the             \
        operation's. */ \
    F(std::int32_t, ReserveField1)                                                                              \
    /** Reserve number 2, stored in the record's row (column ReserveField2); in a volume of a mount           \
        volume list, the id of its mount volume. */ \
    F(std::int32_t, ReserveField2)                                                                              \
    /** Reserve number 3: no row holds it (a read sets 0). */                                                   \
    F(std::int32_t, ReserveField3)                                                                              \
    /** Reserve number 4: no row holds it (a read sets 0). */                                                   \
    F(std::int32_t, ReserveField4)                                                                              \
    /** Reserve text, stored in the record's row (column ReserveFieldStr, at most 1020 bytes). */               \
    T(ReserveFieldStr)                                                                                          \
    /** What a write of the set does with the record (MMSMDbOpMode): add it (MMSM_DBOP_ADD), write it         \
        back (MMSM_DBOP_STORED), or nothing (MMSM_DBOP_TRANSIENT: made up for the caller, never stored). */ \
    F(MMSMDbOpMode, DbOpMode)

/// Fields of SMVolumeInfo, the snapshot volume. Times are seconds, held in 32
/// bits. The volume flags are one 64-bit word (VolumeFlagsEx;
/// getVolumeFlags/setVolumeFlags give and take its low 32 bits).
/// MountVolumeId, IsValidArchFile, UnmountMode, MountPathFlag,
/// TestEnvReservationTime, VSAMountMode, IsReserved, Status, ErrorCode and
/// ErrorString are carried for the mount, reservation, validation, ageing and
/// deletion operations; no row holds them.
#define SM_VOLUME_FIELDS(F, T, S)                                                                              \
    /** The volume's id (key of its SMVolume row); a volume a set adds has a negative id, which the          \
        set's maps and metadata name, until the add gives it its own. */ \
    F(std::int32_t, SMVolumeId)                                                                                \
    /** The client whose volume was snapped. */                                                                \
    F(std::int32_t, SourceClientId)                                                                            \
    /** The client the volume is mounted on. */                                                                \
    F(std::int32_t, MountHostId)                                                                               \
    /** The deployment of the volume's job (2: the local one). */                                              \
    F(std::int32_t, KelVaneId)                                                                                 \
    /** The job that made the snap of the volume (a set read by job selects the volumes of this job). */       \
    F(std::int32_t, JobId)                                                                                     \
    /** The archive file of the volume. */                                                                     \
    F(std::int32_t, ArchFileId)                                                                                \
    /** The storage policy copy of the volume. */                                                              \
    F(std::int32_t, CopyId)                                                                                    \
    /** The application (subclient) of the volume. */                                                          \
    F(std::int32_t, AppId)                                                                                     \
    /** The application type of the volume. */                                                                 \
    F(std::int32_t, AppTypeId)                                                                                 \
    /** Prune flags of the volume. A write never lowers the stored value (unless it is 7): the row takes     \
        the record's value only when that is not smaller. */ \
    F(std::int32_t, PruneFlags)                                                                                \
    /** The volume flags, all 64 bits (getVolumeFlags gives the low 32). */                                    \
    F(std::int64_t, VolumeFlagsEx)                                                                             \
    /** The volume's status. */                                                                                \
    F(std::int32_t, VolumeStatus)                                                                              \
    /** When the volume's status last changed (seconds, 32 bits). */                                           \
    F(std::int32_t, VolumeStatusUpdateTime)                                                                    \
    /** The volume's mount status. */                                                                          \
    F(std::int32_t, MountStatus)                                                                               \
    /** When the mount status last changed (seconds, 32 bits). */                                              \
    F(std::int32_t, MountStatusUpdateTime)                                                                     \
    /** When the volume was unmounted logically (seconds, 32 bits). */                                         \
    F(std::int32_t, LogicalUnmountTime)                                                                        \
    /** When the volume record was made (seconds, 32 bits). */                                                 \
    F(std::int32_t, CreationTime)                                                                              \
    /** How often an operation on the volume was retried. */                                                   \
    F(std::int32_t, RetryCount)                                                                                \
    /** Column DevMode of the volume's row, stored and read as it is. */                                       \
    F(std::int32_t, DevMode)                                                                                   \
    /** Column UserId of the volume's row, stored and read as it is. */                                        \
    F(std::int32_t, UserId)                                                                                    \
    /** Column GroupId of the volume's row, stored and read as it is. */                                       \
    F(std::int32_t, GroupId)                                                                                   \
    /** Column SnapSource of the volume's row, stored and read as it is. */                                    \
    F(std::int32_t, SnapSource)                                                                                \
    /** The proxy client that mounts the volume. */                                                            \
    F(std::int32_t, MountProxyId)                                                                              \
    /** The remote operation on the volume, as stored (MMSMRemoteOpType). */                                   \
    F(MMSMRemoteOpType, RemoteOp)                                                                              \
    /** The status of the remote operation, as stored (MMSMRemoteOpStatus). */                                 \
    F(MMSMRemoteOpStatus, RemoteOpStatus)                                                                      \
    /** The virtual machine host of the volume. */                                                             \
    F(std::int32_t, VmHostId)                                                                                  \
    /** The recovery point of the volume (stored in 64 bits, held in 32). */                                   \
    F(std::int32_t, RecoveryPointId)                                                                           \
    /** The client the volume first came from. */                                                              \
    F(std::int32_t, OriginClientId)                                                                            \
    /** The volume's path on its source client. */                                                             \
    T(SourcePath)                                                                                              \
    /** Where the volume is mounted on its mount host. */                                                      \
    T(MountPath)                                                                                               \
    /** The identifier of the source volume. */                                                                \
    T(SourceGUID)                                                                                              \
    /** The identifier of the mounted volume. */                                                               \
    T(MountGUID)                                                                                               \
    /** The device of the source volume. */                                                                    \
    T(SourceDevice)                                                                                            \
    /** The device of the mounted volume. */                                                                   \
    T(MountDevice)                                                                                             \
    /** The options the volume is mounted with. */                                                             \
    T(MountOptions)                                                                                            \
    /** The shadow copy set of the volume (at most 160 bytes). */                                              \
    T(ShadowSetId)                                                                                             \
    /** The shadow copy of the volume (at most 160 bytes). */                                                  \
    T(ShadowCopyId)                                                                                            \
    /** The base path of the volume's replica. */                                                              \
    T(RepBasePath)                                                                                             \
    /** The path of the volume's replica below its base path. */                                               \
    T(RepRelativePath)                                                                                         \
    /** The volume's first source path. */                                                                     \
    T(OriginalSourcePath)                                                                                      \
    /** The master job of the volume's job. */                                                                 \
    F(std::int32_t, MasterJobId)                                                                               \
    /** The mount volume of the volume, for the mount operations (no row holds it). */                         \
    F(std::int32_t, MountVolumeId)                                                                             \
    /** The listing's validity mark of the row that named the volume (2: read from the deleted-record        \
        tables); no row holds it. */ \
    F(std::int32_t, IsValidArchFile)                                                                           \
    /** How the volume is to be unmounted, for the unmount operations (no row holds it). */                    \
    F(std::int32_t, UnmountMode)                                                                               \
    /** True once a validation set MountPath from the database (no row holds it). */                           \
    F(bool, MountPathFlag)                                                                                     \
    /** The reservation period of a test environment, for the reservations (no row holds it). */               \
    F(std::int32_t, TestEnvReservationTime)                                                                    \
    /** The mount mode of a virtual machine mount, for the mount operations (no row holds it). */              \
    T(VSAMountMode)                                                                                            \
    /** Whether the volume is reserved, for the reservations (no row holds it). */                             \
    F(bool, IsReserved)                                                                                        \
    /** The operation's result for this volume, set by the validations, ageing and deletion (no row          \
        holds it). */ \
    F(std::int32_t, Status)                                                                                    \
    /** The code of the operation's failure for this volume (60210, 60281 to 60285, ...; no row holds        \
        it). */ \
    F(std::int32_t, ErrorCode)                                                                                 \
    /** The text of that failure (no row holds it). */                                                         \
    T(ErrorString)                                                                                             \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMSnapInfo, the snap. The snap flags are one 64-bit word like
/// the volume flags. SnapAged, UnmapMode, SMMountSnapId,
/// SnapReplicationStatus and Status are carried for the mount, pruning and
/// replication operations.
#define SM_SNAP_FIELDS(F, T, S)                                                                                \
    /** The snap's id (key of its SMSnap row); a snap a set adds has a negative id, which the set's maps     \
        and metadata name, until the add gives it its own. */ \
    F(std::int32_t, SMSnapId)                                                                                  \
    /** The snapshot engine that took the snap. */                                                             \
    F(std::int32_t, SnapShotEngineId)                                                                          \
    /** The engine that first took the snap, where another one holds it now. */                                \
    F(std::int32_t, OriginalSnapEngineId)                                                                      \
    /** The control host (storage array) the snap is on. */                                                    \
    F(std::int32_t, ControlHostId)                                                                             \
    /** Column GroupId of the snap's row, stored and read as it is. */                                         \
    F(std::int32_t, GroupId)                                                                                   \
    /** The kind of snap. */                                                                                   \
    F(std::int32_t, SnapType)                                                                                  \
    /** The snap flags, all 64 bits (getSnapFlags gives the low 32). */                                        \
    F(std::int64_t, SnapFlagsEx)                                                                               \
    /** The snap's status. */                                                                                  \
    F(std::int32_t, SnapStatus)                                                                                \
    /** When the snap's status last changed (seconds, 32 bits). */                                             \
    F(std::int32_t, SnapStatusUpdateTime)                                                                      \
    /** When the snap was taken (seconds, 32 bits). */                                                         \
    F(std::int32_t, CreationTime)                                                                              \
    /** How often an operation on the snap was retried (stored in 64 bits, held in 32). */                     \
    F(std::int32_t, RetryCount)                                                                                \
    /** Column DeviceEntryType of the snap's row, stored and read as it is. */                                 \
    F(std::int32_t, DeviceEntryType)                                                                           \
    /** How the snap's device is reached. */                                                                   \
    F(std::int32_t, ConnectionType)                                                                            \
    /** The device the snap was taken of. */                                                                   \
    T(SnapSourceDevice)                                                                                        \
    /** The snap's own device. */                                                                              \
    T(SnapDevice)                                                                                              \
    /** The shadow copy of the snap (at most 160 bytes). */                                                    \
    T(ShadowCopyId)                                                                                            \
    /** The identifier of the snap on its array or engine. */                                                  \
    T(UniqueIdentifier)                                                                                        \
    /** The identifier of the snap's source on its array. */                                                   \
    T(SourceIdentifier)                                                                                        \
    /** The identifier of the snap's target on its array. */                                                   \
    T(TargetIdentifier)                                                                                        \
    /** The array volume of the snap. */                                                                       \
    F(std::int32_t, ArrayVolumeId)                                                                             \
    /** The LUN of the snap. */                                                                                \
    F(std::int32_t, LunId)                                                                                     \
    /** The space the snap takes, in bytes (64 bits). */                                                       \
    F(std::int64_t, UsedSpaceBytes)                                                                            \
    /** The mount snap of the snap, for the mount operations (no row holds it). */                             \
    F(std::int32_t, SMMountSnapId)                                                                             \
    /** How the snap is to be unmapped, for the mount operations (no row holds it). */                         \
    F(std::int32_t, UnmapMode)                                                                                 \
    /** Whether the snap is aged, for the pruning (no row holds it). */                                        \
    F(std::int32_t, SnapAged)                                                                                  \
    /** The replication status of the snap, for the replication operations (no row holds it). */               \
    F(std::int32_t, SnapReplicationStatus)                                                                     \
    /** The operation's result for this snap (no row holds it). */                                             \
    F(std::int32_t, Status)                                                                                    \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMVolSnapMapInfo, the volume-snap map: one volume paired with one
/// snap, and the metadata of the pair (0 for none). PruneFlags is carried for
/// the pruning operations.
#define SM_VOLSNAPMAP_FIELDS(F, T, S)                                                         \
    /** The map's id (key of its SMVolSnapMap row). */                                        \
    F(std::int32_t, SMVolSnapMapId)                                                           \
    /** The volume of the pair: an id of a volume of the set (negative: one the set adds). */ \
    F(std::int32_t, SMVolumeId)                                                               \
    /** The snap of the pair: an id of a snap of the set (negative: one the set adds). */     \
    F(std::int32_t, SMSnapId)                                                                 \
    /** The metadata record of the pair (0: none; negative: one the set adds). */             \
    F(std::int32_t, MetaDataId)                                                               \
    /** Column GroupId of the map's row, stored and read as it is. */                         \
    F(std::int32_t, GroupId)                                                                  \
    /** Prune flags of the pair, for the pruning operations (no row holds them). */           \
    F(std::int32_t, PruneFlags)                                                               \
    SM_COMMON_FIELDS(F, T)

// Metadata: a text of some type that belongs to the record named by its
// reference type and reference id. Its bytes are stored as they are, valid
// UTF-8 or not, but it holds no NUL: the row keeps it as a C string, so the
// facade's writes refuse a metadata text with a NUL (103) and write nothing
// rather than lose what follows it (in a packed row, its neighbours). Every
// other text of these records that a row holds is stored as a C field: it
// ends at its first NUL.
/// Fields of SMMetaDataInfo (see the class).
#define SM_METADATA_FIELDS(F, T, S)                                                                           \
    /** The record's id (key of its SMMetaData row); a record the set adds has a negative id, which its     \
        maps name, until the add gives it its own. */ \
    F(std::int32_t, MetaDataId)                                                                               \
    /** What the text is (SM_MDT_PACKED, SM_MDT_ARRAY_ALIASES, the types the operations name). */             \
    F(std::int32_t, MetaDataType)                                                                             \
    /** The kind of record the metadata belongs to (SM_REF_SET, SM_REF_VOLUME, SM_REF_SNAP, ...). */          \
    F(std::int32_t, RefType)                                                                                  \
    /** The id of that record (a volume's, a snap's, a control host's, the job's for SM_REF_SET). */          \
    F(std::int32_t, RefId)                                                                                    \
    /** Prune flags of the record. */                                                                         \
    F(std::int32_t, PruneFlags)                                                                               \
    /** The text: any bytes but NUL (a write refuses a text with a NUL). */                                   \
    T(MetaData)                                                                                               \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMControlHostInfo, the control host: a storage array or its
/// management host. The password is a secret text. MountHostId and
/// ArrayAliasesStr are carried for the array lookups.
#define SM_CONTROLHOST_FIELDS(F, T, S)                                                                       \
    /** The control host's id (key of its SMControlHost row). */                                             \
    F(std::int32_t, ControlHostId)                                                                           \
    /** The snapshot engine the host serves. */                                                              \
    F(std::int32_t, SnapShotEngineId)                                                                        \
    /** The vendor of the host's engine. */                                                                  \
    T(SnapVendorName)                                                                                        \
    /** The array's identifier, as a text. */                                                                \
    T(SMArrayId)                                                                                             \
    /** The address of the host. */                                                                          \
    T(SMHostIP)                                                                                              \
    /** The name of the host. */                                                                             \
    T(SMHostName)                                                                                            \
    /** The port the host is reached on. */                                                                  \
    F(std::int32_t, SMHostPortNumber)                                                                        \
    /** The user the host is reached as. */                                                                  \
    T(SMHostUserName)                                                                                        \
    /** That user's password: a secret text, wiped when it is replaced or released and written as ****     \
        in dumps. */ \
    S(SMHostPassword)                                                                                        \
    /** The host's flags. */                                                                                 \
    F(std::int32_t, SMHostFlags)                                                                             \
    /** The host's status. */                                                                                \
    F(std::int32_t, SMHostStatus)                                                                            \
    /** The description of the host. */                                                                      \
    T(SMHostDescription)                                                                                     \
    /** The name of the host's engine. */                                                                    \
    T(SnapShotEngineName)                                                                                    \
    /** The device group of the host. */                                                                     \
    T(DeviceGroupName)                                                                                       \
    /** The host's options. */                                                                               \
    F(std::int32_t, SMHostOption)                                                                            \
    /** Column SourceId of the host's row, stored and read as it is. */                                      \
    F(std::int32_t, SourceId)                                                                                \
    /** A mount host, carried for the array lookups (no row holds it). */                                    \
    F(std::int32_t, MountHostId)                                                                             \
    /** The array's aliases joined by |, for the array lookups (no row holds it). */                         \
    T(ArrayAliasesStr)                                                                                       \
    SM_COMMON_FIELDS(F, T)

/// Fields of SMSnapShotEngineInfo, the snapshot engine. Capabilities are
/// 64-bit, the engine flags 32-bit.
#define SM_SNAPENGINE_FIELDS(F, T, S)                                             \
    /** The engine's id (key of its SMSnapShotEngine row). */                     \
    F(std::int32_t, SnapShotEngineId)                                             \
    /** The vendor of the engine. */                                              \
    T(SnapVendorName)                                                             \
    /** The name of the engine. */                                                \
    T(SnapEngineName)                                                             \
    /** The library that drives the engine. */                                    \
    T(SnapEngineDLL)                                                              \
    /** The engine's version. */                                                  \
    T(Version)                                                                    \
    /** The engine's capability bits, all 64 (getCapabilities gives them too). */ \
    F(std::int64_t, CapabilitiesEx)                                               \
    /** The engine's flags (32 bits). */                                          \
    F(std::int32_t, SnapShotEngineFlags)                                          \
    /** How long the engine's mount cache is kept. */                             \
    F(std::int32_t, MountCacheExpiryInterval)                                     \
    /** How long a mount status of the engine stays current. */                   \
    F(std::int32_t, MountStatusUpdateExpiryInterval)                              \
    /** The kind of engine. */                                                    \
    F(std::int32_t, SnapEngineType)                                               \
    /** The program that drives the engine. */                                    \
    T(SnapEngineExePath)                                                          \
    /** The SCSI vendor name of the engine's devices. */                          \
    T(SCSIVendorName)                                                             \
    /** The product name of the engine's devices. */                              \
    T(ProductName)                                                                \
    /** The vital product data pages of the engine's devices. */                  \
    T(VPDPages)                                                                   \
    SM_COMMON_FIELDS(F, T)

/// A snapshot volume (fields: SM_VOLUME_FIELDS).
class SMVolumeInfo {
    // Each field's getter and setter, documented in SM_VOLUME_FIELDS.
    SM_VOLUME_FIELDS(SM_FIELD_NUM, SM_FIELD_TEXT, SM_FIELD_SECRET)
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
    // Each field's getter and setter, documented in SM_SNAP_FIELDS.
    SM_SNAP_FIELDS(SM_FIELD_NUM, SM_FIELD_TEXT, SM_FIELD_SECRET)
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
    // Each field's getter and setter, documented in SM_VOLSNAPMAP_FIELDS.
    SM_VOLSNAPMAP_FIELDS(SM_FIELD_NUM, SM_FIELD_TEXT, SM_FIELD_SECRET)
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
    // Each field's getter and setter, documented in SM_METADATA_FIELDS.
    SM_METADATA_FIELDS(SM_FIELD_NUM, SM_FIELD_TEXT, SM_FIELD_SECRET)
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
    // Each field's getter and setter, documented in SM_CONTROLHOST_FIELDS.
    SM_CONTROLHOST_FIELDS(SM_FIELD_NUM, SM_FIELD_TEXT, SM_FIELD_SECRET)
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
    // Each field's getter and setter, documented in SM_SNAPENGINE_FIELDS.
    SM_SNAPENGINE_FIELDS(SM_FIELD_NUM, SM_FIELD_TEXT, SM_FIELD_SECRET)
public:
    /// The capability bits (all 64).
    std::int64_t getCapabilities() const { return m_CapabilitiesEx; }

    /// Numbers 0 and texts empty.
    void reset() { *this = SMSnapShotEngineInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

ZQMMDB_API_END
