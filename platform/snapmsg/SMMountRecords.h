/// @file
/// Records of the snapshot manager's mount operations: test clones
/// (application clones) of a mount job, mount reservations to extend, and the
/// vCenter details of a raw device mapping mount.
///
/// Values like the records of snapmsg/SMRecords.h: a getter and a setter per
/// field, copy, reset() and dump(). The vCenter password is a secret text
/// (wiped when released, never in a dump).
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Test clone of a mount job (OpJobId): the application copy brought up
/// from the mount, its source and target, times (seconds since 1970) and
/// state.
#define IS_TESTCLONE_FIELDS(F, T, S)    \
    F(std::int64_t, Id)                 \
    F(std::int64_t, OpJobId)            \
    F(std::uint32_t, SourceClientId)    \
    F(std::uint32_t, SourceInstanceId)  \
    F(std::uint32_t, SourceSubClientId) \
    F(std::uint32_t, TargetClientId)    \
    F(std::uint32_t, TargetInstanceId)  \
    F(std::uint32_t, TargetSubClientId) \
    F(std::int64_t, ParentJobId)        \
    F(std::int64_t, SrcEntityType)      \
    T(SourceEntityName)                 \
    F(std::int64_t, TgtEntityType)      \
    T(TargetEntityName)                 \
    F(std::uint32_t, CreateTime)        \
    F(std::uint32_t, DeleteTime)        \
    F(std::uint32_t, ModifyTime)        \
    F(std::uint32_t, LastAlertTime)     \
    F(std::uint32_t, OpStatus)          \
    F(std::uint32_t, ReasonCode)        \
    T(StatusMsg)                        \
    F(std::int64_t, ParentId)           \
    F(std::uint64_t, Flags)             \
    F(std::int32_t, ReserveField1)      \
    F(std::int32_t, ReserveField2)      \
    T(ReserveFieldStr)                  \
    F(std::int32_t, UserId)

/// Test clone of a mount job (OpJobId) (fields: IS_TESTCLONE_FIELDS).
class ISTestCloneInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: IS_TESTCLONE_FIELDS); the setter replaces the value.
    IS_TESTCLONE_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = ISTestCloneInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

/// One mounted volume of a mount job whose reservation is to be extended by
/// ExpiryIntervalTime minutes.
#define IS_VOLMOUNTRSRV_FIELDS(F, T, S) \
    F(std::int64_t, MountJobId)         \
    F(std::int32_t, ExpiryIntervalTime) \
    F(std::int32_t, VolumeId)           \
    F(std::int32_t, MountVolumeId)

/// One mounted volume of a mount job whose reservation is to be extended
/// (fields: IS_VOLMOUNTRSRV_FIELDS).
class ISVolMountRsrvInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: IS_VOLMOUNTRSRV_FIELDS); the setter replaces the value.
    IS_VOLMOUNTRSRV_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = ISVolMountRsrvInfo(); }
    /// text becomes the record's fields; verbose adds nothing here.
    void dump(std::string& text, bool verbose) const;
};

/// vCenter details of a raw device mapping mount: the caller gives the mount
/// host and the vCenter name, the database the rest.
struct SMPRDMDetails {
    int MountHostId = 0;               ///< The mount host (given by the caller).
    std::string vCenterName;           ///< The vCenter's name (given by the caller).
    std::string vCenterHost;           ///< The vCenter's host name.
    std::string vCenterUser;           ///< The user to log in to the vCenter as.
    SMSecretText vCenterPass;          ///< The user's password (a secret text).
    std::string vVMUUID;               ///< UUID of the virtual machine.
    std::list<std::string> ProxyNames; ///< Names of the proxies.
};

ZQMMDB_API_END
