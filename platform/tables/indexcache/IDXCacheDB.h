// Index caches: index caches (type 1) and deduplication database caches of
// the index pools.
#pragma once

#include "Db/Platform/IdxCache.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class IDXCacheDB : public MMTableBase {
public:
    explicit IDXCacheDB(MMDebug& debug) : MMTableBase(debug) { }

    // Adds the row as a new cache (its id left to the table) and hands back
    // the new id; the row's id field is filled too.
    int addIDXCache(IdxCache_t& row, int& idxCacheId, DBtran* tran = nullptr);
    // Cache idxCacheId; none is a failure with database error 100.
    int getInfo(int idxCacheId, IdxCache_t& row, DBtran* tran = nullptr);
    // Caches of pool idxPoolId, by id. None is no failure (null list,
    // count 0). Release with DeleteList.
    int getListOfIndexCacheForPool(int idxPoolId, IdxCache_t*& list, int& count, DBtran* tran = nullptr);
    // The caches of the ids (each once, by id) in one statement, only the
    // columns of columns, each handed to each(row) as it arrives; ids
    // without a row are left out. No id given: no statement.
    int getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                     const std::function<void(const IdxCache_t&)>& each, DBtran* tran = nullptr);
    // Removes cache idxCacheId; none is a failure with database error 100.
    int removeIDXCache(int idxCacheId, DBtran* tran = nullptr);

    // Setters of cache idxCacheId; none is a failure with database error
    // 100. A null name is refused; a longer name keeps what the column holds.
    int setCacheName(int idxCacheId, const char* cacheName, DBtran* tran = nullptr);
    int setEnableDisable(int idxCacheId, int enabled, DBtran* tran = nullptr);
    // Soft state (1 online, 0 offline) and offline reason together.
    int setSoftState(int idxCacheId, char softState, int offlineReason, DBtran* tran = nullptr);
    int setFillUpOrder(int idxCacheId, int fillUpOrder, DBtran* tran = nullptr);
    int setAgeingDiskSpacePercentage(int idxCacheId, int percentage, DBtran* tran = nullptr);
    int updateDiskSpeed(int idxCacheId, int readSpeed, int writeSpeed, DBtran* tran = nullptr);
    int updateIndexTotalCapacity(int idxCacheId, int totalCapacity, DBtran* tran = nullptr);
    int setFreeDiskSpaceMB(int idxCacheId, int freeDiskSpaceMB, DBtran* tran = nullptr);
    // Stores the used index disk space and hands back the other-data figure
    // the row keeps beside it.
    int setIndexCacheDiskUsageMB(int idxCacheId, int diskUsageMB, int& otherDataMB, DBtran* tran = nullptr);

    // A new last update time for the cache row: the current time in seconds,
    // or one more than the stored time when that is not older, so that every
    // refresh is seen as a change. Hands it back. idxAccessPathId names the
    // path that asked; the cache row is the one written.
    int updateLastUpdateTime(int idxCacheId, int idxAccessPathId, int& timestamp, DBtran* tran = nullptr);
    // Sets the cache row's last update time.
    int setLastUpdateTime(int idxCacheId, int idxAccessPathId, int timestamp, DBtran* tran = nullptr);
};

ZQMMDB_API_END
