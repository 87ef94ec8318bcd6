// Snapshot times of deduplication stores and the log sequences that
// database backup jobs reach: the store's last snapshot time, the job's log
// sequence (a job miscellany item) and the record of a finished backup job
// on the sub-stores it covered.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMGetSIDBSnapTimeStamp.h"
#include "Db/Tbl/JMMisc.h"
#include "event/EvEvent.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/dedup/MMTempDeletedAFDB.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"
#include "tables/indexcache/IDXSIDBSubStoreDB.h"
#include "xml/DDBMessages.h"

#include <cstdint>
#include <cstring>
#include <list>
#include <string>

namespace {

// Item type of a job's log sequence in the job miscellany table.
constexpr int kItemSnapLogSeq = 73;

// Reads the XML details of a database backup job: its snapshot time and its
// store and sub-store lists. 0; -1 with why (which part could not be read and
// why) when the text is not such details.
int readBackupJobDetails(const std::string& text, long long& snapTime, std::list<JobManager::SIDBStoreInfo>& stores,
                         std::list<JobManager::SIDBStoreInfo>& subStores, std::string& why)
{
    using namespace JobManager;
    BkpJobDetailsXml root;
    std::string reason;
    if (root.unserialize(text, &reason) != 0) {
        why = "the job details cannot be read: " + reason;
        return -1;
    }
    DDBBackupJob job;
    bool present = false;
    if (root.readObject(12, 12, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField, job, present) !=
            0 ||
        !present) {
        why = present ? "the database backup job (<ddbBackupJob>) of the job details cannot be read: it holds a field "
                        "it does not have, or a snapshot time that is not a number"
                      : "the job details hold no database backup job (<ddbBackupJob>)";
        return -1;
    }
    if (job.getlistobject(2, 2, DDBBackupJob::kClassNumber, DDBBackupJob::kStoresField, stores) != 0) {
        why = "the store list (<stores>) of the database backup job cannot be read: an entry is no store id";
        return -1;
    }
    if (job.getlistobject(3, 3, DDBBackupJob::kClassNumber, DDBBackupJob::kSubStoresField, subStores) != 0) {
        why = "the sub-store list (<subStores>) of the database backup job cannot be read: an entry is no sub-store id";
        return -1;
    }
    snapTime = job.getint64(1, 1, DDBBackupJob::kClassNumber, DDBBackupJob::kSnapTimeField);
    return 0;
}

} // namespace

int ZQMMDBIdxSIDBStoreInfo::setSIDBLastSnapTime(const MMSetSIDBLastSnapTimeReq& req, MMSetSIDBLastSnapTimeResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::setSIDBLastSnapTime";
    freeResponseStatus(resp.hdr); // the text of an earlier answer, before the response is zeroed
    resp = MMSetSIDBLastSnapTimeResp();
    const int store = req.SIDBStoreId;

    IDXSIDBStoreDB stores(m_debug);
    if (stores.setLastSnapTime(store, req.snapTime) != 0) {
        zqPassError(*this, stores);
        m_debug.Error(kTag, ":%s:%d:Unable set SIDB LastSnapTime for SIDBStoreId [%d], due to error %s:%d\n", ZQ_FILE,
                      __LINE__, store, m_errorString, m_errorCode);
        return -1;
    }
    IDXSIDBSubStoreDB subStores(m_debug);
    if (subStores.setLastSnapTime(store, 0, req.snapTime) != 0) {
        zqPassError(*this, subStores);
        m_debug.Error(kTag,
                      ":%s:%d:Unable set SIDB LastSnapTime for SIDBStoreId [%d] on SubStoreTable, due to error %s:%d\n",
                      ZQ_FILE, __LINE__, store, m_errorString, m_errorCode);
        return -1;
    }
    MMTempDeletedAFDB deleted(m_debug);
    if (deleted.removeDeletedAF(store) != 0) {
        zqPassError(*this, deleted);
        m_debug.Error(kTag,
                      ":%s:%d:Failed to prune entries from MMTempDeletedAF table for SIDBStoreId [%d], due to error "
                      "%s:%d\n",
                      ZQ_FILE, __LINE__, store, m_errorString, m_errorCode);
        return -1;
    }
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::getSIDBLastSnapTime(const MMGetSIDBLastSnapTimeReq& req, MMGetSIDBLastSnapTimeResp& resp)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getSIDBLastSnapTime";
    freeResponseStatus(resp.hdr); // the text of an earlier answer, before the response is zeroed
    resp = MMGetSIDBLastSnapTimeResp();
    MMGetSIDBSnapTimeStamp st(nullptr);
    st.setValues(req.SIDBStoreId);
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        m_debug.Error(kTag, ":%s:%d:Unable get SIDB Snap Time for SIDBStoreId [%d], due to error %s:%d\n", ZQ_FILE,
                      __LINE__, req.SIDBStoreId, st.getErrorStr(rc), rc);
        // No row (no such store) and a database error alike fail with 259
        // and the database's text; only the error carries the flag.
        return zqFetchFailed(*this, st, rc, MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
    }
    resp.snapTime = st.getDataPtr()->o_TimeStamp;
    return 0;
}

