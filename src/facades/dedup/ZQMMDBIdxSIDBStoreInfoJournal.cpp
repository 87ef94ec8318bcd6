// Journal exchange of the deduplication databases of sub-stores: the values
// a service stores ("Set") into a sub-store row and its properties, and the
// values it reads back ("Get"), per sub-store as JSON.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/dedup/MMEntityPropDB.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"
#include "tables/indexcache/IDXSIDBSubStoreDB.h"

#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Applies journal requests for a store's sub-stores. For each entry, the sub-store row is read and
// its JSON text is parsed into values to store and keys to read back. The stored values change the
// row in memory and are written in one update, and the keys are answered from that changed row and
// from entity properties into a JSON reply. updateDDBInfo drives each entry through journalEntry,
// which calls journalApply before journalAnswer, so a request that both sets and gets a value
// reads back what it set. A failing entry stops the call, and entries already answered keep their
// replies in the response.
const char kJournalTag[] = "ZQMMDBIdxSIDBStoreInfo::updateDDBInfo";

// The extended flag that asks for the compaction of the secondary files:
// the sub-store's snapshot information goes and the time is noted.
constexpr std::uint64_t kExtFlagSecFileCompaction = 4;

// The compaction time and the mark-and-sweep run time are kept per sub-store. The mark-and-sweep
// interval and the do-not-reference time are kept per store.
const char kPropCompactionTime[] = "DDBSecFileCompactionTime";
const char kPropMarkSweepRunTime[] = "DDBMSRunTime";
const char kPropMarkSweepInterval[] = "DDBMarkAndSweepOpTime";
const char kPropDoNotRefBefore[] = "DDBDoNotRefBeforeTime";

// Maintenance reasons under which a store still takes a new primary id.
bool primaryIdAllowedInMaintenance(int reason)
{
    // Any other reason rejects a higher primary id while the store is in maintenance. Outside
    // maintenance the reason is not looked at.
    return reason == 0 || reason == 8 || reason == 9 || reason == 10 || reason == 11;
}

} // namespace

// Holds the state of one request entry. The shared table objects and the request entry are
// references that must outlive it. row holds the sub-store as read and then as changed by the Set
// values. set and keys come from the parsed JSON, and reply collects the answers to the keys.
struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::JournalEntry {
    IDXSIDBSubStoreDB& subStores;
    MMEntityPropDB& props;
    int storeId;              // of the request
    const MMSubStoreInfo& in; // the request entry
    IdxSIDBSubStore_t row;
    DDBJournalInfo_t set;
    std::vector<std::string> keys;
    DDBJournalInfo_t reply;

    JournalEntry(IDXSIDBSubStoreDB& s, MMEntityPropDB& p, int store, const MMSubStoreInfo& entry)
        : subStores(s), props(p), storeId(store), in(entry)
    { }
};

// Returns 0 when every entry was answered, otherwise -1 with the error set. Once allocated, the
// response array has at least one zeroed element, and numSubStores equals the request count before
// any entry runs. After a failure at entry i, the entries from i on stay zeroed, and
// freeUpdateDDBInfoResponse can still release the whole array.
int ZQMMDBIdxSIDBStoreInfo::updateDDBInfo(const MMSIDBSubStoreUpdateReq& req, MMSIDBSubStoreUpdateResp& resp)
{
    IDXSIDBSubStoreDB subStores(m_debug);
    MMEntityPropDB props(m_debug);
    resp.SIDBStoreId = req.SIDBStoreId;
    resp.numSubStores = 0;
    resp.subStores = nullptr;
    // Checked before resp.subStores is allocated, so a refused request leaves the response with no
    // array and a count of 0.
    if (req.numSubStores > 0 && req.subStores == nullptr) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        m_debug.Error(kJournalTag, ":%s:%d: Request of StoreId[%d] announces %u sub-stores and carries none", ZQ_FILE,
                      __LINE__, req.SIDBStoreId, req.numSubStores);
        return -1;
    }
    // Every entry zeroed, also for a count of 0.
    resp.subStores = new (std::nothrow) MMSubStoreInfo[req.numSubStores > 0 ? req.numSubStores : 1]();
    if (resp.subStores == nullptr)
        return zqNoMemory(*this, m_debug);
    resp.numSubStores = req.numSubStores;

    for (std::uint32_t i = 0; i < req.numSubStores; ++i) {
        JournalEntry e(subStores, props, req.SIDBStoreId, req.subStores[i]);
        if (journalEntry(e) != 0)
            return -1;
        std::string text;
        // An entry that asked for nothing, or whose JSON was empty or not parsed, gets the empty
        // text rather than null.
        if (!e.keys.empty())
            createDDBJournalInfo(text, e.reply);
        char* owned = zqOwnedText(text.c_str());
        if (owned == nullptr)
            return zqNoMemory(*this, m_debug);
        resp.subStores[i].subStoreId = e.in.subStoreId;
        resp.subStores[i].ddbJournal = owned;
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1, "DDB JOURNAL RESPONSE SubStore[%d] JSON[%s]", e.in.subStoreId,
                        owned);
    }
    return 0;
}

