// Storage provisioning messages (namespace StorageProvisioning): the whole
// provisioning message MMSProvInfo and its parts, as the provisioning
// service, the provisioning facade and the database's provisioning routines
// exchange them.
//
// Each class names its fields with SProvField constants (index, id and the
// field's identifying number) and reaches them through the accessors below,
// which pass the class's own number; a message holds its parts as copies, so
// a part read is the caller's own and is set back to change the message.
//
// MMSProvArrayInfo carries the array's login; its password is a secret
// field (CNMessageBase.h): masked in every log line, wiped on release.
#pragma once

#include "xml/CNMessageBase.h"

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

namespace StorageProvisioning {

// One field of a provisioning message.
struct SProvField {
    int index;
    int id;
    std::uint32_t number;
};

// ---------------------------------------------------------------- entities

class ClientEntity : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x12000004;
    static constexpr SProvField kId {0, 0, 0x120401};
    ClientEntity();
};

class UserEntity : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x1200000f;
    static constexpr SProvField kId {0, 0, 0x120f01};
    UserEntity();
};

class UserGroupEntity : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x12000010;
    static constexpr SProvField kId {0, 0, 0x121001};
    UserGroupEntity();
};

// ---------------------------------------------------------------- request

class MMSProvRequestOptions : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000021;
    static constexpr SProvField kRequestId {1, 1, 0x6b2101}; // text
    static constexpr SProvField kJobId {5, 5, 0x6b2105};
    static constexpr SProvField kUser {4, 7, 0x6b2107}; // UserEntity
    static constexpr SProvField kFlags {6, 9, 0x6b2109};
    // Bit of the flags that marks a request for the Korvid storage platform.
    static constexpr long long kKorvidFlag = 0x8;
    MMSProvRequestOptions();
};

class MMSProvRequest : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000025;
    static constexpr SProvField kOptions {1, 1, 0x6b2501}; // MMSProvRequestOptions
    static constexpr SProvField kClient {2, 2, 0x6b2502};  // ClientEntity
    static constexpr SProvField kOperationType {8, 8, 0x6b2508};
    MMSProvRequest();
};

// ---------------------------------------------------------------- hosts, criteria, protocols

class MMSProvReserve : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b00000b;
    static constexpr SProvField kNumber1 {1, 1, 0x6b0b01};
    static constexpr SProvField kNumber2 {3, 3, 0x6b0b03};
    static constexpr SProvField kText {5, 5, 0x6b0b05};
    MMSProvReserve();
};

class MMSProvHostInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000013;
    static constexpr SProvField kHostId {1, 1, 0x6b1301};
    static constexpr SProvField kClient {2, 2, 0x6b1302};    // ClientEntity
    static constexpr SProvField kUser {3, 3, 0x6b1303};      // UserEntity
    static constexpr SProvField kUserGroup {4, 4, 0x6b1304}; // UserGroupEntity
    static constexpr SProvField kEnabled {5, 5, 0x6b1305};
    static constexpr SProvField kFlags {6, 6, 0x6b1306};
    static constexpr SProvField kReserve {11, 17, 0x6b1311}; // MMSProvReserve
    MMSProvHostInfo();
};

// Criteria and protocols have the same fields.
struct MMSProvNamedFields {
    static constexpr SProvField kId {1, 1, 0x6b0301};
    static constexpr SProvField kName {2, 2, 0x6b0302};
    static constexpr SProvField kEnabled {3, 6, 0x6b0306};
    static constexpr SProvField kFlags {4, 7, 0x6b0307};
    static constexpr SProvField kReserve {5, 8, 0x6b0308}; // MMSProvReserve
};

class MMSProvCriteriaInfo : public CNMessageBase, public MMSProvNamedFields {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000003;
    MMSProvCriteriaInfo();
};

class MMSProvProtocolInfo : public CNMessageBase, public MMSProvNamedFields {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000006;
    MMSProvProtocolInfo();
};

// ---------------------------------------------------------------- arrays, pools, volumes, LUNs

class MMSProvArrayVolumeInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000007;
    static constexpr SProvField kVolumeId {1, 1, 0x6b0701};
    static constexpr SProvField kName {2, 2, 0x6b0702};
    static constexpr SProvField kStoragePoolId {3, 6, 0x6b0706};
    static constexpr SProvField kArrayNum {4, 7, 0x6b0707};
    static constexpr SProvField kEnabled {7, 10, 0x6b070a};
    static constexpr SProvField kFlags {8, 11, 0x6b070b};
    // Flags of exactly this value mark a volume for deletion.
    static constexpr long long kMarkedForDeletion = 64;
    MMSProvArrayVolumeInfo();
};

class MMSProvStoragePoolInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b00001e;
    static constexpr SProvField kStoragePoolId {1, 1, 0x6b1e01};
    static constexpr SProvField kArrayNum {3, 6, 0x6b1e06};
    static constexpr SProvField kEnabled {6, 9, 0x6b1e09};
    static constexpr SProvField kFlags {7, 10, 0x6b1e0a};
    static constexpr SProvField kVolumes {8, 11, 0x6b1e0b}; // list of MMSProvArrayVolumeInfo
    MMSProvStoragePoolInfo();
};

class MMSProvArrayInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000026;
    static constexpr SProvField kArrayNum {1, 1, 0x6b2601};
    static constexpr SProvField kEnabled {9, 24, 0x6b2618};
    static constexpr SProvField kFlags {10, 25, 0x6b2619};
    static constexpr SProvField kStoragePools {12, 27, 0x6b261b}; // list of MMSProvStoragePoolInfo
    static constexpr SProvField kLoginName {13, 28, 0x6b261c};
    static constexpr SProvField kLoginPassword {14, 29, 0x6b261d}; // secret
    MMSProvArrayInfo();
};

class MMSProvArrayFamilyInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b00001a;
    static constexpr SProvField kFamilyType {1, 1, 0x6b1a01};
    static constexpr SProvField kArrays {7, 13, 0x6b1a0d}; // list of MMSProvArrayInfo
    MMSProvArrayFamilyInfo();
};

// A mount of a LUN on a host.
class MMSProvMountLUNInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000019;
    static constexpr SProvField kMountLUNId {1, 1, 0x6b1901};
    static constexpr SProvField kHostId {2, 2, 0x6b1902};
    MMSProvMountLUNInfo();
};

class MMSProvLUNInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x6b000018;
    static constexpr SProvField kLUNId {1, 1, 0x6b1801};
    static constexpr SProvField kArrayVolumeId {3, 6, 0x6b1806};
    static constexpr SProvField kStoragePoolId {4, 7, 0x6b1807};
    static constexpr SProvField kArrayNum {5, 8, 0x6b1808};
    static constexpr SProvField kUser {8, 11, 0x6b180b}; // UserEntity
    static constexpr SProvField kAppId {9, 12, 0x6b180c};
    static constexpr SProvField kEnabled {11, 14, 0x6b180e};
    static constexpr SProvField kFlags {12, 15, 0x6b180f};
    static constexpr SProvField kStatus {20, 30, 0x6b181e};
    static constexpr SProvField kExpiryTime {21, 31, 0x6b181f};
    static constexpr SProvField kMounts {22, 37, 0x6b1825}; // list of MMSProvMountLUNInfo
    MMSProvLUNInfo();
};

// ---------------------------------------------------------------- the whole message

