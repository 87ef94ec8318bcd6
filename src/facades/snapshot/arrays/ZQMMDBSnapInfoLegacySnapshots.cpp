// Snapshot facade: the release-8.0 snapshot operations: snapshots created
// for paths, read by job, by id or archive file, listed by source path or
// engine, control hosts read, and snap reservations listed.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Platform/SMControlHost.h"
#include "Db/Platform/SMSnapResource.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/arrays/ZQMMDBSnapInfoLegacyRecords.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/arrays/SMSnapShotDB.h"
#include "tables/snapshot/mounts/SMSnapResourceDB.h"
#include "tables/snapshot/sets/SMControlHostDB.h"

#include <cstdio>
#include <memory>
#include <new>

namespace {

// Each tag opens the error lines of the method it names and is passed as the first argument to
// Error; kCategory is the category passed to DebugMM for the trace lines.
const char kCreateTag[] = "ZQMMDBSnapInfo::createSnapShotsForPaths";
const char kForJobTag[] = "ZQMMDBSnapInfo::getSnapShotsForJobId";
const char kInfoTag[] = "ZQMMDBSnapInfo::getSnapShotInfo";
const char kHostTag[] = "ZQMMDBSnapInfo::getControlHostInfo";
const char kListTag[] = "ZQMMDBSnapInfo::getSnapShotsList";
const char kReservationsTag[] = "ZQMMDBSnapInfo::getSnapReservationsList";
const char kCategory[] = "SNAPMGR ";

// A response array of count entries, each built by its constructor (every
// member zero): null when no memory is left.
template <class Entry> Entry* newEntries(int count)
{
    // The count is cast to size_t, so it must not be negative; each caller checks that it has at
    // least one row or entry before calling.
    return new (std::nothrow) Entry[static_cast<std::size_t>(count)];
}

// A response array could not be made: the error line with the number of
// entries, the out-of-memory event and 105; -1.
int noMemory(ZQMMDBSnapInfo& facade, const char* tag, int count, bool reservations = false)
{
    // The flag only picks the wording of the error line; both paths then set the same
    // out-of-memory result.
    if (reservations)
        ZQSnapInfoAccess::debug(facade)->Error(
            tag, ":%s:%d: No mem when allocating response for creating [%d] Snap Reservation.", ZQ_FILE, __LINE__,
            count);
    else
        ZQSnapInfoAccess::debug(facade)->Error(
            tag, ":%s:%d: No mem when allocating response for creating [%d] snapshots.", ZQ_FILE, __LINE__, count);
    // Some callers return this value directly; others ignore it, free their response and return -1
    // themselves.
    return zqNoMemory(facade, *ZQSnapInfoAccess::debug(facade));
}

// A read of one row whose request names no criterion (validFlags 0 or
// below): the error line with the caller's line, 103; -1.
int refuseValidFlags(ZQMMDBSnapInfo& facade, const char* tag, int line, int flags)
{
    // The line passed in is the caller's __LINE__, so the log points at the refusing method rather
    // than at this helper.
    ZQSnapInfoAccess::debug(facade)->Error(tag, ":%s:%d: Invalid validFlags [%d] specified.", ZQ_FILE, line, flags);
    zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false);
    return -1;
}

// validFlags that select no row to read (the caller has written its trace
// line): 103 with a text that names them; -1.
int refuseNoSelector(ZQMMDBSnapInfo& facade, const char* what, int flags)
{
    // snprintf truncates at 128 bytes, which the fixed text plus a short noun stays within. For
    // example, flags 2 and "snapshot" give "validFlags [2] select no snapshot to read".
    char detail[128];
    std::snprintf(detail, sizeof detail, "validFlags [%d] select no %s to read", flags, what);
    zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false, detail);
    return -1;
}

} // namespace

