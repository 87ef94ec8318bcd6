/// @file
/// Resource manager settings of media management, read from the configuration
/// table (MMConfigs).
#pragma once

#include "log/EvDebug.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Name of the configuration row that makes restores ignore the version check
/// between the media agent and the data (value 1).
constexpr const char* ZQPI_CONFIG_IGNORE_RESTORE_VERSION_CHECK = "MMS2_CONFIG_IGNORE_RESTORE_VERSION_CHECK";

/// Reader of the resource manager's settings.
class ZQPI_ResourceManager {
public:
    /// debug: where a failed read is logged (may be null).
    explicit ZQPI_ResourceManager(EvDebug* debug) : m_debug(debug) { }

    /// True when the configuration row is set to a value other than 0; false
    /// when it is 0, missing or cannot be read.
    bool isIgnoreRestoreVersionCheck();

private:
    EvDebug* m_debug;
};

ZQMMDB_API_END
