// Host aliases (table SMHostAlias).
#pragma once

#include "Db/Platform/SMHostAlias.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMHostAliasDB : public SMTableBase {
public:
    explicit SMHostAliasDB(MMDebug& debug) : SMTableBase(debug) { }

    // The aliases of one reference, ascending by id; none is success with a
    // null list and 0.
    int getListByRefIdRefType(int refId, int refType, SMHostAlias_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
