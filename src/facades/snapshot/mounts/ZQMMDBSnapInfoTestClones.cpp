// Snapshot facade: test clone (application clone) records of mount jobs,
// the reservation period of a mounted test environment, and Oracle test
// clones made permanent (MM_SMConvertOracleTestCloneToPerm).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMConvertOracleTestCloneToPerm.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/ZqString.h"
#include "tables/snapshot/mounts/SMTestCloneDetailsDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <cstdint>
#include <memory>

namespace {

// 60359 and 60363 are set on failures to add and to fetch test clones; 124 is set when the test
// clone lock cannot be made.
constexpr int kErrAddTestClone = 60359;
constexpr int kErrGetTestClone = 60363;
constexpr int kErrLockObject = 124;

// Keeps the low 32 bits as a signed value; e.g. 0x100000005 gives 5 and 0xFFFFFFFF gives -1.
std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }
// Keeps the low 32 bits as an unsigned time for the record's setters.
std::uint32_t time32(long long value) { return static_cast<std::uint32_t>(value); }

// The catalogue text of a database error, for the trace lines.
std::string dbErrorText(int dbError)
{
    // The zeroed buffer and the 2047 limit keep the catalogue text terminated.
    char text[2048] = {};
    MMS2BaseError::getErrorStringForCode(dbError, text, 2047, 0);
    return text;
}

} // namespace

// Fills a table row from a record. If any of the four ids fails zqRefuseWideId, -1 is returned
// before row is touched. The other numbers are cast to 32 bits, entity types and flags keep their
// low 32 bits, and the texts go through zqstrcpy.
int ZQMMDBSnapInfo::copyXDRInfoToDB(SMTestCloneDetails_t& row, const ISTestCloneInfo& record)
{
    if (zqRefuseWideId(*this, record.getId(), "test clone id") ||
        zqRefuseWideId(*this, record.getOpJobId(), "test clone job id") ||
        zqRefuseWideId(*this, record.getParentJobId(), "test clone parent job id") ||
        zqRefuseWideId(*this, record.getParentId(), "test clone parent id"))
        return -1;
    row.Id = static_cast<std::int32_t>(record.getId());
    row.OpJobId = static_cast<std::int32_t>(record.getOpJobId());
    row.SourceClientId = static_cast<std::int32_t>(record.getSourceClientId());
    row.SourceInstanceId = static_cast<std::int32_t>(record.getSourceInstanceId());
    row.SourceSubClientId = static_cast<std::int32_t>(record.getSourceSubClientId());
    row.TargetClientId = static_cast<std::int32_t>(record.getTargetClientId());
    row.TargetInstanceId = static_cast<std::int32_t>(record.getTargetInstanceId());
    row.TargetSubClientId = static_cast<std::int32_t>(record.getTargetSubClientId());
    row.ParentJobId = static_cast<std::int32_t>(record.getParentJobId());
    row.SrcEntityType = low32(record.getSrcEntityType());
    zqstrcpy(row.SourceEntityName, record.getSourceEntityName().c_str());
    row.TgtEntityType = low32(record.getTgtEntityType());
    zqstrcpy(row.TargetEntityName, record.getTargetEntityName().c_str());
    row.CreateTime = record.getCreateTime();
    row.DeleteTime = record.getDeleteTime();
    row.ModifyTime = record.getModifyTime();
    row.LastAlertTime = record.getLastAlertTime();
    row.OpStatus = static_cast<std::int32_t>(record.getOpStatus());
    row.ReasonCode = static_cast<std::int32_t>(record.getReasonCode());
    zqstrcpy(row.StatusMsg, record.getStatusMsg().c_str());
    row.ParentId = static_cast<std::int32_t>(record.getParentId());
    row.Flags = low32(static_cast<long long>(record.getFlags()));
    row.ReserveField1 = record.getReserveField1();
    row.ReserveField2 = record.getReserveField2();
    zqstrcpy(row.ReserveFieldStr, record.getReserveFieldStr().c_str());
    row.UserId = record.getUserId();
    return 0;
}

