/*
 * Manages copy-failover candidates, which are data-path rows tying a copy to a drive pool, host
 * client and spare group, through MMDataPathDB; it also runs two stored-procedure checks and holds
 * a few data-path settings. Each method builds its own table object and passes the caller's
 * transaction. On failure most methods copy the table's error into this object, either with
 * zqPassError or through copyOnFailure, and return -1. Every flag change goes through changeFlag,
 * which reads the row by its keys or by data path id, clears and sets bits, and writes the row
 * back through updateCFCandidate. The add overloads take chunk and block sizes from an existing
 * data path with the same spare group and copy, or use the cloud block size, before inserting the
 * row.
 */
#include "facades/ZQMMDBCopyFailover.h"

#include "Db/Proc/MMS2DataPathMAsAreCompatibleForAppTypesInSP.h"
#include "Db/Proc/MMS2GetPreferredDataPath.h"
#include "event/EvAppType.h"
#include "event/EvMessageContainer.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMConfigsDB.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/media/MMDataPathDB.h"

#include <cstdio>

namespace {

// A row of the candidate check whose problem this check does not know.
constexpr int kErrUnknownProblemRow = 109;

} // namespace

ZQMMDBCopyFailover::ZQMMDBCopyFailover() = default;
ZQMMDBCopyFailover::~ZQMMDBCopyFailover() = default;

// Turns a table result into 0 or -1. Only -1 counts as failure and copies the table's error here;
// any other value, including a positive one, becomes 0.
int ZQMMDBCopyFailover::copyOnFailure(int result, const MMS2BaseError& table)
{
    if (result == -1)
        zqPassError(*this, table);
    return result == -1 ? -1 : 0;
}

// ---------------------------------------------------------------- candidates

int ZQMMDBCopyFailover::addCFCandidate(int copyId, int drivePoolId, int hostClientId, int dataPathFlag,
                                       int spareGroupId, bool hwCompression, int& dataPathId, int hwEncryption,
                                       DBtran* tran)
{
    static const char kTag[] = "::addCFCandidate";
    MMDataPathDB dataPaths(m_debug);
    MMDrivePoolDB pools(m_debug);
    // The level is read once, for the DebugMM call that logs use of the default sizes.
    const int debugLevel = m_debug.getDebugLevel();

    MMDataPath_t record;
    record.copyId = copyId;
    record.drivePoolId = drivePoolId;
    record.hostClientId = hostClientId;
    record.dataPathFlag = dataPathFlag;
    record.spareGroupId = spareGroupId;
    record.hwCompression = hwCompression ? 1 : 0;
    record.hwEncryption = hwEncryption;
    // Chunk and block sizes stay 0 unless a matching data path or a cloud pool supplies them.
    record.chunkSizeMB = 0;
    record.blockSizeKB = 0;

    MMDataPath_t found;
    // An existing data path for the same spare group and copy supplies its sizes. For example, if
    // it holds 512 MB chunks and 64 KB blocks, the new record gets 512 and 64.
    if (dataPaths.getInfoForLibraryBySpareGroupAndCopy(copyId, spareGroupId, found, nullptr) == 0) {
        m_debug.Debug(kTag,
                      "Found datapath for library with SpareGroup [%d] and Copy [%d]..ChunkSize and BlockSize are "
                      "now set to [%d] and [%d] respectively..",
                      spareGroupId, copyId, found.chunkSizeMB, found.blockSizeKB);
        record.chunkSizeMB = found.chunkSizeMB;
        record.blockSizeKB = found.blockSizeKB;
    } else {
        bool isCloud = false;
        // A failed cloud check counts as not cloud, and the record then keeps both sizes at 0.
        if (pools.isDrivePoolForCloudStorage(record.drivePoolId, isCloud, nullptr) == 0 && isCloud) {
            m_debug.Debug(kTag, "DrivePool [%d] is for Cloud storage so setting BlockSize to [%d] KB..",
                          record.drivePoolId, MM_CLOUD_BLOCK_SIZE_KB);
            record.blockSizeKB = MM_CLOUD_BLOCK_SIZE_KB;
        } else {
            m_debug.DebugMM(3, debugLevel, kTag, -1, -1,
                            "Did not find datapath for this library for SpareGroup [%d] and Copy [%d] - using "
                            "default ChunkSize and BlockSize..",
                            spareGroupId, copyId);
        }
    }

    if (dataPaths.addCF(record, tran) == -1) {
        zqPassError(*this, dataPaths);
        return -1;
    }
    // addCF fills record.dataPathId. The output is set only on success; on failure it keeps the
    // caller's value.
    dataPathId = record.dataPathId;
    return 0;
}

