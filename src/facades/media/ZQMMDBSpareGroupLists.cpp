// The media of one spare group with their whereabouts: the cleaning media
// list, and the console's media list of the group.
#include "facades/ZQMMDBSpareGroup.h"

#include "Db/Proc/MMS2getSpareMediaListForGUI.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMMediaDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMExportLocationDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/libraries/MMSlotDB.h"
#include "tables/media/MMContainerDB.h"
#include "tables/media/MMSpareGroupDB.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

namespace {

// Media type id handled as disk media: such a medium gets kFlagDiskMedia and no place lookup, so
// its location text stays empty.
constexpr int kDiskMediaType = 10001;

// MMMedia.MediaLocation.
constexpr int kInSlot = 1;
// With kInSlot, these are the MediaLocation values both lists look at; any other value leaves the
// location at Not Available.
constexpr int kInDrive = 2;
constexpr int kAtExportLocation = 3;

// Flag bits of a cleaning media entry.
constexpr int kFlagListed = 0x200;
// kFlagNoLibrary marks a medium with LibraryId 0, kFlagLibraryType4or5 one whose library is of
// type 4 or 5, and kFlagDiskMedia one of kDiskMediaType.
constexpr int kFlagNoLibrary = 0x2;
constexpr int kFlagLibraryType4or5 = 0x4;
constexpr int kFlagDiskMedia = 0x8;

constexpr int kLibraryDisk = 3;

// Location text used when no place can be given.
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
    // emplace does not replace an existing key, so a later row for the same medium is ignored; the
    // map points into rows, which must outlive it and stay unchanged while it is used.
    std::map<int, const Row*> map;
    for (const Row& row : rows)
        map.emplace(row.MediaId, &row);
    return map;
}

// Frees the texts of each entry of a cleaning media list and the array:
// null array, count 0.
void releaseCleaningEntries(MMGetCleaningMediaListResp& resp)
{
    zqReleasePair(resp.numEntries, resp.entries, [](MMCleaningMediaInfo& entry) {
        // Each of the four texts is freed and nulled; a text that was never copied is null here.
        for (char** text : {&entry.barCode, &entry.uniqueId, &entry.location, &entry.containerName}) {
            delete[] * text;
            *text = nullptr;
        }
    });
}

} // namespace

// ---------------------------------------------------------------- cleaning media

// What the entries of one cleaning media list look up, kept for the call:
// the slots and drives of the group's media (read once each) and the
// libraries, export locations and containers read so far.
struct ZQMMDB_INTERNAL ZQMMDBSpareGroup::CleaningList {
    // Each table object takes the caller's debug object.
    explicit CleaningList(MMDebug& debug)
        : slots(debug), drives(debug), libraries(debug), exportLocations(debug), containers(debug)
    { }
    // Log tag of every line written while building a cleaning list.
    static constexpr const char* kTag = "ZQMMDBSpareGroup::getCleaningMediaList";
    MMSlotDB slots;
    MMTableList<MMSlot_t> slotRows;
    // slotOf and driveOf point into slotRows and driveRows of the same object, so those rows must
    // stay as read for the whole call.
    std::map<int, const MMSlot_t*> slotOf;
    MMDriveDB drives;
    MMTableList<MMDrive_t> driveRows;
    std::map<int, const MMDrive_t*> driveOf;
    MMLibraryDB libraries;
    // Library type per library id, filled on first use so each library is read once per list.
    std::map<int, int> libraryTypeOf;
    MMExportLocationDB exportLocations;
    std::map<int, std::string> exportNameOf; // "" when it has no row
    MMContainerDB containers;
    std::map<int, std::pair<bool, std::string>> containerOf; // found, name
};

