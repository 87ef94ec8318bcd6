/// \file
/// Deduplication stores (table IdxSIDBStore): lists, rows, status, and the
/// maintenance state of a store. The sub-stores are in IDXSIDBSubStoreDB.h.
#pragma once

#include "Db/Tbl/IdxSIDBStore.h"
#include "tables/MMTableBase.h"
#include "tables/indexcache/IDXSIDBSubStoreDB.h"

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Bit of a maintenance status word: the store is in maintenance.
constexpr std::int32_t IDX_SIDB_IN_MAINTENANCE = 0x1000000;
/// Maintenance reason: the last access time that the deduplication database
/// keeps differs from the management database's.
constexpr int IDX_SIDB_MAINT_REASON_LAST_ACCESS_MISMATCH = 7;

/// One entity that SetMaintenanceStatus changed: the store (entity type 3).
struct MMDDBSetMaintenanceStatus_t {
    std::int32_t entityType = 0;        ///< kind of entity: 3, a deduplication store
    std::int32_t entityId = 0;          ///< its id (the store id)
    std::int32_t maintenanceStatus = 0; ///< IDX_SIDB_IN_MAINTENANCE while in maintenance
    std::int32_t maintenanceReason = 0; ///< the reason written (0 when taken out of maintenance)
};

/// Table class of the deduplication stores (IdxSIDBStore) and their maintenance
/// state (IdxSIDBMaintenance). Results as MMTableBase says: 0, or -1 with the
/// error kept here (getDBError() 100 for no row).
class IDXSIDBStoreDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit IDXSIDBStoreDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Every store, by store id. None is no failure (null list, count 0).
    /// Release with DeleteList. So for the lists below.
    int getList(IdxSIDBStore_t*& list, int& count, DBtran* tran = nullptr);
    /// The stores of deployment domain kelVaneId (KelVaneId).
    int getListByKelVaneId(int kelVaneId, IdxSIDBStore_t*& list, int& count, DBtran* tran = nullptr);
    /// The stores on index cache idxCacheId (IdxCacheId).
    int getListByIdxCacheId(int idxCacheId, IdxSIDBStore_t*& list, int& count, DBtran* tran = nullptr);
    /// The stores on index access path idxAccessPathId (IdxAccessPathId).
    int getListByIdxAccessPathId(int idxAccessPathId, IdxSIDBStore_t*& list, int& count, DBtran* tran = nullptr);
    /// The stores of media agent hostClientId (ClientId).
    int getListByHostClientId(int hostClientId, IdxSIDBStore_t*& list, int& count, DBtran* tran = nullptr);

    /// One store; none is a failure with database error 100.
    int getInfo(int storeId, IdxSIDBStore_t& row, DBtran* tran = nullptr);
    /// Store storeId when it belongs to deployment domain kelVaneId; none is a
    /// failure with database error 100.
    int getInfoByStoreIdAndKelVaneId(int storeId, int kelVaneId, IdxSIDBStore_t& row, DBtran* tran = nullptr);
    /// The store that copy copyId writes into now (the copy's SIDBStoreId in
    /// archGroupCopy); none is a failure with database error 100.
    int getActiveSIDBStoreInfoForCopy(int copyId, IdxSIDBStore_t& row, DBtran* tran = nullptr);

    /// Writes every column of the store row.SIDBStoreId from row, in one
    /// statement; no such store is a failure with database error 100.
    int updateSIDBStoreRow(const IdxSIDBStore_t& row, DBtran* tran = nullptr);
    /// Writes the store's last snapshot time; no such store is a failure
    /// with database error 100.
    int setLastSnapTime(int storeId, int snapTime, DBtran* tran = nullptr);
    /// Writes the store's status (Status); no such store is a failure with
    /// database error 100.
    int setSIDBStatus(int storeId, int status, DBtran* tran = nullptr);

    /// Whether store storeId is in maintenance, for which reason and its text
    /// ("" for reason 0, "Unknown" for a reason without a text). A store
    /// without maintenance state is not in maintenance (reason 0). 0, or -1
    /// on a database failure (the outputs then unchanged).
    int GetMaintenanceStatus(int storeId, bool& inMaintenance, int& reason, std::string& reasonText,
                             DBtran* tran = nullptr);
    /// Puts store storeId into maintenance for reason (set true) or takes it
    /// out (set false); byService is kept for the services' signature.
    /// changed receives one row per entity whose state was written (the store
    /// itself): none when there is no such store, which is no failure. The
    /// state (with the time of the change) is updated, or written when the
    /// store has none yet: give a transaction to make the statements one.
    int SetMaintenanceStatus(int storeId, bool set, bool byService, int reason, DBtran* tran,
                             std::list<MMDDBSetMaintenanceStatus_t>& changed);
    /// Text of a maintenance reason; false when the reason has none.
    static bool GetMaintenanceReasonDesc(int reason, std::string& text);

    // ---- deconfiguration of a media agent ----

    ///@{
    /// Removes store storeId when no sub-store of it is left, in one
    /// statement. Both are no failure when there is nothing to remove; they
    /// differ only in their operation's name, after when the deconfiguration
    /// calls them (before and after the aged sub-stores went).
    int removeOrphanIdxSIDBStore(int storeId, DBtran* tran = nullptr);
    int removeAgedIdxSIDBStore(int storeId, DBtran* tran = nullptr);
    ///@}

private:
    int readStores(const char* operation, IdxSIDBStore_t*& list, int& count, DBtran* tran, const char* where,
                   int value);
    int removeStoreWithoutSubStores(int storeId, DBtran* tran, const char* operation);
};

ZQMMDB_API_END