// Validates and inserts every requested snapshot inside one unit, echoing each request entry into
// the response with the id that the table assigned.
int ZQMMDBSnapInfo::createSnapShotsForPaths(const MM_SMCreateSnapShotReq& req, MM_SMCreateSnapShotResp& resp)
{
    // Any array left from an earlier use of resp is freed before the value reset drops its
    // pointer; resetting first would leak it.
    freeCreateSnapShotsResp(resp);
    resp = MM_SMCreateSnapShotResp();
    const int count = req.numSnapShots;
    // An empty request, or a count without its entries, is refused before
    // anything is read or written.
    if (count <= 0 || req.snapShots == nullptr) {
        // A null entry pointer logs "without entries"; otherwise a count of 0 or less logs, for
        // example, "[0] snapshots asked for".
        m_pDebug->Error(kCreateTag, ":%s:%d: Invalid request: [%d] snapshots %s.", ZQ_FILE, __LINE__, count,
                        req.snapShots == nullptr ? "without entries" : "asked for");
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        return -1;
    }
    // The array is made before the unit starts, so running out of memory returns before any row is
    // written.
    resp.snapShots = newEntries<MM_SMSnapShotInfo>(count);
    if (resp.snapShots == nullptr)
        return noMemory(*this, kCreateTag, count);
    // The count is set only once the array exists.
    resp.numSnapShots = count;

    // Every row in one unit: a transaction of its own, or a savepoint in a
    // transaction the thread holds open.
    ZqUnit unit(nullptr);
    // The lambda writes the error line and runs only when start fails, which it reports with a
    // nonzero result.
    if (unit.start(*this, [&] {
            m_pDebug->Error(kCreateTag, ":%s:%d: Could not start transaction.. ", ZQ_FILE, __LINE__);
        }) != 0) {
        // The response is freed so that a failure never hands back a half-filled array.
        freeCreateSnapShotsResp(resp);
        return -1;
    }
    SMSnapShotDB snapShots(*m_pDebug);
    // Each entry is checked just before it is inserted. For example, entry 3 with archFileId 0
    // fails after entries 0 to 2 were added in the unit, and the method returns before commit is
    // reached.
    for (int i = 0; i < count; ++i) {
        const MM_SMSnapShotInfo& entry = req.snapShots[i];
        SMSnapShot_t row;
        if (entry.archFileId < 1) {
            m_pDebug->Error(kCreateTag,
                            ":%s:%d: Invalid archFileId [%d] specified for srcClientId [%d], srcMountPath [%s].",
                            ZQ_FILE, __LINE__, entry.archFileId, entry.srcClientId, entry.srcMountPath);
            zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
            freeCreateSnapShotsResp(resp);
            return -1;
        }
        // The response entry is a copy of the request entry; only its snapShotId is replaced once
        // the insert succeeds.
        copySnapShotInfo(resp.snapShots[i], entry);
        copyXDRStructToDB(row, entry);
        int newId = 0;
        if (snapShots.addSnapShot(row, newId, unit.get()) != 0) {
            // The table's error is carried into the facade first, so m_errorCode and m_errorString
            // hold it when the failure is returned.
            zqPassError(*this, snapShots);
            m_pDebug->Error(kCreateTag,
                            ":%s:%d: Could not create snapshot row for srClient [%d], snapShotEngine [%d], AFId [%d], "
                            "srcMountPath [%s].",
                            ZQ_FILE, __LINE__, row.SrcClientId, row.SnapShotEngineId, entry.archFileId,
                            row.SrcMountPath);
            freeCreateSnapShotsResp(resp);
            return -1;
        }
        resp.snapShots[i].snapShotId = newId;
    }
    // A failed commit frees the whole response, even though every row insert succeeded.
    if (unit.commit(*this, [&] {
            m_pDebug->Error(kCreateTag, ":%s:%d: Could not commit transaction.. ", ZQ_FILE, __LINE__);
        }) != 0) {
        freeCreateSnapShotsResp(resp);
        return -1;
    }
    return 0;
}

