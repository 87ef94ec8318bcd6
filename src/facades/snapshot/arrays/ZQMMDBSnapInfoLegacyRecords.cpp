// Snapshot facade: the release-8.0 snapshot records (snapshots of the older
// snapshot table, their control hosts, engines and snap reservations), their
// conversions to and from rows, the completion of a snapshot record with its
// control host and engine, and the releases of their responses.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Platform/SMControlHost.h"
#include "Db/Platform/SMSnapResource.h"
#include "Db/Tbl/SMSnapShotEngine.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/arrays/ZQMMDBSnapInfoLegacyRecords.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/arrays/SMSnapShotDB.h"
#include "tables/snapshot/sets/SMControlHostDB.h"

#include <cstring>
#include <new>
#include <string>

// ---------------------------------------------------------------- records

REL80_MM_SMControlHostInfo::REL80_MM_SMControlHostInfo() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// The password is wiped before the record's memory goes.
REL80_MM_SMControlHostInfo::~REL80_MM_SMControlHostInfo() { zqWipe(SMHostPassword, sizeof SMHostPassword); }

// Wipes the password, then zeroes every byte of the record.
void REL80_MM_SMControlHostInfo::clear()
{
    zqWipe(SMHostPassword, sizeof SMHostPassword);
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// Zeroing every byte leaves metaData null, so the destructor's delete[] is harmless on a record
// that never got a text.
MM_SMSnapShotInfo::MM_SMSnapShotInfo() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

MM_SMSnapShotInfo::~MM_SMSnapShotInfo() { delete[] metaData; }

// metaData must be freed before the memset, which would otherwise lose the pointer.
// controlHost.clear() wipes the host password before the whole record is zeroed again.
void MM_SMSnapShotInfo::clear()
{
    delete[] metaData;
    controlHost.clear();
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

namespace {

const char kFillTag[] = "ZQMMDBSnapInfo::fillSnapShotInfoXDR";
// Set when the engine row of a snapshot cannot be read or does not exist.
constexpr int kErrEngineRead = 261;

// Copies at most capacity-1 bytes of src into dst (cut on a UTF-8
// boundary), zeroes the rest of those bytes and terminates dst there; dst
// holds at least capacity bytes, and its bytes beyond stay as they were.
void copyText(char* dst, const char* src, std::size_t capacity)
{
    // zqUtf8Cut gives a length of at most capacity-1 that does not split a UTF-8 character; for
    // capacity 8 and "abcdefghij" at most 7 bytes are copied.
    const std::size_t length = zqUtf8Cut(src, std::strlen(src), capacity - 1);
    std::memcpy(dst, src, length);
    // Zeroes bytes length through capacity-1, so the terminator always lands within the first
    // capacity bytes.
    std::memset(dst + length, 0, capacity - length);
}

// Record text (the smaller field) from a row text, and back.
template <std::size_t N, std::size_t M> void toRecord(char (&record)[N], const char (&row)[M])
{
    // With the record the smaller field, a row text longer than the record is cut to N-1 bytes.
    static_assert(N <= M, "record texts are the smaller");
    copyText(record, row, N);
}

template <std::size_t M, std::size_t N> void toRow(char (&row)[M], const char (&record)[N])
{
    // The capacity is the record's size N, so only the first N bytes of the row field are
    // rewritten; later bytes keep their old contents behind the terminator.
    static_assert(N <= M, "record texts are the smaller");
    copyText(row, record, N);
}

// The heap text of a source when present and not empty: a fresh copy
// replaces the destination's; otherwise the destination keeps its own.
void copyHeapText(char*& dst, const char* src)
{
    // A null or empty source leaves the destination's text, so an empty row text never clears a
    // record's metaData.
    if (src == nullptr || src[0] == '\0')
        return;
    const std::size_t size = std::strlen(src) + 1;
    // With no memory the destination keeps its old text; heapTextCopied later notices the
    // mismatch.
    char* copy = new (std::nothrow) char[size];
    if (copy == nullptr)
        return;
    std::memcpy(copy, src, size);
    // The old text is freed only once the new copy exists, so a failed allocation loses nothing.
    delete[] dst;
    dst = copy;
}

// The two directions of a copy between a record and its row, given a field
// of each in turn (record first): numbers assigned, texts cut to the
// record's (smaller) field, the heap text copied when there is one.
struct RowToRecord {
    // Numeric fields are assigned. The char-array and char* overloads below are more specialised
    // and win for texts.
    template <class R, class W> void operator()(R& record, const W& row) const { record = row; }
    template <std::size_t N, std::size_t M> void operator()(char (&record)[N], const char (&row)[M]) const
    {
        toRecord(record, row);
    }
    // Matches the heap text (metaData); the row is const here, so its pointer arrives as char*
    // const.
    void operator()(char*& record, char* const& row) const { copyHeapText(record, row); }
};

struct RecordToRow {
    // The same three cases in the other direction, with the record as source.
    template <class R, class W> void operator()(const R& record, W& row) const { row = record; }
    template <std::size_t N, std::size_t M> void operator()(const char (&record)[N], char (&row)[M]) const
    {
        toRow(row, record);
    }
    void operator()(char* const& record, char*& row) const { copyHeapText(row, record); }
};

// The fields a snapshot record and a row of either snapshot table share,
// each pair handed to copy(recordField, rowField).
template <class Record, class Row, class Copy> void eachSnapShotField(Record& record, Row& row, const Copy& copy)
{
    // Each pair goes to copy with the record's field first, whichever way the copy runs.
    copy(record.snapShotId, row.SnapShotId);
    copy(record.snapShotName, row.SnapShotName);
    copy(record.snapShotEngine, row.SnapShotEngineId);
    copy(record.srcClientId, row.SrcClientId);
    copy(record.srcMountPath, row.SrcMountPath);
    copy(record.srcDevice, row.SrcDevice);
    copy(record.snapShotType, row.SnapShotType);
    copy(record.snapShotStatus, row.SnapShotStatus);
    copy(record.tgtMountPath, row.TgtMountPath);
    copy(record.tgtDevice, row.TgtDevice);
    copy(record.controlHostId, row.ControlHostId);
    copy(record.mountHostName, row.MountHostName);
    copy(record.mountHostId, row.MountHostId);
    copy(record.mountStatus, row.MountStatus);
    copy(record.copyId, row.CopyId);
    copy(record.snapShotGUID, row.SnapShotGUID);
    copy(record.jobId, row.JobId);
    copy(record.snapShotFlags, row.SnapShotFlags);
    copy(record.archFileId, row.ArchFileId);
    copy(record.kelVaneId, row.KelVaneId);
    copy(record.appTypeId, row.AppTypeId);
    copy(record.snapShotLabel, row.SnapShotLabel);
    copy(record.reserveField1, row.ReserveField1);
    copy(record.reserveField2, row.ReserveField2);
    copy(record.reserveField3, row.ReserveField3);
    copy(record.reserveField4, row.ReserveField4);
    copy(record.reserveField5, row.ReserveField5);
    copy(record.reserveFieldStr1, row.ReserveFieldStr1);
    copy(record.metaData, row.MetaData);
    copy(record.reserveFieldStr2, row.ReserveFieldStr2);
}

// The fields a control host record and its row share (the password too: the
// record wipes it when it goes).
template <class Record, class Row, class Copy> void eachControlHostField(Record& record, Row& row, const Copy& copy)
{
    copy(record.ControlHostId, row.ControlHostId);
    copy(record.SnapShotEngineId, row.SnapShotEngineId);
    copy(record.SnapVendorName, row.SnapVendorName);
    copy(record.SMArrayId, row.SMArrayId);
    copy(record.SMHostIP, row.SMHostIP);
    copy(record.SMHostName, row.SMHostName);
    copy(record.SMHostPortNumber, row.SMHostPortNumber);
    copy(record.SMHostUserName, row.SMHostUserName);
    // The password is copied both ways like any other text.
    copy(record.SMHostPassword, row.SMHostPassword);
    copy(record.SMHostFlags, row.SMHostFlags);
    copy(record.SMHostStatus, row.SMHostStatus);
    copy(record.DeviceGroupName, row.DeviceGroupName);
    copy(record.SMHostOption, row.SMHostOption);
}

} // namespace

// ---------------------------------------------------------------- conversions

void ZQMMDBSnapInfo::copyDBToXDRStruct(MM_SMSnapShotInfo& record, const SMSnapShot_t& row)
{
    eachSnapShotField(record, row, RowToRecord());
}

void ZQMMDBSnapInfo::copyDBToXDRStruct(MM_SMSnapShotInfo& record, const SMDeletedSnapShot_t& row)
{
    eachSnapShotField(record, row, RowToRecord());
}

void ZQMMDBSnapInfo::copyXDRStructToDB(SMSnapShot_t& row, const MM_SMSnapShotInfo& record)
{
    eachSnapShotField(record, row, RecordToRow());
}

// Copies record to record, text fields cut to the target's sizes. Unlike the row conversions, it
// also carries carriedField1, carriedField2, carriedFieldStr and isValid. controlHost and
// snapShotEngineInfo are not copied.
void ZQMMDBSnapInfo::copySnapShotInfo(MM_SMSnapShotInfo& target, const MM_SMSnapShotInfo& source)
{
    if (&target == &source)
        return;
    target.snapShotId = source.snapShotId;
    copyText(target.snapShotName, source.snapShotName, sizeof target.snapShotName);
    target.snapShotEngine = source.snapShotEngine;
    target.srcClientId = source.srcClientId;
    copyText(target.srcMountPath, source.srcMountPath, sizeof target.srcMountPath);
    copyText(target.srcDevice, source.srcDevice, sizeof target.srcDevice);
    target.snapShotType = source.snapShotType;
    target.snapShotStatus = source.snapShotStatus;
    copyText(target.tgtMountPath, source.tgtMountPath, sizeof target.tgtMountPath);
    copyText(target.tgtDevice, source.tgtDevice, sizeof target.tgtDevice);
    target.controlHostId = source.controlHostId;
    copyText(target.mountHostName, source.mountHostName, sizeof target.mountHostName);
    target.mountHostId = source.mountHostId;
    target.mountStatus = source.mountStatus;
    target.copyId = source.copyId;
    copyText(target.snapShotGUID, source.snapShotGUID, sizeof target.snapShotGUID);
    target.jobId = source.jobId;
    target.snapShotFlags = source.snapShotFlags;
    target.archFileId = source.archFileId;
    target.kelVaneId = source.kelVaneId;
    target.appTypeId = source.appTypeId;
    target.carriedField1 = source.carriedField1;
    copyText(target.carriedFieldStr, source.carriedFieldStr, sizeof target.carriedFieldStr);
    target.carriedField2 = source.carriedField2;
    copyText(target.snapShotLabel, source.snapShotLabel, sizeof target.snapShotLabel);
    target.reserveField1 = source.reserveField1;
    target.reserveField2 = source.reserveField2;
    target.isValid = source.isValid;
    target.reserveField3 = source.reserveField3;
    target.reserveField4 = source.reserveField4;
    target.reserveField5 = source.reserveField5;
    copyText(target.reserveFieldStr1, source.reserveFieldStr1, sizeof target.reserveFieldStr1);
    // An empty or null source metaData leaves the target's own text in place.
    copyHeapText(target.metaData, source.metaData);
    copyText(target.reserveFieldStr2, source.reserveFieldStr2, sizeof target.reserveFieldStr2);
}

void ZQMMDBSnapInfo::copyDBToXDRStruct(REL80_MM_SMControlHostInfo& record, const SMControlHost_t& row)
{
    eachControlHostField(record, row, RowToRecord());
}

void ZQMMDBSnapInfo::copyXDRStructToDB(SMControlHost_t& row, const REL80_MM_SMControlHostInfo& record)
{
    eachControlHostField(record, row, RecordToRow());
}

void ZQMMDBSnapInfo::copyDBToXDRStruct(REL80_MM_SMSnapShotEngineInfo& record, const SMSnapShotEngine_t& row)
{
    record.SnapShotEngineId = row.SnapShotEngineId;
    toRecord(record.SnapVendorName, row.SnapVendorName);
    toRecord(record.SnapEngineName, row.SnapEngineName);
    toRecord(record.SnapEngineDLL, row.SnapEngineDLL);
    toRecord(record.Version, row.Version);
    // Keeps the low 32 bits and reads them as a signed value; for example 0x1FFFFFFFF becomes -1.
    record.Capabilities = static_cast<std::int32_t>(static_cast<std::uint32_t>(row.Capabilities & 0xFFFFFFFFLL));
    record.SnapShotEngineFlags =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(row.SnapShotEngineFlags & 0xFFFFFFFFLL));
    record.MountCacheExpiryInterval = row.MountCacheExpiryInterval;
    record.MountStatusUpdateExpiryInterval = row.MountStatusUpdateExpiryInterval;
}

void ZQMMDBSnapInfo::copyDBToXDRStruct(MM_SMSnapReservationInfo& record, const SMSnapResource_t& row)
{
    // Resetting first leaves every field not set below at its default.
    record = MM_SMSnapReservationInfo();
    record.reservationId = row.Id;
    // The key's snapShotId takes the row's MountVolumeId, and the reverse conversion writes it
    // back there.
    record.key.snapShotId = row.MountVolumeId;
    record.key.jobId = row.JobId;
}

void ZQMMDBSnapInfo::copyXDRStructToDB(SMSnapResource_t& row, const MM_SMSnapReservationInfo& record)
{
    row = SMSnapResource_t();
    row.Id = record.reservationId;
    row.MountVolumeId = record.key.snapShotId;
    row.JobId = record.key.jobId;
}

// ---------------------------------------------------------------- completion

namespace {

// Whether a record's heap text holds what the row gave it: a copy that found
// no memory leaves the record without it.
bool heapTextCopied(const char* record, const char* row)
{
    // False only when the row had text and the record does not hold an equal copy, which is what
    // copyHeapText leaves when it found no memory.
    return row == nullptr || row[0] == '\0' || (record != nullptr && std::strcmp(record, row) == 0);
}

// The copy of a row's heap text found no memory: 105 and the out-of-memory
// event, the line.
zqsnap::SnapShotFill heapTextFailed(ZQMMDBSnapInfo& facade, int snapShotId)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    zqNoMemory(facade, debug);
    debug.Error(kFillTag, ":%s:%d: No mem when copying the metadata of snapshot [%d].", ZQ_FILE, __LINE__, snapShotId);
    return zqsnap::SnapShotFill::Failed;
}

// The control host and engine of a snapshot record, each read when the
// record's id names another than it holds.
zqsnap::SnapShotFill fillSnapShotControlHostAndEngine(ZQMMDBSnapInfo& facade, MM_SMSnapShotInfo& record)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    // The host is read only for a positive id that differs from the one already held, so a record
    // filled earlier is not read again.
    if (record.controlHostId > 0 && record.controlHostId != record.controlHost.ControlHostId) {
        SMControlHostDB hosts(debug);
        SMControlHost_t host;
        if (hosts.getInfo(record.controlHostId, host, nullptr) != 0) {
            zqPassError(facade, hosts);
            debug.Error(kFillTag,
                        ":%s:%d: Unable to get controlhost info for controlHostId [%d], due to error [%d, %s].",
                        ZQ_FILE, __LINE__, record.controlHostId, facade.m_errorCode, facade.m_errorString);
            // A missing host row gives NoRow; any other read failure gives Failed.
            return hosts.getDBError() == 100 ? zqsnap::SnapShotFill::NoRow : zqsnap::SnapShotFill::Failed;
        }
        facade.copyDBToXDRStruct(record.controlHost, host);
    }
    // The engine is read under the same rule as the host: a positive id that differs from the
    // engine already held.
    if (record.snapShotEngine > 0 && record.snapShotEngine != record.snapShotEngineInfo.SnapShotEngineId) {
        SMSnapShotEngine engine(nullptr);
        int rc = engine.setWhere("SnapShotEngineId = %d", record.snapShotEngine);
        if (rc == 0)
            rc = getOneRow(&engine);
        if (rc != 0) {
            const char* text = engine.getErrorStr(rc);
            debug.Error(kFillTag,
                        ":%s:%d: Could not get snapshotengine row for SnapShotEngine [%d], due to error [%s]. ",
                        ZQ_FILE, __LINE__, record.snapShotEngine, text);
            // No row: the engine does not exist; anything else: the read
            // failed.
            const std::string detail = "SnapShotEngine [" + std::to_string(record.snapShotEngine) + "]: " + text;
            zqSetCode(facade, kErrEngineRead, rc != 100, detail.c_str());
            return rc == 100 ? zqsnap::SnapShotFill::NoRow : zqsnap::SnapShotFill::Failed;
        }
        // With no data the engine info stays as it was, and the fill still counts as done.
        if (engine.getDataPtr() != nullptr)
            facade.copyDBToXDRStruct(record.snapShotEngineInfo, *engine.getDataPtr());
    }
    return zqsnap::SnapShotFill::Done;
}

} // namespace