// One entry: the row, the request, the values to store, the values asked for.
int ZQMMDBIdxSIDBStoreInfo::journalEntry(JournalEntry& e)
{
    // Returns -1 only when the row cannot be read or the apply or answer step fails. An empty or
    // unparsable request returns 0 with keys left empty, so the caller answers it with empty text.
    const int subStoreId = e.in.subStoreId;
    // The row is read for the local deployment only. Its store and sub-store ids are the ones
    // journalApply logs and writes.
    if (e.subStores.getInfo(e.storeId, subStoreId, MM_SIDB_LOCAL_DEPLOYMENT, e.row) != 0) {
        zqPassError(*this, e.subStores);
        m_debug.Error(kJournalTag,
                      ":%s:%d: Failed to get SIDB Info for StoreId[%d] SubStore[%d] due to error[%d, %s] dbErr[%d]",
                      ZQ_FILE, __LINE__, e.storeId, subStoreId, m_errorCode, m_errorString, e.subStores.getDBError());
        return -1;
    }
    const char* request = e.in.ddbJournal != nullptr ? e.in.ddbJournal : "";
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1, "DDB JOURNAL REQUEST SubStore[%d] JSON[%s]", subStoreId, request);
    // A request that is not JSON changes nothing and is answered with the
    // empty text (the parse writes its own line): no failure of the call, so
    // the error holder stays as it was.
    if (*request == '\0')
        return 0;
    // The parse fills e.set with the values to store and e.keys with the keys to read back, in
    // request order.
    if (!zqKeepingHolder(*this, [&] { return parseDDBJournalInfo(request, e.set, e.keys); }))
        return 0;
    if (journalApply(e) != 0)
        return -1;
    return journalAnswer(e);
}

