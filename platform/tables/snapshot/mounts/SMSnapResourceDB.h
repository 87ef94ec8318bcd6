// Snap reservations (table SMSnapResource): who holds the snapshots of a
// volume, at volume level (mount volume id 0) or for one mount of it.
// Deleted rows are not kept.
#pragma once

#include "Db/Platform/SMSnapResource.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMSnapResourceDB : public SMTableBase {
public:
    explicit SMSnapResourceDB(MMDebug& debug) : SMTableBase(debug) { }

    // The reservations of a volume held by a job, ascending by id; none is
    // success with a null list and 0.
    int getListBySMVolumeIdJobId(int volumeId, int jobId, SMSnapResource_t*& list, int& count, DBtran* tran = nullptr);
    // The reservations of a snapshot (the mount volume id, as the release-8.0
    // snapshot records name it), of a job, and of both, ascending by id; none
    // is success with a null list and 0.
    int getListBySnapShotId(int snapShotId, SMSnapResource_t*& list, int& count, DBtran* tran = nullptr);
    int getListByJobId(int jobId, SMSnapResource_t*& list, int& count, DBtran* tran = nullptr);
    int getListBySnapShotIdJobId(int snapShotId, int jobId, SMSnapResource_t*& list, int& count,
                                 DBtran* tran = nullptr);
    // The reservation of a job on a mount volume (the lowest id when there
    // are several); none: -1 with database error 100.
    int getInfoByJobIdAndMountVolumeId(int jobId, int mountVolumeId, SMSnapResource_t& row, DBtran* tran = nullptr);
    // Adds the row; the id from the table (into the row and newId).
    int addSnapResource(SMSnapResource_t& row, int& newId, DBtran* tran = nullptr);
    // Writes every column of the reservation of the row's id. No such
    // reservation: -1 (100).
    int updateSnapResourceRow(SMSnapResource_t& row, DBtran* tran = nullptr);
    // Deletes the reservations of a volume; of a job on a volume; of a job on
    // a mount volume. None to delete is no failure.
    int deleteSnapResourceByVol(int volumeId, DBtran* tran = nullptr);
    int deleteSnapResourceByJobVol(int jobId, int volumeId, DBtran* tran = nullptr);
    int deleteSnapResourceByJobMountVol(int jobId, int mountVolumeId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
