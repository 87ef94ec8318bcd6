/// \file
/// Code types of the media-management domain that the table layer and the
/// facade base turn into texts. The values are those stored in the database
/// and exchanged with the services.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Status of a medium (MMMedia.MediaFlags); texts and message ids as
/// MMMediaDB::getStatusString and MMMediaDB::getStatusEvEventCode give them.
enum MediaFlags : int {
    MEDIA_STATUS_NONE = 0,       ///< no status: "None", no message id
    MEDIA_STATUS_APPENDABLE = 1, ///< "Appendable"; message id MM_MEDIA_STATUS_MSG_BASE + 1
    MEDIA_STATUS_FULL = 2,       ///< "Full"; message id MM_MEDIA_STATUS_MSG_BASE + 2
    MEDIA_STATUS_SPARE = 3,      ///< "Spare"; message id MM_MEDIA_STATUS_MSG_BASE + 3
    MEDIA_STATUS_BAD = 4,        ///< "Bad"; message id MM_MEDIA_STATUS_MSG_BASE + 4
    MEDIA_STATUS_DEPRECATED = 5, ///< "Deprecated"; message id MM_MEDIA_STATUS_MSG_BASE + 5
    MEDIA_STATUS_FOREIGN = 6,    ///< "Foreign"; message id MM_MEDIA_STATUS_MSG_BASE + 6
    MEDIA_STATUS_CLEANING = 7,   ///< "Cleaning"; message id MM_MEDIA_STATUS_MSG_BASE + 7
    MEDIA_STATUS_RETIRED = 8     ///< "Retired"; message id MM_MEDIA_STATUS_MSG_BASE + 8
};

/// Status of a volume (MMVolume.VolumeFlags); message ids as
/// MMVolumeDB::getStatusEvEventCode gives them.
enum VolumeFlags : int {
    VOLUME_STATUS_NONE = 0,   ///< no status; no message id
    VOLUME_STATUS_ACTIVE = 1, ///< active; message id MM_VOLUME_STATUS_MSG_BASE + 1
    VOLUME_STATUS_FULL = 2,   ///< full; message id MM_VOLUME_STATUS_MSG_BASE + 2
    VOLUME_STATUS_AGED = 3,   ///< aged; message id MM_VOLUME_STATUS_MSG_BASE + 3
    VOLUME_STATUS_BAD = 4,    ///< bad; message id MM_VOLUME_STATUS_MSG_BASE + 4
    VOLUME_STATUS_SPARE = 5,  ///< spare; message id MM_VOLUME_STATUS_MSG_BASE + 5
    VOLUME_STATUS_FOREIGN = 6 ///< foreign; message id MM_VOLUME_STATUS_MSG_BASE + 6
};

/// Export state of a medium (0 to 16).
enum MLMExportStates : int {};

/// Phase of a drive operation (0 to 12).
enum DriveOpPhase : int {};

/// Why an index cache is offline: 0 none, 1 disabled by the user, 3 lack of
/// space (further reasons up to 6).
enum IndexCacheOfflineReason : int {};

/// Why an index access path is offline: 0 none, 1 disabled by the user,
/// 13 lack of space (further reasons up to 15).
enum IndexAccessPathOfflineReason : int {};

ZQMMDB_API_END
