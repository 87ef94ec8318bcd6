/*
 * Fills the response structures of library catalogue requests from database tables. Each getter
 * opens table objects on m_debug, reads rows for the request's library into a local MMTableList,
 * and copies the fields it needs into arrays allocated for the response. Arrays are allocated
 * through makeEntries, which writes the response's counts before allocating and zeroes them if
 * allocation fails, so the counts match what exists. Table failures go to zqTableFailed with the
 * lookup's tag and message, and allocation failures go to noMemory. The free routines release the
 * header status and the arrays a getter allocated; getVolumeList calls freeGetVolumeListResp
 * itself to undo a partly filled list.
 */
#include "facades/ZQMMDBLibInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMMiscDB.h"
#include "tables/MMVolumeDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/libraries/MMLibraryControllerDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/libraries/MMLibraryTypeDB.h"
#include "tables/libraries/MMSlotDB.h"
#include "tables/media/MMSpareGroupDB.h"

// ---- library catalogue lookups ----

namespace {

// Name put in place of an empty group name by the cleaning and deprecated group lookups; the spare
// and unidentified group lookups copy nothing for an empty name instead.
constexpr char kUnknown[] = "Unknown";
// Code set by getNewMediaSlotMap when the library's active controller is not in the alive soft
// state.
constexpr int kErrControllerNotAlive = 379;
// Soft state the active controller must report before new media slots are read.
constexpr int kControllerAlive = 1;

// An allocation of a lookup failed: 105 with the database-error flag, the
// out-of-memory event and the lookup's line; -1.
int noMemory(MMS2BaseError& facade, MMDebug& debug, const char* tag, const char* line)
{
    zqNoMemory(facade, debug, true);
    debug.Error(tag, line, ZQ_FILE, __LINE__);
    return -1;
}

// The entries of a response made at count (none for a count of 0), the
// count set into each of counts. No memory: the counts 0, noMemory with line,
// and -1.
template <class Entry, class... Counts>
int makeEntries(MMS2BaseError& facade, MMDebug& debug, const char* tag, const char* line, int count, Entry*& list,
                Counts&... counts)
{
    ((counts = count), ...);
    // The counts are written even for 0 or a negative count, but list is left as the caller had
    // it, so a caller relying on nullptr for an empty result must set it beforehand.
    if (count <= 0)
        return 0;
    // The nothrow form makes a failed allocation yield nullptr instead of throwing, which the test
    // below relies on.
    list = new (std::nothrow) Entry[count];
    if (list == nullptr) {
        ((counts = 0), ...);
        return noMemory(facade, debug, tag, line);
    }
    return 0;
}

} // namespace

