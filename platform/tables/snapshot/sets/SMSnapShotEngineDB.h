// Snapshot engines (table SMSnapShotEngine).
#pragma once

#include "Db/Tbl/SMSnapShotEngine.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMSnapShotEngineDB : public SMTableBase {
public:
    explicit SMSnapShotEngineDB(MMDebug& debug) : SMTableBase(debug) { }

    int getInfo(int engineId, SMSnapShotEngine_t& row, DBtran* tran = nullptr);
    // Every engine, ascending by id; none is success with a null list and 0.
    // option is taken for the callers that pass one and selects nothing
    // here: the table holds one row per installed engine.
    int getList(SMSnapShotEngine_t*& list, int& count, DBtran* tran = nullptr, int option = 0);
};

ZQMMDB_API_END
