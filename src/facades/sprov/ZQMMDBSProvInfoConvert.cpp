// Provisioning rows to messages and back, field by field. Numbers of a row
// are 32 bits: they widen with their sign into a message. A message's id
// that does not fit its 32-bit column is refused (103, the row untouched);
// its other numbers (states, flags, reserve numbers) go into a row as their
// low 32 bits.
#include "facades/ZQMMDBSProvInfo.h"

#include "Db/Platform/SProvArray.h"
#include "Db/Platform/SProvArrayVolume.h"
#include "Db/Platform/SProvCriteria.h"
#include "Db/Platform/SProvHost.h"
#include "Db/Platform/SProvLUN.h"
#include "Db/Platform/SProvProtocol.h"
#include "Db/Platform/SProvStoragePool.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"

#include "ZQMMDBSProvInfoReadable.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace StorageProvisioning;

namespace {

// Keeps the low 32 bits of value as a signed number: 4294967301 (2^32 + 5) gives 5, 4294967295
// gives -1, and -1 stays -1. States, flags and reserve numbers go through here and are never
// refused for width.
std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// A text into a fixed field, cut on a UTF-8 boundary.
template <std::size_t N> void cutCopy(char (&field)[N], const std::string& text)
{
    // zqUtf8Cut gets the text's bytes and a limit of N - 1, one less than the field's size. The
    // length it returns is what zqstrncpy copies into the N-byte field, so a text too long for the
    // field is shortened, never refused.
    zqstrncpy(field, text.data(), zqUtf8Cut(text.data(), text.size(), N - 1), N);
}

// Builds the reserve part that host, criteria and protocol messages carry, from a row's two
// reserve numbers and its reserve text.
MMSProvReserve reserveOf(int number1, int number2, const char* text)
{
    MMSProvReserve reserve;
    sprovSetInt(reserve, MMSProvReserve::kNumber1, number1);
    sprovSetInt(reserve, MMSProvReserve::kNumber2, number2);
    sprovSetText(reserve, MMSProvReserve::kText, text);
    return reserve;
}

// Copies the fields that criteria and protocol rows and messages share under one naming: id, name,
// enabled, flags and reserve. It fits any Info with kId, kName, kEnabled, kFlags and kReserve, and
// any Row with Id, Name, Enabled, Flags and the three reserve fields.
template <class Info, class Row> void copyNamed(Info& info, const Row& row)
{
    sprovSetInt(info, Info::kId, row.Id);
    sprovSetText(info, Info::kName, row.Name);
    sprovSetInt(info, Info::kEnabled, row.Enabled);
    sprovSetInt(info, Info::kFlags, row.Flags);
    sprovSetPart(info, Info::kReserve, reserveOf(row.ReserveNumber1, row.ReserveNumber2, row.ReserveText));
}

} // namespace

// A host row has no name. Its client, user and user group ids go in as entity ids, next to the
// host id, the states and the reserve.
void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvHostInfo& info, const SProvHost_t& row)
{
    sprovSetInt(info, MMSProvHostInfo::kHostId, row.HostId);
    sprovSetEntityId<ClientEntity>(info, MMSProvHostInfo::kClient, row.ClientId);
    sprovSetEntityId<UserEntity>(info, MMSProvHostInfo::kUser, row.UserId);
    sprovSetEntityId<UserGroupEntity>(info, MMSProvHostInfo::kUserGroup, row.UserGroupId);
    sprovSetInt(info, MMSProvHostInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvHostInfo::kFlags, row.Flags);
    sprovSetPart(info, MMSProvHostInfo::kReserve, reserveOf(row.ReserveNumber1, row.ReserveNumber2, row.ReserveText));
}

// Criteria and protocol rows differ only in type, so both go through copyNamed.
void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvCriteriaInfo& info, const SProvCriteria_t& row) { copyNamed(info, row); }

void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvProtocolInfo& info, const SProvProtocol_t& row) { copyNamed(info, row); }

