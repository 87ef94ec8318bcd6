/*
 * Reads and updates drives for the facade. It builds one drive's description (statistics,
 * recording formats, library and active controller), short and long drive lists, attribute and
 * text updates, the configuration listing read from a procedure, and the record the data mover
 * takes. The long list reads every drive in one statement, then the types, master pools and
 * libraries those drives refer to, one batched statement per kind. It falls back to a read for a
 * single drive when a batch lacks a row. Arrays placed into responses come from new[] and are
 * released by the matching free method. On failure, the failing table's or statement's error is
 * copied into the facade.
 */
#include "facades/ZQMMDBDriveInfo.h"

#include "Db/Proc/MMConfigGetDriveList.h"
#include "Db/Proc/MMS2FillDriveInfoForDM.h"
#include "db/ZqReadScope.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "msg/MediaInfoMsgs.h"
#include "sys/ZqString.h"
#include "tables/MMDriveTypeDB.h"
#include "tables/MMRecordingFormatsDB.h"
#include "tables/drives/MMDriveControllerDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/drives/MMMasterPoolDB.h"
#include "tables/libraries/MMLibraryDB.h"

#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// When the request's ctrlSelector equals this value, the controller fields of the description are
// left unfilled.
constexpr int kNoControllerFields = -1;

// Low 32 bits of a 64-bit time.
std::int32_t low32(long long value)
{
    // Goes through unsigned types so the truncation is well defined. For example, 0x100000005
    // becomes 5.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

// Element address of a drive in its library: the library's base address
// plus the drive number minus 1 (wrapping, never overflowing).
std::int32_t elementAddress(const MMLibrary_t& library, const MMDrive_t& drive)
{
    // The sum is done in unsigned arithmetic. For example, base address 256 and drive number 3
    // give 258.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(library.BaseAddress) +
                                     static_cast<std::uint32_t>(drive.DriveNumber) - 1u);
}

std::int32_t driveAttribute(const MMDriveType_t& type, const MMLibrary_t& library)
{
    // The flags are independent: a type with a positive capability number and a library with a
    // non-empty external GUID set both bits.
    std::int32_t attribute = 0;
    if (type.capabilityNumber > 0)
        attribute |= MM_DRIVE_ATTR_TYPE_CAPABLE;
    if (library.ExternalGUID[0] != '\0')
        attribute |= MM_DRIVE_ATTR_LIBRARY_EXTERNAL;
    return attribute;
}

// The two statistics blocks of a drive: the type's fields in both, the
// drive's counters and times in values, the type's limits in thresholds.
void fillStatistics(MMSdriveThresholds& values, MMSdriveThresholds& thresholds, const MMDriveType_t& type,
                    const MMDrive_t& drive)
{
    // The type's id, name and category go into both blocks. Everything after this loop goes into
    // only one of them.
    for (MMSdriveThresholds* block : {&values, &thresholds}) {
        block->driveType = type.DriveTypeId;
        zqstrcpy(block->driveTypeString, type.DriveTypeName);
        block->driveCategory = type.DriveCategory;
    }
    thresholds.numSoftErrsSinceClean = type.MaxSoftErrsSinceClean;
    thresholds.numSoftErrsLifeTime = type.MaxSoftErrsLifeTime;
    thresholds.numHardErrsSinceClean = type.MaxHardErrsSinceClean;
    thresholds.numHardErrsLifeTime = type.MaxHardErrsLifeTime;
    thresholds.numMtsUsedSinceClean = type.MaxMinutesUsedSinceClean;
    thresholds.numMtsUsedLifeTime = type.MaxMinutesUsedLifeTime;

    values.numRestoresLifeTime = drive.NumRestoresLifeTime;
    values.numBackupsLifeTime = drive.NumBackupsLifeTime;
    values.numMountsLifeTime = drive.NumMountsLifeTime;
    values.numSoftErrsSinceClean = drive.NumSoftErrsSinceClean;
    values.numSoftErrsLifeTime = drive.NumSoftErrsLifeTime;
    values.numHardErrsSinceClean = drive.NumHardErrsSinceClean;
    values.numHardErrsLifeTime = drive.NumHardErrsLifeTime;
    values.numMtsUsedSinceClean = drive.MinutesUsedSinceClean;
    values.numMtsUsedLifeTime = drive.MinutesUsedLifeTime;
    // Only the low 32 bits of the 64-bit times fit in the block's fields.
    values.lastCleanTime = low32(drive.LastCleantime);
    values.lastServiceTime = low32(drive.LastServiceTime);
}

// A block of the configuration listing's drive row.
struct ListingBlockColumns {
    std::int32_t driveType;
    const char* driveTypeString;
    // The order must match fields in fillListingBlock one for one. Moving a value in either list
    // puts it into the wrong field.
    std::int32_t numbers[13]; // numRestoresLifeTime ... driveCategory, in field order
};

