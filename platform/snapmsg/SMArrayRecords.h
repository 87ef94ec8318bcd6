/// @file
/// Array-side records of the snapshot manager: snap-to-snap relations,
/// snapshots of the older snapshot table, and the storage arrays, storage
/// pools, array volumes and LUNs that the storage side describes.
///
/// SMSnapToSnapInfo and SMSnapShotInfo are values like the records of
/// snapmsg/SMRecords.h. The four others are handles: each owns one data
/// object (SMArrayInfoIn, ...) that holds the fields, and its getters and
/// setters are those of the data object, which getData() gives. Copying a
/// handle copies its data object.
/// Numbers are 32-bit unless the field list says otherwise; space values are
/// 64-bit. A login password is kept as a secret text (wiped when released,
/// "****" in a dump).
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <memory>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Fields of SMSnapToSnapInfo: a relation of a source snap path on one
/// control host to a target path on another, for a copy.
#define SM_SNAPTOSNAP_FIELDS(F, T, S) \
    F(std::int32_t, SnapToSnapId)     \
    F(std::int32_t, SrcCtrlHostId)    \
    F(std::int32_t, TgtCtrlHostId)    \
    F(std::int32_t, CopyId)           \
    F(std::int32_t, CopyType)         \
    T(SrcPath)                        \
    T(TgtPath)                        \
    F(std::int32_t, ReserveField1)    \
    F(std::int32_t, ReserveField2)    \
    F(std::int32_t, ReserveField3)    \
    F(std::int32_t, ReserveField4)    \
    T(ReserveFieldStr)

/// Replication of an application's snapshots by its array: the copy of the
/// storage policy, the array (control host), the relation and its external
/// identity, the node, the dataset, the virtual filer and the volume.
#define SM_APPREPLCONFIG_FIELDS(F, T, S) \
    F(std::uint64_t, AppId)              \
    F(std::int32_t, ArchGroupCopyId)     \
    F(std::int32_t, ControlHostId)       \
    F(std::int32_t, RelationId)          \
    F(std::int32_t, ExtRelationId)       \
    T(ExtRelationName)                   \
    F(std::int32_t, NodeId)              \
    F(std::int32_t, DataSetId)           \
    T(DataSetName)                       \
    T(ExtRelationSID)                    \
    T(NodeSID)                           \
    T(DataSetSID)                        \
    F(std::int32_t, vFilerId)            \
    T(volName)

/// State, codes and flags common to the four storage records.
#define SM_STORAGE_STATE_FIELDS(F) \
    F(std::int32_t, SoftState)     \
    F(std::int32_t, IsEnabled)     \
    F(std::int32_t, IsActive)      \
    F(std::int32_t, BrokenCode)    \
    F(std::int32_t, ReasonCode)    \
    F(std::int32_t, Flags)

/// Properties, origin, GUID and reserve fields common to the four storage
/// records.
#define SM_STORAGE_TAIL_FIELDS(F, T) \
    T(Properties)                    \
    F(std::int32_t, OrigCCId)        \
    T(GUID)                          \
    F(std::int32_t, ReservedField1)  \
    F(std::int32_t, ReservedField2)  \
    F(std::int32_t, ReservedField3)  \
    F(std::int32_t, ReservedField4)  \
    T(ReservedFieldStr)

/// Fields of a storage array (SMArrayInfo); the login password is a secret
/// text.
#define SM_ARRAY_FIELDS(F, T, S)  \
    F(std::int32_t, Id)           \
    F(std::int32_t, ClientId)     \
    SM_STORAGE_STATE_FIELDS(F)    \
    F(std::int64_t, TotalSpaceMB) \
    F(std::int64_t, FreeSpaceMB)  \
    T(ArrayName)                  \
    T(LoginName)                  \
    S(LoginPassword)              \
    T(UniqueId)                   \
    T(SerialNumber)               \
    T(ProductOSVersion)           \
    T(ProductFirmwareVersion)     \
    T(ProductModel)               \
    T(AdminConsole)               \
    SM_STORAGE_TAIL_FIELDS(F, T)

/// Fields of a storage pool of an array (SMStoragePoolInfo).
#define SM_STORAGEPOOL_FIELDS(F, T, S) \
    F(std::int32_t, Id)                \
    F(std::int32_t, ClientId)          \
    SM_STORAGE_STATE_FIELDS(F)         \
    F(std::int64_t, TotalSpaceMB)      \
    F(std::int64_t, UsedSpaceMB)       \
    F(std::int64_t, FreeSpaceMB)       \
    F(std::int32_t, Type)              \
    T(Name)                            \
    T(UniqueId)                        \
    SM_STORAGE_TAIL_FIELDS(F, T)

