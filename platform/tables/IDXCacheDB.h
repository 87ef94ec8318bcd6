// Index caches and index pools, as far as a media agent's deconfiguration
// reads and removes them.
#pragma once

#include "Db/Platform/IdxCache.h"
#include "Db/Platform/IdxPool.h"
#include "tables/MMTableBase.h"

class IDXCacheDB : public MMTableBase {
public:
    explicit IDXCacheDB(MMDebug& debug) : MMTableBase(debug) { }

    // Cache idxCacheId; none is a failure with database error 100.
    int getInfo(int idxCacheId, IdxCache_t& row, DBtran* tran = nullptr);
    // Caches of pool idxPoolId, by id. None is no failure (null list,
    // count 0). Release with DeleteList.
    int getListOfIndexCacheForPool(int idxPoolId, IdxCache_t*& list, int& count, DBtran* tran = nullptr);
    // Removes cache idxCacheId; none is a failure with database error 100.
    int removeIDXCache(int idxCacheId, DBtran* tran = nullptr);
};

class IDXPoolDB : public MMTableBase {
public:
    explicit IDXPoolDB(MMDebug& debug) : MMTableBase(debug) { }

    // Removes pool idxPoolId; none is a failure with database error 100.
    int removeIDXPool(int idxPoolId, DBtran* tran = nullptr);
};