void fillListingBlock(MMSdriveThresholds& block, const ListingBlockColumns& c)
{
    block.driveType = c.driveType;
    zqstrcpy(block.driveTypeString, c.driveTypeString);
    std::int32_t* const fields[13] = {
        &block.numRestoresLifeTime,   &block.numBackupsLifeTime,   &block.numMountsLifeTime,
        &block.numSoftErrsSinceClean, &block.numSoftErrsLifeTime,  &block.numHardErrsSinceClean,
        &block.numHardErrsLifeTime,   &block.numMtsUsedSinceClean, &block.numMtsUsedLifeTime,
        &block.cleaningDurationSec,   &block.lastCleanTime,        &block.lastServiceTime,
        &block.driveCategory};
    // numbers[i] goes to fields[i]. For example, numbers[9] lands in cleaningDurationSec and
    // numbers[12] in driveCategory.
    for (int i = 0; i < 13; ++i)
        *fields[i] = c.numbers[i];
}

// A bounded copy into a fixed-width field of the data mover's record that
// fills the rest of the field with zeros, so no byte of the caller's stays
// behind the text.
template <std::size_t N> void copyPadded(char (&field)[N], const char* text)
{
    // The field is zeroed first, so text shorter than what the field held before leaves no old
    // bytes after its terminator.
    std::memset(field, 0, N);
    zqstrcpy(field, text);
}

// The type of a drive: -1 with the type table's error in facade and the
// error line.
int readDriveType(MMDebug& debug, MMS2BaseError& facade, const char* tag, const MMDrive_t& drive, MMDriveType_t& type)
{
    MMDriveTypeDB typeDb(debug);
    // On failure, the result of zqTableFailed is returned as this function's result.
    if (typeDb.getInfo(drive.DriveTypeId, type, nullptr) == -1)
        return zqTableFailed(facade, debug, typeDb, tag,
                             ":%s:%d: Failed to get drive info from the database, error : %d, string : %s", ZQ_FILE,
                             __LINE__);
    return 0;
}

// The library of a drive, through its master pool: -1 with the failing
// table's error in facade (a failed master pool read writes no line).
int readDriveLibrary(MMDebug& debug, MMS2BaseError& facade, const char* tag, const MMDrive_t& drive,
                     MMLibrary_t& library)
{
    MMMasterPoolDB masterPoolDb(debug);
    MMMasterPool_t masterPool;
    // A missing or unreadable master pool fails the lookup before any library read is tried.
    if (masterPoolDb.getInfo(drive.MasterPoolId, masterPool, nullptr) == -1) {
        zqPassError(facade, masterPoolDb);
        return -1;
    }
    MMLibraryDB libraryDb(debug);
    if (libraryDb.getInfo(masterPool.LibraryId, library, nullptr) == -1)
        return zqTableFailed(facade, debug, libraryDb, tag,
                             ":%s:%d: Failed to get library info from the database, error : %d, string : %s", ZQ_FILE,
                             __LINE__);
    return 0;
}

// The fields that the drive description and the long drive list take alike
// from a drive, its type and its library.
template <class Entry>
void fillDriveFields(Entry& entry, const MMDrive_t& drive, const MMDriveType_t& type, const MMLibrary_t& library)
{
    // Every field written here comes from the three rows passed in. For that reason, the long list
    // can pass a library row rebuilt from only the columns it keeps.
    entry.mediaId = drive.MediaId;
    zqstrcpy(entry.driveName, drive.DriveName);
    zqstrcpy(entry.aliasName, drive.AliasName);
    zqstrcpy(entry.libraryName, library.LibraryName);
    zqstrcpy(entry.libraryAliasName, library.AliasName);
    zqstrcpy(entry.vendor, drive.DriveVendor);
    zqstrcpy(entry.model, drive.DriveModel);
    zqstrcpy(entry.firmwareRevision, drive.FirmwareRevision);
    zqstrcpy(entry.serialNumber, drive.SerialNumber);
    zqstrcpy(entry.wwn, drive.WWNNumber);
    entry.driveNumber = drive.DriveNumber;
    entry.broken = drive.DriveBroken;
    entry.enabled = drive.DriveEnabled;
    entry.cleaningRequired = drive.CleaningRequired;
    entry.offlineReason = drive.OfflineReason;
    entry.softState = drive.DriveSoftState;
    zqstrcpy(entry.driveGuid, drive.ExternalGUID);
    zqstrcpy(entry.privateData, drive.PrivateData);
    entry.isOccupied = drive.DriveOccupied;
    entry.elementAddress = elementAddress(library, drive);
    entry.attribute = driveAttribute(type, library);
}

} // namespace

// ---------------------------------------------------------------- data mover record

MMDriveInfoForDM::MMDriveInfoForDM() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

// The password is wiped when the record is destroyed.
MMDriveInfoForDM::~MMDriveInfoForDM() { release(); }

// Only the password is cleared. The other fields keep their values.
void MMDriveInfoForDM::release() { zqWipe(password, sizeof password); }

// ---------------------------------------------------------------- facade

ZQMMDBDriveInfo::ZQMMDBDriveInfo() = default;

ZQMMDBDriveInfo::~ZQMMDBDriveInfo() = default;

// ---------------------------------------------------------------- drive description

