/*
 * Answers media agent queries from the host, client and platform tables, and updates a host's
 * attribute bits and its search-server figures. Each method builds its own table objects per call,
 * copies any error into this object's code and text, and returns -1 on failure or 0 on success.
 * getMediaAgentList hands out a name array and stores its length in mediaAgentCount, so deleteList
 * must free that array on the same object before another list call replaces the count.
 * isLSMediaAgentAndOnline combines the client's platform types, the host's attribute and its
 * library-server libraries, and the delete path depends on its answer.
 */
#include "facades/ZQMMDBMediaAgent.h"

#include "Db/Proc/MMIsDDBOrMPConfiguredInBase.h"
#include "facades/ZQMMDBLibInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "services/ZQClient.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMHostDB.h"

#include <cstring>
#include <list>
#include <new>
#include <strings.h>
#include <vector>

namespace {

// Deployment id passed to ZQClient together with the client id.
constexpr int kDeploymentId = 2;
// Bit tested in the OR of all the client's platform types.
constexpr int kPlatformTypeLibraryServer = 0x2;
// Bit tested in the host row's Attribute field.
constexpr int kAttributeLibraryServer = 0x1000;
// In getMediaAgentInfo, selector values up to and including this one pick the host's client id.
constexpr int kSelectorHostClient = 12;

} // namespace

ZQMMDBMediaAgent::ZQMMDBMediaAgent() = default;

// Stores the given client id in mediaAgentClientId.
ZQMMDBMediaAgent::ZQMMDBMediaAgent(int clientId) : mediaAgentClientId(clientId) { }

ZQMMDBMediaAgent::~ZQMMDBMediaAgent() = default;

// ---------------------------------------------------------------- media agent names

int ZQMMDBMediaAgent::getMediaAgentList(char**& names, int& count)
{
    // Cleared first so that every failure leaves names null.
    names = nullptr;
    MMHostDB hostDB(m_debug);
    MMHost_t* hosts = nullptr;
    if (hostDB.getList(hosts, count, nullptr) != 0) {
        zqPassError(*this, hostDB);
        // The host rows are released on every exit, including this one.
        MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
        count = 0;
        return -1;
    }
    const int hostCount = count > 0 ? count : 0;
    // At least one slot is allocated, so zero hosts still gives a non-null, empty array.
    char** list = new (std::nothrow) char*[hostCount > 0 ? hostCount : 1];
    if (list == nullptr) {
        zqSetCode(*this, MM_ERR_NO_MEMORY, m_bDBError);
        MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
        count = 0; // no names: no count
        return -1;
    }
    // Slots start null so the cleanup below deletes only the names already made.
    for (int i = 0; i < hostCount; ++i)
        list[i] = nullptr;
    for (int i = 0; i < hostCount; ++i) {
        // Each host's client row supplies the network host name, which is copied into a new buffer
        // for the array.
        MMMiscDB miscDB(m_debug);
        APP_Client_t client;
        char* name = nullptr;
        if (miscDB.getClientInfo(hosts[i].ClientId, client, nullptr) == 0) {
            const std::size_t len = std::strlen(client.net_hostname);
            name = new (std::nothrow) char[len + 1];
            if (name == nullptr) {
                zqSetCode(*this, MM_ERR_NO_MEMORY, m_bDBError);
            } else {
                std::memcpy(name, client.net_hostname, len + 1);
            }
        } else {
            zqPassError(*this, miscDB);
        }
        // A missing client row or a failed copy aborts the whole list: names made so far, the
        // array and the host rows are all freed.
        if (name == nullptr) {
            for (int j = 0; j < i; ++j)
                delete[] list[j];
            delete[] list;
            MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
            count = 0; // no names: no count
            return -1;
        }
        list[i] = name;
    }
    names = list;
    // This is the count deleteList will use, and a negative count from the table was clamped to 0
    // above.
    mediaAgentCount = hostCount;
    MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
    return 0;
}

// Takes its length from mediaAgentCount, so it expects the array from this object's latest
// getMediaAgentList, and it resets that count to 0 afterwards.
void ZQMMDBMediaAgent::deleteList(char** names)
{
    if (names == nullptr)
        return;
    for (int i = 0; i < mediaAgentCount; ++i)
        delete[] names[i];
    delete[] names;
    mediaAgentCount = 0;
}

// ---------------------------------------------------------------- media agent information