// This overload passes 0 for hwEncryption.
int ZQMMDBCopyFailover::addCFCandidate(int copyId, int drivePoolId, int hostClientId, int dataPathFlag,
                                       int spareGroupId, bool hwCompression, int& dataPathId, DBtran* tran)
{
    return addCFCandidate(copyId, drivePoolId, hostClientId, dataPathFlag, spareGroupId, hwCompression, dataPathId, 0,
                          tran);
}

// This overload passes 0 for hwEncryption and lets the new data path id go into a local that is
// discarded.
int ZQMMDBCopyFailover::addCFCandidate(int copyId, int drivePoolId, int hostClientId, int dataPathFlag,
                                       int spareGroupId, bool hwCompression, DBtran* tran)
{
    int dataPathId = 0;
    return addCFCandidate(copyId, drivePoolId, hostClientId, dataPathFlag, spareGroupId, hwCompression, dataPathId, 0,
                          tran);
}

int ZQMMDBCopyFailover::removeCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return copyOnFailure(dataPaths.removeCF(copyId, drivePoolId, hostClientId, spareGroupId, tran), dataPaths);
}

// Lists every data path of the host client and removes each one by its copy, pool and spare group.
// The first failed removal stops the loop, and rows removed before it are not restored here.
int ZQMMDBCopyFailover::removeCFByClientId(int hostClientId, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    MMDataPath_t* list = nullptr;
    int count = 0;
    if (dataPaths.getListByHostClientId(hostClientId, list, count, tran) == -1) {
        zqPassError(*this, dataPaths);
        // The list is released on the failure path as well as after the loop.
        MMDataPathDB::DeleteList(list, __FILE__, __LINE__);
        return -1;
    }
    for (int i = 0; i < count && list != nullptr; ++i) {
        const MMDataPath_t& entry = list[i];
        if (dataPaths.removeCF(entry.copyId, entry.drivePoolId, hostClientId, entry.spareGroupId, tran) == -1) {
            zqPassError(*this, dataPaths);
            MMDataPathDB::DeleteList(list, __FILE__, __LINE__);
            return -1;
        }
    }
    MMDataPathDB::DeleteList(list, __FILE__, __LINE__);
    return 0;
}

int ZQMMDBCopyFailover::removeCFForCopy(int copyId, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return copyOnFailure(dataPaths.deleteByCopyId(copyId, tran), dataPaths);
}

// ---------------------------------------------------------------- flags

int ZQMMDBCopyFailover::changeFlag(int copyId, int drivePoolId, int hostClientId, int spareGroupId, int dataPathId,
                                   int clearBits, int setBits, DBtran* tran)
{
    // A negative dataPathId selects the row by its four keys; 0 or above selects it by data path
    // id, and the key arguments are then unused.
    MMDataPathDB dataPaths(m_debug);
    MMDataPath_t record;
    const int rc = dataPathId < 0 ? dataPaths.getInfo(copyId, drivePoolId, hostClientId, spareGroupId, record, tran)
                                  : dataPaths.getInfoByDataPathId(dataPathId, record, tran);
    if (rc == -1) {
        zqPassError(*this, dataPaths);
        return -1;
    }
    // Clearing runs before setting, so a bit named in both masks ends set. For example, flag
    // 0b0110 with clearBits 0b0010 and setBits 0b0001 gives 0b0101.
    const int flag = (record.dataPathFlag & ~clearBits) | setBits;
    // The full record read above is handed on, so the row is written back with only its flag
    // changed.
    return updateCFCandidate(record, flag, tran);
}

