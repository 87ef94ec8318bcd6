// Snapshot facade: per-volume bookkeeping of a set's volumes. Volume actions
// opened and closed (table SMVolAction), retry counts and prune flags of
// volume rows, and the volumes of a delete updated through
// MM_SMUpdateSMVolumeTable.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMUpdateSMVolumeTable.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/mounts/SMVolActionDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kErrNoVolAction = 60267;
constexpr int kErrPruneFlags = 60268;
constexpr int kErrRetryCount = 60272;
constexpr int kErrAddVolAction = 60273;
constexpr int kErrCloseVolAction = 60274;
constexpr int kMountStatusRetry = 79;
constexpr int kMountStatusDeleted = 90;
constexpr int kDeleteFlags = 3;
constexpr int kPruneFlagsKept = 6;
constexpr int kActionDone = 1;
constexpr int kActionFailed = 2;

// Snapshot operation types and the host their volume action runs on.
bool actionHost(const SMVolSnapInfo& set, int& hostId)
{
    switch (set.getSnapOpType()) {
    case 1:
    case 4: hostId = set.getSourceClientId(); return true;
    case 2:
    case 3: hostId = set.getMountHostId(); return true;
    default: return false;
    }
}

// A null set: 103 and the text naming the argument in the facade, and, as
// for every failure of the volume bookkeeping, the facade's code (103).
int refuseNullSet(ZQMMDBSnapInfo& facade)
{
    zqNullArgument(facade, "set");
    return facade.getErrorCode();
}

// 0 when tran is given and started; else 290 in the facade, the trace line
// under tag, and -1.
int checkVolumeTran(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, DBtran* tran, const char* tag)
{
    if (tran != nullptr && tran->isStarted())
        return 0;
    zqSetCode(facade, MM_ERR_TRAN_NOT_STARTED, false);
    ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, set.getJobId(), -1, "Database transaction is not started.");
    return -1;
}

// The per-volume writes of a set's volume rows (retry counts, prune flags):
// a set given (else refuseNullSet) and the caller's transaction started
// (else 290 and its line), then write(table, volume, unit) for each volume
// in turn, each in a unit of its own inside the caller's transaction;
// write gives 0 when it wrote the row (and the volume) or left it alone, and
// -1 when the table failed. The first failure stops the loop and undoes that
// volume's unit only (the volumes before it stay written in the caller's
// transaction): the table's code and text in the facade (290 or 254 when the
// unit did not start or end), the line "Failed to <what> for
// SMVolumeId[...]", then, as for a missing transaction, failCode on the set
// through setStatusAndError.
template <class Write>
int writeEachVolume(ZQMMDBSnapInfo& facade, SMVolSnapInfo* set, DBtran* tran, const char* tag, const char* what,
                    int failCode, Write write)
{
    if (set == nullptr)
        return refuseNullSet(facade);
    if (checkVolumeTran(facade, *set, tran, tag) == 0) {
        SMVolumeDB table(*ZQSnapInfoAccess::debug(facade));
        bool failed = false;
        for (auto volume = set->volumeListBegin(); volume != set->volumeListEnd() && !failed; ++volume) {
            ZqUnit unit(tran);
            int rc = unit.start(facade);
            if (rc == 0 && write(table, *volume, unit.get()) != 0) {
                zqPassError(facade, table);
                rc = -1;
            }
            if (rc == 0 && unit.commit(facade) == 0)
                continue;
            ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, set->getJobId(), -1,
                                                     "Failed to %s for SMVolumeId[%d] with error [%d]: %s", what,
                                                     volume->getSMVolumeId(), facade.m_errorCode, facade.m_errorString);
            failed = true;
        }
        if (!failed)
            return 0;
    }
    facade.setStatusAndError(set, failCode);
    return facade.getErrorCode();
}

} // namespace