// A live row is copied only when the record holds no snapshot or another one. A record already
// holding this snapshot keeps its fields, including metaData, and only gets its host and engine
// checked.
zqsnap::SnapShotFill zqsnap::completeSnapShot(ZQMMDBSnapInfo& facade, const SMSnapShot_t& row,
                                              MM_SMSnapShotInfo& record)
{
    if (record.snapShotId <= 0 || record.snapShotId != row.SnapShotId) {
        facade.copyDBToXDRStruct(record, row);
        if (!heapTextCopied(record.metaData, row.MetaData))
            return heapTextFailed(facade, row.SnapShotId);
    }
    return fillSnapShotControlHostAndEngine(facade, record);
}

zqsnap::SnapShotFill zqsnap::completeSnapShot(ZQMMDBSnapInfo& facade, const SMDeletedSnapShot_t& row,
                                              MM_SMSnapShotInfo& record)
{
    // Clearing first frees metaData and zeroes the held host and engine ids, so every field comes
    // from the row, and any positive host or engine id is read afresh.
    record.clear();
    facade.copyDBToXDRStruct(record, row);
    if (!heapTextCopied(record.metaData, row.MetaData))
        return heapTextFailed(facade, row.SnapShotId);
    return fillSnapShotControlHostAndEngine(facade, record);
}