int ZQMMDBCopyFailover::enableCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId, DBtran* tran)
{
    // Only the enabled bit is added; the other bits keep their values.
    return changeFlag(copyId, drivePoolId, hostClientId, spareGroupId, -1, 0, MM_DP_FLAG_ENABLED, tran);
}

int ZQMMDBCopyFailover::disableCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId,
                                           DBtran* tran)
{
    return changeFlag(copyId, drivePoolId, hostClientId, spareGroupId, -1, MM_DP_FLAG_ENABLED, 0, tran);
}

int ZQMMDBCopyFailover::changePreferredCFCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId,
                                                   DBtran* tran)
{
    // Adds the preferred bit to this row's flag alone; this method changes no other candidate.
    return changeFlag(copyId, drivePoolId, hostClientId, spareGroupId, -1, 0, MM_DP_FLAG_PREFERRED, tran);
}

int ZQMMDBCopyFailover::setActiveCandidate(int copyId, int drivePoolId, int hostClientId, int spareGroupId,
                                           DBtran* tran)
{
    return changeFlag(copyId, drivePoolId, hostClientId, spareGroupId, -1, 0, MM_DP_FLAG_ACTIVE, tran);
}

int ZQMMDBCopyFailover::changePreferredCFCandidate(int dataPathId, DBtran* tran)
{
    // A negative id is clamped to 0 so that changeFlag still reads by data path id. A negative id
    // would instead send it to a key lookup with all-zero keys.
    return changeFlag(0, 0, 0, 0, dataPathId < 0 ? 0 : dataPathId, 0, MM_DP_FLAG_PREFERRED, tran);
}

int ZQMMDBCopyFailover::setDPEnabled(int dataPathId, bool enable, DBtran* tran)
{
    // The enabled bit is always cleared first and then set again only when enable is true.
    return changeFlag(0, 0, 0, 0, dataPathId < 0 ? 0 : dataPathId, MM_DP_FLAG_ENABLED, enable ? MM_DP_FLAG_ENABLED : 0,
                      tran);
}

int ZQMMDBCopyFailover::updateCFCandidate(MMDataPath_t record, int dataPathFlag, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return copyOnFailure(dataPaths.updateCF(record, dataPathFlag, tran), dataPaths);
}

// ---------------------------------------------------------------- spare groups, failover

int ZQMMDBCopyFailover::updateCFSpareGroup(int value1, int value2, int value3, DBtran* tran)
{
    // A non-positive value2 or value3 makes this call do nothing and report success without
    // touching the table.
    if (value2 <= 0 || value3 <= 0)
        return 0;
    MMDataPathDB dataPaths(m_debug);
    return copyOnFailure(dataPaths.updateCFSpareGroupId(value1, value2, value3, tran), dataPaths);
}

int ZQMMDBCopyFailover::updateCFSpareGroupIdByDPId(int dataPathId, int spareGroupId, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return copyOnFailure(dataPaths.updateCFSpareGroupIdByDPId(dataPathId, spareGroupId, tran), dataPaths);
}

int ZQMMDBCopyFailover::performCopyFailover(int value1, int value2, int& hostClientId, int& drivePoolId, DBtran* tran)
{
    // Both outputs start at -1 and keep that value on failure.
    hostClientId = -1;
    drivePoolId = -1;
    MMDataPathDB dataPaths(m_debug);
    MMDataPath_t record;
    if (dataPaths.doCopyFailover(value1, value2, record, tran) == -1) {
        zqPassError(*this, dataPaths);
        return -1;
    }
    hostClientId = record.hostClientId;
    drivePoolId = record.drivePoolId;
    return 0;
}

// ---------------------------------------------------------------- checks

