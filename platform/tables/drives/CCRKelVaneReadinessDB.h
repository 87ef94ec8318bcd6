// Readiness check actions (table CCRKelVaneReadiness). No row found: 100
// (see CCRReadinessTable.h).
#pragma once

#include "Db/Platform/CCRKelVaneReadiness.h"
#include "tables/drives/CCRReadinessTable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class CCRKelVaneReadinessDB : public CCRReadinessTable {
public:
    explicit CCRKelVaneReadinessDB(MMDebug& debug) : CCRReadinessTable(debug) { }

    // Writes the row (its id is given by the table and written back).
    int createCCRAction(CCRKelVaneReadiness_t& row, DBtran* tran = nullptr);
    // Sets the action of check ccrId to value.
    int updateCCRAction(int ccrId, int value, DBtran* tran = nullptr);
    // Sets the end time of check ccrId to now.
    int setCurrentTimeAsEndTime(int ccrId, DBtran* tran = nullptr);
    // Removes check ccrId.
    int deleteCCR(int ccrId, DBtran* tran = nullptr);
    int getInfo(int ccrId, CCRKelVaneReadiness_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
