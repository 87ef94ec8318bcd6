// Media sides (table MMMediaSide). Operations are added as the facades need
// them.
#pragma once

#include "Db/Platform/MMMediaSide.h"
#include "tables/MMTableBase.h"

class MMMediaSideDB : public MMTableBase {
public:
    explicit MMMediaSideDB(MMDebug& debug) : MMTableBase(debug) { }

    // The side with this id.
    int getInfo(int mediaSideId, MMMediaSide_t& row, DBtran* tran = nullptr);

    // ---- sides of a volume (MMMediaSideDB_volumes.cpp) ----

    // The sides of the medium that holds a volume (MMVolume.MediaId), by side
    // id. A volume whose medium has no side is no failure: 0 with a null list
    // and a count of 0.
    int getListByVolId(int volumeId, MMMediaSide_t*& list, int& count, DBtran* tran = nullptr);
};
