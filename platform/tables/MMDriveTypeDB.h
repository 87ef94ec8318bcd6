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
    // Every drive type, by id.
    int getList(MMDriveType_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
