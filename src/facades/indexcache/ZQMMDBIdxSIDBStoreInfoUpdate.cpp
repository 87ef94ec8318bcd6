// Store and sub-store updates: the fields a valid-flag word selects, the
// corruption of a store with its seal, maintenance on a last access time
// mismatch, the sub-store's status rule, memory-database flag, volume GUID
// and usage figures, and the seal criterion of a list of sub-stores.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "db/DBtable.h"
#include "db/ZqDbFailure.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMMiscDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"
#include "tables/indexcache/IDXSIDBUsageHistoryDB.h"

#include <cstdio>
#include <ctime>
#include <map>

namespace {

// Configuration parameter read in the reconstruction-corrupt status rule. A value above 1 lets a
// previous database backup be promoted to the sub-store's snapshot.
constexpr const char* kRetainDDBBackups = "MMCONFIG_RETAIN_NO_OF_DDB_BACKUPS";
// Status 2 writes, besides the status, the last snapshot time, the snapshot
// job, path and central server GUID that the status rule sets.
constexpr int kReconCorruptFlags = 0x1d00000;

// Used only to render the memory-database bit in trace text.
const char* setOrUnset(int flags) { return (flags & MM_SIDB_FLAG_MEMORY_DB) != 0 ? "Set" : "UnSet"; }

} // namespace

// ================================================================ updateSIDBStore

struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::StoreUpdate {
    // Carries one store update through read, apply, write and maintenance. `validFlags` can grow
    // during apply: a version above 2 adds `MM_SIDB_STORE_FLAGS`. `oldStatus` keeps the status
    // read before apply overwrites it. `answer` is filled by `callSeal` and read by `reportSeal`.
    explicit StoreUpdate(const MMUpdateSIDBStoreInfoReq& r) : rec(r.storeInfo), validFlags(r.validFlags) { }
    static constexpr const char* kTag = "ZQMMDBIdxSIDBStoreInfo::updateSIDBStore";
    MMIdxSIDBStoreInfo rec;
    int validFlags;
    IdxSIDBStore_t store;
    MMTableList<IdxSIDBSubStore_t> subStores;
    IdxSIDBSubStore_t* single = nullptr; // the only sub-store of a one-partition store
    int oldStatus = 0;
    bool accessTimeMismatch = false;
    ArchGroupCopy_t copy;
    bool newlyCorrupted = false;
    bool seal = false;
    SealAnswer answer;
};

// The steps run in a fixed order: every read, then the in-memory changes, then one write unit,
// then maintenance. Read and write failures return -1. Apply cannot fail, and the maintenance
// outcome never changes the 0 returned.
int ZQMMDBIdxSIDBStoreInfo::updateSIDBStore(const MMUpdateSIDBStoreInfoReq& req, MMUpdateSIDBStoreInfoResp&)
{
    StoreUpdate u(req);
    if (storeUpdateRead(u) != 0)
        return -1;
    storeUpdateApply(u);
    if (storeUpdateWrite(u) != 0)
        return -1;
    storeUpdateMaintenance(u);
    return 0;
}

// The arguments, the store row, its sub-stores and the copy: everything the
// update needs is read before anything is written.
int ZQMMDBIdxSIDBStoreInfo::storeUpdateRead(StoreUpdate& u)
{
    const int storeId = u.rec.SIDBStoreId;
    const int kelVaneId = u.rec.kelVaneId;
    // Zero validFlags, store id or KelVane id are rejected. Only zero is tested, so negative ids
    // pass this check.
    if (u.validFlags == 0 || storeId == 0 || kelVaneId == 0) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        m_debug.Error(u.kTag,
                      ":%s:%d: Invalid argument -- validFlags [%d],  StoreId [%d], and KelVaneid [%d] - set error as "
                      "[%d], string: [%s]",
                      ZQ_FILE, __LINE__, u.validFlags, storeId, kelVaneId, m_errorCode, m_errorString);
        return -1;
    }
    IDXSIDBStoreDB stores(m_debug);
    if (stores.getInfoByStoreIdAndKelVaneId(storeId, kelVaneId, u.store, nullptr) != 0)
        return zqTableFailed(*this, m_debug, stores, u.kTag,
                             ":%s:%d: Failed to Get SIDB Info  for StoreId [%d] and KelVaneid [%d] due to error %d, "
                             "string: %s",
                             ZQ_FILE, __LINE__, storeId, kelVaneId);
    IDXSIDBSubStoreDB subStores(m_debug);
    if (subStores.getListBySIDBStoreId(storeId, kelVaneId, u.subStores.list, u.subStores.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, subStores, u.kTag,
                             ":%s:%d: Failed to Get SubStore Info List  for StoreId [%d] and KelVaneid [%d] due to "
                             "error %d, string: %s",
                             ZQ_FILE, __LINE__, storeId, kelVaneId);
    // Only a store with exactly one sub-store gets `single`. Apply then mirrors some store fields
    // onto that sub-store. With zero or two or more sub-stores, `single` stays null and no
    // sub-store row is written.
    if (u.subStores.count == 1) {
        u.single = u.subStores.list;
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "UPDATING SUBSTORE[%d] INFO FOR STORE[%d] KELVANEID[%d] BELONGING TO SINGLE PARTITION DDB",
                        u.single->SubStoreId, storeId, kelVaneId);
    }
    // Kept before apply, so the corruption rule can tell a new corruption from one that was
    // already recorded.
    u.oldStatus = u.store.Status;
    MMMiscDB misc(m_debug);
    // The copy is read by the request's copyId, not from the store row. A failure here stops the
    // update before anything is written.
    if (misc.getSPCopyInfo(u.rec.copyId, u.copy, nullptr) != 0)
        return zqTableFailed(*this, m_debug, misc, u.kTag,
                             ":%s:%d: Failed to get Copy info for Copy [%d], due to error [%d:%s].", ZQ_FILE, __LINE__,
                             u.rec.copyId);
    return 0;
}