int ZQMMDBMediaAgent::getMediaAgentInfo(MMGetMedAgentInfoReq& req, MMGetMedAgentInfoResp& resp, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaAgent::getMediaAgentInfo";
    MMHostDB hostDB(m_debug);
    MMGetMediaAgentInfo_t row;
    int rc;
    // A client name takes precedence over the id, and the id path requires an id of 1 or more.
    if (req.clientName != nullptr) {
        rc = hostDB.getMediaAgentInfo(req.clientName, -1, row, tran);
    } else if (req.clientId < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, m_bDBError);
        return -1;
    } else {
        rc = hostDB.getMediaAgentInfo("", req.clientId, row, tran);
    }
    // Only a return of -1 counts as failure here; any other code goes on to copy the row.
    if (rc == -1) {
        zqPassError(*this, hostDB);
        m_debug.Error(kTag, ":%s:%d: Error in getting Info for Media Agent ", ZQ_FILE, __LINE__);
        return -1;
    }

    resp.hostClientId = row.hostClientId;
    resp.infoWord1 = row.infoWord1;
    resp.infoWord2 = row.infoWord2;
    resp.infoWord3 = row.infoWord3;
    resp.infoWord4 = row.infoWord4;
    // Example: a selectorWord of 12 gives hostClientId and 13 gives otherClientId.
    resp.selectedClientId = row.selectorWord <= kSelectorHostClient ? row.hostClientId : row.otherClientId;
    // The index user, password and cache path are copied only when the host has at least one
    // access path.
    if (row.numAccessPaths >= 1) {
        zqstrcpy(resp.idxUserName, row.idxUserName);
        zqstrcpy(resp.idxPassword, row.idxPassword);
        zqstrcpy(resp.idxCachePath, row.idxCachePath);
        resp.accessPathNumber = row.accessPathNumber;
        m_debug.DebugMM(3, 0, "MA_INFO ", 0, -1,
                        "[%d] Access Paths returned for the media Agent with Host ClientID: [%d].", row.numAccessPaths,
                        row.hostClientId);
    } else {
        resp.idxUserName[0] = '\0';
        // The whole password buffer is wiped, while the other strings only have their first byte
        // cleared.
        zqWipe(resp.idxPassword, sizeof(resp.idxPassword));
        resp.idxCachePath[0] = '\0';
        resp.accessPathNumber = 0;
        m_debug.DebugMM(3, 0, "MOUNT   ", 0, -1,
                        "There are no indexAccessPaths for Host Client Id [%d]. This is normal ONLY if this is the "
                        "first media agent start",
                        row.hostClientId);
    }
    return 0;
}

void ZQMMDBMediaAgent::freeGetMedAgentInfoResp(MMGetMedAgentInfoResp& resp)
{
    // The password is wiped before the header is released so it does not stay in the response
    // memory.
    zqWipe(resp.idxPassword, sizeof(resp.idxPassword));
    freeResponseStatus(resp.respHdr);
}

// ---------------------------------------------------------------- library server and online state

int ZQMMDBMediaAgent::isLSMediaAgentAndOnline(int clientId, bool& isLibraryServer, bool& isOnline, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaAgent::isLSMediaAgentAndOnline";
    // Both answers start false, so every failure return and the early success leave them false.
    isLibraryServer = false;
    isOnline = false;

    // A failed read must not pass as "not a library server": the deletion of
    // a media agent relies on this answer.
    ZQClient client(kDeploymentId, clientId);
    int bits = 0;
    std::list<int> platformTypes;
    // A failed read of the platform types returns -1 with the client's error text instead of
    // answering false.
    const int typesRc = client.getORdPlatformTypes(bits, false, platformTypes, tran);
    if (typesRc != 0) {
        setError(MM_ERR_DATABASE, client.getLastErrorText());
        m_bDBError = true;
        zqMarkCodeCause(*this);
        m_debug.Error(kTag, ":%s:%d: Error in getting platform types for Media Agent [%d] [%d, %s]", ZQ_FILE, __LINE__,
                      clientId, typesRc, m_errorString);
        return -1;
    }
    int types = 0;
    // Example: types 0x1 and 0x2 OR to 0x3, which has the library-server bit set.
    for (int type : platformTypes)
        types |= type;
    // Without the platform bit the host table is never read, and the call succeeds with both
    // answers false.
    if ((types & kPlatformTypeLibraryServer) == 0)
        return 0;

    MMHostDB hostDB(m_debug);
    MMHost_t host;
    if (hostDB.getInfo(clientId, host, tran) == -1) {
        zqPassError(*this, hostDB);
        m_debug.Error(kTag, ":%s:%d: Error in getting Info for Media Agent [%d]", ZQ_FILE, __LINE__, clientId);
        return -1;
    }

    // The host attribute bit alone is enough; otherwise any library that lists this host as its
    // library server makes it one.
    bool libraryServer = (host.Attribute & kAttributeLibraryServer) != 0;
    if (!libraryServer) {
        ZQMMDBLibInfo libInfo;
        std::vector<std::int32_t> libraryIds;
        if (libInfo.getLSLibraryListForHost(clientId, libraryIds, nullptr) != 0)
            return zqTableFailed(*this, m_debug, libInfo, kTag,
                                 ":%s:%d: Error in getting library server libraries for Media Agent [%d] [%d, %s]",
                                 ZQ_FILE, __LINE__, clientId);

        libraryServer = !libraryIds.empty();
    }
    isLibraryServer = libraryServer;
    // Online requires both soft state and enabled to equal 1, so either one alone reads as
    // offline.
    isOnline = host.MmHostSoftState == 1 && host.MmHostEnabled == 1;
    return 0;
}