int ZQMMDBSnapInfo::fillSnapShotInfoXDR(const SMSnapShot_t& row, MM_SMSnapShotInfo& record)
{
    // 1 only for Done; NoRow and Failed both give 0, and the facade's error code tells them apart.
    return zqsnap::completeSnapShot(*this, row, record) == zqsnap::SnapShotFill::Done ? 1 : 0;
}

int ZQMMDBSnapInfo::fillSnapShotInfoXDR(const SMDeletedSnapShot_t& row, MM_SMSnapShotInfo& record)
{
    return zqsnap::completeSnapShot(*this, row, record) == zqsnap::SnapShotFill::Done ? 1 : 0;
}

// ---------------------------------------------------------------- releases

void ZQMMDBSnapInfo::freeSnapShotInfo(MM_SMSnapShotInfo& record)
{
    // Nulled after delete[], so a later clear or destructor of the record does not free it again.
    delete[] record.metaData;
    record.metaData = nullptr;
}

// Frees each record's metaData, then the array itself; a null list is ignored.
void ZQMMDBSnapInfo::freeSnapShotInfoList(MM_SMSnapShotInfo* list, int count)
{
    if (list == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        freeSnapShotInfo(list[i]);
    delete[] list;
}

void ZQMMDBSnapInfo::freeSnapReservationInfoList(MM_SMSnapReservationInfo* list) { delete[] list; }

void ZQMMDBSnapInfo::freeSMResourceList(MM_SMSnapShotAndResourceIdInfo* list) { delete[] list; }

// The pointer is nulled and the count zeroed, so the response no longer names freed records.
void ZQMMDBSnapInfo::freeCreateSnapShotsResp(MM_SMCreateSnapShotResp& resp)
{
    freeSnapShotInfoList(resp.snapShots, resp.numSnapShots);
    resp.snapShots = nullptr;
    resp.numSnapShots = 0;
    freeResponseStatus(resp.hdr);
}

// Released exactly as a create-snapshots response: the list, its count, then the header.
void ZQMMDBSnapInfo::freeGetSnapShotsForJobResp(MM_SMGetSnapShotsForJobResp& resp) { freeCreateSnapShotsResp(resp); }

void ZQMMDBSnapInfo::freeGetSnapShotsListResp(MM_SMGetSnapShotsListResp& resp) { freeCreateSnapShotsResp(resp); }

void ZQMMDBSnapInfo::freeGetSnapShotInfoResp(MM_SMGetSnapShotInfoResp& resp)
{
    // Only the single record's metaData is freed, since the record lives inside the response.
    freeSnapShotInfo(resp.snapShot);
    freeResponseStatus(resp.hdr);
}

void ZQMMDBSnapInfo::freeGetControlHostInfoResp(REL80_MM_SMGetControlHostInfoResp& resp)
{
    // The password handed out goes with the response.
    zqWipe(resp.controlHost.SMHostPassword, sizeof resp.controlHost.SMHostPassword);
    freeResponseStatus(resp.hdr);
}

void ZQMMDBSnapInfo::freeGetSnapReservationsListResp(MM_SMGetSnapReservationsResp& resp)
{
    // The pointer and count are reset, so the response no longer names freed memory.
    freeSnapReservationInfoList(resp.reservations);
    resp.reservations = nullptr;
    resp.numReservations = 0;
    freeResponseStatus(resp.hdr);
}

void ZQMMDBSnapInfo::freeReserveForMountSnapResp(MM_SMReserveForMountSnapResp& resp)
{
    // The entries pointer and count are reset in the same way.
    freeSMResourceList(resp.entries);
    resp.entries = nullptr;
    resp.numEntries = 0;
    freeResponseStatus(resp.hdr);
}
