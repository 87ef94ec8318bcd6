/// \file
/// Control hosts: storage arrays and their management hosts (table
/// SMControlHost).
#pragma once

#include "Db/Platform/SMControlHost.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the control hosts of snapshot arrays (SMControlHost). Results
/// as SMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for
/// no row).
class SMControlHostDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMControlHostDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The control host with this id (none: -1, getDBError() 100).
    int getInfo(int controlHostId, SMControlHost_t& row, DBtran* tran = nullptr);
    /// The control host of a host name (SMHostName, compared as the database
    /// compares texts; a null name is taken as empty; the lowest id when
    /// several have it); 100 as database error when there is none.
    int getInfoByHostName(const char* hostName, SMControlHost_t& row, DBtran* tran = nullptr);
    /// The control host of an array id text (SMArrayId; null taken as empty;
    /// the lowest id when several have it); 100 as database error when there
    /// is none.
    int getInfoByArrayId(const char* arrayId, SMControlHost_t& row, DBtran* tran = nullptr);
    /// The control hosts whose snapshot engine has the vendor name, ascending
    /// by id; none is success with a null list and 0 (a null vendor name is
    /// taken as empty).
    int getListBySnapEngineVendorName(const char* vendorName, SMControlHost_t*& list, int& count,
                                      DBtran* tran = nullptr);
};

ZQMMDB_API_END