/// Fields of a volume of a storage pool (SMArrayVolumeInfo).
#define SM_ARRAYVOLUME_FIELDS(F, T, S) \
    F(std::int32_t, Id)                \
    F(std::int32_t, ClientId)          \
    F(std::int32_t, StoragePoolId)     \
    SM_STORAGE_STATE_FIELDS(F)         \
    F(std::int64_t, TotalSpaceMB)      \
    F(std::int64_t, UsedSpaceMB)       \
    F(std::int64_t, FreeSpaceMB)       \
    T(Name)                            \
    T(Path)                            \
    T(UniqueId)                        \
    SM_STORAGE_TAIL_FIELDS(F, T)

/// Fields of a LUN of an array volume (SMLUNInfo); space in bytes.
#define SM_LUN_FIELDS(F, T, S)       \
    F(std::int32_t, Id)              \
    F(std::int32_t, ArrayVolumeId)   \
    SM_STORAGE_STATE_FIELDS(F)       \
    F(std::int64_t, TotalSpaceBytes) \
    F(std::int64_t, UsedSpaceBytes)  \
    F(std::int64_t, FreeSpaceBytes)  \
    T(Name)                          \
    F(std::int32_t, Type)            \
    T(Path)                          \
    T(Description)                   \
    T(UniqueId)                      \
    SM_STORAGE_TAIL_FIELDS(F, T)

/// Replication of an application's snapshots by its array (fields: SM_APPREPLCONFIG_FIELDS).
class SMAppReplConfigInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_APPREPLCONFIG_FIELDS); the setter replaces the value.
    SM_APPREPLCONFIG_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void init() { *this = SMAppReplConfigInfo(); }
    /// The same as init.
    void reset() { init(); }
};

/// Fields: SM_SNAPTOSNAP_FIELDS.
class SMSnapToSnapInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_SNAPTOSNAP_FIELDS); the setter replaces the value.
    SM_SNAPTOSNAP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMSnapToSnapInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

/// A snapshot of the older (release-8.0) snapshot table, one value per row of
/// SMSnapShot: its engine, source and target, control host, mount state, the
/// archive file, deployment domain, copy and job it belongs to, flags (0x100:
/// no longer valid), times and metadata text. The release-8.0 messages carry
/// the same snapshot as MM_SMSnapShotInfo (msg/SnapShotMsgs.h).
#define SM_SNAPSHOT_FIELDS(F, T, S)   \
    F(std::int32_t, SnapShotId)       \
    T(SnapShotName)                   \
    F(std::int32_t, SnapShotEngineId) \
    F(std::int32_t, SrcClientId)      \
    T(SrcMountPath)                   \
    T(SrcDevice)                      \
    F(std::int32_t, SnapShotType)     \
    F(std::int32_t, SnapShotStatus)   \
    F(std::int32_t, SnapShotTime)     \
    T(TgtMountPath)                   \
    T(TgtDevice)                      \
    F(std::int32_t, ControlHostId)    \
    T(MountHostName)                  \
    F(std::int32_t, MountHostId)      \
    F(std::int32_t, MountStatus)      \
    F(std::int32_t, ArchFileId)       \
    F(std::int32_t, KelVaneId)        \
    F(std::int32_t, AppTypeId)        \
    F(std::int32_t, CopyId)           \
    T(SnapShotGUID)                   \
    F(std::int32_t, JobId)            \
    F(std::int32_t, SnapShotFlags)    \
    F(std::int64_t, CreatedTime)      \
    T(SnapShotLabel)                  \
    F(std::int32_t, ReserveField1)    \
    F(std::int32_t, ReserveField2)    \
    F(std::int32_t, RetryCount)       \
    T(ReserveFieldStr1)               \
    F(std::int32_t, ReserveField3)    \
    F(std::int32_t, ReserveField4)    \
    F(std::int32_t, ReserveField5)    \
    T(MetaData)                       \
    T(ReserveFieldStr2)               \
    F(std::int32_t, LastModifiedTime) \
    T(ReserveFieldStr)

/// A snapshot of the older (release-8.0) snapshot table, one value per row of SMSnapShot (fields: SM_SNAPSHOT_FIELDS).
class SMSnapShotInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_SNAPSHOT_FIELDS); the setter replaces the value.
    SM_SNAPSHOT_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMSnapShotInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

