/// @file
/// Storage provisioning messages (namespace StorageProvisioning): the whole
/// provisioning message MMSProvInfo and its parts, as the provisioning
/// service, the provisioning facade and the database's provisioning routines
/// exchange them.
///
/// Each class names its fields with SProvField constants (index, id and the
/// field's identifying number) and reaches them through the accessors below,
/// which pass the class's own number; a message holds its parts as copies, so
/// a part read is the caller's own and is set back to change the message.
///
/// MMSProvArrayInfo carries the array's login; its password is a secret
/// field (CNMessageBase.h): masked in every log line, wiped on release.
#pragma once

#include "xml/CNMessageBase.h"

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

namespace StorageProvisioning {

/// One field of a provisioning message.
struct SProvField {
    int index;            ///< The field's index in its class.
    int id;               ///< The field's id.
    std::uint32_t number; ///< The field's identifying number.
};

// ---------------------------------------------------------------- entities

/// A client named by its id.
class ClientEntity : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x12000004; ///< Identifying number of the class.
    static constexpr SProvField kId {0, 0, 0x120401};         ///< Integer "clientId".
    /// An empty message: no field set.
    ClientEntity();
};

/// A user named by its id.
class UserEntity : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x1200000f; ///< Identifying number of the class.
    static constexpr SProvField kId {0, 0, 0x120f01};         ///< Integer "userId".
    /// An empty message: no field set.
    UserEntity();
};

/// A user group named by its id.
class UserGroupEntity : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x12000010; ///< Identifying number of the class.
    static constexpr SProvField kId {0, 0, 0x121001};         ///< Integer "userGroupId".
    /// An empty message: no field set.
    UserGroupEntity();
};

// ---------------------------------------------------------------- request

/// Options of a provisioning request: its id, job, user and flags.
class MMSProvRequestOptions : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000021; ///< Identifying number of the class.
    static constexpr SProvField kRequestId {1, 1, 0x6b2101};  ///< Text "requestId".
    static constexpr SProvField kJobId {5, 5, 0x6b2105};      ///< Integer "jobId".
    static constexpr SProvField kUser {4, 7, 0x6b2107};       ///< Part "user": a UserEntity.
    static constexpr SProvField kFlags {6, 9, 0x6b2109};      ///< Integer "flags" (kKorvidFlag among them).
    /// Bit of the flags that marks a request for the Korvid storage platform.
    static constexpr long long kKorvidFlag = 0x8;
    /// An empty message: no field set.
    MMSProvRequestOptions();
};

/// A provisioning request: its options, the client it is for and the
/// operation asked.
class MMSProvRequest : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000025;    ///< Identifying number of the class.
    static constexpr SProvField kOptions {1, 1, 0x6b2501};       ///< Part "options": a MMSProvRequestOptions.
    static constexpr SProvField kClient {2, 2, 0x6b2502};        ///< Part "client": a ClientEntity.
    static constexpr SProvField kOperationType {8, 8, 0x6b2508}; ///< Integer "operationType".
    /// An empty message: no field set.
    MMSProvRequest();
};

// ---------------------------------------------------------------- hosts, criteria, protocols

/// Reserved numbers and text of a provisioning part.
class MMSProvReserve : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b00000b; ///< Identifying number of the class.
    static constexpr SProvField kNumber1 {1, 1, 0x6b0b01};    ///< Integer "reserveNumber1".
    static constexpr SProvField kNumber2 {3, 3, 0x6b0b03};    ///< Integer "reserveNumber2".
    static constexpr SProvField kText {5, 5, 0x6b0b05};       ///< Text "reserveText".
    /// An empty message: no field set.
    MMSProvReserve();
};

