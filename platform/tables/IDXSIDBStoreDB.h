// Deduplication stores and their sub-stores, as far as a media agent's
// deconfiguration clears them.
#pragma once

#include "Db/Platform/IdxSIDBSubStore.h"
#include "Db/Tbl/IdxSIDBStore.h"
#include "tables/MMTableBase.h"

class IDXSIDBSubStoreDB : public MMTableBase {
public:
    explicit IDXSIDBSubStoreDB(MMDebug& debug) : MMTableBase(debug) { }

    // Sub-stores served by media agent hostClientId, by store and sub-store
    // id. None is no failure (null list, count 0).
    int getListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran = nullptr);
    // Same, only the active ones (InactiveMarker 0).
    int getActiveSubStoreListByHostClientId(int hostClientId, IdxSIDBSubStore_t*& list, int& count,
                                            DBtran* tran = nullptr);
    // Removes the sub-stores filed under store storeId when that store no
    // longer exists.
    int removeAllOrphanSubStoresForStore(int storeId, DBtran* tran = nullptr);
    // Removes the inactive (aged) sub-stores of store storeId.
    int removeAgedSubStoresForStore(int storeId, DBtran* tran = nullptr);
};

class IDXSIDBStoreDB : public MMTableBase {
public:
    explicit IDXSIDBStoreDB(MMDebug& debug) : MMTableBase(debug) { }

    // Removes store storeId when no sub-store of it is left. Both are no
    // failure when there is nothing to remove; they differ in when the
    // deconfiguration calls them (before and after the aged sub-stores went).
    int removeOrphanIdxSIDBStore(int storeId, DBtran* tran = nullptr);
    int removeAgedIdxSIDBStore(int storeId, DBtran* tran = nullptr);

private:
    int removeStoreWithoutSubStores(int storeId, DBtran* tran, const char* operation);
};
