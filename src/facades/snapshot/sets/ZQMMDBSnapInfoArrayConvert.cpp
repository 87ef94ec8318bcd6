// Snapshot facade: conversions between the array-side rows (snap-to-snap
// relations, arrays, storage pools, array volumes, LUNs) and their records.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Platform/SMArray.h"
#include "Db/Platform/SMArrayVolume.h"
#include "Db/Platform/SMLUN.h"
#include "Db/Platform/SMSnapToSnap.h"
#include "Db/Platform/SMStoragePool.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/ZqString.h"

#include <cstring>
#include <string>

namespace {

// A fixed text of a row, up to its terminator (never beyond the field).
template <std::size_t N> std::string fieldText(const char (&field)[N]) { return std::string(field, strnlen(field, N)); }

// The snap-to-snap texts: at most max bytes (and never more than the field
// holds with its terminator), cut on a character boundary and terminated.
template <std::size_t N> void copyCut(char (&field)[N], const std::string& text, std::size_t max)
{
    static_assert(N > 1, "a text field holds at least its terminator");
    // The size handed to zqstrcpy is max + 1 capped at the field size N, so the text is cut to max
    // bytes when the field is larger and to N - 1 bytes otherwise: a cut of 4096 into a 5000-byte
    // field passes 4097, and into a 1000-byte field passes 1000.
    zqstrcpy(field, text.c_str(), max + 1 < N ? max + 1 : N);
}

// Properties, the one heap text of the rows: the record's whole text.
int copyProperties(char*& field, const std::string& text) { return cpStr(field, text) == 0 ? 0 : MM_ERR_NO_MEMORY; }

// Fields every storage row and record share, in both directions.
template <class Record, class Row> void readState(Record& record, const Row& row)
{
    record.setSoftState(row.SoftState);
    record.setIsEnabled(row.IsEnabled);
    record.setIsActive(row.IsActive);
    record.setBrokenCode(row.BrokenCode);
    record.setReasonCode(row.ReasonCode);
    record.setFlags(row.Flags);
}

// Reads the fields that follow the type-specific ones in every storage row. A null Properties
// pointer in the row leaves the record's properties as they were instead of clearing them, so a
// reused record can keep an earlier row's text.
template <class Record, class Row> void readTail(Record& record, const Row& row)
{
    if (row.Properties != nullptr)
        record.setProperties(row.Properties);
    record.setOrigCCId(row.OrigCCId);
    // GUID and ReservedFieldStr go through fieldText, so an unterminated field yields at most its
    // full size and no read past it.
    record.setGUID(fieldText(row.GUID));
    record.setReservedField1(row.ReservedField1);
    record.setReservedField2(row.ReservedField2);
    record.setReservedField3(row.ReservedField3);
    record.setReservedField4(row.ReservedField4);
    record.setReservedFieldStr(fieldText(row.ReservedFieldStr));
}

// Mirror of readState, field for field. It has no failure path.
template <class Row, class Record> void writeState(Row& row, const Record& record)
{
    row.SoftState = record.getSoftState();
    row.IsEnabled = record.getIsEnabled();
    row.IsActive = record.getIsActive();
    row.BrokenCode = record.getBrokenCode();
    row.ReasonCode = record.getReasonCode();
    row.Flags = record.getFlags();
}

// Writes the shared tail and returns nonzero only when the Properties text cannot be allocated.
// Properties is copied last, so on that failure every other field of the row is already written.
template <class Row, class Record> int writeTail(Row& row, const Record& record)
{
    row.OrigCCId = record.getOrigCCId();
    zqstrcpy(row.GUID, record.getGUID().c_str());
    row.ReservedField1 = record.getReservedField1();
    row.ReservedField2 = record.getReservedField2();
    row.ReservedField3 = record.getReservedField3();
    row.ReservedField4 = record.getReservedField4();
    zqstrcpy(row.ReservedFieldStr, record.getReservedFieldStr().c_str());
    // cpStr frees the row's old Properties buffer first. An empty record text therefore leaves a
    // null pointer in the row, and so does a failed allocation.
    return copyProperties(row.Properties, record.getProperties());
}

// The Properties text of a row could not be copied (no memory left): 105
// in the facade with a text naming the row, the out-of-memory event and an
// error line; 105.
int propertiesNotCopied(ZQMMDBSnapInfo& facade, const char* table)
{
    // The facade's debug object, reached through ZQSnapInfoAccess. It is used both for the
    // critical event and for the error line.
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
    const std::string detail = std::string("the Properties text of the ") + table + " row could not be copied";
    // zqSetCode fills facade.m_errorString before the Error call reads it, so the log line carries
    // the detail naming the table.
    zqSetCode(facade, MM_ERR_NO_MEMORY, false, detail.c_str());
    debug.Error("ZQMMDBSnapInfo::copyXDRInfoToDB", "%s", facade.m_errorString);
    return MM_ERR_NO_MEMORY;
}

} // namespace