// Changes only the in-memory rows; nothing is written here. Each set bit copies one request field.
// Of these, only first backup time, flags, sizes, status, last access time and version are
// mirrored onto `single`.
void ZQMMDBIdxSIDBStoreInfo::storeUpdateApply(StoreUpdate& u)
{
    IdxSIDBStore_t& s = u.store;
    IdxSIDBSubStore_t* sub = u.single;
    const MMIdxSIDBStoreInfo& r = u.rec;
    const int id = s.SIDBStoreId;
    const char* name = s.SIDBStoreName;
    const auto trace = [this](int level, const char* fmt, auto... args) {
        m_debug.DebugMM(level, 0, MM_SIDB_TRACE_TAG, -1, -1, fmt, args...);
    };
    const int flags = u.validFlags;
    // The request's name goes to the alias column. `SIDBStoreName`, and so `name` in the traces,
    // keeps the stored value.
    if (flags & MM_SIDB_STORE_NAME)
        zqstrcpy(s.SIDBStoreAliasName, r.SIDBStoreName);
    if (flags & MM_SIDB_STORE_KELVANE)
        s.KelVaneId = r.kelVaneId;
    if (flags & MM_SIDB_STORE_IDXCACHE)
        s.IdxCacheId = r.idxCacheId;
    if (flags & MM_SIDB_STORE_ACCESSPATH)
        s.IdxAccessPathId = r.idxAccessPathId;
    if (flags & MM_SIDB_STORE_CLIENT) {
        trace(1, "CLIENTID OF STORE [%d, %s] BEING UPDATED FROM [%d] TO [%d]", id, name, s.ClientId, r.hostClientId);
        s.ClientId = r.hostClientId;
    }
    if (flags & MM_SIDB_STORE_FIRSTBACKUPTIME) {
        trace(1, "FIRSTBACKUPTIME OF STORE [%d, %s] BEING UPDATED FROM [%lld] TO [%d]", id, name, s.FirstBackupTime,
              r.firstBackupTime);
        s.FirstBackupTime = r.firstBackupTime;
        if (sub != nullptr)
            sub->FirstBackupTime = r.firstBackupTime;
    }
    if (flags & MM_SIDB_STORE_MINOBJSIZE) {
        trace(1, "MINOBJSIZEKB OF STORE [%d, %s] BEING UPDATED FROM [%lld] TO [%lld]", id, name, s.MinObjSizeKB,
              static_cast<long long>(r.minObjSizeKB));
        s.MinObjSizeKB = r.minObjSizeKB;
    }
    if (flags & MM_SIDB_STORE_OLDESTELIGIBLETIME) {
        trace(1, "OLDESTELIGARCHIVETIME OF STORE [%d, %s] BEING UPDATED FROM [%lld] TO [%d]", id, name,
              s.oldestEligibleObjArchiveTime, r.oldestEligibleObjArchiveTime);
        s.oldestEligibleObjArchiveTime = r.oldestEligibleObjArchiveTime;
    }
    if (flags & MM_SIDB_STORE_SIGNATURETYPE) {
        trace(1, "SIGNATURETYPE OF STORE [%d, %s] BEING UPDATED FROM [%d] TO [%d]", id, name, s.SignatureType,
              r.signatureType);
        s.SignatureType = r.signatureType;
    }
    if (flags & MM_SIDB_STORE_FLAGS) {
        trace(1, "FLAGS OF STORE [%d, %s] BEING UPDATED FROM [%d] TO [%d]", id, name, s.flags, r.flags);
        s.flags = r.flags;
        if (sub != nullptr)
            sub->Flags = r.flags;
        // The mismatch is taken from the new flags, and only when the flags bit is set. Otherwise
        // maintenance is skipped.
        u.accessTimeMismatch = (s.flags & MM_SIDB_FLAG_LAST_ACCESS_MISMATCH) != 0;
    }
    if (flags & MM_SIDB_STORE_TOTALDATASIZE) {
        trace(3, "TOTALDATASIZE OF STORE [%d, %s] BEING UPDATED FROM [%lld] TO [%lld]", id, name, s.TotalDataSizeBytes,
              static_cast<long long>(r.totalDataSizeBytes));
        s.TotalDataSizeBytes = r.totalDataSizeBytes;
        if (sub != nullptr)
            sub->TotalDataSizeBytes = r.totalDataSizeBytes;
    }
    if (flags & MM_SIDB_STORE_INSTANCEDDATASIZE) {
        trace(3, "INSTANCEDDATASIZE OF STORE [%d, %s] BEING UPDATED FROM [%lld] TO [%lld]", id, name,
              s.InstancedDataSizeBytes, static_cast<long long>(r.instancedDataSizeBytes));
        s.InstancedDataSizeBytes = r.instancedDataSizeBytes;
        if (sub != nullptr)
            sub->InstancedDataSizeBytes = r.instancedDataSizeBytes;
    }
    if (flags & MM_SIDB_STORE_STATUS) {
        trace(1, "STATUS OF STORE [%d, %s] BEING UPDATED FROM [%d] TO [%d]", id, name, s.Status, r.status);
        s.Status = r.status;
        if (sub != nullptr)
            sub->Status = r.status;
    }
    if (flags & MM_SIDB_STORE_LASTACCESSTIME) {
        trace(1, "LASTACCESSTIME OF STORE [%d, %s] BEING UPDATED FROM [%d] TO [%d]", id, name, s.LastAccessTime,
              r.lastAccessTime);
        s.LastAccessTime = r.lastAccessTime;
        if (sub != nullptr)
            sub->LastAccessTime = r.lastAccessTime;
    }
    if (flags & MM_SIDB_STORE_VERSION) {
        trace(1, "VERSION OF STORE [%d, %s] BEING UPDATED FROM [%d] TO [%d]", id, name, s.Version, r.SIDBVersion);
        s.Version = r.SIDBVersion;
        if (sub != nullptr) {
            sub->Version = r.SIDBVersion;
            // A version above 2 marks the lone sub-store as new-version and adds the flags bit.
            // That makes the sub-store write include its flags. For example, version 3 sets both;
            // version 2 sets neither.
            if (r.SIDBVersion > 2) {
                sub->Flags |= MM_SIDB_SUBSTORE_FLAG_NEW_VERSION;
                u.validFlags |= MM_SIDB_STORE_FLAGS;
            }
        }
    }
    // Corruption is acted on only when this request sets the status and the new status is
    // corrupted. Re-reporting a store that was already corrupted only traces.
    if ((u.validFlags & MM_SIDB_STORE_STATUS) && s.Status == MM_SIDB_STATUS_CORRUPTED) {
        if (u.oldStatus == MM_SIDB_STATUS_CORRUPTED) {
            trace(1, "STORE [%d, %s] ALREADY MARKED CORRUPTED - NOT STARTING NEW SIDB STORE FOR COPY [%d] ", id, name,
                  r.copyId);
        } else {
            u.newlyCorrupted = true;
            trace(1, "DeDup Flags of Copy [%d] is [%d] for STORE [%d, %s]", r.copyId, u.copy.dedupeFlags, id, name);
            // The store is sealed when its version is 1 or less, or when the copy lacks the
            // reconstruct bit. Example: version 2 with the reconstruct bit is not sealed. It is
            // still newly corrupted, so the corruption event is logged after the commit.
            u.seal = s.Version <= 1 || (u.copy.dedupeFlags & MM_COPY_DEDUP_RECONSTRUCT) == 0;
            if (u.seal)
                trace(1, "MARKING STORE [%d, %s] CORRUPTED - STARTING NEW SIDB STORE", id, name);
            else
                trace(1,
                      "STORE [%d, %s], Version [%d] MARKED CORRUPTED - Not sealing or reconstructing store, Copy "
                      "[%d], DeDupe Flags [%d].",
                      id, name, s.Version, r.copyId, u.copy.dedupeFlags);
        }
    }
}

