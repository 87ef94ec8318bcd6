/*
 * Reads single rows for the reports: a medium, its sides with their mount paths, a spare group's
 * report type, a medium's location text, a volume's barcode and the names of a media type, an
 * export location and a spare group. Each method builds its table object on m_debug for the one
 * call and returns 1, or 0 with the facade's code and text set through zqrpt::tableFailed, noList
 * or noMemory. zqrpt::mediaLocation is defined here and shared with the duplicate-barcode list,
 * which uses its missing flag to tell an absent place from a failed read.
 */
#include "facades/ZQMMDBInfoForRpt.h"

#include "db/ZqReadScope.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMExportLocationDB.h"
#include "tables/libraries/MMSlotDB.h"
#include "tables/media/MMMediaSideDB.h"
#include "tables/media/MMMountPathDB.h"
#include "tables/media/MMSpareGroupDB.h"

#include <cstdio>
#include <string>

ZQMMDBInfoForRpt::ZQMMDBInfoForRpt() = default;

ZQMMDBInfoForRpt::~ZQMMDBInfoForRpt() = default;

// ---- media ----

int ZQMMDBInfoForRpt::getMediaInfo(int mediaId, MMMedia_t& media)
{
    MMMediaDB table(m_debug);
    // Only a 0 from getInfo is success; any other code goes to the facade's error and the report's
    // 0.
    if (table.getInfo(mediaId, media, nullptr) == 0)
        return 1;
    return zqrpt::tableFailed(*this, m_debug, table, "ZQMMDBInfoForRpt::getMediaInfo",
                              ":%s:%d: Failed to get media info for media %d due to error %d, string: %s", ZQ_FILE,
                              __LINE__, mediaId);
}

int ZQMMDBInfoForRpt::getMountPathInfoByMediaId(int mediaId, std::vector<MMMediaSide_t>& sides,
                                                std::vector<MMMountPath_t>& mountPaths)
{
    static const char kTag[] = "ZQMMDBInfoForRpt::getMountPathInfoByMediaId";
    ZqReadScope reads(nullptr);
    MMMediaSideDB sideTable(m_debug);
    MMTableList<MMMediaSide_t> sideList;
    if (sideTable.getSides(mediaId, sideList.list, sideList.count, nullptr) != 0)
        return zqrpt::tableFailed(*this, m_debug, sideTable, kTag,
                                  ":%s:%d: Failed to getSides for media %d due to error %d, string: %s", ZQ_FILE,
                                  __LINE__, mediaId);
    // A medium with no sides returns 1 and leaves sides and mountPaths as they were.
    if (sideList.count == 0)
        return 1;

    // The mount paths of all sides in one read; a side that read lacks is
    // read on its own, so its failure is the real one.
    MMMountPathDB pathTable(m_debug);
    // paths stays empty when the batched read fails or an allocation throws, and an empty map
    // sends every side to its own read at getInfoBySideId.
    MMRowMap<MMMountPath_t> paths;
    try {
        std::vector<long long> sideIds;
        sideIds.reserve(static_cast<std::size_t>(sideList.count));
        for (const MMMediaSide_t& side : sideList)
            sideIds.push_back(side.MediaSideId);
        // On success the rows are indexed by MediaSideId so that find looks a side up; on failure
        // they are cleared so no partial result is used.
        if (pathTable.getListBySideIds(sideIds, paths, nullptr) == 0)
            paths.index([](const MMMountPath_t& row) { return row.MediaSideId; });
        else
            paths.rows.clear();
    } catch (const std::bad_alloc&) {
        paths.rows.clear();
    }
    try {
        for (const MMMediaSide_t& side : sideList) {
            // find is called only when rows are there, which after the steps above means the index
            // was built for them.
            const MMMountPath_t* path = paths.rows.size() > 0 ? paths.find(side.MediaSideId) : nullptr;
            // alone lives for one pass of the loop, so path may point at it until push_back copies
            // it.
            MMMountPath_t alone;
            if (path == nullptr) {
                // A failure here returns 0, and sides and mountPaths keep the entries of the sides
                // before this one.
                if (pathTable.getInfoBySideId(side.MediaSideId, alone, nullptr) != 0)
                    return zqrpt::tableFailed(
                        *this, m_debug, pathTable, kTag,
                        ":%s:%d: Failed to getInfoByMediaId for side %d of media [%d] due to error %d, string: %s",
                        ZQ_FILE, __LINE__, side.MediaSideId, mediaId);
                path = &alone;
            }
            // Both lists make room before either push_back, so the two push_backs cannot throw and
            // the lists stay the same length. For example, size 16 at capacity 16 reserves 48.
            zqrpt::roomForOne(sides);
            zqrpt::roomForOne(mountPaths);
            sides.push_back(side);
            mountPaths.push_back(*path);
        }
    } catch (const std::bad_alloc&) {
        // The entries pushed before the failed allocation stay in both lists.
        return zqrpt::noMemory(*this, m_debug);
    }
    return 1;
}

