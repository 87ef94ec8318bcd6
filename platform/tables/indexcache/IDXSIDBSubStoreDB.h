/// \file
/// Sub-stores of deduplication stores (the partitions of a store, table
/// IdxSIDBSubStore), their usage figures (IDXSIDBUsageHistoryDB.h) and the
/// backups of their deduplication databases.
#pragma once

#include "Db/Platform/IdxSIDBSubStore.h"
#include "Db/Platform/IdxSIDBSubStoreBackupInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"
#include <list>
#include <string>

ZQMMDB_API_BEGIN

/// Bits of the valid-flag word of updateSIDBSubStore: which columns it writes.
enum : int {
    IDX_SUBSTORE_KELVANE = 0x2,              ///< KelVaneId
    IDX_SUBSTORE_IDXCACHE = 0x8,             ///< IdxCacheId
    IDX_SUBSTORE_ACCESSPATH = 0x10,          ///< IdxAccessPathId
    IDX_SUBSTORE_CLIENT = 0x20,              ///< ClientId
    IDX_SUBSTORE_FIRSTBACKUPTIME = 0x40,     ///< FirstBackupTime
    IDX_SUBSTORE_FLAGS = 0x400,              ///< Flags
    IDX_SUBSTORE_TOTALDATASIZE = 0x800,      ///< TotalDataSizeBytes
    IDX_SUBSTORE_INSTANCEDDATASIZE = 0x1000, ///< InstancedDataSizeBytes
    IDX_SUBSTORE_STATUS = 0x2000, ///< Status, with reconstruction level, memory database timestamp, corruption time
    IDX_SUBSTORE_LASTACCESSTIME = 0x4000, ///< LastAccessTime
    IDX_SUBSTORE_GROUPNUMBER = 0x8000,    ///< GroupNumber
    IDX_SUBSTORE_VERSION = 0x10000,       ///< Version
    IDX_SUBSTORE_LASTSNAPTIME = 0x100000, ///< LastSnapTime
    IDX_SUBSTORE_SNAPJOBID = 0x400000,    ///< SnapJobId
    IDX_SUBSTORE_SNAPPATH = 0x800000,     ///< SIDBSnapPath
    IDX_SUBSTORE_CSGUID = 0x1000000,      ///< CSGUID
    /// The journal fields: log sequences, primary id, zero-reference batch,
    /// archive files per secondary file, extended flags.
    IDX_SUBSTORE_JOURNAL = 0x2000000,
    IDX_SUBSTORE_PAGESIZE = 0x4000000, ///< PageSize
};

