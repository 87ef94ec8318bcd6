/// @file
/// Application types as the event layer classifies them for messages.
///
/// Numbering of this library's stand-in: the file system agents are the
/// application types below; every other type is not a file system type.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

constexpr int EV_APP_TYPE_WINDOWS_FILE_SYSTEM = 1; ///< File system agent of Windows clients.
constexpr int EV_APP_TYPE_UNIX_FILE_SYSTEM = 2;    ///< File system agent of Unix clients.
constexpr int EV_APP_TYPE_NAS_FILE_SYSTEM = 3;     ///< File system agent of NAS filers.

/// True when appTypeId is the application type of a file system agent.
bool isFileSystemAppType(int appTypeId);

ZQMMDB_API_END
