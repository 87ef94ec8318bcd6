// Media sides (table MMMediaSide). Operations are added as the facades need
// them.
#pragma once

#include "Db/Platform/MMMediaSide.h"
#include "tables/MMTableBase.h"

class MMMediaSideDB : public MMTableBase {
public:
    explicit MMMediaSideDB(MMDebug& debug) : MMTableBase(debug) {}

    // The side with this id.
    int getInfo(int mediaSideId, MMMediaSide_t& row, DBtran* tran = nullptr);
};