// The "Set" values, in their order; the row is written once at the end when
// any of them changed it.
int ZQMMDBIdxSIDBStoreInfo::journalApply(JournalEntry& e)
{
    // A Set value counts as given when it is non-empty or non-zero; MaxAFPerSecFile counts only
    // when it is above 0. So a Set cannot store an empty sequence or a zero. Returns -1 only on a
    // failed database read or write of the sub-store or store. Property writes that fail are
    // logged and the call goes on.
    IdxSIDBSubStore_t& row = e.row;
    const DDBJournalInfo_t& set = e.set;
    const int store = row.SIDBStoreId;
    const int sub = row.SubStoreId;
    bool changed = false;

    if (set.StartSeq[0] != '\0') {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "START LOG SEQUENCE OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%s]", store, sub,
                        set.StartSeq);
        zqstrcpy(row.StartLogSeq, set.StartSeq);
        // SnapLogSeq is seeded from the start sequence only while it is still empty; a later
        // StartSeq leaves it alone.
        if (row.SnapLogSeq[0] == '\0') {
            zqstrcpy(row.SnapLogSeq, set.StartSeq);
            m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "SNAP LOG SEQUENCE OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%s]", store, sub,
                            set.StartSeq);
        }
        changed = true;
    }
    if (set.EndSeq[0] != '\0') {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "LOG SEQUENCE OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%s] TO [%s]", store, sub,
                        row.LogSeq, set.EndSeq);
        zqstrcpy(row.LogSeq, set.EndSeq);
        changed = true;
    }
    if (set.PrimaryId != 0) {
        IDXSIDBStoreDB stores(m_debug);
        bool inMaintenance = false;
        int reason = 0;
        std::string reasonText;
        if (stores.GetMaintenanceStatus(store, inMaintenance, reason, reasonText) != 0) {
            zqPassError(*this, stores);
            m_debug.Error(
                kJournalTag,
                ":%s:%d: Failed to get Maintenance Status for StoreId[%d] SubStore[%d] due to error[%d, %s] dbErr[%d]",
                ZQ_FILE, __LINE__, store, sub, m_errorCode, m_errorString, stores.getDBError());
            return -1;
        }
        // Example: a row at PrimaryId 500 with Status 0 and no maintenance takes 600 but rejects
        // 500 or 400. The same 600 is also rejected when the row's Status is not 0, or when the
        // store is in maintenance for a reason primaryIdAllowedInMaintenance does not list. A
        // rejection is logged and is not a failure.
        const long long wanted = static_cast<long long>(set.PrimaryId);
        const bool accepted =
            row.Status == 0 && row.PrimaryId < wanted && (!inMaintenance || primaryIdAllowedInMaintenance(reason));
        if (accepted) {
            m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "PRIMARY ID OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%llu] TO [%llu]", store, sub,
                            static_cast<unsigned long long>(row.PrimaryId),
                            static_cast<unsigned long long>(set.PrimaryId));
            row.PrimaryId = wanted;
            changed = true;
        } else {
            m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "PRIMARY ID UPDATE REJECTED STORE/SUB [%d, %d] FROM/TO[%llu, %llu] STATUS[%d] MAINT[%d] "
                            "MaintReason[%d]",
                            store, sub, static_cast<unsigned long long>(row.PrimaryId),
                            static_cast<unsigned long long>(set.PrimaryId), row.Status, inMaintenance ? 1 : 0, reason);
        }
    }
    if (set.ZeroRefBatch != 0) {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "ZEROREF BATCH OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%lld] TO [%lld]", store, sub,
                        row.ZeroRefBatch, static_cast<long long>(set.ZeroRefBatch));
        row.ZeroRefBatch = static_cast<long long>(set.ZeroRefBatch);
        changed = true;
    }
    if (set.MaxAFPerSecFile > 0) {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "MAXAFPERSECFILE OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%d] TO [%d]", store, sub,
                        row.MaxNumOfAFsInSecFile, set.MaxAFPerSecFile);
        row.MaxNumOfAFsInSecFile = set.MaxAFPerSecFile;
        changed = true;
    }
    if (set.SetExtFlags != 0) {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "SET EXTFLAGS OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%llu]", store, sub,
                        static_cast<unsigned long long>(set.SetExtFlags));
        row.ExtendedFlags = static_cast<long long>(static_cast<std::uint64_t>(row.ExtendedFlags) | set.SetExtFlags);
        // The compaction bit clears the sub-store's snapshot information at once, before the row
        // itself is written below. A failed write of the compaction time is only logged.
        if ((set.SetExtFlags & kExtFlagSecFileCompaction) != 0) {
            if (e.subStores.resetSIDBSubStoreSnapInfo(store, sub) != 0) {
                zqPassError(*this, e.subStores);
                m_debug.Error(kJournalTag,
                              ":%s:%d: Failed to update SubStore Bkp info for StoreId[%d] SubStore[%d] due to "
                              "error[%d, %s] dbErr[%d]",
                              ZQ_FILE, __LINE__, store, sub, m_errorCode, m_errorString, e.subStores.getDBError());
                return -1;
            }
            if (e.props.setIntValue(sub, MM_ENTITY_SIDB_SUBSTORE, kPropCompactionTime,
                                    static_cast<int>(std::time(nullptr)), nullptr, MM_SIDB_LOCAL_DEPLOYMENT) != 0)
                m_debug.Error(kJournalTag,
                              "Unable to set DDB SecFile Compaction time MMEntityProp storeId/substore [%d, %d] "
                              "err[%d] dbErr[%d]",
                              store, sub, m_errorCode, e.props.getDBError());
        }
        changed = true;
    }
    if (set.UnSetExtFlags != 0) {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "UNSET EXTFLAGS OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%llu]", store, sub,
                        static_cast<unsigned long long>(set.UnSetExtFlags));
        // Unset runs after set, so a bit present in both ends cleared. Example: flags 0x1 with
        // SetExtFlags 0x6 and UnSetExtFlags 0x2 end as 0x5.
        row.ExtendedFlags = static_cast<long long>(static_cast<std::uint64_t>(row.ExtendedFlags) & ~set.UnSetExtFlags);
        changed = true;
    }
    // The mark-and-sweep run time is a sub-store property, not a row column, so it does not set
    // changed. A failed write is only logged.
    if (set.MnSOpRunTime != 0 &&
        e.props.setLongLongValue(sub, MM_ENTITY_SIDB_SUBSTORE, kPropMarkSweepRunTime,
                                 static_cast<long long>(set.MnSOpRunTime), nullptr, MM_SIDB_LOCAL_DEPLOYMENT) != 0)
        m_debug.Error(kJournalTag,
                      "Unable to set DDB MarkNSweep time MMEntityProp storeId/substore [%d, %d] err[%d] dbErr[%d]",
                      store, sub, m_errorCode, e.props.getDBError());

    // The whole changed row is written in one update with IDX_SUBSTORE_JOURNAL; when nothing
    // changed, no write happens.
    if (changed && e.subStores.updateSIDBSubStore(row, IDX_SUBSTORE_JOURNAL) != 0) {
        zqPassError(*this, e.subStores);
        m_debug.Error(kJournalTag,
                      ":%s:%d: Failed to update SubStore for StoreId[%d] SubStore[%d] due to error[%d, %s] dbErr[%d]",
                      ZQ_FILE, __LINE__, store, sub, m_errorCode, m_errorString, e.subStores.getDBError());
        return -1;
    }
    return 0;
}

