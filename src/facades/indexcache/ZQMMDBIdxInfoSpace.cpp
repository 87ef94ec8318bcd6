// Index cache facade: free space reports, soft state changes of access paths,
// their events, and the free-space and deduplication database offline alerts.
#include "facades/ZQMMDBIdxInfo.h"

#include "Db/Cursor/MMGetArchGroupAndCopyIdForStoreId.h"
#include "event/EvAlertEx.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMMiscDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"
#include "tables/indexcache/IDXSIDBSubStoreDB.h"
#include "xml/CNMessageBase.h"

#include <string>
#include <vector>

namespace {

// Both reasons are stored by spaceTakeOffline, and spaceBackOnline brings back only a row that is
// offline for the matching one: 3 on a cache row, 13 on an access path row.
constexpr int kCacheOfflineForSpace = 3;   // cache offline reason: lack of space
constexpr int kAccessOfflineForSpace = 13; // access path offline reason: lack of space

// The two space events serve caches and access paths alike; the path events below are picked by
// whether the cache is of type 1 or not.
constexpr int kEventOfflineForSpace = 0x200000da;  // critical: taken offline for lack of space
constexpr int kEventOnlineAfterSpace = 0x200000db; // back online once space returned
constexpr int kEventIndexPathOnline = 0x200000c3;
constexpr int kEventIndexPathOffline = 0x200000c4;
constexpr int kEventDDBPathOnline = 0x2000018c;
constexpr int kEventDDBPathOffline = 0x2000018d;

// Set on every alert built by sendIndexFreeSpaceAlert, both the warning between thresholds and the
// offline one.
constexpr int kFreeSpaceAlertCondition = 1013;

// Storage policy and copy of a store (the cursor's one row): true, or false
// with the database's diagnostic of the read in why.
bool readPolicyAndCopy(int storeId, int& policyId, int& copyId, std::string& why)
{
    // The statement is bound to the store id and then one row is read; a failure of either step
    // gives its text through getErrorStr and leaves policyId and copyId untouched.
    MMGetArchGroupAndCopyIdForStoreId st(nullptr);
    int rc = st.setValues(storeId);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc != 0) {
        why = st.getErrorStr(rc);
        return false;
    }
    policyId = st.getDataPtr()->arhchGroupId;
    copyId = st.getDataPtr()->copyId;
    return true;
}

// The additional information of a deduplication database offline alert as
// XML; offlineEventId 0 leaves the reason out (a clearing). False when the
// message cannot be written.
bool offlineAlertXml(int policyId, int copyId, int storeId, int subStoreId, const char* storePath, int offlineEventId,
                     std::string& xml)
{
    using Info = App::DDBOfflineAlertAdditionalInfo;
    // Fields 1 to 5 carry the identity of the alert (policy, copy, store, sub-store, path). The
    // numbers are passed as they stand. A raise and its clearing therefore carry the same identity
    // and differ only in the reason field.
    Info info;
    info.setint64(1, 1, policyId, Info::kClassNumber, 0xa32588);
    info.setint64(2, 2, copyId, Info::kClassNumber, 0x97c95d);
    info.setint64(3, 3, storeId, Info::kClassNumber, 0xb321e8);
    info.setint64(4, 4, subStoreId, Info::kClassNumber, 0x82bff0);
    info.setstring(5, 5, storePath, Info::kClassNumber, 0xd778a6);
    if (offlineEventId != 0)
        info.setint64(7, 13, offlineEventId, Info::kClassNumber, 0x55607);
    // Only a serialize result of 0 counts as written.
    return info.serialize(xml, false) == 0;
}

} // namespace

// What one free space report carries from step to step: the cache, the
// reporting media agent's access path to it, where the space went and whose
// thresholds decide, and the result so far.
struct ZQMMDB_INTERNAL ZQMMDBIdxInfo::FreeSpaceCall {
    // Both table objects share the caller's debug sink; cache and path start as constructed and
    // are filled by setFreeDiskSpaceMB before spaceWrite runs.
    FreeSpaceCall(MMDebug& debug, int cacheId, int maClientId, int freeSpaceMB)
        : idxCacheId(cacheId), clientId(maClientId), freeMB(freeSpaceMB), caches(debug), paths(debug)
    { }
    static constexpr const char* kTag = "ZQMMDBIdxInfo::setFreeDiskSpaceMB";
    const int idxCacheId;
    const int clientId;
    const int freeMB;
    IDXCacheDB caches;
    IdxCache_t cache;
    IDXAccessPathDB paths;
    IdxAccessPath_t path; // as constructed when the media agent has none
    // Set from cacheType 1; only such a cache sends the free space alerts, both the warning and
    // the offline one.
    bool indexCache = false;
    // Chosen by spaceWrite: the cache's own thresholds, or the access path's local ones when only
    // the path holds the space.
    int offlineMB = 0;
    int warningMB = 0;
    // True sends state changes to the cache row; false sends them to the access path row, also
    // when both rows got the space.
    bool targetIsCache = true;
    int rc = 0; // the result: the code of the last failed write, else 0
};

