// Corruption of deduplication stores and sub-stores: the events that report
// it, the seal that closes a corrupted store and starts a new one, and the
// corrupted sub-stores of a job or a copy.
#include "facades/ZQMMDBIdxSIDBStoreInfo.h"

#include "Db/Proc/ArchCopyStartNewSIDBStore.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"
#include "services/EvTask.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"
#include "xml/CNMessageBase.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

// Task option of a job that lists the sub-stores to reconstruct.
constexpr int kOptionSubStoresToReconstruct = 34449693;

} // namespace

// ---------------------------------------------------------------- sealing

int ZQMMDBIdxSIDBStoreInfo::callSeal(int copyId, int storeId, const char* storeName, const char* tag, DBtran* tran,
                                     SealAnswer& answer)
{
    // Runs the seal procedure for the copy and store inside the caller's transaction; its one
    // output row names both the sealed store and the new store started in its place.
    ArchCopyStartNewSIDBStore st(tran);
    st.setValues(copyId, 1, storeId);
    const int rc = getOneRow(&st, false, -1, 0);
    // Any nonzero code from the one-row fetch is a failure, and the answer is then left untouched.
    // The log line names the store only when the caller passed its name.
    if (rc != 0) {
        const char* dbText = st.getErrorStr(rc);
        if (storeName != nullptr)
            m_debug.Error(
                tag, ":%s:%d: Unable to Seal current corrupted store [%d, %s] for copy [%d], due to DB error [%s].",
                ZQ_FILE, __LINE__, storeId, storeName, copyId, dbText);
        else
            m_debug.Error(tag,
                          ":%s:%d: Unable to Seal current corrupted store [%d] for copy [%d], due to DB error [%s].",
                          ZQ_FILE, __LINE__, storeId, copyId, dbText);
        // 289 with the database's diagnostic (the flag clear, but for a busy
        // database or one that could not be opened).
        zqSetCode(*this, MM_ERR_SEAL, false, dbText);
        return -1;
    }
    // Copies the procedure's outputs out of the statement's row, the names into owned strings, so
    // the answer no longer depends on st once this returns.
    const ArchCopyStartNewSIDBStore_t& row = *st.getDataPtr();
    answer.copyId = row.o_copyId;
    answer.storeId = row.o_SIDBStoreId;
    answer.storeName = row.o_SIDBStoreName;
    answer.newStoreId = row.o_newSIDBStoreId;
    answer.newStoreName = row.o_newSIDBStoreName;
    answer.recopyPartialAF = row.o_recopyPartialAF;
    return 0;
}

// Logs the outcome of a committed seal. A store or copy id below 1 in the answer means the
// procedure sealed nothing, and the answer's copy id is then logged as the error code. storeUpdate
// chooses whether the passed store name appears in that line and, on the recopy path, whether the
// service tag is used instead of the trace tag.
void ZQMMDBIdxSIDBStoreInfo::reportSeal(const SealAnswer& a, int copyId, int storeId, const char* storeName,
                                        bool storeUpdate)
{
    if (a.storeId < 1 || a.copyId < 1) {
        if (storeUpdate)
            m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "UNABLE TO SEAL STORE [%d, %s] FOR COPY [%d] DUE TO ERRCODE [%d].", storeId, storeName,
                            copyId, a.copyId);
        else
            m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "UNABLE TO SEAL STORE [%d] FOR COPY [%d] DUE TO ERRCODE [%d].", storeId, copyId, a.copyId);
        return;
    }
    // The sealed store's name is streamed first and becomes the argument of whichever info event
    // follows.
    m_debug << a.storeName.c_str() << MM_TEXT_SIDB_SEALED;
    // A nonzero recopy output selects the recopy event, which is raised after partial archive
    // files were set for recopy; otherwise the plain sealed event is raised.
    if (a.recopyPartialAF != 0) {
        m_debug.InfoEvent(MM_EV_SIDB_SEALED_RECOPY, 0, 0);
        m_debug.DebugMM(1, 0, storeUpdate ? MM_SIDB_SERVICE_TAG : MM_SIDB_TRACE_TAG, -1, -1,
                        "SEALED SIDB STORE [%d][%s] AND STARTED NEW SIDB STORE [%d][%s] FOR COPY [%d] AFTER PARTIAL "
                        "ARCHIVE FILES HAVE BEEN SET FOR RECOPY",
                        a.storeId, a.storeName.c_str(), a.newStoreId, a.newStoreName.c_str(), a.copyId);
    } else {
        m_debug.InfoEvent(MM_EV_SIDB_SEALED, 0, 0);
        m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "SEALED SIDB STORE [%d][%s] AND STARTED NEW SIDB STORE [%d][%s] FOR COPY [%d]", a.storeId,
                        a.storeName.c_str(), a.newStoreId, a.newStoreName.c_str(), a.copyId);
    }
}