/// Controller of a storage array: a client of the deployment that acts as
/// one of the array's access nodes, with its association, options and flags.
#define SM_ARRAYCONTROLLER_FIELDS(F, T, S) \
    F(std::int32_t, ArrayControllerId)     \
    F(std::int32_t, ControlHostId)         \
    F(std::int32_t, ClientId)              \
    F(std::int32_t, AssocId)               \
    F(std::int32_t, AssocType)             \
    F(std::int32_t, Options)               \
    F(std::int32_t, Flags)                 \
    T(ClientName)

/// Controller of a storage array (fields: SM_ARRAYCONTROLLER_FIELDS).
class SMArrayControllerInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_ARRAYCONTROLLER_FIELDS); the setter replaces the value.
    SM_ARRAYCONTROLLER_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMArrayControllerInfo(); }
};

/// Storage array as the array management interface describes it: the
/// control host row with the array's client, states, codes, 64-bit flags,
/// grouping id and unique identifier, and on the request side the requesting
/// media agent, the application and copy whose configuration values are
/// wanted, a pseudo client name, an address type and a base array name. The
/// result side carries the array's alias list, its configuration text and
/// the status, code and text of a failed lookup.
#define IS_ARRAY_FIELDS(F, T, S)     \
    F(std::int32_t, ArrayNum)        \
    F(std::uint32_t, EngineId)       \
    T(VendorName)                    \
    T(ArrayId)                       \
    T(HostIP)                        \
    T(HostName)                      \
    F(std::uint32_t, HostPortNumber) \
    T(UserName)                      \
    S(Password)                      \
    F(std::int64_t, HostFlags)       \
    F(std::uint32_t, HostStatus)     \
    T(Description)                   \
    T(EngineName)                    \
    T(DeviceGroupName)               \
    F(std::uint32_t, HostOption)     \
    F(std::uint32_t, SourceId)       \
    F(std::int32_t, ReserveField1)   \
    F(std::int32_t, ReserveField2)   \
    T(ReserveFieldStr)               \
    F(std::uint32_t, ClientId)       \
    F(std::uint32_t, SoftState)      \
    F(std::uint32_t, IsEnabled)      \
    F(std::uint32_t, IsActive)       \
    F(std::uint32_t, BrokenCode)     \
    F(std::uint32_t, ReasonCode)     \
    F(std::uint64_t, Flags)          \
    F(std::int32_t, ReserveField3)   \
    F(std::int32_t, ReserveField4)   \
    F(std::int64_t, GroupingId)      \
    T(UniqueIdentifier)              \
    F(std::int32_t, AppId)           \
    F(std::int32_t, CopyId)          \
    T(MAHostName)                    \
    F(std::int32_t, MAHostId)        \
    T(PseudoClientName)              \
    F(std::int32_t, AddressType)     \
    T(BaseArrayName)                 \
    F(std::int32_t, JobId)           \
    T(ArrayAliasesStr)               \
    T(ArrayConfigsStr)               \
    F(std::uint32_t, Status)         \
    F(std::int32_t, ErrorCode)       \
    T(ErrorString)

/// Storage array as the array management interface describes it (fields: IS_ARRAY_FIELDS).
class ISArrayInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: IS_ARRAY_FIELDS); the setter replaces the value.
    IS_ARRAY_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Every mode empties the whole record.
    void reset(int = 0) { *this = ISArrayInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
    /// The criterion of a lookup by flag word as a message fragment, written
    /// into buffer ("ArrayNum[5]", "ArrayId[a|b]", ...); buffer's text.
    const char* getInputDetails(unsigned long flags, std::string& buffer) const;
    /// Sets Status, ErrorCode and ErrorString at once.
    void setStatusAndErrorDetails(std::uint32_t status, std::int32_t code, const std::string& text)
    {
        m_Status = status;
        m_ErrorCode = code;
        m_ErrorString = text;
    }
};

/// Getter and setter of a number field of a handle: they hand over to the
/// data object.
#define SM_HANDLE_NUM(type, name)                                     \
    /** The field of the data object named in the getter. */          \
    type get##name() const { return m_data->get##name(); }            \
    /** Replaces the field of the data object named in the setter. */ \
    void set##name(type value) { m_data->set##name(value); }
/// Getter (a copy) and setter of a text field of a handle: they hand over to
/// the data object.
#define SM_HANDLE_TEXT(name)                                           \
    /** A copy of the field of the data object named in the getter. */ \
    std::string get##name() const { return m_data->get##name(); }      \
    /** Replaces the field of the data object named in the setter. */  \
    void set##name(std::string value) { m_data->set##name(std::move(value)); }