int ZQMMDBInfoForRpt::getSpareGroupType(int spareGroupId, int& reportType)
{
    MMSpareGroupDB table(m_debug);
    MMSpareGroup_t group;
    if (table.getInfo(spareGroupId, group, nullptr) != 0) {
        // On failure reportType is 0, which none of the mapped cases below gives.
        reportType = 0;
        return zqrpt::tableFailed(*this, m_debug, table, "ZQMMDBInfoForRpt::getSpareGroupType",
                                  ":%s:%d: Failed to getInfo for spare group %d due to error %d, string: %s", ZQ_FILE,
                                  __LINE__, spareGroupId);
    }
    // The spare group type maps as 4 to 3, 32 to 4 and 8 to 5, and any other type to 2.
    switch (group.SpareGroupType) {
    case 4: reportType = 3; break;
    case 32: reportType = 4; break;
    case 8: reportType = 5; break;
    default: reportType = 2; break;
    }
    return 1;
}

int zqrpt::mediaLocation(MMS2BaseError& facade, MMDebug& debug, int mediaId, int location, const char* exportLocation,
                         char* text, std::size_t size, bool& missing)
{
    static const char kTag[] = "ZQMMDBInfoForRpt::getMediaLocation";
    missing = false;
    if (noList(facade, text, "locationText"))
        return 0;
    // With no room, even the terminator written below would fall outside text.
    if (size == 0) {
        zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false, "locationText has no room");
        return 0;
    }
    // The text is emptied first, so every 0 below leaves it empty.
    text[0] = '\0';
    switch (location) {
    case ZQ_RPT_MEDIA_OUTSIDE: {
        // A null export location gives just "Out - "; this case never fails.
        std::string outside = "Out - ";
        if (exportLocation != nullptr)
            outside += exportLocation;
        zqstrcpy(text, outside.c_str(), size);
        return 1;
    }
    case ZQ_RPT_MEDIA_IN_SLOT: {
        MMSlotDB table(debug);
        MMSlot_t slot;
        if (table.getSlotForMedia(mediaId, slot, nullptr) != 0) {
            // missing is true only when the slot row is not there; any other database error leaves
            // it false, so the caller treats it as a read that failed.
            missing = table.getDBError() == MM_DB_NO_ROW;
            return tableFailed(facade, debug, table, kTag,
                               ":%s:%d: Failed to retrieve Slot Info for media id [%d], due to error %d, string %s",
                               ZQ_FILE, __LINE__, mediaId);
        }
        zqstrcpy(text, slot.BarCode, size);
        return 1;
    }
    case ZQ_RPT_MEDIA_IN_DRIVE: {
        MMDriveDB table(debug);
        MMDrive_t drive;
        if (table.getInfoByMid(mediaId, drive, nullptr) != 0) {
            missing = table.getDBError() == MM_DB_NO_ROW;
            return tableFailed(facade, debug, table, kTag,
                               ":%s:%d: Failed to retrieve drive Info for media id [%d], due to error %d, string %s",
                               ZQ_FILE, __LINE__, mediaId);
        }
        zqstrcpy(text, drive.AliasName, size);
        return 1;
    }
    // A location that is none of the three is reported as a bad argument but counted as missing,
    // so the duplicate-barcode list keeps the entry with an empty location.
    default: {
        debug.Debug(kTag, "Unknown media location type - %d", location);
        char detail[96];
        std::snprintf(detail, sizeof detail, "media location [%d] of media [%d] is none of slot, drive and outside",
                      location, mediaId);
        zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false, detail);
        missing = true;
        return 0;
    }
    }
}

