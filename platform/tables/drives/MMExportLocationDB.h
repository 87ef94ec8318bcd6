/// \file
/// Export locations (table MMExportLocation): places outside the libraries to
/// which media are exported.
#pragma once

#include "Db/Platform/MMExportLocation.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the export locations of media (MMExportLocation). Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class MMExportLocationDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMExportLocationDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Adds an export location named name, with value and text kept in the
    /// row's first reserved number and text (Reserved1, ReservedText1; texts
    /// cut to their columns, a null text empty); the new id goes to
    /// exportLocationId. A null name is refused (-1, code 103).
    int addExportLocation(const char* name, int& exportLocationId, int value, const char* text, DBtran* tran = nullptr);
    /// Changes name, value and text of export location exportLocationId, as
    /// addExportLocation writes them; no such export location is a failure
    /// (database error 100). A null name is refused (-1, code 103).
    int updateExportLocation(int exportLocationId, const char* name, int value, const char* text,
                             DBtran* tran = nullptr);
    /// Removes export location exportLocationId (none there is no failure).
    int removeExportLocationById(int exportLocationId, DBtran* tran = nullptr);
    /// The export location with this id (none: -1, getDBError() 100).
    int getInfo(int exportLocationId, MMExportLocation_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