// The record's ReserveField1, ReserveField3 and ReserveField4 are set to 0 whatever the row holds.
// Only ReserveField2 and ReserveFieldStr are taken from the row.
void ZQMMDBSnapInfo::copyDBToXDRInfo(SMSnapToSnapInfo& record, const SMSnapToSnap_t& row)
{
    record.setSnapToSnapId(row.SnapToSnapId);
    record.setSrcCtrlHostId(row.SrcCtrlHostId);
    record.setSrcPath(fieldText(row.SrcPath));
    record.setTgtCtrlHostId(row.TgtCtrlHostId);
    record.setTgtPath(fieldText(row.TgtPath));
    record.setCopyId(row.CopyId);
    record.setCopyType(row.CopyType);
    record.setReserveField1(0);
    record.setReserveField2(row.ReserveField2);
    record.setReserveField3(0);
    record.setReserveField4(0);
    record.setReserveFieldStr(fieldText(row.ReserveFieldStr));
}

// Has no heap text and no failure path, so it always returns 0. ReserveField1 of the row is not
// written here.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMSnapToSnap_t& row, SMSnapToSnapInfo& record)
{
    row.SnapToSnapId = record.getSnapToSnapId();
    row.SrcCtrlHostId = record.getSrcCtrlHostId();
    // Both paths are cut at 4096 bytes and the reserve text at 1020, each also bounded by its
    // field's size through copyCut.
    copyCut(row.SrcPath, record.getSrcPath(), 4096);
    row.TgtCtrlHostId = record.getTgtCtrlHostId();
    copyCut(row.TgtPath, record.getTgtPath(), 4096);
    row.CopyId = record.getCopyId();
    row.CopyType = record.getCopyType();
    row.ReserveField2 = record.getReserveField2();
    copyCut(row.ReserveFieldStr, record.getReserveFieldStr(), 1020);
    return 0;
}

// Array row to record: identity and name, the shared state, sizes in MB, the login and product
// texts, then the shared tail with Properties.
void ZQMMDBSnapInfo::copyDBToXDRInfo(SMArrayInfo& record, const SMArray_t& row)
{
    record.setId(row.Id);
    record.setClientId(row.ClientId);
    record.setArrayName(fieldText(row.ArrayName));
    readState(record, row);
    record.setTotalSpaceMB(row.TotalSpaceMB);
    record.setFreeSpaceMB(row.FreeSpaceMB);
    record.setLoginName(fieldText(row.LoginName));
    record.setLoginPassword(fieldText(row.LoginPassword));
    record.setUniqueId(fieldText(row.UniqueId));
    record.setSerialNumber(fieldText(row.SerialNumber));
    record.setProductOSVersion(fieldText(row.ProductOSVersion));
    record.setProductFirmwareVersion(fieldText(row.ProductFirmwareVersion));
    record.setProductModel(fieldText(row.ProductModel));
    record.setAdminConsole(fieldText(row.AdminConsole));
    readTail(record, row);
}

// Returns 0, or MM_ERR_NO_MEMORY through propertiesNotCopied when only the Properties copy failed.
// All the other fields are written in either case.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMArray_t& row, const SMArrayInfo& record)
{
    row.Id = record.getId();
    row.ClientId = record.getClientId();
    zqstrcpy(row.ArrayName, record.getArrayName().c_str());
    writeState(row, record);
    row.TotalSpaceMB = record.getTotalSpaceMB();
    row.FreeSpaceMB = record.getFreeSpaceMB();
    zqstrcpy(row.LoginName, record.getLoginName().c_str());
    zqstrcpy(row.LoginPassword, record.getLoginPassword());
    zqstrcpy(row.UniqueId, record.getUniqueId().c_str());
    zqstrcpy(row.SerialNumber, record.getSerialNumber().c_str());
    zqstrcpy(row.ProductOSVersion, record.getProductOSVersion().c_str());
    zqstrcpy(row.ProductFirmwareVersion, record.getProductFirmwareVersion().c_str());
    zqstrcpy(row.ProductModel, record.getProductModel().c_str());
    zqstrcpy(row.AdminConsole, record.getAdminConsole().c_str());
    return writeTail(row, record) == 0 ? 0 : propertiesNotCopied(*this, "SMArray");
}