// Seals the copy's corrupted store and starts its replacement, returning 0 or -1. The steps run in
// the order start, seal, commit, report, so an event is raised only after the commit succeeds and
// never for a seal that was rolled back.
int ZQMMDBIdxSIDBStoreInfo::sealAndCreateNewStore(int copyId, int storeId)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::sealAndCreateNewStore";
    // The seal writes several rows: one unit of its own (inside a
    // transaction open on the thread, a savepoint), so that a failure
    // part-way leaves the store as it was. A failure rolls it back as it goes.
    ZqUnit unit(nullptr);
    if (unit.start(*this, [&] {
            m_debug.Error(kTag, ":%s:%d: Failed to start a transaction to seal store [%d] for copy [%d]", ZQ_FILE,
                          __LINE__, storeId, copyId);
        }) != 0)
        return -1;
    SealAnswer answer;
    // No store name is passed, so a failure line shows only ids; callSeal has already set the
    // facade's code before this returns.
    if (callSeal(copyId, storeId, nullptr, kTag, unit.get(), answer) != 0)
        return -1;
    if (unit.commit(*this, [&] {
            m_debug.Error(kTag, ":%s:%d: Failed to commit the seal of store [%d] for copy [%d]", ZQ_FILE, __LINE__,
                          storeId, copyId);
        }) != 0)
        return -1;
    reportSeal(answer, copyId, storeId, nullptr, false);
    return 0;
}

// ---------------------------------------------------------------- corruption events

namespace {

// The three names of a corruption event: the host client, the copy's
// storage policy. false (with the error line) when one cannot be read.
bool readEventNames(MMDebug& debug, const char* tag, int clientId, int storagePolicyId, APP_Client_t& client,
                    ArchGroup_t& policy)
{
    // Both reads use one MMMiscDB. The client must be read before the policy is read, and each
    // failure logs that table's error code.
    MMMiscDB misc(debug);
    if (misc.getClientInfo(clientId, client, nullptr) != 0) {
        debug.Error(tag, ":%s:%d: Failed to get the client info for client id [%d]due to error [%d]", ZQ_FILE, __LINE__,
                    clientId, misc.getErrorCode());
        return false;
    }
    if (misc.getSPInfo(storagePolicyId, policy, nullptr) != 0) {
        debug.Error(tag, ":%s:%d: Failed to get SP info for SPId [%d], due to error [%d].", ZQ_FILE, __LINE__,
                    storagePolicyId, misc.getErrorCode());
        return false;
    }
    return true;
}

} // namespace

// Raises the critical corruption event for a store with the host client, storage policy and copy
// names and one advice code. When the names cannot be read, only the error line from
// readEventNames is logged and no event is raised.
void ZQMMDBIdxSIDBStoreInfo::logEventForCorruptedSIDB(const IdxSIDBStore_t& store, const ArchGroupCopy_t& copy)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::logEventForCorruptedSIDB";
    APP_Client_t client;
    ArchGroup_t policy;
    if (!readEventNames(m_debug, kTag, store.ClientId, copy.archGroupId, client, policy))
        return;
    // The no-seal-advice flag wins over the reconstruct flag. With both set the advice is
    // reconstruct only; with neither set it is seal.
    const int advice = (copy.dedupeFlags & MM_COPY_DEDUP_NO_SEAL_ADVICE) != 0 ? MM_EV_ADVICE_RECONSTRUCT_ONLY
        : (copy.dedupeFlags & MM_COPY_DEDUP_RECONSTRUCT) != 0                 ? MM_EV_ADVICE_RECONSTRUCT
                                                                              : MM_EV_ADVICE_SEAL;
    // The four values are streamed in this order to become the event's arguments.
    m_debug << client.name << policy.name << copy.name << advice;
    m_debug.CriticalEvent(MM_EV_SIDB_CORRUPTED, 0, 0);
}

