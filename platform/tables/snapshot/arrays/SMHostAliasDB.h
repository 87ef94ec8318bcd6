/// \file
/// Host aliases (table SMHostAlias).
#pragma once

#include "Db/Platform/SMHostAlias.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the host aliases of snapshot references (SMHostAlias).
/// Results as SMTableBase says: 0, or -1 with the error kept here (getDBError()
/// 100 for no row).
class SMHostAliasDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMHostAliasDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The aliases of one reference, ascending by id; none is success with a
    /// null list and 0.
    int getListByRefIdRefType(int refId, int refType, SMHostAlias_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
