/*
 * Builds the media lists the console shows for a library, plus the record of the single medium in
 * a drive, from stored procedure rows. Four of the list readers share readConsoleList, which can
 * first check that the library exists, then runs the statement for the library id and merges
 * consecutive rows of one medium into one element. A per-list fill function fills the element from
 * the first row; a per-list further function handles each later row, which also counts as another
 * volume. The reader of unidentified media makes one element per row and composes guiAttributes
 * from status and library-type bits. Lists are appended to; on a read failure the elements added
 * by the call are removed, a database error is set and -1 is returned, while the caller's earlier
 * entries stay.
 */
#include "facades/ZQMMDBLibInfo.h"

#include "Db/Proc/MMGetAGandAGCInfoForDriveId.h"
#include "Db/Proc/MMS2GUISP_getAssignedMediaList.h"
#include "Db/Proc/MMS2GUISP_getExportedMediaList.h"
#include "Db/Proc/MMS2GUISP_getMedByLastWriteLib.h"
#include "Db/Proc/MMS2GUISP_getMediaList.h"
#include "Db/Proc/MMS2GetNonTalvexMediaListForGUI.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/libraries/MMLibraryDB.h"

#include <cstddef>

// ---- console media lists ----

namespace {

// Location text given to a medium with no slot, no drive and no named export location.
constexpr char kNotAvailable[] = "Not Available";

// Values of o_MediaLocation that the readers branch on; any other value leaves a medium with no
// slot, drive or place name.
constexpr int kInSlot = 1;
constexpr int kInDrive = 2;
constexpr int kAtExportLocation = 3;

// Console attribute bits of a medium this system did not write.
constexpr std::int64_t kGuiNotWrittenHere = 0x40000;
// Set by getUnidentifiedMediaListForGUI in place of kGuiNotWrittenHere, so each such element
// carries exactly one of the two bits.
constexpr std::int64_t kGuiOther = 0x80000;
constexpr std::int64_t kGuiStatusBit1 = 0x20000;
constexpr std::int64_t kGuiStatusBit2 = 0x100000;
// Bits from media group membership, from the library type id and from a non-empty library GUID,
// all set by getUnidentifiedMediaListForGUI.
constexpr std::int64_t kGuiInMediaGroup = 0x1;
constexpr std::int64_t kGuiLibraryKindA = 0x10;
constexpr std::int64_t kGuiLibraryKindB = 0x4;
constexpr std::int64_t kGuiLibraryHasGuid = 0x400;

// The place of a medium by its location: its slot, drive or (named) export
// location; "Not Available" and no slot or drive otherwise. Texts are cut to
// their fields.
template <class Row> void placeMedium(MediaInfoForGUI& element, const Row& row)
{
    // Resets come first so an unknown location leaves no slot, no drive and "Not Available";
    // slotType and exportLocationId are not reset. Example: o_MediaLocation 3 with an empty
    // o_ExportLocation gives slotId -1, driveId -1 and the name "Not Available".
    element.slotId = -1;
    element.driveId = -1;
    zqstrcpy(element.locationName, kNotAvailable);
    element.mediaLocation = row.o_MediaLocation;
    if (row.o_MediaLocation == kInSlot) {
        element.slotId = row.o_slotId;
        element.slotType = row.o_slotType;
        zqstrcpy(element.locationName, row.o_slotName);
    } else if (row.o_MediaLocation == kInDrive) {
        element.driveId = row.o_driveId;
        zqstrcpy(element.locationName, row.o_driveAliasName);
    } else if (row.o_MediaLocation == kAtExportLocation && row.o_ExportLocation[0] != '\0') {
        element.exportLocationId = row.o_exportLocationId;
        zqstrcpy(element.locationName, row.o_ExportLocation);
    }
}

// The fields every merged console list takes from a medium's first row.
template <class Row> void fillCommon(MediaInfoForGUI& element, const Row& row)
{
    // volumeCount starts at 1 with the first row's volume as volumeIdA; readConsoleList raises the
    // count and sets volumeIdB for each further row of the same medium.
    element.mediaId = row.o_MediaId;
    zqstrcpy(element.barCode, row.o_BarCode);
    zqstrcpy(element.uniqueId, row.o_UniqueId);
    element.volumeCount = 1;
    element.volumeIdA = row.o_VolumeId;
    element.guiAttributes = row.o_guiAttributes;
    element.libraryId = row.o_libraryId;
    zqstrcpy(element.libraryAliasName, row.o_libraryAliasName);
    element.containerId = row.o_containerId;
    zqstrcpy(element.containerName, row.o_containerName);
    element.archiveGroupId = row.o_archiveGroupId;
    zqstrcpy(element.archiveGroupName, row.o_archiveGroupName);
    element.archiveGroupCopyId = row.o_archiveGroupCopyId;
    zqstrcpy(element.archiveGroupCopyName, row.o_archiveGroupCopyName);
    element.isPrimaryCopy = row.o_isPrimaryCopy;
    element.archStreamNum = row.o_archStreamNum;
    element.spareGroupId = row.o_spareGroupId;
    zqstrcpy(element.spareGroupName, row.o_spareGroupName);
    element.spareGroupType = row.o_spareGroupType;
    element.usageCounter = row.o_usageCounter;
    element.numberOfExtRetentionJobsOnMedia = row.o_numberOfExtRetentionJobsOnMedia;
}

// The error counts and sizes of the media lists that carry them.
template <class Row> void fillCounts(MediaInfoForGUI& element, const Row& row)
{
    // The first row's error counts go to side A; SideBErrors puts a further row's counts on side
    // B.
    element.numberOfSoftErrorsA = row.o_numberOfSoftErrors;
    element.numberOfHardErrorsA = row.o_numberOfHardErrors;
    element.lastWriteTime = row.o_lastWriteTime;
    element.physicalBytesMB = row.o_physicalBytesMB;
    element.retentionExpireTime = row.o_retentionExpireTime;
    element.mediaStatusReason = row.o_mediaStatusReason;
}

// A further row of a medium of the lists that carry error counts: its
// counts are those of side B.
struct SideBErrors {
    // Used as the further function; only side B's error counts change, and every other field keeps
    // the first row's values.
    template <class Row> void operator()(MediaInfoForGUI& element, const Row& row) const
    {
        element.numberOfSoftErrorsB = row.o_numberOfSoftErrors;
        element.numberOfHardErrorsB = row.o_numberOfHardErrors;
    }
};

} // namespace

