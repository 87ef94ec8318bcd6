// Sub-store reads: one sub-store with its store, the fallback routing of a
// store's sub-stores, the reconstruction running on a store, why a sub-store
// cannot be used, and the releases of the sub-store responses.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMGetDDBReconInfo.h"
#include "Db/Proc/MMGetFallBackSubStore.h"
#include "Db/Proc/MMGetSIDBStoreAndSubStoreInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"

// Fills `resp` from the one row that `MMGetSIDBStoreAndSubStoreInfo` returns for the store,
// sub-store and reserved value. It returns 0, or -1 with the facade's error code set. Both ids
// must be at least 1.
int ZQMMDBIdxSIDBStoreInfo::getSIDBSubStoreInfo(MMGetSIDBSubStoreInfoResp& resp, int storeId, int subStoreId,
                                                int reserved)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getSIDBSubStoreInfo";
    // Ids of zero or below are rejected before any database call. For example, storeId 5 with
    // subStoreId 0 sets `MM_ERR_BAD_ARGUMENT` and returns -1.
    if (storeId < 1 || subStoreId < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, true);
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get SIDB information for SIDBStoreId [%d] SubStoreId [%d] due to invalid "
                      "arguments.",
                      ZQ_FILE, __LINE__, storeId, subStoreId);
        return -1;
    }
    MMGetSIDBStoreAndSubStoreInfo st(nullptr);
    st.setValues(storeId, subStoreId, reserved);
    // Any nonzero fetch code is reported as `MM_ERR_DATABASE` with the procedure's text for that
    // code, including the code for no row.
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get SIDB information for SIDBStoreId [%d] SubStore [%d], due to error %d, "
                      "string %s",
                      ZQ_FILE, __LINE__, storeId, subStoreId, rc, st.getErrorStr(rc));
        return -1;
    }
    // The row belongs to `st`, so this reference is valid only while `st` lives. Every field is
    // copied out of it below, before the return.
    const MMGetSIDBStoreAndSubStoreInfo_t& row = *st.getDataPtr();

    MMIdxSIDBStoreInfo& s = resp.storeInfo;
    zqSidbFillStore(row, s);
    s.SIDBVersion = row.o_SIDBVersion;
    zqstrcpy(s.snapPath, row.o_SIDBSnapPath);
    s.diskFreeWarningThresholdMB = row.o_DiskFreeWarningThreshholdMB;
    // This count is set to 0 here rather than taken from the row.
    s.numAFsForSecondaryFile = 0;

    s.hostInfo.hostClientId = row.o_clientId;
    // The row's OS id is widened to the response's 64-bit field.
    s.hostInfo.simOSId = static_cast<std::int64_t>(row.o_ClientSimOSId);
    zqstrcpy(s.hostInfo.clientName, row.o_ClientName);

    // The sub-store half is filled only from the row's sub-store columns. They can differ from the
    // store's own columns just above, for example in host client, snapshot path or version.
    MMIdxSIDBSubStoreInfo& u = resp.subStoreInfo;
    u.SIDBStoreId = row.o_SIDBStoreId;
    u.subStoreId = row.o_SubStoreId;
    u.groupNumber = row.o_GroupNumber;
    u.copyId = row.o_copyId;
    u.idxCacheId = row.o_subStoreIdxCacheId;
    u.idxAccessPathId = row.o_subStoreIdxAccessPathId;
    u.hostClientId = row.o_subStoreClientId;
    u.firstBackupTime = row.o_subStoreFirstBackupTime;
    u.flags = row.o_subStoreFlags;
    u.totalDataSizeBytes = row.o_subStoreTotalDataSizeBytes;
    u.instancedDataSizeBytes = row.o_subStoreInstancedDataSizeBytes;
    u.status = row.o_subStoreStatus;
    u.lastAccessTime = row.o_subStoreLastAccessTime;
    u.diskFreeThresholdMB = row.o_subStoreDiskFreeThresholdMB;
    u.diskFreeWarningThresholdMB = row.o_subStoreDiskFreeWarningThresholdMB;
    u.lastSnapTime = row.o_subStoreLastSnapTime;
    u.version = row.o_subStoreSIDBVersion;
    zqstrcpy(u.snapPath, row.o_subStoreSIDBSnapPath);

    // The store's host and the sub-store's host are resolved each on its
    // own: a partition may lie on another media agent than its store. The
    // procedure's client columns name the store's host; another host of the
    // sub-store is named by its own client record.
    const bool sameHost = row.o_subStoreClientId == row.o_clientId;
    // If the sub-store's host cannot be resolved, the call returns -1 after the store half and
    // sub-store fields of `resp` are already written. A caller must not read `resp` as empty on
    // failure.
    if (resolveHost(row.o_subStoreClientId, sameHost ? row.o_ClientName : nullptr, row.o_ClientHostName, u.hostInfo) !=
        0)
        return -1;
    // When both hosts are the same client, the store's host name is copied and no second lookup
    // runs. Otherwise the store's host is resolved only for a client id above 1. With 0 or 1, its
    // host name is left as it was.
    if (sameHost)
        zqstrcpy(s.hostInfo.hostName, u.hostInfo.hostName);
    else if (row.o_clientId > 1 && resolveHost(row.o_clientId, row.o_ClientName, row.o_ClientHostName, s.hostInfo) != 0)
        return -1;
    return 0;
}

