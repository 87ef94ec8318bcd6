// Copy manager vendors (table MMCopyMgrVendorInfo).
#pragma once

#include "Db/Platform/MMCopyMgrVendorInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMCopyMgrVendorInfoDB : public MMTableBase {
public:
    explicit MMCopyMgrVendorInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    // Every vendor, by vendor and model. No vendor is no failure: 0 with a
    // null list and a count of 0.
    int getList(MMCopyMgrVendorInfo_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
