/// \file
/// Drive pools (table MMDrivePool): the drives of a master pool as one media
/// agent (clientId) reaches them. Operations are added as the facades need
/// them.
#pragma once

#include "Db/Platform/MMDrivePool.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Kind of mount path that marks a library as cloud storage.
constexpr int MM_MOUNT_PATH_TYPE_CLOUD = 7;

/// Table class of the drive pools (MMDrivePool): one pool, its state and
/// formats, pool lists by library, media agent or master pool, and the
/// setters. Results as MMTableBase says: 0, or -1 with the error kept here
/// (getDBError() 100 for no row).
class MMDrivePoolDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDrivePoolDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The drive pool with this id (none: -1, getDBError() 100).
    int getInfo(int drivePoolId, MMDrivePool_t& row, DBtran* tran = nullptr);
    /// The drive pools that reach their drives through NDMP host ndmpHostId,
    /// by drive pool id. None is no failure: 0 with a null list and a count
    /// of 0.
    int getListByNDMPHostId(int ndmpHostId, MMDrivePool_t*& list, int& count, DBtran* tran = nullptr);
    /// Whether the pool writes to cloud storage: its master pool's library has
    /// a cloud mount path (MM_MOUNT_PATH_TYPE_CLOUD). A pool that does not
    /// exist is not cloud storage (0, false). -1 on a database failure
    /// (isCloud then unchanged).
    int isDrivePoolForCloudStorage(int drivePoolId, bool& isCloud, DBtran* tran = nullptr);
    /// Writes the pool's name (drivePoolName, at most 256 bytes). A null text
    /// or a longer name is refused (-1, code 103); a pool that does not exist
    /// is a failure with database error 100.
    int setDrivepoolName(int drivePoolId, const char* name, DBtran* tran = nullptr);
    /// Writes the pool's description (any length). A null text is refused
    /// (-1, code 103); a pool that does not exist is a failure with database
    /// error 100.
    int setDescription(int drivePoolId, const char* description, DBtran* tran = nullptr);
    /// Whether the pool's drives write recording format recordingFormatId
    /// (the drive type of its master pool has that format). A pool that does
    /// not exist: no row (-1, getDBError() 100). supported is unchanged on
    /// failure.
    int isFormatSupported(int drivePoolId, int recordingFormatId, bool& supported, DBtran* tran = nullptr);
    /// Whether the pool is enabled (enabled not 0) and online (softState 1). A
    /// pool that does not exist: no row (-1, getDBError() 100; online then
    /// unchanged).
    int isDrivePoolOnline(int drivePoolId, bool& online, DBtran* tran = nullptr);

    // ---- drive pool lists ----
    // By drive pool id. None is no failure: 0 with a null list and a count
    // of 0.

    /// The pools of media agent clientId in library libraryId (through the
    /// pool's master pool).
    int getList(int libraryId, int clientId, MMDrivePool_t*& list, int& count, DBtran* tran = nullptr);
    /// The pools of library libraryId.
    int getList(int libraryId, MMDrivePool_t*& list, int& count, DBtran* tran = nullptr);
    /// Every drive pool.
    int getList(MMDrivePool_t*& list, int& count, DBtran* tran = nullptr);
    /// The pools of media agent clientId.
    int getListByHostId(int clientId, MMDrivePool_t*& list, int& count, DBtran* tran = nullptr);
    ///@{
    /// The same four, by drive pool id, only the columns of rows kept, packed
    /// (none: 0, rows stays empty; columns not of MMDrivePool: -1, code 103).
    int getList(int libraryId, int clientId, MMPackedRows<MMDrivePool_t>& rows, DBtran* tran = nullptr);
    int getList(int libraryId, MMPackedRows<MMDrivePool_t>& rows, DBtran* tran = nullptr);
    int getList(MMPackedRows<MMDrivePool_t>& rows, DBtran* tran = nullptr);
    int getListByHostId(int clientId, MMPackedRows<MMDrivePool_t>& rows, DBtran* tran = nullptr);
    ///@}

    // ---- drive pools of a master pool ----
    /// The pools of master pool masterPoolId in drive pool id order. None is
    /// no failure: 0 with a null list and a count of 0.
    int getListByMasterPoolId(int masterPoolId, MMDrivePool_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