// The store row, its one sub-store and the seal in one unit of its own: a store
// newly marked corrupted is written corrupted only together with its seal.
// The events follow the commit.
int ZQMMDBIdxSIDBStoreInfo::storeUpdateWrite(StoreUpdate& u)
{
    const int storeId = u.store.SIDBStoreId;
    const int kelVaneId = u.rec.kelVaneId;
    // A unit of its own (inside a transaction open on the thread, a
    // savepoint); a failure rolls it back as it goes.
    ZqUnit unit(nullptr);
    if (unit.start(*this, [&] {
            m_debug.Error(u.kTag,
                          ":%s:%d: Failed to start a transaction to update SIDB Info for StoreId [%d], KelVaneid [%d]",
                          ZQ_FILE, __LINE__, storeId, kelVaneId);
        }) != 0)
        return -1;
    IDXSIDBStoreDB stores(m_debug);
    // Returning here leaves the unit uncommitted, so neither the store row nor the seal is kept.
    if (stores.updateSIDBStoreRow(u.store, unit.get()) != 0) {
        return zqTableFailed(*this, m_debug, stores, u.kTag,
                             ":%s:%d: Failed to update SIDB Info  for StoreId [%d], KelVaneid [%d] and flags [%d] due "
                             "to error %d, string: %s",
                             ZQ_FILE, __LINE__, storeId, kelVaneId, u.validFlags);
    }
    if (u.single != nullptr) {
        IDXSIDBSubStoreDB subStores(m_debug);
        if (subStores.updateSIDBSubStore(*u.single, u.validFlags, unit.get()) != 0) {
            return zqTableFailed(*this, m_debug, subStores, u.kTag,
                                 ":%s:%d: Failed to update SubStore Info  for StoreId [%d], KelVaneid [%d] and flags "
                                 "[%d] due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, storeId, kelVaneId, u.validFlags);
        }
    }
    // The seal runs inside the same unit. If it fails, the store's corrupted status is not kept
    // either.
    if (u.seal && callSeal(u.rec.copyId, storeId, u.store.SIDBStoreName, u.kTag, unit.get(), u.answer) != 0)
        return -1;
    if (unit.commit(*this, [&] {
            m_debug.Error(u.kTag, ":%s:%d: Failed to commit the update of SIDB Info for StoreId [%d], KelVaneid [%d]",
                          ZQ_FILE, __LINE__, storeId, kelVaneId);
        }) != 0)
        return -1;
    if (u.single != nullptr)
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "UPDATED SUBSTORE[%d] INFO FOR STORE[%d] KELVANEID[%d] VALIDFLAGS[%d] BELONGING TO OLD "
                        "RELEASE MAs",
                        u.single->SubStoreId, storeId, kelVaneId, u.validFlags);
    // Events are raised only after the commit, so a rolled-back update never reports a corruption
    // or a seal.
    if (u.newlyCorrupted)
        logEventForCorruptedSIDB(u.store, u.copy);
    if (u.seal)
        reportSeal(u.answer, u.rec.copyId, storeId, u.store.SIDBStoreName, true);
    return 0;
}

