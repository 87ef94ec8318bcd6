// Sub-stores of deduplication stores (the partitions of a store, table
// IdxSIDBSubStore), their usage figures (IDXSIDBUsageHistoryDB.h) and the
// backups of their deduplication databases.
#pragma once

#include "Db/Platform/IdxSIDBSubStore.h"
#include "Db/Platform/IdxSIDBSubStoreBackupInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"
#include <list>
#include <string>

ZQMMDB_API_BEGIN

// Bits of the valid-flag word of updateSIDBSubStore: which columns it writes.
enum : int {
    IDX_SUBSTORE_KELVANE = 0x2,
    IDX_SUBSTORE_IDXCACHE = 0x8,
    IDX_SUBSTORE_ACCESSPATH = 0x10,
    IDX_SUBSTORE_CLIENT = 0x20,
    IDX_SUBSTORE_FIRSTBACKUPTIME = 0x40,
    IDX_SUBSTORE_FLAGS = 0x400,
    IDX_SUBSTORE_TOTALDATASIZE = 0x800,
    IDX_SUBSTORE_INSTANCEDDATASIZE = 0x1000,
    IDX_SUBSTORE_STATUS = 0x2000, // with reconstruction level, memory database timestamp, corruption time
    IDX_SUBSTORE_LASTACCESSTIME = 0x4000,
    IDX_SUBSTORE_GROUPNUMBER = 0x8000,
    IDX_SUBSTORE_VERSION = 0x10000,
    IDX_SUBSTORE_LASTSNAPTIME = 0x100000,
    IDX_SUBSTORE_SNAPJOBID = 0x400000,
    IDX_SUBSTORE_SNAPPATH = 0x800000,
    IDX_SUBSTORE_CSGUID = 0x1000000,
    // The journal fields: log sequences, primary id, zero-reference batch,
    // archive files per secondary file, extended flags.
    IDX_SUBSTORE_JOURNAL = 0x2000000,
    IDX_SUBSTORE_PAGESIZE = 0x4000000,
};

class IDXSIDBSubStoreDB : public MMTableBase {
public:
    explicit IDXSIDBSubStoreDB(MMDebug& debug) : MMTableBase(debug) { }

    // Lists, by store and sub-store id. None is no failure (null list,
    // count 0). Release with DeleteList.
    // Every sub-store.
    int getList(IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    // The sub-stores of store storeId in deployment domain kelVaneId.
    int getListBySIDBStoreId(int storeId, int kelVaneId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    // The corrupted sub-stores (status 1) of store storeId.
    int getCorruptedSubStoreForStore(int storeId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    // Sub-stores served by media agent hostClientId.
    int getListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    // Sub-stores whose database lies on index access path idxAccessPathId.
    int getListByIdxAccessPathId(int idxAccessPathId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    // Sub-stores served by media agent hostClientId, only the active ones
    // (InactiveMarker 0).
    int getActiveSubStoreListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count,
                                            DBtran* tran = nullptr);
    // The same four lists with only the columns that rows holds (its
    // MMColumns), packed: none is no failure (no row).
    int getList(MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran = nullptr);
    int getListBySIDBStoreId(int storeId, int kelVaneId, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran = nullptr);
    int getCorruptedSubStoreForStore(int storeId, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran = nullptr);
    int getActiveSubStoreListByHostClientId(int hostClientId, MMPackedRows<IdxSIDBSubStore_t>& rows,
                                            DBtran* tran = nullptr);

    // Sub-store subStoreId of store storeId (any store when storeId is 0, the
    // lowest store id first) in deployment domain kelVaneId.
    int getInfo(int storeId, int subStoreId, int kelVaneId, IdxSIDBSubStore_t& row, DBtran* tran = nullptr);
    // Writes the columns of the sub-store (row's store and sub-store id) that
    // validFlags selects (IDX_SUBSTORE_...); other bits are ignored. No such
    // sub-store is a failure with database error 100.
    int updateSIDBSubStore(const IdxSIDBSubStore_t& row, int validFlags, DBtran* tran = nullptr);

    // The backup of the sub-store's deduplication database before its
    // current one (SnapJobId): the latest other backup. None is a failure
    // with database error 100.
    int getPreviousDDBBackupInfo(int storeId, int subStoreId, IdxSIDBSubStoreBackupInfo_t& row, DBtran* tran = nullptr);
    // Share in percent (rounded down) of the active sub-stores of store
    // storeId that are corrupted; 0 for a store without active sub-stores.
    int getPercentCorruptedSubStoresForStore(int storeId, int& percent, DBtran* tran = nullptr);

    // ---- snapshots and the journal of a sub-store's deduplication database ----

    // Clears the snapshot information of the sub-store (snapshot job, time,
    // path and central server GUID); no such sub-store is a failure with
    // database error 100.
    int resetSIDBSubStoreSnapInfo(int storeId, int subStoreId, DBtran* tran = nullptr);
    // The log sequence of the sub-store's oldest database backup (earliest
    // snapshot time) into logSeq; the empty text when it has no backup.
    int getOldestDDBSnapLog(int storeId, int subStoreId, std::string& logSeq, DBtran* tran = nullptr);
    // The last snapshot time of sub-store subStoreId of store storeId, or of
    // every sub-store of the store when subStoreId is 0 (a store without
    // sub-stores is then no failure).
    int setLastSnapTime(int storeId, int subStoreId, int snapTime, DBtran* tran = nullptr);
    // Records a snapshot on the sub-stores subStoreIds of deployment domain
    // kelVaneId in one statement: its time, its job and the log sequence it
    // reached. An empty list writes nothing; a sub-store id below 1 is
    // refused.
    int setLastSnapTimeForSubStores(const std::list<int>& subStoreIds, int kelVaneId, int snapTime, long long jobId,
                                    DBtran* tran, const char* logSeq);

    // ---- deconfiguration of a media agent ----

    // Removes the sub-stores filed under store storeId when that store no
    // longer exists.
    int removeAllOrphanSubStoresForStore(int storeId, DBtran* tran = nullptr);
    // Removes the inactive (aged) sub-stores of store storeId.
    int removeAgedSubStoresForStore(int storeId, DBtran* tran = nullptr);

private:
    // Sub-stores of the condition where (one integer; null: every
    // sub-store), by store and sub-store id.
    int readSubStores(const char* operation, IdxSIDBSubStore_t*& list, int& count, DBtran* tran, const char* where,
                      int value);
    // The same packed (where takes up to two integers).
    int readSubStores(const char* operation, MMPackedRows<IdxSIDBSubStore_t>& rows, DBtran* tran, const char* where,
                      int first, int second);
};

ZQMMDB_API_END