// Builds one entry per medium of the group: the media are read first, then the group's slots and
// drives in bulk, then each entry, with library types, export names and containers cached in
// CleaningList for the call.
int ZQMMDBSpareGroup::getCleaningMediaList(MMGetCleaningMediaListReq& req, MMGetCleaningMediaListResp& resp)
{
    const int spareGroupId = req.spareGroupId;
    MMMediaDB mediaTable(m_debug);
    MMTableList<MMMedia_t> media;
    if (mediaTable.getListInSpareGrp(spareGroupId, media.list, media.count) != 0)
        return zqTableFailed(*this, m_debug, mediaTable, CleaningList::kTag,
                             ":%s:%d: Failed to get Media Listfor Spare Group %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, spareGroupId);
    // No media: resp is left untouched and the result is 0.
    if (media.count <= 0)
        return 0;
    MMCleaningMediaInfo* entries = new (std::nothrow) MMCleaningMediaInfo[media.count];
    if (entries == nullptr)
        return zqNoMemory(*this, m_debug);
    // resp owns the array before any entry is filled, so a failing entry can free every text made
    // so far through resp.
    resp.entries = entries;
    resp.numEntries = static_cast<std::uint32_t>(media.count);

    CleaningList c(m_debug);
    // Its reads cannot fail the list; a failed bulk read only means per-medium reads later.
    cleaningReadPlaces(c, spareGroupId);
    // The first entry that fails ends the list with -1; its error has already been set by the step
    // that failed.
    for (int i = 0; i < media.count; ++i)
        if (cleaningEntry(c, media.list[i], entries[i]) != 0) {
            // No entry of a list that failed is handed out.
            releaseCleaningEntries(resp);
            return -1;
        }
    return 0;
}

// The slots and drives of the group's media, one read each; a medium they
// do not answer for is read on its own later.
void ZQMMDBSpareGroup::cleaningReadPlaces(CleaningList& c, int spareGroupId)
{
    // A failed bulk read is taken as an empty list, so no medium is found in the map and each one
    // is read on its own in cleaningPlace.
    if (c.slots.getListForMediaInSpareGrp(spareGroupId, c.slotRows.list, c.slotRows.count) != 0)
        c.slotRows.count = 0;
    c.slotOf = byMedium(c.slotRows);
    if (c.drives.getListForMediaInSpareGrp(spareGroupId, c.driveRows.list, c.driveRows.count) != 0)
        c.driveRows.count = 0;
    c.driveOf = byMedium(c.driveRows);
}

// One entry: texts, flags, place and container of the medium.
int ZQMMDBSpareGroup::cleaningEntry(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry)
{
    entry.mediaId = medium.MediaId;
    // If only one of the two copies fails, the other stays in entry and is freed with the list.
    entry.barCode = zqOwnedText(medium.BarCode);
    entry.uniqueId = zqOwnedText(medium.UniqueId);
    if (entry.barCode == nullptr || entry.uniqueId == nullptr)
        return zqNoMemory(*this, m_debug);
    // Every entry starts with kFlagListed; the library and disk flags are OR-ed onto it.
    entry.flags = kFlagListed;
    if (cleaningLibraryFlags(c, medium, entry) != 0)
        return -1;

    // Stays empty for disk media, since cleaningPlace returns before setting Not Available.
    std::string location;
    if (cleaningPlace(c, medium, entry, location) != 0)
        return -1;
    entry.location = zqOwnedText(location.c_str());
    if (entry.location == nullptr)
        return zqNoMemory(*this, m_debug);

    std::string containerName;
    // containerName stays empty for a medium in no container, or in one without a row.
    if (cleaningContainer(c, medium, entry, containerName) != 0)
        return -1;
    entry.containerName = zqOwnedText(containerName.c_str());
    if (entry.containerName == nullptr)
        return zqNoMemory(*this, m_debug);
    entry.zeroNumber = 0;
    return 0;
}

// The library flags: a medium outside every library is flagged and not
// looked up; a library that cannot be read fails the list.
int ZQMMDBSpareGroup::cleaningLibraryFlags(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry)
{
    if (medium.LibraryId == 0) {
        entry.flags |= kFlagNoLibrary;
        return 0;
    }
    auto known = c.libraryTypeOf.find(medium.LibraryId);
    if (known == c.libraryTypeOf.end()) {
        MMLibrary_t library;
        if (c.libraries.getInfo(medium.LibraryId, library) != 0)
            return zqTableFailed(
                *this, m_debug, c.libraries, c.kTag,
                ":%s:%d: Failed to retrieve Library Info for media id[%d] , due to error %d, string %s", ZQ_FILE,
                __LINE__, medium.MediaId);
        // The type is cached even when it is neither 4 nor 5, so each library is read only once
        // per list.
        known = c.libraryTypeOf.emplace(medium.LibraryId, library.LibraryTypeId).first;
    }
    if (known->second == 4 || known->second == 5)
        entry.flags |= kFlagLibraryType4or5;
    return 0;
}

// The place of the medium and its location text. A slot or drive that
// cannot be read sets the error, writes its line and leaves "Not Available";
// the list goes on. An export location without a row leaves "Not
// Available"; one that cannot be read fails the list.
int ZQMMDBSpareGroup::cleaningPlace(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry,
                                    std::string& location)
{
    // Disk media get only the flag; mediaLocation and the location text are left as they are.
    if (medium.MediaTypeId == kDiskMediaType) {
        entry.flags |= kFlagDiskMedia;
        return 0;
    }
    // Default text, kept when the place cannot be found or the location is none of the three.
    location = kNotAvailable;
    if (medium.MediaLocation == kInSlot) {
        MMSlot_t own;
        const MMSlot_t* slot = nullptr;
        // The bulk read is tried first; own is read only for a medium the bulk read has no row
        // for, and it lives until the end of this branch, where slot is last used.
        const auto found = c.slotOf.find(medium.MediaId);
        if (found != c.slotOf.end())
            slot = found->second;
        else if (c.slots.getSlotForMedia(medium.MediaId, own) == 0)
            slot = &own;
        else
            zqTableFailed(*this, m_debug, c.slots, c.kTag,
                          ":%s:%d: Failed to retrieve Slot Info for media id %d, due to error %d, string %s", ZQ_FILE,
                          __LINE__, medium.MediaId);
        if (slot != nullptr) {
            entry.mediaLocation = kInSlot;
            entry.slotNumberA = slot->SlotNumber9;
            entry.slotNumberB = slot->SlotNumber8;
            entry.slotId = slot->SlotId;
            // The slot's barcode is taken whole; drive and export location names go through
            // location63.
            location = slot->BarCode;
        }
    } else if (medium.MediaLocation == kInDrive) {
        MMDrive_t own;
        const MMDrive_t* drive = nullptr;
        const auto found = c.driveOf.find(medium.MediaId);
        if (found != c.driveOf.end())
            drive = found->second;
        else if (c.drives.getInfoByMid(medium.MediaId, own) == 0)
            drive = &own;
        else
            zqTableFailed(*this, m_debug, c.drives, c.kTag,
                          ":%s:%d: Failed to retrieve drive Info for media id[%d] , due to error %d, string %s",
                          ZQ_FILE, __LINE__, medium.MediaId);
        if (drive != nullptr) {
            entry.mediaLocation = kInDrive;
            entry.driveId = drive->DriveId;
            location = location63(drive->AliasName);
        }
    } else if (medium.MediaLocation == kAtExportLocation) {
        // Set before the read, so a location without a row still gives its id, with Not Available
        // as its text.
        entry.mediaLocation = kAtExportLocation;
        entry.exportLocationId = medium.ExportLocationId;
        auto known = c.exportNameOf.find(medium.ExportLocationId);
        if (known == c.exportNameOf.end()) {
            MMExportLocation_t place;
            std::string name;
            // A read with no row leaves name empty; any other failure ends the list.
            if (c.exportLocations.getInfo(medium.ExportLocationId, place) == 0)
                name = location63(place.ExportLocationName);
            else if (c.exportLocations.getDBError() != MM_DB_NO_ROW)
                return zqTableFailed(
                    *this, m_debug, c.exportLocations, c.kTag,
                    ":%s:%d: Failed to retrieve Export Location %d for media id[%d] , due to error %d, string %s",
                    ZQ_FILE, __LINE__, medium.ExportLocationId, medium.MediaId);
            // The empty name is cached as well, so media at the same missing location are not read
            // again and keep Not Available.
            known = c.exportNameOf.emplace(medium.ExportLocationId, name).first;
        }
        if (!known->second.empty())
            location = known->second;
    }
    return 0;
}

// The container of the medium: one in none (or in one that no longer
// exists) has container 0 and an empty name; a container that cannot be
// read fails the list.
int ZQMMDBSpareGroup::cleaningContainer(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry,
                                        std::string& containerName)
{
    // ContainerId 0 means no container: containerId is not set and the name stays empty.
    if (medium.ContainerId == 0)
        return 0;
    auto known = c.containerOf.find(medium.ContainerId);
    if (known == c.containerOf.end()) {
        MMContainer_t container;
        // A read that finds no row is cached as not found, and any other failure ends the list;
        // each container is read at most once per list.
        if (c.containers.getInfo(medium.ContainerId, container) == 0)
            known = c.containerOf.emplace(medium.ContainerId, std::make_pair(true, container.ContainerName)).first;
        else if (c.containers.getDBError() == MM_DB_NO_ROW)
            known = c.containerOf.emplace(medium.ContainerId, std::make_pair(false, std::string())).first;
        else
            return zqTableFailed(
                *this, m_debug, c.containers, c.kTag,
                ":%s:%d: Failed to retrieve container Info for media id[%d] , due to error %d, string %s", ZQ_FILE,
                __LINE__, medium.MediaId);
    }
    if (known->second.first) {
        // containerId is set only for a container that has a row.
        entry.containerId = medium.ContainerId;
        containerName = known->second.second;
    }
    return 0;
}

void ZQMMDBSpareGroup::freeGetCleaningMediaListResp(MMGetCleaningMediaListResp& resp)
{
    freeResponseStatus(resp.hdr);
    // An empty or already freed list needs only its header status freed.
    if (resp.entries == nullptr || resp.numEntries == 0)
        return;
    releaseCleaningEntries(resp);
}

// ---------------------------------------------------------------- console list

int ZQMMDBSpareGroup::getMediaListInGroupForGUI(int spareGroupId, MediaInfoForGUIList& list)
{
    // Appends one element per medium of the group to list, read by the procedure, with the group's
    // and its library's fields copied into each element.
    static const char kTag[] = "ZQMMDBSpareGroup::getMediaListInGroupForGUI";
    MMSpareGroupDB groups(m_debug);
    MMSpareGroup_t group;
    // The group and its library are read first; a failure copies the table's error and leaves list
    // unchanged.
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
    // list may already hold elements; on failure only those appended by this call are removed.
    const std::size_t before = list.size();
    int rc = st.setValues(spareGroupId);
    // lastMediaId and started merge consecutive rows of one medium: rows (media 5, volume 11) then
    // (media 5, volume 12) give one element with volumeCount 2, volumeIdA 11 and volumeIdB 12; a
    // third row of media 5 with volume 13 gives volumeCount 3 and volumeIdB 13. Rows of one medium
    // that are not adjacent give separate elements.
    int lastMediaId = 0;
    bool started = false;
    if (rc == 0)
        rc = zqReadRows(
            st,
            [&](const MMS2getSpareMediaListForGUI_t& row) {
                // Rows with MediaId 0 are skipped and do not change lastMediaId.
                if (row.MediaId == 0)
                    return;
                if (started && row.MediaId == lastMediaId) {
                    // started is set only after a push_back, so back() is the element of this
                    // medium.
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
                // Stays -1 unless the medium is in a slot.
                element.slotId = -1;
                element.usageCounter = row.usageCounter;
                element.volumeCount = 1;
                element.volumeIdA = row.VolumeId;
                element.spareGroupId = group.SpareGroupId;
                zqstrcpy(element.spareGroupName, group.SpareGroupName);
                element.spareGroupType = group.SpareGroupType;
                // Default location, replaced below by the slot, drive or export location name.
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
                    // Slot media of a library of type 3 or 4 keep Not Available as their location.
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
        // The procedure's code is reported as MM_ERR_DATABASE with its text, after the elements of
        // this call are removed.
        zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        m_debug.Error(kTag, ":%s:%d: Failed to get the media of Spare Group %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, spareGroupId, rc, st.getErrorStr(rc));
        return -1;
    }
    return 0;
}

// Clears the elements; the list itself stays usable.
void ZQMMDBSpareGroup::deleteList(MediaInfoForGUIList& list) { list.clear(); }