// A last access time mismatch moves the store into maintenance; nothing of
// it changes the update's result.
void ZQMMDBIdxSIDBStoreInfo::storeUpdateMaintenance(StoreUpdate& u)
{
    if (!u.accessTimeMismatch)
        return;
    const int id = u.store.SIDBStoreId;
    const char* name = u.store.SIDBStoreName;
    m_debug.Error(u.kTag, ":%s:%d: Detected last access time mismatch between CS and DDB for store [%d]:[%s].", ZQ_FILE,
                  __LINE__, id, name);
    IDXSIDBStoreDB stores(m_debug);
    bool inMaintenance = false;
    int reason = 0;
    std::string reasonText;
    // The error is passed to the facade, yet `updateSIDBStore` still returns 0. The error holder
    // can therefore carry a code after a successful update.
    if (stores.GetMaintenanceStatus(id, inMaintenance, reason, reasonText, nullptr) != 0) {
        zqPassError(*this, stores);
        m_debug.Error(u.kTag, ":%s:%d: Unable to check if store [%d] is already in maintenance. Error [%d]. Mesg [%s]",
                      ZQ_FILE, __LINE__, id, m_errorCode, m_errorString);
        m_debug.Error(u.kTag, ":%s:%d: Cannot move store [%d] to maintenance.", ZQ_FILE, __LINE__, id);
        return;
    }
    // A store already in maintenance is left alone, so its existing reason is kept.
    if (inMaintenance) {
        m_debug.Error(u.kTag, ":%s:%d: Store [%d]:[%s] is already in maintenance. Skip updating maintenance reason.",
                      ZQ_FILE, __LINE__, id, name);
        return;
    }
    std::list<MMDDBSetMaintenanceStatus_t> changed;
    if (stores.SetMaintenanceStatus(id, true, true, IDX_SIDB_MAINT_REASON_LAST_ACCESS_MISMATCH, nullptr, changed) !=
        0) {
        zqPassError(*this, stores);
        m_debug.Error(u.kTag, ":%s:%d: Failed to move store [%d]:[%s] to maintenance. Error [%d]. Mesg [%s]", ZQ_FILE,
                      __LINE__, id, name, m_errorCode, m_errorString);
        return;
    }
    // `changed` holds the stores whose status this call set. If it is empty, or its first entry
    // lacks the in-maintenance bit, the store was not moved.
    if (changed.empty() || (changed.front().maintenanceStatus & IDX_SIDB_IN_MAINTENANCE) == 0) {
        m_debug.Error(u.kTag, ":%s:%d: Store [%d]:[%s] not eligible for maintenance.", ZQ_FILE, __LINE__, id, name);
        return;
    }
    m_debug.Error(u.kTag, ":%s:%d: Successfully moved store [%d]:[%s] to maintenance.", ZQ_FILE, __LINE__, id, name);
    m_debug.Error(u.kTag, ":%s:%d: Store will be automatically resynced.", ZQ_FILE, __LINE__);
    std::string text;
    // When no description exists for the reason, the event text falls back to "Unknown".
    if (!IDXSIDBStoreDB::GetMaintenanceReasonDesc(IDX_SIDB_MAINT_REASON_LAST_ACCESS_MISMATCH, text))
        text = "Unknown";
    // The count and the text are streamed into `m_debug` right before `MajorEvent`. The event
    // raised there carries them as its arguments.
    m_debug << static_cast<unsigned long long>(changed.size()) << text.c_str();
    m_debug.MajorEvent(MM_EV_SIDB_MAINTENANCE, 0, 0);
}

// ================================================================ updateSIDBSubStore

struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::SubStoreUpdate {
    // Holds the state shared by the sub-store helpers. `memDbChanged` is set by apply and read by
    // write. `validFlags` may gain bits during apply, and write then uses the grown set.
    explicit SubStoreUpdate(const MMUpdateSIDBSubStoreInfoReq& r) : rec(r.subStoreInfo), validFlags(r.validFlags) { }
    static constexpr const char* kTag = "ZQMMDBIdxSIDBStoreInfo::updateSIDBSubStore";
    MMIdxSIDBSubStoreInfo rec;
    int validFlags;
    IdxSIDBSubStore_t row;
    bool memDbChanged = false;
    // The update's unit of its own (inside a transaction open on the
    // thread, a savepoint).
    ZqUnit unit {nullptr};
};

// The steps run in order: arguments checked, unit started, row read, changes applied, rows
// written, usage written, commit or rollback, then volume GUID. Returns 0 only if usage succeeded
// and the commit succeeded.
int ZQMMDBIdxSIDBStoreInfo::updateSIDBSubStore(const MMUpdateSIDBSubStoreInfoReq& req, MMUpdateSIDBSubStoreInfoResp&)
{
    SubStoreUpdate u(req);
    const MMIdxSIDBSubStoreInfo& r = u.rec;
    // Store, KelVane and sub-store ids must all be nonzero, as must validFlags. Negative values
    // pass.
    if (u.validFlags == 0 || r.SIDBStoreId == 0 || r.kelVaneId == 0 || r.subStoreId == 0) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        m_debug.Error(u.kTag,
                      ":%s:%d: Invalid argument -- validFlags [%d],  StoreId [%d], SubStore[%d] and KelVaneid [%d] - "
                      "set error as [%d], string: [%s]",
                      ZQ_FILE, __LINE__, u.validFlags, r.SIDBStoreId, r.subStoreId, r.kelVaneId, m_errorCode,
                      m_errorString);
        return -1;
    }
    // The unit starts before the read, so the row is read inside the same unit that writes it.
    if (u.unit.start(*this, [&] {
            m_debug.Error(u.kTag, ":%s:%d: Failed to start a transaction to update StoreId [%d], SubStoreId [%d]",
                          ZQ_FILE, __LINE__, r.SIDBStoreId, r.subStoreId);
        }) != 0)
        return -1;
    IDXSIDBSubStoreDB subStores(m_debug);
    if (subStores.getInfo(r.SIDBStoreId, r.subStoreId, r.kelVaneId, u.row, u.unit.get()) != 0) {
        return zqTableFailed(*this, m_debug, subStores, u.kTag,
                             ":%s:%d: Failed to Get SIDB Info  for StoreId [%d], SubStoreId[%d] and KelVaneid [%d] due "
                             "to error %d, string: %s",
                             ZQ_FILE, __LINE__, r.SIDBStoreId, r.subStoreId, r.kelVaneId);
    }
    // Both return early on failure, leaving the unit uncommitted, so none of the sub-store's rows
    // are kept.
    if (subStoreUpdateApply(u) != 0 || subStoreUpdateWrite(u) != 0)
        return -1;
    // The volume GUID of the access path is no part of the unit: it is
    // written once the sub-store's rows are, and kept whatever follows.
    int result = subStoreUpdateUsage(u);
    // A usage failure is rolled back explicitly; a commit failure turns the result into -1.
    if (result != 0) {
        u.unit.rollback();
    } else if (u.unit.commit(*this, [&] {
                   m_debug.Error(u.kTag, ":%s:%d: Failed to commit the update of StoreId [%d], SubStoreId [%d]",
                                 ZQ_FILE, __LINE__, r.SIDBStoreId, r.subStoreId);
               }) != 0) {
        result = -1;
    }
    // `result == 0` tells the GUID step whether it may record its own error. On a failed update,
    // the update's error is left in place.
    if (u.validFlags & MM_SIDB_SUBSTORE_VOLUMEGUID)
        subStoreUpdateVolumeGuid(u, result == 0);
    return result;
}