// Merging compares each row only with the last medium added, so the statement must return a
// medium's rows one after another. Example: MediaIds 7, 7, 9 give two elements, the first with
// volumeCount 2 and volumeIdB from the second row; a third row for 7 would make the count 3 and
// overwrite volumeIdB. Returns 0 or -1.
template <class Statement, class Fill, class Further>
int ZQMMDBLibInfo::readConsoleList(const char* tag, int libraryId, bool checkLibrary, MediaInfoForGUIList& list,
                                   Fill fill, Further further)
{
    // A failed library lookup returns through zqTableResult before any statement runs, so the list
    // is left as it was.
    if (checkLibrary) {
        MMLibraryDB libraries(m_debug);
        MMLibrary_t library;
        if (libraries.getInfo(libraryId, library, nullptr) != 0)
            return zqTableResult(*this, libraries, -1);
    }
    Statement st(nullptr);
    // The size before the call bounds both merging and trimming, so neither ever touches elements
    // the caller already had.
    const std::size_t before = list.size();
    // 0 never matches a kept row, since rows with MediaId 0 are dropped below.
    int lastMediaId = 0;
    int rc = st.setValues(libraryId);
    if (rc == 0)
        rc = zqReadRows(
            st,
            [&](const auto& row) {
                if (row.o_MediaId == 0)
                    return;
                // The size check makes sure a row is only merged into an element this call added,
                // even if the caller's last element has the same MediaId.
                if (row.o_MediaId == lastMediaId && list.size() > before) {
                    MediaInfoForGUI& element = list.back();
                    element.volumeCount += 1;
                    element.volumeIdB = row.o_VolumeId;
                    further(element, row);
                    return;
                }
                list.emplace_back();
                fill(list.back(), row);
                lastMediaId = row.o_MediaId;
            },
            [](int code) { return code; });
    // Trimming back to the size before the call means no partial list is handed out as the whole
    // one; the error text comes from st.getErrorStr(rc).
    if (rc != 0) {
        // No short list is handed out as the whole one.
        while (list.size() > before)
            list.pop_back();
        zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        m_debug.Error(tag, ":%s:%d: Failed to get the media list of library %d due to error %d, string: %s", ZQ_FILE,
                      __LINE__, libraryId, rc, st.getErrorStr(rc));
        return -1;
    }
    return 0;
}

