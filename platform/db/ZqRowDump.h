// Debug dump of a row structure, driven by its field table. Columns marked
// secret (passwords, keys) are always masked: neither their value nor its
// length shows.
#pragma once

#include <string>

#include "db/DBtable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

std::string zqDumpRow(const ZqRowField* fields, int count, const void* row);

// Any generated row: its layout is found through zqRowLayout(const Row*).
template <class Row> std::string zqDumpRow(const Row& row)
{
    const auto& layout = zqRowLayout(&row);
    return zqDumpRow(layout.fields, layout.count, &row);
}

ZQMMDB_API_END