// Returns nonzero only from the reconstruction-corrupt branch, when a needed read fails.
int ZQMMDBIdxSIDBStoreInfo::subStoreUpdateApply(SubStoreUpdate& u)
{
    IdxSIDBSubStore_t& s = u.row;
    MMIdxSIDBSubStoreInfo& r = u.rec;
    const int store = s.SIDBStoreId;
    const int sub = s.SubStoreId;
    const auto trace = [this](int level, const char* fmt, auto... args) {
        m_debug.DebugMM(level, 0, MM_SIDB_TRACE_TAG, -1, -1, fmt, args...);
    };
    if (u.validFlags & MM_SIDB_SUBSTORE_KELVANE)
        s.KelVaneId = r.kelVaneId;
    if (u.validFlags & MM_SIDB_SUBSTORE_IDXCACHE)
        s.IdxCacheId = r.idxCacheId;
    if (u.validFlags & MM_SIDB_SUBSTORE_ACCESSPATH)
        s.IdxAccessPathId = r.idxAccessPathId;
    if (u.validFlags & MM_SIDB_SUBSTORE_GROUPNUMBER)
        s.GroupNumber = r.groupNumber;
    if (u.validFlags & MM_SIDB_SUBSTORE_CLIENT) {
        trace(1, "CLIENT OF STOREID [%d] SUBSTOREID[%d] BEING UPDATED FROM [%d] TO [%d]", store, sub, s.ClientId,
              r.hostClientId);
        s.ClientId = r.hostClientId;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_FIRSTBACKUPTIME) {
        trace(1, "FIRSTBACKUPTIME OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%lld] TO [%d]", store, sub,
              s.FirstBackupTime, r.firstBackupTime);
        s.FirstBackupTime = r.firstBackupTime;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_FLAGS) {
        trace(1, "FLAGS OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%d] TO [%d]", store, sub, s.Flags, r.flags);
        // The XOR isolates a change of the memory-database bit. For example, old flags without the
        // bit and new flags with it set `memDbChanged`. Only then is the store's flag rewritten.
        if (((r.flags ^ s.Flags) & MM_SIDB_FLAG_MEMORY_DB) != 0) {
            trace(1, "MemDB FLAG FOR STORE[%d] SUBSTORE[%d] CHANGED FROM [%s] to [%s].", store, sub,
                  setOrUnset(s.Flags), setOrUnset(r.flags));
            u.memDbChanged = true;
        }
        s.Flags = r.flags;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_TOTALDATASIZE) {
        trace(1, "TOTALDATASIZE OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%lld] TO [%lld]", store, sub,
              s.TotalDataSizeBytes, static_cast<long long>(r.totalDataSizeBytes));
        s.TotalDataSizeBytes = r.totalDataSizeBytes;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_INSTANCEDDATASIZE) {
        trace(1, "INSTANCEDDATASIZE OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%lld] TO [%lld]", store, sub,
              s.InstancedDataSizeBytes, static_cast<long long>(r.instancedDataSizeBytes));
        s.InstancedDataSizeBytes = r.instancedDataSizeBytes;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_STATUS) {
        // `CorruptionTime` is stamped with the current time whenever the status bit is set,
        // whatever the new status is.
        const int now = static_cast<int>(std::time(nullptr));
        trace(1,
              "STATUS OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%d] TO [%d] ReconLevel[%d], MemDbTimeStamp[%d] "
              "CorruptionTIme[%d]",
              store, sub, s.Status, r.status, r.reconLevel, r.memDBTimeStamp, now);
        s.Status = r.status;
        s.ReconstructionLevel = r.reconLevel;
        s.MemDBTimeStamp = r.memDBTimeStamp;
        s.CorruptionTime = now;
        if (r.status == MM_SIDB_STATUS_RECON_CORRUPT) {
            // Corrupted during a reconstruction: the sub-store is corrupted,
            // and its snapshot is the previous database backup, if one is
            // kept, else none.
            // Only a setting or a backup that is not there clears the
            // snapshot: one that cannot be read fails the update (nothing of
            // it kept) rather than lose the previous backup's record.
            u.validFlags |= kReconCorruptFlags;
            s.Status = MM_SIDB_STATUS_CORRUPTED;
            int retain = 1;
            MMConfigsDB configs(m_debug);
            // A missing setting (no row) leaves `retain` at 1, so no previous backup is looked up
            // and the snapshot is cleared.
            if (configs.getConfigParamValue(kRetainDDBBackups, retain, nullptr) != 0 &&
                configs.getDBError() != MM_DB_NO_ROW)
                return zqTableFailed(*this, m_debug, configs, u.kTag,
                                     ":%s:%d: Failed to read %s for StoreId [%d], SubStoreId [%d] due to error %d, "
                                     "string: %s",
                                     ZQ_FILE, __LINE__, kRetainDDBBackups, store, sub);
            IdxSIDBSubStoreBackupInfo_t backup;
            IDXSIDBSubStoreDB subStores(m_debug);
            // -1 stands for no lookup when 1 or fewer backups are kept. For example, retain 3 with
            // a stored previous backup gives 0, and that backup is promoted.
            const int previous = retain > 1 ? subStores.getPreviousDDBBackupInfo(store, sub, backup, u.unit.get()) : -1;
            if (previous != 0 && retain > 1 && subStores.getDBError() != MM_DB_NO_ROW)
                return zqTableFailed(*this, m_debug, subStores, u.kTag,
                                     ":%s:%d: Failed to read the previous DDB backup of StoreId [%d], SubStoreId [%d] "
                                     "due to error %d, string: %s",
                                     ZQ_FILE, __LINE__, store, sub);
            if (previous == 0) {
                s.SnapJobId = backup.SnapJobId;
                zqstrcpy(s.CSGUID, backup.CSGUID);
                zqstrcpy(s.SIDBSnapPath, backup.SIDBSnapPath);
                // Written to the request copy, not the row. The last-snapshot-time step below
                // copies `r.lastSnapTime` into the row when that bit is set.
                r.lastSnapTime = backup.SnapTime;
                trace(1, "DDB REPORTED CORRUPT ON RECON STORE[%d] SUBSTORE[%d] FOUND AND PROMOTING PREV DDB JOB[%d]",
                      store, sub, backup.SnapJobId);
            } else {
                s.SnapJobId = 0;
                r.lastSnapTime = 0;
                s.CSGUID[0] = '\0';
                s.SIDBSnapPath[0] = '\0';
                trace(1,
                      "DDB REPORTED CORRUPT ON RECON STORE [%d] SUBSTORE[%d] RESETTING SNAP JOB INFO "
                      "(JOBID/SNAPTIME/SNAPPATH/CSGUID)",
                      store, sub);
            }
        }
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_LASTACCESSTIME) {
        trace(3, "LASTACCESSTIME OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%d] TO [%d]", store, sub,
              s.LastAccessTime, r.lastAccessTime);
        s.LastAccessTime = r.lastAccessTime;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_VERSION) {
        trace(3, "VERSION OF STORE [%d] SUBSTORE [%d] BEING UPDATED FROM [%d] TO [%d]", store, sub, s.Version,
              r.version);
        // The flags step has already run, so the new-version bit is ORed onto the request's flags.
        // Adding the flags bit makes the write include them. For example, version 3 sets the bit;
        // version 2 does not.
        if (r.version > 2) {
            u.validFlags |= MM_SIDB_SUBSTORE_FLAGS;
            s.Flags |= MM_SIDB_SUBSTORE_FLAG_NEW_VERSION;
        }
        s.Version = r.version;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_LASTSNAPTIME) {
        trace(3, "LASTSNAPTIME OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%d] TO [%d]", store, sub, s.LastSnapTime,
              r.lastSnapTime);
        s.LastSnapTime = r.lastSnapTime;
    }
    if (u.validFlags & MM_SIDB_SUBSTORE_PAGESIZE) {
        trace(1, "PAGESIZE OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%d] TO [%d]", store, sub, s.PageSize,
              r.pageSize);
        s.PageSize = r.pageSize;
    }
    return 0;
}

