/// \file
/// Export locations: add, change, remove and read the places outside the
/// libraries to which media are exported.
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;              // db/DBtable.h
struct MMExportLocation_t; // Db/Platform/MMExportLocation.h

/// Every operation is one call of the export location table on the caller's
/// transaction (may be null); it neither starts nor ends a transaction and
/// logs nothing. 0 unless the table reports -1; then -1 with the table's code
/// and text in this facade.
class ZQMMDBExportLocation : public ZQMMDBbase {
public:
    ZQMMDBExportLocation();
    ~ZQMMDBExportLocation() override;

    /// The new export location's id goes to exportLocationId.
    int addExportLocation(std::int32_t& exportLocationId, const char* name, std::int32_t value, const char* text,
                          DBtran* tran);
    /// Writes name (cut to its column), value and text (null: empty) into export location
    /// exportLocationId; -1 also when there is no such location.
    int updateExportLocation(std::int32_t exportLocationId, const char* name, std::int32_t value, const char* text,
                             DBtran* tran);
    /// Removes export location exportLocationId; none there is not a failure.
    int removeExportLocation(std::int32_t exportLocationId, DBtran* tran);
    /// The row of export location exportLocationId; -1 also when there is none.
    int getInfo(std::int32_t exportLocationId, MMExportLocation_t& row, DBtran* tran);
};

ZQMMDB_API_END