// Fills a record from a table row; it always returns 0. Signed ids and statuses are reinterpreted
// as unsigned, e.g. -1 becomes 4294967295. The reserve fields and UserId are not copied back.
int ZQMMDBSnapInfo::copyDBToXDRInfo(ISTestCloneInfo& record, const SMTestCloneDetails_t& row)
{
    record.setId(row.Id);
    record.setOpJobId(row.OpJobId);
    record.setSourceClientId(static_cast<std::uint32_t>(row.SourceClientId));
    record.setSourceInstanceId(static_cast<std::uint32_t>(row.SourceInstanceId));
    record.setSourceSubClientId(static_cast<std::uint32_t>(row.SourceSubClientId));
    record.setTargetClientId(static_cast<std::uint32_t>(row.TargetClientId));
    record.setTargetInstanceId(static_cast<std::uint32_t>(row.TargetInstanceId));
    record.setTargetSubClientId(static_cast<std::uint32_t>(row.TargetSubClientId));
    record.setParentJobId(row.ParentJobId);
    record.setSrcEntityType(row.SrcEntityType);
    record.setSourceEntityName(row.SourceEntityName);
    record.setTgtEntityType(row.TgtEntityType);
    record.setTargetEntityName(row.TargetEntityName);
    record.setCreateTime(time32(row.CreateTime));
    record.setDeleteTime(time32(row.DeleteTime));
    record.setModifyTime(time32(row.ModifyTime));
    record.setLastAlertTime(time32(row.LastAlertTime));
    record.setOpStatus(static_cast<std::uint32_t>(row.OpStatus));
    record.setReasonCode(static_cast<std::uint32_t>(row.ReasonCode));
    record.setStatusMsg(row.StatusMsg);
    record.setParentId(row.ParentId);
    // Flags are sign-extended before widening, so -1 becomes all 64 bits set.
    record.setFlags(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.Flags)));
    return 0;
}

namespace {

// The read of the mount job's creation time and the inserts of
// addTestCloneDetails, on tran: 0, or -1 with the facade's error set.
int storeTestClones(ZQMMDBSnapInfo& facade, std::vector<std::unique_ptr<SMTestCloneDetails_t>>& rows, DBtran* tran)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    static const char kTag[] = "ZQMMDBSnapInfo::addTestCloneDetails";
    // The mount job's volumes give the clones their creation time.
    const int mountJobId = rows.front()->OpJobId;
    SMVolumeDB volumes(debug);
    long long creationTime = 0;
    {
        MMTableList<SMMountVolume_t> mounts;
        if (volumes.getMountVolumeList(mountJobId, mounts.list, mounts.count, tran) != 0) {
            zqPassError(facade, volumes);
            const int dbError = volumes.getDBError();
            debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                          "Failed to get details from SMMountVolume for Mount Job Id[%d]. DB Err[%d:%s]", mountJobId,
                          dbError, dbErrorText(dbError).c_str());
            // The database's code, where there is one (a list without
            // memory has none: the table's code stays).
            if (dbError != 0)
                facade.setErrorCode(dbError);
            return -1;
        }
        // A mount job with no mount volume row cannot give a time, so nothing is stored and 60359
        // is set.
        if (mounts.count == 0) {
            debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                          "Failed to add Test Clone details - No rows returned from SMMountVolume for Mount Job "
                          "Id [%d]",
                          mountJobId);
            facade.setErrCodeAndErrStringForCode(kErrAddTestClone);
            return -1;
        }
        // The first mount volume's creation time is given to every clone in the list.
        creationTime = mounts.list[0].CreationTime;
    }

    SMTestCloneDetailsDB clones(debug);
    for (const auto& row : rows) {
        row->CreateTime = creationTime;
        row->OpStatus = 1;
        int newId = 0;
        // The first failed insert stops the loop; the caller's rollback then undoes the inserts
        // already made in the unit.
        if (clones.addTestCloneDetail(*row, newId, tran) != 0) {
            zqPassError(facade, clones);
            const int dbError = clones.getDBError();
            debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                          "Failed to add Test Clone details . DB Err[%d:%s]", dbError, dbErrorText(dbError).c_str());
            if (dbError != 0)
                facade.setErrorCode(dbError);
            return -1;
        }
        debug.DebugMM(3, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1, "Added Test Clone Detail with Id[%d]", newId);
    }
    return 0;
}

} // namespace

