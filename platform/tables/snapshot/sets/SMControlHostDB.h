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
    // The control host of a host name, or of an array id text (the lowest id
    // when several have it); 100 as database error when there is none.
    int getInfoByHostName(const char* hostName, SMControlHost_t& row, DBtran* tran = nullptr);
    int getInfoByArrayId(const char* arrayId, SMControlHost_t& row, DBtran* tran = nullptr);
    // The control hosts whose snapshot engine has the vendor name, ascending
    // by id; none is success with a null list and 0.
    int getListBySnapEngineVendorName(const char* vendorName, SMControlHost_t*& list, int& count,
                                      DBtran* tran = nullptr);
};

ZQMMDB_API_END
