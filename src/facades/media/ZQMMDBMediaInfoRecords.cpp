// Media records and lookups: one medium with its sides and place, the
// library of a medium, ids from barcodes and unique ids, volume ids, the
// storage policies of media, and the one-call setters.
#include "facades/ZQMMDBMediaInfo.h"

#include "Db/Proc/MMS2GetMediaInfoForZQMMDBInterface.h"
#include "Db/Proc/MMS2GetSPForMediaInDrive.h"
#include "Db/Tbl/ArchGroup.h"
#include "Db/Tbl/ArchGroupCopy.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMMediaDB.h"
#include "tables/MMVolumeDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/media/MMMediaSideDB.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// A medium of this type gets an empty location and locationType 0, whatever its MediaLocation
// holds.
constexpr int kDiskMediaType = 10001;

// MMMedia.MediaLocation.
constexpr int kInSlot = 1;
constexpr int kInDrive = 2;
// Besides its location, an exported medium also gets isExported set.
constexpr int kAtExportLocation = 3;

// A barcode that names no medium or several.
constexpr int kErrBarcode = 409;
const char kErrBarcodeText[] = "Duplicate bar code identified, or Barcode not found";

// The default location, kept for locations other than slot, drive and export, and for an export
// location with id 0.
const char kNotAvailable[] = "Not Available";

// Keeps the low 32 bits and reads them as signed. For example, 4294967301 (2^32 + 5) becomes 5,
// and 4294967295 becomes -1.
std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// A name into a caller's buffer of length bytes: zero-filled, the name cut
// to length - 1 bytes on a character boundary and terminated.
void fillName(char* buffer, int length, const char* name)
{
    // A null buffer or a length of zero or less is left untouched.
    if (buffer == nullptr || length <= 0)
        return;
    // Zero-filling first leaves every byte after the terminator zero, not only the first.
    std::memset(buffer, 0, static_cast<std::size_t>(length));
    zqstrcpy(buffer, name, static_cast<std::size_t>(length));
}

} // namespace

// ---------------------------------------------------------------- one medium

