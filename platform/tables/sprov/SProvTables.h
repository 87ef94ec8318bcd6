// Tables of storage provisioning: hosts, LUNs with their mounts, array
// volumes, storage pools, arrays, criteria and protocols; and the snapshot
// manager's rows of a provisioned LUN and array volume (SMLUN,
// SMArrayVolume), which go with them.
//
// Results as for every table class (MMTableBase): 0, or -1 with the code and
// text. A delete of a record that is not there is no failure; a read of one
// is (database error 100). Lists of no rows are success with a null list.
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

class SProvHostDB : public MMTableBase {
public:
    explicit SProvHostDB(MMDebug& debug) : MMTableBase(debug) { }

    // Adds the host under a new id (row.HostId is not used), given in newId
    // and row.HostId.
    int addHost(SProvHost_t& row, int& newId, DBtran* tran);
    int deleteHost(int hostId, DBtran* tran);
    int getInfo(int hostId, SProvHost_t& row, DBtran* tran);
    int updateEnabled(int hostId, int enabled, DBtran* tran);
    int updateFlags(int hostId, int flags, DBtran* tran);
    // The hosts of a user, by id.
    int getListByUserId(int userId, SProvHost_t*& list, int& count, DBtran* tran);
};

class SProvLUNDB : public MMTableBase {
public:
    explicit SProvLUNDB(MMDebug& debug) : MMTableBase(debug) { }

    int getInfo(int lunId, SProvLUN_t& row, DBtran* tran);
    // Adds the LUN under a new id (row.LUNId is not used), given in newId
    // and row.LUNId.
    int addLUN(SProvLUN_t& row, int& newId, DBtran* tran);
    // Writes every column of the LUN row.LUNId names but its creation time
    // and properties; no such LUN is a failure (database error 100).
    int updateLUN(SProvLUN_t& row, DBtran* tran);
    int deleteLUN(int lunId, DBtran* tran);
    int deleteMountLUNByLUNId(int lunId, DBtran* tran);
    int deleteMountLUNByMountLUNId(int mountLUNId, DBtran* tran);
    // The snapshot manager's row of the LUN (SMLUN).
    int deleteSMLUN(int lunId, DBtran* tran);
};

class SProvArrayVolumeDB : public MMTableBase {
public:
    explicit SProvArrayVolumeDB(MMDebug& debug) : MMTableBase(debug) { }

    int getInfo(int volumeId, SProvArrayVolume_t& row, DBtran* tran);
    int addVolume(SProvArrayVolume_t& row, DBtran* tran);
    int deleteVolume(int volumeId, DBtran* tran);
    // The snapshot manager's row of the volume (SMArrayVolume).
    int deleteSMArrayVolume(int volumeId, DBtran* tran);
};

class SProvStoragePoolDB : public MMTableBase {
public:
    explicit SProvStoragePoolDB(MMDebug& debug) : MMTableBase(debug) { }

    int getInfo(int poolId, SProvStoragePool_t& row, DBtran* tran);
    int addStoragePool(SProvStoragePool_t& row, DBtran* tran);
    int deleteStoragePool(int poolId, DBtran* tran);
};

class SProvArrayDB : public MMTableBase {
public:
    explicit SProvArrayDB(MMDebug& debug) : MMTableBase(debug) { }

    int getInfo(int arrayNum, SProvArray_t& row, DBtran* tran);
    int addArray(SProvArray_t& row, DBtran* tran);
    int deleteArray(int arrayNum, DBtran* tran);
};

// Every criterion / protocol, by id.
class SProvCriteriaDB : public MMTableBase {
public:
    explicit SProvCriteriaDB(MMDebug& debug) : MMTableBase(debug) { }
    int getList(SProvCriteria_t*& list, int& count, DBtran* tran);
};

class SProvProtocolDB : public MMTableBase {
public:
    explicit SProvProtocolDB(MMDebug& debug) : MMTableBase(debug) { }
    int getList(SProvProtocol_t*& list, int& count, DBtran* tran);
};

ZQMMDB_API_END
