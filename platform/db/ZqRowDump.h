/// @file
/// Debug dump of a row structure, driven by its field table. Columns marked
/// secret (passwords, keys) are always masked: neither their value nor its
/// length shows.
#pragma once

#include <string>

#include "db/DBtable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The row as "column=value, column=value, ...", field by field of its field
/// table: numbers as they are, texts in single quotes (a quote doubled,
/// control characters as `\xNN`), a null heap text as NULL, a time as
/// "YYYY-MM-DD HH:MM:SS", a secret column as "*****". The empty text for a
/// null table or row.
std::string zqDumpRow(const ZqRowField* fields, int count, const void* row);

/// The same for any generated row: its layout is found through
/// zqRowLayout(const Row*).
template <class Row> inline std::string zqDumpRow(const Row& row)
{
    const auto& layout = zqRowLayout(&row);
    return zqDumpRow(layout.fields, layout.count, &row);
}

ZQMMDB_API_END
