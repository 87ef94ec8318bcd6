/// \file
/// DRUs (table MMDRUInfo): records tied to disk mount paths (druValue2 names
/// the mount path). Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMDRUInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the DRUs (MMDRUInfo). Results as MMTableBase says: 0, or -1
/// with the error kept here (getDBError() 100 for no row).
class MMDRUInfoDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDRUInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Every DRU in id order (no DRU: no row).
    int getList(MMDRUInfo_t*& list, int& count, DBtran* tran = nullptr);
    /// Every DRU in id order, counted first: begin(count), then each(index,
    /// row) for each, read into one row (no row array is made). 0 (no DRU:
    /// begin(0) only); -1 on a database failure; what begin or each stopped
    /// with.
    int getCountedList(const MMListBegin& begin, const MMListEach<MMDRUInfo_t>& each, DBtran* tran = nullptr);
    /// The DRU of this id; no such DRU: no row.
    int getInfo(int druId, MMDRUInfo_t& row, DBtran* tran = nullptr);
    /// The DRU tied to this mount path (its druValue2 holds the mount path id;
    /// the lowest id when several are); none: no row.
    int getInfoByMountPath(int mountPathId, MMDRUInfo_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