int ZQMMDBDriveInfo::getDriveInfo(MMGetDriveInfoReq& req, MMGetDriveInfoResp& resp)
{
    // The description is the only place this tag is used, both in its own log lines and in those
    // of the drive-type and library helpers.
    static const char kTag[] = "ZQMMDBDriveInfo::handleDriveInfoReq";
    freeResponseStatus(resp.respHdr); // an error text an earlier call left
    // The response is reset after its old header is released, so nothing from an earlier call
    // stays in it.
    resp = MMGetDriveInfoResp();
    // The drive, its type, formats, library and controller are all read inside this scope.
    ZqReadScope reads;

    MMDriveDB driveDb(m_debug);
    MMRecordingFormatsDB formatDb(m_debug);
    MMDriveControllerDB controllerDb(m_debug);
    MMDrive_t drive;
    MMDriveType_t type;
    MMLibrary_t library;
    MMDriveController_t controller;
    MMRecordingFormats_t* formats = nullptr;
    int numFormats = 0;

    // The formats read and the format array are released; what was filled
    // before stays in the response.
    auto failed = [&]() {
        // This releases the format rows this call read and any format array already placed in the
        // response. Other filled fields are left as they are.
        MMRecordingFormatsDB::DeleteList(formats, __FILE__, __LINE__);
        if (resp.recordingFormats != nullptr) {
            delete[] resp.recordingFormats;
            resp.recordingFormats = nullptr;
            resp.numRecordingFormats = 0;
        }
        return -1;
    };

    // The first read that fails returns at once, through failed, with the failing table's error
    // copied into the facade.
    if (driveDb.getInfo(req.driveId, drive, nullptr) == -1) {
        zqTableFailed(*this, m_debug, driveDb, kTag,
                      ":%s:%d: Failed to get drive info from the database, error : %d, string : %s", ZQ_FILE, __LINE__);
        return failed();
    }
    if (readDriveType(m_debug, *this, kTag, drive, type) != 0)
        return failed();
    fillStatistics(resp.values, resp.thresholds, type, drive);

    // The formats are looked up by the drive's type, not by the drive itself.
    if (formatDb.getRecFmtsForDrvType(type.DriveTypeId, formats, numFormats, nullptr) == -1) {
        zqPassError(*this, formatDb);
        return failed();
    }
    // The count is set before allocation. The no-memory path resets it to 0, so the count never
    // claims an array that does not exist.
    resp.numRecordingFormats = numFormats;
    if (numFormats > 0) {
        resp.recordingFormats = new (std::nothrow) MMSRecordFormats[static_cast<std::size_t>(numFormats)];
        if (resp.recordingFormats == nullptr) {
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the recording formats of the drive");
            m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for %d recording formats", ZQ_FILE, __LINE__,
                          numFormats);
            resp.numRecordingFormats = 0;
            return failed();
        }
        for (int i = 0; i < numFormats; ++i) {
            resp.recordingFormats[i].recordingFormatId = formats[i].RecordingFormatId;
            zqstrcpy(resp.recordingFormats[i].recordingFormatName, formats[i].RecordingFormatName);
        }
    }
    // The table's format rows are released once their id and name have been copied. The response
    // keeps only its own array.
    MMRecordingFormatsDB::DeleteList(formats, __FILE__, __LINE__);

    if (readDriveLibrary(m_debug, *this, kTag, drive, library) != 0)
        return failed();

    // A drive without an active controller is still described; a controller
    // that could not be read fails the description.
    if (controllerDb.getInfoForActiveCtrl(req.driveId, controller, nullptr) == -1) {
        // MM_DB_NO_ROW only means there is no active controller: ctrlFound stays 0 and the
        // description goes on. Any other error fails it.
        if (controllerDb.getDBError() != MM_DB_NO_ROW) {
            zqTableFailed(*this, m_debug, controllerDb, kTag,
                          ":%s:%d: Failed to get the active controller of drive %d from the database, error : %d, "
                          "string : %s",
                          ZQ_FILE, __LINE__, req.driveId);
            return failed();
        }
    } else
        resp.ctrlFound = 1;
    // The controller fields are copied whenever the selector asks for them, whether or not a
    // controller was found. ctrlFound tells the caller which case applies.
    if (req.ctrlSelector != kNoControllerFields) {
        resp.drivePoolId = controller.DrivePoolId;
        resp.dcpId = controller.DriveControllerId;
        zqstrcpy(resp.scsiId, controller.ScsiId);
        zqstrcpy(resp.accessPath, controller.AccessPath);
    }

    // The drive, type and library fields are filled last, after every read has succeeded.
    fillDriveFields(resp, drive, type, library);
    return 0;
}

void ZQMMDBDriveInfo::freeGetDriveInfoResp(MMGetDriveInfoResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Freed whatever the count says, so an array is never left behind; the
    // count itself is left as it was.
    delete[] resp.recordingFormats;
    // The pointer is cleared so that a second free call deletes nothing.
    resp.recordingFormats = nullptr;
}

// ---------------------------------------------------------------- drive lists

