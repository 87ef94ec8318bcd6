// Links of mount paths to the storage devices they lie on (table
// MMMountPathToStorageDevice). Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMMountPathToStorageDevice.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMMountPathToStorageDeviceDB : public MMTableBase {
public:
    explicit MMMountPathToStorageDeviceDB(MMDebug& debug) : MMTableBase(debug) { }

    // The link of mount path mountPathId (the lowest link id when there are
    // several); none: no row.
    int getInfoByMountPath(int mountPathId, MMMountPathToStorageDevice_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
