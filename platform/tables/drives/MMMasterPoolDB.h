// Master drive pools (table MMMasterPool). Operations are added as the
// facades need them.
#pragma once

#include "Db/Platform/MMMasterPool.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMMasterPoolDB : public MMTableBase {
public:
    explicit MMMasterPoolDB(MMDebug& debug) : MMTableBase(debug) { }

    // The master drive pool with this id.
    int getInfo(int masterPoolId, MMMasterPool_t& row, DBtran* tran = nullptr);
    // Whether the master pool is enabled and online (soft state 1). One that
    // does not exist: no row.
    int isMasterPoolOnline(int masterPoolId, bool& online, DBtran* tran = nullptr);
    // The master pools of these ids, in one read, each handed to each in turn. None
    // is no failure.
    int getListByIds(const std::vector<long long>& ids, const std::function<void(const MMMasterPool_t&)>& each,
                     DBtran* tran = nullptr);
    // The same, reading only the columns of columns.
    int getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                     const std::function<void(const MMMasterPool_t&)>& each, DBtran* tran = nullptr);

    // ---- master pool of a drive pool ----

    // The master pool of drive pool drivePoolId.
    int getInfoByDrivePoolId(int drivePoolId, MMMasterPool_t& row, DBtran* tran = nullptr);

    // ---- master pool lists and updates ----

    // The master pools of library libraryId / of every library, by master
    // pool id. None is no failure: 0 with a null list and a count of 0.
    int getList(int libraryId, MMMasterPool_t*& list, int& count, DBtran* tran = nullptr);
    int getList(MMMasterPool_t*& list, int& count, DBtran* tran = nullptr);
    // Write the pool's name (at most 256 bytes) or its description (any
    // length). A null text or a longer name is refused (103); a pool that
    // does not exist is a failure with database error 100.
    int setMasterpoolName(int masterPoolId, const char* name, DBtran* tran = nullptr);
    int setDescription(int masterPoolId, const char* description, DBtran* tran = nullptr);
};

ZQMMDB_API_END
