/// \file
/// Snap reservations (table SMSnapResource): who holds the snapshots of a
/// volume, at volume level (mount volume id 0) or for one mount of it.
/// Deleted rows are not kept.
#pragma once

#include "Db/Platform/SMSnapResource.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the snapshot reservations of jobs (SMSnapResource). Results
/// as SMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for
/// no row).
class SMSnapResourceDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMSnapResourceDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The reservations of a volume held by a job, ascending by id; none is
    /// success with a null list and 0.
    int getListBySMVolumeIdJobId(int volumeId, int jobId, SMSnapResource_t*& list, int& count, DBtran* tran = nullptr);
    /// The reservations of a snapshot (MountVolumeId: the mount volume id, as
    /// the older snapshot records name a snapshot), ascending by id; none
    /// is success with a null list and 0.
    int getListBySnapShotId(int snapShotId, SMSnapResource_t*& list, int& count, DBtran* tran = nullptr);
    /// The reservations of a job, ascending by id; none is success with a
    /// null list and 0.
    int getListByJobId(int jobId, SMSnapResource_t*& list, int& count, DBtran* tran = nullptr);
    /// The reservations of a job on a snapshot (mount volume id), ascending by
    /// id; none is success with a null list and 0.
    int getListBySnapShotIdJobId(int snapShotId, int jobId, SMSnapResource_t*& list, int& count,
                                 DBtran* tran = nullptr);
    /// The reservation of a job on a mount volume (the lowest id when there
    /// are several); none: -1 with database error 100.
    int getInfoByJobIdAndMountVolumeId(int jobId, int mountVolumeId, SMSnapResource_t& row, DBtran* tran = nullptr);
    /// Adds the row; the id from the table (into the row and newId). 0, or -1
    /// on a database failure.
    int addSnapResource(SMSnapResource_t& row, int& newId, DBtran* tran = nullptr);
    /// Writes every column of the reservation of the row's id, in one
    /// statement. No such reservation: -1 (100).
    int updateSnapResourceRow(SMSnapResource_t& row, DBtran* tran = nullptr);
    /// Deletes the reservations of a volume (SMVolumeId). None to delete is
    /// no failure.
    int deleteSnapResourceByVol(int volumeId, DBtran* tran = nullptr);
    /// Deletes the reservations of a job on a volume. None to delete is no
    /// failure.
    int deleteSnapResourceByJobVol(int jobId, int volumeId, DBtran* tran = nullptr);
    /// Deletes the reservations of a job on a mount volume. None to delete is
    /// no failure.
    int deleteSnapResourceByJobMountVol(int jobId, int mountVolumeId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
