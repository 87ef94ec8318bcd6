// Code types of the media-management domain that the table layer and the
// facade base turn into texts. The values are those stored in the database
// and exchanged with the services.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// Status of a medium.
enum MediaFlags : int {
    MEDIA_STATUS_NONE = 0,
    MEDIA_STATUS_APPENDABLE = 1,
    MEDIA_STATUS_FULL = 2,
    MEDIA_STATUS_SPARE = 3,
    MEDIA_STATUS_BAD = 4,
    MEDIA_STATUS_DEPRECATED = 5,
    MEDIA_STATUS_FOREIGN = 6,
    MEDIA_STATUS_CLEANING = 7,
    MEDIA_STATUS_RETIRED = 8
};

// Status of a volume.
enum VolumeFlags : int {
    VOLUME_STATUS_NONE = 0,
    VOLUME_STATUS_ACTIVE = 1,
    VOLUME_STATUS_FULL = 2,
    VOLUME_STATUS_AGED = 3,
    VOLUME_STATUS_BAD = 4,
    VOLUME_STATUS_SPARE = 5,
    VOLUME_STATUS_FOREIGN = 6
};

// Export state of a medium (0 to 16).
enum MLMExportStates : int {};

// Phase of a drive operation (0 to 12).
enum DriveOpPhase : int {};

// Why an index cache is offline: 0 none, 1 disabled by the user, 3 lack of
// space (further reasons up to 6).
enum IndexCacheOfflineReason : int {};

// Why an index access path is offline: 0 none, 1 disabled by the user,
// 13 lack of space (further reasons up to 15).
enum IndexAccessPathOfflineReason : int {};

ZQMMDB_API_END