int ZQMMDBIdxInfo::setFreeDiskSpaceMB(int idxCacheId, int clientId, int freeDiskSpaceMB)
{
    // The cache is read first because its owner and thresholds drive every later step; a failed
    // read returns before any write.
    FreeSpaceCall c(m_debug, idxCacheId, clientId, freeDiskSpaceMB);
    c.rc = c.caches.getInfo(idxCacheId, c.cache, nullptr);
    if (c.rc != 0) {
        return zqTableFailed(*this, m_debug, c.caches, c.kTag,
                             ":%s:%d: Failed to get info for idxCacheId [%d]due to error %d, string %s", ZQ_FILE,
                             __LINE__, idxCacheId);
    }
    c.indexCache = c.cache.cacheType == 1;
    // No path of this media agent leaves the row as constructed; a read that
    // failed fails the report before anything is written (the owner rule
    // would otherwise put the space on the wrong row).
    if (c.paths.getAPIdForCacheAndMA(idxCacheId, clientId, c.path, nullptr) != 0 &&
        c.paths.getDBError() != MM_DB_NO_ROW) {
        return zqTableFailed(*this, m_debug, c.paths, c.kTag,
                             ":%s:%d: Failed to get the access path of MA [%d] to idxCacheId [%d] due to error %d, "
                             "string %s",
                             ZQ_FILE, __LINE__, clientId, idxCacheId);
    }

    // Steps run in this order: store the space, warn, then exactly one of back online or take
    // offline. A failed store does not stop the later steps, and its code stays in c.rc unless a
    // failed state store replaces it. A report of -1 MB, or a chosen offline threshold of -1,
    // stops after the store. Only space strictly above the threshold counts: free 2000 with
    // threshold 1000 goes back online, while free 1000 with threshold 1000 is taken offline.
    spaceWrite(c);
    if (c.freeMB == -1 || c.offlineMB == -1)
        return c.rc;
    spaceWarn(c);
    if (c.freeMB > c.offlineMB)
        spaceBackOnline(c);
    else
        spaceTakeOffline(c);
    return c.rc;
}

// Stores the space where the owner rule puts it (the cache, the access path
// or both) and picks the thresholds that decide and what may change state.
void ZQMMDBIdxInfo::spaceWrite(FreeSpaceCall& c)
{
    // Each writer logs its own failure through zqTableFailed and returns the table's code, so the
    // branch below decides which code becomes c.rc.
    auto writeCache = [&]() {
        const int written = c.caches.setFreeDiskSpaceMB(c.idxCacheId, c.freeMB, nullptr);
        if (written != 0) {
            zqTableFailed(*this, m_debug, c.caches, c.kTag,
                          ":%s:%d: Failed to update the amount of free disk space [%d],for idxCacheId [%d]due to "
                          "error %d, string %s",
                          ZQ_FILE, __LINE__, c.freeMB, c.idxCacheId);
        }
        return written;
    };
    auto writePath = [&]() {
        const int written = c.paths.setIndexAPFreeSpaceMB(c.idxCacheId, c.path.idxAccessPathId, c.freeMB, nullptr);
        if (written != 0) {
            zqTableFailed(*this, m_debug, c.paths, c.kTag,
                          ":%s:%d: Failed to update the amount of free disk space [%d],for idxAccessPathId [%d]due "
                          "to error %d, string %s",
                          ZQ_FILE, __LINE__, c.freeMB, c.path.idxAccessPathId);
        }
        return written;
    };
    // The cache's thresholds and the cache row are the default; only the third branch switches to
    // the path's local thresholds.
    c.offlineMB = c.cache.offlineThresholdMB;
    c.warningMB = c.cache.warningThresholdMB;
    c.targetIsCache = true;
    // An owner id below 1 puts the space on the cache row only. An owner equal to the reporting
    // path's host puts it on both rows, and any other owner on the path row only. Example: owner 0
    // writes the cache; owner 5 with path host 5 writes both rows; owner 5 with path host 8 writes
    // only the path of host 8, judged by its local thresholds.
    if (c.cache.ownerClientId < 1) {
        c.rc = writeCache();
    } else if (c.cache.ownerClientId == c.path.hostClientId) {
        // Both rows: a failed write of either is the result (the path's when
        // both fail, the last one).
        const int cacheRc = writeCache();
        c.rc = writePath();
        if (c.rc == 0)
            c.rc = cacheRc;
        c.targetIsCache = false;
    } else {
        c.rc = writePath();
        c.offlineMB = c.path.localOfflineThresholdMB;
        c.warningMB = c.path.localWarningThresholdMB;
        c.targetIsCache = false;
    }
}

