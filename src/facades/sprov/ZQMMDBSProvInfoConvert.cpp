// Provisioning rows to messages and back, field by field. Numbers of a row
// are 32 bits: they widen with their sign into a message, and a message's
// number goes into a row as its low 32 bits.
#include "facades/ZQMMDBSProvInfo.h"

#include "Db/Platform/SProvArray.h"
#include "Db/Platform/SProvArrayVolume.h"
#include "Db/Platform/SProvCriteria.h"
#include "Db/Platform/SProvHost.h"
#include "Db/Platform/SProvLUN.h"
#include "Db/Platform/SProvProtocol.h"
#include "Db/Platform/SProvStoragePool.h"
#include "sys/ZqString.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace StorageProvisioning;

namespace {

std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// A text into a fixed field, cut on a UTF-8 boundary.
template <std::size_t N> void cutCopy(char (&field)[N], const std::string& text)
{
    zqstrncpy(field, text.data(), zqUtf8Cut(text.data(), text.size(), N - 1), N);
}

MMSProvReserve reserveOf(int number1, int number2, const char* text)
{
    MMSProvReserve reserve;
    sprovSetInt(reserve, MMSProvReserve::kNumber1, number1);
    sprovSetInt(reserve, MMSProvReserve::kNumber2, number2);
    sprovSetText(reserve, MMSProvReserve::kText, text);
    return reserve;
}

template <class Info, class Row> void copyNamed(Info& info, const Row& row)
{
    sprovSetInt(info, Info::kId, row.Id);
    sprovSetText(info, Info::kName, row.Name);
    sprovSetInt(info, Info::kEnabled, row.Enabled);
    sprovSetInt(info, Info::kFlags, row.Flags);
    sprovSetPart(info, Info::kReserve, reserveOf(row.ReserveNumber1, row.ReserveNumber2, row.ReserveText));
}

} // namespace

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

void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvCriteriaInfo& info, const SProvCriteria_t& row) { copyNamed(info, row); }

void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvProtocolInfo& info, const SProvProtocol_t& row) { copyNamed(info, row); }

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

void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvArrayVolumeInfo& info, const SProvArrayVolume_t& row)
{
    sprovSetInt(info, MMSProvArrayVolumeInfo::kVolumeId, row.VolumeId);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kStoragePoolId, row.StoragePoolId);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kArrayNum, row.ArrayNum);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvArrayVolumeInfo::kFlags, row.Flags);
}

void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvStoragePoolInfo& info, const SProvStoragePool_t& row)
{
    sprovSetInt(info, MMSProvStoragePoolInfo::kStoragePoolId, row.PoolId);
    sprovSetInt(info, MMSProvStoragePoolInfo::kArrayNum, row.ArrayNum);
    sprovSetInt(info, MMSProvStoragePoolInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvStoragePoolInfo::kFlags, row.Flags);
}

void ZQMMDBSProvInfo::copyDBToXDRInfo(MMSProvArrayInfo& info, const SProvArray_t& row)
{
    sprovSetInt(info, MMSProvArrayInfo::kArrayNum, row.ArrayNum);
    sprovSetInt(info, MMSProvArrayInfo::kEnabled, row.Enabled);
    sprovSetInt(info, MMSProvArrayInfo::kFlags, row.Flags);
}

int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvHost_t& row, MMSProvHostInfo info)
{
    row.HostId = low32(sprovInt(info, MMSProvHostInfo::kHostId));
    row.ClientId = low32(sprovEntityId<ClientEntity>(info, MMSProvHostInfo::kClient));
    row.UserId = low32(sprovEntityId<UserEntity>(info, MMSProvHostInfo::kUser));
    row.UserGroupId = low32(sprovEntityId<UserGroupEntity>(info, MMSProvHostInfo::kUserGroup));
    row.Enabled = low32(sprovInt(info, MMSProvHostInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvHostInfo::kFlags));
    const MMSProvReserve reserve = sprovPart<MMSProvReserve>(info, MMSProvHostInfo::kReserve);
    row.ReserveNumber1 = low32(sprovInt(reserve, MMSProvReserve::kNumber1));
    row.ReserveNumber2 = low32(sprovInt(reserve, MMSProvReserve::kNumber2));
    cutCopy(row.ReserveText, sprovText(reserve, MMSProvReserve::kText));
    return 0;
}

int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvLUN_t& row, MMSProvLUNInfo info)
{
    row.LUNId = low32(sprovInt(info, MMSProvLUNInfo::kLUNId));
    row.ArrayVolumeId = low32(sprovInt(info, MMSProvLUNInfo::kArrayVolumeId));
    row.StoragePoolId = low32(sprovInt(info, MMSProvLUNInfo::kStoragePoolId));
    row.ArrayNum = low32(sprovInt(info, MMSProvLUNInfo::kArrayNum));
    row.AppId = low32(sprovInt(info, MMSProvLUNInfo::kAppId));
    row.UserId = low32(sprovEntityId<UserEntity>(info, MMSProvLUNInfo::kUser));
    row.Enabled = low32(sprovInt(info, MMSProvLUNInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvLUNInfo::kFlags));
    row.RetryCount = 0;
    row.LastError = 0;
    return 0;
}

int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvArrayVolume_t& row, MMSProvArrayVolumeInfo info)
{
    row.VolumeId = low32(sprovInt(info, MMSProvArrayVolumeInfo::kVolumeId));
    row.StoragePoolId = low32(sprovInt(info, MMSProvArrayVolumeInfo::kStoragePoolId));
    row.ArrayNum = low32(sprovInt(info, MMSProvArrayVolumeInfo::kArrayNum));
    row.Enabled = low32(sprovInt(info, MMSProvArrayVolumeInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvArrayVolumeInfo::kFlags));
    cutCopy(row.Name, sprovText(info, MMSProvArrayVolumeInfo::kName));
    return 0;
}

int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvStoragePool_t& row, MMSProvStoragePoolInfo info)
{
    row.PoolId = low32(sprovInt(info, MMSProvStoragePoolInfo::kStoragePoolId));
    row.ArrayNum = low32(sprovInt(info, MMSProvStoragePoolInfo::kArrayNum));
    row.Enabled = low32(sprovInt(info, MMSProvStoragePoolInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvStoragePoolInfo::kFlags));
    return 0;
}

int ZQMMDBSProvInfo::copyXDRInfoToDB(SProvArray_t& row, MMSProvArrayInfo info)
{
    row.ArrayNum = low32(sprovInt(info, MMSProvArrayInfo::kArrayNum));
    row.Enabled = low32(sprovInt(info, MMSProvArrayInfo::kEnabled));
    row.Flags = low32(sprovInt(info, MMSProvArrayInfo::kFlags));
    return 0;
}