int ZQMMDBDriveInfo::getDriveList(MMGetDriveListByHostReq& req, MMGetDriveListByHostResp& resp)
{
    static const char kTag[] = "ZQMMDBDriveInfo::getDriveList";
    MMDriveDB driveDb(m_debug);
    MMTableList<MMDrive_t> drives;

    // A null host name lists the drives of all drive agents. Otherwise the host is first resolved
    // to its client id.
    if (req.hostName == nullptr) {
        if (driveDb.getListOnAllDriveAgents(drives.list, drives.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, driveDb, kTag,
                                 ":%s:%d: Failed to get Drive Agent List due to error %d, string: %s", ZQ_FILE,
                                 __LINE__);
    } else {
        MMHostDB hostDb(m_debug);
        MMHost_t host;
        if (hostDb.getInfoByClientName(req.hostName, host, nullptr) == -1)
            return zqTableFailed(*this, m_debug, hostDb, kTag,
                                 ":%s:%d: Failed to get Host Info for host %s, due to error %d, string: %s", ZQ_FILE,
                                 __LINE__, req.hostName);

        if (driveDb.getListOnDriveAgent(host.ClientId, drives.list, drives.count, nullptr) == -1)
            return zqTableFailed(*this, m_debug, driveDb, kTag,
                                 ":%s:%d: Failed to get List of Drives on host %s, due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, req.hostName);
    }

    // The count is set before allocation and reset to 0 if allocation fails.
    resp.numDrives = drives.count;
    if (drives.count > 0) {
        MMDriveInfo* list = new (std::nothrow) MMDriveInfo[static_cast<std::size_t>(drives.count)];
        if (list == nullptr) {
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive list");
            m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for %d drives", ZQ_FILE, __LINE__, drives.count);
            resp.numDrives = 0;
            resp.driveList = nullptr;
            return -1;
        }
        // A short entry takes only the id, name and alias of each drive.
        for (int i = 0; i < drives.count; ++i) {
            list[i].driveId = drives.list[i].DriveId;
            zqstrcpy(list[i].driveName, drives.list[i].DriveName);
            zqstrcpy(list[i].aliasName, drives.list[i].AliasName);
        }
        resp.driveList = list;
    }
    return 0;
}

void ZQMMDBDriveInfo::freeGetDriveListByHostResp(MMGetDriveListByHostResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Freed whatever the count says, so an array is never left behind; the
    // count itself is left as it was.
    delete[] resp.driveList;
    // Clearing the pointer makes a repeated free call harmless.
    resp.driveList = nullptr;
}

// What one long drive list carries from step to step: the drives, and the
// types, master pools and libraries of every drive read once for the list,
// each kind in one statement (of a library only what an entry takes).
struct ZQMMDB_INTERNAL ZQMMDBDriveInfo::DriveListExCall {
    // The drive rows are limited to driveColumns. Any other column of MMDrive_t is not read for
    // the list.
    DriveListExCall(MMDebug& debug, MMGetDriveListExResp& r)
        : resp(r), drives(driveColumns()), typeDb(debug), masterPoolDb(debug), libraryDb(debug)
    { }
    static constexpr const char* kTag = "ZQMMDBDriveInfo::getDriveListExq";

    // What an entry takes of a drive, of its master pool and of its library.
    static const MMColumns& driveColumns()
    {
        // These are the drive columns that fillStatistics, fillDriveFields and the batch id
        // collection read. Adding a use of another drive column needs its name here too.
        static const MMColumns columns(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)),
                                       {"DriveId",
                                        "MediaId",
                                        "DriveName",
                                        "AliasName",
                                        "DriveVendor",
                                        "DriveModel",
                                        "FirmwareRevision",
                                        "SerialNumber",
                                        "WWNNumber",
                                        "DriveNumber",
                                        "DriveBroken",
                                        "DriveEnabled",
                                        "CleaningRequired",
                                        "OfflineReason",
                                        "DriveSoftState",
                                        "ExternalGUID",
                                        "PrivateData",
                                        "DriveOccupied",
                                        "DriveTypeId",
                                        "MasterPoolId",
                                        "NumRestoresLifeTime",
                                        "NumBackupsLifeTime",
                                        "NumMountsLifeTime",
                                        "NumSoftErrsSinceClean",
                                        "NumSoftErrsLifeTime",
                                        "NumHardErrsSinceClean",
                                        "NumHardErrsLifeTime",
                                        "MinutesUsedSinceClean",
                                        "MinutesUsedLifeTime",
                                        "LastCleantime",
                                        "LastServiceTime"});
        return columns;
    }
    static const MMColumns& masterColumns()
    {
        // Only the link from a master pool to its library is needed.
        static const MMColumns columns(zqRowLayout(static_cast<const MMMasterPool_t*>(nullptr)),
                                       {"MasterPoolId", "LibraryId"});
        return columns;
    }
    static const MMColumns& libraryColumns()
    {
        // These are the only library columns fillDriveFields, elementAddress and driveAttribute
        // read.
        static const MMColumns columns(zqRowLayout(static_cast<const MMLibrary_t*>(nullptr)),
                                       {"LibraryId", "LibraryName", "AliasName", "ExternalGUID", "BaseAddress"});
        return columns;
    }

    // The strings are owned copies, so the map's values do not depend on the row buffer the batch
    // read hands to its callback.
    struct Library {
        std::string name;
        std::string aliasName;
        std::string externalGuid;
        int baseAddress;
    };
    MMGetDriveListExResp& resp;
    MMPackedRows<MMDrive_t> drives; // what the entries take of each drive
    int count = 0;
    MMDriveTypeDB typeDb;
    MMMasterPoolDB masterPoolDb;
    MMLibraryDB libraryDb;
    MMRowMap<MMDriveType_t> typeMap;
    // Maps a master pool id to its library id. It is filled only by the batched master pool read.
    std::unordered_map<long long, int> libraryOfMaster;
    std::unordered_map<long long, Library> libraryMap;
    // Each value is 0 when its batched read succeeded. Otherwise it holds that read's failure
    // code, and an entry that needs the batch fails instead of using it.
    int typesRead = 0, mastersRead = 0, librariesRead = 0;
    // A single scratch row that every drive of the list is copied into in turn.
    MMDrive_t drive;     // each drive of the list in turn
    // The scratch library row that a cached library is copied into, column by column, before it is
    // passed to fillDriveFields.
    MMLibrary_t library; // what the entries take of a library read for the list
};