int ZQMMDBSnapInfo::addVolAction(SMVolSnapInfo* set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::addVolAction";
    if (set == nullptr)
        return refuseNullSet(*this);
    std::string opType;
    set->getSnapOpTypeStr(opType);
    int hostId = 0;
    if (!actionHost(*set, hostId)) {
        // 60267 with a text naming the operation type.
        zqSetCode(*this, kErrNoVolAction, false, opType.c_str());
        m_pDebug->DebugMM(1, 0, kTag, set->getJobId(), -1, "Invalid SnapOpType [%s] for SMVolAction.", opType.c_str());
    } else if (checkVolumeTran(*this, *set, tran, kTag) == 0) {
        SMVolActionDB table(*m_pDebug);
        const int jobId = set->getJobId();
        bool failed = false;
        for (auto volume = set->volumeListBegin(); volume != set->volumeListEnd() && !failed; ++volume) {
            const int volumeId = volume->getSMVolumeId();
            MMTableList<SMVolAction_t> rows;
            if (table.getListByVolJob(volumeId, jobId, rows.list, rows.count) != 0) {
                zqPassError(*this, table);
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                  "Failed to get list of SMVolAction for SMVolumeId [%d] JobId [%d] SnapOpType [%s] "
                                  "with error [%d]: %s",
                                  volumeId, jobId, opType.c_str(), m_errorCode, m_errorString);
                failed = true;
            } else if (rows.count == 0) {
                SMVolAction_t row;
                row.SMVolumeId = volumeId;
                row.JobId = jobId;
                row.KelVaneId = volume->getKelVaneId();
                row.HostId = hostId;
                row.SnapOpType = set->getSnapOpType();
                row.RequestId = set->getRequestId();
                row.ActionTime = static_cast<long long>(std::time(nullptr));
                int actionId = 0;
                if (table.addVolAction(row, actionId, tran) != 0) {
                    zqPassError(*this, table);
                    m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                      "Failed to add entry into SMVolAction table for SMVolumeId [%d] JobId [%d] "
                                      "SnapOpType [%s] with error [%d:%s]",
                                      volumeId, jobId, opType.c_str(), m_errorCode, m_errorString);
                    failed = true;
                } else {
                    volume->setReserveField4(actionId);
                }
            } else {
                m_pDebug->DebugMM(
                    3, 0, kTag, jobId, -1,
                    "SMVolAction entry for SMVolumeId [%d] JobId [%d] SnapOpType [%s] already exists [%d]", volumeId,
                    jobId, opType.c_str(), rows.count);
                volume->setReserveField4(rows.list[0].SMVolActionId);
            }
        }
        if (!failed)
            return 0;
    }
    setStatusAndError(set, kErrAddVolAction);
    return m_errorCode;
}

int ZQMMDBSnapInfo::deleteVolAction(SMVolSnapInfo* set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::deleteVolAction";
    if (set == nullptr)
        return refuseNullSet(*this);
    if (tran == nullptr || checkVolumeTran(*this, *set, tran, kTag) == 0) {
        std::string opType;
        set->getSnapOpTypeStr(opType);
        SMVolActionDB table(*m_pDebug);
        const int jobId = set->getJobId();
        bool failed = false;
        for (auto volume = set->volumeListBegin(); volume != set->volumeListEnd() && !failed; ++volume) {
            const int volumeId = volume->getSMVolumeId();
            const int status = volume->getErrorCode() == 0 && volume->getStatus() == 0 ? kActionDone : kActionFailed;
            if (table.updateActionStatus(jobId, volumeId, status, tran) != 0) {
                if (table.getDBError() == MM_DB_NO_ROW)
                    continue;
                zqPassError(*this, table);
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                  "Failed to update ActionStatus [%d] in SMVolAction table for SMVolumeId [%d] "
                                  "SnapOpType [%s] with error [%d]: %s",
                                  status, volumeId, opType.c_str(), m_errorCode, m_errorString);
                failed = true;
            } else if (table.deleteVolAction(jobId, volumeId, tran) != 0) {
                zqPassError(*this, table);
                m_pDebug->DebugMM(1, 0, kTag, jobId, -1,
                                  "Failed to delete record from SMVolAction table for SMVolumeId [%d] SnapOpType [%s] "
                                  "with error [%d]: %s",
                                  volumeId, opType.c_str(), m_errorCode, m_errorString);
                failed = true;
            }
        }
        if (!failed)
            return 0;
    }
    setStatusAndError(set, kErrCloseVolAction);
    return m_errorCode;
}

int ZQMMDBSnapInfo::clearRetryCount(SMVolSnapInfo* set, DBtran* tran)
{
    // Only volumes without an error that wait for a retry.
    return writeEachVolume(*this, set, tran, "ZQMMDBSnapInfo::clearRetryCount", "clear retryCount", kErrRetryCount,
                           [&](SMVolumeDB& table, SMVolumeInfo& volume, DBtran* unit) {
                               if (volume.getErrorCode() >= 1 || volume.getMountStatus() != kMountStatusRetry)
                                   return 0;
                               if (table.setRetryCount(volume.getSMVolumeId(), 0, unit) != 0)
                                   return -1;
                               volume.setRetryCount(0);
                               return 0;
                           });
}

