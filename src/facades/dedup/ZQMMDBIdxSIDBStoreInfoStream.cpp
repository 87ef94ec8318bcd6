// Deduplication properties of a backup stream: its store, the archive files
// of its subclient already in the store, its copy, the client's cache state
// and the store's online mark.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/ArchFileByAppAndSIDBStore.h"
#include "Db/Proc/MMCheckDDBOnlineStatus.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/ArchJobStreamStatus.h"
#include "Db/Tbl/JMJobInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "services/Subclient.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <new>

namespace {

constexpr int kOpTypeDefaultCopy = 14; // jobs that write to their subclient's default copy
// Tested by getDedupInfo on the copy's deduplication flags: copyDedupeBit29Clear is 1 only when
// this bit is clear.
constexpr std::int32_t kCopyDedupFlag29 = 0x20000000;
// maxCacheDBSizeMB is passed on from the copy only when this bit of the copy's deduplication flags
// is set; otherwise the answer carries 0.
constexpr std::int32_t kCopyDedupMaxCacheDBSize = 0x40000000;
// dedupInfoOnline copies this bit, when the procedure reports it, into the store record's
// deduplication flags.
constexpr std::int32_t kDDBOnlineMark = 0x100000;
// Set in mountPathFlags when copyHasUsableMountPath reports a usable mount path for the copy.
constexpr int kMountPathUsable = 0x1;

// A read of the copy properties or the archive file list that failed (no
// row of the job, subclient or copy, or a database error): 259 with the
// database's text in the facade, which the operation also returns.
int copyReadFailed(MMS2BaseError& facade, DBtable& st, int rc)
{
    zqFetchFailed(facade, st, rc);
    return MM_ERR_DATABASE;
}

} // namespace

