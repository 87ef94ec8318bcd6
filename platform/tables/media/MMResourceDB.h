/// \file
/// Reservations of resources by jobs (table MMResource). Operations are added
/// as the facades need them.
#pragma once

#include "Db/Platform/MMResource.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the reservations (MMResource) and their release. Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class MMResourceDB : public MMTableBase {
public:
    /// flag: kept for the services' signature; not read.
    MMResourceDB(MMDebug& debug, bool flag) : MMTableBase(debug) { (void)flag; }

    /// The reservation with this id (none: -1, getDBError() 100).
    int getInfo(int resourceId, MMResource_t& row, DBtran* tran = nullptr);
    /// Every reservation, by id. None is no failure: 0 with a null list and a
    /// count of 0.
    int getList(MMResource_t*& list, int& count, DBtran* tran = nullptr);
    /// The reservations of drive driveId, by id. None is no failure: 0 with a
    /// null list and a count of 0.
    int getListByDriveId(int driveId, MMResource_t*& list, int& count, DBtran* tran = nullptr);

    // ---- streams of a job's copy ----

    /// The reservations of copy copyId whose link to job jobId
    /// (MMResourceToJob) has the in-use value inUse, by id. None is no
    /// failure: 0 with a null list and a count of 0.
    int getListForAllocatedStreams(long long jobId, int copyId, int inUse, MMResource_t*& list, int& count,
                                   DBtran* tran = nullptr);
    /// The same, of the links that also have the client token clientToken.
    int getAllocatedStreamsByClientToken(long long jobId, int copyId, int inUse, int clientToken, MMResource_t*& list,
                                         int& count, DBtran* tran = nullptr);

    // ---- release ----

    /// Releases reservation resourceId with its job links. The two flags are
    /// kept for the services' signature. None there is a failure with
    /// database error 100. The two deletes (the links, then the reservation)
    /// are one unit of their own (DBtran::startUnit: inside the caller's
    /// transaction a savepoint whose failure undoes this release only and
    /// leaves the caller's transaction alive): a failure leaves both as they
    /// were.
    int releaseResource(int resourceId, bool flag1, bool flag2, DBtran* tran = nullptr);
    /// Clears the interrupt job marker of the reservations that job jobId is
    /// linked to (InterruptJobMarker above 0 becomes 0); changed receives how
    /// many changed (none is no failure; unchanged on failure).
    int resetInterruptJobId(long long jobId, int& changed, DBtran* tran = nullptr);

    /// Whether a reservation that is not released logically
    /// (LogicallyReleased 0) holds the volume: 0 with the answer in reserved,
    /// -1 on a database failure (reserved then unchanged).
    int isVolumeReserved(int volumeId, bool& reserved, DBtran* tran = nullptr);
    /// Whether library libraryId holds a reservation that is not logically
    /// released: 0 with the answer in reserved, -1 on a database failure
    /// (reserved then unchanged).
    int isLibraryReserved(int libraryId, bool& reserved, DBtran* tran = nullptr);

    // ---- drive reservations ----

    /// Number of drive reservations (DriveId above 0) in master pool
    /// masterPoolId that are not released logically, into count (unchanged
    /// on failure): 0, or -1 on a database failure.
    int getResCountByMasterPool(int masterPoolId, int& count, DBtran* tran = nullptr);

private:
    /// Whether a reservation that is not logically released names id in
    /// column (a column name of this class's own).
    int isReservedBy(const char* column, int id, bool& reserved, DBtran* tran, const char* operation);
};

ZQMMDB_API_END
