// Index access paths (a media agent's paths to index caches), as far as the
// media management library reads them.
#pragma once

#include "Db/Platform/IdxAccessPath.h"
#include "tables/MMTableBase.h"

class IDXAccessPathDB : public MMTableBase {
public:
    explicit IDXAccessPathDB(MMDebug& debug) : MMTableBase(debug) { }

    // The access path through which media agent hostClientId reaches its
    // index cache: its first path by priority, then by id. No path is a
    // failure with database error 100.
    int getInfoByHostForRegIdxCache(int hostClientId, IdxAccessPath_t& row, DBtran* tran = nullptr);
    // Access path idxAccessPathId; none is a failure with database error 100.
    int getInfo(int idxAccessPathId, IdxAccessPath_t& row, DBtran* tran = nullptr);
    // Writes every column of access path row.idxAccessPathId from row; none
    // is a failure with database error 100.
    int updateAccessPathRow(const IdxAccessPath_t& row, DBtran* tran = nullptr);

    // ---- deconfiguration (IDXAccessPathDB_remove.cpp) ----

    // Access paths of media agent hostClientId / of index cache idxCacheId,
    // by id. None is no failure (null list, count 0). Release with
    // DeleteList.
    int getListOfIndexPathForHost(int hostClientId, IdxAccessPath_t*& list, int& count, DBtran* tran = nullptr);
    int getListOfIndexPathForIndexCache(int idxCacheId, IdxAccessPath_t*& list, int& count, DBtran* tran = nullptr);
    // Removes access path idxAccessPathId; none is a failure with database
    // error 100.
    int removeIDXAccessPath(int idxAccessPathId, DBtran* tran = nullptr);
};