int ZQMMDBMediaInfo::getMediaInfo(MMGetMediaInfoReq& req, MMGetMediaInfoResp& resp)
{
    // Builds the response from four reads: the media row, the extended procedure row (place,
    // container, volume count), the sides and the volumes. The sides array is allocated here and
    // released by freeGetMediaInfoResp. A failure after the allocation leaves resp.sides and its
    // counts set, so that release still frees it.
    static const char kTag[] = "ZQMMDBMediaInfo::getMediaInfo";
    const int mediaId = req.mediaId;

    MMMediaDB media(m_debug);
    MMMedia_t medium;
    if (media.getInfo(mediaId, medium) != 0)
        return zqTableFailed(*this, m_debug, media, kTag,
                             ":%s:%d: Failed to retrieve Media Info for media id %d, due to error %d, string %s",
                             ZQ_FILE, __LINE__, mediaId);
    resp.mediaTypeId = medium.MediaTypeId;
    zqstrcpy(resp.barCode, medium.BarCode);
    zqstrcpy(resp.uniqueId, medium.UniqueId);
    resp.mediaValue2 = medium.mediaValue2;
    resp.mediaValue3 = low32(medium.mediaValue3);
    resp.mediaValue1 = low32(medium.mediaValue1);
    resp.mediaValue4 = medium.mediaValue4;
    // isExported is only ever set to 1 here; for other media it keeps whatever value the caller
    // had.
    if (medium.MediaLocation == kAtExportLocation)
        resp.isExported = 1;

    MMS2GetMediaInfoForZQMMDBInterface extended(nullptr);
    int rc = extended.setValues(mediaId);
    // The row is fetched only if setValues succeeded, so rc holds the first failure of the two.
    if (rc == 0)
        rc = getOneRow(&extended);
    if (rc != 0) {
        // No row: 259 alone; a database error: with its diagnostic (and a
        // busy database marked busy).
        zqSetCode(*this, MM_ERR_DATABASE, false, rc != MM_DB_NO_ROW ? extended.getErrorStr(rc) : nullptr);
        m_debug.Error(kTag,
                      ":%s:%d: Failed to retrieve Extended Media Info (MMS2GetMediaInfoForZQMMDBInterface cursor) for "
                      "media id[%d]",
                      ZQ_FILE, __LINE__, mediaId);
        return -1;
    }
    const MMS2GetMediaInfoForZQMMDBInterface_t& ext = *extended.getDataPtr();

    // Place.
    resp.locationType = 0;
    zqstrcpy(resp.location, kNotAvailable);
    // The disk type is tested first, so it overrides any MediaLocation value.
    if (resp.mediaTypeId == kDiskMediaType) {
        resp.location[0] = '\0';
    } else if (medium.MediaLocation == kInSlot) {
        resp.locationType = kInSlot;
        resp.slotId = ext.o_SlotId;
        zqstrcpy(resp.location, ext.o_SlotName);
    } else if (medium.MediaLocation == kInDrive) {
        resp.locationType = kInDrive;
        resp.driveId = ext.o_DriveId;
        zqstrcpy(resp.location, ext.o_DriveAliasName);
    } else if (medium.MediaLocation == kAtExportLocation) {
        resp.locationType = kAtExportLocation;
        resp.exportLocationId = ext.o_ExportLocationId;
        // An export location id of 0 keeps the default "Not Available" text.
        if (ext.o_ExportLocationId != 0)
            zqstrcpy(resp.location, ext.o_ExportLocationName);
    }

    MMMediaSideDB sides(m_debug);
    MMTableList<MMMediaSide_t> sideList;
    if (sides.getSides(mediaId, sideList.list, sideList.count) != 0)
        return zqTableFailed(*this, m_debug, sides, kTag,
                             ":%s:%d: Failed to retrieve Media Side Info for media id %d, due to error %d, string %s",
                             ZQ_FILE, __LINE__, mediaId);
    // The counts announce only entries that are there: none without the
    // array.
    if (sideList.count > 0) {
        // On failure to allocate, both counts are zeroed and the out-of-memory result is returned.
        MMSMedSideInfo* entries = new (std::nothrow) MMSMedSideInfo[sideList.count];
        if (entries == nullptr) {
            resp.numSides = 0;
            resp.numSideEntries = 0;
            return zqNoMemory(*this, m_debug);
        }
        resp.sides = entries;
    }
    // With no sides, both counts become 0 and resp.sides is not touched.
    resp.numSides = sideList.count;
    resp.numSideEntries = sideList.count;

    MMTableList<MMVolume_t> volumes;
    if (ext.o_NumVols > 0) {
        MMVolumeDB volumeTable(m_debug);
        if (volumeTable.getListByMid(mediaId, volumes.list, volumes.count) != 0)
            return zqTableFailed(*this, m_debug, volumeTable, kTag,
                                 ":%s:%d: Failed to retrieve Volume Info for media id %d, due to error %d, string %s",
                                 ZQ_FILE, __LINE__, mediaId);
        // A volume count above zero with no volume rows means the rows were deleted between the
        // two reads; it is reported as MM_ERR_NO_ROW.
        if (volumes.count <= 0) {
            // Counted but gone by the time they were read.
            zqSetCode(*this, MM_ERR_NO_ROW, true);
            m_debug.Error(kTag, ":%s:%d: Failed to retrieve Volume Info for media id %d, due to error %d, string %s",
                          ZQ_FILE, __LINE__, mediaId, m_errorCode, m_errorString);
            return -1;
        }
    }

    // Sides and volumes are paired by position: side i takes volume i's fields. With 2 sides and 1
    // volume, entry 1 gets only its side fields.
    for (int i = 0; i < sideList.count; ++i) {
        const MMMediaSide_t& side = sideList.list[i];
        MMSMedSideInfo& entry = resp.sides[i];
        if (i < volumes.count) {
            const MMVolume_t& volume = volumes.list[i];
            entry.volumeFlags = volume.VolumeFlags;
            entry.recordingFormatId = volume.RecordingFormatId;
            entry.numberOfMounts = volume.NumberOfMounts;
            entry.volumeId = volume.VolumeId;
        }
        entry.sideCounter1 = low32(side.sideCounter1);
        entry.sideCounter2 = low32(side.sideCounter2);
        entry.sideCounter3 = low32(side.sideCounter3);
        entry.sideCounter4 = low32(side.sideCounter4);
        entry.sideNumber2 = side.sideNumber2;
        entry.sideNumber3 = side.sideNumber3;
        entry.sideNumber5 = side.sideNumber5;
        entry.sideNumber6 = side.sideNumber6;
        entry.sideNumber7 = side.sideNumber7;
        entry.sideNumber8 = side.sideNumber8;
        entry.sideNumber9 = side.sideNumber9;
        zqstrcpy(entry.sideName, side.sideName);
    }

    // Container and volume count come from the extended row read earlier.
    resp.containerId = ext.o_ContainerId;
    zqstrcpy(resp.containerName, ext.o_ContainerName);
    resp.numVolumes = ext.o_NumVols;
    resp.guiAttribute = ext.o_GuiAttribute;
    return 0;
}