// Stores the whole list of test clones under the mount job's creation time. It returns 1 only when
// every record is stored and committed. Every failure, an empty list included, returns 0 and
// leaves the error in the facade. The int argument is not used.
int ZQMMDBSnapInfo::addTestCloneDetails(const std::vector<ISTestCloneInfo>& list, int, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::addTestCloneDetails";
    if (list.empty()) {
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1,
                          "Failed to add Test Clone details - Test Clone Details List Empty");
        setErrCodeAndErrStringForCode(kErrAddTestClone);
        return 0;
    }
    // Every row is made before anything is read or written: a record that
    // cannot be stored stores none of the list.
    std::vector<std::unique_ptr<SMTestCloneDetails_t>> rows;
    rows.reserve(list.size());
    for (const ISTestCloneInfo& record : list) {
        rows.push_back(std::make_unique<SMTestCloneDetails_t>());
        // A refused id leaves its error in the facade from zqRefuseWideId, and nothing has been
        // read or written yet.
        if (copyXDRInfoToDB(*rows.back(), record) != 0) {
            m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "Failed to add Test Clone details - %s", m_errorString);
            return 0;
        }
    }
    // One unit (inside a caller's transaction, a savepoint): a failure stores
    // none of the list and leaves the caller's work as it was. The database's
    // write lock first, then the test clone lock: the unit (begun IMMEDIATE,
    // or a savepoint inside the caller's transaction, which holds the write
    // lock) starts before the lock is taken, and ends before the lock is let
    // go. So a holder of the test clone lock never waits for the write lock.
    ZqUnit unit(tran);
    auto failed = [&] {
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "Failed to add Test Clone details - %s", m_errorString);
    };
    if (unit.start(*this, failed) != 0)
        return 0;
    ZQSnapLockScope lock(*this, ZQ_RM_SNAP_ADD_TCLONE_LOCK, kTag, false);
    // Without the lock the unit is rolled back and 124 is set, with the lock's error text set as
    // the error string.
    if (lock.failed()) {
        m_pDebug->DebugMM(0, 0, kTag, kConsoleJobId, -1, "Failed to create lock object");
        unit.rollback();
        setErrCodeAndErrStringForCode(kErrLockObject);
        setErrorString(": " + lock.error());
        return 0;
    }
    // The inserts run on the unit's transaction, not on the caller's tran directly.
    if (storeTestClones(*this, rows, unit.get()) != 0) {
        unit.rollback();
        return 0;
    }
    if (unit.commit(*this, failed) != 0)
        return 0;
    return 1;
}

// Reads a clone job's test clones without a transaction and appends them to list. It returns 1
// when at least one row is found; a failed read or an empty result returns 0 with 60363. The int
// argument and the transaction are not used.
int ZQMMDBSnapInfo::getTestCloneDetails(const long& jobId, std::vector<ISTestCloneInfo>& list, int, DBtran*)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getTestCloneDetails";
    if (zqRefuseWideId(*this, jobId, "clone job id")) {
        m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "Failed to get application clone details - %s", m_errorString);
        return 0;
    }
    SMTestCloneDetailsDB clones(*m_pDebug);
    MMTableList<SMTestCloneDetails_t> rows;
    if (clones.getListByJobId(static_cast<int>(jobId), rows.list, rows.count, nullptr) != 0) {
        zqPassError(*this, clones);
        m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1,
                          "Failed to get application clone details for clone job [%ld]. Error [%d:%s] DB err[%d]",
                          jobId, clones.getErrorCode(), m_errorString, clones.getDBError());
        // The table's code is traced first and then replaced by 60363 with a fixed text.
        setErrorCode(kErrGetTestClone);
        setErrorString("Failed to fetch application clone details.");
        return 0;
    }
    if (rows.count == 0) {
        m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1,
                          "Failed to get application clone details for clone job [%ld] - application clone list is "
                          "empty",
                          jobId);
        setErrorCode(kErrGetTestClone);
        setErrorString("Application clone list is empty.");
        return 0;
    }
    // Existing entries of list are kept and the new records are appended after them.
    list.reserve(list.size() + static_cast<std::size_t>(rows.count));
    for (const SMTestCloneDetails_t& row : rows) {
        ISTestCloneInfo record;
        copyDBToXDRInfo(record, row);
        list.push_back(record);
    }
    return 1;
}

