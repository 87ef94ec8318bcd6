/// \file
/// Readiness check actions (table CCRKelVaneReadiness). No row found: 100
/// (see CCRReadinessTable.h).
#pragma once

#include "Db/Platform/CCRKelVaneReadiness.h"
#include "tables/drives/CCRReadinessTable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the readiness checks of a deployment domain
/// (CCRKelVaneReadiness, one row per check ccrId). Results as
/// CCRReadinessTable says: 0; 100 when no row is found or changed; -1 on a
/// database failure.
class CCRKelVaneReadinessDB : public CCRReadinessTable {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit CCRKelVaneReadinessDB(MMDebug& debug) : CCRReadinessTable(debug) { }

    /// Writes the row (its id is given by the table and written back).
    int createCCRAction(CCRKelVaneReadiness_t& row, DBtran* tran = nullptr);
    /// Sets the action of check ccrId to value (no such check: 100).
    int updateCCRAction(int ccrId, int value, DBtran* tran = nullptr);
    /// Sets the end time of check ccrId to now (seconds since 1970; no such
    /// check: 100).
    int setCurrentTimeAsEndTime(int ccrId, DBtran* tran = nullptr);
    /// Removes check ccrId (none is no failure: 0).
    int deleteCCR(int ccrId, DBtran* tran = nullptr);
    /// The row of check ccrId (none: 100).
    int getInfo(int ccrId, CCRKelVaneReadiness_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