int ZQMMDBSnapInfo::getSnapShotsForJobId(const MM_SMGetSnapShotsForJobReq& req, MM_SMGetSnapShotsForJobResp& resp)
{
    freeGetSnapShotsForJobResp(resp);
    // Only the MM_SMCreateSnapShotResp part of resp is reset, meaning the array and its count that
    // this method fills.
    static_cast<MM_SMCreateSnapShotResp&>(resp) = MM_SMCreateSnapShotResp();
    // A jobId below 1, or a negative copyId, is not an error: the call returns 0 with an empty
    // response and writes only a trace line. A copyId of 0 is accepted.
    if (req.jobId < 1) {
        m_pDebug->DebugMM(1, 0, kCategory, -1, -1, "Invalid JobId [%d] specified, not returning any snapshots.",
                          req.jobId);
        return 0;
    }
    if (req.copyId < 0) {
        m_pDebug->DebugMM(1, 0, kCategory, -1, -1, "Invalid CopyId [%d] specified, not returning any snapshots.",
                          req.copyId);
        return 0;
    }
    SMSnapShotDB snapShots(*m_pDebug);
    MMTableList<SMSnapShot_t> rows;
    int* validity = nullptr;
    // A nonzero allSnapShots selects the read that also returns a validity array with one flag per
    // row; the other read leaves validity null.
    const int rc = req.allSnapShots != 0
        ? snapShots.getAllSnapShotsForJob(req.jobId, req.copyId, rows.list, validity, rows.count)
        : snapShots.getSnapShotsForJob(req.jobId, req.copyId, rows.list, rows.count);
    // Taking ownership here means validity is released with delete[] on every return below.
    std::unique_ptr<int[]> validityOwner(validity);
    if (rc != 0) {
        zqPassError(*this, snapShots);
        m_pDebug->Error(kForJobTag,
                        ":%s:%d: Could not get snapshots for jobId [%d] copyId [%d], due to error [%d, %s]. ", ZQ_FILE,
                        __LINE__, req.jobId, req.copyId, m_errorCode, m_errorString);
        freeGetSnapShotsForJobResp(resp);
        return -1;
    }
    // Finding no rows counts as success, with an empty response.
    if (rows.list == nullptr || rows.count <= 0) {
        m_pDebug->DebugMM(3, 0, kCategory, req.jobId, -1, "No snapshots found for jobId [%d].", req.jobId);
        return 0;
    }
    resp.snapShots = newEntries<MM_SMSnapShotInfo>(rows.count);
    if (resp.snapShots == nullptr) {
        // The noMemory result is dropped because the response still has to be freed before
        // returning -1.
        noMemory(*this, kForJobTag, rows.count);
        freeGetSnapShotsForJobResp(resp);
        return -1;
    }
    resp.numSnapShots = rows.count;
    for (int i = 0; i < rows.count; ++i) {
        // A control host or engine that does not exist leaves the entry
        // without it; a read that failed fails the list.
        if (zqsnap::completeSnapShot(*this, rows.list[i], resp.snapShots[i]) == zqsnap::SnapShotFill::Failed) {
            freeGetSnapShotsForJobResp(resp);
            return -1;
        }
        // validity is read only when allSnapShots is set, which is exactly when the read filled
        // it. Otherwise every entry gets isValid 1.
        resp.snapShots[i].isValid = req.allSnapShots != 0 ? validity[i] : 1;
    }
    return 0;
}

int ZQMMDBSnapInfo::getSnapShotInfo(const MM_SMGetSnapShotInfoReq& req, MM_SMGetSnapShotInfoResp& resp)
{
    // The response is emptied first, so every refusal below returns it empty.
    freeGetSnapShotInfoResp(resp);
    resp.snapShot.clear();
    resp.hdr = MMSResponseHdr();
    resp.flags = 0;
    const int flags = req.validFlags;
    const MM_SMSnapShotInfo& query = req.snapShot;
    if (flags <= 0)
        return refuseValidFlags(*this, kInfoTag, __LINE__, flags);
    SMSnapShotDB snapShots(*m_pDebug);
    SMSnapShot_t row;
    // The first bit present, in this order, chooses the read. For example, flags 0x8001 read by
    // snapShotId alone and ignore archFileId.
    if (flags & 0x1) {
        if (snapShots.getInfo(query.snapShotId, row) != 0)
            return zqTableFailed(*this, *m_pDebug, snapShots, kInfoTag,
                                 ":%s:%d: Unable to get snapshot info for snapShotId [%d], validFlags [%d], due to "
                                 "error [%d, %s].",
                                 ZQ_FILE, __LINE__, query.snapShotId, flags);
    } else if (flags & 0x8000) {
        if (snapShots.getInfoByArchFileId(query.archFileId, row) != 0)
            return zqTableFailed(*this, *m_pDebug, snapShots, kInfoTag,
                                 ":%s:%d: Unable to get snapshot info for archFileId [%d], validFlags [%d], due to "
                                 "error [%d, %s].",
                                 ZQ_FILE, __LINE__, query.archFileId, flags);
    } else if (flags & (0x4000 | 0x40000)) {
        // Either bit selects the same read by archFileId, kelVaneId and copyId.
        if (snapShots.getInfoByAFIdCCIdCopyId(query.archFileId, query.kelVaneId, query.copyId, row) != 0)
            return zqTableFailed(*this, *m_pDebug, snapShots, kInfoTag,
                                 ":%s:%d: Unable to get snapshot info for archFileId [%d], kelVaneId [%d], copyId "
                                 "[%d], validFlags [%d], due to error [%d, %s].",
                                 ZQ_FILE, __LINE__, query.archFileId, query.kelVaneId, query.copyId, flags);
    } else if (flags & 0x20000000) {
        // query.copyId is passed as the copy precedence here, not as a copy id.
        if (snapShots.getInfoByAFIdCCIdCopyPrecedence(query.archFileId, query.kelVaneId, query.copyId, row) != 0)
            return zqTableFailed(*this, *m_pDebug, snapShots, kInfoTag,
                                 ":%s:%d: Unable to get snapshot info for archFileId [%d], kelVaneId [%d], "
                                 "copyPrecedence [%d], validFlags [%d], due to error [%d, %s].",
                                 ZQ_FILE, __LINE__, query.archFileId, query.kelVaneId, query.copyId, flags);
    } else {
        // Flags above 0 that carry none of these bits, such as 0x2, end up here and are refused
        // with code 103.
        m_pDebug->DebugMM(1, 0, kCategory, -1, -1, "Cannot get a snapshot row for the given argument, validFlags [%d].",
                          flags);
        return refuseNoSelector(*this, "snapshot", flags);
    }
    // A control host or engine that does not exist leaves the record
    // without it; a read that failed fails the call.
    if (zqsnap::completeSnapShot(*this, row, resp.snapShot) == zqsnap::SnapShotFill::Failed) {
        // The record is also cleared, because a failed completion can leave parts of it already
        // copied.
        freeGetSnapShotInfoResp(resp);
        resp.snapShot.clear();
        return -1;
    }
    return 0;
}

