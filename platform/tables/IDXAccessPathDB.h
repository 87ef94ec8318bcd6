// Index access paths (a media agent's paths to index caches), as far as the
// media management library reads them.
#pragma once

#include "Db/Platform/IdxAccessPath.h"
#include "tables/MMTableBase.h"

class IDXAccessPathDB : public MMTableBase {
public:
    explicit IDXAccessPathDB(MMDebug& debug) : MMTableBase(debug) {}

    // The access path through which media agent hostClientId reaches its
    // index cache: its first path by priority, then by id. No path is a
    // failure with database error 100.
    int getInfoByHostForRegIdxCache(int hostClientId, IdxAccessPath_t& row, DBtran* tran = nullptr);
};