// The fullest list: common fields, place, error counts and sizes, plus extended attributes, media
// type name and creation and export times.
int ZQMMDBLibInfo::getMediaListForGUI(int libraryId, MediaInfoForGUIList& list)
{
    using Row = MMS2GUISP_getMediaList_t;
    return readConsoleList<MMS2GUISP_getMediaList>(
        "ZQMMDBLibInfo::getMediaListForGUI", libraryId, true, list,
        [](MediaInfoForGUI& element, const Row& row) {
            fillCommon(element, row);
            placeMedium(element, row);
            // The slot element address is taken only for a medium in a slot; other elements keep
            // the value they were constructed with.
            if (row.o_MediaLocation == kInSlot)
                element.slotElementAddress = row.o_slotElementAddress;
            fillCounts(element, row);
            element.extendedAttributes = row.o_extendedAttributes;
            zqstrcpy(element.mediaTypeName, row.o_mediaTypeName);
            element.creationTime = row.o_creationTime;
            element.lastExportTime = row.o_lastExportTime;
        },
        SideBErrors());
}

// Same as the full list but without the slot element address, extended attributes or times.
int ZQMMDBLibInfo::getAssignedMediaListByLibrary(int libraryId, MediaInfoForGUIList& list)
{
    using Row = MMS2GUISP_getAssignedMediaList_t;
    return readConsoleList<MMS2GUISP_getAssignedMediaList>(
        "ZQMMDBLibInfo::getAssignedMediaListByLibrary", libraryId, true, list,
        [](MediaInfoForGUI& element, const Row& row) {
            fillCommon(element, row);
            placeMedium(element, row);
            fillCounts(element, row);
            zqstrcpy(element.mediaTypeName, row.o_mediaTypeName);
        },
        SideBErrors());
}

// Only the common fields and the place; further rows just add a volume, and no error counts or
// sizes are filled.
int ZQMMDBLibInfo::getMediaListByLastWriteLibrary(int libraryId, MediaInfoForGUIList& list)
{
    using Row = MMS2GUISP_getMedByLastWriteLib_t;
    return readConsoleList<MMS2GUISP_getMedByLastWriteLib>(
        "ZQMMDBLibInfo::getMediaListByLastWriteLibrary", libraryId, true, list,
        [](MediaInfoForGUI& element, const Row& row) {
            fillCommon(element, row);
            placeMedium(element, row);
        },
        [](MediaInfoForGUI&, const Row&) {});
}

// Each element is placed at its export location whatever the row's location code, and the name is
// copied even when empty; slotId and driveId are not set here.
int ZQMMDBLibInfo::getExportedMediaListForGUI(int libraryId, MediaInfoForGUIList& list)
{
    using Row = MMS2GUISP_getExportedMediaList_t;
    return readConsoleList<MMS2GUISP_getExportedMediaList>(
        "ZQMMDBLibInfo::getExportedMediaListForGUI", libraryId, true, list,
        [](MediaInfoForGUI& element, const Row& row) {
            fillCommon(element, row);
            element.mediaLocation = kAtExportLocation;
            element.exportLocationId = row.o_exportLocationId;
            zqstrcpy(element.locationName, row.o_ExportLocation);
            fillCounts(element, row);
            zqstrcpy(element.mediaTypeName, row.o_MediaTypeName);
            element.creationTime = row.o_creationTime;
            element.lastExportTime = row.o_lastExportTime;
        },
        SideBErrors());
}