// The store, the archive file list, the copy and the client cache state are all read before resp
// is written. A failure in any of them returns -1 and leaves resp as the caller passed it. Only
// the final online check can fail after resp is filled.
int ZQMMDBIdxSIDBStoreInfo::getDedupInfo(const MMIdxSIDBPropertiesReq& req, MMIdxSIDBPropertiesResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getDedupInfo";
    // The request is refused only when all five ids are below 1. For example, appId 7 with every
    // other id 0 passes this check.
    if (req.SIDBStoreId < 1 && req.appId < 1 && req.copyId < 1 && req.jobId < 1 && req.oldestArchFileId < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, true);
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get dedup information for SIDBStoreId [%d] appId [%d] CopyId [%d] jobId [%d] "
                      "oldestArchFileId[%d] due to invalid arguments.",
                      ZQ_FILE, __LINE__, req.SIDBStoreId, req.appId, req.copyId, req.jobId, req.oldestArchFileId);
        return -1;
    }
    MMGetSIDBStoreInfoResp store;
    // Releases the store answer on every return, including the successful one after its fields
    // have been copied into resp.
    struct WipeStore {
        ZQMMDBIdxSIDBStoreInfo& facade;
        MMGetSIDBStoreInfoResp& store;
        ~WipeStore() { facade.freeGetSIDBStoreInfoResponse(store); }
    } wipeStore {*this, store};
    if (dedupInfoStore(req, store) != 0)
        return -1;

    std::list<std::int32_t> archFileIds;
    int mountPathFlags = 0;
    if (listAFileidByAppId(req, archFileIds, mountPathFlags) != 0) {
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get archFile List Info  for appId[%d], jobId[%d], CopyId [%d] "
                      "oldestArchFileId[%d] ",
                      ZQ_FILE, __LINE__, req.appId, req.jobId, req.copyId, req.oldestArchFileId);
        return -1;
    }
    ArchGroupCopy_t copy;
    if (getCopyProperties(req, copy) != 0) {
        m_debug.Error(kTag, ":%s:%d: Failed to get archGroupCopy Info  for jobId[%d], CopyId [%d]", ZQ_FILE, __LINE__,
                      req.jobId, req.copyId);
        return -1;
    }
    Subclient subclient(req.appId);
    int dirty = 0;
    // A nonzero result is a failed read. Its code goes into the detail text and the call fails
    // with 259. The dirty value is used only when the read succeeds.
    const int cacheState = subclient.IsClientCacheDBDirty(dirty, nullptr);
    if (cacheState != 0) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "the client cache state of subclient [%d] (database code %d)", req.appId,
                      cacheState);
        zqSetCode(*this, MM_ERR_DATABASE, true, detail);
        m_debug.Error(kTag, ":%s:%d: Failed to get SubClient Info  for appId [%d]", ZQ_FILE, __LINE__, req.appId);
        return -1;
    }

    // Runs only after every read above has succeeded, so a failed read never leaves a half-filled
    // store record in resp.
    dedupInfoCopyStore(store.storeInfo, resp.storeInfo);
    // With no archive files, any array from an earlier call stays in resp with its count.
    if (!archFileIds.empty()) {
        // An array of an earlier call that was not released goes now, so
        // that no count stands without its entries.
        zqReleaseArray(resp.aFileIds, resp.numAFileIds);
        // nothrow allocation, so a failure is answered through zqNoMemory rather than by an
        // exception.
        std::int32_t* ids = new (std::nothrow) std::int32_t[archFileIds.size()];
        if (ids == nullptr)
            return zqNoMemory(*this, m_debug, true);
        resp.aFileIds = ids;
        // The count is set together with the array, and the loop then fills every slot in list
        // order.
        resp.numAFileIds = static_cast<std::int32_t>(archFileIds.size());
        for (std::int32_t id : archFileIds)
            *ids++ = id;
    }
    resp.mountPathFlags = static_cast<std::uint32_t>(mountPathFlags);
    resp.isClientCacheDBDirty = dirty;
    resp.copyDedupeBit29Clear = (copy.dedupeFlags & kCopyDedupFlag29) == 0 ? 1 : 0;
    // For example, flags holding 0x40000000 and a copy size of 500 give 500; without that bit the
    // size is 0 whatever the copy holds.
    resp.maxCacheDBSizeMB = (copy.dedupeFlags & kCopyDedupMaxCacheDBSize) != 0 ? copy.maxCacheDBSizeMB : 0;
    // The online check's result becomes the call's result, although resp is already filled at this
    // point.
    return dedupInfoOnline(resp, copy.id);
}

// The stream's store: the stream reader's destination store in the local
// deployment, else the copy's store.
int ZQMMDBIdxSIDBStoreInfo::dedupInfoStore(const MMIdxSIDBPropertiesReq& req, MMGetSIDBStoreInfoResp& store)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getDedupInfo";
    // With no stream reader both stay -1, and getSIDBStoreInfo is left to find the store from
    // req.copyId.
    int storeId = -1;
    int kelVaneId = -1;
    if (req.streamReaderId >= 1) {
        ArchJobStreamStatus st(nullptr);
        int rc = st.setWhere("jobId = %d and streamReaderId = %d", req.jobId, req.streamReaderId);
        if (rc == 0)
            rc = getOneRow(&st, false, -1, 0);
        if (rc != 0) {
            m_debug.Error(kTag,
                          ":%s:%d: Failed to get SIDBStoreId for jobId [%d] streamReaderid [%d], due to error %d, "
                          "string %s",
                          ZQ_FILE, __LINE__, req.jobId, req.streamReaderId, rc, st.getErrorStr(rc));
            // A missing row of the job and stream reader fails with 259 and the database's text,
            // the same as a database error.
            zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
            return -1;
        }
        storeId = st.getDataPtr()->destSIDBStoreId;
        kelVaneId = MM_SIDB_LOCAL_DEPLOYMENT;
    }
    if (getSIDBStoreInfo(store, storeId, kelVaneId, req.copyId, -1, 0) != 0) {
        m_debug.Error(kTag, ":%s:%d: Failed to get SIDB Store Info  for CopyId [%d] SIDBStoreId [%d] KelVaneId [%d] ",
                      ZQ_FILE, __LINE__, req.copyId, storeId, kelVaneId);
        return -1;
    }
    return 0;
}

