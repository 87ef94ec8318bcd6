/// \file
/// Release of the reservations that jobs no longer running still hold: one
/// reservation, every reservation, or those of one drive.
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran; // db/DBtable.h

/// Release of the reservations that jobs no longer running still hold.
class ZQMMDBReserveMount : public ZQMMDBbase {
public:
    // Each operation returns 0 on success and -1 on failure with the code
    // and text in this object.

    /// Whether job jobId (of the local deployment) is running. A job the job
    /// table does not know is not running; a read that fails is -1 with 259
    /// and running false; a job id wider than the table's 32 bits is -1 with
    /// 103 (nothing read) and running false.
    int isJobRunning(std::int64_t jobId, bool& running);

    /// Releases reservation resourceId when none of its jobs is running: each
    /// job link by its resource consumer (the reservation goes with its last
    /// link), or the reservation itself when it has no link. One unit of its
    /// own: inside the caller's transaction when one is given (or open on the
    /// thread), whose failure undoes this release only and leaves the
    /// caller's transaction alive for the caller to end; else a transaction
    /// of its own. Refusals write nothing: 836 the reservation is released
    /// logically already, 837 a job of it is still running or its state
    /// cannot be read. 290 the unit did not start (a caller's transaction
    /// rolled back already included), 254 the commit failed.
    int releaseResForJobsNotRunning(int resourceId, DBtran* tran);
    /// Releases every reservation whose jobs no longer run, in one unit of
    /// its own. A reservation refused with 836 or 837 is skipped (its code
    /// stays in this object) and the others go on; any other failure rolls
    /// everything back.
    int releaseAllResForJobsNotRunning();
    /// Releases the reservations of drive driveId, all or none, in one unit
    /// of its own (as for one reservation); the first failure, a refusal
    /// included, rolls the unit back. A list that cannot be read starts no
    /// unit.
    int releaseDriveResForJobsNotRunning(int driveId, DBtran* tran);

private:
    /// The work of releasing one reservation on unit, which is started and
    /// is neither ended nor rolled back here. 0 released; -1 with the code
    /// set, refused set when nothing was written (836, 837).
    int releaseOne(int resourceId, DBtran* unit, bool& refused);
};

ZQMMDB_API_END