int ZQMMDBDriveInfo::getDriveListEx(MMGetDriveListExReq& req, MMGetDriveListExResp& resp)
{
    (void)req;
    // The drives and every type, master pool and library read after them see the same data.
    ZqReadScope reads; // one snapshot for the drives and what they refer to
    MMDriveDB driveDb(m_debug);
    DriveListExCall c(m_debug, resp);
    if (driveDb.getListOnAllDriveAgents(c.drives, nullptr) != 0)
        return zqTableFailed(*this, m_debug, driveDb, c.kTag,
                             ":%s:%d: Failed to get Drive Agent List due to error %d, string: %s", ZQ_FILE, __LINE__);

    // No drives gives an empty list with a null array, and nothing else is read.
    c.count = c.drives.size();
    resp.numDrives = c.count;
    if (c.count <= 0) {
        resp.numDrives = 0;
        return 0;
    }
    // The array must exist before any entry is filled. The references are read in batch before the
    // first entry so each entry can look them up.
    if (driveListExAllocate(c) != 0 || driveListExReadReferences(c) != 0)
        return -1;
    // Entries are filled in order. The first that fails stops the list, and the entries already
    // filled stay in the response's array.
    for (int i = 0; i < c.count; ++i)
        if (driveListExEntry(c, i) != 0)
            return -1;
    return 0;
}

// The array of entries, one per drive.
int ZQMMDBDriveInfo::driveListExAllocate(DriveListExCall& c)
{
    // One entry per drive. A failed allocation resets the count and the list to 0 and null.
    MMDriveInfoEx* list = new (std::nothrow) MMDriveInfoEx[static_cast<std::size_t>(c.count)];
    if (list == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive list");
        m_debug.Error(c.kTag, ":%s:%d: Failed to allocate memory for %d drives", ZQ_FILE, __LINE__, c.count);
        c.resp.numDrives = 0;
        c.resp.driveList = nullptr;
        return -1;
    }
    c.resp.driveList = list;
    return 0;
}

// The types, master pools and libraries of every drive, each kind in one
// statement. A row those reads do not hold is read for its drive alone
// later, so a missing one fails its entry; a read that failed fails the
// first entry, as its own read would have.
int ZQMMDBDriveInfo::driveListExReadReferences(DriveListExCall& c)
{
    try {
        std::vector<long long> typeIds, masterIds, libraryIds;
        typeIds.reserve(static_cast<std::size_t>(c.count));
        masterIds.reserve(static_cast<std::size_t>(c.count));
        // The ids are collected without removing repeats. Drives that share a type or master pool
        // send the same id more than once.
        for (int i = 0; i < c.count; ++i) {
            c.drives.get(i, c.drive);
            typeIds.push_back(c.drive.DriveTypeId);
            masterIds.push_back(c.drive.MasterPoolId);
        }
        // The type map is indexed by DriveTypeId only when the batch succeeded. After a failure it
        // is never searched.
        c.typesRead = c.typeDb.getListByIds(typeIds, c.typeMap);
        if (c.typesRead == 0)
            c.typeMap.index([](const MMDriveType_t& r) { return r.DriveTypeId; });
        c.libraryOfMaster.reserve(masterIds.size());
        c.mastersRead = c.masterPoolDb.getListByIds(masterIds, c.masterColumns(), [&](const MMMasterPool_t& r) {
            c.libraryOfMaster.emplace(r.MasterPoolId, r.LibraryId);
        });
        // Libraries are read only when the master pools were. Otherwise librariesRead stays 0 and
        // libraryMap stays empty.
        if (c.mastersRead == 0) {
            libraryIds.reserve(c.libraryOfMaster.size());
            for (const auto& master : c.libraryOfMaster)
                libraryIds.push_back(master.second);
            c.libraryMap.reserve(libraryIds.size());
            c.librariesRead = c.libraryDb.getListByIds(libraryIds, c.libraryColumns(), [&](const MMLibrary_t& r) {
                c.libraryMap.emplace(
                    r.LibraryId, DriveListExCall::Library {r.LibraryName, r.AliasName, r.ExternalGUID, r.BaseAddress});
            });
        }
    } catch (const std::bad_alloc&) {
        // Growing the id vectors or the maps can throw. The throw becomes the facade's no-memory
        // error instead of leaving this method.
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive list");
        return -1;
    }
    return 0;
}

