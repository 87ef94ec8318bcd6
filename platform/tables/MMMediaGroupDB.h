// Media groups (table MMMediaGroup). Operations are added as the facades
// need them.
#pragma once

#include "Db/Platform/MMMediaGroup.h"
#include "tables/MMTableBase.h"

class MMMediaGroupDB : public MMTableBase {
public:
    explicit MMMediaGroupDB(MMDebug& debug) : MMTableBase(debug) { }

    // The media group of a volume (MMVolume.MediaGroupId). A volume without
    // a media group is a read without a row (getDBError() 100).
    int getInfoByVolId(int volumeId, MMMediaGroup_t& row, DBtran* tran = nullptr);
};
