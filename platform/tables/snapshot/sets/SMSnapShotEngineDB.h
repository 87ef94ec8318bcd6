/// \file
/// Snapshot engines (table SMSnapShotEngine).
#pragma once

#include "Db/Tbl/SMSnapShotEngine.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the snapshot engines (SMSnapShotEngine). Results as
/// SMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class SMSnapShotEngineDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMSnapShotEngineDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The engine with this id (none: -1, getDBError() 100).
    int getInfo(int engineId, SMSnapShotEngine_t& row, DBtran* tran = nullptr);
    /// Every engine, ascending by id; none is success with a null list and 0.
    /// option is taken for the callers that pass one and selects nothing
    /// here: the table holds one row per installed engine.
    int getList(SMSnapShotEngine_t*& list, int& count, DBtran* tran = nullptr, int option = 0);
};

ZQMMDB_API_END