// Works like the store event, but when neither dedupe flag is set the corruption percent is
// weighed against the limit. At or below the limit, the below-limit event is raised with only the
// three names and no advice; above it, seal advice goes with the general event. For example,
// percent 10 and limit 10 give the below-limit event, and percent 11 gives seal advice.
void ZQMMDBIdxSIDBStoreInfo::logEventForCorruptedSubStore(const IdxSIDBSubStore_t& subStore,
                                                          const ArchGroupCopy_t& copy, int percent, int limit)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::logEventForCorruptedSubStore";
    APP_Client_t client;
    ArchGroup_t policy;
    if (!readEventNames(m_debug, kTag, subStore.ClientId, copy.archGroupId, client, policy))
        return;
    m_debug << client.name << policy.name << copy.name;
    if ((copy.dedupeFlags & MM_COPY_DEDUP_NO_SEAL_ADVICE) != 0) {
        m_debug << MM_EV_ADVICE_RECONSTRUCT_ONLY;
    } else if ((copy.dedupeFlags & MM_COPY_DEDUP_RECONSTRUCT) != 0) {
        m_debug << MM_EV_ADVICE_RECONSTRUCT;
    } else if (percent <= limit) {
        m_debug.CriticalEvent(MM_EV_SUBSTORE_CORRUPTED_BELOW_LIMIT, 0, 0);
        // Returns here so that the general corruption event is not raised as well.
        return;
    } else {
        m_debug << MM_EV_ADVICE_SEAL;
    }
    m_debug.CriticalEvent(MM_EV_SIDB_CORRUPTED, 0, 0);
}

// ---------------------------------------------------------------- corrupted sub-stores

int ZQMMDBIdxSIDBStoreInfo::getCorruptedSubStoreListFromTM(long long jobId, std::list<std::int32_t>& ids)
{
    // Appends to ids the sub-store ids that the job's task option names, one id per option text,
    // and returns 0. An option with no texts appends nothing and still returns 0. On a failure,
    // ids keeps what earlier texts appended.
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getCorruptedSubStoreListFromTM";
    EvAdmTask task(jobId, 0, nullptr);
    XMLDecoder decoder;
    decoder.initialize();
    // What cannot be read fails with a code and a text: 259 (the
    // database-error flag set) for the option read, 262 for a list the option
    // does not hold as one sub-store id per text.
    const auto unreadable = [&](const char* what) {
        char detail[160];
        std::snprintf(detail, sizeof detail, "the sub-stores to reconstruct of job [%lld] %s", jobId, what);
        zqSetCode(*this, MM_ERR_NO_ROW, false, detail);
        return -1;
    };
    std::list<std::string> texts;
    const int rc = task.getOptionString(kOptionSubStoresToReconstruct, texts, nullptr);
    if (rc != 0) {
        m_debug.DebugJob(kTag, jobId, "Error getting SubStore list from Task Manager.");
        // The read's code and the database's own diagnostic, as every read
        // of the facade gives them.
        char detail[MMS2_ERROR_TEXT_SIZE];
        std::snprintf(detail, sizeof detail, "the task options of job [%lld] could not be read (database error %d): %s",
                      jobId, rc, task.getLastErrorText());
        zqSetCode(*this, MM_ERR_DATABASE, true, detail);
        return -1;
    }
    for (const std::string& text : texts) {
        TMMsg::DedupDBSyncOption option;
        // Each option text is decoded on its own with the one decoder initialized above.
        if (decoder.unSerialize(option, text, nullptr) != 0) {
            m_debug.DebugJob(kTag, jobId, "Error unSerializing XML substore list received from Task Manager.");
            return unreadable("are not a sub-store list");
        }
        const std::list<std::int32_t> values = option.getlistint(
            TMMsg::DedupDBSyncOption::kSubStoreIndex, TMMsg::DedupDBSyncOption::kSubStoreId,
            TMMsg::DedupDBSyncOption::kClassNumber, TMMsg::DedupDBSyncOption::kSubStoreFieldNumber, false);
        // Exactly one value per text is required: a text with no id or with two ids fails the
        // whole list.
        if (values.size() != 1) {
            m_debug.DebugJob(kTag, jobId, "Invalid parameter returned by Task Manager API.");
            return unreadable("do not give one sub-store per option");
        }
        const std::int32_t subStoreId = values.front();
        // An id of 0 or below fails the list rather than being skipped.
        if (subStoreId <= 0) {
            m_debug.DebugJob(kTag, jobId, "Invalid substore id [%d] returned Task Manager API.", subStoreId);
            return unreadable("name a sub-store id below 1");
        }
        ids.push_back(subStoreId);
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1, "Corrupted substore ID [%d] will be reconstructed.",
                        subStoreId);
    }
    return 0;
}