// The sub-store row, and the store's memory-database flag when the sub-store's
// changed, in the update's unit.
int ZQMMDBIdxSIDBStoreInfo::subStoreUpdateWrite(SubStoreUpdate& u)
{
    // Both rows are written in the update's unit, so the sub-store and the store's memory-database
    // flag are committed or dropped together.
    const IdxSIDBSubStore_t& s = u.row;
    IDXSIDBSubStoreDB subStores(m_debug);
    if (subStores.updateSIDBSubStore(s, u.validFlags, u.unit.get()) != 0)
        return zqTableFailed(
            *this, m_debug, subStores, u.kTag,
            ":%s:%d: Failed to update SIDB SubStore Info  for StoreId [%d], SubStoreId [%d], KelVaneid "
            "[%d] and flags [%d] due to error %d, string: %s",
            ZQ_FILE, __LINE__, s.SIDBStoreId, s.SubStoreId, s.KelVaneId, u.validFlags);
    if (!u.memDbChanged)
        return 0;
    IDXSIDBStoreDB stores(m_debug);
    IdxSIDBStore_t store;
    if (stores.getInfo(s.SIDBStoreId, store, u.unit.get()) != 0)
        return zqTableFailed(*this, m_debug, stores, u.kTag,
                             ":%s:%d: Failed to Fetch SIDBStore Info  for StoreId [%d]  due to error %d, string: %s",
                             ZQ_FILE, __LINE__, s.SIDBStoreId);
    // Only the memory-database bit is mirrored from the sub-store; the store's other flags keep
    // their stored values.
    if (s.Flags & MM_SIDB_FLAG_MEMORY_DB)
        store.flags |= MM_SIDB_FLAG_MEMORY_DB;
    else
        store.flags &= ~MM_SIDB_FLAG_MEMORY_DB;
    if (stores.updateSIDBStoreRow(store, u.unit.get()) != 0)
        return zqTableFailed(*this, m_debug, stores, u.kTag,
                             ":%s:%d: Failed to update SIDB Store Info  for StoreId [%d], KelVaneid [%d] for setting "
                             "memdb flag due to error %d, string: %s",
                             ZQ_FILE, __LINE__, s.SIDBStoreId, store.KelVaneId);
    return 0;
}

