/// \file
/// One medium as the console shows it, the element of the console's media
/// lists. A plain value: it owns no heap memory and is copied into the
/// caller's list. Every text is terminated within its field.
#pragma once

#include <cstdint>
#include <list>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// One medium of a console list (ZQMMDBLibInfo's console lists and
/// getDriveMediaForGUI, ZQMMDBSpareGroup::getMediaListInGroupForGUI). The
/// lists read one row per volume and merge the rows of one medium into one
/// element. A field a list does not fill keeps its zero.
struct MediaInfoForGUI {
    std::int32_t mediaId = 0;     ///< the medium (MMMedia); 0 in the list of unidentified media
    char barCode[256] = {};       ///< the medium's barcode
    char uniqueId[256] = {};      ///< the medium's unique id
    char locationName[64] = {};   ///< "Not Available", a slot, drive or export location name
    char mediaTypeName[32] = {};  ///< name of the medium's media type
    std::int32_t volumeCount = 0; ///< rows (volumes) merged into the element
    std::int32_t volumeIdA = 0;   ///< volume of the first row
    std::int32_t volumeIdB = 0;   ///< volume of the last further row
    /// Console attribute bits of the medium (MMMedia.GuiAttributes; made from
    /// the medium's status and library in the list of unidentified media, the
    /// medium's flags in getDriveMediaForGUI). Read by
    /// ZQMMDBbase::getMediaStatusStringFromGUIAttributes.
    std::int64_t guiAttributes = 0;
    std::int32_t mediaLocation = 0; ///< 1 slot, 2 drive, 3 export location
    /// The slot holding the medium; -1 when the list places the medium
    /// elsewhere (0 in the lists that do not fill it).
    std::int32_t slotId = 0;
    char slotName[64] = {};              ///< filled by no list (copyMediaInfo copies it)
    std::int32_t slotElementAddress = 0; ///< element address of the medium's slot, or of the drive's slot
    std::int32_t slotType = 0;           ///< type of the medium's slot
    /// The drive holding the medium; -1 when the list places the medium
    /// elsewhere (0 in the lists that do not fill it).
    std::int32_t driveId = 0;
    char driveAliasName[64] = {};                     ///< alias name of the medium's drive (getDriveMediaForGUI)
    std::int32_t libraryId = 0;                       ///< the medium's library (the drive's in getDriveMediaForGUI)
    char libraryAliasName[64] = {};                   ///< that library's alias name
    std::int64_t containerId = 0;                     ///< the container (MMContainer) holding the medium; 0: none
    char containerName[256] = {};                     ///< the container's name
    std::int32_t exportLocationId = 0;                ///< the export location of a medium at one
    std::int32_t archiveGroupId = 0;                  ///< storage policy of the copy the medium is assigned to; 0: none
    char archiveGroupName[128] = {};                  ///< the storage policy's name
    std::int32_t archiveGroupCopyId = 0;              ///< the copy the medium is assigned to; 0: none
    char archiveGroupCopyName[128] = {};              ///< the copy's name
    std::int32_t spareGroupId = 0;                    ///< the medium's spare media group (MMSpareGroup); 0: none
    char spareGroupName[192] = {};                    ///< the spare group's name
    std::int32_t spareGroupType = 0;                  ///< the spare group's type
    std::int32_t usageCounter = 0;                    ///< the medium's usage counter
    std::int32_t numberOfExtRetentionJobsOnMedia = 0; ///< always 0: the database keeps no such count
    ///@{
    /// Soft and hard error counts of side A (the first row's volume; in
    /// getDriveMediaForGUI the sums over the medium's first side; 0 in the
    /// list of unidentified media).
    std::int32_t numberOfSoftErrorsA = 0;
    std::int32_t numberOfHardErrorsA = 0;
    ///@}
    ///@{
    /// Soft and hard error counts of side B (the last further row's volume;
    /// in getDriveMediaForGUI the sums over the medium's second side; 0 in the
    /// list of unidentified media).
    std::int32_t numberOfSoftErrorsB = 0;
    std::int32_t numberOfHardErrorsB = 0;
    ///@}
    std::int32_t isPrimaryCopy = 0; ///< 1 when the copy is its storage policy's default copy
    std::int32_t archStreamNum = 0; ///< always 0: the database keeps no stream number here
    /// Last backup time of the first row's volume (its low 32 bits in the
    /// library lists).
    std::int64_t lastWriteTime = 0;
    std::int64_t physicalBytesMB = 0;     ///< physical size of the first row's volume, in MB
    std::int64_t extendedAttributes = 0;  ///< the medium's extended attributes (0 in getDriveMediaForGUI)
    std::int64_t retentionExpireTime = 0; ///< always 0: the database keeps no retention expiry here
    std::int32_t driveOccupied = 0;       ///< the drive's occupied flag (getDriveMediaForGUI)
    char LSCSName[256] = {};              ///< the drive's LSCS name (getDriveMediaForGUI)
    std::int32_t mediaStatusReason = 0;   ///< the medium's status reason (MediaStatusReason)
    std::int64_t creationTime = 0;        ///< creation time of the first row's volume (low 32 bits)
    std::int64_t lastExportTime = 0;      ///< always 0: the database keeps no export time here
};

/// The caller's list of console media: insertion order kept, the last
/// element changed in place while rows of one medium are merged.
using MediaInfoForGUIList = std::list<MediaInfoForGUI>;

ZQMMDB_API_END
