/// \file
/// Tables of storage provisioning: hosts, LUNs with their mounts, array
/// volumes, storage pools, arrays, criteria and protocols; and the snapshot
/// manager's rows of a provisioned LUN and array volume (SMLUN,
/// SMArrayVolume), which go with them.
///
/// Results as for every table class (MMTableBase): 0, or -1 with the code and
/// text. A delete of a record that is not there is no failure; a read of one
/// is (database error 100). Lists of no rows are success with a null list.
#pragma once

#include "Db/Platform/SProvArray.h"
#include "Db/Platform/SProvArrayVolume.h"
#include "Db/Platform/SProvCriteria.h"
#include "Db/Platform/SProvHost.h"
#include "Db/Platform/SProvLUN.h"
#include "Db/Platform/SProvProtocol.h"
#include "Db/Platform/SProvStoragePool.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the provisioning hosts (SProvHost).
class SProvHostDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SProvHostDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Adds the host under a new id (row.HostId is not used), given in newId
    /// and row.HostId. 0, or -1 on a database failure.
    int addHost(SProvHost_t& row, int& newId, DBtran* tran);
    /// Deletes host hostId (none is no failure).
    int deleteHost(int hostId, DBtran* tran);
    /// The host with this id (none: -1, getDBError() 100).
    int getInfo(int hostId, SProvHost_t& row, DBtran* tran);
    /// Sets the host's Enabled column (no such host: -1, getDBError() 100).
    int updateEnabled(int hostId, int enabled, DBtran* tran);
    /// Sets the host's Flags column (no such host: -1, getDBError() 100).
    int updateFlags(int hostId, int flags, DBtran* tran);
    /// The hosts of a user (UserId), by id; none is success with a null list
    /// and 0.
    int getListByUserId(int userId, SProvHost_t*& list, int& count, DBtran* tran);
};

/// Table class of the provisioned LUNs (SProvLUN), their mounts
/// (SProvMountLUN) and the snapshot manager's row of a LUN (SMLUN).
class SProvLUNDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SProvLUNDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The LUN with this id (none: -1, getDBError() 100).
    int getInfo(int lunId, SProvLUN_t& row, DBtran* tran);
    /// Adds the LUN under a new id (row.LUNId is not used), given in newId
    /// and row.LUNId. 0, or -1 on a database failure.
    int addLUN(SProvLUN_t& row, int& newId, DBtran* tran);
    /// Writes every column of the LUN row.LUNId names but its creation time
    /// and properties (CreatedTime, Properties), in one statement; no such LUN
    /// is a failure (database error 100).
    int updateLUN(SProvLUN_t& row, DBtran* tran);
    /// Deletes LUN lunId (none is no failure).
    int deleteLUN(int lunId, DBtran* tran);
    /// Deletes the mounts of LUN lunId (none is no failure).
    int deleteMountLUNByLUNId(int lunId, DBtran* tran);
    /// Deletes mount mountLUNId (none is no failure).
    int deleteMountLUNByMountLUNId(int mountLUNId, DBtran* tran);
    /// Deletes the snapshot manager's row of the LUN (SMLUN, by its Id; none
    /// is no failure).
    int deleteSMLUN(int lunId, DBtran* tran);
};

/// Table class of the provisioned array volumes (SProvArrayVolume) and the
/// snapshot manager's row of one (SMArrayVolume).
class SProvArrayVolumeDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SProvArrayVolumeDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The array volume with this id (none: -1, getDBError() 100).
    int getInfo(int volumeId, SProvArrayVolume_t& row, DBtran* tran);
    /// Adds the row, every column as it holds it (its VolumeId included): 0,
    /// or -1 on a database failure (an id taken included).
    int addVolume(SProvArrayVolume_t& row, DBtran* tran);
    /// Deletes array volume volumeId (none is no failure).
    int deleteVolume(int volumeId, DBtran* tran);
    /// Deletes the snapshot manager's row of the volume (SMArrayVolume, by its
    /// Id; none is no failure).
    int deleteSMArrayVolume(int volumeId, DBtran* tran);
};

/// Table class of the provisioned storage pools (SProvStoragePool).
class SProvStoragePoolDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SProvStoragePoolDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The storage pool with this id (none: -1, getDBError() 100).
    int getInfo(int poolId, SProvStoragePool_t& row, DBtran* tran);
    /// Adds the row, every column as it holds it (its PoolId included): 0, or
    /// -1 on a database failure (an id taken included).
    int addStoragePool(SProvStoragePool_t& row, DBtran* tran);
    /// Deletes storage pool poolId (none is no failure).
    int deleteStoragePool(int poolId, DBtran* tran);
};

/// Table class of the provisioned arrays (SProvArray, keyed by ArrayNum).
class SProvArrayDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SProvArrayDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The array with this number (none: -1, getDBError() 100).
    int getInfo(int arrayNum, SProvArray_t& row, DBtran* tran);
    /// Adds the row, every column as it holds it (its ArrayNum included): 0,
    /// or -1 on a database failure (a number taken included).
    int addArray(SProvArray_t& row, DBtran* tran);
    /// Deletes array arrayNum (none is no failure).
    int deleteArray(int arrayNum, DBtran* tran);
};

/// Table class of the provisioning criteria (SProvCriteria).
class SProvCriteriaDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SProvCriteriaDB(MMDebug& debug) : MMTableBase(debug) { }
    /// Every criterion, by id; none is success with a null list and 0.
    int getList(SProvCriteria_t*& list, int& count, DBtran* tran);
};

/// Table class of the provisioning protocols (SProvProtocol).
class SProvProtocolDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SProvProtocolDB(MMDebug& debug) : MMTableBase(debug) { }
    /// Every protocol, by id; none is success with a null list and 0.
    int getList(SProvProtocol_t*& list, int& count, DBtran* tran);
};

ZQMMDB_API_END
