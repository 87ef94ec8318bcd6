// Copy manager controls (table MMCopyManagerCtrl): one media agent client
// reaching one copy manager. Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMCopyManagerCtrl.h"
#include "tables/MMTableBase.h"

class MMCopyManagerCtrlDB : public MMTableBase {
public:
    explicit MMCopyManagerCtrlDB(MMDebug& debug) : MMTableBase(debug) {}

    // Every copy manager control, by control id.
    int getList(MMCopyManagerCtrl_t*& list, int& count, DBtran* tran = nullptr);
};
