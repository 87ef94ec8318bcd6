/*
 * Reads one deduplication store's record from the database into a response, and releases such
 * responses. getSIDBStoreInfo runs the MMGetSIDBInfoAndFailoverOfflineAccessPath procedure for the
 * given ids. It copies the shared columns through zqSidbFillStore, then the columns of its own.
 * For a host client id above 1 it adds the host's network name (resolveHost) and the media agent's
 * attribute. Each failure sets the facade's error code and text and returns -1. The release
 * operations wipe access path passwords before releasing the header's error text.
 */
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMGetSIDBInfoAndFailoverOfflineAccessPath.h"
#include "facades/ZQMMDBMediaAgent.h"
#include "facades/ZqFacadeSupport.h"
#include "services/ZQClient.h"
#include "sys/ZqString.h"

#include <string>

ZQMMDBIdxSIDBStoreInfo::ZQMMDBIdxSIDBStoreInfo() = default;

ZQMMDBIdxSIDBStoreInfo::~ZQMMDBIdxSIDBStoreInfo() = default;

// Fills host with the client name and the mangled network host name of clientId, and returns 0; on
// failure only the error is set and -1 returned. netHostName is used only in the trace line.
int ZQMMDBIdxSIDBStoreInfo::resolveHost(int clientId, const char* clientName, const char* netHostName,
                                        MMIdxSIDBHostInfo& host)
{
    ZQClient client(MM_SIDB_LOCAL_DEPLOYMENT, clientId);
    std::string hostName;
    if (client.getNetworkHostnameMangled(hostName, nullptr) != 0) {
        m_debug.DebugMM(1, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "--ZQClient::getNetworkHostnameMangled() failed for host id [%d] name [%s].", clientId,
                        netHostName);
        // 897 with why the client gave no name: no client of that id, no
        // network host name, or the database's diagnostic of its read.
        zqSetCode(*this, MM_ERR_HOST_NAME, true, client.getLastErrorText());
        return -1;
    }
    // A null clientName falls back to the name the client record gives; a given name wins over it.
    zqstrcpy(host.clientName, clientName != nullptr ? clientName : client.getClientName().c_str());
    zqstrcpy(host.hostName, hostName.c_str());
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::getSIDBStoreInfo(MMGetSIDBStoreInfoResp& resp, int storeId, int kelVaneId, int copyId,
                                             int volumeId, int reserved)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getSIDBStoreInfo";
    // Rejected only when the store pair is incomplete and neither copy nor volume id is positive.
    // For example storeId 5, kelVaneId 0, copyId 7: (5<1 || 0<1) is true, but 7<1 is false, so the
    // call goes on.
    if ((storeId < 1 || kelVaneId < 1) && copyId < 1 && volumeId < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, true);
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get SIDB information for SIDBStoreId [%d] KelVaneId [%d] CopyId [%d] and "
                      "VolumeId [%d] due to invalid arguments.",
                      ZQ_FILE, __LINE__, storeId, kelVaneId, copyId, volumeId);
        return -1;
    }
    MMGetSIDBInfoAndFailoverOfflineAccessPath st(nullptr);
    st.setValues(storeId, kelVaneId, copyId, volumeId, reserved);
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        // The statement's text for rc becomes the facade's error text, under the database error
        // code.
        zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get SIDB information for SIDBStoreId [%d] KelVaneId [%d] CopyId [%d] and "
                      "VolumeId [%d], due to error %d, string %s",
                      ZQ_FILE, __LINE__, storeId, kelVaneId, copyId, volumeId, rc, st.getErrorStr(rc));
        return -1;
    }
    const MMGetSIDBInfoAndFailoverOfflineAccessPath_t& row = *st.getDataPtr();
    MMIdxSIDBStoreInfo& info = resp.storeInfo;
    zqSidbFillStore(row, info);
    info.numAFsForSecondaryFile = row.o_NumAFsForSecondaryFile;
    info.copyId2 = row.o_copyId;
    info.dataInstance = row.o_nDataInstance;
    info.blockCacheValidDays = row.o_blockCacheValidDays;
    info.snapIntervalHours = row.o_SIDBSnapIntervalHours;
    info.dedupeFlags = row.o_dedupeFlags;
    // Only the values 1 and 2 are kept; any other value, such as 3 or -1, becomes 0.
    info.siloToCloudFlags =
        row.o_CopyHasSiloToCloud == 1 || row.o_CopyHasSiloToCloud == 2 ? row.o_CopyHasSiloToCloud : 0;
    info.sealedSIDBStoreId = row.o_SealedSIDBStoreId;
    for (std::int32_t& v : info.reserved3)
        v = 0;
    info.SIDBVersion = row.o_SIDBVersion;
    zqstrcpy(info.snapPath, row.o_SIDBSnapPath);
    info.diskFreeWarningThresholdMB = row.o_DiskFreeWarningThreshholdMB;
    info.lastSnapTime = row.o_LastSnapTime;

    // Stores of the first versions know no eligible archive time of their
    // own: a negative one stands for the default.
    if ((row.o_SIDBVersion == 0 || row.o_SIDBVersion == 1) && row.o_oldestEligibleObjArchiveTime < 0) {
        info.oldestEligibleObjArchiveTime = MM_SIDB_DEFAULT_OLDEST_ELIGIBLE_TIME;
        m_debug.Error(kTag,
                      ":%s:%d: Overriding the oldestEligibleObjArchiveTime value to [%d] for SIDBStoreId [%d] "
                      "KelVaneId [%d] CopyId [%d] and VolumeId [%d]",
                      ZQ_FILE, __LINE__, MM_SIDB_DEFAULT_OLDEST_ELIGIBLE_TIME, storeId, kelVaneId, copyId, volumeId);
    }

    // hostInfo carries the client id filled from the row. Ids of 1 and below return success here,
    // before any name or attribute lookup.
    info.hostInfo.hostClientId = info.hostClientId;
    info.hostInfo.simOSId = static_cast<std::int64_t>(row.o_ClientSimOSId);
    if (info.hostClientId <= 1)
        return 0;
    zqstrcpy(info.hostInfo.clientName, row.o_ClientName);
    if (resolveHost(info.hostClientId, row.o_ClientName, row.o_ClientHostName, info.hostInfo) != 0)
        return -1;

    ZQMMDBMediaAgent mediaAgent;
    int attribute = 0;
    if (mediaAgent.getMediaAgentAttribute(info.hostClientId, attribute) != 0) {
        // The media agent's code and text are moved into the facade first, so the trace line below
        // prints them through m_errorCode and m_errorString.
        zqPassError(*this, mediaAgent);
        m_debug.Error(kTag, ":%s:%d: Failed to get Attribute info for MediaAgent[%d] due to error[%d, %s]", ZQ_FILE,
                      __LINE__, info.hostClientId, m_errorCode, m_errorString);
        return -1;
    }
    info.hostInfo.maAttribute = attribute;
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::freeGetSIDBStoreInfoResponse(MMGetSIDBStoreInfoResp& resp)
{
    // The password is wiped before the header is released. The returned value, 1 when the header
    // held error text and else 0, is taken before freeResponseStatus runs.
    zqWipe(resp.storeInfo.idxAccessInfo.password, sizeof resp.storeInfo.idxAccessInfo.password);
    const int hadText = resp.hdr.errorString != nullptr ? 1 : 0;
    freeResponseStatus(resp.hdr);
    return hadText;
}

int ZQMMDBIdxSIDBStoreInfo::freeGetSIDBStoreList(MMGetSIDBStoreListResp& resp)
{
    // numStores and storeList go to zqReleasePair together with a callback that wipes one store's
    // access path password.
    zqReleasePair(resp.numStores, resp.storeList, [](MMIdxSIDBStoreInfo& store) {
        zqWipe(store.idxAccessInfo.password, sizeof store.idxAccessInfo.password);
    });
    const int hadText = resp.hdr.errorString != nullptr ? 1 : 0;
    freeResponseStatus(resp.hdr);
    return hadText;
}