// Reads one control-host row chosen by the first selector bit present and copies it unchanged into
// the response.
int ZQMMDBSnapInfo::getControlHostInfo(const REL80_MM_SMGetControlHostInfoReq& req,
                                       REL80_MM_SMGetControlHostInfoResp& resp)
{
    freeGetControlHostInfoResp(resp);
    resp.controlHost.clear();
    resp.hdr = MMSResponseHdr();
    resp.flags = 0;
    const int flags = req.validFlags;
    const REL80_MM_SMControlHostInfo& query = req.controlHost;
    if (flags <= 0)
        return refuseValidFlags(*this, kHostTag, __LINE__, flags);
    SMControlHostDB hosts(*m_pDebug);
    SMControlHost_t row;
    // The bits are tested in this order: 0x1 by id, 0x8 by host name, 0x200 by array id. For
    // example, flags 0x208 read by host name.
    if (flags & 0x1) {
        if (hosts.getInfo(query.ControlHostId, row) != 0)
            return zqTableFailed(*this, *m_pDebug, hosts, kHostTag,
                                 ":%s:%d: Unable to get controlhost info for controlHostId [%d], validFlags [%d], due "
                                 "to error [%d, %s].",
                                 ZQ_FILE, __LINE__, query.ControlHostId, flags);
    } else if (flags & 0x8) {
        if (hosts.getInfoByHostName(query.SMHostName, row) != 0)
            return zqTableFailed(*this, *m_pDebug, hosts, kHostTag,
                                 ":%s:%d: Unable to get controlhost info for hostname [%s], validFlags [%d], due to "
                                 "error [%d, %s].",
                                 ZQ_FILE, __LINE__, query.SMHostName, flags);
    } else if (flags & 0x200) {
        if (hosts.getInfoByArrayId(query.SMArrayId, row) != 0)
            return zqTableFailed(*this, *m_pDebug, hosts, kHostTag,
                                 ":%s:%d: Unable to get controlhost info for arrayId [%s], validFlags [%d], due to "
                                 "error [%d, %s].",
                                 ZQ_FILE, __LINE__, query.SMArrayId, flags);
    } else {
        m_pDebug->DebugMM(1, 0, kCategory, -1, -1,
                          "Cannot get a controlhost row for the given argument, validFlags [%d].", flags);
        return refuseNoSelector(*this, "control host", flags);
    }
    // A control-host row names no other rows, so it is copied directly without completeSnapShot.
    copyDBToXDRStruct(resp.controlHost, row);
    return 0;
}