// Storage pools add a used size next to total and free, all in MB, plus a numeric Type.
void ZQMMDBSnapInfo::copyDBToXDRInfo(SMStoragePoolInfo& record, const SMStoragePool_t& row)
{
    record.setId(row.Id);
    record.setClientId(row.ClientId);
    readState(record, row);
    record.setTotalSpaceMB(row.TotalSpaceMB);
    record.setUsedSpaceMB(row.UsedSpaceMB);
    record.setFreeSpaceMB(row.FreeSpaceMB);
    record.setType(row.Type);
    record.setName(fieldText(row.Name));
    record.setUniqueId(fieldText(row.UniqueId));
    readTail(record, row);
}

// Same result rule as the array write: 0, or the Properties failure reported under the name
// "SMStoragePool".
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMStoragePool_t& row, const SMStoragePoolInfo& record)
{
    row.Id = record.getId();
    row.ClientId = record.getClientId();
    writeState(row, record);
    row.TotalSpaceMB = record.getTotalSpaceMB();
    row.UsedSpaceMB = record.getUsedSpaceMB();
    row.FreeSpaceMB = record.getFreeSpaceMB();
    row.Type = record.getType();
    zqstrcpy(row.Name, record.getName().c_str());
    zqstrcpy(row.UniqueId, record.getUniqueId().c_str());
    return writeTail(row, record) == 0 ? 0 : propertiesNotCopied(*this, "SMStoragePool");
}

// Array volumes carry the id of their storage pool, which the write side sets back unchanged.
void ZQMMDBSnapInfo::copyDBToXDRInfo(SMArrayVolumeInfo& record, const SMArrayVolume_t& row)
{
    record.setId(row.Id);
    record.setClientId(row.ClientId);
    record.setStoragePoolId(row.StoragePoolId);
    readState(record, row);
    record.setTotalSpaceMB(row.TotalSpaceMB);
    record.setUsedSpaceMB(row.UsedSpaceMB);
    record.setFreeSpaceMB(row.FreeSpaceMB);
    record.setName(fieldText(row.Name));
    record.setPath(fieldText(row.Path));
    record.setUniqueId(fieldText(row.UniqueId));
    readTail(record, row);
}

// Returns 0, or the Properties failure reported under the name "SMArrayVolume".
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMArrayVolume_t& row, const SMArrayVolumeInfo& record)
{
    row.Id = record.getId();
    row.ClientId = record.getClientId();
    row.StoragePoolId = record.getStoragePoolId();
    writeState(row, record);
    row.TotalSpaceMB = record.getTotalSpaceMB();
    row.UsedSpaceMB = record.getUsedSpaceMB();
    row.FreeSpaceMB = record.getFreeSpaceMB();
    zqstrcpy(row.Name, record.getName().c_str());
    zqstrcpy(row.Path, record.getPath().c_str());
    zqstrcpy(row.UniqueId, record.getUniqueId().c_str());
    return writeTail(row, record) == 0 ? 0 : propertiesNotCopied(*this, "SMArrayVolume");
}

// LUN sizes are in bytes, not MB, and the parent link is the array volume id rather than a client
// id.
void ZQMMDBSnapInfo::copyDBToXDRInfo(SMLUNInfo& record, const SMLUN_t& row)
{
    record.setId(row.Id);
    record.setArrayVolumeId(row.ArrayVolumeId);
    readState(record, row);
    record.setTotalSpaceBytes(row.TotalSpaceBytes);
    record.setUsedSpaceBytes(row.UsedSpaceBytes);
    record.setFreeSpaceBytes(row.FreeSpaceBytes);
    record.setName(fieldText(row.Name));
    record.setType(row.Type);
    record.setPath(fieldText(row.Path));
    record.setDescription(fieldText(row.Description));
    record.setUniqueId(fieldText(row.UniqueId));
    readTail(record, row);
}

// Returns 0, or the Properties failure reported under the name "SMLUN".
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMLUN_t& row, const SMLUNInfo& record)
{
    row.Id = record.getId();
    row.ArrayVolumeId = record.getArrayVolumeId();
    writeState(row, record);
    row.TotalSpaceBytes = record.getTotalSpaceBytes();
    row.UsedSpaceBytes = record.getUsedSpaceBytes();
    row.FreeSpaceBytes = record.getFreeSpaceBytes();
    zqstrcpy(row.Name, record.getName().c_str());
    row.Type = record.getType();
    zqstrcpy(row.Path, record.getPath().c_str());
    zqstrcpy(row.Description, record.getDescription().c_str());
    zqstrcpy(row.UniqueId, record.getUniqueId().c_str());
    return writeTail(row, record) == 0 ? 0 : propertiesNotCopied(*this, "SMLUN");
}