// Unlike the other readers, no library check is made and rows are not merged: each row becomes its
// own element, always placed in a slot.
int ZQMMDBLibInfo::getUnidentifiedMediaListForGUI(int libraryId, MediaInfoForGUIList& list)
{
    static const char kTag[] = "ZQMMDBLibInfo::getUnidentifiedMediaListForGUI";
    MMS2GetNonTalvexMediaListForGUI st(nullptr);
    const std::size_t before = list.size();
    int rc = st.setValues(libraryId);
    if (rc == 0)
        rc = zqReadRows(
            st,
            [&](const MMS2GetNonTalvexMediaListForGUI_t& row) {
                list.emplace_back();
                MediaInfoForGUI& element = list.back();
                zqstrcpy(element.barCode, row.o_BarCode);
                // No mediaId, uniqueId or volume fields are filled for these media.
                element.mediaLocation = kInSlot;
                element.slotId = row.o_SlotId;
                element.slotType = row.o_SlotType;
                zqstrcpy(element.locationName, row.o_SlotName);
                element.driveId = -1;
                element.libraryId = row.o_libraryId;
                zqstrcpy(element.libraryAliasName, row.o_libraryAliasName);
                element.containerId = row.o_containerId;
                zqstrcpy(element.containerName, row.o_containerName);
                element.numberOfSoftErrorsA = row.o_numberOfSoftErrors_A;
                element.numberOfHardErrorsA = row.o_numberOfHardErrors_A;
                element.numberOfSoftErrorsB = row.o_numberOfSoftErrors_B;
                element.numberOfHardErrorsB = row.o_numberOfHardErrors_B;
                element.extendedAttributes = row.o_extendedAttributes;
                element.mediaStatusReason = row.o_mediaStatusReason;
                std::int64_t bits = 0;
                // Example: LibraryTypeId 3 and MediaStatus 0x5, with no media group and an empty
                // GUID, give 0x40000 | 0x20000 = 0x60000; with LibraryTypeId 8 the same status
                // gives 0x80000 | 0x20000.
                bits |= (row.o_LibraryTypeId != 8 && (row.o_MediaStatus & 0x4) != 0) ? kGuiNotWrittenHere : kGuiOther;
                if ((row.o_MediaStatus & 0x1) != 0)
                    bits |= kGuiStatusBit1;
                if ((row.o_MediaStatus & 0x2) != 0)
                    bits |= kGuiStatusBit2;
                if (row.o_isInMediaGroup > 0)
                    bits |= kGuiInMediaGroup;
                // Type 5 sets both kind bits, type 2 only kGuiLibraryKindA and type 4 only
                // kGuiLibraryKindB.
                if (row.o_LibraryTypeId == 5 || row.o_LibraryTypeId == 2)
                    bits |= kGuiLibraryKindA;
                if (row.o_LibraryTypeId == 5 || row.o_LibraryTypeId == 4)
                    bits |= kGuiLibraryKindB;
                if (row.o_LibraryExternalGUID[0] != '\0')
                    bits |= kGuiLibraryHasGuid;
                element.guiAttributes = bits;
            },
            [](int code) { return code; });
    // Same rule as in readConsoleList: elements added by this call are removed before the error is
    // reported.
    if (rc != 0) {
        while (list.size() > before)
            list.pop_back();
        zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        m_debug.Error(kTag, ":%s:%d: Failed to get the unidentified media of library %d due to error %d, string: %s",
                      ZQ_FILE, __LINE__, libraryId, rc, st.getErrorStr(rc));
        return -1;
    }
    return 0;
}

