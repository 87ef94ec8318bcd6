// Snapshot engines (table SMSnapShotEngine).
#pragma once

#include "Db/Tbl/SMSnapShotEngine.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMSnapShotEngineDB : public SMTableBase {
public:
    explicit SMSnapShotEngineDB(MMDebug& debug) : SMTableBase(debug) { }

    // Reads the engine whose SnapShotEngineId is engineId into row; tran, when given, carries the
    // read.
    int getInfo(int engineId, SMSnapShotEngine_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
