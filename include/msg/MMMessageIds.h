/// \file
/// Message ids of the media-management messages, as operations name them.
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Ids of media-management messages. An operation that fills or releases a
/// response in more than one way takes the id beside the response.
enum zqsPM_MediaManager : std::int32_t {
    MM_MSG_LIST_MOUNT_PATHS = 0x200000b7,          ///< mount paths of one library
    MM_MSG_LIST_MOUNT_PATHS_FOR_MA = 0x200000d3,   ///< mount paths of a media agent
    MM_MSG_GET_SIDB_SUBSTORE_LIST = 0x20000472,    ///< sub-stores of deduplication stores
    MM_MSG_GET_SIDB_SUBSTORE_LIST_V1 = 0x200003fb, ///< released as MM_MSG_GET_SIDB_SUBSTORE_LIST
};

ZQMMDB_API_END