/// A host of provisioning: its id, client, user, user group and state.
class MMSProvHostInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000013; ///< Identifying number of the class.
    static constexpr SProvField kHostId {1, 1, 0x6b1301};     ///< Integer "hostId".
    static constexpr SProvField kClient {2, 2, 0x6b1302};     ///< Part "client": a ClientEntity.
    static constexpr SProvField kUser {3, 3, 0x6b1303};       ///< Part "user": a UserEntity.
    static constexpr SProvField kUserGroup {4, 4, 0x6b1304};  ///< Part "userGroup": a UserGroupEntity.
    static constexpr SProvField kEnabled {5, 5, 0x6b1305};    ///< Integer "enabled".
    static constexpr SProvField kFlags {6, 6, 0x6b1306};      ///< Integer "flags".
    static constexpr SProvField kReserve {11, 17, 0x6b1311};  ///< Part "reserve": a MMSProvReserve.
    /// An empty message: no field set.
    MMSProvHostInfo();
};

/// The fields of criteria and protocols, which have the same ones.
struct MMSProvNamedFields {
    static constexpr SProvField kId {1, 1, 0x6b0301};      ///< Integer "id".
    static constexpr SProvField kName {2, 2, 0x6b0302};    ///< Text "name".
    static constexpr SProvField kEnabled {3, 6, 0x6b0306}; ///< Integer "enabled".
    static constexpr SProvField kFlags {4, 7, 0x6b0307};   ///< Integer "flags".
    static constexpr SProvField kReserve {5, 8, 0x6b0308}; ///< Part "reserve": a MMSProvReserve.
};

/// A provisioning criterion (fields of MMSProvNamedFields).
class MMSProvCriteriaInfo : public CNMessageBase, public MMSProvNamedFields {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000003; ///< Identifying number of the class.
    /// An empty message: no field set.
    MMSProvCriteriaInfo();
};

/// A provisioning protocol (fields of MMSProvNamedFields).
class MMSProvProtocolInfo : public CNMessageBase, public MMSProvNamedFields {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000006; ///< Identifying number of the class.
    /// An empty message: no field set.
    MMSProvProtocolInfo();
};

// ---------------------------------------------------------------- arrays, pools, volumes, LUNs

/// A volume of a storage pool of an array.
class MMSProvArrayVolumeInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000007;    ///< Identifying number of the class.
    static constexpr SProvField kVolumeId {1, 1, 0x6b0701};      ///< Integer "volumeId".
    static constexpr SProvField kName {2, 2, 0x6b0702};          ///< Text "volumeName".
    static constexpr SProvField kStoragePoolId {3, 6, 0x6b0706}; ///< Integer "storagePoolId".
    static constexpr SProvField kArrayNum {4, 7, 0x6b0707};      ///< Integer "arrayNum".
    static constexpr SProvField kEnabled {7, 10, 0x6b070a};      ///< Integer "enabled".
    static constexpr SProvField kFlags {8, 11, 0x6b070b};        ///< Integer "flags" (kMarkedForDeletion).
    /// Flags of exactly this value mark a volume for deletion.
    static constexpr long long kMarkedForDeletion = 64;
    /// An empty message: no field set.
    MMSProvArrayVolumeInfo();
};

/// A storage pool of an array, with its volumes.
class MMSProvStoragePoolInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b00001e;    ///< Identifying number of the class.
    static constexpr SProvField kStoragePoolId {1, 1, 0x6b1e01}; ///< Integer "storagePoolId".
    static constexpr SProvField kArrayNum {3, 6, 0x6b1e06};      ///< Integer "arrayNum".
    static constexpr SProvField kEnabled {6, 9, 0x6b1e09};       ///< Integer "enabled".
    static constexpr SProvField kFlags {7, 10, 0x6b1e0a};        ///< Integer "flags".
    static constexpr SProvField kVolumes {8, 11, 0x6b1e0b};      ///< List "volumes" of MMSProvArrayVolumeInfo.
    /// An empty message: no field set.
    MMSProvStoragePoolInfo();
};

/// An array, with its storage pools and its login.
class MMSProvArrayInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000026;     ///< Identifying number of the class.
    static constexpr SProvField kArrayNum {1, 1, 0x6b2601};       ///< Integer "arrayNum".
    static constexpr SProvField kEnabled {9, 24, 0x6b2618};       ///< Integer "enabled".
    static constexpr SProvField kFlags {10, 25, 0x6b2619};        ///< Integer "flags".
    static constexpr SProvField kStoragePools {12, 27, 0x6b261b}; ///< List "storagePools" of MMSProvStoragePoolInfo.
    static constexpr SProvField kLoginName {13, 28, 0x6b261c};    ///< Text "loginName".
    /// Secret text "loginPassword": masked in log lines, wiped on release.
    static constexpr SProvField kLoginPassword {14, 29, 0x6b261d};
    /// An empty message: no field set.
    MMSProvArrayInfo();
};