// Turns the job's corrupted sub-store ids into full sub-store rows, one row per id in the order of
// ids, so duplicate ids give duplicate rows. Each row is read without a transaction.
int ZQMMDBIdxSIDBStoreInfo::getCorruptedSubStoreList(long long jobId, IdxSIDBSubStore_t*& list, int& count, DBtran*)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getCorruptedSubStoreList";
    const unsigned long long job = static_cast<unsigned long long>(jobId);
    std::list<std::int32_t> ids;
    if (getCorruptedSubStoreListFromTM(jobId, ids) != 0) {
        m_debug.Error(kTag, "Error occurred while retreiving corrupted substore list for jobId[%llu]", job);
        return -1;
    }
    // With no ids this allocates an empty array, which is not null, so the call returns 0 with
    // count 0 and a list that the caller still releases.
    IdxSIDBSubStore_t* rows = new (std::nothrow) IdxSIDBSubStore_t[ids.size()];
    if (rows == nullptr) {
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for substore table type list jobId[%llu]", ZQ_FILE,
                      __LINE__, job);
        return zqNoMemory(*this, m_debug);
    }
    // Handed over at once, in the form the table layer's lists take, so that
    // IDXSIDBSubStoreDB::DeleteList releases it whatever follows.
    list = rows;
    count = static_cast<int>(ids.size());
    IDXSIDBSubStoreDB subStores(m_debug);
    int i = 0;
    for (std::int32_t id : ids) {
        // i is advanced in the call, so rows[0] goes with the first id. The domain passed is the
        // local deployment for every row.
        if (subStores.getInfo(0, id, MM_SIDB_LOCAL_DEPLOYMENT, rows[i++], nullptr) != 0) {
            zqPassError(*this, subStores);
            m_debug.Error(kTag, ":%s:%d: Failed to retrive substore info for substore[%d] jobId[%llu]", ZQ_FILE,
                          __LINE__, id, job);
            // On failure, list and count already cover every row, whether read or not, so the
            // caller releases them.
            return -1;
        }
    }
    return 0;
}

// Finds the copy's active store, then that store's corrupted sub-stores, both in the caller's
// transaction. store is reset first, so it holds defaults if the first read fails. Either failure
// copies the failing table's code and text to the facade.
int ZQMMDBIdxSIDBStoreInfo::getCorruptedSubStoresForCopy(int copyId, IdxSIDBStore_t& store, IdxSIDBSubStore_t*& list,
                                                         int& count, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getCorruptedSubStoresForCopy";
    const auto failed = [&](const MMS2BaseError& table) {
        zqSetCode(*this, table.getErrorCode(), false, table.m_errorString);
        zqMarkCodeCause(*this);
        m_debug.Error(kTag, ":%s:%d: Failed to retrive substore info for copyId[%d] error[%d, %s]", ZQ_FILE, __LINE__,
                      copyId, m_errorCode, m_errorString);
        return -1;
    };
    store = IdxSIDBStore_t();
    IDXSIDBStoreDB stores(m_debug);
    if (stores.getActiveSIDBStoreInfoForCopy(copyId, store, tran) != 0)
        return failed(stores);
    IDXSIDBSubStoreDB subStores(m_debug);
    if (subStores.getCorruptedSubStoreForStore(store.SIDBStoreId, list, count, tran) != 0)
        return failed(subStores);
    return 0;
}

// Fetches the task row with the given id into task. A failure in the where clause skips the fetch
// and is reported with that same rc.
int ZQMMDBIdxSIDBStoreInfo::lookupArchTask(int taskId, ArchTask_t& task)
{
    ArchTask st(nullptr);
    int rc = st.setWhere("id = %d", taskId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        m_debug.Error("ZQMMDBIdxSIDBStoreInfo::lookupArchTask", "ZQMMDBIdxSIDBStoreInfo::lookupArchTask: %s",
                      st.getErrorStr(rc));
        // The last argument tells zqFetchFailed whether the failure was anything other than no row
        // found.
        return zqFetchFailed(*this, st, rc, MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
    }
    task = *st.getDataPtr();
    return 0;
}
