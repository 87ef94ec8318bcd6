// Export locations (table MMExportLocation): places outside the libraries to
// which media are exported.
#pragma once

#include "Db/Platform/MMExportLocation.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMExportLocationDB : public MMTableBase {
public:
    explicit MMExportLocationDB(MMDebug& debug) : MMTableBase(debug) { }

    // Adds an export location named name, with value and text kept in the
    // row's first reserved number and text (texts cut to their columns);
    // the new id goes to exportLocationId. A null name is refused.
    int addExportLocation(const char* name, int& exportLocationId, int value, const char* text, DBtran* tran = nullptr);
    // Changes name, value and text of export location exportLocationId; no
    // such export location is a failure (database error 100).
    int updateExportLocation(int exportLocationId, const char* name, int value, const char* text,
                             DBtran* tran = nullptr);
    // Removes export location exportLocationId (none there is no failure).
    int removeExportLocationById(int exportLocationId, DBtran* tran = nullptr);
    // The export location with this id.
    int getInfo(int exportLocationId, MMExportLocation_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
