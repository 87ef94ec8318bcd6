// Master drive pools (table MMMasterPool). Operations are added as the
// facades need them.
#pragma once

#include "Db/Platform/MMMasterPool.h"
#include "tables/MMTableBase.h"

class MMMasterPoolDB : public MMTableBase {
public:
    explicit MMMasterPoolDB(MMDebug& debug) : MMTableBase(debug) {}

    // The master drive pool with this id.
    int getInfo(int masterPoolId, MMMasterPool_t& row, DBtran* tran = nullptr);

    // ---- master pool of a drive pool (MMMasterPoolDB_pools.cpp) ----

    // The master pool of drive pool drivePoolId.
    int getInfoByDrivePoolId(int drivePoolId, MMMasterPool_t& row, DBtran* tran = nullptr);
};
