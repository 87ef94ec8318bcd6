// The media of one spare group with their whereabouts: the cleaning media
// list, and the console's media list of the group.
#include "facades/ZQMMDBSpareGroup.h"

#include "Db/Proc/MMS2getSpareMediaListForGUI.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/media/MMContainerDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMExportLocationDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/media/MMMediaDB.h"
#include "tables/libraries/MMSlotDB.h"
#include "tables/media/MMSpareGroupDB.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {

constexpr int kDiskMediaType = 10001;

// MMMedia.MediaLocation.
constexpr int kInSlot = 1;
constexpr int kInDrive = 2;
constexpr int kAtExportLocation = 3;

// Flag bits of a cleaning media entry.
constexpr int kFlagListed = 0x200;
constexpr int kFlagNoLibrary = 0x2;
constexpr int kFlagLibraryType4or5 = 0x4;
constexpr int kFlagDiskMedia = 0x8;

constexpr int kLibraryDisk = 3;

const char kNotAvailable[] = "Not Available";

// A location text cut to 63 bytes on a character boundary.
std::string location63(const char* text)
{
    char cut[64];
    zqstrcpy(cut, text);
    return cut;
}

// The rows of a list read, by media id (the first row of each medium).
template <class Row> std::map<int, const Row*> byMedium(const MMTableList<Row>& rows)
{
    std::map<int, const Row*> map;
    for (const Row& row : rows)
        map.emplace(row.MediaId, &row);
    return map;
}

} // namespace

// ---------------------------------------------------------------- cleaning media