// The row's RetryCount and LastError are not copied, and no reserve part is set.
void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvLUNInfo& info, const SProvLUN_t& row)
{
    sprovSetInt(info, MMSProvLUNInfo::kLUNId, row.LUNId);
    sprovSetInt(info, MMSProvLUNInfo::kArrayVolumeId, row.ArrayVolumeId);
    sprovSetInt(info, MMSProvLUNInfo::kStoragePoolId, row.StoragePoolId);
    sprovSetInt(info, MMSProvLUNInfo::kArrayNum, row.ArrayNum);
    sprovSetInt(info, MMSProvLUNInfo::kAppId, row.AppId);
    sprovSetEntityId<UserEntity>(info, MMSProvLUNInfo::kUser, row.UserId);
    sprovSetInt(info, MMSProvLUNInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvLUNInfo::kFlags, row.Flags);
}

// Only the ids, the array number, enabled and flags are set in the message.
void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvArrayVolumeInfo& info, const SProvArrayVolume_t& row)
{
    sprovSetInt(info, MMSProvArrayVolumeInfo::kVolumeId, row.VolumeId);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kStoragePoolId, row.StoragePoolId);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kArrayNum, row.ArrayNum);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kFlags, row.Flags);
}

// The row's PoolId fills the message's kStoragePoolId field.
void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvStoragePoolInfo& info, const SProvStoragePool_t& row)
{
    sprovSetInt(info, MMSProvStoragePoolInfo::kStoragePoolId, row.PoolId);
    sprovSetInt(info, MMSProvStoragePoolInfo::kArrayNum, row.ArrayNum);
    sprovSetInt(info, MMSProvStoragePoolInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvStoragePoolInfo::kFlags, row.Flags);
}

// An array is keyed by its array number alone.
void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvArrayInfo& info, const SProvArray_t& row)
{
    sprovSetInt(info, MMSProvArrayInfo::kArrayNum, row.ArrayNum);
    sprovSetInt(info, MMSProvArrayInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvArrayInfo::kFlags, row.Flags);
}

// The message comes by value. Every check runs before any field of row is written, so a refused
// message leaves row as it was and returns m_errorCode as the refusing check left it. A return of
// 0 means every field was written.
int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvHost_t& row, MMSProvHostInfo info)
{
    // Checks stop at the first refusal. An unreadable message is refused before its ids are looked
    // at; after that come the host, client, user and user group ids in that order, each passed
    // with its own name.
    if (zqsprov::refuseUnreadable(*this, m_debug, nullptr, info) ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvHostInfo::kHostId), "host id") ||
        zqRefuseWideId(*this, sprovEntityId<ClientEntity>(info, MMSProvHostInfo::kClient), "client id") ||
        zqRefuseWideId(*this, sprovEntityId<UserEntity>(info, MMSProvHostInfo::kUser), "user id") ||
        zqRefuseWideId(*this, sprovEntityId<UserGroupEntity>(info, MMSProvHostInfo::kUserGroup), "user group id"))
        return m_errorCode;
    // Each id here passed zqRefuseWideId, so the cast to 32 bits keeps its value. The states,
    // flags and reserve numbers below were not checked and go through low32.
    row.HostId = static_cast<std::int32_t>(sprovInt(info, MMSProvHostInfo::kHostId));
    row.ClientId = static_cast<std::int32_t>(sprovEntityId<ClientEntity>(info, MMSProvHostInfo::kClient));
    row.UserId = static_cast<std::int32_t>(sprovEntityId<UserEntity>(info, MMSProvHostInfo::kUser));
    row.UserGroupId = static_cast<std::int32_t>(sprovEntityId<UserGroupEntity>(info, MMSProvHostInfo::kUserGroup));
    row.Enabled = low32(sprovInt(info, MMSProvHostInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvHostInfo::kFlags));
    // The reserve part is read once, and its two numbers and its text are taken from that copy.
    const MMSProvReserve reserve = sprovPart<MMSProvReserve>(info, MMSProvHostInfo::kReserve);
    row.ReserveNumber1 = low32(sprovInt(reserve, MMSProvReserve::kNumber1));
    row.ReserveNumber2 = low32(sprovInt(reserve, MMSProvReserve::kNumber2));
    // A reserve text longer than the row's field is cut by cutCopy, not refused.
    cutCopy(row.ReserveText, sprovText(reserve, MMSProvReserve::kText));
    return 0;
}

