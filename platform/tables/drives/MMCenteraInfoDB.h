/// \file
/// Centera devices (table MMCenteraInfo) behind mount paths of type 1.
/// Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMCenteraInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the Centera devices (MMCenteraInfo). Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMCenteraInfoDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMCenteraInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The Centera device of a mount path (through table
    /// MMMountPathToStorageDevice; the lowest device id when several are
    /// linked); no link or no device: no row (-1, getDBError() 100).
    int getInfoByMountPath(int mountPathId, MMCenteraInfo_t& row, DBtran* tran = nullptr);
    /// The Centeras linked to these mount paths, in one read, each link to one
    /// handed to each(mount path, Centera) in turn. None is no failure.
    int getIdsByMountPaths(const std::vector<long long>& mountPathIds,
                           const std::function<void(int mountPathId, int centeraId)>& each, DBtran* tran = nullptr);

    // ---- device list ----
    /// Every Centera device in id order (none: no row, -1 with getDBError()
    /// 100).
    int getList(MMCenteraInfo_t*& list, int& count, DBtran* tran = nullptr);
    /// Every Centera device in id order, counted first: begin(count), then
    /// each(index, row) for each, read into one row (no row array is made). 0
    /// (none: begin(0) only); -1 on a database failure; what begin or each
    /// stopped with.
    int getCountedList(const MMListBegin& begin, const MMListEach<MMCenteraInfo_t>& each, DBtran* tran = nullptr);
};

ZQMMDB_API_END