int ZQMMDBSpareGroup::getCleaningMediaList(MMGetCleaningMediaListReq& req, MMGetCleaningMediaListResp& resp)
{
    static const char kTag[] = "ZQMMDBSpareGroup::getCleaningMediaList";
    const int spareGroupId = req.spareGroupId;
    MMMediaDB mediaTable(m_debug);
    MMTableList<MMMedia_t> media;
    if (mediaTable.getListInSpareGrp(spareGroupId, media.list, media.count) != 0)
        return zqTableFailed(*this, m_debug, mediaTable, kTag,
                             ":%s:%d: Failed to get Media Listfor Spare Group %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, spareGroupId);
    if (media.count <= 0)
        return 0;
    MMCleaningMediaInfo* entries = new (std::nothrow) MMCleaningMediaInfo[media.count];
    if (entries == nullptr)
        return zqNoMemory(*this, m_debug);
    resp.entries = entries;
    resp.numEntries = static_cast<std::uint32_t>(media.count);

    // The slots and drives of the group's media, one read each; a medium
    // they do not answer for is read on its own below.
    MMSlotDB slots(m_debug);
    MMTableList<MMSlot_t> slotRows;
    if (slots.getListForMediaInSpareGrp(spareGroupId, slotRows.list, slotRows.count) != 0)
        slotRows.count = 0;
    const std::map<int, const MMSlot_t*> slotOf = byMedium(slotRows);
    MMDriveDB drives(m_debug);
    MMTableList<MMDrive_t> driveRows;
    if (drives.getListForMediaInSpareGrp(spareGroupId, driveRows.list, driveRows.count) != 0)
        driveRows.count = 0;
    const std::map<int, const MMDrive_t*> driveOf = byMedium(driveRows);

    // Libraries, export locations and containers are read once each.
    MMLibraryDB libraries(m_debug);
    std::map<int, int> libraryTypeOf;
    MMExportLocationDB exportLocations(m_debug);
    std::map<int, std::string> exportNameOf; // "" when it cannot be read
    MMContainerDB containers(m_debug);
    std::map<int, std::pair<bool, std::string>> containerOf; // found, name

    for (int i = 0; i < media.count; ++i) {
        const MMMedia_t& medium = media.list[i];
        MMCleaningMediaInfo& entry = entries[i];
        entry.mediaId = medium.MediaId;
        entry.barCode = zqOwnedText(medium.BarCode);
        entry.uniqueId = zqOwnedText(medium.UniqueId);
        if (entry.barCode == nullptr || entry.uniqueId == nullptr)
            return zqNoMemory(*this, m_debug);
        entry.flags = kFlagListed;

        // Library: a medium outside every library is flagged and not looked up.
        if (medium.LibraryId == 0) {
            entry.flags |= kFlagNoLibrary;
        } else {
            auto known = libraryTypeOf.find(medium.LibraryId);
            if (known == libraryTypeOf.end()) {
                MMLibrary_t library;
                if (libraries.getInfo(medium.LibraryId, library) != 0)
                    return zqTableFailed(
                        *this, m_debug, libraries, kTag,
                        ":%s:%d: Failed to retrieve Library Info for media id[%d] , due to error %d, string %s",
                        ZQ_FILE, __LINE__, medium.MediaId);
                known = libraryTypeOf.emplace(medium.LibraryId, library.LibraryTypeId).first;
            }
            if (known->second == 4 || known->second == 5)
                entry.flags |= kFlagLibraryType4or5;
        }

        // Place.
        std::string location;
        if (medium.MediaTypeId == kDiskMediaType) {
            entry.flags |= kFlagDiskMedia;
        } else {
            location = kNotAvailable;
            if (medium.MediaLocation == kInSlot) {
                MMSlot_t own;
                const MMSlot_t* slot = nullptr;
                const auto found = slotOf.find(medium.MediaId);
                if (found != slotOf.end())
                    slot = found->second;
                else if (slots.getSlotForMedia(medium.MediaId, own) == 0)
                    slot = &own;
                else
                    zqTableFailed(*this, m_debug, slots, kTag,
                                  ":%s:%d: Failed to retrieve Slot Info for media id %d, due to error %d, string %s",
                                  ZQ_FILE, __LINE__, medium.MediaId);
                if (slot != nullptr) {
                    entry.mediaLocation = kInSlot;
                    entry.slotNumberA = slot->SlotNumber9;
                    entry.slotNumberB = slot->SlotNumber8;
                    entry.slotId = slot->SlotId;
                    location = slot->BarCode;
                }
            } else if (medium.MediaLocation == kInDrive) {
                MMDrive_t own;
                const MMDrive_t* drive = nullptr;
                const auto found = driveOf.find(medium.MediaId);
                if (found != driveOf.end())
                    drive = found->second;
                else if (drives.getInfoByMid(medium.MediaId, own) == 0)
                    drive = &own;
                else
                    zqTableFailed(*this, m_debug, drives, kTag,
                                  ":%s:%d: Failed to retrieve drive Info for media id[%d] , due to error %d, string %s",
                                  ZQ_FILE, __LINE__, medium.MediaId);
                if (drive != nullptr) {
                    entry.mediaLocation = kInDrive;
                    entry.driveId = drive->DriveId;
                    location = location63(drive->AliasName);
                }
            } else if (medium.MediaLocation == kAtExportLocation) {
                entry.mediaLocation = kAtExportLocation;
                entry.exportLocationId = medium.ExportLocationId;
                auto known = exportNameOf.find(medium.ExportLocationId);
                if (known == exportNameOf.end()) {
                    MMExportLocation_t place;
                    std::string name;
                    if (exportLocations.getInfo(medium.ExportLocationId, place) == 0)
                        name = location63(place.ExportLocationName);
                    known = exportNameOf.emplace(medium.ExportLocationId, name).first;
                }
                if (!known->second.empty())
                    location = known->second;
            }
        }
        entry.location = zqOwnedText(location.c_str());
        if (entry.location == nullptr)
            return zqNoMemory(*this, m_debug);

        // Container: a medium in none (or in one that no longer exists) has
        // container 0 and an empty name.
        std::string containerName;
        if (medium.ContainerId != 0) {
            auto known = containerOf.find(medium.ContainerId);
            if (known == containerOf.end()) {
                MMContainer_t container;
                if (containers.getInfo(medium.ContainerId, container) == 0)
                    known =
                        containerOf.emplace(medium.ContainerId, std::make_pair(true, container.ContainerName)).first;
                else if (containers.getDBError() == MM_DB_NO_ROW)
                    known = containerOf.emplace(medium.ContainerId, std::make_pair(false, std::string())).first;
                else
                    return zqTableFailed(
                        *this, m_debug, containers, kTag,
                        ":%s:%d: Failed to retrieve container Info for media id[%d] , due to error %d, string %s",
                        ZQ_FILE, __LINE__, medium.MediaId);
            }
            if (known->second.first) {
                entry.containerId = medium.ContainerId;
                containerName = known->second.second;
            }
        }
        entry.containerName = zqOwnedText(containerName.c_str());
        if (entry.containerName == nullptr)
            return zqNoMemory(*this, m_debug);
        entry.zeroNumber = 0;
    }
    return 0;
}

void ZQMMDBSpareGroup::freeGetCleaningMediaListResp(MMGetCleaningMediaListResp& resp)
{
    freeResponseStatus(resp.hdr);
    if (resp.entries == nullptr || resp.numEntries == 0)
        return;
    zqReleasePair(resp.numEntries, resp.entries, [](MMCleaningMediaInfo& entry) {
        for (char** text : {&entry.barCode, &entry.uniqueId, &entry.location, &entry.containerName}) {
            delete[] * text;
            *text = nullptr;
        }
    });
}

// ---------------------------------------------------------------- console list

int ZQMMDBSpareGroup::getMediaListInGroupForGUI(int spareGroupId, MediaInfoForGUIList& list)
{
    static const char kTag[] = "ZQMMDBSpareGroup::getMediaListInGroupForGUI";
    MMSpareGroupDB groups(m_debug);
    MMSpareGroup_t group;
    if (groups.getInfo(spareGroupId, group) != 0) {
        zqPassError(*this, groups);
        return -1;
    }
    MMLibraryDB libraries(m_debug);
    MMLibrary_t library;
    if (libraries.getInfo(group.LibraryId, library) != 0) {
        zqPassError(*this, libraries);
        return -1;
    }

    MMS2getSpareMediaListForGUI st(nullptr);
    st.setIsolationType(MM_ISOLATION_READ_UNCOMMITTED);
    const std::size_t before = list.size();
    int rc = st.setValues(spareGroupId);
    int lastMediaId = 0;
    bool started = false;
    if (rc == 0)
        rc = zqReadRows(
            st,
            [&](const MMS2getSpareMediaListForGUI_t& row) {
                if (row.MediaId == 0)
                    return;
                if (started && row.MediaId == lastMediaId) {
                    MediaInfoForGUI& element = list.back();
                    element.volumeCount += 1;
                    element.volumeIdB = row.VolumeId;
                    element.numberOfSoftErrorsB = row.numberOfSoftErrors;
                    element.numberOfHardErrorsB = row.numberOfHardErrors;
                    return;
                }
                MediaInfoForGUI element;
                element.mediaId = row.MediaId;
                zqstrcpy(element.barCode, row.BarCode);
                zqstrcpy(element.uniqueId, row.UniqueId);
                element.slotId = -1;
                element.usageCounter = row.usageCounter;
                element.volumeCount = 1;
                element.volumeIdA = row.VolumeId;
                element.spareGroupId = group.SpareGroupId;
                zqstrcpy(element.spareGroupName, group.SpareGroupName);
                element.spareGroupType = group.SpareGroupType;
                zqstrcpy(element.locationName, kNotAvailable);
                element.mediaLocation = row.MediaLocation;
                element.guiAttributes = row.guiAttributes;
                element.extendedAttributes = row.o_extendedAttributes;
                element.libraryId = library.LibraryId;
                zqstrcpy(element.libraryAliasName, library.AliasName);
                element.containerId = row.containerId;
                zqstrcpy(element.containerName, row.containerName);
                element.numberOfSoftErrorsA = row.numberOfSoftErrors;
                element.numberOfHardErrorsA = row.numberOfHardErrors;
                element.lastWriteTime = row.lastWriteTime;
                element.physicalBytesMB = row.physicalBytesMB;
                element.mediaStatusReason = row.o_mediaReasonStatus;
                if (row.MediaLocation == kInSlot) {
                    element.slotId = row.slotId;
                    if (library.LibraryTypeId != kLibraryDisk && library.LibraryTypeId != 4)
                        zqstrcpy(element.locationName, row.slotName);
                } else if (row.MediaLocation == kInDrive) {
                    element.driveId = row.driveId;
                    zqstrcpy(element.locationName, row.driveAliasName);
                } else if (row.MediaLocation == kAtExportLocation) {
                    element.exportLocationId = row.exportLocationId;
                    zqstrcpy(element.locationName, row.ExportLocation);
                }
                list.push_back(element);
                lastMediaId = row.MediaId;
                started = true;
            },
            [](int code) { return code; });
    if (rc != 0) {
        // No short list is handed out as the whole one.
        while (list.size() > before)
            list.pop_back();
        zqSetCode(*this, MM_ERR_DATABASE, true);
        m_debug.Error(kTag, ":%s:%d: Failed to get the media of Spare Group %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, spareGroupId, rc, st.getErrorStr(rc));
        return -1;
    }
    return 0;
}

void ZQMMDBSpareGroup::deleteList(MediaInfoForGUIList& list) { list.clear(); }
