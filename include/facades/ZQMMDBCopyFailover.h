/// \file
/// Data paths of storage policy copies and copy failover.
///
/// A data path is a candidate route for a copy: a drive pool reached through
/// one media agent client, in one spare media group, with flags (1 preferred,
/// 2 active, 4 enabled; other bits belong to other users and are kept) and the
/// chunk and block sizes used to write through it. Failover switches a copy
/// from its active data path to another candidate.
///
/// Unless an operation says otherwise it returns 0 on success and -1 on
/// failure; a table call counts as failed only when it returns -1, and then
/// its code and text are copied into this object. The facade never starts,
/// commits or rolls back a transaction: every write runs in the caller's
/// transaction, or without one when the caller passes none.
#pragma once

#include "Db/Platform/MMDataPath.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;             // db/DBtable.h
class EvMessageContainer; // event/EvMessageContainer.h

///@{
/// Message ids of the data path media agent check.
constexpr int MM_MSG_DP_CHECK_FAILED = 0x200000d7;
constexpr int MM_MSG_DP_PROBLEM_1 = 0x200000d8;
constexpr int MM_MSG_DP_PROBLEM_2_FILE_SYSTEM = 0x200000d9;
constexpr int MM_MSG_DP_PROBLEM_4_SET = 0x200000e2;
constexpr int MM_MSG_DP_PROBLEM_4_UNSET = 0x200000e3;
constexpr int MM_MSG_DP_PROBLEM_3_SET = 0x200000e9;
constexpr int MM_MSG_DP_PROBLEM_3_UNSET = 0x200000ea;
///@}

/// Block size of a new data path on a cloud drive pool.
constexpr int MM_CLOUD_BLOCK_SIZE_KB = 1024;
/// Media agent refresh time-out when the configured one cannot be read.
constexpr int MM_DEFAULT_REFRESH_MA_TIMEOUT_SEC = 60;

/// Data paths of storage policy copies and copy failover.
class ZQMMDBCopyFailover : public ZQMMDBbase {
public:
    ZQMMDBCopyFailover();
    ~ZQMMDBCopyFailover() override;

    // ---- candidates ----

