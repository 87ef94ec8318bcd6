/// \file
/// Export requests of media (table MMMediaExport).
#pragma once

#include "Db/Platform/MMMediaExport.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Phase of an export request that was cancelled.
constexpr int MM_EXPORT_PHASE_CANCELLED = 16;

/// Table class of the export requests of media (MMMediaExport). Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 when
/// no request matches).
class MMMediaExportDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMediaExportDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Moves the export requests of the medium leaving from slot element
    /// address srcElementAddress of library libraryId to phase, with
    /// phaseError, in one statement. No matching request is a failure with
    /// database error 100.
    int updatePhaseBySrcElAddress(int srcElementAddress, int libraryId, int phase, int phaseError,
                                  DBtran* tran = nullptr);
    /// Moves the export requests of medium mediaId to phase, with phaseError,
    /// in one statement. No matching request is a failure with database
    /// error 100.
    int updatePhaseByMediaId(int mediaId, int phase, int phaseError, DBtran* tran = nullptr);
    /// Moves export request requestId to phase (its PhaseError unchanged), in
    /// one statement. No matching request is a failure with database error
    /// 100.
    int updatePhaseByRequestId(int requestId, int phase, DBtran* tran = nullptr);
};

ZQMMDB_API_END
