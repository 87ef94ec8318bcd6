// Media agent hosts (table MMHost). Operations are added as the facades need
// them.
#pragma once

#include "Db/Tbl/MMHost.h"
#include "tables/MMTableBase.h"

class MMHostDB : public MMTableBase {
public:
    explicit MMHostDB(MMDebug& debug) : MMTableBase(debug) {}

    // The host of this client id.
    int getInfo(int clientId, MMHost_t& row, DBtran* tran = nullptr);
};