    /// Adds a data path candidate and hands its id back in dataPathId. Its
    /// chunk and block sizes are those of the copy's data path in the same
    /// spare group when there is one; else block size 1024 KB and chunk size
    /// 0 on a cloud drive pool; else 0 and 0 (the defaults).
    int addCFCandidate(int copyId, int drivePoolId, int hostClientId, int dataPathFlag, int spareGroupId,
                       bool hwCompression, int& dataPathId, int hwEncryption, DBtran* tran);
    /// The same with hardware encryption 0.
    int addCFCandidate(int copyId, int drivePoolId, int hostClientId, int dataPathFlag, int spareGroupId,
                       bool hwCompression, int& dataPathId, DBtran* tran);
    /// The same with hardware encryption 0, the new id dropped.
    int addCFCandidate(int copyId, int drivePoolId, int hostClientId, int dataPathFlag, int spareGroupId,
                       bool hwCompression, DBtran* tran);
    /// Removes the candidate(s) of copy, drive pool, media agent and spare
    /// group; none is no failure.
    int removeCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran);
    /// Removes every candidate of media agent hostClientId; stops at the
    /// first failed removal (earlier removals stay: the transaction decides).
    int removeCFByClientId(int hostClientId, DBtran* tran);
    /// Removes every candidate of copy copyId; none is no failure.
    int removeCFForCopy(int copyId, DBtran* tran);

    ///@{
    /// Flag changes: read the candidate, change one bit, store it.
    int enableCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran);
    int disableCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran);
    int changePreferredCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran);
    int setActiveCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran);
    int changePreferredCFCandidate(int dataPathId, DBtran* tran);
    int setDPEnabled(int dataPathId, bool enable, DBtran* tran);
    ///@}
    /// Stores dataPathFlag as the flag of the candidate of record.
    int updateCFCandidate(MMDataPath_t record, int dataPathFlag, DBtran* tran);

    ///@{
    /// Spare groups: moves the candidates of copy value1 in spare group
    /// value2 to spare group value3 when value2 and value3 are both above 0;
    /// otherwise 0 without a change.
    int updateCFSpareGroup(int value1, int value2, int value3, DBtran* tran);
    int updateCFSpareGroupIdByDPId(int dataPathId, int spareGroupId, DBtran* tran);
    ///@}

    /// Fails copy value1 over to another candidate (value2: the drive pool
    /// that failed, 0 for none). Both out-arguments are -1 first; with 0 they
    /// name the candidate made active. The table's change is one unit of its
    /// own (MMDataPathDB::doCopyFailover): inside the caller's transaction a
    /// savepoint, so a failed failover undoes itself only.
    int performCopyFailover(int value1, int value2, int& hostClientId, int& drivePoolId, DBtran* tran);

    // ---- checks ----

    /// Whether the media agents of the data paths suit the application types
    /// of the storage policy (procedure MMS2DataPathMAsAreCompatibleForAppTypesInSP,
    /// bound with value1, value3, value2). acceptable: true when the procedure
    /// names no problem; false with message filled (media agent client id,
    /// message id, the media agent's name) and 0 when it names a known
    /// problem; false with MM_MSG_DP_CHECK_FAILED and -1 when the procedure
    /// fails (259 with the database's diagnostic and the database-error flag
    /// in this object); true with -1 and the message cleared for a problem it
    /// does not know (109, the problem and application type in the text).
    /// unused is not touched.
    int areDPCandidatesAcceptable(int value1, int value2, int value3, bool& acceptable, int& unused,
                                  EvMessageContainer& message, DBtran* tran);
    /// The drive pool that a job should use (procedure MMS2GetPreferredDataPath).
    /// 0 with drivePoolId set; -1 with a trace when the procedure fails (259
    /// with the database's diagnostic and the database-error flag) or returns
    /// no row (262); -1 with the procedure's error code in this object when it
    /// reports one (drivePoolId untouched in every case).
    int getPrefferedMediaAgent(int copyId, int clientId, long long jobId, int appTypeId, int& drivePoolId, DBtran* tran,
                               bool preferAvailableMA, int passThrough);

    // ---- reads and settings ----

    /// Media agent refresh time-out in seconds: the administration thread's
    /// wake period, or 60 when it is not there or cannot be read. Always 0;
    /// a read that failed (anything but no row) leaves the configuration
    /// table's code and text in this object.
    int getRefreshMATimeout(int& timeoutSec);
    /// The table layer's data path id of copy, drive pool and media agent (or
    /// its failure value, -1, with the data path table's code and text in this
    /// object: no such data path included), unchanged.
    int getDataPathId(int copyId, int drivePoolId, int hostClientId, DBtran* tran);
    /// The active candidate of the copy (read without a transaction).
    int getActiveCandidate(int copyId, MMDataPath_t& record, DBtran* tran);
    ///@{
    /// Settings of one data path: the table layer's result, unchanged (0, or
    /// -1 also for a data path that does not exist, with the data path
    /// table's code and text in this object).
    int setHardwareCompression(int dataPathId, bool on, DBtran* tran);
    int setFlushBlockSizeKB(int dataPathId, int blockSizeKB, DBtran* tran);
    int setChunkSizeMB(int dataPathId, int chunkSizeMB, DBtran* tran);
    int setUseHardwareEncryption(int dataPathId, int value, DBtran* tran);
    ///@}
    /// The number of candidates of the copy, read without a transaction
    /// (count 0 first, and 0 again on a failure).
    int getCopyFailoverListCount(int copyId, int& count);
    ///@{
    /// The candidates of a copy, by data path id, read without a transaction
    /// (none: null list, count 0); the list (new[]) belongs to the caller
    /// until deleteList, which frees it and nulls the pointer.
    int getCopyFailoverList(int copyId, MMDataPath_t*& list, int& count);
    void deleteList(MMDataPath_t*& list);
    ///@}

private:
    /// Reads a candidate by its four ids (dataPathId below 0) or by data path
    /// id, and stores it with the flag (flag & ~clearBits) | setBits.
    int changeFlag(int copyId, int drivePoolId, int hostClientId, int spareGroupId, int dataPathId, int clearBits,
                   int setBits, DBtran* tran);
    /// Copies the table's code and text when result is -1; returns result.
    int copyOnFailure(int result, const MMS2BaseError& table);
};

ZQMMDB_API_END