// Lists live snapshots by source path or by engine, optionally adding deleted ones, and completes
// each one into the response array.
int ZQMMDBSnapInfo::getSnapShotsList(const MM_SMGetSnapShotsListReq& req, MM_SMGetSnapShotsListResp& resp)
{
    freeGetSnapShotsListResp(resp);
    static_cast<MM_SMCreateSnapShotResp&>(resp) = MM_SMCreateSnapShotResp();
    const int flags = req.validFlags;
    const MM_SMSnapShotInfo& query = req.snapShot;
    // Unlike getSnapShotInfo, flags below 1 return 0 with an empty response rather than refusing.
    if (flags < 1) {
        m_pDebug->DebugMM(1, 0, kCategory, -1, -1, "Invalid validFlags [%d] specified, not returning any snapshots.",
                          flags);
        return 0;
    }
    SMSnapShotDB snapShots(*m_pDebug);
    SMDeletedSnapShotDB deletedSnapShots(*m_pDebug);
    MMTableList<SMSnapShot_t> live;
    MMTableList<SMDeletedSnapShot_t> deleted;
    // Source path is used only when the engine bit is absent; flags 0x14 list by engine. With
    // neither bit set, such as 0x2, nothing is read and the call returns 0 empty.
    const bool bySourcePath = (flags & 0x10) != 0;
    const bool byEngine = (flags & 0x4) != 0;
    if (bySourcePath && !byEngine) {
        if (snapShots.getListBySourcePath(query.srcMountPath, live.list, live.count) != 0) {
            zqTableFailed(*this, *m_pDebug, snapShots, kListTag,
                          ":%s:%d: Unable to get snapshot list for sourcePath [%s], validFlags [%d], due to error "
                          "[%d, %s].",
                          ZQ_FILE, __LINE__, query.srcMountPath, flags);
            freeGetSnapShotsListResp(resp);
            return -1;
        }
    } else if (byEngine) {
        // Both flags: the list by engine (the later read in either order).
        if (snapShots.getListBySnapEngineId(query.snapShotEngine, live.list, live.count) != 0) {
            zqTableFailed(*this, *m_pDebug, snapShots, kListTag,
                          ":%s:%d: Unable to get snapshot list for SnapShot Engine [%d], validFlags [%d], due to "
                          "error [%d, %s].",
                          ZQ_FILE, __LINE__, query.snapShotEngine, flags);
            freeGetSnapShotsListResp(resp);
            return -1;
        }
        // Deleted rows are read only when listing by engine with includeDeleted above 0; a
        // source-path listing never includes them.
        if (req.includeDeleted > 0 &&
            deletedSnapShots.getListByEngineId(query.snapShotEngine, deleted.list, deleted.count) != 0) {
            zqTableFailed(*this, *m_pDebug, deletedSnapShots, kListTag,
                          ":%s:%d: Unable to get deleted snapshot list for SnapShot Engine [%d], validFlags [%d], "
                          "due to error [%d, %s].",
                          ZQ_FILE, __LINE__, query.snapShotEngine, flags);
            freeGetSnapShotsListResp(resp);
            return -1;
        }
    }
    // Without the deleted ones, a snapshot no longer valid is left out: it
    // gives no entry (never a zeroed one).
    const auto kept = [&req](const SMSnapShot_t& row) {
        // An includeDeleted of 1 or more keeps every live row, including ones flagged not valid.
        return req.includeDeleted >= 1 || (row.SnapShotFlags & SM_SNAPSHOT_NOT_VALID) == 0;
    };
    // Kept rows are counted first so the array can be made at its exact size.
    int keptLive = 0;
    for (int i = 0; live.list != nullptr && i < live.count; ++i)
        keptLive += kept(live.list[i]) ? 1 : 0;
    // When no live row is kept, the call returns success with an empty response.
    if (keptLive == 0) {
        m_pDebug->DebugMM(3, 0, kCategory, -1, -1, "No snapshots found for validFlags [%d].", flags);
        return 0;
    }
    // For example, 3 live rows with 1 not valid and includeDeleted 0 give total 2. With
    // includeDeleted 1 and 2 deleted rows, the total is 3 + 2 = 5.
    const int total = keptLive + deleted.count;
    resp.snapShots = newEntries<MM_SMSnapShotInfo>(total);
    if (resp.snapShots == nullptr) {
        noMemory(*this, kListTag, keptLive);
        freeGetSnapShotsListResp(resp);
        return -1;
    }
    resp.numSnapShots = total;
    // A control host or engine that does not exist leaves the entry without
    // it; a read that failed fails the list.
    int entry = 0;
    // Kept live rows fill the array from index 0 without gaps, since entry advances only for rows
    // that are kept. Deleted rows follow after them, and both loops stop at the first Failed.
    bool failed = false;
    for (int i = 0; !failed && i < live.count; ++i)
        if (kept(live.list[i]))
            failed =
                zqsnap::completeSnapShot(*this, live.list[i], resp.snapShots[entry++]) == zqsnap::SnapShotFill::Failed;
    // Deleted rows go through the deleted-row overload, which zeroes the record and copies the row
    // before completing it.
    for (int j = 0; !failed && j < deleted.count; ++j)
        failed =
            zqsnap::completeSnapShot(*this, deleted.list[j], resp.snapShots[entry++]) == zqsnap::SnapShotFill::Failed;
    if (failed) {
        freeGetSnapShotsListResp(resp);
        return -1;
    }
    return 0;
}

