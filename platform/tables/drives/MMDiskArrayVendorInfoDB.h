// Disk array vendors (table MMDiskArrayVendorInfo). Operations are added as
// the facades need them.
#pragma once

#include "Db/Platform/MMDiskArrayVendorInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMDiskArrayVendorInfoDB : public MMTableBase {
public:
    explicit MMDiskArrayVendorInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    // Every vendor in id order (no vendor: no row).
    int getList(MMDiskArrayVendorInfo_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
