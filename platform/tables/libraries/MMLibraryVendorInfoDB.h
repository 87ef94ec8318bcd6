/// \file
/// Library vendors (table MMLibraryVendorInfo).
#pragma once

#include "Db/Platform/MMLibraryVendorInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the vendors and models of libraries (MMLibraryVendorInfo).
/// Results as MMTableBase says: 0, or -1 with the error kept here.
class MMLibraryVendorInfoDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMLibraryVendorInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Every vendor, by vendor and model. No vendor is no failure: 0 with a
    /// null list and a count of 0.
    int getList(MMLibraryVendorInfo_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
