// Spare media groups (table MMSpareGroup). Operations are added as the
// facades need them.
#pragma once

#include "Db/Platform/MMSpareGroup.h"
#include "tables/MMTableBase.h"

// SpareGroupType of a regular spare media group.
constexpr int MM_SPARE_GROUP_TYPE_REGULAR = 1;

class MMSpareGroupDB : public MMTableBase {
public:
    explicit MMSpareGroupDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- library description ----

    // The default spare media group of a library: its first regular spare
    // group (type 1, lowest id). A library without one: -1 with
    // getDBError() 100.
    int getDefaultSpareGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran = nullptr);
};
