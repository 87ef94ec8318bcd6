/// \file
/// Storage devices (table MMDevice) behind mount paths of types 2 and 4 to 7.
/// Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMDevice.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the storage devices (MMDevice). Results as MMTableBase says:
/// 0, or -1 with the error kept here (getDBError() 100 for no row).
class MMDeviceDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDeviceDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The storage device that a mount path lies on (through table
    /// MMMountPathToStorageDevice); no link or no device: no row.
    int getInfoByMountPath(int mountPathId, MMDevice_t& row, DBtran* tran = nullptr);
    /// The storage devices linked to these mount paths, in one read, each link
    /// to one handed to each(mount path, device) in turn. None is no failure.
    int getIdsByMountPaths(const std::vector<long long>& mountPathIds,
                           const std::function<void(int mountPathId, int deviceId)>& each, DBtran* tran = nullptr);

    // ---- device lists, SNR partitions ----

    /// Every device, by device id (none: -1, getDBError() 100).
    int getList(MMDevice_t*& list, int& count, DBtran* tran = nullptr);
    /// The same, only the columns of rows kept, packed; no device is no
    /// failure (rows stays empty). Columns not of MMDevice: -1, code 103.
    int getList(MMPackedRows<MMDevice_t>& rows, DBtran* tran = nullptr);
    /// The device of SNR partition partitionId (the partition id is carried
    /// in number 4 of the row, deviceNumber4; the lowest device id when
    /// several carry it).
    int getInfoBySNRPartitionId(int partitionId, MMDevice_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