int ZQMMDBInfoForRpt::getMediaLocation(int mediaId, int mediaLocation, const char* exportLocation, char* locationText,
                                       std::size_t size)
{
    bool missing = false;
    // The missing flag is dropped; callers of this form see only 1 or 0.
    return zqrpt::mediaLocation(*this, m_debug, mediaId, mediaLocation, exportLocation, locationText, size, missing);
}

int ZQMMDBInfoForRpt::getMediaLocation(MMExportedMediaInfo media, char* locationText, std::size_t size)
{
    return getMediaLocation(media.mediaId, media.mediaLocation, media.exportLocation, locationText, size);
}

int ZQMMDBInfoForRpt::getMediaBarCodeByVolumeId(int volumeId, char* barCode)
{
    if (zqrpt::noList(*this, barCode, "barCode"))
        return 0;
    static const char kTag[] = "ZQMMDBInfoForRpt::getMediaBarCodeByVolumeId";
    MMMediaDB table(m_debug);
    MMTableList<MMMedia_t> media;
    // zqPassError hands the table's own code to the facade, and barCode is emptied.
    if (table.getListByVolId(volumeId, media.list, media.count, nullptr) != 0) {
        m_debug.Error(kTag, "getListByVolId for volume [%d] failed.", volumeId);
        zqPassError(*this, table);
        barCode[0] = '\0';
        return 0;
    }
    // A volume with no media is a no-row error, not a success with an empty barcode.
    if (media.count < 1) {
        m_debug.Error(kTag, "getListByVolId for volume [%d] returns [%d].", volumeId, media.count);
        zqSetCode(*this, MM_ERR_NO_ROW, false);
        barCode[0] = '\0';
        return 0;
    }
    // Only the first medium's barcode is given. The copy is bounded by the size of the source
    // field, so barCode must hold that many bytes.
    zqstrcpy(barCode, media.list[0].BarCode, sizeof media.list[0].BarCode);
    return 1;
}

int ZQMMDBInfoForRpt::getMediaTypeName(int mediaTypeId, char* name)
{
    if (zqrpt::noList(*this, name, "name"))
        return 0;
    MMMediaTypeDB table(m_debug);
    MMMediaType_t type;
    // Unlike getLocName and getScratchPoolName below, a failure here empties name.
    if (table.getInfo(mediaTypeId, type, nullptr) != 0) {
        name[0] = '\0';
        return zqrpt::tableFailed(*this, m_debug, table, "ZQMMDBInfoForRpt::getMediaTypeName",
                                  ":%s:%d: Failed to get media type info for [%d] due to error %d, string: %s", ZQ_FILE,
                                  __LINE__, mediaTypeId);
    }
    // name must hold sizeof MediaTypeName bytes.
    zqstrcpy(name, type.MediaTypeName, sizeof type.MediaTypeName);
    return 1;
}

int ZQMMDBInfoForRpt::getLocName(int exportLocationId, char* name)
{
    if (zqrpt::noList(*this, name, "name"))
        return 0;
    MMExportLocationDB table(m_debug);
    MMExportLocation_t location;
    // On failure name is left as it was handed in.
    if (table.getInfo(exportLocationId, location, nullptr) != 0)
        return zqrpt::tableFailed(*this, m_debug, table, "ZQMMDBInfoForRpt::getLocName",
                                  ":%s:%d: Failed to get export location info for [%d] due to error %d, string: %s",
                                  ZQ_FILE, __LINE__, exportLocationId);
    zqstrcpy(name, location.ExportLocationName, sizeof location.ExportLocationName);
    return 1;
}

int ZQMMDBInfoForRpt::getScratchPoolName(int spareGroupId, char* name)
{
    if (zqrpt::noList(*this, name, "name"))
        return 0;
    MMSpareGroupDB table(m_debug);
    MMSpareGroup_t group;
    if (table.getInfo(spareGroupId, group, nullptr) != 0)
        return zqrpt::tableFailed(*this, m_debug, table, "ZQMMDBInfoForRpt::getScratchPoolName",
                                  ":%s:%d: Failed to get spare group info for [%d] due to error %d, string: %s",
                                  ZQ_FILE, __LINE__, spareGroupId);
    // name must hold sizeof SpareGroupName bytes.
    zqstrcpy(name, group.SpareGroupName, sizeof group.SpareGroupName);
    return 1;
}