// ---------------------------------------------------------------- platform

int ZQMMDBMediaAgent::getMediaAgentPlatform(MMGetMediaAgentPlatformReq& req, MMGetMediaAgentPlatformResp& resp)
{
    static const char kTag[] = "ZQMMDBMediaAgent::getMediaAgentPlatform";
    // The name is used only in log lines, and a null name logs as empty.
    const char* name = req.clientName != nullptr ? req.clientName : "";
    MMMiscDB miscDB(m_debug);
    SimOperatingSystem_t os;
    int rc;
    // An id of 1 or more reads the platform directly; otherwise the host row found by name
    // supplies the client id.
    if (req.clientId >= 1) {
        rc = miscDB.getSimInfo(req.clientId, os, nullptr);
    } else {
        MMHostDB hostDB(m_debug);
        MMHost_t host;
        if (hostDB.getInfoByClientName(req.clientName, host, nullptr) == -1) {
            m_debug.Error(kTag, ":%s:%d: Error in getting Info for Media Agent %s.  ", ZQ_FILE, __LINE__, name);
            zqPassError(*this, hostDB);
            return -1;
        }
        rc = miscDB.getSimInfo(host.ClientId, os, nullptr);
    }
    if (rc == -1) {
        m_debug.Error(kTag, ":%s:%d: Error in getting APP_Platform Info for Media Agent %s.  ", ZQ_FILE, __LINE__,
                      name);
        zqPassError(*this, miscDB);
        return -1;
    }
    resp.simOsId = os.id;
    // Names compare without regard to case, so "UNIX" matches too, and any unmatched name falls to
    // code 1.
    if (strcasecmp(os.osName, "Unix") == 0)
        resp.platformCode = 5;
    else if (strcasecmp(os.osName, "Netware") == 0)
        resp.platformCode = 10;
    else if (strcasecmp(os.osName, "Windows") == 0)
        resp.platformCode = 3;
    else
        resp.platformCode = 1;
    return 0;
}

void ZQMMDBMediaAgent::freeGetMediaAgentPlatformResp(MMGetMediaAgentPlatformResp& resp)
{
    freeResponseStatus(resp.respHdr);
}

// ---------------------------------------------------------------- attribute

int ZQMMDBMediaAgent::getMediaAgentAttribute(int clientId, int& attribute)
{
    static const char kTag[] = "ZQMMDBMediaAgent::getMediaAgentAttribute";
    MMHostDB hostDB(m_debug);
    MMHost_t host;
    if (hostDB.getInfoByClientId(clientId, host, nullptr) == -1) {
        m_debug.Error(kTag, ":%s:%d: Error in getting Info for Media AgentId[%d].  ", ZQ_FILE, __LINE__, clientId);
        zqPassError(*this, hostDB);
        return -1;
    }
    attribute = host.Attribute;
    return 0;
}

