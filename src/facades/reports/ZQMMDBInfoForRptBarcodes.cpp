#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Cursor/RptGetDuplicateBarCode.h"
#include "Db/Proc/RptGetDuplicateBarCodeForSlot.h"
#include "db/ZqReadScope.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/libraries/MMSlotDB.h"

#include <cstring>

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

} // namespace

int ZQMMDBInfoForRpt::getDuplicateBarcodeList(std::vector<DuplicateBarcodeInfo>& list)
{
    ZqReadScope reads(nullptr);
    RptGetDuplicateBarCodeForSlot slots(nullptr);
    RptGetDuplicateBarCode media(nullptr);
    slots.setIsolationType(MM_ISOLATION_READ_UNCOMMITTED);
    media.setIsolationType(MM_ISOLATION_READ_UNCOMMITTED);
    int rc = slots.setValues();
    if (rc == 0)
        rc = zqrpt::eachRow(slots, [&](const RptGetDuplicateBarCodeForSlot_t& row) {
            DuplicateBarcodeInfo entry = duplicateEntry(row.barCode, row.library);
            zqstrcpy(entry.location, row.location);
            list.push_back(entry);
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, slots, rc, kTag, "Error fetching duplicate barcode. Error [%s]");

    // The media rows first, then their places: the slots and drives of all
    // of them in one read each; a medium those reads do not place is looked
    // up on its own, so its failure is the real one.
    std::vector<RptGetDuplicateBarCode_t> rows;
    rc = media.setValues();
    if (rc == 0)
        rc = zqrpt::eachRow(media, [&](const RptGetDuplicateBarCode_t& row) { rows.push_back(row); });
    const int mediaRc = rc;
    try {
        std::vector<long long> inSlots, inDrives;
        for (const RptGetDuplicateBarCode_t& row : rows) {
            if (row.mediaLocation == ZQ_RPT_MEDIA_IN_SLOT)
                inSlots.push_back(row.mediaId);
            else if (row.mediaLocation == ZQ_RPT_MEDIA_IN_DRIVE)
                inDrives.push_back(row.mediaId);
        }
        MMSlotDB slotTable(m_debug);
        MMDriveDB driveTable(m_debug);
        MMRowMap<MMSlot_t> slotRows;
        MMRowMap<MMDrive_t> driveRows;
        if (slotTable.getListByMediaIds(inSlots, slotRows, nullptr) == 0)
            slotRows.index([](const MMSlot_t& slot) { return slot.MediaId; });
        if (driveTable.getListByMediaIds(inDrives, driveRows, nullptr) == 0)
            driveRows.index([](const MMDrive_t& drive) { return drive.MediaId; });
        for (const RptGetDuplicateBarCode_t& row : rows) {
            DuplicateBarcodeInfo entry = duplicateEntry(row.barCode, row.library);
            const MMSlot_t* slot = row.mediaLocation == ZQ_RPT_MEDIA_IN_SLOT ? slotRows.find(row.mediaId) : nullptr;
            const MMDrive_t* drive = row.mediaLocation == ZQ_RPT_MEDIA_IN_DRIVE ? driveRows.find(row.mediaId) : nullptr;
            if (slot != nullptr) {
                zqstrcpy(entry.location, slot->BarCode);
            } else if (drive != nullptr) {
                zqstrcpy(entry.location, drive->AliasName);
            } else if (getMediaLocation(row.mediaId, row.mediaLocation, row.exportLocation, entry.location,
                                        sizeof entry.location) != 1) {
                m_debug.Debug(kTag, "Failed to getMediaLocation for [%d]", row.mediaId);
                entry.location[0] = '\0';
            }
            list.push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        zqSetCode(*this, MM_ERR_NO_MEMORY, false);
        return 0;
    }
    if (mediaRc != 0) // the rows read before the failure stay
        return zqrpt::readFailed(*this, m_debug, media, mediaRc, kTag, "Error fetching duplicate barcode. Error [%s]");
    return 1;
}