// Builds a map from each sub-store id to the sub-store that takes its work. A sub-store that is
// not rerouted maps to itself. For example, rows (1,1) and (2,3) give {1→1, 2→3}, and only 2→3 is
// traced.
int ZQMMDBIdxSIDBStoreInfo::computeFallBackSubStore(int storeId, std::map<int, int>& fallback)
{
    // The map is cleared first, so entries from an earlier call never mix with this store's.
    fallback.clear();
    MMGetFallBackSubStore st(nullptr);
    st.setValues(storeId, 0, MM_SIDB_LOCAL_DEPLOYMENT);
    int counter = 0;
    int rc = 0;
    // `getNextRow` advances `counter`, returning 0 for each row and 100 after the last. A repeated
    // sub-store id overwrites the earlier entry.
    while ((rc = getNextRow(&st, &counter, -1, 0)) == 0) {
        const MMGetFallBackSubStore_t& row = *st.getDataPtr();
        fallback[row.o_SubStoreId] = row.o_FallBackSubStoreId;
        if (row.o_SubStoreId != row.o_FallBackSubStoreId)
            m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                            "Routing substore[%d] to fallBackSubStore[%d] due to entity[%d] reason[%d]",
                            row.o_SubStoreId, row.o_FallBackSubStoreId, row.o_OfflineEntity, row.o_OfflineReason);
    }
    // 100 is the normal end of the rows. A store with no rows yields an empty map and 0.
    if (rc == 100)
        return 0;
    // A map that failed part-way is no map.
    fallback.clear();
    zqSetCode(*this, MM_ERR_DATABASE, false, st.getErrorStr(rc));
    return -1;
}

// The first argument is ignored. `valid` is set false first, so it is false on every failure path.
// It becomes true only when the store's Version is above 1: for example Version 2 gives true and
// Version 1 gives false.
int ZQMMDBIdxSIDBStoreInfo::isValidStoreVersionForReconstruction(int, int storeId, bool& valid)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::isValidStoreVersionForReconstruction";
    valid = false;
    if (storeId < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        m_debug.Error(kTag, ":%s:%d: Failed to get sidbstore info for invalid storeId [%d].", ZQ_FILE, __LINE__,
                      storeId);
        return -1;
    }
    IDXSIDBStoreDB stores(m_debug);
    IdxSIDBStore_t store;
    if (stores.getInfo(storeId, store, nullptr) != 0)
        return zqTableFailed(*this, m_debug, stores, kTag,
                             ":%s:%d: Failed to get sidbstore info for storeId [%d], due to error [%d:%s].", ZQ_FILE,
                             __LINE__, storeId);
    valid = store.Version > 1;
    return 0;
}

// Returns 0 both when a reconstruction row is found and when none exists. In the latter case both
// outputs stay -1, which is how callers tell that nothing is running. A kelVaneId of 0 is replaced
// by `MM_SIDB_LOCAL_DEPLOYMENT`.
int ZQMMDBIdxSIDBStoreInfo::getReconInfoForStore(int storeId, int kelVaneId, int reserved, int& reconLevel,
                                                 int& memDbTimeStamp)
{
    reconLevel = -1;
    memDbTimeStamp = -1;
    MMGetDDBReconInfo st(nullptr);
    st.setValues(kelVaneId == 0 ? MM_SIDB_LOCAL_DEPLOYMENT : kelVaneId, storeId, reserved, 0);
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc == 100)
        return 0;
    // Any code other than 0 or 100 (no row) returns whatever `zqFetchFailed` yields, with both
    // outputs still -1.
    if (rc != 0)
        return zqFetchFailed(*this, st, rc, MM_ERR_DATABASE, false);
    const MMGetDDBReconInfo_t& row = *st.getDataPtr();
    reconLevel = row.o_ReconLevel;
    memDbTimeStamp = row.o_MemDbTimeStamp;
    m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1, "Recon running for store[%d] ReconLevel[%d] MemDbTimeStamp[%d]",
                    row.o_SIDBStoreId, reconLevel, memDbTimeStamp);
    return 0;
}

