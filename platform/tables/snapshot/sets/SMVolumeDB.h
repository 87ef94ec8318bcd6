/// \file
/// Snapshot volumes (table SMVolume, history SMVolumeDeleted).
#pragma once

#include "Db/Platform/SMMountVolume.h"
#include "Db/Platform/SMVolume.h"
#include "Db/Platform/SMVolumeDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the snapshot volumes (SMVolume, with its history
/// SMVolumeDeleted) and the mount volumes (SMMountVolume). Results as
/// SMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class SMVolumeDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMVolumeDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The volume with this id (none: -1, getDBError() 100).
    int getInfo(int volumeId, SMVolume_t& row, DBtran* tran = nullptr);
    /// The deleted volume with this id, from the history (none: -1,
    /// getDBError() 100).
    int getDeletedInfo(int volumeId, SMVolumeDeleted_t& row, DBtran* tran = nullptr);
    /// Adds the row as a new volume: its CreationTime becomes now, the table
    /// gives the id (into the row and newId). 0, or -1 on a database failure.
    int addVolume(SMVolume_t& row, int& newId, DBtran* tran = nullptr);
    /// Writes every column of the volume of the row's id; its
    /// MountStatusUpdateTime becomes now (also in the row), in one statement.
    /// No such volume: -1 (100).
    int updateVolume(SMVolume_t& row, DBtran* tran = nullptr);
    /// Moves the volume into the history (SMTableBase::deleteToHistory); no
    /// such volume is no failure.
    int deleteVolume(int volumeId, DBtran* tran = nullptr);
    /// The retry count of the volume becomes count. No such volume: -1 (100).
    int setRetryCount(int volumeId, int count, DBtran* tran = nullptr);
    /// The retry count of the volume goes up by one, in one statement. No
    /// such volume: -1 (100).
    int increaseRetryCount(int volumeId, DBtran* tran = nullptr);
    /// The prune flags of the volume become pruneFlags. No such volume: -1
    /// (100).
    int setPruneFlags(int volumeId, int pruneFlags, DBtran* tran = nullptr);

    // Mount volumes (table SMMountVolume).

    /// The mount volume with this id (none: -1, getDBError() 100).
    int getMountVolumeInfo(int mountVolumeId, SMMountVolume_t& row, DBtran* tran = nullptr);
    /// Adds the row as a new mount volume; the id from the table (into the
    /// row and newId). The row's times are written as given. 0, or -1 on a
    /// database failure.
    int addMountVolume(SMMountVolume_t& row, int& newId, DBtran* tran = nullptr);
    /// The mount volumes that job mountJobId made, ascending by id (none:
    /// success, null list and count 0).
    int getMountVolumeList(int mountJobId, SMMountVolume_t*& list, int& count, DBtran* tran = nullptr);
    /// Writes every column of the mount volume of the row's id, as given. No
    /// such mount volume: -1 (100).
    int updateMountVolume(SMMountVolume_t& row, DBtran* tran = nullptr);
    /// The mount volume that job jobId made of volume volumeId (on host
    /// mountHostId when that is above 0; the newest when there are several).
    /// liveBrowse (0x20) and scsiServer (0x40) name the kind of mount the
    /// caller looks for; when either is given, a mount volume whose flags
    /// carry it is taken before one whose flags do not. dbError: 0 when
    /// found, 100 when there is none, else the database's code. Returns 0 or
    /// -1 as dbError tells.
    int getMountedVolumeInfo(int volumeId, int jobId, int mountHostId, int liveBrowse, int scsiServer,
                             SMMountVolume_t& row, int& dbError, DBtran* tran = nullptr);
};

ZQMMDB_API_END