// Lists snap reservations by snapshot id, job id or both, copying each row into a newly made
// response array.
int ZQMMDBSnapInfo::getSnapReservationsList(const MM_SMGetSnapReservationsReq& req, MM_SMGetSnapReservationsResp& resp)
{
    freeGetSnapReservationsListResp(resp);
    resp = MM_SMGetSnapReservationsResp();
    const int flags = req.validFlags;
    const int snapShotId = req.reservation.key.snapShotId;
    const int jobId = req.reservation.key.jobId;
    // Unlike getSnapShotsList, flags below 1 are refused with code 103.
    if (flags < 1) {
        m_pDebug->DebugMM(1, 0, kCategory, -1, -1,
                          "Invalid validFlags [%d] specified, not returning any Snap Reservations.", flags);
        return refuseNoSelector(*this, "snap reservation", flags);
    }
    SMSnapResourceDB resources(*m_pDebug);
    MMTableList<SMSnapResource_t> rows;
    const bool bySnapShot = (flags & 0x1) != 0;
    const bool byJob = (flags & 0x2) != 0;
    int rc = 0;
    // With both bits set, the combined read runs. Flags carrying neither bit, such as 0x4, read
    // nothing, leave rc at 0, and return success with an empty response.
    if (bySnapShot && byJob) {
        rc = resources.getListBySnapShotIdJobId(snapShotId, jobId, rows.list, rows.count);
        if (rc != 0)
            zqTableFailed(*this, *m_pDebug, resources, kReservationsTag,
                          ":%s:%d: Unable to get Snap Reservations list for SnapShot [%d], JobId [%d], ValidFlags "
                          "[%d], due to error [%d, %s].",
                          ZQ_FILE, __LINE__, snapShotId, jobId, flags);
    } else if (bySnapShot) {
        rc = resources.getListBySnapShotId(snapShotId, rows.list, rows.count);
        if (rc != 0)
            zqTableFailed(*this, *m_pDebug, resources, kReservationsTag,
                          ":%s:%d: Unable to get Snap Reservations list for SnapShot [%d], ValidFlags [%d], due to "
                          "error [%d, %s].",
                          ZQ_FILE, __LINE__, snapShotId, flags);
    } else if (byJob) {
        rc = resources.getListByJobId(jobId, rows.list, rows.count);
        if (rc != 0)
            zqTableFailed(*this, *m_pDebug, resources, kReservationsTag,
                          ":%s:%d: Unable to get Snap Reservations list for JobId [%d], ValidFlags [%d], due to error "
                          "[%d, %s].",
                          ZQ_FILE, __LINE__, jobId, flags);
    }
    // Each branch has already logged its failure and set the code, so a single check frees the
    // response and returns -1.
    if (rc != 0) {
        freeGetSnapReservationsListResp(resp);
        return -1;
    }
    if (rows.list == nullptr || rows.count <= 0) {
        m_pDebug->DebugMM(3, 0, kCategory, -1, -1,
                          "No Snap Reservations found for SnapShot [%d], JobId [%d], ValidFlags [%d].",
                          bySnapShot || byJob ? snapShotId : 0, bySnapShot || byJob ? jobId : 0, flags);
        return 0;
    }
    resp.reservations = newEntries<MM_SMSnapReservationInfo>(rows.count);
    if (resp.reservations == nullptr) {
        // Passing true selects the reservation wording in the error line.
        noMemory(*this, kReservationsTag, rows.count, true);
        freeGetSnapReservationsListResp(resp);
        return -1;
    }
    resp.numReservations = rows.count;
    // Each table row is converted one for one; the array length equals rows.count.
    for (int i = 0; i < rows.count; ++i)
        copyDBToXDRStruct(resp.reservations[i], rows.list[i]);
    return 0;
}

int ZQMMDBSnapInfo::getSnapShotsListForUpgrade(int, std::vector<SMSnapShotInfo>&) { return 0; }