// The causes are tested in a fixed order: sub-store corrupted, then client, then index cache, then
// access path. Only the first match is reported. `reason` stays empty for a null row or when
// nothing matches.
void ZQMMDBIdxSIDBStoreInfo::getOfflineReasonFromSubStoreInfo(const MMGetSIDBStoreAndSubStoreInfo_t* row,
                                                              std::string& reason)
{
    reason.clear();
    if (row == nullptr)
        return;
    // Texts through a base of its own: this facade's state stays as it is.
    ZQMMDBbase texts;
    // One buffer serves every `codeText` call. Each result is copied into a `std::string` at once,
    // so reusing the buffer loses nothing.
    char buffer[MMS2_ERROR_TEXT_SIZE];
    const auto codeText = [&buffer](int code) {
        return std::string(getErrorStringForCode(code, buffer, sizeof buffer, 0));
    };
    if (row->o_subStoreStatus == MM_SIDB_STATUS_CORRUPTED) {
        reason = codeText(row->o_subStoreCorruptError);
    } else if (row->o_ClientEnabled == 0 || row->o_ClientSoftState == 0) {
        if (row->o_ClientSoftState != 0) {
            reason = codeText(MM_ERR_CLIENT_DISABLED);
        } else {
            // The message id filled by the lookup is not used.
            int messageId = 0;
            texts.getMediaAgentOfflineString(static_cast<HostOfflineReasons>(row->o_ClientOfflineReason), reason,
                                             messageId, 0);
        }
    } else if (row->o_CacheEnabled == 0 || row->o_CacheSoftState == 0) {
        if (row->o_CacheSoftState != 0)
            reason = codeText(MM_ERR_CACHE_DISABLED);
        else
            texts.getIndexCacheOfflineString(static_cast<IndexCacheOfflineReason>(row->o_CacheOfflineReason), reason,
                                             0);
    } else if (row->o_PathEnabled == 0 || row->o_PathSoftState == 0) {
        if (row->o_PathSoftState != 0)
            reason = codeText(MM_ERR_ACCESS_PATH_DISABLED);
        else
            texts.getIndexAccessPathOfflineString(static_cast<IndexAccessPathOfflineReason>(row->o_PathOfflineReason),
                                                  reason, 0);
    }
}

// Returns 1 if the header held an error string before release, else 0. The store's access password
// and every list entry's password are wiped over their whole buffers.
int ZQMMDBIdxSIDBStoreInfo::freeGetSIDBSubStoreList(MMGetSIDBSubStoreListResp& resp)
{
    zqWipe(resp.storeInfo.idxAccessInfo.password, sizeof resp.storeInfo.idxAccessInfo.password);
    zqReleasePair(resp.numSubStores, resp.subStoreList, [](MMIdxSIDBSubStoreInfo& entry) {
        zqWipe(entry.idxAccessInfo.password, sizeof entry.idxAccessInfo.password);
    });
    // This is read before `freeResponseStatus`, because that call releases the header's contents.
    const int hadText = resp.hdr.errorString != nullptr ? 1 : 0;
    freeResponseStatus(resp.hdr);
    return hadText;
}

// Type-erased entry point. Only the plain and V1 sub-store list messages are released; any other
// message id, or a null `resp`, is ignored.
void ZQMMDBIdxSIDBStoreInfo::freeGetSIDBSubStoreList(zqsPM_MediaManager msgId, void* resp)
{
    if (resp == nullptr)
        return;
    if (msgId == MM_MSG_GET_SIDB_SUBSTORE_LIST || msgId == MM_MSG_GET_SIDB_SUBSTORE_LIST_V1)
        freeGetSIDBSubStoreList(*static_cast<MMGetSIDBSubStoreListResp*>(resp));
}

// Same contract as the list release: both access passwords are wiped, and the result is 1 only
// when the header carried an error string.
int ZQMMDBIdxSIDBStoreInfo::freeGetSIDBSubStoreInfoResponse(MMGetSIDBSubStoreInfoResp& resp)
{
    zqWipe(resp.storeInfo.idxAccessInfo.password, sizeof resp.storeInfo.idxAccessInfo.password);
    zqWipe(resp.subStoreInfo.idxAccessInfo.password, sizeof resp.subStoreInfo.idxAccessInfo.password);
    const int hadText = resp.hdr.errorString != nullptr ? 1 : 0;
    freeResponseStatus(resp.hdr);
    return hadText;
}