class MMSProvInfo : public CNMessageBase {
public:
    static constexpr int kGroup = 107;
    static constexpr int kId = 22;
    static constexpr std::uint32_t kClassNumber = 0x6b000016;
    static constexpr SProvField kRequest {1, 1, 0x6b1601}; // MMSProvRequest
    static constexpr SProvField kStatus {2, 2, 0x6b1602};
    static constexpr SProvField kErrorCode {3, 3, 0x6b1603};
    static constexpr SProvField kErrorString {4, 4, 0x6b1604};
    static constexpr SProvField kHosts {7, 10, 0x6b160a};          // list of MMSProvHostInfo
    static constexpr SProvField kCriteria {8, 11, 0x6b160b};       // list of MMSProvCriteriaInfo
    static constexpr SProvField kProtocols {9, 12, 0x6b160c};      // list of MMSProvProtocolInfo
    static constexpr SProvField kAssociations {10, 13, 0x6b160d};  // list, carried as it is
    static constexpr SProvField kArrayFamilies {11, 14, 0x6b160e}; // list of MMSProvArrayFamilyInfo
    static constexpr SProvField kLUNs {12, 15, 0x6b160f};          // list of MMSProvLUNInfo
    MMSProvInfo();
};

// ---------------------------------------------------------------- accessors

template <class M> long long sprovInt(const M& m, const SProvField& f)
{
    return m.getint64(f.index, f.id, M::kClassNumber, f.number);
}
template <class M> void sprovSetInt(M& m, const SProvField& f, long long value)
{
    m.setint64(f.index, f.id, value, M::kClassNumber, f.number);
}
template <class M> std::string sprovText(const M& m, const SProvField& f)
{
    return m.getstring(f.index, f.id, M::kClassNumber, f.number);
}
template <class M> void sprovSetText(M& m, const SProvField& f, const std::string& value)
{
    m.setstring(f.index, f.id, value, M::kClassNumber, f.number);
}
// The part in an object field; an empty part when the field is not set.
template <class Part, class M> Part sprovPart(const M& m, const SProvField& f)
{
    Part part;
    if (m.getObjectAccessor(f.index, f.id, M::kClassNumber, f.number, part) != 0)
        part = Part();
    return part;
}
template <class M> void sprovSetPart(M& m, const SProvField& f, const CNMessageBase& part)
{
    m.setobject(f.index, f.id, part, M::kClassNumber, f.number);
}
// The messages of a list field (empty when not set or not readable).
template <class Child, class M> std::list<Child> sprovList(const M& m, const SProvField& f)
{
    std::list<Child> children;
    if (m.getlistobject(f.index, f.id, M::kClassNumber, f.number, children) != 0)
        children.clear();
    return children;
}
template <class Child, class M> void sprovSetList(M& m, const SProvField& f, const std::list<Child>& children)
{
    std::list<const CNMessageBase*> parts;
    for (const Child& c : children)
        parts.push_back(&c);
    m.setlistobject(f.index, f.id, parts, M::kClassNumber, f.number);
}
// Replaces m's list field by from's (both of class M).
template <class M> void sprovCopyList(M& m, const M& from, const SProvField& f)
{
    m.copyfield(from, f.index, f.id, CNMessageBase::FieldKind::ObjectList, M::kClassNumber, f.number);
}
template <class M> void sprovCopyPart(M& m, const M& from, const SProvField& f)
{
    m.copyfield(from, f.index, f.id, CNMessageBase::FieldKind::Object, M::kClassNumber, f.number);
}

// The id in an entity part (client, user, user group) of m.
template <class Entity, class M> long long sprovEntityId(const M& m, const SProvField& f)
{
    return sprovInt(sprovPart<Entity>(m, f), Entity::kId);
}
template <class Entity, class M> void sprovSetEntityId(M& m, const SProvField& f, long long id)
{
    Entity e = sprovPart<Entity>(m, f);
    sprovSetInt(e, Entity::kId, id);
    sprovSetPart(m, f, e);
}

// Reads every part and list entry of a whole message, at every depth (the
// request and its options, hosts, criteria, protocols, array families with
// their arrays, pools and volumes, LUNs with their mounts; the associations
// are carried as they are): 0 when each is a readable message of its class;
// -1 at the first that is not (a value that does not fit its field, an
// element of another class), reason then naming it. A message is held with
// its parts as text and read part by part, so an answer is checked whole when
// it arrives rather than found unreadable, and taken as empty, later.
int sprovReadable(const MMSProvInfo& message, std::string& reason);

} // namespace StorageProvisioning

ZQMMDB_API_END