/// A family of arrays, with its arrays.
class MMSProvArrayFamilyInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b00001a; ///< Identifying number of the class.
    static constexpr SProvField kFamilyType {1, 1, 0x6b1a01}; ///< Integer "familyType".
    static constexpr SProvField kArrays {7, 13, 0x6b1a0d};    ///< List "arrays" of MMSProvArrayInfo.
    /// An empty message: no field set.
    MMSProvArrayFamilyInfo();
};

/// A mount of a LUN on a host.
class MMSProvMountLUNInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000019; ///< Identifying number of the class.
    static constexpr SProvField kMountLUNId {1, 1, 0x6b1901}; ///< Integer "mountLUNId".
    static constexpr SProvField kHostId {2, 2, 0x6b1902};     ///< Integer "hostId".
    /// An empty message: no field set.
    MMSProvMountLUNInfo();
};

/// A LUN: where it lives, whose it is, its state and its mounts.
class MMSProvLUNInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000018;    ///< Identifying number of the class.
    static constexpr SProvField kLUNId {1, 1, 0x6b1801};         ///< Integer "LUNId".
    static constexpr SProvField kArrayVolumeId {3, 6, 0x6b1806}; ///< Integer "arrayVolumeId".
    static constexpr SProvField kStoragePoolId {4, 7, 0x6b1807}; ///< Integer "storagePoolId".
    static constexpr SProvField kArrayNum {5, 8, 0x6b1808};      ///< Integer "arrayNum".
    static constexpr SProvField kUser {8, 11, 0x6b180b};         ///< Part "user": a UserEntity.
    static constexpr SProvField kAppId {9, 12, 0x6b180c};        ///< Integer "appId".
    static constexpr SProvField kEnabled {11, 14, 0x6b180e};     ///< Integer "enabled".
    static constexpr SProvField kFlags {12, 15, 0x6b180f};       ///< Integer "flags".
    static constexpr SProvField kStatus {20, 30, 0x6b181e};      ///< Integer "status".
    static constexpr SProvField kExpiryTime {21, 31, 0x6b181f};  ///< Integer "expiryTime".
    static constexpr SProvField kMounts {22, 37, 0x6b1825};      ///< List "mounts" of MMSProvMountLUNInfo.
    /// An empty message: no field set.
    MMSProvLUNInfo();
};

// ---------------------------------------------------------------- the whole message

/// The whole provisioning message: the request, its status and error, and
/// the hosts, criteria, protocols, associations, array families and LUNs.
class MMSProvInfo : public CNMessageBase {
public:
    static constexpr int kGroup = 107;                         ///< Message group.
    static constexpr int kId = 22;                             ///< Message id in its group.
    static constexpr std::uint32_t kClassNumber = 0x6b000016;  ///< Identifying number of the class.
    static constexpr SProvField kRequest {1, 1, 0x6b1601};     ///< Part "request": a MMSProvRequest.
    static constexpr SProvField kStatus {2, 2, 0x6b1602};      ///< Integer "status".
    static constexpr SProvField kErrorCode {3, 3, 0x6b1603};   ///< Integer "errorCode".
    static constexpr SProvField kErrorString {4, 4, 0x6b1604}; ///< Text "errorString".
    static constexpr SProvField kHosts {7, 10, 0x6b160a};      ///< List "hosts" of MMSProvHostInfo.
    static constexpr SProvField kCriteria {8, 11, 0x6b160b};   ///< List "criteria" of MMSProvCriteriaInfo.
    static constexpr SProvField kProtocols {9, 12, 0x6b160c};  ///< List "protocols" of MMSProvProtocolInfo.
    /// List "associations", carried as it is (its entries are not read).
    static constexpr SProvField kAssociations {10, 13, 0x6b160d};
    static constexpr SProvField kArrayFamilies {11, 14, 0x6b160e}; ///< List "arrayFamilies" of MMSProvArrayFamilyInfo.
    static constexpr SProvField kLUNs {12, 15, 0x6b160f};          ///< List "LUNs" of MMSProvLUNInfo.
    /// An empty message: no field set.
    MMSProvInfo();
};