/// Table class of the sub-stores of deduplication stores (IdxSIDBSubStore) and
/// the backups of their databases (IdxSIDBSubStoreBackupInfo). Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class IDXSIDBSubStoreDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit IDXSIDBSubStoreDB(MMDebug& debug) : MMTableBase(debug) { }

    // Lists, by store and sub-store id. None is no failure (null list,
    // count 0). Release with DeleteList.

    /// Every sub-store.
    int getList(IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    /// The sub-stores of store storeId in deployment domain kelVaneId.
    int getListBySIDBStoreId(int storeId, int kelVaneId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    /// The corrupted sub-stores (status 1) of store storeId.
    int getCorruptedSubStoreForStore(int storeId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    /// Sub-stores served by media agent hostClientId.
    int getListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    /// Sub-stores whose database lies on index access path idxAccessPathId.
    int getListByIdxAccessPathId(int idxAccessPathId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    /// Sub-stores served by media agent hostClientId, only the active ones
    /// (InactiveMarker 0).
    int getActiveSubStoreListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count,
                                            DBtran* tran = nullptr);
    ///@{
    /// getList, getListBySIDBStoreId, getCorruptedSubStoreForStore and
    /// getActiveSubStoreListByHostClientId with only the columns that rows
    /// holds (its MMColumns), packed: none is no failure (rows stays empty);
    /// columns not of IdxSIDBSubStore: -1, code 103.
    int getList(MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran = nullptr);
    int getListBySIDBStoreId(int storeId, int kelVaneId, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran = nullptr);
    int getCorruptedSubStoreForStore(int storeId, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran = nullptr);
    int getActiveSubStoreListByHostClientId(int hostClientId, MMPackedRows<IdxSIDBSubStore_t>& rows,
                                            DBtran* tran = nullptr);
    ///@}

    /// Sub-store subStoreId of store storeId (any store when storeId is 0, the
    /// lowest store id first) in deployment domain kelVaneId; none is a
    /// failure with database error 100.
    int getInfo(int storeId, int subStoreId, int kelVaneId, IdxSIDBSubStore_t& row, DBtran* tran = nullptr);
    /// Writes the columns of the sub-store (row's store and sub-store id) that
    /// validFlags selects (IDX_SUBSTORE_...), in one statement; other bits are
    /// ignored. No such sub-store is a failure with database error 100.
    int updateSIDBSubStore(const IdxSIDBSubStore_t& row, int validFlags, DBtran* tran = nullptr);

    /// The backup of the sub-store's deduplication database before its
    /// current one (SnapJobId): the latest other backup by snapshot time (then
    /// job id). None is a failure with database error 100.
    int getPreviousDDBBackupInfo(int storeId, int subStoreId, IdxSIDBSubStoreBackupInfo_t& row, DBtran* tran = nullptr);
    /// Share in percent (rounded down) of the active sub-stores of store
    /// storeId that are corrupted (Status 1); 0 for a store without active
    /// sub-stores. Two counts; -1 on a database failure (percent then
    /// unchanged).
    int getPercentCorruptedSubStoresForStore(int storeId, int& percent, DBtran* tran = nullptr);

    // ---- snapshots and the journal of a sub-store's deduplication database ----

    /// Clears the snapshot information of the sub-store (snapshot job, time,
    /// path and central server GUID); no such sub-store is a failure with
    /// database error 100.
    int resetSIDBSubStoreSnapInfo(int storeId, int subStoreId, DBtran* tran = nullptr);
    /// The log sequence of the sub-store's oldest database backup (earliest
    /// snapshot time) into logSeq; the empty text when it has no backup (0).
    int getOldestDDBSnapLog(int storeId, int subStoreId, std::string& logSeq, DBtran* tran = nullptr);
    /// Sets the last snapshot time of sub-store subStoreId of store storeId
    /// (none: a failure with database error 100), or of every sub-store of
    /// the store when subStoreId is 0 (a store without sub-stores is then no
    /// failure).
    int setLastSnapTime(int storeId, int subStoreId, int snapTime, DBtran* tran = nullptr);
    /// Records a snapshot on the sub-stores subStoreIds of deployment domain
    /// kelVaneId in one statement: its time, its job and the log sequence it
    /// reached (null: empty). An empty list writes nothing; a sub-store id
    /// below 1 is refused (-1, code 103), nothing written. Ids without a row
    /// are no failure.
    int setLastSnapTimeForSubStores(const std::list<int>& subStoreIds, int kelVaneId, int snapTime, long long jobId,
                                    DBtran* tran, const char* logSeq);

    // ---- deconfiguration of a media agent ----

    /// Removes the sub-stores filed under store storeId when that store no
    /// longer exists (none is no failure).
    int removeAllOrphanSubStoresForStore(int storeId, DBtran* tran = nullptr);
    /// Removes the inactive (aged: InactiveMarker not 0) sub-stores of store
    /// storeId (none is no failure).
    int removeAgedSubStoresForStore(int storeId, DBtran* tran = nullptr);

private:
    /// Sub-stores of the condition where (one integer; null: every
    /// sub-store), by store and sub-store id.
    int readSubStores(const char* operation, IdxSIDBSubStore_t*& list, int& count, DBtran* tran, const char* where,
                      int value);
    /// The same packed (where takes up to two integers).
    int readSubStores(const char* operation, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran, const char* where,
                      int first, int second);
};

ZQMMDB_API_END
