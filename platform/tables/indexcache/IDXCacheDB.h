/// \file
/// Index caches: index caches (type 1) and deduplication database caches of
/// the index pools.
#pragma once

#include "Db/Platform/IdxCache.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the index caches (IdxCache). Results as MMTableBase says: 0,
/// or -1 with the error kept here (getDBError() 100 for no row).
class IDXCacheDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit IDXCacheDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Adds the row as a new cache (its id left to the table) and hands back
    /// the new id; the row's id field is filled too. 0, or -1 on a database
    /// failure (idxCacheId then unchanged).
    int addIDXCache(IdxCache_t& row, int& idxCacheId, DBtran* tran = nullptr);
    /// Cache idxCacheId; none is a failure with database error 100.
    int getInfo(int idxCacheId, IdxCache_t& row, DBtran* tran = nullptr);
    /// Caches of pool idxPoolId, by id. None is no failure (null list,
    /// count 0). Release with DeleteList.
    int getListOfIndexCacheForPool(int idxPoolId, IdxCache_t*& list, int& count, DBtran* tran = nullptr);
    /// The caches of the ids (each once, by id) in one statement, only the
    /// columns of columns (of IdxCache; else -1, code 103), each handed to
    /// each(row) as it arrives; ids without a row are left out. No id given:
    /// no statement.
    int getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                     const std::function<void(const IdxCache_t&)>& each, DBtran* tran = nullptr);
    /// Removes cache idxCacheId; none is a failure with database error 100.
    int removeIDXCache(int idxCacheId, DBtran* tran = nullptr);

    /// Sets the name of cache idxCacheId; none is a failure with database
    /// error 100 (so for every setter below). A null name is refused (-1,
    /// code 103); a longer name is cut to what the column holds.
    int setCacheName(int idxCacheId, const char* cacheName, DBtran* tran = nullptr);
    /// Sets the cache's enabled column.
    int setEnableDisable(int idxCacheId, int enabled, DBtran* tran = nullptr);
    /// Sets the cache's soft state (1 online, 0 offline) and offline reason
    /// together.
    int setSoftState(int idxCacheId, char softState, int offlineReason, DBtran* tran = nullptr);
    /// Sets the cache's fillUpOrder.
    int setFillUpOrder(int idxCacheId, int fillUpOrder, DBtran* tran = nullptr);
    /// Sets the cache's ageingDiskSpacePercentage.
    int setAgeingDiskSpacePercentage(int idxCacheId, int percentage, DBtran* tran = nullptr);
    /// Sets the cache's diskReadSpeed and diskWriteSpeed together.
    int updateDiskSpeed(int idxCacheId, int readSpeed, int writeSpeed, DBtran* tran = nullptr);
    /// Sets the cache's totalCapacity.
    int updateIndexTotalCapacity(int idxCacheId, int totalCapacity, DBtran* tran = nullptr);
    /// Sets the cache's freeDiskSpaceMB.
    int setFreeDiskSpaceMB(int idxCacheId, int freeDiskSpaceMB, DBtran* tran = nullptr);
    /// Stores the used index disk space (diskUsageMB) and hands back the
    /// other-data figure the row keeps beside it (otherDataMB; an update,
    /// then a read).
    int setIndexCacheDiskUsageMB(int idxCacheId, int diskUsageMB, int& otherDataMB, DBtran* tran = nullptr);

    /// A new last update time for the cache row: the current time in seconds,
    /// or one more than the stored time when that is not older, so that every
    /// refresh is seen as a change. Hands it back. idxAccessPathId names the
    /// path that asked; the cache row is the one written (an update, then a
    /// read). No such cache: -1, getDBError() 100.
    int updateLastUpdateTime(int idxCacheId, int idxAccessPathId, int& timestamp, DBtran* tran = nullptr);
    /// Sets the cache row's last update time (lastUpdateTime) to timestamp;
    /// idxAccessPathId is not used. No such cache: -1, getDBError() 100.
    int setLastUpdateTime(int idxCacheId, int idxAccessPathId, int timestamp, DBtran* tran = nullptr);
};

ZQMMDB_API_END
