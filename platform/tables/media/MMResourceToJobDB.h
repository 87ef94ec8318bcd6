/// \file
/// Links between reservations and the jobs that use them (table
/// MMResourceToJob): one row per resource consumer (RCID) of a reservation,
/// with the job id in two 32-bit halves, whether its stream is in use, its
/// media group and its client token.
#pragma once

#include "Db/Platform/MMResourceToJob.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The two 32-bit halves of a job id as the links keep it (dLongToLongDB).
struct MMJobIdHalves {
    long high = 0; ///< the upper 32 bits, as a signed 32-bit number (JobIdHigh)
    long low = 0;  ///< the lower 32 bits, as a signed 32-bit number (JobIdLow)
    /// The halves of jobId.
    explicit MMJobIdHalves(long long jobId) { dLongToLongDB(jobId, high, low); }
};

/// Kinds of reservation a release gives back; 0 none beyond the link itself.
enum RsvBitMask : int { RSV_BIT_NONE = 0 };

/// Table class of the links of reservations to jobs (MMResourceToJob). Results
/// as MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for
/// no row).
class MMResourceToJobDB : public MMTableBase {
public:
    /// flag: kept for the services' signature; not read.
    MMResourceToJobDB(MMDebug& debug, bool flag) : MMTableBase(debug) { (void)flag; }

    // Lists by RCID; none is no failure: 0 with a null list and a count of 0.

    /// The links of reservation resourceId for job jobId with in-use value
    /// inUse.
    int getList(int resourceId, long long jobId, int inUse, MMResourceToJob_t*& list, int& count,
                DBtran* tran = nullptr);
    /// Every link of reservation resourceId.
    int getListByResId(int resourceId, MMResourceToJob_t*& list, int& count, DBtran* tran = nullptr);
    /// The links of job jobId in media group mediaGroupId.
    int getListByJobAndMediaGroup(long long jobId, int mediaGroupId, MMResourceToJob_t*& list, int& count,
                                  DBtran* tran = nullptr);

    // Writes of links, each one statement; no link changed is a failure with
    // database error 100.

    /// Sets the in-use value (0 or 1) of job jobId's links to the reservation
    /// of copy copyId's stream streamNumber.
    int setStreamInUse(long long jobId, int copyId, int streamNumber, int inUse, DBtran* tran = nullptr);
    /// Sets the in-use value of one resource consumer (the link of RCID rcid).
    int setStreamInUse(int rcid, int inUse, DBtran* tran = nullptr);
    /// Sets the client token of resource consumer rcid of job jobId, with the
    /// two values the client hands along (ClientToken, TokenValue1,
    /// TokenValue2).
    int setClientToken(int rcid, long long jobId, int value1, int value2, int clientToken, DBtran* tran = nullptr);

    /// Releases resource consumer rcid of job jobId; the reservation goes
    /// with its last link. The flags and mask are kept for the services'
    /// signature. No such link is a failure with database error 100. A read
    /// and two deletes: give a transaction to make them one.
    int releaseByRCID(int rcid, long long jobId, bool flag1, RsvBitMask mask, bool flag2, DBtran* tran = nullptr);
};

ZQMMDB_API_END
