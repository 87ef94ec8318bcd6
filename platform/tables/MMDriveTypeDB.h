// Drive types (table MMDriveType).
#pragma once

#include "Db/Platform/MMDriveType.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMDriveTypeDB : public MMTableBase {
public:
    explicit MMDriveTypeDB(MMDebug& debug) : MMTableBase(debug) { }

    // The drive type with this id.
    int getInfo(int driveTypeId, MMDriveType_t& row, DBtran* tran = nullptr);
    // The drive types of these ids, in one read. None is no failure.
    int getListByIds(const std::vector<long long>& ids, MMRowMap<MMDriveType_t>& rows, DBtran* tran = nullptr);
    // Every drive type, by id.
    int getList(MMDriveType_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