// Entry i: the drive's statistics from its type, then the fields it takes
// from the drive, its type and its library.
int ZQMMDBDriveInfo::driveListExEntry(DriveListExCall& c, int i)
{
    // This is an alias for the scratch row, so it shows drive i once the next line has copied it
    // in.
    const MMDrive_t& drive = c.drive;
    c.drives.get(i, c.drive);
    MMDriveInfoEx& entry = c.resp.driveList[i];
    entry.driveId = drive.DriveId;

    MMDriveType_t typeRow;
    // A type the batch did not return is read alone below. Its failure then matches what a
    // separate lookup would give.
    const MMDriveType_t* type = c.typesRead == 0 ? c.typeMap.find(drive.DriveTypeId) : nullptr;
    if (type == nullptr) {
        // If the batched type read failed, every entry fails with the type table's error, not only
        // the first.
        if (c.typesRead != 0)
            return zqTableFailed(*this, m_debug, c.typeDb, c.kTag,
                                 ":%s:%d: Failed to get drive info from the database, error : %d, string : %s", ZQ_FILE,
                                 __LINE__);
        if (readDriveType(m_debug, *this, c.kTag, drive, typeRow) != 0)
            return -1;
        type = &typeRow;
    }
    fillStatistics(entry.values, entry.thresholds, *type, drive);

    // A failed master pool batch fails each entry with the master pool table's error. No per-drive
    // read is tried.
    if (c.mastersRead != 0) {
        zqPassError(*this, c.masterPoolDb);
        return -1;
    }
    // The lookup runs from drive to master pool to library. Either step can miss, and then known
    // is the end of libraryMap.
    const auto master = c.libraryOfMaster.find(drive.MasterPoolId);
    const auto known = master != c.libraryOfMaster.end() ? c.libraryMap.find(master->second) : c.libraryMap.end();
    // A cached library is copied into the scratch row, which then holds only what fillDriveFields
    // reads.
    if (known != c.libraryMap.end()) {
        MMLibrary_t& library = c.library;
        zqstrcpy(library.LibraryName, known->second.name.c_str());
        zqstrcpy(library.AliasName, known->second.aliasName.c_str());
        library.BaseAddress = known->second.baseAddress;
        zqstrcpy(library.ExternalGUID, known->second.externalGuid.c_str());
        fillDriveFields(entry, drive, *type, library);
        return 0;
    }
    // The master pool is known but the library batch failed, so the entry fails with the library
    // table's error.
    if (master != c.libraryOfMaster.end() && c.librariesRead != 0)
        return zqTableFailed(*this, m_debug, c.libraryDb, c.kTag,
                             ":%s:%d: Failed to get library info from the database, error : %d, string : %s", ZQ_FILE,
                             __LINE__);
    // This covers a master pool the batch did not return, or a library missing from the batch.
    // Both are read for this drive alone.
    MMLibrary_t libraryRow;
    if (readDriveLibrary(m_debug, *this, c.kTag, drive, libraryRow) != 0)
        return -1;
    fillDriveFields(entry, drive, *type, libraryRow);
    return 0;
}

void ZQMMDBDriveInfo::freeGetDriveListExResp(MMGetDriveListExResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Freed whatever the count says, so an array is never left behind; the
    // count itself is left as it was.
    delete[] resp.driveList;
    // Clearing the pointer makes a repeated free call harmless.
    resp.driveList = nullptr;
}

// ---------------------------------------------------------------- drive properties

int ZQMMDBDriveInfo::setAliasName(int driveId, const char* aliasName, DBtran* tran)
{
    MMDriveDB driveDb(m_debug);
    // The write runs in the caller's transaction, if one is given. A failure copies the drive
    // table's error.
    if (driveDb.setAliasName(driveId, aliasName, tran) == 0)
        return 0;
    zqPassError(*this, driveDb);
    return -1;
}

int ZQMMDBDriveInfo::setDescription(int driveId, const char* description, DBtran* tran)
{
    MMDriveDB driveDb(m_debug);
    if (driveDb.setDescription(driveId, description, tran) == 0)
        return 0;
    zqPassError(*this, driveDb);
    return -1;
}

int ZQMMDBDriveInfo::setDriveAccessibleByDrvNCtrlId(int driveId, int driveControllerId, DBtran* tran)
{
    (void)driveId;
    MMDriveControllerDB controllerDb(m_debug);
    // Only the controller id is used. It is marked with accessible status 1 and reason value 0.
    if (controllerDb.setDriveAccessibleStatus(driveControllerId, 1, DriveControllerOfflineReasons(0), tran) == 0)
        return 0;
    zqPassError(*this, controllerDb);
    return -1;
}

int ZQMMDBDriveInfo::getDriveAttribute(int driveId, std::int32_t& attribute)
{
    static const char kTag[] = "ZQMMDBDriveInfo::getDriveAttribute";
    MMDriveDB driveDb(m_debug);
    MMDrive_t drive;
    if (driveDb.getInfo(driveId, drive, nullptr) == -1) {
        // The log line comes before the error is copied, and both are done before returning.
        m_debug.Error(kTag, ":%s:%d: Error in getting Info for DriveId[%d].  ", ZQ_FILE, __LINE__, driveId);
        zqPassError(*this, driveDb);
        return -1;
    }
    attribute = drive.Attributes;
    return 0;
}

