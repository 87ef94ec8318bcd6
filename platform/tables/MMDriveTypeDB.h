/// \file
/// Drive types (table MMDriveType).
#pragma once

#include "Db/Platform/MMDriveType.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the drive types (MMDriveType). Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMDriveTypeDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDriveTypeDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The drive type with this id (none: -1, getDBError() 100).
    int getInfo(int driveTypeId, MMDriveType_t& row, DBtran* tran = nullptr);
    /// The drive types of these ids into rows, in one read by id (not
    /// indexed: MMRowMap::index). None is no failure.
    int getListByIds(const std::vector<long long>& ids, MMRowMap<MMDriveType_t>& rows, DBtran* tran = nullptr);
    /// Every drive type, by id, as a list the caller releases with DeleteList.
    /// None: -1, getDBError() 100.
    int getList(MMDriveType_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
