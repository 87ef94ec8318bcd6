/// \file
/// Fixed table of the configuration properties shown to users: each property
/// name with the catalogue message ids of its display name and description.
/// The names are the keys of the configuration table (MMConfigs).
#pragma once

#include <cstddef>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// One configuration property: its name and the message ids of its display
/// name and description.
struct ConfigPropertyRow {
    const char* name; ///< exact, case-sensitive
    int nameId;       ///< message id of the display name
    int descId;       ///< message id of the description
};

/// The rows in table order; count receives their number. The table is fixed
/// at build time and lives as long as the process (the caller frees nothing).
const ConfigPropertyRow* getConfigPropertyRows(std::size_t& count);

ZQMMDB_API_END