int ZQMMDBDriveInfo::setDriveAttributeByMask(int driveId, std::int32_t value, std::int32_t mask, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBDriveInfo::setDriveAttributeByMask";
    MMDriveDB driveDb(m_debug);
    MMDrive_t drive;
    // The read uses the same transaction as the write below, so the masking is applied to the row
    // as seen inside that transaction.
    if (driveDb.getInfo(driveId, drive, tran) == -1) {
        m_debug.Error(kTag, ":%s:%d: Error in getting Info for DriveId[%d].  ", ZQ_FILE, __LINE__, driveId);
        zqPassError(*this, driveDb);
        return -1;
    }
    // Only the bits set in mask take their value from value. For example, stored 1010, mask 0110
    // and value 0100 give 1000 | 0100 = 1100.
    const std::int32_t attributes = (drive.Attributes & ~mask) | (value & mask);
    if (driveDb.setDriveAttribute(driveId, attributes, tran) == -1) {
        m_debug.Error(kTag, ":%s:%d: Error in set Attribute Info for DriveId[%d].  ", ZQ_FILE, __LINE__, driveId);
        zqPassError(*this, driveDb);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- configuration listing

int ZQMMDBDriveInfo::getDriveListEx70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBDriveInfo::getDriveListEx70";
    MMConfigGetDriveList st(nullptr);
    // A null in-list is sent as empty text.
    st.setValues(maInList != nullptr ? maInList : "");

    MMDriveInfoEx70* built = nullptr;
    // The callbacks passed are, in order: the announced count taken from o_NumItems, allocation,
    // filling entry index, and handling a failed fetch code. No error-row check is passed here.
    return zqReadAnnouncedList(
        st, [](const MMConfigGetDriveList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetDriveList_t&, std::uint32_t capacity) {
            if (capacity > 0) {
                // These entries are default-constructed, not value-initialised as in getDcpList70.
                built = new (std::nothrow) MMDriveInfoEx70[capacity];
                if (built == nullptr) {
                    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
                    setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive list");
                    m_bDBError = true;
                    m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for %u drives", ZQ_FILE, __LINE__, capacity);
                    resp.numDrives = 0;
                    resp.driveList = nullptr;
                    return -1;
                }
                resp.driveList = built;
            }
            // The count is set even when it is 0, and then driveList is left as it was.
            resp.numDrives = capacity;
            return 0;
        },
        [&](std::uint32_t index, const MMConfigGetDriveList_t& row) {
            MMDriveInfoEx70& entry = built[index];
            entry.driveId = row.o_driveID;
            entry.mediaId = row.o_mediaID;
            zqstrcpy(entry.driveName, row.o_drvName);
            zqstrcpy(entry.aliasName, row.o_drvAliasName);
            // The thirteen numbers are listed in the field order fillListingBlock expects, from
            // numRestoresLifeTime to driveCategory.
            fillListingBlock(
                entry.values,
                {row.o_Values_driveType,
                 row.o_Values_driveTypeString,
                 {row.o_Values_numRestoresLifeTime, row.o_Values_numBackupsLifeTime, row.o_Values_numMountsLifeTime,
                  row.o_Values_numSoftErrsSinceClean, row.o_Values_numSoftErrsLifeTime,
                  row.o_Values_numHardErrsSinceClean, row.o_Values_numHardErrsLifeTime,
                  row.o_Values_numMtsUsedSinceClean, row.o_Values_numMtsUsedLifeTime, row.o_Values_CleaningDurationSec,
                  row.o_Values_lastCleanTime, row.o_Values_lastServiceTime, row.o_Values_driveCategory}});
            fillListingBlock(
                entry.thresholds,
                {row.o_thresholds_driveType,
                 row.o_thresholds_driveTypeString,
                 {row.o_thresholds_numRestoresLifeTime, row.o_thresholds_numBackupsLifeTime,
                  row.o_thresholds_numMountsLifeTime, row.o_thresholds_numSoftErrsSinceClean,
                  row.o_thresholds_numSoftErrsLifeTime, row.o_thresholds_numHardErrsSinceClean,
                  row.o_thresholds_numHardErrsLifeTime, row.o_thresholds_numMtsUsedSinceClean,
                  row.o_thresholds_numMtsUsedLifeTime, row.o_thresholds_CleaningDurationSec,
                  row.o_thresholds_lastCleanTime, row.o_thresholds_lastServiceTime, row.o_thresholds_driveCategory}});
            zqstrcpy(entry.libraryName, row.o_libName);
            zqstrcpy(entry.libraryAliasName, row.o_libAliasName);
            zqstrcpy(entry.vendor, row.o_manufacturer);
            zqstrcpy(entry.model, row.o_model);
            zqstrcpy(entry.firmwareRevision, row.o_description);
            zqstrcpy(entry.serialNumber, row.o_serialNumber);
            zqstrcpy(entry.wwn, row.o_wwn);
            entry.driveNumber = row.o_driveNumber;
            entry.broken = row.o_drvBroken;
            entry.enabled = row.o_drvEnabled;
            entry.cleaningRequired = row.o_cleaningRequired;
            entry.offlineReason = row.o_offlineReason;
            entry.softState = row.o_softState;
            zqstrcpy(entry.driveGuid, row.o_driveGuid);
            entry.attribute = row.o_attribute;
            zqstrcpy(entry.privateData, row.o_privateData);
            entry.elementAddress = row.o_ElementAddress;
            entry.isOccupied = row.o_isOccupied;
            zqstrcpy(entry.scsiDeviceIdentifier, row.o_SCSIDeviceIdentifier);
            return 0;
        },
        [&](int rc) {
            // The entries read so far stay in the response for its release.
            setError(MM_ERR_DATABASE, "Retrieving the drive list failed");
            appendError(": ");
            appendError(st.getErrorStr(rc));
            m_bDBError = true;
            // The database flag and the code's cause are set after the text, in the same way as in
            // getDriveInfoForDM.
            zqMarkCodeCause(*this);
            m_debug.Error(kTag, ":%s:%d: Retrieving Drive list failed. Error Code [%d], Error String [%s]", ZQ_FILE,
                          __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}

// ---------------------------------------------------------------- data mover

int ZQMMDBDriveInfo::getDriveInfoForDM(int driveId, MMDriveInfoForDM& record)
{
    static const char kTag[] = "ZQMMDBDriveInfo::getDriveInfoForDM";
    MMS2FillDriveInfoForDM st(nullptr);
    // The row points into the statement's own buffer. It is filled by the fetch below and read
    // only after that fetch succeeds.
    MMS2FillDriveInfoForDM_t& row = *st.getDataPtr();
    st.setValues(driveId, 0);

    // Exactly one row is expected. A missing row and a failed read both end the call.
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        m_debug.Error(kTag, ":%s:%d: Failed to get drive information for Drive [%d], due to error %d, string %s",
                      ZQ_FILE, __LINE__, driveId, rc, st.getErrorStr(rc));
        // A missing row gets a fixed text, and every other code gets the statement's own error
        // string.
        setError(MM_ERR_DATABASE, rc == MM_DB_NO_ROW ? "No information for the drive" : st.getErrorStr(rc));
        m_bDBError = true;
        zqMarkCodeCause(*this);
        return -1;
    }

    record.driveId = row.o_driveID;
    zqstrcpy(record.driveName, row.o_driveName);
    zqstrcpy(record.driveAliasName, row.o_driveAliasName);
    record.driveNumber = row.o_driveNumber;
    record.driveType = row.o_driveType;
    // Fixed-width fields of the record go through copyPadded, so no bytes from a reused record
    // stay behind the new text.
    copyPadded(record.vendor, row.o_vendor);
    copyPadded(record.model, row.o_model);
    record.mediaId = row.o_mediaId;
    record.volumeId = row.o_volumeId;
    record.mountStatus = row.o_mountStatus;
    record.lastLogicalUnmountTime = row.o_LastLogicalUnmountTime;
    record.lastUseTime = row.o_LastUseTime;
    record.currentFileMarker = row.o_CurrentFileMarker;
    record.fileMarkerCacheType = row.o_fileMarkerCacheType;
    copyPadded(record.slotName, row.o_SlotName);
    copyPadded(record.serialNumber, row.o_serialNumber);
    record.driveElementAddress = row.o_driveElementAddress;
    record.slotElementAddress = row.o_slotElementAddress;
    record.driveAttribute = row.o_driveAttribute;
    record.opPhase = row.o_opPhase;
    record.driveRequestId = row.o_driveRequestId;
    record.masterPoolId = row.o_masterPoolID;
    record.clientId = row.o_driveClientID;
    record.drivePoolId = row.o_drivePoolID;
    record.libraryId = row.o_libraryID;
    record.driveControllerId = row.o_driveControllerID;
    zqstrcpy(record.driveControllerName, row.o_driveControllerName);
    copyPadded(record.scsiId, row.o_SCSIId);
    // A disk drive's access path is the data mover's own.
    if (row.o_driveType != MM_DRIVE_TYPE_DISK)
        copyPadded(record.accessPath, row.o_accessPath);
    // driveClientId and clientId both take the same column.
    record.driveClientId = row.o_driveClientID;
    record.mediaAgentAttribute = row.o_mediaAgentAttribute;
    record.drivePoolType = row.o_drivePoolType;
    record.doEject = row.o_doEject;
    record.scanIntervalInSec = row.o_scanIntervalInSec;
    copyPadded(record.scsiDeviceIdentifier, row.o_SCSIDeviceIdentifier);
    record.cleaningDurationSec = row.o_cleaningDurationSec;
    // Only an NDMP drive pool reaches its drives through a NAS host.
    if (row.o_drivePoolType == MM_DRIVE_POOL_TYPE_NDMP) {
        zqstrcpy(record.nasHostName, row.o_nasHostName);
        zqstrcpy(record.login, row.o_login);
        // The old password bytes are cleared before the new one is copied in, so a shorter
        // password leaves nothing of the longer one.
        zqWipe(record.password, sizeof record.password);
        zqstrcpy(record.password, row.o_passwd);
    }
    return 0;
}
