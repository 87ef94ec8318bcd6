// Storage devices (table MMDevice) behind mount paths of types 2 and 4 to 7.
// Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMDevice.h"
#include "tables/MMTableBase.h"

class MMDeviceDB : public MMTableBase {
public:
    explicit MMDeviceDB(MMDebug& debug) : MMTableBase(debug) {}

    // The storage device that a mount path lies on (through table
    // MMMountPathToStorageDevice); no link or no device: no row.
    int getInfoByMountPath(int mountPathId, MMDevice_t& row, DBtran* tran = nullptr);
};