// Reads the reservation period of a mounted test environment from the first volume's mount volume
// row only. It returns the facade's code: 0 after resetError on success, or the error of an empty
// set or a failed read.
int ZQMMDBSnapInfo::getTestCloneReservationPeriod(SMVolSnapInfo& set, int& period, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getTestCloneReservationPeriod";
    resetError();
    if (set.volumes().empty()) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the set has no volume");
        m_pDebug->DebugMM(-1, 0, kTag, set.getJobId(), -1, "The set has no volume to read the reservation of.");
        return m_errorCode;
    }
    const SMVolumeInfo& volume = set.volumes().front();
    SMVolumeDB volumes(*m_pDebug);
    // E.g. CreationTime 1000 and TestEnvReservationTime 4600 give a period of 3600.
    auto row = std::make_unique<SMMountVolume_t>();
    if (volumes.getMountVolumeInfo(volume.getMountVolumeId(), *row, tran) != 0) {
        zqPassError(*this, volumes);
        const int dbError = volumes.getDBError();
        m_pDebug->DebugMM(-1, 0, kTag, set.getJobId(), -1,
                          "Failed to get SMMountVolume info for Volume Id [%d], MountVolume Id[%d] with Err[%d:%s] "
                          "and DBErr[%d:%s]",
                          volume.getSMVolumeId(), volume.getMountVolumeId(), m_errorCode, m_errorString, dbError,
                          dbErrorText(dbError).c_str());
        return m_errorCode;
    }
    // Both times as 32-bit values; the difference is taken in 64 bits, so
    // times on either side of 2^31 seconds (January 2038) give the period
    // without overflowing.
    period = low32(static_cast<long long>(low32(row->TestEnvReservationTime)) - low32(row->CreationTime));
    return m_errorCode;
}

// Makes a clone job's Oracle test clone permanent through the stored procedure. It returns 1 when
// the facade holds no error afterwards and 0 otherwise. The error comes from a refused id, a
// failed call (the statement's code and text) or an error row from the procedure.
int ZQMMDBSnapInfo::convertOracleTestCloneToPermClone(long cloneJobId, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::convertOracleTestCloneToPermClone";
    static const char kFailure[] =
        ":%s:%d: Stored procedure MM_SMConvertOracleTestCloneToPerm returns DB error [%d:%s] for clone job Id [%d]";
    // The result is this call's: an earlier failure is cleared whole first,
    // so a conversion that succeeds leaves a clean error state.
    resetError();
    if (zqRefuseWideId(*this, cloneJobId, "clone job id")) {
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "%s", m_errorString);
        return 0;
    }
    const int jobId = static_cast<int>(cloneJobId);
    MM_SMConvertOracleTestCloneToPerm statement(tran);
    statement.setValues(jobId);
    // The procedure gives one row, whose o_errorCode is read only when the call itself returns 0.
    const int rc = getOneRow(&statement, false, -1, 0);
    if (rc != 0) {
        const char* text = statement.getErrorStr(rc);
        setErrorCode(rc);
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, kFailure, ZQ_FILE, __LINE__, rc, text, jobId);
    } else if (statement.getDataPtr()->o_errorCode != 0) {
        const MM_SMConvertOracleTestCloneToPerm_t& row = *statement.getDataPtr();
        zqsnap::leaveRefusal(*this, row.o_errorCode, row.o_ErrorMsg);
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, kFailure, ZQ_FILE, __LINE__, row.o_errorCode, row.o_ErrorMsg,
                          jobId);
    } else {
        m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1,
                          "Test clone is converted to permanent clone for Clone JobId [%d]", jobId);
    }
    return m_errorCode == 0 ? 1 : 0;
}
