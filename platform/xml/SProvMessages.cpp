/*
 * Defines the field tables and constructors of the storage provisioning messages, plus a
 * whole-message check, sprovReadable. Each table row is built by def from a header SProvField
 * constant, so index, id and number are written once and only the kind and name are added here.
 * The check walks the message tree with partReadable for single parts and listReadable for lists.
 * Each takes a check callback that goes one level deeper. Lambdas in sprovReadable wire these
 * callbacks together from the leaves up and stop at the first unreadable element, leaving its
 * description in reason.
 */
#include "xml/SProvMessages.h"

namespace StorageProvisioning {

namespace {

using Kind = CNMessageBase::FieldKind;

// The array-reference parameter makes N each table's row count at compile time, so rows added or
// removed reach the constructor's count unaided.
template <std::size_t N> constexpr std::size_t count(const CNMessageBase::FieldDef (&)[N]) { return N; }

// Copies index, id and number from f into the FieldDef order index, id, kind, name, number. It is
// constexpr, so it can be used with the header's constexpr SProvField constants.
constexpr CNMessageBase::FieldDef def(const SProvField& f, Kind kind, const char* name)
{
    return {f.index, f.id, kind, name, f.number};
}

const CNMessageBase::FieldDef kClientFields[] = {def(ClientEntity::kId, Kind::Int64, "clientId")};
const CNMessageBase::FieldDef kUserFields[] = {def(UserEntity::kId, Kind::Int64, "userId")};
const CNMessageBase::FieldDef kUserGroupFields[] = {def(UserGroupEntity::kId, Kind::Int64, "userGroupId")};

const CNMessageBase::FieldDef kOptionsFields[] = {
    def(MMSProvRequestOptions::kRequestId, Kind::Text, "requestId"),
    def(MMSProvRequestOptions::kUser, Kind::Object, "user"),
    def(MMSProvRequestOptions::kJobId, Kind::Int64, "jobId"),
    def(MMSProvRequestOptions::kFlags, Kind::Int64, "flags"),
};
const CNMessageBase::FieldDef kRequestFields[] = {
    def(MMSProvRequest::kOptions, Kind::Object, "options"),
    def(MMSProvRequest::kClient, Kind::Object, "client"),
    def(MMSProvRequest::kOperationType, Kind::Int64, "operationType"),
};
const CNMessageBase::FieldDef kReserveFields[] = {
    def(MMSProvReserve::kNumber1, Kind::Int64, "reserveNumber1"),
    def(MMSProvReserve::kNumber2, Kind::Int64, "reserveNumber2"),
    def(MMSProvReserve::kText, Kind::Text, "reserveText"),
};
const CNMessageBase::FieldDef kHostFields[] = {
    def(MMSProvHostInfo::kHostId, Kind::Int64, "hostId"),
    def(MMSProvHostInfo::kClient, Kind::Object, "client"),
    def(MMSProvHostInfo::kUser, Kind::Object, "user"),
    def(MMSProvHostInfo::kUserGroup, Kind::Object, "userGroup"),
    def(MMSProvHostInfo::kEnabled, Kind::Int64, "enabled"),
    def(MMSProvHostInfo::kFlags, Kind::Int64, "flags"),
    def(MMSProvHostInfo::kReserve, Kind::Object, "reserve"),
};
// Shared by MMSProvCriteriaInfo and MMSProvProtocolInfo, which both take their constants from
// MMSProvNamedFields, so an edit here changes both classes.
const CNMessageBase::FieldDef kNamedFields[] = {
    def(MMSProvNamedFields::kId, Kind::Int64, "id"),
    def(MMSProvNamedFields::kName, Kind::Text, "name"),
    def(MMSProvNamedFields::kEnabled, Kind::Int64, "enabled"),
    def(MMSProvNamedFields::kFlags, Kind::Int64, "flags"),
    def(MMSProvNamedFields::kReserve, Kind::Object, "reserve"),
};
const CNMessageBase::FieldDef kVolumeFields[] = {
    def(MMSProvArrayVolumeInfo::kVolumeId, Kind::Int64, "volumeId"),
    def(MMSProvArrayVolumeInfo::kName, Kind::Text, "volumeName"),
    def(MMSProvArrayVolumeInfo::kStoragePoolId, Kind::Int64, "storagePoolId"),
    def(MMSProvArrayVolumeInfo::kArrayNum, Kind::Int64, "arrayNum"),
    def(MMSProvArrayVolumeInfo::kEnabled, Kind::Int64, "enabled"),
    def(MMSProvArrayVolumeInfo::kFlags, Kind::Int64, "flags"),
};
const CNMessageBase::FieldDef kPoolFields[] = {
    def(MMSProvStoragePoolInfo::kStoragePoolId, Kind::Int64, "storagePoolId"),
    def(MMSProvStoragePoolInfo::kArrayNum, Kind::Int64, "arrayNum"),
    def(MMSProvStoragePoolInfo::kEnabled, Kind::Int64, "enabled"),
    def(MMSProvStoragePoolInfo::kFlags, Kind::Int64, "flags"),
    def(MMSProvStoragePoolInfo::kVolumes, Kind::ObjectList, "volumes"),
};
const CNMessageBase::FieldDef kArrayFields[] = {
    def(MMSProvArrayInfo::kArrayNum, Kind::Int64, "arrayNum"),
    def(MMSProvArrayInfo::kEnabled, Kind::Int64, "enabled"),
    def(MMSProvArrayInfo::kFlags, Kind::Int64, "flags"),
    def(MMSProvArrayInfo::kStoragePools, Kind::ObjectList, "storagePools"),
    def(MMSProvArrayInfo::kLoginName, Kind::Text, "loginName"),
    def(MMSProvArrayInfo::kLoginPassword, Kind::SecretText, "loginPassword"),
};
const CNMessageBase::FieldDef kFamilyFields[] = {
    def(MMSProvArrayFamilyInfo::kFamilyType, Kind::Int64, "familyType"),
    def(MMSProvArrayFamilyInfo::kArrays, Kind::ObjectList, "arrays"),
};
const CNMessageBase::FieldDef kMountFields[] = {
    def(MMSProvMountLUNInfo::kMountLUNId, Kind::Int64, "mountLUNId"),
    def(MMSProvMountLUNInfo::kHostId, Kind::Int64, "hostId"),
};
const CNMessageBase::FieldDef kLUNFields[] = {
    def(MMSProvLUNInfo::kLUNId, Kind::Int64, "LUNId"),
    def(MMSProvLUNInfo::kArrayVolumeId, Kind::Int64, "arrayVolumeId"),
    def(MMSProvLUNInfo::kStoragePoolId, Kind::Int64, "storagePoolId"),
    def(MMSProvLUNInfo::kArrayNum, Kind::Int64, "arrayNum"),
    def(MMSProvLUNInfo::kUser, Kind::Object, "user"),
    def(MMSProvLUNInfo::kAppId, Kind::Int64, "appId"),
    def(MMSProvLUNInfo::kEnabled, Kind::Int64, "enabled"),
    def(MMSProvLUNInfo::kFlags, Kind::Int64, "flags"),
    def(MMSProvLUNInfo::kStatus, Kind::Int64, "status"),
    def(MMSProvLUNInfo::kExpiryTime, Kind::Int64, "expiryTime"),
    def(MMSProvLUNInfo::kMounts, Kind::ObjectList, "mounts"),
};
// The associations row is declared as an ObjectList so the field has a layout, but sprovReadable
// never reads its entries.
const CNMessageBase::FieldDef kInfoFields[] = {
    def(MMSProvInfo::kRequest, Kind::Object, "request"),
    def(MMSProvInfo::kStatus, Kind::Int64, "status"),
    def(MMSProvInfo::kErrorCode, Kind::Int64, "errorCode"),
    def(MMSProvInfo::kErrorString, Kind::Text, "errorString"),
    def(MMSProvInfo::kHosts, Kind::ObjectList, "hosts"),
    def(MMSProvInfo::kCriteria, Kind::ObjectList, "criteria"),
    def(MMSProvInfo::kProtocols, Kind::ObjectList, "protocols"),
    def(MMSProvInfo::kAssociations, Kind::ObjectList, "associations"),
    def(MMSProvInfo::kArrayFamilies, Kind::ObjectList, "arrayFamilies"),
    def(MMSProvInfo::kLUNs, Kind::ObjectList, "LUNs"),
};

} // namespace

ClientEntity::ClientEntity() : CNMessageBase(18, 4, "ClientEntity", kClassNumber, kClientFields, count(kClientFields))
{ }
UserEntity::UserEntity() : CNMessageBase(18, 15, "UserEntity", kClassNumber, kUserFields, count(kUserFields)) { }
UserGroupEntity::UserGroupEntity()
    : CNMessageBase(18, 16, "UserGroupEntity", kClassNumber, kUserGroupFields, count(kUserGroupFields))
{ }
MMSProvRequestOptions::MMSProvRequestOptions()
    : CNMessageBase(107, 33, "MMSProvRequestOptions", kClassNumber, kOptionsFields, count(kOptionsFields))
{ }
MMSProvRequest::MMSProvRequest()
    : CNMessageBase(107, 37, "MMSProvRequest", kClassNumber, kRequestFields, count(kRequestFields))
{ }
MMSProvReserve::MMSProvReserve()
    : CNMessageBase(107, 11, "MMSProvReserve", kClassNumber, kReserveFields, count(kReserveFields))
{ }
MMSProvHostInfo::MMSProvHostInfo()
    : CNMessageBase(107, 19, "MMSProvHostInfo", kClassNumber, kHostFields, count(kHostFields))
{ }
// Criteria and protocols differ only in message id, name and class number; their fields come from
// the same kNamedFields table.
MMSProvCriteriaInfo::MMSProvCriteriaInfo()
    : CNMessageBase(107, 3, "MMSProvCriteriaInfo", kClassNumber, kNamedFields, count(kNamedFields))
{ }
MMSProvProtocolInfo::MMSProvProtocolInfo()
    : CNMessageBase(107, 6, "MMSProvProtocolInfo", kClassNumber, kNamedFields, count(kNamedFields))
{ }
MMSProvArrayVolumeInfo::MMSProvArrayVolumeInfo()
    : CNMessageBase(107, 7, "MMSProvArrayVolumeInfo", kClassNumber, kVolumeFields, count(kVolumeFields))
{ }
MMSProvStoragePoolInfo::MMSProvStoragePoolInfo()
    : CNMessageBase(107, 30, "MMSProvStoragePoolInfo", kClassNumber, kPoolFields, count(kPoolFields))
{ }
MMSProvArrayInfo::MMSProvArrayInfo()
    : CNMessageBase(107, 38, "MMSProvArrayInfo", kClassNumber, kArrayFields, count(kArrayFields))
{ }
MMSProvArrayFamilyInfo::MMSProvArrayFamilyInfo()
    : CNMessageBase(107, 26, "MMSProvArrayFamilyInfo", kClassNumber, kFamilyFields, count(kFamilyFields))
{ }
MMSProvMountLUNInfo::MMSProvMountLUNInfo()
    : CNMessageBase(107, 25, "MMSProvMountLUNInfo", kClassNumber, kMountFields, count(kMountFields))
{ }
MMSProvLUNInfo::MMSProvLUNInfo() : CNMessageBase(107, 24, "MMSProvLUNInfo", kClassNumber, kLUNFields, count(kLUNFields))
{ }
// The only constructor in this file that uses the header constants kGroup and kId rather than
// literal numbers.
MMSProvInfo::MMSProvInfo()
    : CNMessageBase(kGroup, kId, "MMSProvInfo", kClassNumber, kInfoFields, count(kInfoFields)) { }

// ---------------------------------------------------------------- whole-message check

namespace {

// A part of m, read when set: false (reason set) when it is not readable.
template <class Part, class M, class Check>
bool partReadable(const M& m, const SProvField& f, const char* what, std::string& reason, Check check)
{
    // A fresh Part on each call receives the field, so nothing from an earlier read carries over.
    Part part;
    bool present = false;
    // The container's class number M::kClassNumber, not the part's, is passed with the field's
    // index, id and number. Any nonzero result counts as unreadable and names the part in reason.
    if (m.readObject(f.index, f.id, M::kClassNumber, f.number, part, present) != 0) {
        reason = std::string("the ") + what + " is not readable";
        return false;
    }
    // An absent part counts as readable and skips check, so parts nested inside it are never read.
    // A present part passes only if check passes; check sets reason itself when it fails.
    return !present || check(part);
}

template <class Part, class M> bool partReadable(const M& m, const SProvField& f, const char* what, std::string& reason)
{
    // Overload for leaf parts: the always-true check makes it a pure readability test of the
    // field.
    return partReadable<Part>(m, f, what, reason, [](const Part&) { return true; });
}

// The entries of a list field of m, each read and checked: false (reason
// set) at the first that is not readable.
template <class Child, class M, class Check>
bool listReadable(const M& m, const SProvField& f, const char* what, std::string& reason, Check check)
{
    std::list<Child> children;
    // A nonzero result covers the whole list, so the reason cannot say which entry failed.
    if (m.getlistobject(f.index, f.id, M::kClassNumber, f.number, children) != 0) {
        reason = std::string("an entry of the ") + what + " list is not readable";
        return false;
    }
    // A list with no entries passes unchecked. Otherwise the loop stops at the first child whose
    // check fails, keeping the reason that check set; children after it are not checked.
    for (const Child& child : children) {
        if (!check(child))
            return false;
    }
    return true;
}

template <class Child, class M>
bool listReadable(const M& m, const SProvField& f, const char* what, std::string& reason)
{
    // Leaf overload: the entries are only read, as for volumes and mounts.
    return listReadable<Child>(m, f, what, reason, [](const Child&) { return true; });
}

} // namespace

int sprovReadable(const MMSProvInfo& message, std::string& reason)
{
    // This alias is captured by reference in every lambda, so each nested failure writes straight
    // into the caller's reason. On success nothing writes it, so it keeps whatever the caller
    // passed in.
    std::string& r = reason;
    // Lambdas are defined leaves first because later ones capture earlier ones by reference:
    // request uses options, and family uses array, which uses pool. This one checks the options'
    // user part, one level below the request.
    const auto options = [&r](const MMSProvRequestOptions& o) {
        return partReadable<UserEntity>(o, MMSProvRequestOptions::kUser, "request's user", r);
    };
    const auto request = [&](const MMSProvRequest& q) {
        return partReadable<MMSProvRequestOptions>(q, MMSProvRequest::kOptions, "request's options", r, options) &&
            partReadable<ClientEntity>(q, MMSProvRequest::kClient, "request's client", r);
    };
    // Each host's four parts are checked in this order; the first unreadable one ends the check of
    // that host and of the whole message.
    const auto host = [&r](const MMSProvHostInfo& h) {
        return partReadable<ClientEntity>(h, MMSProvHostInfo::kClient, "host's client", r) &&
            partReadable<UserEntity>(h, MMSProvHostInfo::kUser, "host's user", r) &&
            partReadable<UserGroupEntity>(h, MMSProvHostInfo::kUserGroup, "host's user group", r) &&
            partReadable<MMSProvReserve>(h, MMSProvHostInfo::kReserve, "host's reserve", r);
    };
    const auto criteria = [&r](const MMSProvCriteriaInfo& c) {
        return partReadable<MMSProvReserve>(c, MMSProvCriteriaInfo::kReserve, "criteria's reserve", r);
    };
    const auto protocol = [&r](const MMSProvProtocolInfo& p) {
        return partReadable<MMSProvReserve>(p, MMSProvProtocolInfo::kReserve, "protocol's reserve", r);
    };
    const auto pool = [&r](const MMSProvStoragePoolInfo& p) {
        return listReadable<MMSProvArrayVolumeInfo>(p, MMSProvStoragePoolInfo::kVolumes, "volume", r);
    };
    const auto array = [&](const MMSProvArrayInfo& a) {
        return listReadable<MMSProvStoragePoolInfo>(a, MMSProvArrayInfo::kStoragePools, "storage pool", r, pool);
    };
    const auto family = [&](const MMSProvArrayFamilyInfo& f) {
        return listReadable<MMSProvArrayInfo>(f, MMSProvArrayFamilyInfo::kArrays, "array", r, array);
    };
    // A LUN's mounts are read whole by the leaf overload, so their entries get no further check.
    // The user part is tried first, and a failure there skips the mounts.
    const auto lun = [&r](const MMSProvLUNInfo& l) {
        return partReadable<UserEntity>(l, MMSProvLUNInfo::kUser, "LUN's user", r) &&
            listReadable<MMSProvMountLUNInfo>(l, MMSProvLUNInfo::kMounts, "mount", r);
    };
    // The && chain fixes the order: request, hosts, criteria, protocols, array families, then
    // LUNs, and the first false stops it. For example, if the second host's user is unreadable,
    // the host lambda fails on that host with reason "the host's user is not readable".
    // listReadable then returns false, and criteria, protocols, families and LUNs are never read.
    const bool readable = partReadable<MMSProvRequest>(message, MMSProvInfo::kRequest, "request", r, request) &&
        listReadable<MMSProvHostInfo>(message, MMSProvInfo::kHosts, "host", r, host) &&
        listReadable<MMSProvCriteriaInfo>(message, MMSProvInfo::kCriteria, "criteria", r, criteria) &&
        listReadable<MMSProvProtocolInfo>(message, MMSProvInfo::kProtocols, "protocol", r, protocol) &&
        listReadable<MMSProvArrayFamilyInfo>(message, MMSProvInfo::kArrayFamilies, "array family", r, family) &&
        listReadable<MMSProvLUNInfo>(message, MMSProvInfo::kLUNs, "LUN", r, lun);
    return readable ? 0 : -1;
}

} // namespace StorageProvisioning
