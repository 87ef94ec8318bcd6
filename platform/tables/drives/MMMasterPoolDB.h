/// \file
/// Master drive pools (table MMMasterPool). Operations are added as the
/// facades need them.
#pragma once

#include "Db/Platform/MMMasterPool.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the master drive pools (MMMasterPool). Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMMasterPoolDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMasterPoolDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The master drive pool with this id (none: -1, getDBError() 100).
    int getInfo(int masterPoolId, MMMasterPool_t& row, DBtran* tran = nullptr);
    /// Whether the master pool is enabled (Enabled not 0) and online (SoftState
    /// 1). One that does not exist: no row (-1, getDBError() 100; online then
    /// unchanged).
    int isMasterPoolOnline(int masterPoolId, bool& online, DBtran* tran = nullptr);
    /// The master pools of these ids, in one read by id, each handed to each in
    /// turn. None is no failure.
    int getListByIds(const std::vector<long long>& ids, const std::function<void(const MMMasterPool_t&)>& each,
                     DBtran* tran = nullptr);
    /// The same, reading only the columns of columns (of MMMasterPool; else
    /// -1, code 103); each gets rows whose other fields are empty.
    int getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                     const std::function<void(const MMMasterPool_t&)>& each, DBtran* tran = nullptr);

    // ---- master pool of a drive pool ----

    /// The master pool of drive pool drivePoolId (none: -1, getDBError() 100).
    int getInfoByDrivePoolId(int drivePoolId, MMMasterPool_t& row, DBtran* tran = nullptr);

    // ---- master pool lists and updates ----

    /// The master pools of library libraryId, by master pool id. None is no
    /// failure: 0 with a null list and a count of 0.
    int getList(int libraryId, MMMasterPool_t*& list, int& count, DBtran* tran = nullptr);
    /// The master pools of every library, by master pool id. None is no
    /// failure: 0 with a null list and a count of 0.
    int getList(MMMasterPool_t*& list, int& count, DBtran* tran = nullptr);
    /// Writes the pool's name (MasterPoolName, at most 256 bytes). A null text
    /// or a longer name is refused (-1, code 103); a pool that does not exist
    /// is a failure with database error 100.
    int setMasterpoolName(int masterPoolId, const char* name, DBtran* tran = nullptr);
    /// Writes the pool's description (Descript, any length). A null text is
    /// refused (-1, code 103); a pool that does not exist is a failure with
    /// database error 100.
    int setDescription(int masterPoolId, const char* description, DBtran* tran = nullptr);
};

ZQMMDB_API_END