// Fills the caller's element from the first row for the drive. No row sets MM_ERR_NO_ROW and
// returns -1 without a log line; other errors go through zqFetchFailed. Fields not named here keep
// their old values.
int ZQMMDBLibInfo::getDriveMediaForGUI(int driveId, MediaInfoForGUI& element)
{
    MMGetAGandAGCInfoForDriveId st(nullptr);
    int rc = st.setValues(driveId);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc == MM_DB_NO_ROW) {
        zqSetCode(*this, MM_ERR_NO_ROW, false);
        return -1;
    }
    if (rc != 0)
        return zqFetchFailed(*this, st, rc);
    const MMGetAGandAGCInfoForDriveId_t& row = *st.getDataPtr();
    element.mediaId = row.o_mediaId;
    zqstrcpy(element.barCode, row.o_barCode);
    zqstrcpy(element.uniqueId, row.o_uniqueId);
    element.mediaLocation = kInDrive;
    element.driveId = row.o_driveId;
    zqstrcpy(element.driveAliasName, row.o_driveAliasName);
    // The drive alias serves both as the drive name and as the location text.
    zqstrcpy(element.locationName, row.o_driveAliasName);
    element.libraryId = row.o_libraryId;
    zqstrcpy(element.libraryAliasName, row.o_libraryName);
    element.guiAttributes = row.o_mediaAttributes;
    element.extendedAttributes = row.o_extendedAttributes;
    element.containerId = row.o_containerId;
    zqstrcpy(element.containerName, row.o_containerName);
    element.numberOfExtRetentionJobsOnMedia = row.o_numberOfExtRetentionJobsOnMedia;
    element.archiveGroupId = row.o_archiveGroupId;
    zqstrcpy(element.archiveGroupName, row.o_archiveGroupName);
    element.archiveGroupCopyId = row.o_archiveGroupCopyId;
    zqstrcpy(element.archiveGroupCopyName, row.o_archiveGroupCopyName);
    element.isPrimaryCopy = row.o_isPrimaryCopy;
    element.archStreamNum = row.o_archStreamNum;
    element.numberOfSoftErrorsA = row.o_numberOfSoftErrors_A;
    element.numberOfHardErrorsA = row.o_numberOfHardErrors_A;
    element.numberOfSoftErrorsB = row.o_numberOfSoftErrors_B;
    element.numberOfHardErrorsB = row.o_numberOfHardErrors_B;
    element.slotElementAddress = row.o_slotElementAddress;
    element.driveOccupied = row.o_DriveOccupied;
    zqstrcpy(element.LSCSName, row.o_LSCSName);
    element.mediaStatusReason = row.o_mediaStatusReason;
    return 0;
}

// Copies a subset of fields; error counts, times and extended attributes stay as they were. A slot
// name is copied only when slotId is non-zero and a drive alias only when driveId is non-zero,
// otherwise the target keeps its own. Example: archiveGroupId 0 blanks the target's archive group
// name even if the source holds text.
void ZQMMDBLibInfo::copyMediaInfo(MediaInfoForGUI& target, MediaInfoForGUI& source)
{
    if (&target == &source)
        return;
    target.mediaId = source.mediaId;
    target.volumeCount = source.volumeCount;
    target.volumeIdA = source.volumeIdA;
    target.volumeIdB = source.volumeIdB;
    target.guiAttributes = source.guiAttributes;
    target.mediaLocation = source.mediaLocation;
    target.libraryId = source.libraryId;
    target.slotType = source.slotType;
    target.slotId = source.slotId;
    target.driveId = source.driveId;
    target.exportLocationId = source.exportLocationId;
    target.numberOfExtRetentionJobsOnMedia = source.numberOfExtRetentionJobsOnMedia;
    if (source.slotId != 0)
        zqstrcpy(target.slotName, source.slotName);
    if (source.driveId != 0)
        zqstrcpy(target.driveAliasName, source.driveAliasName);
    zqstrcpy(target.barCode, source.barCode);
    zqstrcpy(target.uniqueId, source.uniqueId);
    zqstrcpy(target.locationName, source.locationName);
    zqstrcpy(target.containerName, source.containerName);
    zqstrcpy(target.libraryAliasName, source.libraryAliasName);
    target.containerId = source.containerId;
    target.archiveGroupId = source.archiveGroupId;
    zqstrcpy(target.archiveGroupName, source.archiveGroupId != 0 ? source.archiveGroupName : "");
    target.archiveGroupCopyId = source.archiveGroupCopyId;
    zqstrcpy(target.archiveGroupCopyName, source.archiveGroupCopyId != 0 ? source.archiveGroupCopyName : "");
    target.spareGroupId = source.spareGroupId;
    // With no spare group, name and type are cleared rather than left from an earlier copy.
    if (source.spareGroupId != 0) {
        zqstrcpy(target.spareGroupName, source.spareGroupName);
        target.spareGroupType = source.spareGroupType;
    } else {
        target.spareGroupName[0] = '\0';
        target.spareGroupType = 0;
    }
    target.usageCounter = source.usageCounter;
}

// Clearing the list is all that is needed, since the elements own no heap memory here.
void ZQMMDBLibInfo::deleteList(MediaInfoForGUIList& list) { list.clear(); }
