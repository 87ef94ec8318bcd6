/*
 * Builds the media list responses of a library: the located lists found by library id or library
 * controller, the exported list and the assigned list. Each response owns a heap array of entries
 * whose text fields are heap copies; releaseMediaInfo2 and the free methods delete them and zero
 * the counts. fillMediaEntries gives each medium a location text, reading the library's slots and
 * drives once per call and keeping each export location name once. On failure a method sets an
 * error through the facade helpers and returns -1, in most paths after releasing what it
 * allocated.
 */
#include "facades/ZQMMDBLibInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/MMMediaDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMExportLocationDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/libraries/MMSlotDB.h"

#include <algorithm>
#include <map>
#include <string>

// ---- media lists of a library ----

namespace {

constexpr char kNotAvailable[] = "Not Available";

// Media location codes; a medium with any other code gets no location text.
constexpr int kInSlot = 1;
constexpr int kInDrive = 2;
constexpr int kAtExportLocation = 3;

// Libraries whose media in slots are shown at their export location (and,
// for the second, also those in drives).
constexpr int kLibraryTypeSlotsAtExport = 3;
constexpr int kLibraryTypeAllAtExport = 4;

// The first row of a list ordered by medium whose MediaId is mediaId; null
// when none.
template <class Row> const Row* rowOfMedium(const MMTableList<Row>& rows, int mediaId)
{
    // Binary search, so rows must be sorted by ascending MediaId. Example: rows 3, 5, 9 and
    // mediaId 6 land on 9, which does not match, so null is returned; 5 finds the second row.
    const Row* found =
        std::lower_bound(rows.begin(), rows.end(), mediaId, [](const Row& row, int id) { return row.MediaId < id; });
    return found != rows.end() && found->MediaId == mediaId ? found : nullptr;
}

// Frees the texts of each entry of a media list response and the array;
// null array and both counts 0.
template <class Resp> void releaseMediaInfo2(Resp& resp)
{
    zqReleasePair(resp.numMedia, resp.mediaList, [](MMMediaInfo2& entry) {
        delete[] entry.barCode;
        delete[] entry.uniqueId;
        delete[] entry.location;
        // Nulling the pointers keeps a later release of the same entry from deleting them again.
        entry.barCode = entry.uniqueId = entry.location = nullptr;
    });
    // Both counts are zeroed together because the builders always set them to the same value.
    resp.numMedia = 0;
    resp.numMedia2 = 0;
}

} // namespace