int ZQMMDBMediaAgent::setMediaAgentAttributeByMask(int clientId, int value, int mask, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaAgent::setMediaAgentAttributeByMask";
    MMHostDB hostDB(m_debug);
    MMHost_t host;
    if (hostDB.getInfoByClientId(clientId, host, tran) == -1) {
        m_debug.Error(kTag, ":%s:%d: Error in getting Info for Media AgentId[%d].  ", ZQ_FILE, __LINE__, clientId);
        zqPassError(*this, hostDB);
        return -1;
    }
    // Bits under the mask come from value and the rest come from the stored attribute, computed
    // unsigned. Example: stored 0x1003, value 0x4 and mask 0x6 give (0x1003 & ~0x6) | (0x4 & 0x6)
    // = 0x1005.
    const unsigned int stored = static_cast<unsigned int>(host.Attribute);
    const unsigned int bits = static_cast<unsigned int>(value);
    const unsigned int m = static_cast<unsigned int>(mask);
    const int attribute = static_cast<int>((stored & ~m) | (bits & m));
    // The read and the write both go through tran, so the change is built on the attribute as seen
    // in that transaction.
    if (hostDB.setMediaAgentAttribute(clientId, attribute, tran) == -1) {
        m_debug.Error(kTag, ":%s:%d: Error in set Attribute Info for Media AgentId[%d].  ", ZQ_FILE, __LINE__,
                      clientId);
        zqPassError(*this, hostDB);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- search server core figures

int ZQMMDBMediaAgent::updateSearchServerCore(const char* tag, const MMUpdateMASearchServerCoreInfoReq& req,
                                             unsigned long long value6, unsigned long long value7, int value8,
                                             unsigned long long value9, int value10, DBtran* tran)
{
    // At least one of the two keys must be 1 or more; when both are below 1 the request is refused
    // before any table is touched.
    if (req.key1 < 1 && req.key2 < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, m_bDBError);
        return -1;
    }
    MMMiscDB miscDB(m_debug);
    if (miscDB.updateMASearchServerCoreCollectionInfo(req.key1, req.key2, req.value1, req.value2, req.value3,
                                                      req.value4, req.value5, value6, value7, value8, value9, value10,
                                                      tran) == -1) {
        zqPassError(*this, miscDB);
        m_debug.Error(tag, ":%s:%d: Error in updating for Media Agent Search Server Core Info", ZQ_FILE, __LINE__);
        return -1;
    }
    return 0;
}

int ZQMMDBMediaAgent::updateSearchServerCoreInfo(MMUpdateMASearchServerCoreInfoReq& req,
                                                 MMUpdateMASearchServerCoreInfoResp& resp, DBtran* tran)
{
    (void)resp;
    // The first form has no later figures and passes the fixed values 0, 0, 3, 0, 0.
    return updateSearchServerCore("ZQMMDBMediaAgent::updateSearchServerCoreInfo", req, 0, 0, 3, 0, 0, tran);
}

int ZQMMDBMediaAgent::updateSearchServerCoreInfoV2(MMUpdateMASearchServerCoreInfoV2Req& req,
                                                   MMUpdateMASearchServerCoreInfoResp& resp, DBtran* tran)
{
    (void)resp;
    // V2 passes its own sixth to eighth figures and 0 for the last two.
    return updateSearchServerCore("ZQMMDBMediaAgent::updateSearchServerCoreInfoV2", req, req.value6, req.value7,
                                  req.value8, 0, 0, tran);
}

int ZQMMDBMediaAgent::updateSearchServerCoreInfoV3(MMUpdateMASearchServerCoreInfoV3Req& req,
                                                   MMUpdateMASearchServerCoreInfoResp& resp, DBtran* tran)
{
    (void)resp;
    // V3 passes all five of its own later figures.
    return updateSearchServerCore("ZQMMDBMediaAgent::updateSearchServerCoreInfoV3", req, req.value6, req.value7,
                                  req.value8, req.value9, req.value10, tran);
}

void ZQMMDBMediaAgent::freeUpdateMASearchServerCoreInfoResp(MMUpdateMASearchServerCoreInfoResp& resp)
{
    freeResponseStatus(resp.respHdr);
}

// ---------------------------------------------------------------- deduplication database or mount path

int ZQMMDBMediaAgent::isDDBOrMPConfiguredInBase(int mediaAgentId, int& configured)
{
    static const char kTag[] = "ZQMMDBMediaAgent::isDDBOrMPConfiguredInBase";
    MMIsDDBOrMPConfiguredInBase st(nullptr);
    // The row is fetched only when binding the media agent id succeeded.
    int rc = st.setValues(mediaAgentId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0) {
        m_debug.Error(kTag,
                      ":%s:%d: MMIsDDBOrMPConfiguredInBase failed for Media Agent Id [%d]. DB Error[%d] Unable to "
                      "determine if DDB or Mount Path configured in Base",
                      ZQ_FILE, __LINE__, mediaAgentId, rc);
        // No row, a failed fetch and a nonzero procedure code each set a different error.
        if (rc == MM_DB_NO_ROW)
            zqSetCode(*this, MM_ERR_NO_ROW, false); // the procedure answered nothing
        else
            zqFetchFailed(*this, st, rc);
        return -1;
    }
    const MMIsDDBOrMPConfiguredInBase_t& row = *st.getDataPtr();
    if (row.r_retCode != 0) {
        m_debug.Error(kTag,
                      ":%s:%d: MMIsDDBOrMPConfiguredInBase returned error code [%d] for Media Agent Id [%d]. Unable "
                      "to determine if DDB or Mount Path configured in Base",
                      ZQ_FILE, __LINE__, row.r_retCode, mediaAgentId);
        zqSetCode(*this, row.r_retCode, false); // the procedure's code, with its text
        return -1;
    }
    configured = row.r_isConfigured;
    return 0;
}