int ZQMMDBMediaInfo::getLibForMedia(MMGetLibForMediaReq& req, MMGetLibForMediaResp& resp)
{
    MMLibraryDB libraries(m_debug);
    MMLibrary_t library;
    // Only a result of exactly -1 counts as failure here; zqPassError hands the table's error on
    // to this object.
    if (libraries.getInfoByMediaId(req.mediaId, library) == -1) {
        zqPassError(*this, libraries);
        return -1;
    }
    resp.libraryId = library.LibraryId;
    zqstrcpy(resp.libraryAliasName, library.AliasName);
    return 0;
}

// A barcode must match exactly one medium. No match or several matches set error 409 but still
// return 0, with mediaId 0, so callers must check mediaId and not only the return value. Without
// the barcode flag, mediaName is looked up by getInfo's name overload.
int ZQMMDBMediaInfo::getMediaIdForBarUniqId(MMGetMediaIdForBarUniqReq& req, MMGetMediaIdForBarUniqResp& resp)
{
    static const char kTag[] = "ZQMMDBMediaInfo::getMediaIdForBarUniqId";
    MMMediaDB media(m_debug);
    if (req.isBarcode != 0) {
        MMTableList<MMMedia_t> found;
        if (media.getListByBarcode(req.mediaName, found.list, found.count) == -1) {
            zqPassError(*this, media);
            return -1;
        }
        if (found.count == 1) {
            resp.mediaId = found.list[0].MediaId;
            return 0;
        }
        setError(kErrBarcode, kErrBarcodeText);
        m_debug.Error(kTag, ":%s:%d: Failed to get MediaID for barcode %s due to error %d, string: %s", ZQ_FILE,
                      __LINE__, req.mediaName, m_errorCode, m_errorString);
        resp.mediaId = 0;
        return 0;
    }
    MMMedia_t medium;
    if (media.getInfo(req.mediaName, medium) == -1) {
        zqPassError(*this, media);
        return -1;
    }
    resp.mediaId = medium.MediaId;
    return 0;
}

// numVolumes is set before the allocation and zeroed if it fails. The id array belongs to the
// response and is released by freeVolumeListResp.
int ZQMMDBMediaInfo::getVolumeListForMedia(MMVolumeListReq& req, MMVolumeListResp& resp)
{
    MMVolumeDB volumeTable(m_debug);
    MMTableList<MMVolume_t> volumes;
    if (volumeTable.getListByMid(req.mediaId, volumes.list, volumes.count) == -1) {
        zqPassError(*this, volumeTable);
        return -1;
    }
    resp.numVolumes = volumes.count;
    if (volumes.count > 0) {
        std::int32_t* ids = new (std::nothrow) std::int32_t[volumes.count];
        if (ids == nullptr) {
            resp.numVolumes = 0;
            return zqNoMemory(*this, m_debug, true);
        }
        for (int i = 0; i < volumes.count; ++i)
            ids[i] = volumes.list[i].VolumeId;
        resp.volumeIds = ids;
    }
    return 0;
}

// ---------------------------------------------------------------- releases

void ZQMMDBMediaInfo::freeGetMediaInfoResp(MMGetMediaInfoResp& resp)
{
    freeResponseStatus(resp.hdr);
    // The array is deleted only when a count was also set, and the pointer is cleared, so a second
    // call deletes nothing.
    if (resp.sides != nullptr && resp.numSideEntries != 0) {
        delete[] resp.sides;
        resp.sides = nullptr;
    }
}

void ZQMMDBMediaInfo::freeGetLibForMediaResp(MMGetLibForMediaResp& resp) { freeResponseStatus(resp.hdr); }

void ZQMMDBMediaInfo::freeGetMediaIdForBarUniqResp(MMGetMediaIdForBarUniqResp& resp) { freeResponseStatus(resp.hdr); }

void ZQMMDBMediaInfo::freeVolumeListResp(MMVolumeListResp& resp)
{
    freeResponseStatus(resp.hdr);
    // Same rule as for sides: pointer and nonzero count are both needed, and the pointer is
    // cleared afterward.
    if (resp.volumeIds != nullptr && resp.numVolumes != 0) {
        delete[] resp.volumeIds;
        resp.volumeIds = nullptr;
    }
}

// ---------------------------------------------------------------- setters

int ZQMMDBMediaInfo::setLastWriteLibrary(int copyId, int libraryId, DBtran& tran)
{
    MMMediaDB media(m_debug);
    // Each setter builds its table object and returns what zqTableResult makes of the table's
    // return value and the table itself.
    return zqTableResult(*this, media, media.setMedWriteLibIdByCopyId(copyId, libraryId, tran));
}