// ---------------------------------------------------------------- accessors

/// @name Field accessors
/// Each reaches field f of message m (of class M) with M's class number.
///@{
/// The value of an integer field (0 when not set).
template <class M> inline long long sprovInt(const M& m, const SProvField& f)
{
    return m.getint64(f.index, f.id, M::kClassNumber, f.number);
}
/// Sets an integer field.
template <class M> inline void sprovSetInt(M& m, const SProvField& f, long long value)
{
    m.setint64(f.index, f.id, value, M::kClassNumber, f.number);
}
/// The value of a text field (empty when not set).
template <class M> inline std::string sprovText(const M& m, const SProvField& f)
{
    return m.getstring(f.index, f.id, M::kClassNumber, f.number);
}
/// Sets a text field.
template <class M> inline void sprovSetText(M& m, const SProvField& f, const std::string& value)
{
    m.setstring(f.index, f.id, value, M::kClassNumber, f.number);
}
/// The part in an object field; an empty part when the field is not set.
template <class Part, class M> inline Part sprovPart(const M& m, const SProvField& f)
{
    Part part;
    if (m.getObjectAccessor(f.index, f.id, M::kClassNumber, f.number, part) != 0)
        part = Part();
    return part;
}
/// Sets an object field to a copy of part.
template <class M> inline void sprovSetPart(M& m, const SProvField& f, const CNMessageBase& part)
{
    m.setobject(f.index, f.id, part, M::kClassNumber, f.number);
}
/// The messages of a list field (empty when not set or not readable).
template <class Child, class M> inline std::list<Child> sprovList(const M& m, const SProvField& f)
{
    std::list<Child> children;
    if (m.getlistobject(f.index, f.id, M::kClassNumber, f.number, children) != 0)
        children.clear();
    return children;
}
/// Sets a list field to copies of children, in order.
template <class Child, class M> inline void sprovSetList(M& m, const SProvField& f, const std::list<Child>& children)
{
    std::list<const CNMessageBase*> parts;
    for (const Child& c : children)
        parts.push_back(&c);
    m.setlistobject(f.index, f.id, parts, M::kClassNumber, f.number);
}
/// Replaces m's list field by from's (both of class M).
template <class M> inline void sprovCopyList(M& m, const M& from, const SProvField& f)
{
    m.copyfield(from, f.index, f.id, CNMessageBase::FieldKind::ObjectList, M::kClassNumber, f.number);
}
/// Replaces m's object field by from's (both of class M).
template <class M> inline void sprovCopyPart(M& m, const M& from, const SProvField& f)
{
    m.copyfield(from, f.index, f.id, CNMessageBase::FieldKind::Object, M::kClassNumber, f.number);
}

/// The id in an entity part (client, user, user group) of m.
template <class Entity, class M> inline long long sprovEntityId(const M& m, const SProvField& f)
{
    return sprovInt(sprovPart<Entity>(m, f), Entity::kId);
}
/// Sets the id in an entity part of m (the part's other fields kept).
template <class Entity, class M> inline void sprovSetEntityId(M& m, const SProvField& f, long long id)
{
    Entity e = sprovPart<Entity>(m, f);
    sprovSetInt(e, Entity::kId, id);
    sprovSetPart(m, f, e);
}
///@}

/// Reads every part and list entry of a whole message, at every depth (the
/// request and its options, hosts, criteria, protocols, array families with
/// their arrays, pools and volumes, LUNs with their mounts; the associations
/// are carried as they are): 0 when each is a readable message of its class;
/// -1 at the first that is not (a value that does not fit its field, an
/// element of another class), reason then naming it. A message is held with
/// its parts as text and read part by part, so an answer is checked whole when
/// it arrives rather than found unreadable, and taken as empty, later.
int sprovReadable(const MMSProvInfo& message, std::string& reason);

} // namespace StorageProvisioning

ZQMMDB_API_END