// Fills entries[0] to entries[media.count - 1], so entries must hold at least that many. The
// export location name is used when exported is set, when the medium is at its export location,
// when it is in a slot of a library of type 3 or 4, or in a drive of a library of type 4;
// otherwise the slot bar code or drive name is used. Returns -1 at the first failure, with texts
// already made owned by their entries.
int ZQMMDBLibInfo::fillMediaEntries(const char* tag, int libraryId, int libraryTypeId,
                                    const MMTableList<MMMedia_t>& media, MMMediaInfo2* entries, bool exported)
{
    // What the entries need is read once for the call: the slots and drives
    // of the library's media, each export location once.
    MMTableList<MMSlot_t> slots;
    MMTableList<MMDrive_t> drives;
    // The flags make each bulk read happen at most once per call, even when it finds nothing or
    // fails.
    bool slotsRead = false;
    bool drivesRead = false;
    // Keyed by export location id; "Not Available" is stored for a missing row too, so each id is
    // read once.
    std::map<int, std::string> exportNames;

    // The name of an export location: "Not Available" when it has no row;
    // a database error fails the list (-1, the table's code and text).
    auto exportName = [&](const MMMedia_t& medium, std::string& name) -> int {
        auto known = exportNames.find(medium.ExportLocationId);
        if (known == exportNames.end()) {
            MMExportLocationDB exportDB(m_debug);
            MMExportLocation_t row;
            const int rc = exportDB.getInfo(medium.ExportLocationId, row, nullptr);
            // A missing row is not an error: the medium just gets "Not Available".
            if (rc != 0 && exportDB.getDBError() != MM_DB_NO_ROW)
                return zqTableFailed(*this, m_debug, exportDB, tag,
                                     ":%s:%d: Failed to get Export Location %d for Media %d on Library %d due to "
                                     "error %d, string: %s",
                                     ZQ_FILE, __LINE__, medium.ExportLocationId, medium.MediaId, libraryId);
            known =
                exportNames.emplace(medium.ExportLocationId, rc == 0 ? row.ExportLocationName : kNotAvailable).first;
        }
        name = known->second;
        return 0;
    };
    auto slotName = [&](int mediaId) -> std::string {
        if (!slotsRead) {
            MMSlotDB slotDB(m_debug);
            // The return code is not checked; a failed read leaves the list empty and each medium
            // falls back to its own lookup below.
            slotDB.getListForMediaInLibrary(libraryId, slots.list, slots.count, nullptr);
            slotsRead = true;
        }
        if (const MMSlot_t* slot = rowOfMedium(slots, mediaId))
            return slot->BarCode;
        // Not among them (or they could not be read): the medium's own
        // lookup tells why.
        MMSlotDB slotDB(m_debug);
        MMSlot_t slot;
        if (slotDB.getSlotForMedia(mediaId, slot, nullptr) == 0)
            return slot.BarCode;
        // The failure is reported through zqTableFailed, yet the entry still gets "Not Available"
        // and filling goes on.
        zqTableFailed(*this, m_debug, slotDB, tag,
                      ":%s:%d: Failed to get Slot Info for Media %d on Library %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, mediaId, libraryId);
        return kNotAvailable;
    };
    // Same pattern as slotName, using the drive's name and a lookup of the drive by medium.
    auto driveName = [&](int mediaId) -> std::string {
        if (!drivesRead) {
            MMDriveDB driveDB(m_debug);
            driveDB.getListForMediaInLibrary(libraryId, drives.list, drives.count, nullptr);
            drivesRead = true;
        }
        if (const MMDrive_t* drive = rowOfMedium(drives, mediaId))
            return drive->DriveName;
        MMDriveDB driveDB(m_debug);
        MMDrive_t drive;
        if (driveDB.getInfoByMid(mediaId, drive, nullptr) == 0)
            return drive.DriveName;
        zqTableFailed(*this, m_debug, driveDB, tag,
                      ":%s:%d: Failed to get Drive Info for Media %d on Library %d due to error %d, string: %s",
                      ZQ_FILE, __LINE__, mediaId, libraryId);
        return kNotAvailable;
    };
    auto noMemory = [&](const char* line) {
        zqNoMemory(*this, m_debug, true);
        m_debug.Error(tag, line, ZQ_FILE, __LINE__);
        return -1;
    };

    // Example: in a library of type 4 a medium in a drive gets its export location name; in a
    // library of type 3 it gets the drive name.
    for (int i = 0; i < media.count; ++i) {
        const MMMedia_t& medium = media.list[i];
        MMMediaInfo2& entry = entries[i];
        entry.barCode = zqOwnedText(medium.BarCode);
        if (entry.barCode == nullptr)
            return noMemory(":%s:%d: Failed to allocate Memory for media list barcode ");
        entry.uniqueId = zqOwnedText(medium.UniqueId);
        if (entry.uniqueId == nullptr)
            return noMemory(exported ? ":%s:%d: Failed to allocate Memory for media list UniqueId "
                                     : ":%s:%d: Failed to allocate Memory for media list uniqueId ");
        // For an unknown location code no location text is made and entry.location is not touched
        // by this call.
        bool located = true;
        std::string location;
        if (exported || medium.MediaLocation == kAtExportLocation ||
            (medium.MediaLocation == kInSlot &&
             (libraryTypeId == kLibraryTypeSlotsAtExport || libraryTypeId == kLibraryTypeAllAtExport)) ||
            (medium.MediaLocation == kInDrive && libraryTypeId == kLibraryTypeAllAtExport)) {
            if (exportName(medium, location) != 0)
                return -1;
        } else if (medium.MediaLocation == kInSlot)
            location = slotName(medium.MediaId);
        else if (medium.MediaLocation == kInDrive)
            location = driveName(medium.MediaId);
        else
            located = false;
        if (located) {
            entry.location = zqOwnedText(location.c_str());
            if (entry.location == nullptr)
                return noMemory(":%s:%d: Failed to allocate Memory for media list exportLocation ");
        }
        // Ids are set only after all texts are made, so the entry that fails gets no ids from this
        // call.
        entry.mediaId = medium.MediaId;
        entry.mediaTypeId = medium.MediaTypeId;
    }
    return 0;
}

// Reads the library's media and gives the response one entry per medium. A negative libraryTypeId
// means the type is read from the library row. Counts are set before the array is made and zeroed
// if it cannot be.
template <class Resp> int ZQMMDBLibInfo::locatedMediaList(const char* tag, int libraryId, int libraryTypeId, Resp& resp)
{
    MMMediaDB mediaDB(m_debug);
    MMTableList<MMMedia_t> media;
    // This failure comes before any allocation, so the response is left as it was.
    if (mediaDB.getList(libraryId, media.list, media.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mediaDB, tag,
                             ":%s:%d: Failed to get Media List on Library %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, libraryId);
    resp.numMedia = resp.numMedia2 = static_cast<std::uint32_t>(media.count);
    // With no media no array is made, the counts are 0 and filling loops over nothing, so 0 is
    // returned.
    if (media.count > 0) {
        resp.mediaList = new (std::nothrow) MMMediaInfo2[media.count];
        if (resp.mediaList == nullptr) {
            resp.numMedia = resp.numMedia2 = 0; // no array: no count
            zqNoMemory(*this, m_debug, true);
            m_debug.Error(tag, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
            return -1;
        }
    }
    if (libraryTypeId < 0) {
        MMLibraryDB libraryDB(m_debug);
        MMLibrary_t library;
        if (libraryDB.getInfo(libraryId, library, nullptr) != 0) {
            // No entry is filled yet: none is handed out.
            releaseMediaInfo2(resp);
            return zqTableFailed(*this, m_debug, libraryDB, tag,
                                 ":%s:%d: Failed to get library info List on Library %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, libraryId);
        }
        libraryTypeId = library.LibraryTypeId;
    }
    // A failed fill releases the response header as well as the entries and texts made so far.
    if (fillMediaEntries(tag, libraryId, libraryTypeId, media, resp.mediaList, false) != 0) {
        freeResponseStatus(resp.respHdr);
        releaseMediaInfo2(resp);
        return -1;
    }
    return 0;
}

int ZQMMDBLibInfo::getMediaList(MMGetMediaListReq& req, MMGetMediaListResp& resp)
{
    // -1 makes locatedMediaList read the library's type itself.
    return locatedMediaList("ZQMMDBLibInfo::getMediaList", req.libraryId, -1, resp);
}

int ZQMMDBLibInfo::getMediaListByLibCtrl(MMGetMediaListByLibCtrlReq& req, MMGetMediaListByLibCtrlResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getMediaListByLibCtrl";
    MMLibraryDB libraryDB(m_debug);
    MMLibrary_t library;
    if (libraryDB.getInfoByLibCtrlId(req.libraryControllerId, library, nullptr) != 0)
        return zqTableFailed(*this, m_debug, libraryDB, kTag,
                             ":%s:%d: Failed to get Library Info  by Library Controller %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.libraryControllerId);
    // The controller lookup yields both the library id and its type, so no second library read is
    // needed.
    return locatedMediaList(kTag, library.LibraryId, library.LibraryTypeId, resp);
}

// Passing exported as true gives every entry its export location name, so the library type of 0
// never takes part in the choice.
int ZQMMDBLibInfo::getExportedMediaList(MMGetExportedMediaListReq& req, MMGetExportedMediaListResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getExportedMediaList";
    MMMediaDB mediaDB(m_debug);
    MMTableList<MMMedia_t> media;
    if (mediaDB.getExportedList(req.libraryId, media.list, media.count, nullptr) != 0) {
        zqTableFailed(*this, m_debug, mediaDB, kTag,
                      ":%s:%d: Failed to get Exported Media List on Library %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, req.libraryId);
        freeGetExportedMediaListResp(resp);
        return -1;
    }
    resp.numMedia = resp.numMedia2 = static_cast<std::uint32_t>(media.count);
    // No exported media: counts are 0, no array is made and the call succeeds.
    if (media.count < 1)
        return 0;
    resp.mediaList = new (std::nothrow) MMMediaInfo2[media.count];
    if (resp.mediaList == nullptr) {
        zqNoMemory(*this, m_debug, true);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
        resp.numMedia = resp.numMedia2 = 0;
        return -1;
    }
    if (fillMediaEntries(kTag, req.libraryId, 0, media, resp.mediaList, true) != 0) {
        freeGetExportedMediaListResp(resp);
        return -1;
    }
    return 0;
}

// Takes media of the library and its exported media with AssignmentNumber above 0, library media
// first; entries are MMMediaInfo with only mediaId and barCode. Example: library media with
// numbers 0 and 2 and one exported medium with 1 give count 2: the second library medium, then the
// exported one.
int ZQMMDBLibInfo::getAssignedMediaList(MMGetAssignedMediaListReq& req, MMGetAssignedMediaListResp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getAssignedMediaList";
    MMMediaDB mediaDB(m_debug);
    MMTableList<MMMedia_t> inLibrary;
    MMTableList<MMMedia_t> exported;
    // A failure of the first read returns without freeing the response; a failure of the second
    // frees it.
    if (mediaDB.getList(req.libraryId, inLibrary.list, inLibrary.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mediaDB, kTag,
                             ":%s:%d: Failed to get Assigned Media List on Library %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.libraryId);
    if (mediaDB.getExportedList(req.libraryId, exported.list, exported.count, nullptr) != 0) {
        zqTableFailed(*this, m_debug, mediaDB, kTag,
                      ":%s:%d: Failed to get Assigned Media List on Library %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, req.libraryId);
        freeGetAssignedMediaListResp(resp);
        return -1;
    }
    auto assigned = [](const MMMedia_t& medium) { return medium.AssignmentNumber > 0; };
    const auto count = std::count_if(inLibrary.begin(), inLibrary.end(), assigned) +
        std::count_if(exported.begin(), exported.end(), assigned);
    resp.numMedia = resp.numMedia2 = static_cast<std::uint32_t>(count);
    if (count < 1)
        return 0;
    resp.mediaList = new (std::nothrow) MMMediaInfo[count];
    if (resp.mediaList == nullptr) {
        zqNoMemory(*this, m_debug, true);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
        resp.numMedia = resp.numMedia2 = 0;
        return -1;
    }
    std::size_t next = 0;
    // next follows the same filter as count, so it never passes the array's end.
    for (const MMTableList<MMMedia_t>* list : {&inLibrary, &exported})
        for (const MMMedia_t& medium : *list) {
            if (!assigned(medium))
                continue;
            MMMediaInfo& entry = resp.mediaList[next++];
            entry.mediaId = medium.MediaId;
            entry.barCode = zqOwnedText(medium.BarCode);
            if (entry.barCode == nullptr) {
                zqNoMemory(*this, m_debug, true);
                m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory for media list barcode ", ZQ_FILE, __LINE__);
                freeGetAssignedMediaListResp(resp);
                return -1;
            }
        }
    return 0;
}

void ZQMMDBLibInfo::freeGetMediaListResp(MMGetMediaListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    releaseMediaInfo2(resp);
}

void ZQMMDBLibInfo::freeGetMediaListByLibCtrlResp(MMGetMediaListByLibCtrlResp& resp)
{
    freeResponseStatus(resp.respHdr);
    releaseMediaInfo2(resp);
}

void ZQMMDBLibInfo::freeGetExportedMediaListResp(MMGetExportedMediaListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    releaseMediaInfo2(resp);
}

// Assigned entries own only their bar code text, so only that is deleted before the array.
void ZQMMDBLibInfo::freeGetAssignedMediaListResp(MMGetAssignedMediaListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    zqReleasePair(resp.numMedia, resp.mediaList, [](MMMediaInfo& entry) {
        delete[] entry.barCode;
        entry.barCode = nullptr;
    });
    resp.numMedia = 0;
    resp.numMedia2 = 0;
}