int ZQMMDBCopyFailover::areDPCandidatesAcceptable(int value1, int value2, int value3, bool& acceptable, int& unused,
                                                  EvMessageContainer& message, DBtran* tran)
{
    (void)unused;
    // The result starts as acceptable with a cleared message; only a problem row, or a failed
    // fetch, turns it false.
    acceptable = true;
    message.Clear();

    MMS2DataPathMAsAreCompatibleForAppTypesInSP st(tran);
    // The procedure receives value3 before value2.
    st.setValues(value1, value3, value2);
    const int rc = getOneRow(&st, true, -1, 0);
    // No row means the procedure found no problem, so the candidates are acceptable.
    if (rc == MM_DB_NO_ROW)
        return 0;
    if (rc != 0) {
        acceptable = false;
        message.SetMessageID(MM_MSG_DP_CHECK_FAILED, true);
        return zqFetchFailed(*this, st, rc);
    }

    const MMS2DataPathMAsAreCompatibleForAppTypesInSP_t& row = *st.getDataPtr();
    int messageId = 0;
    // Problem type 2 yields a message only for file-system application types. Any other
    // application type falls through to the unknown-problem case below, as does any type outside 1
    // to 4.
    switch (row.o_problemType) {
    case 1: messageId = MM_MSG_DP_PROBLEM_1; break;
    case 2:
        if (isFileSystemAppType(row.o_AppTypeId))
            messageId = MM_MSG_DP_PROBLEM_2_FILE_SYSTEM;
        break;
    // A nonzero value3 selects the SET message; 0 selects the UNSET one.
    case 3: messageId = value3 != 0 ? MM_MSG_DP_PROBLEM_3_SET : MM_MSG_DP_PROBLEM_3_UNSET; break;
    case 4: messageId = value3 != 0 ? MM_MSG_DP_PROBLEM_4_SET : MM_MSG_DP_PROBLEM_4_UNSET; break;
    default: break;
    }
    if (messageId == 0) {
        // A problem this check does not know: no verdict, and no success.
        char detail[96];
        // snprintf limits the detail to 95 characters plus its terminator.
        std::snprintf(detail, sizeof detail, "problem type %d of application type %d is not known", row.o_problemType,
                      row.o_AppTypeId);
        // acceptable is still true here, so the caller has to rely on the -1 return, not on the
        // verdict.
        zqSetCode(*this, kErrUnknownProblemRow, false, detail);
        return -1;
    }

    // The message names the media agent by id and by name, and the verdict becomes not acceptable.
    message.setMAClientId(row.o_MAClientId);
    message.SetMessageID(messageId, true);
    message << row.o_MAClientName;
    acceptable = false;
    return 0;
}

// Calls the preferred-data-path procedure for one job and returns the drive pool it chooses. A
// fetch failure, no row, or a nonzero error code inside the row all give -1, with a code set in
// this object.
int ZQMMDBCopyFailover::getPrefferedMediaAgent(int copyId, int clientId, long long jobId, int appTypeId,
                                               int& drivePoolId, DBtran* tran, bool preferAvailableMA, int passThrough)
{
    static const char kTag[] = "ZQMMDBCopyFailover::getPrefferedMediaAgent";
    long first = 0;
    long second = 0;
    // dLongToLongDB splits the 64-bit job id into two parts, and second is the part passed first
    // to setValues.
    dLongToLongDB(jobId, first, second);
    const int prefer = preferAvailableMA ? 1 : 0;

    MMS2GetPreferredDataPath st(tran);
    st.setValues(static_cast<int>(second), static_cast<int>(first), copyId, clientId, appTypeId, prefer, 0,
                 passThrough);
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        m_debug.Debug(kTag, "Error executing Stored Procedure: MMS2GetPreferredDataPath, error returned was: %d", rc);
        if (rc == MM_DB_NO_ROW)
            zqSetCode(*this, MM_ERR_NO_ROW, false); // the procedure answered nothing
        else
            zqFetchFailed(*this, st, rc);
        return -1;
    }
    const MMS2GetPreferredDataPath_t& row = *st.getDataPtr();
    // The procedure reports its own failures inside the row, and that code becomes this object's
    // error.
    if (row.o_ErrorCodeVal != 0) {
        zqSetCode(*this, row.o_ErrorCodeVal, false);
        const int debugLevel = m_debug.getDebugLevel();
        m_debug.DebugMM(0, debugLevel, kTag, jobId, 0,
                        "Stored Procedure: MMS2GetPreferredDataPath returned an error. Error code was: %d",
                        row.o_ErrorCodeVal);
        m_debug.DebugMM(0, debugLevel, kTag, jobId, 0,
                        "MMS2GetPreferredDataPath was called with the following parameters: JobId %d, copyId %d, "
                        "clientId %d, appId %d, preferAvailableMA %d",
                        static_cast<int>(second), copyId, clientId, appTypeId, prefer);
        return -1;
    }
    drivePoolId = row.o_DrivePoolId;
    return 0;
}