// The warning alert of an index cache whose space lies between the two
// thresholds.
void ZQMMDBIdxInfo::spaceWarn(FreeSpaceCall& c)
{
    // The warning is sent only for a type 1 cache whose space lies strictly between the
    // thresholds. Example: with offline 1000 and warning 5000, free 3000 warns, while free 5000 or
    // 1000 does not.
    if (!c.indexCache || c.offlineMB >= c.freeMB || c.freeMB >= c.warningMB)
        return;
    const int sent = zqKeepingHolder(*this, [&] {
        return sendIndexFreeSpaceAlert(c.clientId, "", static_cast<std::uint64_t>(c.freeMB),
                                       static_cast<std::uint64_t>(c.warningMB), c.path.accessPath);
    });
    // A failed send is only logged; c.rc is left as it was.
    if (sent != 0)
        m_debug.Error(c.kTag,
                      "Failed to send warning threshold alert for MediaAgent [%d]- check EvMgrS.log for more "
                      "details",
                      c.clientId);
}

// A state change is raised only once it is stored: a failed write raises
// nothing and its code is the result.
bool ZQMMDBIdxInfo::spaceStoreCacheState(FreeSpaceCall& c, int state, int reason)
{
    // The callers in this file pass 1 for online and 0 for offline; the state is stored as a char.
    const int written = c.caches.setSoftState(c.idxCacheId, static_cast<char>(state), reason, nullptr);
    if (written != 0) {
        c.rc = written;
        zqTableFailed(*this, m_debug, c.caches, c.kTag,
                      ":%s:%d: Failed to update the index cache soft status [%d] offline Reason [%d] for "
                      "idxCache [%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, state, reason, c.idxCacheId);
    }
    return written == 0;
}

// Works like spaceStoreCacheState, but on the reporting media agent's access path row, addressed
// by c.path.idxAccessPathId.
bool ZQMMDBIdxInfo::spaceStorePathState(FreeSpaceCall& c, int state, int reason)
{
    const int written = c.paths.setSoftState(c.path.idxAccessPathId, static_cast<char>(state), reason, nullptr);
    if (written != 0) {
        c.rc = written;
        zqTableFailed(*this, m_debug, c.paths, c.kTag,
                      ":%s:%d: Failed to update the index Access softstate to [%d], offline reason [%d] for "
                      "idxAccessPathId [%d]due to error %d, string %s",
                      ZQ_FILE, __LINE__, state, reason, c.path.idxAccessPathId);
    }
    return written == 0;
}

// Space above the offline threshold: a cache or path that was taken offline
// for lack of space comes back online, with its event.
void ZQMMDBIdxInfo::spaceBackOnline(FreeSpaceCall& c)
{
    const IdxCache_t& cache = c.cache;
    const IdxAccessPath_t& path = c.path;
    // The row checked and changed follows targetIsCache as spaceWrite set it.
    if (c.targetIsCache) {
        // Only a row that is offline (softState 0) for the space reason comes back. A row that is
        // already online, or offline for another reason, is left as is and raises nothing. A
        // failed store also stops here, with its code in c.rc.
        if (cache.softState != 0 || cache.offlineReason != kCacheOfflineForSpace || !spaceStoreCacheState(c, 1, 0))
            return;
        // The media agent id and the streamed values are set before the event, which takes them as
        // its arguments in the order streamed: for a cache, its name, the free space and the
        // threshold.
        m_debug.setMAClientId(c.clientId);
        m_debug << cache.cacheName << c.freeMB << cache.offlineThresholdMB;
        m_debug.InfoEvent(kEventOnlineAfterSpace, 0, 0);
        m_debug.DebugMM(1, 0, "THREADS ", -1, -1,
                        "The Index Cache [%s] is back online after being taken offline due to lack of space. "
                        "Free space now [%d MB], threshold [%d MB].",
                        cache.cacheName, c.freeMB, cache.offlineThresholdMB);
    } else {
        if (path.softState != 0 || path.offlineReason != kAccessOfflineForSpace || !spaceStorePathState(c, 1, 0))
            return;
        m_debug.setMAClientId(c.clientId);
        // For a path the event carries only the free space and the path's local threshold, with no
        // name.
        m_debug << c.freeMB << path.localOfflineThresholdMB;
        m_debug.InfoEvent(kEventOnlineAfterSpace, 0, 0);
        m_debug.DebugMM(1, 0, "THREADS ", -1, -1,
                        "The Index AccessPath [%d] is back online after being taken offline due to lack of space. "
                        "Free space now [%d MB], threshold [%d MB].",
                        path.idxAccessPathId, c.freeMB, path.localOfflineThresholdMB);
    }
}

// Space at or below the offline threshold: an online cache or path goes
// offline for lack of space, with its critical event and, for an index
// cache, the free-space alert.
void ZQMMDBIdxInfo::spaceTakeOffline(FreeSpaceCall& c)
{
    const IdxCache_t& cache = c.cache;
    const IdxAccessPath_t& path = c.path;
    // The alert reports c.offlineMB as its threshold, the one spaceWrite chose.
    const auto sendAlert = [&] {
        return zqKeepingHolder(*this, [&] {
            return sendIndexFreeSpaceAlert(c.clientId, "", static_cast<std::uint64_t>(c.freeMB),
                                           static_cast<std::uint64_t>(c.offlineMB), path.accessPath);
        });
    };
    if (c.targetIsCache) {
        // A row that is already offline (softState 0) is left alone, so a run of low reports
        // raises the critical event and the alert only on the first one.
        if (cache.softState == 0 || !spaceStoreCacheState(c, 0, kCacheOfflineForSpace))
            return;
        m_debug.Error(c.kTag,
                      "Index Cache [%s] was taken offline because the free space [%d MB] is less than the threshold "
                      "[%d MB]. Reporting MediaAgent [%d].",
                      cache.cacheName, c.freeMB, cache.offlineThresholdMB, c.clientId);
        m_debug.setMAClientId(c.clientId);
        // The trailing empty string is one more event argument after name, free space and
        // threshold.
        m_debug << cache.cacheName << c.freeMB << cache.offlineThresholdMB << "";
        m_debug.CriticalEvent(kEventOfflineForSpace, 0, 0);
        // A failed alert send is only logged and does not change c.rc.
        if (c.indexCache && sendAlert() != 0)
            m_debug.Error(c.kTag,
                          "Unable to send alert for Index Cache offline for MA [%d] - check EvMgrS.log for more "
                          "details",
                          c.clientId);
    } else {
        // The same rule applies to the path row, stored with reason 13.
        if (path.softState == 0 || !spaceStorePathState(c, 0, kAccessOfflineForSpace))
            return;
        m_debug.Error(c.kTag,
                      "Index AccessPath [%d] was taken offline because the free space [%d MB] is less than the "
                      "threshold [%d MB]. Reporting MediaAgent [%d].",
                      path.idxAccessPathId, c.freeMB, path.localOfflineThresholdMB, c.clientId);
        m_debug.setMAClientId(c.clientId);
        m_debug << path.accessPath << c.freeMB << c.offlineMB << "";
        m_debug.CriticalEvent(kEventOfflineForSpace, 0, 0);
        if (c.indexCache && sendAlert() != 0)
            m_debug.Error(c.kTag,
                          "Unable to send alert for Index AccessPath offline for MA [%d] - check EvMgrS.log for more "
                          "details",
                          c.clientId);
    }
}

int ZQMMDBIdxInfo::updateIndexAccessSoftStatus(int idxAccessPathId, int softState, int offlineReason)
{
    static const char kTag[] = "ZQMMDBIdxInfo::updateIndexAccessSoftStatus";
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    // The row is read before the write so that its prior state and reason are known for the change
    // test below; a failed read returns before anything is written.
    int rc = paths.getInfo(idxAccessPathId, path, nullptr);
    if (rc != 0) {
        return zqTableFailed(
            *this, m_debug, paths, kTag,
            ":%s:%d: Failed to get information for index Access Path [%d], before setting the new softstate "
            "to [%d] due to error %d, string %s",
            ZQ_FILE, __LINE__, idxAccessPathId, softState);
    }
    const bool wasOnline = path.softState != 0;
    const bool online = softState != 0;
    if (paths.setSoftState(idxAccessPathId, static_cast<char>(softState), offlineReason, nullptr) != 0) {
        return zqTableFailed(*this, m_debug, paths, kTag,
                             ":%s:%d: Failed to update the index Access softstate to [%d], offline reason [%d] for "
                             "idxAccessPathId [%d]due to error %d, string %s",
                             ZQ_FILE, __LINE__, softState, offlineReason, idxAccessPathId);
    }
    // An event follows only a real change: online to offline or back, or an offline row whose
    // reason changes. Example: a path offline for 13 set offline for 13 again returns 0 quietly,
    // while set offline for 1 it raises the offline event.
    if (wasOnline == online && (online || offlineReason == path.offlineReason))
        return 0; // no real change

    // The cache is read only for its type: type 1 picks the index path events, and any other type
    // picks the DDB events plus the DDB alert or its clearing.
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    if (caches.getInfo(path.idxCacheId, cache, nullptr) != 0) {
        return zqTableFailed(*this, m_debug, caches, kTag,
                             ":%s:%d: Failed to get the info for idxCacheId [%d]due to error %d, string %s", ZQ_FILE,
                             __LINE__, path.idxCacheId);
    }
    MMMiscDB misc(m_debug);
    APP_Client_t client;
    if (misc.getClientInfo(path.hostClientId, client, nullptr) != 0) {
        // The new state stays stored; no event.
        zqTableFailed(*this, m_debug, misc, kTag,
                      ":%s:%d: Failed to get the APP_Client information for MMHostID [%d] in order to log an event "
                      "for the new index cache AP softstate, IdxAPId = [%d] due to error %d, string %s",
                      ZQ_FILE, __LINE__, path.hostClientId, idxAccessPathId);
        return 0;
    }
    const bool indexCache = cache.cacheType == 1;
    m_debug.setMAClientId(client.id);
    // The event arguments are the access path and its media agent's host name; an offline event
    // also gets the reason's event code.
    m_debug << path.accessPath << client.net_hostname;
    if (online) {
        m_debug.InfoEvent(indexCache ? kEventIndexPathOnline : kEventDDBPathOnline, 0, 0);
        // A failed DDB alert send or clearing is only logged; the new state is already stored and
        // the call returns 0.
        if (!indexCache &&
            zqKeepingHolder(*this, [&] { return sendClearConditionForDDBOfflineAlert(idxAccessPathId); }) != 0)
            m_debug.Error(kTag, "Failed to send clear condition for DDB Offline Alert");
    } else {
        m_debug << getIndexAccessPathOfflineEvEventCode(static_cast<IndexAccessPathOfflineReason>(offlineReason));
        m_debug.InfoEvent(indexCache ? kEventIndexPathOffline : kEventDDBPathOffline, 0, 0);
        if (!indexCache &&
            zqKeepingHolder(*this, [&] { return sendDDBOfflineAlert(idxAccessPathId, offlineReason); }) != 0)
            m_debug.Error(kTag, "Failed to Send DDB Offline Alert");
    }
    return 0;
}

int ZQMMDBIdxInfo::sendIndexFreeSpaceAlert(int clientId, const char* clientName, std::uint64_t freeSpaceMB,
                                           std::uint64_t thresholdMB, const char* folder)
{
    EvAlertEx alert;
    // A client id of 0 leaves the alert's media agent id unset; the name is set either way.
    if (clientId != 0)
        alert.SetMediaAgentClientId(clientId);
    alert.setMediaAgentName(clientName);
    // Each list carries a single entry, and a null folder is sent as an empty string.
    alert.setFreeSpaceList(std::vector<int> {static_cast<int>(freeSpaceMB)});
    alert.setThresholdsList(std::vector<int> {static_cast<int>(thresholdMB)});
    alert.setFoldersList(std::vector<std::string> {folder != nullptr ? folder : ""});
    alert.setCondition(kFreeSpaceAlertCondition);
    // The three numbers are passed as they stand; a false result becomes MM_ERR_LIBRARY through
    // ownError.
    if (alert.sendAlert(13, 18, 3032))
        return 0;
    m_debug.Error("ZQMMDBIdxInfo::sendIndexFreeSpaceAlert",
                  "The free space alert of MediaAgent [%d] folder [%s] was not taken by the event layer", clientId,
                  folder != nullptr ? folder : "");
    return ownError(MM_ERR_LIBRARY, "The event layer did not take the free space alert of media agent [%d]", clientId);
}

int ZQMMDBIdxInfo::sendDDBOfflineAlert(int idxAccessPathId, int offlineReason)
{
    static const char kTag[] = "ZQMMDBIdxInfo::sendDDBOfflineAlert";
    int storeId = 0;
    int subStoreId = 0;
    bool found = false;
    {
        IDXSIDBSubStoreDB subStores(m_debug);
        MMTableList<IdxSIDBSubStore_t> list;
        if (subStores.getListByIdxAccessPathId(idxAccessPathId, list.list, list.count, nullptr) != 0) {
            // zqPassError carries the table's error into this object, and -1 is returned rather
            // than the table's code.
            zqPassError(*this, subStores);
            m_debug.Error(kTag, "Failed to get list from IdxSIDBSubstore for access path id [%d].", idxAccessPathId);
            return -1;
        }
        // The alert names the first sub-store that is active (InactiveMarker 0) and has a backup
        // (FirstBackupTime not -1); later matches are ignored.
        for (const IdxSIDBSubStore_t& subStore : list) {
            if (subStore.InactiveMarker == 0 && subStore.FirstBackupTime != -1) {
                storeId = subStore.SIDBStoreId;
                subStoreId = subStore.SubStoreId;
                found = true;
                break;
            }
        }
    }
    if (!found) {
        m_debug.Error(kTag, "Skipping IdxAccessPathId [%d] due to no active subStore with backup(s)", idxAccessPathId);
        return ownError(MM_ERR_NO_ROW, "No active sub-store with backups is on index access path [%d]",
                        idxAccessPathId);
    }
    int policyId = 0;
    int copyId = 0;
    std::string why;
    if (!readPolicyAndCopy(storeId, policyId, copyId, why)) {
        m_debug.Error(kTag, "Failed to fetch storage policy copy info SIDBStoreId[%d]", storeId);
        return ownError(MM_ERR_DATABASE, "The storage policy and copy of store [%d] could not be read: %s", storeId,
                        why.c_str());
    }
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    if (paths.getInfo(idxAccessPathId, path, nullptr) != 0) {
        zqPassError(*this, paths);
        m_debug.Error(kTag, "Failed to fetch storepath for IdxAccessPathId [%d]", idxAccessPathId);
        return -1;
    }
    std::string xml;
    // The reason is carried as its event code, so offlineAlertXml includes it unless that code is
    // 0.
    const int reasonEventId =
        getIndexAccessPathOfflineEvEventCode(static_cast<IndexAccessPathOfflineReason>(offlineReason));
    if (!offlineAlertXml(policyId, copyId, storeId, subStoreId, path.accessPath, reasonEventId, xml)) {
        m_debug.Error(kTag, "Failed to serialize XML. Skipping Alert");
        return ownError(MM_ERR_LIBRARY,
                        "The text of the offline alert for sub-store [%d] on index access path [%d] could not be "
                        "written",
                        subStoreId, idxAccessPathId);
    }
    EvAlertEx alert;
    // The sub-store id becomes the alert's other library id, widened through long long into the
    // unsigned field.
    alert.setOtherLibId(static_cast<unsigned long long>(static_cast<long long>(subStoreId)));
    alert.setDescription(xml);
    alert.setMediaAgentId(path.hostClientId, "");
    // False marks a raise; sendClearConditionForDDBOfflineAlert sends the same identity with true.
    alert.SetConditionCleared(false);
    if (alert.sendAlert(13, 84, 0))
        return 0;
    m_debug.Error(kTag,
                  "The offline alert for SubStoreId [%d] of IdxAccessPathId [%d] was not taken by the event layer",
                  subStoreId, idxAccessPathId);
    return ownError(MM_ERR_LIBRARY,
                    "The event layer did not take the offline alert for sub-store [%d] on index access path [%d]",
                    subStoreId, idxAccessPathId);
}

int ZQMMDBIdxInfo::sendClearConditionForDDBOfflineAlert(int idxAccessPathId)
{
    static const char kTag[] = "ZQMMDBIdxInfo::sendClearConditionForDDBOfflineAlert";
    IDXAccessPathDB paths(m_debug);
    IdxAccessPath_t path;
    // The path is read first for its host and path text, which every clearing carries.
    if (paths.getInfo(idxAccessPathId, path, nullptr) != 0) {
        zqPassError(*this, paths);
        m_debug.Error(kTag, "Failed to fetch storepath for IdxAccessPathId [%d]", idxAccessPathId);
        return -1;
    }
    IDXSIDBSubStoreDB subStores(m_debug);
    MMTableList<IdxSIDBSubStore_t> list;
    if (subStores.getListByIdxAccessPathId(idxAccessPathId, list.list, list.count, nullptr) != 0) {
        zqPassError(*this, subStores);
        m_debug.Error(kTag, "Failed to get list from IdxSIDBSubstore for access path id [%d].", idxAccessPathId);
        return -1;
    }
    // An empty list fails with MM_ERR_NO_ROW, so list.list[0] below always exists.
    if (list.count <= 0) {
        m_debug.Error(kTag, "Failed to get any substore from IdxSIDBSubstore for access path id [%d].",
                      idxAccessPathId);
        return ownError(MM_ERR_NO_ROW, "No sub-store is on index access path [%d] (%s)", idxAccessPathId,
                        path.accessPath);
    }
    int policyId = 0;
    int copyId = 0;
    std::string why;
    // Policy and copy are read once, from the first sub-store's store, and used for every
    // sub-store's clearing.
    if (!readPolicyAndCopy(list.list[0].SIDBStoreId, policyId, copyId, why)) {
        m_debug.Error(kTag, "Failed to fetch storage policy copy info SIDBStoreId[%d]", list.list[0].SIDBStoreId);
        return ownError(MM_ERR_DATABASE, "The storage policy and copy of store [%d] could not be read: %s",
                        list.list[0].SIDBStoreId, why.c_str());
    }
    // Every sub-store's alert is cleared, also past one the event layer did
    // not take; the first of those is the failure.
    int notTaken = 0;
    int firstNotTaken = 0;
    EvAlertEx alert; // one record, reused from sub-store to sub-store
    for (const IdxSIDBSubStore_t& subStore : list) {
        std::string xml;
        // A serialization failure returns at once: the sub-stores after it get no clearing, and
        // those before it have already been sent.
        if (!offlineAlertXml(policyId, copyId, subStore.SIDBStoreId, subStore.SubStoreId, path.accessPath, 0, xml)) {
            m_debug.Error(kTag, "Failed to serialize XML. Skipping Alert");
            return ownError(MM_ERR_LIBRARY,
                            "The text clearing the offline alert for sub-store [%d] on index access path [%d] could "
                            "not be written",
                            subStore.SubStoreId, idxAccessPathId);
        }
        alert.setOtherLibId(static_cast<unsigned long long>(static_cast<long long>(subStore.SubStoreId)));
        alert.setDescription(xml);
        alert.setMediaAgentId(path.hostClientId, "");
        alert.SetConditionCleared(true);
        // notTaken++ == 0 holds only for the first refusal, so firstNotTaken keeps the first
        // refused sub-store. Example: refusals at sub-stores 4 and 9 give notTaken 2 and
        // firstNotTaken 4.
        if (!alert.sendAlert(13, 84, 0) && notTaken++ == 0)
            firstNotTaken = subStore.SubStoreId;
    }
    if (notTaken == 0)
        return 0;
    m_debug.Error(kTag, "[%d] of [%d] cleared offline alerts of IdxAccessPathId [%d] were not taken by the event layer",
                  notTaken, list.count, idxAccessPathId);
    return ownError(MM_ERR_LIBRARY,
                    "The event layer did not take %d of the %d cleared offline alerts on index access path [%d] "
                    "(the first for sub-store [%d])",
                    notTaken, list.count, idxAccessPathId, firstNotTaken);
}