// The usage figures that the usage valid flags select, in the update's unit.
int ZQMMDBIdxSIDBStoreInfo::subStoreUpdateUsage(SubStoreUpdate& u)
{
    const MMIdxSIDBSubStoreInfo& r = u.rec;
    const MMIdxSIDBSubStoreUsageInfo& in = r.usageInfo;
    const int flags = in.usageValidFlags;
    const int store = r.SIDBStoreId;
    const int sub = r.subStoreId;
    const auto trace = [this](const char* fmt, auto... args) {
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1, fmt, args...);
    };
    // Only the fields whose usage bit is set are filled in `h`. The whole flag word is passed to
    // the table along with `h`.
    IdxSIDBUsageHistory_t h;
    h.SIDBStoreId = store;
    h.SubStoreId = sub;
    h.KelVaneId = r.kelVaneId;
    if (flags & IDX_USAGE_PRIMARY_ENTRIES) {
        trace("PRIMARYENTRIES OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%lld]", store, sub,
              static_cast<long long>(in.primaryEntries));
        h.PrimaryEntries = in.primaryEntries;
    }
    if (flags & IDX_USAGE_SECONDARY_ENTRIES) {
        trace("SECONDARYENTRIES OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%lld]", store, sub,
              static_cast<long long>(in.secondaryEntries));
        h.SecondaryEntries = in.secondaryEntries;
    }
    if (flags & IDX_USAGE_AVG_QI_TIME) {
        trace("AVGQITIME OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%lld]", store, sub,
              static_cast<long long>(in.avgQITime));
        h.AvgQITime = in.avgQITime;
    }
    if (flags & IDX_USAGE_AVG_QI_SAMPLES) {
        trace("NUMSAMPLES OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%d]", store, sub, in.avgQITimeSampleCount);
        h.AvgQITimeSampleCount = in.avgQITimeSampleCount;
    }
    if (flags & IDX_USAGE_ZERO_REF_COUNT) {
        // The 64-bit count is used when it is positive; otherwise the 32-bit one is used. Example:
        // 0 and 500 give 500, while 7 and 500 give 7.
        h.ZeroRefCount = in.numRowsToPrune > 0 ? in.numRowsToPrune : static_cast<long long>(in.numRowsToPrune32);
        trace("NUMROWTOPRUNE OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%lld]", store, sub, h.ZeroRefCount);
    }
    if (flags & IDX_USAGE_DATA_SIZE_TO_PRUNE) {
        trace("DATASIZETOPRUNE OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%lld]", store, sub,
              static_cast<long long>(in.dataSizeToPrune));
        h.DataSizeToPrune = in.dataSizeToPrune;
    }
    if (flags & IDX_USAGE_CONNECTIONS) {
        trace("NUMCONNECTIONS OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%d]", store, sub, in.numOfConnections);
        h.NumOfConnections = in.numOfConnections;
    }
    if (flags & IDX_USAGE_RESERVE_FIELD1) {
        trace("ReserveField1 OF STORE [%d] SUBSTORE[%d] BEING UPDATED TO [%d]", store, sub, in.reserveField1);
        h.ReserveField1 = in.reserveField1;
    }
    constexpr int kUsageBits = IDX_USAGE_PRIMARY_ENTRIES | IDX_USAGE_SECONDARY_ENTRIES | IDX_USAGE_AVG_QI_TIME |
        IDX_USAGE_AVG_QI_SAMPLES | IDX_USAGE_ZERO_REF_COUNT | IDX_USAGE_DATA_SIZE_TO_PRUNE | IDX_USAGE_CONNECTIONS |
        IDX_USAGE_RESERVE_FIELD1;
    // With no usage bit set, nothing is written and the step succeeds.
    if ((flags & kUsageBits) == 0)
        return 0;
    IDXSIDBUsageHistoryDB history(m_debug);
    if (history.setIdxSIDBUsageHistoryInfo(h, flags, u.unit.get()) != 0)
        return zqTableFailed(
            *this, m_debug, history, u.kTag,
            ":%s:%d: Failed to update SIDB SubStore Info  for StoreId [%d], SubStoreId [%d], KelVaneid "
            "[%d] and flags [%d] due to error %d, string: %s",
            ZQ_FILE, __LINE__, store, sub, r.kelVaneId, flags);
    return 0;
}

// The volume GUID into the sub-store's access path, outside the update's unit.
// A failure is logged and goes on; recordError false leaves the error of the
// failure that ended the update in the error holder.
void ZQMMDBIdxSIDBStoreInfo::subStoreUpdateVolumeGuid(SubStoreUpdate& u, bool recordError)
{
    // Runs after the unit has ended, so a GUID write is kept even when the update failed. The path
    // id is the one held in the row after apply.
    const int pathId = u.row.IdxAccessPathId;
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    if (paths.getInfo(pathId, path, nullptr) != 0) {
        if (recordError)
            zqPassError(*this, paths);
        m_debug.Error(u.kTag, ":%s:%d: Failed to get info for accessPathId[%d] due to error[%d, %s]", ZQ_FILE, __LINE__,
                      pathId, paths.m_errorCode, paths.m_errorString);
        return;
    }
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                    "VOLUME GUID OF STORE [%d] SUBSTORE[%d] BEING UPDATED FROM [%s] TO [%s]", u.row.SIDBStoreId,
                    u.row.SubStoreId, path.volumeGUID, u.rec.volumeGUID);
    // Both buffer sizes are passed, so the copy is bounded by each of them.
    zqstrncpy(path.volumeGUID, u.rec.volumeGUID, sizeof u.rec.volumeGUID, sizeof path.volumeGUID);
    if (paths.updateAccessPathRow(path, nullptr) != 0) {
        if (recordError)
            zqPassError(*this, paths);
        m_debug.Error(u.kTag, ":%s:%d: Failed to update volumeGUID info for accessPathId[%d] due to error[%d, %s]",
                      ZQ_FILE, __LINE__, pathId, paths.m_errorCode, paths.m_errorString);
    }
}

// ================================================================ updateSIDBSubStoreList

namespace {

// The thread's transaction died while the list was written (a read whose
// failure the list passes over ended it): 259 with the reason, the flag set,
// and the line; -1.
int callerTransactionLost(MMS2BaseError& facade, MMDebug& debug, const char* tag, int storeId, int subStoreId)
{
    zqSetCode(facade, MM_ERR_DATABASE, true, "the caller's transaction was rolled back by the database");
    debug.Error(tag,
                ":%s:%d: The caller's transaction was rolled back by the database at StoreId [%d], SubStoreId [%d]; "
                "the sub-stores written in it are not kept",
                ZQ_FILE, __LINE__, storeId, subStoreId);
    return -1;
}

// A store whose corrupted share is weighed against its copy's seal task.
struct CopySealStoreTaskInfo {
    // `percentCorrupted` and `percentCorruptLimit` are taken once, at the store's first corrupted
    // entry in the list. The later seal pass compares those two values.
    int copyId = 0;
    int sealStoreTaskId = 0;
    int storeId = 0;
    int percentCorrupted = 0;
    int percentCorruptLimit = 0;
};

} // namespace