int ZQMMDBMediaInfo::labelMediaExportable(std::list<int> mediaIds, int label, int value, DBtran& tran)
{
    MMMediaDB media(m_debug);
    return zqTableResult(*this, media, media.labelMediaExportable(mediaIds, label, value, tran));
}

int ZQMMDBMediaInfo::setDescription(int mediaId, const char* description, DBtran* tran)
{
    MMMediaDB media(m_debug);
    return zqTableResult(*this, media, media.setDescription(mediaId, description, tran));
}

int ZQMMDBMediaInfo::setMediaPinned(int mediaId, int value, DBtran* tran)
{
    MMMediaDB media(m_debug);
    return zqTableResult(*this, media, media.setMediaPinned(mediaId, value, tran));
}

int ZQMMDBMediaInfo::setMediaUnPinned(int mediaId, DBtran* tran)
{
    MMMediaDB media(m_debug);
    return zqTableResult(*this, media, media.setMediaUnPinned(mediaId, tran));
}

// ---------------------------------------------------------------- storage policies

int ZQMMDBMediaInfo::getSPForMediaInDrive(std::list<std::uint64_t>& storagePolicyIds)
{
    MMS2GetSPForMediaInDrive st(nullptr);
    // Rows are appended to the caller's list, which is not cleared first. Each spId is widened
    // through int64, so a negative id such as -1 becomes 0xFFFFFFFFFFFFFFFF.
    const int rc = st.setValues(0);
    if (rc != 0)
        return zqFetchFailed(*this, st, rc);
    return zqReadRows(
        st,
        [&](const MMS2GetSPForMediaInDrive_t& row) {
            storagePolicyIds.push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.spId)));
        },
        [&](int failed) { return zqFetchFailed(*this, st, failed); });
}

// Both name buffers are always written through fillName, so on every return they hold a
// terminated, zero-padded name or an empty one.
int ZQMMDBMediaInfo::getAGandAGCInfoForMediaId(int mediaId, int& storagePolicyId, char* storagePolicyName,
                                               int storagePolicyNameLength, int& copyId, char* copyName,
                                               int copyNameLength, DBtran* tran)
{
    // The copy is the one copy of the data paths that write the media
    // groups of the medium's volumes; none or several is no copy (0), a
    // database error a failure (259 with the database's diagnostic).
    ArchGroupCopy copy(tran);
    // MIN picks the copy id once HAVING has let only a single distinct copy through. Volumes whose
    // groups use copy 7 twice give 7. Copies 7 and 9, or none at all, give no id, so nothing
    // matches and the fetch reports no row.
    int rc = copy.setWhere("id = (SELECT MIN(dp.copyId) FROM MMDataPath dp"
                           " JOIN MMMediaGroup mg ON dp.dataPathId = mg.DataPathId"
                           " JOIN MMVolume v ON mg.MediaGroupId = v.MediaGroupId"
                           " WHERE v.MediaId = %d HAVING COUNT(DISTINCT dp.copyId) = 1)",
                           mediaId);
    if (rc == 0)
        rc = getOneRow(&copy);
    if (rc != 0) {
        // All outputs are cleared before any return from this branch, including the no-row
        // success.
        storagePolicyId = 0;
        copyId = 0;
        fillName(copyName, copyNameLength, "");
        fillName(storagePolicyName, storagePolicyNameLength, "");
        return rc == MM_DB_NO_ROW ? 0 : zqFetchFailed(*this, copy, rc);
    }
    const ArchGroupCopy_t& copyRow = *copy.getDataPtr();
    // The copy fields are set before the policy is read, so if that read fails, copyId and
    // storagePolicyId stay set while the policy name is empty.
    copyId = copyRow.id;
    storagePolicyId = copyRow.archGroupId;
    fillName(copyName, copyNameLength, copyRow.name);

    ArchGroup policy(tran);
    rc = policy.setWhere("id = %d", copyRow.archGroupId);
    if (rc == 0)
        rc = getOneRow(&policy);
    if (rc != 0) {
        fillName(storagePolicyName, storagePolicyNameLength, "");
        if (rc != MM_DB_NO_ROW)
            return zqFetchFailed(*this, policy, rc);
        // A copy whose storage policy row is missing is reported as MM_ERR_DATABASE with both ids
        // in the detail.
        char detail[96];
        std::snprintf(detail, sizeof detail, "storage policy [%d] of copy [%d] not found", copyRow.archGroupId,
                      copyRow.id);
        zqSetCode(*this, MM_ERR_DATABASE, false, detail);
        return -1;
    }
    fillName(storagePolicyName, storagePolicyNameLength, policy.getDataPtr()->name);
    return 0;
}
