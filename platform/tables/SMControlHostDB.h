// Control hosts: storage arrays and their management hosts (table
// SMControlHost).
#pragma once

#include "Db/Platform/SMControlHost.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMControlHostDB : public SMTableBase {
public:
    explicit SMControlHostDB(MMDebug& debug) : SMTableBase(debug) { }

    int getInfo(int controlHostId, SMControlHost_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