// Every field of the store read but four keep the caller's values: the store
// name, the media agent attribute bits, the three fields the read zeroes and
// the archive files per secondary file.
void ZQMMDBIdxSIDBStoreInfo::dedupInfoCopyStore(const MMIdxSIDBStoreInfo& from, MMIdxSIDBStoreInfo& to)
{
    // Holds the caller's record so that the kept fields can be put back after the whole record is
    // overwritten.
    MMIdxSIDBStoreInfo kept = to;
    to = from;
    zqstrcpy(to.SIDBStoreName, kept.SIDBStoreName);
    to.hostInfo.maAttribute = kept.hostInfo.maAttribute;
    for (int i = 0; i < 3; ++i)
        to.reserved2[i] = kept.reserved2[i];
    to.numAFsForSecondaryFile = kept.numAFsForSecondaryFile;
    // The kept copy holds the caller's password, which is wiped before the copy goes out of scope.
    zqWipe(kept.idxAccessInfo.password, sizeof kept.idxAccessInfo.password);
}

// The store's online mark (bit 0x100000 of the copy's deduplication flags in
// the procedure's answer) added to the record's deduplication flags.
int ZQMMDBIdxSIDBStoreInfo::dedupInfoOnline(MMIdxSIDBPropertiesResp& resp, int copyId)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getDedupInfo";
    MMIdxSIDBStoreInfo& info = resp.storeInfo;
    MMCheckDDBOnlineStatus st(nullptr);
    st.setValues(info.SIDBStoreId, copyId, info.kelVaneId);
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get SIDB status information for SIDBStoreId [%d] KelVaneId [%d], due to error "
                      "%d, string %s",
                      ZQ_FILE, __LINE__, info.SIDBStoreId, info.kelVaneId, rc, st.getErrorStr(rc));
        zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        return -1;
    }
    // The bit is only ever added. A mark already present in the store record stays even when the
    // procedure does not report it.
    if (st.getDataPtr()->o_dedupeFlags & kDDBOnlineMark)
        info.dedupeFlags |= kDDBOnlineMark;
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::getCopyProperties(const MMIdxSIDBPropertiesReq& req, ArchGroupCopy_t& copy)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getCopyProperties";
    JMJobInfo job(nullptr);
    int rc = job.setWhere("jobId = %d", req.jobId);
    if (rc == 0)
        rc = getOneRow(&job, false, -1, 0);
    if (rc != 0) {
        m_debug.DebugJob(kTag, req.jobId, "Error for jobId [%d]: [%s]", req.jobId, job.getErrorStr(rc));
        return copyReadFailed(*this, job, rc);
    }
    ArchGroupCopy st(nullptr);
    // For this job type the copy is the default copy of the subclient's storage policy, found
    // through the job's application, and req.copyId is ignored.
    if (job.getDataPtr()->opType == kOpTypeDefaultCopy) {
        APP_Application app(nullptr);
        rc = app.setWhere("id = (SELECT applicationId FROM JMBkpJobInfo WHERE jobId = %d)", req.jobId);
        if (rc == 0)
            rc = getOneRow(&app, false, -1, 0);
        if (rc != 0) {
            m_debug.DebugJob(kTag, req.jobId, "Error for jobId [%d]: [%s]", req.jobId, app.getErrorStr(rc));
            return copyReadFailed(*this, app, rc);
        }
        rc = st.setWhere("id = (SELECT defaultCopy FROM archGroup WHERE id = %d)", app.getDataPtr()->dataArchGrpID);
    } else {
        rc = st.setWhere("id = %d", req.copyId);
    }
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        m_debug.DebugJob(kTag, req.jobId, "Error for copyId [%d]: [%s]", req.copyId, st.getErrorStr(rc));
        return copyReadFailed(*this, st, rc);
    }
    // The whole copy row is copied out; callers read only its id, deduplication flags and cache
    // size.
    copy = *st.getDataPtr();
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::listAFileidByAppId(const MMIdxSIDBPropertiesReq& req, std::list<std::int32_t>& archFileIds,
                                               int& mountPathFlags)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::listAFileidByAppId";
    // Cleared first, so the list never carries ids from an earlier call, even when the read fails.
    archFileIds.clear();
    ArchFileByAppAndSIDBStore files(nullptr);
    files.setValues(req.appId, req.copyId, req.SIDBStoreId, req.oldestArchFileId);
    int rc = 0;
    while ((rc = getNextRow(&files, nullptr, -1, 0)) == 0) {
        const ArchFileByAppAndSIDBStore_t& row = *files.getDataPtr();
        // Archive files written by the requesting job itself are left out.
        if (row.o_jobId != req.jobId)
            archFileIds.push_back(row.o_archFileId);
    }
    // Any code other than 100 ends the loop as a failure; 100 is taken as the normal end of rows.
    if (rc != 100) {
        m_debug.DebugJob(kTag, req.jobId,
                         "Encountered a DB error for appId [%d] oldestArchFileId [%d] copyId [%d] SIDBStoreId [%d]: %s",
                         req.appId, req.oldestArchFileId, req.copyId, req.SIDBStoreId, files.getErrorStr(rc));
        return copyReadFailed(*this, files, rc);
    }
    // Reset only after the list was read, so a failed list read leaves the caller's flags
    // untouched.
    mountPathFlags = 0;
    bool usable = false;
    std::string dbError;
    rc = copyHasUsableMountPath(req.copyId, usable, dbError);
    if (rc != 0) {
        m_debug.DebugJob(kTag, req.jobId, "Encountered a DB error copyId [%d]: %s", req.copyId, dbError.c_str());
        zqSetCode(*this, MM_ERR_DATABASE, true, dbError.c_str());
        return MM_ERR_DATABASE;
    }
    if (usable)
        mountPathFlags |= kMountPathUsable;
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::isObjectLevelDedupConfiguredForHost(int hostClientId, bool& configured, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::isObjectLevelDedupConfiguredForHost";
    // Set to false first, so both the no-row return and the error return report false.
    configured = false;
    MMMiscDB misc(m_debug);
    MMTableList<ArchGroup_t> policies;
    if (misc.getObjectLevelDedupStoragePolicyListForHost(hostClientId, policies.list, policies.count, tran) != 0) {
        // A database code of 100 is taken as a host with no such policies: the call succeeds with
        // configured false.
        if (misc.getDBError() == 100)
            return 0;
        zqSetCode(*this, misc.getErrorCode(), false, misc.m_errorString);
        // Unlike the no-row case, this failure keeps the table's code and text and marks their
        // cause.
        zqMarkCodeCause(*this);
        m_debug.Error(kTag,
                      ":%s:%d: Failed to retrive Object Level Dedup Storage Policy info list for hostId[%d] error[%d, "
                      "%s]",
                      ZQ_FILE, __LINE__, hostClientId, m_errorCode, m_errorString);
        return -1;
    }
    // Any single policy is enough to report the host as configured.
    configured = policies.count > 0;
    return 0;
}

void ZQMMDBIdxSIDBStoreInfo::freeGetDedupInfoResponse(MMIdxSIDBPropertiesResp& resp)
{
    // The password is wiped before the array and the status text are released, so it does not stay
    // in memory after the response is freed.
    zqWipe(resp.storeInfo.idxAccessInfo.password, sizeof resp.storeInfo.idxAccessInfo.password);
    zqReleaseArray(resp.aFileIds, resp.numAFileIds);
    freeResponseStatus(resp.hdr);
}
