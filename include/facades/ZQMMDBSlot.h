/// \file
/// Slots of a library: sets a cartridge access port (CAP) for an action.
#pragma once

#include "core/ZQMMDBbase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran; // db/DBtable.h

/// Slots of a library.
class ZQMMDBSlot : public ZQMMDBbase {
public:
    ZQMMDBSlot();
    ~ZQMMDBSlot() override;

    /// Sets the import/export port capName of library libraryId for action,
    /// on the caller's transaction (may be null; it is neither started nor
    /// ended here). 0; -1 with the slot table's code and text in this facade
    /// (a null name, or a name that names no port of the library).
    int setCAPForAction(int libraryId, const char* capName, int action, DBtran* tran);
};

ZQMMDB_API_END