void ZQMMDBIdxSIDBStoreInfo::freeSetSIDBLastSnapTimeResponse(MMSetSIDBLastSnapTimeResp& resp)
{
    freeResponseStatus(resp.hdr);
}

void ZQMMDBIdxSIDBStoreInfo::freeGetSIDBLastSnapTimeResponse(MMGetSIDBLastSnapTimeResp& resp)
{
    freeResponseStatus(resp.hdr);
}

int ZQMMDBIdxSIDBStoreInfo::updateDDBSnapLogSeq(long long jobId, int kelVaneId, std::string logSeq, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::updateDDBSnapLogSeq";
    // The job tables hold 32-bit job ids: a wider one is refused before
    // anything is read or written.
    if (zqRefuseWideId(*this, jobId, "job id")) {
        m_debug.Error(kTag, "Failed to write JMMisc: %s", m_errorString);
        return -1;
    }
    JMMisc misc(tran);
    // The whole job id, bound, on the lookup as on the insert.
    int rc = misc.setWhere("jobId = %lld AND kelvaneId = %d AND itemType = %d", jobId, kelVaneId, kItemSnapLogSeq);
    if (rc == 0)
        rc = getOneRow(&misc);
    if (rc == 0) {
        rc = misc.rowUpdate("data = '%s'", logSeq.c_str());
        if (rc != 0) {
            m_debug.Error(kTag, "Failed to update JMMisc due to Err[%d, %s]", rc, misc.getErrorStr(rc));
            return zqFetchFailed(*this, misc, rc);
        }
        return 0;
    }
    if (rc != MM_DB_NO_ROW) {
        m_debug.Error(kTag, "Failed to lookup JMMisc due to Err[%d, %s]", rc, misc.getErrorStr(rc));
        return zqFetchFailed(*this, misc, rc);
    }
    JMMisc_t& row = *misc.getDataPtr();
    row.jobId = static_cast<int>(jobId);
    row.kelvaneId = kelVaneId;
    row.itemType = kItemSnapLogSeq;
    row.attribute = 0;
    row.intData = 0;
    delete[] row.data;
    row.data = zqOwnedText(logSeq.c_str());
    if (row.data == nullptr)
        return zqNoMemory(*this, m_debug);
    rc = misc.rowInsert(true);
    if (rc != 0) {
        m_debug.Error(kTag, "Failed to insert into JMMisc due to Err[%d, %s]", rc, misc.getErrorStr(rc));
        return zqFetchFailed(*this, misc, rc);
    }
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::getDDBSnapLogSeq(long long jobId, int kelVaneId, std::string& logSeq, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getDDBSnapLogSeq";
    // As on the write: a job id wider than the job tables' 32 bits names no
    // job there and is refused before anything is read.
    if (zqRefuseWideId(*this, jobId, "job id")) {
        m_debug.Error(kTag, "Failed to lookup JMMisc: %s", m_errorString);
        return -1;
    }
    JMMisc misc(tran);
    int rc = misc.setWhere("jobId = %lld AND kelVaneId = %d AND itemType = %d", jobId, kelVaneId, kItemSnapLogSeq);
    if (rc == 0)
        rc = getOneRow(&misc);
    if (rc == MM_DB_NO_ROW)
        return 0;
    if (rc != 0) {
        m_debug.Error(kTag, "Failed to lookup JMMisc due to Err[%d, %s]", rc, misc.getErrorStr(rc));
        return zqFetchFailed(*this, misc, rc);
    }
    const char* data = misc.getDataPtr()->data;
    logSeq = data != nullptr ? data : "";
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::setLastSnapTimeForDDB(const std::string& jobDetails, int kelVaneId, long long jobId,
                                                  DBtran* tran)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::setLastSnapTimeForDDB";
    using namespace JobManager;
    EvEvent ev;

    const int initialized = CNMessageBase::Initialize();
    if (initialized != 0) {
        ev.Error(kTag, "Error [%d] return form CNMessageBase::Initialize.", initialized);
        return zqSidbMessageLibraryFailed(*this, initialized);
    }
    // Job details that cannot be read are refused (103, saying which part and
    // why) before anything is read or written.
    long long snapTime = 0;
    std::list<SIDBStoreInfo> storeList;
    std::list<SIDBStoreInfo> subStoreList;
    std::string why;
    if (readBackupJobDetails(jobDetails, snapTime, storeList, subStoreList, why) != 0) {
        ev.Error(kTag, "Error [-1] returned from Unserialization of BkpJobDetailsXml. %s", why.c_str());
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, why.c_str());
        return -1;
    }
    const auto idOf = [](const SIDBStoreInfo& info) {
        const long long id = info.getint64(1, 1, SIDBStoreInfo::kClassNumber, SIDBStoreInfo::kIdField);
        return id >= 1 && id <= INT32_MAX ? static_cast<int>(id) : 0; // 0 is refused as an id
    };

    std::string logSeq;
    if (getDDBSnapLogSeq(jobId, kelVaneId, logSeq, nullptr) != 0) {
        ev.Error(kTag, "Error while reading the snap XML from JMMisc jobId[%lld] CCId[%d]", jobId, kelVaneId);
        return -1;
    }

    // The code of a failed table call with the catalogue's text for it and
    // the table's own text (the database's diagnostic) after it, the
    // database-error flag set (a busy database marked busy).
    const auto failed = [this](const MMS2BaseError& table) {
        zqSetCode(*this, table.getErrorCode(), true, table.m_errorString);
    };

    IDXSIDBSubStoreDB subStores(m_debug);
    std::list<int> ids;
    if (!subStoreList.empty()) {
        for (const SIDBStoreInfo& info : subStoreList)
            ids.push_back(idOf(info));
    } else if (!storeList.empty()) {
        for (const SIDBStoreInfo& info : storeList) {
            const long long storeId = info.getint64(1, 1, SIDBStoreInfo::kClassNumber, SIDBStoreInfo::kIdField);
            if (storeId < INT32_MIN || storeId > INT32_MAX)
                continue; // no store has such an id
            MMTableList<IdxSIDBSubStore_t> list;
            if (subStores.getListBySIDBStoreId(static_cast<int>(storeId), kelVaneId, list.list, list.count, tran) !=
                0) {
                failed(subStores);
                ev.Error(kTag,
                         "Failed to get the substores for store[%lld] during jobId[%lld] snapTime[%lld] due to "
                         "error[%d, %s]",
                         storeId, jobId, snapTime, m_errorCode, m_errorString);
                return -1;
            }
            if (list.count < 1)
                continue;
            if (list.list[0].SubStoreId < 1) {
                ev.Error(kTag, "The substoreId returned by getListBySIDBStoreId is 0!!");
                continue;
            }
            ids.push_back(list.list[0].SubStoreId);
        }
    } else {
        return 0;
    }

    if (subStores.setLastSnapTimeForSubStores(ids, kelVaneId, static_cast<int>(snapTime), jobId, tran,
                                              logSeq.c_str()) != 0) {
        failed(subStores);
        ev.Error(kTag,
                 "Failed to set the snapTime for the substores during jobId[%lld] snapTime[%lld] due to error[%d, %s]",
                 jobId, snapTime, m_errorCode, m_errorString);
        return -1;
    }
    return 0;
}
