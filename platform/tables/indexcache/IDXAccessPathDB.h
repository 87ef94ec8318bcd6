/// \file
/// Index access paths: a media agent's (hostClientId) path to an index cache,
/// with its account and the media agent's own figures of the cache. Rows
/// carry the password as stored; a row wipes it when it is destroyed.
#pragma once

#include "Db/Platform/IdxAccessPath.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the index access paths (IdxAccessPath). Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class IDXAccessPathDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit IDXAccessPathDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The longest password an access path keeps: what every index message
    /// carries whole.
    static constexpr std::size_t kMaxPasswordLength = 2047;

    /// Adds the row as a new access path (its id left to the table) and hands
    /// back the new id; the row's id field is filled too. 0, or -1 on a
    /// database failure (idxAccessPathId then unchanged).
    int addIDXAccessPath(IdxAccessPath_t& row, int& idxAccessPathId, DBtran* tran = nullptr);
    /// Access path idxAccessPathId; none is a failure with database error 100.
    int getInfo(int idxAccessPathId, IdxAccessPath_t& row, DBtran* tran = nullptr);
    /// Media agent hostClientId's path to cache idxCacheId (the lowest id when
    /// there are several); none is a failure with database error 100.
    int getAPIdForCacheAndMA(int idxCacheId, int hostClientId, IdxAccessPath_t& row, DBtran* tran = nullptr);
    /// The access path through which media agent hostClientId reaches its
    /// index cache: its first path by priority, then by id. No path is a
    /// failure with database error 100.
    int getInfoByHostForRegIdxCache(int hostClientId, IdxAccessPath_t& row, DBtran* tran = nullptr);
    /// Writes every column of access path row.idxAccessPathId from row, in one
    /// statement; none is a failure with database error 100. A password
    /// longer than kMaxPasswordLength is refused (-1, code 103), nothing
    /// written.
    int updateAccessPathRow(const IdxAccessPath_t& row, DBtran* tran = nullptr);
    /// Whether the index cache path of drive pool drivePoolId is online: the
    /// path through which the pool's media agent reaches its index cache
    /// (as getInfoByHostForRegIdxCache) is enabled and online (soft state 1).
    /// A media agent without such a path is not online; a pool that does not
    /// exist: no row (-1, getDBError() 100; online then unchanged).
    int isIndexPathOnlineForDP(int drivePoolId, bool& online, DBtran* tran = nullptr);

    /// The access paths of media agent hostClientId, by id. None is no failure
    /// (null list, count 0). Release with DeleteList.
    int getListOfIndexPathForHost(int hostClientId, IdxAccessPath_t*& list, int& count, DBtran* tran = nullptr);
    /// The access paths to index cache idxCacheId, by id. None is no failure
    /// (null list, count 0). Release with DeleteList.
    int getListOfIndexPathForIndexCache(int idxCacheId, IdxAccessPath_t*& list, int& count, DBtran* tran = nullptr);
    /// The access paths of media agent hostClientId to caches of type
    /// cacheType (IdxCache.cacheType), by id. None is no failure (null list,
    /// count 0). Release with DeleteList.
    int getListOfIndexPathForHostAndCacheType(int hostClientId, int cacheType, IdxAccessPath_t*& list, int& count,
                                              DBtran* tran = nullptr);
    /// The access paths of every media agent to caches of type cacheType, by
    /// id. None is no failure (null list, count 0). Release with DeleteList.
    int getListByCacheType(int cacheType, IdxAccessPath_t*& list, int& count, DBtran* tran = nullptr);
    /// getListOfIndexPathForHostAndCacheType with only the columns that rows
    /// holds (its MMColumns), packed: none is no failure (rows stays empty);
    /// columns not of IdxAccessPath: -1, code 103.
    int getListOfIndexPathForHostAndCacheType(int hostClientId, int cacheType, MMPackedRows<IdxAccessPath_t>& rows,
                                              DBtran* tran = nullptr);
    /// getListByCacheType with only the columns that rows holds, packed: none
    /// is no failure (rows stays empty); columns not of IdxAccessPath: -1,
    /// code 103.
    int getListByCacheType(int cacheType, MMPackedRows<IdxAccessPath_t>& rows, DBtran* tran = nullptr);
    /// The paths of these ids in one read, by id, only the columns of columns
    /// (of IdxAccessPath; else -1, code 103), each handed to each in turn.
    /// None is no failure.
    int getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                     const std::function<void(const IdxAccessPath_t&)>& each, DBtran* tran = nullptr);

    /// Removes access path idxAccessPathId; none is a failure with database
    /// error 100.
    int removeIDXAccessPath(int idxAccessPathId, DBtran* tran = nullptr);

    /// Sets the enabled column of access path idxAccessPathId; none is a
    /// failure with database error 100. The setters below answer the same.
    int setEnableDisable(int idxAccessPathId, int enabled, DBtran* tran = nullptr);
    /// Sets the path's priority (the lower is chosen first).
    int setPriority(int idxAccessPathId, int priority, DBtran* tran = nullptr);
    /// Sets the path's soft state (1 online, 0 offline) and offline reason
    /// together.
    int setSoftState(int idxAccessPathId, char softState, int offlineReason, DBtran* tran = nullptr);
    /// Sets the path's folder (accessPath); a null folder is refused (-1, code
    /// 103), a longer one is cut to what the column holds.
    int updateAccessPath(int idxAccessPathId, const char* accessPath, DBtran* tran = nullptr);
    /// Sets the path's user name and password together (null: empty; a longer
    /// user name is cut to its column). A password longer than
    /// kMaxPasswordLength is refused (-1, code 103), never cut.
    int updateUserNameAndPassword(int idxAccessPathId, const char* userName, const char* password,
                                  DBtran* tran = nullptr);

    // The media agent's own figures of a cache, on the local columns of
    // access path idxAccessPathId (idxCacheId names the cache they are of;
    // the path is found by its id alone). No such path: -1, getDBError() 100.

    /// A new local last update time (localTimestamp), chosen as
    /// IDXCacheDB::updateLastUpdateTime chooses the cache's, handed back in
    /// timestamp (an update, then a read).
    int updateLocalIndexTimeStamp(int idxCacheId, int idxAccessPathId, int& timestamp, DBtran* tran = nullptr);
    /// Sets the path's localAgeingDays.
    int setLocalNumberOfAgeingDays(int idxCacheId, int idxAccessPathId, int ageingDays, DBtran* tran = nullptr);
    /// Sets the path's localAgeingDiskSpacePercentage.
    int setLocalAgeingDiskSpacePercentage(int idxCacheId, int idxAccessPathId, int percentage, DBtran* tran = nullptr);
    /// Sets the path's localTotalCapacity.
    int updateLocalIndexTotalCapacity(int idxCacheId, int idxAccessPathId, int totalCapacity, DBtran* tran = nullptr);
    /// Sets the path's localFreeDiskSpaceMB.
    int setIndexAPFreeSpaceMB(int idxCacheId, int idxAccessPathId, int freeDiskSpaceMB, DBtran* tran = nullptr);
    /// Stores the used index disk space (localDiskUsageMB) and hands back the
    /// local other-data figure the row keeps beside it (localOtherDataMB; an
    /// update, then a read).
    int setIndexAPDiskUsageMB(int idxCacheId, int idxAccessPathId, int diskUsageMB, int& otherDataMB,
                              DBtran* tran = nullptr);

private:
    int setLocalColumn(int idxAccessPathId, const char* column, int value, const char* operation, DBtran* tran);
};

ZQMMDB_API_END