// ---------------------------------------------------------------- reads and settings

int ZQMMDBCopyFailover::getRefreshMATimeout(int& timeoutSec)
{
    // The admin thread wake period is what serves as the refresh timeout.
    MMConfigsDB configs(m_debug);
    MMConfigs_t row;
    if (configs.getAdminThreadWakePeriodSec(row, nullptr) == 0) {
        timeoutSec = row.value;
        return 0;
    }
    timeoutSec = MM_DEFAULT_REFRESH_MA_TIMEOUT_SEC;
    // Always 0: a value that is not there gives the default; one that could
    // not be read gives it too, with the table's failure in this object.
    if (configs.getDBError() != MM_DB_NO_ROW)
        zqPassError(*this, configs);
    return 0;
}

int ZQMMDBCopyFailover::getDataPathId(int copyId, int drivePoolId, int hostClientId, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    // The table's id is returned unchanged, and -1 marks a failure, so callers must test for it.
    const int dataPathId = dataPaths.getDataPathId(copyId, drivePoolId, hostClientId, tran);
    if (dataPathId == -1)
        zqPassError(*this, dataPaths); // no such data path included
    return dataPathId;
}

int ZQMMDBCopyFailover::getActiveCandidate(int copyId, MMDataPath_t& record, DBtran* tran)
{
    (void)tran; // read without a transaction
    MMDataPathDB dataPaths(m_debug);
    if (dataPaths.getActiveCandidate(copyId, record, nullptr) == -1) {
        zqPassError(*this, dataPaths);
        return -1;
    }
    return 0;
}

// The four setters share one shape: a table call on the given data path, with the result turned
// into this method's return by zqTableResult.
int ZQMMDBCopyFailover::setHardwareCompression(int dataPathId, bool on, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return zqTableResult(*this, dataPaths, dataPaths.setHardwareCompression(dataPathId, on, tran));
}

int ZQMMDBCopyFailover::setFlushBlockSizeKB(int dataPathId, int blockSizeKB, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return zqTableResult(*this, dataPaths, dataPaths.setFlushBlockSizeKB(dataPathId, blockSizeKB, tran));
}

int ZQMMDBCopyFailover::setChunkSizeMB(int dataPathId, int chunkSizeMB, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return zqTableResult(*this, dataPaths, dataPaths.setChunkSizeMB(dataPathId, chunkSizeMB, tran));
}

int ZQMMDBCopyFailover::setUseHardwareEncryption(int dataPathId, int value, DBtran* tran)
{
    MMDataPathDB dataPaths(m_debug);
    return zqTableResult(*this, dataPaths, dataPaths.setUseHardwareEncryption(dataPathId, value, tran));
}

int ZQMMDBCopyFailover::getCopyFailoverListCount(int copyId, int& count)
{
    // count is 0 on entry and reset to 0 on failure, so a failed read never reports a partial
    // count.
    count = 0;
    MMDataPathDB dataPaths(m_debug);
    if (dataPaths.getCopyFailoverListCount(copyId, count, nullptr) == -1) {
        count = 0;
        zqPassError(*this, dataPaths);
        return -1;
    }
    return 0;
}

int ZQMMDBCopyFailover::getCopyFailoverList(int copyId, MMDataPath_t*& list, int& count)
{
    // Both outputs are cleared first. On success the caller owns list and releases it with
    // deleteList.
    count = 0;
    list = nullptr;
    MMDataPathDB dataPaths(m_debug);
    return copyOnFailure(dataPaths.getListByCopy(copyId, list, count, nullptr), dataPaths);
}

void ZQMMDBCopyFailover::deleteList(MMDataPath_t*& list) { MMDataPathDB::DeleteList(list, __FILE__, __LINE__); }