/// Getter and setter of a secret text field of a handle: they hand over to
/// the data object.
#define SM_HANDLE_SECRET(name)                                                  \
    /** The secret text of the data object named in the getter (never null). */ \
    const char* get##name() const { return m_data->get##name(); }               \
    /** Replaces the secret text of the data object named in the setter. */     \
    void set##name(const std::string& value) { m_data->set##name(value); }

/// Declares a handle record: a data object class (the record's name followed
/// by In), which holds the fields FIELDS, and the handle Record, which owns
/// one data object and hands its getters and setters over to it.
#define SM_DECLARE_HANDLE(Record, FIELDS)                                                            \
    class Record##In {                                                                               \
        /** @{ */                                                                                    \
        /** Getter and setter of the field named in them; the setter replaces the value. */          \
        FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)                                   \
        /** @} */                                                                                    \
    public:                                                                                          \
        /** Writes every field as "Name[value] " into text (its content replaced), for log lines. */ \
        void dump(std::string& text) const;                                                          \
    };                                                                                               \
    class Record {                                                                                   \
    public:                                                                                          \
        /** A handle of a new data object (numbers 0, texts empty). */                               \
        Record() : m_data(new Record##In()) { }                                                      \
        /** A handle of a copy of other's data object. */                                            \
        Record(const Record& other) : m_data(new Record##In(*other.m_data)) { }                      \
        /** Copies other's data object into this handle's. */                                        \
        Record& operator=(const Record& other)                                                       \
        {                                                                                            \
            if (this != &other)                                                                      \
                *m_data = *other.m_data;                                                             \
            return *this;                                                                            \
        }                                                                                            \
        /** @{ */                                                                                    \
        /** The data object; it lives as long as the handle. */                                      \
        Record##In& getData() { return *m_data; }                                                    \
        const Record##In& getData() const { return *m_data; }                                        \
        /** @} */                                                                                    \
        /** Numbers 0 and texts empty. */                                                            \
        void reset() { *m_data = Record##In(); }                                                     \
        /** The data object's dump. */                                                               \
        void dump(std::string& text) const { m_data->dump(text); }                                   \
        FIELDS(SM_HANDLE_NUM, SM_HANDLE_TEXT, SM_HANDLE_SECRET)                                      \
                                                                                                     \
    private:                                                                                         \
        std::unique_ptr<Record##In> m_data;                                                          \
    };

/// @class SMArrayInfo
/// A storage array (fields: SM_ARRAY_FIELDS): a handle of its data object
/// SMArrayInfoIn.

/// @class SMArrayInfoIn
/// The fields of a storage array (SM_ARRAY_FIELDS), held by an SMArrayInfo.

/// @class SMStoragePoolInfo
/// A storage pool (fields: SM_STORAGEPOOL_FIELDS): a handle of its data
/// object SMStoragePoolInfoIn.

/// @class SMStoragePoolInfoIn
/// The fields of a storage pool (SM_STORAGEPOOL_FIELDS), held by an
/// SMStoragePoolInfo.

/// @class SMArrayVolumeInfo
/// A volume of a storage pool (fields: SM_ARRAYVOLUME_FIELDS): a handle of
/// its data object SMArrayVolumeInfoIn.

/// @class SMArrayVolumeInfoIn
/// The fields of an array volume (SM_ARRAYVOLUME_FIELDS), held by an
/// SMArrayVolumeInfo.

/// @class SMLUNInfo
/// A LUN (fields: SM_LUN_FIELDS): a handle of its data object SMLUNInfoIn.

/// @class SMLUNInfoIn
/// The fields of a LUN (SM_LUN_FIELDS), held by an SMLUNInfo.

SM_DECLARE_HANDLE(SMArrayInfo, SM_ARRAY_FIELDS)
SM_DECLARE_HANDLE(SMStoragePoolInfo, SM_STORAGEPOOL_FIELDS)
SM_DECLARE_HANDLE(SMArrayVolumeInfo, SM_ARRAYVOLUME_FIELDS)
SM_DECLARE_HANDLE(SMLUNInfo, SM_LUN_FIELDS)

#undef SM_DECLARE_HANDLE
#undef SM_HANDLE_NUM
#undef SM_HANDLE_TEXT
#undef SM_HANDLE_SECRET

ZQMMDB_API_END