int ZQMMDBSnapInfo::increaseRetryCount(SMVolSnapInfo* set, DBtran* tran)
{
    return writeEachVolume(*this, set, tran, "ZQMMDBSnapInfo::increaseRetryCount", "increase retryCount",
                           kErrRetryCount, [&](SMVolumeDB& table, SMVolumeInfo& volume, DBtran* unit) {
                               if (table.increaseRetryCount(volume.getSMVolumeId(), unit) != 0)
                                   return -1;
                               // The count as the row now holds it; a failed re-read
                               // leaves the set's count as it was.
                               SMVolume_t row;
                               if (table.getInfo(volume.getSMVolumeId(), row, unit) == 0)
                                   volume.setRetryCount(row.RetryCount);
                               return 0;
                           });
}

int ZQMMDBSnapInfo::updatePruneFlags(SMVolSnapInfo* set, int pruneFlags, DBtran* tran)
{
    char what[48];
    std::snprintf(what, sizeof what, "update PruneFlags to [%d]", pruneFlags);
    // Volumes whose flags are kept (6) or already set are left alone.
    return writeEachVolume(*this, set, tran, "ZQMMDBSnapInfo::updatePruneFlags", what, kErrPruneFlags,
                           [&](SMVolumeDB& table, SMVolumeInfo& volume, DBtran* unit) {
                               if (volume.getPruneFlags() == kPruneFlagsKept || volume.getPruneFlags() == pruneFlags)
                                   return 0;
                               if (table.setPruneFlags(volume.getSMVolumeId(), pruneFlags, unit) != 0)
                                   return -1;
                               volume.setPruneFlags(pruneFlags);
                               return 0;
                           });
}

int ZQMMDBSnapInfo::buildXMLStrForSMVolumeUpdate(SMVolSnapInfo& set, int flags, int mountStatus, std::string& text)
{
    text = "<MM_SMUpdateSMVolumeTable><Flags>" + std::to_string(flags) + "</Flags><MountStatus>" +
        std::to_string(mountStatus) + "</MountStatus>";
    for (const SMVolumeInfo& volume : set.volumes())
        text += "<Id>" + std::to_string(volume.getSMVolumeId()) + "</Id>";
    text += "</MM_SMUpdateSMVolumeTable>";
    return 0;
}

int ZQMMDBSnapInfo::updateSMVolumeForDeleteOp(SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::updateSMVolumeForDeleteOp";
    std::string request;
    buildXMLStrForSMVolumeUpdate(set, kDeleteFlags, kMountStatusDeleted, request);
    MM_SMUpdateSMVolumeTable st(tran);
    st.setValues(request.c_str());
    m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "Input XML for MM_SMUpdateSMVolumeTable: %s", request.c_str());
    int code = 0;
    std::string reason;
    int rc = 0;
    while ((rc = getNextRow(&st, nullptr)) == 0) {
        const MM_SMUpdateSMVolumeTable_t& row = *st.getDataPtr();
        if (row.o_ErrorCode > 0) {
            code = row.o_ErrorCode;
            reason = row.o_ErrorStr;
            break;
        }
        const auto volume = std::find_if(set.volumeListBegin(), set.volumeListEnd(), findVolumeId(row.o_SMVolumeId));
        if (volume == set.volumeListEnd())
            continue;
        volume->setRetryCount(row.o_RetryCount);
        volume->setMountStatus(kMountStatusDeleted);
        volume->setMountStatusUpdateTime(row.o_MountStatusUpdateTime);
    }
    if (code == 0 && rc == 100)
        return 0;
    if (code == 0) {
        code = rc;
        reason = st.getErrorStr(rc);
    }
    char message[4096 + 128] = {};
    std::snprintf(message, sizeof message,
                  "Failed to run SP MM_SMUpdateSMVolumeTable with error [%d:%.4095s] for XmlStr - ", code,
                  reason.c_str());
    setErrorCode(code);
    setErrorString((std::string(message) + request).c_str());
    m_pDebug->DebugMM(1, 0, kTag, set.getJobId(), -1, "%s", message);
    return -1;
}
