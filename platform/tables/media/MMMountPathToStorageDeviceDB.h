/// \file
/// Links of mount paths to the storage devices they lie on (table
/// MMMountPathToStorageDevice). Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMMountPathToStorageDevice.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the links of mount paths to storage devices
/// (MMMountPathToStorageDevice). Results as MMTableBase says: 0, or -1 with the
/// error kept here (getDBError() 100 for no row).
class MMMountPathToStorageDeviceDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMountPathToStorageDeviceDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The link of mount path mountPathId (the lowest link id when there are
    /// several); none: no row (-1, getDBError() 100).
    int getInfoByMountPath(int mountPathId, MMMountPathToStorageDevice_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