// Regular and default spare groups of the library. Both numGroups and arrayLength receive the
// count; for example, 3 groups give numGroups 3, arrayLength 3 and three entries.
int ZQMMDBLibInfo::getSpareMediaGroups(MMGetSpareGrpListReq& req, MMGetSpareGrpListResp& resp)
{
    static const char kTag[] = "MLMLibInfo::handleGetSpareGrpList";
    MMSpareGroupDB groupDB(m_debug);
    MMTableList<MMSpareGroup_t> groups;
    if (groupDB.getRegAndDefSpareList(req.libraryId, groups.list, groups.count, nullptr) == -1)
        return zqTableFailed(*this, m_debug, groupDB, kTag,
                             ":%s:%d: Failed to get Spare Group List on Library %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.libraryId);
    if (makeEntries(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory for SpareGrou List", groups.count,
                    resp.groupList, resp.numGroups, resp.arrayLength) != 0)
        return -1;
    for (int i = 0; i < groups.count; ++i) {
        resp.groupList[i].spareGroupId = groups.list[i].SpareGroupId;
        // An empty name is not copied, so the entry's name keeps whatever the array allocation
        // left in it.
        if (groups.list[i].SpareGroupName[0] != '\0')
            zqstrcpy(resp.groupList[i].spareGroupName, groups.list[i].SpareGroupName);
    }
    return 0;
}

// Cleaning groups of the library. Only numGroups is set from the count, and each entry gets a
// name, with kUnknown for an empty one.
int ZQMMDBLibInfo::getClearingGrpList(MMGetCleaningGroupReq& req, MMGetCleaningGroupResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getClearingGrpList";
    MMSpareGroupDB groupDB(m_debug);
    MMTableList<MMSpareGroup_t> groups;
    if (groupDB.getCleaningGrpList(req.libraryId, groups.list, groups.count, nullptr) == -1)
        return zqTableFailed(*this, m_debug, groupDB, kTag,
                             ":%s:%d: Failed to get Cleaning Group List on Library %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.libraryId);
    if (makeEntries(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory for CleaningGroup List", groups.count,
                    resp.groupList, resp.numGroups) != 0)
        return -1;
    for (int i = 0; i < groups.count; ++i) {
        resp.groupList[i].spareGroupId = groups.list[i].SpareGroupId;
        const char* name = groups.list[i].SpareGroupName;
        zqstrcpy(resp.groupList[i].spareGroupName, name[0] != '\0' ? name : kUnknown);
    }
    return 0;
}

// The deprecated group is a single row, so a successful call always yields exactly one entry.
int ZQMMDBLibInfo::getDeprecatedGrpList(MMGetDeprecatedGroupReq& req, MMGetDeprecatedGroupResp& resp)
{
    static const char kTag[] = "MLMLibInfo::handleGetDeprecatedGrpList";
    MMSpareGroupDB groupDB(m_debug);
    MMSpareGroup_t group;
    if (groupDB.getDeprecatedGrp(req.libraryId, group, nullptr) == -1)
        return zqTableFailed(*this, m_debug, groupDB, kTag,
                             ":%s:%d: Failed to get Deprecated Group List on Library %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.libraryId);
    // The one entry, or (without memory) no entry and no count.
    if (makeEntries(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory for DeprecatedGroup List", 1,
                    resp.groupList, resp.numGroups) != 0)
        return -1;
    // makeEntries was given a count of 1 and returned 0, so groupList holds one entry here.
    resp.groupList[0].spareGroupId = group.SpareGroupId;
    zqstrcpy(resp.groupList[0].spareGroupName, group.SpareGroupName[0] != '\0' ? group.SpareGroupName : kUnknown);
    return 0;
}

// A single unidentified group is written straight into the response with no allocation, so
// freeGetUnidentifiedGrpResp only releases the header.
int ZQMMDBLibInfo::getUnidentifiedGroups(MMGetUnidentifiedGrpReq& req, MMGetUnidentifiedGrpResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getUnidentifiedGroups";
    MMSpareGroupDB groupDB(m_debug);
    MMSpareGroup_t group;
    if (groupDB.getUnidentifiedGrp(req.libraryId, group, nullptr) == -1)
        return zqTableFailed(
            *this, m_debug, groupDB, kTag,
            ":%s:%d: Failed to get Unidentified  Group Info for Library %d due to error %d, string: %s", ZQ_FILE,
            __LINE__, req.libraryId);
    resp.spareGroupId = group.SpareGroupId;
    if (group.SpareGroupName[0] != '\0')
        zqstrcpy(resp.spareGroupName, group.SpareGroupName);
    return 0;
}

// Two chained lookups resolve the host: the library's active controller gives a ClientId, and that
// client's record gives the network host name. Each failure is reported with the table that failed
// and the id it was asked for.
int ZQMMDBLibInfo::getLibraryHost(MMGetLibraryHostReq& req, MMGetLibraryHostResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getLibraryHost";
    MMLibraryControllerDB controllerDB(m_debug);
    MMLibraryController_t controller;
    if (controllerDB.getInfoForActiveCtrl(req.libraryId, controller, nullptr) == -1)
        return zqTableFailed(*this, m_debug, controllerDB, kTag,
                             ":%s:%d: Failed to get Active Ctrl Info for Library with ID : %d, due to error %d, "
                             "string: %s",
                             ZQ_FILE, __LINE__, req.libraryId);
    MMMiscDB miscDB(m_debug);
    APP_Client_t client;
    if (miscDB.getClientInfo(controller.ClientId, client, nullptr) == -1)
        return zqTableFailed(*this, m_debug, miscDB, kTag,
                             ":%s:%d: Failed to get Client Info for Client ID : %d, due to error %d, string: %s",
                             ZQ_FILE, __LINE__, controller.ClientId);
    zqstrcpy(resp.hostName, client.net_hostname);
    return 0;
}

int ZQMMDBLibInfo::getMediaTypes(MMGetMediaTypesReq& req, MMGetMediaTypesResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getMediaTypes";
    MMMediaTypeDB typeDB(m_debug);
    MMTableList<MMMediaType_t> types;
    // A nonzero cleaningTypes selects the cleaning media types; otherwise the library's ordinary
    // media types are listed.
    const int rc = req.cleaningTypes != 0
        ? typeDB.getCleaningTypesForLib(req.libraryId, types.list, types.count, nullptr)
        : typeDB.getMediaTypesForLib(req.libraryId, types.list, types.count, nullptr);
    // Any nonzero result counts as failure here, unlike the other list lookups, which test only
    // for -1.
    if (rc != 0)
        return zqTableFailed(*this, m_debug, typeDB, kTag,
                             ":%s:%d: Failed to get Media Type List on Library %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.libraryId);
    if (makeEntries(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory", types.count, resp.mediaTypeList,
                    resp.numMediaTypes, resp.arrayLength) != 0)
        return -1;
    for (int i = 0; i < types.count; ++i) {
        resp.mediaTypeList[i].mediaTypeId = types.list[i].MediaTypeId;
        zqstrcpy(resp.mediaTypeList[i].mediaTypeName, types.list[i].MediaTypeName);
        resp.mediaTypeList[i].mediaTypeValue = types.list[i].MediaTypeValue;
    }
    return 0;
}

// Drive id, name and alias of each drive of the library; numDrives and arrayLength both take the
// drive count.
int ZQMMDBLibInfo::getDrives(MMGetDriveListReq& req, MMGetDriveListResp& resp)
{
    static const char kTag[] = "MLMLibInfo::handleGetDriveList";
    MMDriveDB driveDB(m_debug);
    MMTableList<MMDrive_t> drives;
    if (driveDB.getList(req.libraryId, drives.list, drives.count, nullptr) == -1)
        return zqTableFailed(*this, m_debug, driveDB, kTag,
                             ":%s:%d: Failed to get drive list for library %d, due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.libraryId);
    if (makeEntries(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory", drives.count, resp.driveList,
                    resp.numDrives, resp.arrayLength) != 0)
        return -1;
    for (int i = 0; i < drives.count; ++i) {
        resp.driveList[i].driveId = drives.list[i].DriveId;
        zqstrcpy(resp.driveList[i].driveName, drives.list[i].DriveName);
        zqstrcpy(resp.driveList[i].aliasName, drives.list[i].AliasName);
    }
    return 0;
}

// Unlike the other lists, each volume name is separately allocated text, which is why
// freeGetVolumeListResp frees names entry by entry.
int ZQMMDBLibInfo::getVolumeList(MMGetVolumeListReq& req, MMGetVolumeListResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getVolumeList";
    MMVolumeDB volumeDB(m_debug);
    MMTableList<MMVolume_t> volumes;
    if (volumeDB.getList(req.libraryId, volumes.list, volumes.count, nullptr) == -1)
        return zqTableFailed(*this, m_debug, volumeDB, kTag,
                             ":%s:%d: Failed to get Volume List  for Library %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.libraryId);
    if (makeEntries(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory", volumes.count, resp.volumeList,
                    resp.numVolumes) != 0)
        return -1;
    for (int i = 0; i < volumes.count; ++i) {
        resp.volumeList[i].volumeId = volumes.list[i].VolumeId;
        resp.volumeList[i].volumeName = zqOwnedText(volumes.list[i].VolumeName);
        // If copying a name fails, the whole response is released, including names copied for
        // earlier entries and the list itself, and then numVolumes is set to 0 to match the
        // emptied list.
        if (resp.volumeList[i].volumeName == nullptr) {
            freeGetVolumeListResp(resp);
            resp.numVolumes = 0;
            return noMemory(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory for volume list VolumeName ");
        }
    }
    return 0;
}

// Takes the first volume of the library's list. With no volumes it returns 0 and leaves the
// response as it was.
int ZQMMDBLibInfo::getAnyVolume(MMGetAnyVolumeReq& req, MMGetAnyVolumeResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getAnyVolume";
    MMVolumeDB volumeDB(m_debug);
    MMTableList<MMVolume_t> volumes;
    if (volumeDB.getList(req.libraryId, volumes.list, volumes.count, nullptr) == -1)
        return zqTableFailed(*this, m_debug, volumeDB, kTag,
                             ":%s:%d: Failed to get Volume List  Gfor Library %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.libraryId);
    if (volumes.count < 1)
        return 0;
    // The name is copied before any response field is set, so an allocation failure leaves
    // volumeId and volumeName untouched.
    char* name = zqOwnedText(volumes.list[0].VolumeName);
    if (name == nullptr)
        return noMemory(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory for VolumeName ");
    resp.volumeId = volumes.list[0].VolumeId;
    resp.volumeName = name;
    return 0;
}

// With a host name, the host's ClientId selects the libraries on that library agent; without one,
// libraries on all agents are listed. The list is allocated here directly rather than through
// makeEntries, and it is set to nullptr when empty.
int ZQMMDBLibInfo::fetchLibraryList(MMGetLibraryListReq& req, MMGetLibraryListResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::fetchLibraryList";
    MMLibraryDB libraryDB(m_debug);
    MMTableList<MMLibrary_t> libraries;
    if (req.hostName != nullptr) {
        MMHostDB hostDB(m_debug);
        MMHost_t host;
        if (hostDB.getInfoByClientName(req.hostName, host, nullptr) == -1)
            return zqTableFailed(*this, m_debug, hostDB, kTag,
                                 ":%s:%d: Failed to get Host Info for host %s, due to error %d, string: %s", ZQ_FILE,
                                 __LINE__, req.hostName);
        if (libraryDB.getListOnLibAgent(host.ClientId, libraries.list, libraries.count, nullptr) == -1)
            return zqTableFailed(*this, m_debug, libraryDB, kTag,
                                 ":%s:%d: Failed to get List of Libraries on  host %s, due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, req.hostName);
    } else if (libraryDB.getListOnAllLibAgents(libraries.list, libraries.count, nullptr) != 0) {
        // The format has no library id, because this branch has none to report.
        return zqTableFailed(*this, m_debug, libraryDB, kTag,
                             ":%s:%d: Failed to get Library Agent List due to error %d, string: %s", ZQ_FILE, __LINE__);
    }
    // numLibraries is written before allocation and reset to 0 below if allocation fails, as
    // makeEntries does for the other lists.
    resp.numLibraries = libraries.count;
    if (libraries.count < 1) {
        resp.libraryList = nullptr;
        return 0;
    }
    resp.libraryList = new (std::nothrow) MMLibInfo2[libraries.count];
    if (resp.libraryList == nullptr) {
        resp.numLibraries = 0;
        return noMemory(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory");
    }
    for (int i = 0; i < libraries.count; ++i) {
        MMLibInfo2& entry = resp.libraryList[i];
        entry.libraryId = libraries.list[i].LibraryId;
        zqstrcpy(entry.libraryName, libraries.list[i].LibraryName);
        zqstrcpy(entry.aliasName, libraries.list[i].AliasName);
        entry.libraryTypeId = libraries.list[i].LibraryTypeId;
    }
    return 0;
}

// Both type fields of the response receive the same LibraryTypeId.
int ZQMMDBLibInfo::getLibraryTypes(MMGetLibraryTypeReq& req, MMGetLibraryTypeResp& resp)
{
    MMLibraryDB libraryDB(m_debug);
    MMLibrary_t library;
    if (libraryDB.getInfo(req.libraryId, library, nullptr) != 0)
        return zqTableFailed(*this, m_debug, libraryDB, "ZQMMDBLibInfo::getLibraryTypes",
                             ":%s:%d: Failed to get Library Type for Library %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.libraryId);
    resp.libraryType = library.LibraryTypeId;
    resp.libraryType2 = library.LibraryTypeId;
    return 0;
}

int ZQMMDBLibInfo::getLibraryConfiguration(MMGetLibraryConfigurationReq& req, MMGetLibraryConfigurationResp& resp)
{
    MMLibraryDB libraryDB(m_debug);
    MMLibrary_t library;
    if (libraryDB.getInfo(req.libraryId, library, nullptr) != 0)
        return zqTableFailed(*this, m_debug, libraryDB, "ZQMMDBLibInfo::getLibraryConfiguration",
                             ":%s:%d: Failed to get Library Info for Library %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.libraryId);
    resp.baseAddress = library.BaseAddress;
    resp.driveCount = library.DriveCount;
    // Any nonzero soft state is reported as 1; for example, a stored state of 5 gives softStateSet
    // 1.
    resp.softStateSet = library.LibrarySoftState != 0 ? 1 : 0;
    return 0;
}

int ZQMMDBLibInfo::getLibraryTypeInfo(MMGetLibraryTypeInfoReq& req, MMGetLibraryTypeInfoResp& resp)
{
    MMLibraryTypeDB typeDB(m_debug);
    MMLibraryType_t type;
    if (typeDB.getInfo(req.libraryTypeId, type, nullptr) == -1)
        return zqTableResult(*this, typeDB, -1);
    resp.libraryTypeId = type.LibraryTypeId;
    resp.numbers[0] = type.libraryTypeNumber1;
    resp.numbers[1] = type.libraryTypeNumber2;
    resp.numbers[2] = type.libraryTypeNumber3;
    resp.numbers[3] = type.libraryTypeNumber4;
    resp.numbers[4] = type.libraryTypeNumber5;
    zqstrcpy(resp.libraryTypeName, type.LibraryTypeName);
    return 0;
}

// The steps run in a fixed order: the library row, its active controller, the controller's alive
// check, the external GUID test, and only then the new media slots. Each earlier failure returns
// before any slot is read or any array is allocated.
int ZQMMDBLibInfo::getNewMediaSlotMap(MMGetNewMediaSlotMapReq& req, MMGetNewMediaSlotMapResp& resp)
{
    static const char kTag[] = "MLMLibInfo::handleGetNewMediaSlotMapReq";
    MMLibraryDB libraryDB(m_debug);
    MMLibrary_t library;
    if (libraryDB.getInfo(req.libraryId, library, nullptr) != 0)
        return zqTableFailed(*this, m_debug, libraryDB, kTag,
                             ":%s:%d: Unable to Identify New Media on Library %d due to error %d, string : %s", ZQ_FILE,
                             __LINE__, req.libraryId);
    MMLibraryControllerDB controllerDB(m_debug);
    MMLibraryController_t controller;
    if (controllerDB.getInfoForActiveCtrl(library.LibraryId, controller, nullptr) != 0)
        return zqTableFailed(*this, m_debug, controllerDB, kTag,
                             ":%s:%d: Unable to Identify New Media on Library %d due to error %d, string : %s", ZQ_FILE,
                             __LINE__, library.LibraryId);
    // A controller not in the alive state ends the request with code 379 and -1, even though both
    // lookups succeeded.
    if (controller.LibraryControllerSoftState != kControllerAlive) {
        zqSetCode(*this, kErrControllerNotAlive, true);
        return -1;
    }
    // A library with a non-empty ExternalGUID gets 0 and no slot list; the response's slot fields
    // are not touched.
    if (library.ExternalGUID[0] != '\0')
        return 0;
    MMSlotDB slotDB(m_debug);
    MMTableList<MMSlot_t> slots;
    if (slotDB.getNewMediaList(library.LibraryId, slots.list, slots.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, slotDB, kTag,
                             ":%s:%d: Unable to get slot map for new media on Library %d due to error %d, string : %s",
                             ZQ_FILE, __LINE__, library.LibraryId);
    if (makeEntries(*this, m_debug, kTag, ":%s:%d: Failed to allocate Memory", slots.count, resp.slotList,
                    resp.numSlots, resp.arrayLength) != 0)
        return -1;
    for (int i = 0; i < slots.count; ++i) {
        const MMSlot_t& slot = slots.list[i];
        MMSlotMap& entry = resp.slotList[i];
        entry.slotId = slot.SlotId;
        zqstrcpy(entry.barCode, slot.BarCode);
        entry.number1 = slot.SlotNumber1;
        entry.number2 = slot.SlotNumber2;
        // The third number of the map entry is taken from SlotNumber9.
        entry.number3 = slot.SlotNumber9;
        zqstrcpy(entry.slotText, slot.SlotText);
        zqstrcpy(entry.shortText, slot.SlotShortText);
    }
    return 0;
}

// ---- releases ----

void ZQMMDBLibInfo::freeGetSpareGrpListResp(MMGetSpareGrpListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Releases the group list by numGroups, and arrayLength is cleared so the response reports no
    // array.
    zqReleaseArray(resp.groupList, resp.numGroups);
    resp.arrayLength = 0;
}

// Only the header is released, because the host name is copied into the response and no array is
// allocated for it.
void ZQMMDBLibInfo::freeGetLibraryHostResp(MMGetLibraryHostResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBLibInfo::freeGetMediaTypesResp(MMGetMediaTypesResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Released by numMediaTypes; arrayLength is then cleared to match.
    zqReleaseArray(resp.mediaTypeList, resp.numMediaTypes);
    resp.arrayLength = 0;
}

void ZQMMDBLibInfo::freeGetUnidentifiedGrpResp(MMGetUnidentifiedGrpResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBLibInfo::freeGetDriveListResp(MMGetDriveListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // The drive list is deleted directly; numDrives keeps its value and only arrayLength is
    // cleared.
    delete[] resp.driveList;
    resp.driveList = nullptr;
    resp.arrayLength = 0;
}

void ZQMMDBLibInfo::freeGetVolumeListResp(MMGetVolumeListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // An absent list means there are no names to free either, so only the header is released.
    if (resp.volumeList == nullptr)
        return;
    // Each name is freed before the list that holds it; numVolumes is left as it is, so
    // getVolumeList zeroes it after calling this.
    for (int i = 0; i < resp.numVolumes; ++i) {
        delete[] resp.volumeList[i].volumeName;
        resp.volumeList[i].volumeName = nullptr;
    }
    delete[] resp.volumeList;
    resp.volumeList = nullptr;
}

void ZQMMDBLibInfo::freeGetAnyVolumeResp(MMGetAnyVolumeResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBLibInfo::freeGetLibraryListResp(MMGetLibraryListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Library entries hold no separately allocated text, so deleting the array releases all of it;
    // numLibraries is left unchanged.
    delete[] resp.libraryList;
    resp.libraryList = nullptr;
}

void ZQMMDBLibInfo::freeGetLibraryTypeResp(MMGetLibraryTypeResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBLibInfo::freeGetLibraryConfigurationResp(MMGetLibraryConfigurationResp& resp)
{
    freeResponseStatus(resp.respHdr);
    delete[] resp.elementList;
    resp.elementList = nullptr;
}

void ZQMMDBLibInfo::freeGetLibraryTypeInfoResp(MMGetLibraryTypeInfoResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBLibInfo::freeGetCleaningGroupResp(MMGetCleaningGroupResp& resp)
{
    freeResponseStatus(resp.respHdr);
    delete[] resp.groupList;
    resp.groupList = nullptr;
}

void ZQMMDBLibInfo::freeGetNewMediaSlotMapResp(MMGetNewMediaSlotMapResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Released by arrayLength rather than numSlots; makeEntries sets both to the same count, and
    // numSlots is cleared afterward.
    zqReleaseArray(resp.slotList, resp.arrayLength);
    resp.numSlots = 0;
}

void ZQMMDBLibInfo::freeGetDeprecatedGroupResp(MMGetDeprecatedGroupResp& resp)
{
    freeResponseStatus(resp.respHdr);
    delete[] resp.groupList;
    resp.groupList = nullptr;
}
