// Reservations of resources by jobs (table MMResource). Operations are added
// as the facades need them.
#pragma once

#include "Db/Platform/MMResource.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMResourceDB : public MMTableBase {
public:
    // flag: kept for the services' signature; not read.
    MMResourceDB(MMDebug& debug, bool flag) : MMTableBase(debug) { (void)flag; }

    // The reservation with this id.
    int getInfo(int resourceId, MMResource_t& row, DBtran* tran = nullptr);
    // Every reservation, or those of drive driveId, by id. None is no
    // failure: 0 with a null list and a count of 0.
    int getList(MMResource_t*& list, int& count, DBtran* tran = nullptr);
    int getListByDriveId(int driveId, MMResource_t*& list, int& count, DBtran* tran = nullptr);

    // ---- streams of a job's copy ----

    // The reservations of copy copyId whose link to job jobId has the in-use
    // value inUse (and, in the second form, the client token clientToken),
    // by id. None is no failure: 0 with a null list and a count of 0.
    int getListForAllocatedStreams(long long jobId, int copyId, int inUse, MMResource_t*& list, int& count,
                                   DBtran* tran = nullptr);
    int getAllocatedStreamsByClientToken(long long jobId, int copyId, int inUse, int clientToken, MMResource_t*& list,
                                         int& count, DBtran* tran = nullptr);

    // ---- release ----

    // Releases reservation resourceId with its job links. The two flags are
    // kept for the services' signature. None there is a failure with
    // database error 100.
    int releaseResource(int resourceId, bool flag1, bool flag2, DBtran* tran = nullptr);
    // Clears the interrupt job marker of the reservations that job jobId is
    // linked to; changed receives how many changed (none is no failure).
    int resetInterruptJobId(long long jobId, int& changed, DBtran* tran = nullptr);

    // Whether a reservation that is not released logically holds the volume.
    int isVolumeReserved(int volumeId, bool& reserved, DBtran* tran = nullptr);
    // Whether library libraryId holds a reservation that is not logically
    // released: 0 with the answer in reserved, -1 on a database failure
    // (reserved then unchanged).
    int isLibraryReserved(int libraryId, bool& reserved, DBtran* tran = nullptr);

    // ---- drive reservations ----

    // Number of drive reservations (DriveId above 0) in master pool
    // masterPoolId that are not released logically, into count (unchanged
    // on failure).
    int getResCountByMasterPool(int masterPoolId, int& count, DBtran* tran = nullptr);

private:
    // Whether a reservation that is not logically released names id in
    // column (a column name of this class's own).
    int isReservedBy(const char* column, int id, bool& reserved, DBtran* tran, const char* operation);
};

ZQMMDB_API_END