// Applies each entry through `updateSIDBSubStore`. The first failure returns -1, and entries
// already updated are not undone here. Sub-store ids at reconstruction level 1 are appended to
// `reconstruct` when the copy reconstructs. Stores over their corrupt limit are then marked
// corrupted.
int ZQMMDBIdxSIDBStoreInfo::updateSIDBSubStoreList(const MMUpdateSIDBSubStoreListReq& req,
                                                   MMUpdateSIDBSubStoreListResp&, std::list<std::int32_t>& reconstruct)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::updateSIDBSubStoreList";
    // A request that announces entries must carry them (and their flags).
    if (req.numSubStores > 0 && (req.subStoreList == nullptr || req.validFlagsList == nullptr)) {
        char detail[128];
        std::snprintf(detail, sizeof detail, "the request announces %d sub-stores and carries no %s", req.numSubStores,
                      req.subStoreList == nullptr ? "list" : "valid flags");
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
        m_debug.Error(kTag, ":%s:%d: %s", ZQ_FILE, __LINE__, detail);
        return -1;
    }
    IDXSIDBSubStoreDB subStores(m_debug);
    IDXSIDBStoreDB stores(m_debug);
    MMMiscDB misc(m_debug);
    std::map<int, CopySealStoreTaskInfo> candidates;
    ArchGroupCopy_t copy;
    bool copyRead = false;
    bool corruptionSeen = false;
    for (int i = 0; i < req.numSubStores; ++i) {
        const MMIdxSIDBSubStoreInfo& entry = req.subStoreList[i];
        const int validFlags = req.validFlagsList[i];
        // An entry with validFlags below 1 is logged and skipped; it does not fail the list.
        if (validFlags < 1) {
            m_debug.Error(kTag,
                          ":%s:%d: Nothing to update -- validFlags [%d],  StoreId [%d], substoreId[%d] and KelVaneid "
                          "[%d]",
                          ZQ_FILE, __LINE__, validFlags, entry.SIDBStoreId, entry.subStoreId, entry.kelVaneId);
            continue;
        }
        MMUpdateSIDBSubStoreInfoReq one;
        one.subStoreInfo = entry;
        one.validFlags = validFlags;
        MMUpdateSIDBSubStoreInfoResp oneResp;
        if (updateSIDBSubStore(one, oneResp) != 0) {
            m_debug.Error(kTag,
                          ":%s:%d: Failed to update SIDB SubStore Info  for StoreId [%d], SubStoreId [%d], KelVaneid "
                          "[%d] and flags [%d]",
                          ZQ_FILE, __LINE__, entry.SIDBStoreId, entry.subStoreId, entry.kelVaneId, validFlags);
            return -1;
        }
        // Only entries that set the status to corrupted go on to the copy, event and seal
        // bookkeeping.
        if ((validFlags & MM_SIDB_SUBSTORE_STATUS) == 0 || entry.status != MM_SIDB_STATUS_CORRUPTED)
            continue;
        corruptionSeen = true;
        // The copy is read once, for the store of the first corrupted entry, and that same copy is
        // used for every later corrupted entry.
        if (!copyRead) {
            if (misc.getCopyInfoForStore(entry.SIDBStoreId, copy, nullptr) != 0)
                return zqTableFailed(*this, m_debug, misc, kTag,
                                     ":%s:%d: Failed to get Copy info for StoreId [%d], due to error [%d:%s].", ZQ_FILE,
                                     __LINE__, entry.SIDBStoreId);
            copyRead = true;
        }
        int percent = 0;
        int limit = 0;
        const bool reconstructOnly = (copy.dedupeFlags & MM_COPY_DEDUP_RECONSTRUCT) != 0;
        // A copy with the reconstruct bit never yields seal candidates. Otherwise each store
        // becomes a candidate once, with its corrupted percentage and the seal task's limit.
        if (!reconstructOnly && candidates.find(entry.SIDBStoreId) == candidates.end()) {
            CopySealStoreTaskInfo candidate;
            candidate.copyId = copy.id;
            candidate.sealStoreTaskId = copy.sealStoreTaskId;
            candidate.storeId = entry.SIDBStoreId;
            ArchTask_t task;
            if (lookupArchTask(copy.sealStoreTaskId, task) != 0) {
                m_debug.Error(kTag, ":%s:%d: Failed to look up taskInfo for copyId[%d] sealStoreTaskId[%d]", ZQ_FILE,
                              __LINE__, copy.id, copy.sealStoreTaskId);
                return -1;
            }
            if (subStores.getPercentCorruptedSubStoresForStore(entry.SIDBStoreId, percent, nullptr) != 0)
                return zqTableFailed(*this, m_debug, subStores, kTag,
                                     ":%s:%d: Failed to look up percent corrupted info for copyId[%d] SIDBStoreId[%d] "
                                     "error[%d, %s]",
                                     ZQ_FILE, __LINE__, copy.id, entry.SIDBStoreId);
            limit = task.percentCorruptLimit;
            candidate.percentCorrupted = percent;
            candidate.percentCorruptLimit = limit;
            candidates[entry.SIDBStoreId] = candidate;
        }
        // Only with the reconstruct bit is a sub-store at reconstruction level 1 handed back for
        // reconstruction.
        if (reconstructOnly && entry.reconLevel == 1)
            reconstruct.push_back(entry.subStoreId);
        IdxSIDBSubStore_t host;
        host.ClientId = entry.hostClientId;
        // For entries after a store's first, `percent` and `limit` stay 0 in the event.
        logEventForCorruptedSubStore(host, copy, percent, limit);
        // The event's reads may fail and the event be skipped, but a failure
        // that ended the caller's transaction took the entries written so far
        // with it: that is never success.
        if (zqdb::threadUnitDead())
            return callerTransactionLost(*this, m_debug, kTag, entry.SIDBStoreId, entry.subStoreId);
    }
    // A list without a corrupted entry has no candidates, so the seal pass is skipped.
    if (!corruptionSeen)
        return 0;
    for (const auto& [storeId, c] : candidates) {
        // The criterion is strict: a store is marked corrupted only when its percentage exceeds
        // the limit. For example, 40 against 30 is marked, while 30 against 30 is not.
        if (c.percentCorrupted <= c.percentCorruptLimit)
            continue;
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "SIDB Store [%d] for copy[%d] meets the sealing criteria. Seal the store in admin thread.",
                        storeId, c.copyId);
        // Written without a unit, one store at a time. The first failure stops the pass, and the
        // stores already set stay corrupted.
        if (stores.setSIDBStatus(storeId, MM_SIDB_STATUS_CORRUPTED, nullptr) != 0)
            return zqTableFailed(*this, m_debug, stores, kTag,
                                 ":%s:%d: Failed to set status on SIDBStore for copyId[%d] SIDBStoreId[%d] error[%d, "
                                 "%s]",
                                 ZQ_FILE, __LINE__, c.copyId, storeId);
    }
    return 0;
}