// The "Get" keys, in their order, into the reply record. An unknown key ends
// the answer; a property that cannot be read leaves its value out.
int ZQMMDBIdxSIDBStoreInfo::journalAnswer(JournalEntry& e)
{
    // Reads from e.row as journalApply left it, so Set values from the same request are already in
    // the answer. Only OldestSnapSeq can fail the entry. A missing property leaves its reply field
    // as it was, and a failed property read is only logged. An unknown key stops the loop with the
    // keys before it answered, and 0 is returned.
    const IdxSIDBSubStore_t& row = e.row;
    DDBJournalInfo_t& reply = e.reply;
    const int store = e.storeId;
    const int sub = e.in.subStoreId;

    // A property read into a fresh row: 0 with the row, 1 when there is
    // none, -1 when the read failed (the error copied, its line written by
    // the caller).
    const auto readProp = [&](int entityId, int entityType, const char* name, MMEntityProp_t& prop) {
        if (e.props.getValue(entityId, entityType, name, prop, nullptr, MM_SIDB_LOCAL_DEPLOYMENT) == 0)
            return 0;
        // Only the no-row code counts as absent; any other failure is copied into the error
        // holder.
        if (e.props.getDBError() == MM_DB_NO_ROW)
            return 1;
        zqPassError(*this, e.props);
        return -1;
    };

    for (const std::string& key : e.keys) {
        const char* k = key.c_str();
        // Keys match without regard to case, so "startseq" is answered like "StartSeq".
        if (strcasecmp(k, "StartSeq") == 0) {
            zqstrcpy(reply.StartSeq, row.StartLogSeq);
        } else if (strcasecmp(k, "EndSeq") == 0) {
            zqstrcpy(reply.EndSeq, row.LogSeq);
        } else if (strcasecmp(k, "ReconSnapSeq") == 0) {
            zqstrcpy(reply.ReconSnapSeq, row.SnapLogSeq);
        } else if (strcasecmp(k, "PrimaryId") == 0) {
            reply.PrimaryId = static_cast<std::uint64_t>(row.PrimaryId);
        } else if (strcasecmp(k, "SetExtFlags") == 0) {
            // The SetExtFlags key is answered with the row's whole ExtendedFlags value, not only
            // the bits this request set.
            reply.SetExtFlags = static_cast<std::uint64_t>(row.ExtendedFlags);
        } else if (strcasecmp(k, "ZeroRefBatch") == 0) {
            reply.ZeroRefBatch = static_cast<std::uint64_t>(row.ZeroRefBatch);
        } else if (strcasecmp(k, "MaxAFPerSecFile") == 0) {
            reply.MaxAFPerSecFile = row.MaxNumOfAFsInSecFile;
        } else if (strcasecmp(k, "OldestSnapSeq") == 0) {
            std::string oldest;
            if (e.subStores.getOldestDDBSnapLog(store, sub, oldest) != 0) {
                zqPassError(*this, e.subStores);
                m_debug.Error(kJournalTag,
                              ":%s:%d: Failed to get oldest SnapLog info for SIDBStoreid [%d] SubStoreId[%d]due to "
                              "error %d, string %s",
                              ZQ_FILE, __LINE__, store, sub, m_errorCode, m_errorString);
                return -1;
            }
            zqstrcpy(reply.OldestSnapSeq, oldest.c_str());
        } else if (strcasecmp(k, "MarkNSweepOpInterval") == 0) {
            MMEntityProp_t prop;
            // The interval and the do-not-reference time are read with the store as the entity;
            // MnSOpRunTime below is read with the sub-store.
            const int rc = readProp(store, MM_ENTITY_SIDB_STORE, kPropMarkSweepInterval, prop);
            if (rc == 0)
                reply.MarkNSweepOpInterval = static_cast<std::uint64_t>(static_cast<long long>(prop.intValue));
            else if (rc < 0)
                m_debug.Error(kJournalTag,
                              ":%s:%d: Failed to get the MarkNSweep Op Window for store[%d] err[%d, %s] dbErr[%d]",
                              ZQ_FILE, __LINE__, store, m_errorCode, m_errorString, e.props.getDBError());
        } else if (strcasecmp(k, "DoNotRefBeforeTime") == 0) {
            MMEntityProp_t prop;
            const int rc = readProp(store, MM_ENTITY_SIDB_STORE, kPropDoNotRefBefore, prop);
            if (rc == 0)
                reply.DoNotRefBeforeTime = prop.intValue;
            else if (rc < 0)
                m_debug.Error(kJournalTag,
                              ":%s:%d: Failed to get the DoNotRefBeforeTime store[%d] err[%d, %s] dbErr[%d]", ZQ_FILE,
                              __LINE__, store, m_errorCode, m_errorString, e.props.getDBError());
        } else if (strcasecmp(k, "MnSOpRunTime") == 0) {
            MMEntityProp_t prop;
            const int rc = readProp(sub, MM_ENTITY_SIDB_SUBSTORE, kPropMarkSweepRunTime, prop);
            if (rc == 0)
                reply.MnSOpRunTime = static_cast<std::uint64_t>(prop.longlongValue);
            else if (rc < 0)
                m_debug.Error(kJournalTag,
                              ":%s:%d: Failed to get the markNSweepRunTime store/substore[%d, %d] err[%d, %s] "
                              "dbErr[%d]",
                              ZQ_FILE, __LINE__, store, sub, m_errorCode, m_errorString, e.props.getDBError());
        } else {
            m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1, "Invalid GET string in JSON request [%s]", k);
            break;
        }
    }
    return 0;
}

void ZQMMDBIdxSIDBStoreInfo::freeUpdateDDBInfoResponse(MMSIDBSubStoreUpdateResp& resp)
{
    // Releases each entry's JSON text with delete[] and nulls it, then the array and the status
    // header. Entries that were never filled hold null text.
    zqReleasePair(resp.numSubStores, resp.subStores, [](MMSubStoreInfo& entry) {
        delete[] entry.ddbJournal;
        entry.ddbJournal = nullptr;
    });
    freeResponseStatus(resp.hdr);
}
