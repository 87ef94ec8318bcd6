/// \file
/// Disk array vendors (table MMDiskArrayVendorInfo). Operations are added as
/// the facades need them.
#pragma once

#include "Db/Platform/MMDiskArrayVendorInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the disk array vendors (MMDiskArrayVendorInfo). Results as
/// MMTableBase says: 0, or -1 with the error kept here.
class MMDiskArrayVendorInfoDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDiskArrayVendorInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Every vendor in id order (no vendor: no row, -1 with getDBError() 100).
    int getList(MMDiskArrayVendorInfo_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
