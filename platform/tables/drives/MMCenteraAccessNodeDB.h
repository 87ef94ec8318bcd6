/// \file
/// Access nodes of Centera devices (table MMCenteraAccessNode). Operations are
/// added as the facades need them.
#pragma once

#include "Db/Platform/MMCenteraAccessNode.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the access nodes of Centera devices (MMCenteraAccessNode).
/// Results as MMTableBase says: 0, or -1 with the error kept here
/// (getDBError() 100 for no row).
class MMCenteraAccessNodeDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMCenteraAccessNodeDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Every access node in id order (none: no row, -1 with getDBError() 100).
    int getList(MMCenteraAccessNode_t*& list, int& count, DBtran* tran = nullptr);
    /// The access nodes of one Centera device in id order (none: no row, -1
    /// with getDBError() 100).
    int getList(int centeraId, MMCenteraAccessNode_t*& list, int& count, DBtran* tran = nullptr);
    /// The access nodes of one Centera device (centeraId 0 or less: of all) in
    /// id order, counted first: begin(count), then each(index, row) for each,
    /// read into one row (no row array is made). 0 (none: begin(0) only); -1
    /// on a database failure; what begin or each stopped with.
    int getCountedList(int centeraId, const MMListBegin& begin, const MMListEach<MMCenteraAccessNode_t>& each,
                       DBtran* tran = nullptr);
};

ZQMMDB_API_END