// After the readability check, six ids are checked, in the same order they are written below.
int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvLUN_t& row, MMSProvLUNInfo info)
{
    if (zqsprov::refuseUnreadable(*this, m_debug, nullptr, info) ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvLUNInfo::kLUNId), "LUN id") ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvLUNInfo::kArrayVolumeId), "array volume id") ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvLUNInfo::kStoragePoolId), "storage pool id") ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvLUNInfo::kArrayNum), "array number") ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvLUNInfo::kAppId), "application id") ||
        zqRefuseWideId(*this, sprovEntityId<UserEntity>(info, MMSProvLUNInfo::kUser), "user id"))
        return m_errorCode;
    row.LUNId = static_cast<std::int32_t>(sprovInt(info, MMSProvLUNInfo::kLUNId));
    row.ArrayVolumeId = static_cast<std::int32_t>(sprovInt(info, MMSProvLUNInfo::kArrayVolumeId));
    row.StoragePoolId = static_cast<std::int32_t>(sprovInt(info, MMSProvLUNInfo::kStoragePoolId));
    row.ArrayNum = static_cast<std::int32_t>(sprovInt(info, MMSProvLUNInfo::kArrayNum));
    row.AppId = static_cast<std::int32_t>(sprovInt(info, MMSProvLUNInfo::kAppId));
    row.UserId = static_cast<std::int32_t>(sprovEntityId<UserEntity>(info, MMSProvLUNInfo::kUser));
    row.Enabled = low32(sprovInt(info, MMSProvLUNInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvLUNInfo::kFlags));
    // The message carries no retry count or last error. Each conversion therefore starts the row's
    // RetryCount and LastError at 0, whatever the row held.
    row.RetryCount = 0;
    row.LastError = 0;
    return 0;
}

// Only the three ids are checked here, with no readability check before them. The name comes from
// the message and is cut to fit the row's Name field.
int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvArrayVolume_t& row, MMSProvArrayVolumeInfo info)
{
    if (zqRefuseWideId(*this, sprovInt(info, MMSProvArrayVolumeInfo::kVolumeId), "array volume id") ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvArrayVolumeInfo::kStoragePoolId), "storage pool id") ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvArrayVolumeInfo::kArrayNum), "array number"))
        return m_errorCode;
    row.VolumeId = static_cast<std::int32_t>(sprovInt(info, MMSProvArrayVolumeInfo::kVolumeId));
    row.StoragePoolId = static_cast<std::int32_t>(sprovInt(info, MMSProvArrayVolumeInfo::kStoragePoolId));
    row.ArrayNum = static_cast<std::int32_t>(sprovInt(info, MMSProvArrayVolumeInfo::kArrayNum));
    row.Enabled = low32(sprovInt(info, MMSProvArrayVolumeInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvArrayVolumeInfo::kFlags));
    cutCopy(row.Name, sprovText(info, MMSProvArrayVolumeInfo::kName));
    return 0;
}

// Checks the pool id, then the array number. The message's kStoragePoolId lands in the row's
// PoolId.
int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvStoragePool_t& row, MMSProvStoragePoolInfo info)
{
    if (zqRefuseWideId(*this, sprovInt(info, MMSProvStoragePoolInfo::kStoragePoolId), "storage pool id") ||
        zqRefuseWideId(*this, sprovInt(info, MMSProvStoragePoolInfo::kArrayNum), "array number"))
        return m_errorCode;
    row.PoolId = static_cast<std::int32_t>(sprovInt(info, MMSProvStoragePoolInfo::kStoragePoolId));
    row.ArrayNum = static_cast<std::int32_t>(sprovInt(info, MMSProvStoragePoolInfo::kArrayNum));
    row.Enabled = low32(sprovInt(info, MMSProvStoragePoolInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvStoragePoolInfo::kFlags));
    return 0;
}

// One check, on the array number; enabled and flags follow through low32.
int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvArray_t& row, MMSProvArrayInfo info)
{
    if (zqRefuseWideId(*this, sprovInt(info, MMSProvArrayInfo::kArrayNum), "array number"))
        return m_errorCode;
    row.ArrayNum = static_cast<std::int32_t>(sprovInt(info, MMSProvArrayInfo::kArrayNum));
    row.Enabled = low32(sprovInt(info, MMSProvArrayInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvArrayInfo::kFlags));
    return 0;
}
