#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Cursor/RptGetDuplicateBarCode.h"
#include "Db/Proc/RptGetDuplicateBarCodeForSlot.h"
#include "db/ZqReadScope.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/libraries/MMSlotDB.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

// ---- duplicate barcodes ----

namespace {

constexpr char kTag[] = "ZQMMDBInfoForRpt::getDuplicateBarcodeList";

DuplicateBarcodeInfo duplicateEntry(const char* barCode, const char* library)
{
    DuplicateBarcodeInfo entry;
    std::memset(&entry, 0, sizeof entry);
    zqstrcpy(entry.barCode, barCode);
    zqstrcpy(entry.library, library);
    return entry;
}

// What the entries take of the procedure's and the cursor's rows, and of the
// slot and drive rows that place a medium.
const MMColumns& slotRowColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const RptGetDuplicateBarCodeForSlot_t*>(nullptr)),
                                   {"barCode", "location", "library"});
    return columns;
}

const MMColumns& mediaRowColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const RptGetDuplicateBarCode_t*>(nullptr)),
                                   {"mediaId", "barCode", "library", "mediaLocation", "exportLocation"});
    return columns;
}

const MMColumns& slotPlaceColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const MMSlot_t*>(nullptr)), {"BarCode", "MediaId"});
    return columns;
}

const MMColumns& drivePlaceColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const MMDrive_t*>(nullptr)), {"AliasName", "MediaId"});
    return columns;
}

} // namespace

int ZQMMDBInfoForRpt::getDuplicateBarcodeList(std::vector<DuplicateBarcodeInfo>& list)
{
    ZqReadScope reads(nullptr);
    RptGetDuplicateBarCodeForSlot slots(nullptr);
    RptGetDuplicateBarCode media(nullptr);
    // Both reads packed with what their entries take; the list then makes
    // room once for all entries. Rows read before a failed read stay.
    MMPackedRows<RptGetDuplicateBarCodeForSlot_t> slotRows(slotRowColumns());
    MMPackedRows<RptGetDuplicateBarCode_t> mediaRows(mediaRowColumns());
    int rc = slots.setValues();
    if (rc == 0)
        rc = zqrpt::packRows(slots, slotRows);
    const int slotsRc = rc;
    int mediaRc = 0;
    if (slotsRc == 0) {
        mediaRc = media.setValues();
        if (mediaRc == 0)
            mediaRc = zqrpt::packRows(media, mediaRows);
    }
    try {
        zqrpt::roomFor(list, static_cast<std::size_t>(slotRows.size()) + static_cast<std::size_t>(mediaRows.size()));
        RptGetDuplicateBarCodeForSlot_t slotRow;
        for (int i = 0; i < slotRows.size(); ++i) {
            slotRows.get(i, slotRow);
            DuplicateBarcodeInfo entry = duplicateEntry(slotRow.barCode, slotRow.library);
            zqstrcpy(entry.location, slotRow.location);
            list.push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        return zqrpt::noMemory(*this, m_debug);
    }
    if (slotsRc != 0)
        return zqrpt::readFailed(*this, m_debug, slots, slotsRc, kTag, "Error fetching duplicate barcode. Error [%s]");

    // The media's places: the slots and drives of all of them in one read
    // each, keeping a slot's barcode or a drive's alias name by medium (the
    // lowest slot or drive of a medium first); a medium those reads do not
    // place is looked up on its own, so its failure is the real one.
    try {
        std::vector<long long> inSlots, inDrives;
        RptGetDuplicateBarCode_t row;
        for (int i = 0; i < mediaRows.size(); ++i) {
            mediaRows.get(i, row);
            if (row.mediaId <= 0)
                continue;
            if (row.mediaLocation == ZQ_RPT_MEDIA_IN_SLOT)
                inSlots.push_back(row.mediaId);
            else if (row.mediaLocation == ZQ_RPT_MEDIA_IN_DRIVE)
                inDrives.push_back(row.mediaId);
        }
        std::unordered_map<long long, std::string> slotPlaces, drivePlaces;
        slotPlaces.reserve(inSlots.size());
        drivePlaces.reserve(inDrives.size());
        MMSlotDB slotTable(m_debug);
        MMDriveDB driveTable(m_debug);
        slotTable.getListByMediaIds(inSlots, slotPlaceColumns(),
                                    [&](const MMSlot_t& slot) { slotPlaces.emplace(slot.MediaId, slot.BarCode); });
        driveTable.getListByMediaIds(inDrives, drivePlaceColumns(), [&](const MMDrive_t& drive) {
            drivePlaces.emplace(drive.MediaId, drive.AliasName);
        });
        for (int i = 0; i < mediaRows.size(); ++i) {
            mediaRows.get(i, row);
            DuplicateBarcodeInfo entry = duplicateEntry(row.barCode, row.library);
            const auto& places = row.mediaLocation == ZQ_RPT_MEDIA_IN_SLOT ? slotPlaces : drivePlaces;
            const bool placeable =
                row.mediaLocation == ZQ_RPT_MEDIA_IN_SLOT || row.mediaLocation == ZQ_RPT_MEDIA_IN_DRIVE;
            const auto place = placeable ? places.find(row.mediaId) : places.end();
            bool missing = false;
            if (place != places.end()) {
                zqstrcpy(entry.location, place->second.c_str());
            } else if (zqrpt::mediaLocation(*this, m_debug, row.mediaId, row.mediaLocation, row.exportLocation,
                                            entry.location, sizeof entry.location, missing) != 1) {
                m_debug.Debug(kTag, "Failed to getMediaLocation for [%d]", row.mediaId);
                // A place that is not there leaves the location empty; one
                // that could not be read ends the list here.
                if (!missing)
                    return 0;
                entry.location[0] = '\0';
            }
            list.push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        return zqrpt::noMemory(*this, m_debug);
    }
    if (mediaRc != 0) // the rows read before the failure stay
        return zqrpt::readFailed(*this, m_debug, media, mediaRc, kTag, "Error fetching duplicate barcode. Error [%s]");
    return 1;
}
