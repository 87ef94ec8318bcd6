// Export requests of media (table MMMediaExport).
#pragma once

#include "Db/Platform/MMMediaExport.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// Phase of an export request that was cancelled.
constexpr int MM_EXPORT_PHASE_CANCELLED = 16;

class MMMediaExportDB : public MMTableBase {
public:
    explicit MMMediaExportDB(MMDebug& debug) : MMTableBase(debug) { }

    // Each moves the matching export requests to phase, with phaseError
    // where given, in one statement: those of the medium leaving from slot
    // element address srcElementAddress of library libraryId, those of medium
    // mediaId, or those of request requestId. No matching request is a
    // failure with database error 100.
    int updatePhaseBySrcElAddress(int srcElementAddress, int libraryId, int phase, int phaseError,
                                  DBtran* tran = nullptr);
    int updatePhaseByMediaId(int mediaId, int phase, int phaseError, DBtran* tran = nullptr);
    int updatePhaseByRequestId(int requestId, int phase, DBtran* tran = nullptr);
};

ZQMMDB_API_END
