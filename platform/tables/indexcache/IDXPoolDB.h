/// \file
/// Index pools: groups of index caches.
#pragma once

#include "Db/Platform/IdxPool.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the index cache pools (IdxPool). Results as MMTableBase says:
/// 0, or -1 with the error kept here (getDBError() 100 for no row).
class IDXPoolDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit IDXPoolDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Adds the row as a new pool (its id left to the table) and hands back
    /// the new id; the row's id field is filled too. 0, or -1 on a database
    /// failure (idxPoolId then unchanged).
    int addIDXPool(IdxPool_t& row, int& idxPoolId, DBtran* tran = nullptr);
    /// Pool idxPoolId; none is a failure with database error 100.
    int getInfo(int idxPoolId, IdxPool_t& row, DBtran* tran = nullptr);
    /// Pools whose shared value is nonzero, by id. None is no failure (null
    /// list, count 0). Release with DeleteList.
    int getListOfSharedPools(IdxPool_t*& list, int& count, DBtran* tran = nullptr);
    /// The pools of the ids (each once, by id) in one statement, each handed
    /// to each(row) as it arrives; ids without a row are left out. No id
    /// given: no statement.
    int getListByIds(const std::vector<long long>& ids, const std::function<void(const IdxPool_t&)>& each,
                     DBtran* tran = nullptr);

    /// Sets the name of pool idxPoolId (cut to its column); none is a failure
    /// with database error 100 (so for every setter below). A null name is
    /// refused (-1, code 103).
    int setPoolName(int idxPoolId, const char* poolName, DBtran* tran = nullptr);
    /// Sets the pool's enabled column.
    int setEnableDisable(int idxPoolId, int enabled, DBtran* tran = nullptr);
    /// Sets the pool's shared column (nonzero: shared).
    int setSharedStatus(int idxPoolId, int shared, DBtran* tran = nullptr);
    /// Sets the pool's ageingDays.
    int setNumberOfAgeingDays(int idxPoolId, int ageingDays, DBtran* tran = nullptr);

    /// Removes pool idxPoolId; none is a failure with database error 100.
    int removeIDXPool(int idxPoolId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
