/*
 * Builds the library and drive configuration response for a set of media agents and releases it.
 * getInfoForLDConfig turns the agent names into a parenthesized list of quoted names. It then
 * fills resp from a fixed sequence of list readers inside one read scope, stopping at the first
 * failure with the error copied into this facade and into the response header. Full mode adds the
 * copy manager, Centera, DRU, device and mount path lists. freeInfoForLDConfig releases every list
 * and the texts owned by entries. Separately, getMediaAgentListEx builds a host-based media agent
 * list from the host and client tables, and freeMediaAgentListEx releases it.
 */
#include "facades/ZQMMDBConfig.h"

#include "Db/Proc/MMConfigGetMediaAgentList.h"
#include "db/ZqReadScope.h"
#include "facades/ZQMMDBMountPath.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMHostDB.h"

#include <cstring>
#include <new>

namespace {

// The fixed text the media agent procedure is always asked with.
constexpr char kAllMediaAgents[] = "\"\"";

// The pointer is nulled, so releasing the same text twice is harmless: delete[] on null does
// nothing.
void releaseText(char*& text)
{
    delete[] text;
    text = nullptr;
}

} // namespace

ZQMMDBConfig::ZQMMDBConfig() = default;

ZQMMDBConfig::~ZQMMDBConfig() = default;

// ---------------------------------------------------------------- configuration listing

std::string ZQMMDBConfig::buildMediaAgentInList(const std::vector<std::string>& maNames)
{
    // The names {"a", "o'b"} give ('a','o''b'). An empty vector gives "()".
    std::string text = "(";
    bool first = true;
    for (const std::string& name : maNames) {
        if (!first)
            text += ',';
        first = false;
        text += '\'';
        for (char c : name) {
            if (c == '\0')
                break; // a name ends at its terminator, as every text handed on does
            // An embedded quote is doubled, so it reads as part of the name rather than its end.
            if (c == '\'')
                text += '\'';
            text += c;
        }
        text += '\'';
    }
    text += ')';
    return text;
}

int ZQMMDBConfig::getInfoForLDConfig(std::vector<std::string> maNames, int mode, MMGetInfoForLDConfig70Resp& resp)
{
    // Built in this order, destroyed in the reverse one.
    ZQMMDBCopyManager copyManager;
    ZQMMDBCentera centera;
    ZQMMDBDRUInfo dru;
    ZQMMDBLibInfo library;
    ZQMMDBMasterPoolInfo masterPool;
    ZQMMDBDrivePool drivePool;
    ZQMMDBDriveInfo drive;
    ZQMMDBDcpInfo dcp;
    ZQMMDBMountPath mountPath;
    ZQMMDBDeviceInfo device;

    // The lists' reads share one read transaction: one snapshot, one begin
    // and end for all of them.
    ZqReadScope reads;

    const std::string inList = buildMediaAgentInList(maNames);
    // In no-filter mode every reader gets the empty text. In any other mode each reader gets the
    // list built from the names.
    const char* text = mode == MM_LDCONFIG_MODE_NO_FILTER ? "" : inList.c_str();

    // resp keeps whatever lists were already filled, so freeInfoForLDConfig must still be called
    // after a failure.
    auto failed = [&]() {
        zqSetHeaderCode(resp.respHdr, *this);
        return -1;
    };
    // A list failed: its code and text become this facade's, a failure of
    // the database.
    auto listFailed = [&](const MMS2BaseError& facade) {
        zqPassError(*this, facade);
        m_bDBError = true;
        return failed();
    };

    // getMediaAgentList70 sets this facade's error itself, so only the header is updated here.
    if (getMediaAgentList70(text, resp) != 0)
        return failed();
    if (library.fetchLibraryList70(text, resp) != 0)
        return listFailed(library);
    if (library.getLcpList(text, resp) != 0)
        return listFailed(library);
    if (masterPool.getMasterPoolList70(text, resp) != 0)
        return listFailed(masterPool);
    if (drivePool.getDrivePoolFatList70(text, resp) != 0)
        return listFailed(drivePool);
    if (drive.getDriveListEx70(text, resp) != 0)
        return listFailed(drive);
    if (dcp.getDcpList70(text, resp, mode) != 0) {
        // A host name that could not be resolved does not stop the listing;
        // its code stays in this facade.
        if (dcp.getErrorCode() != MM_ERR_DCP_HOST_NAME_RESOLUTION)
            return listFailed(dcp);
        zqPassError(*this, dcp);
    }
    // Any mode other than MM_LDCONFIG_MODE_FULL returns here. A host-resolution code from the DCP
    // list stays in the facade even though 0 is returned.
    if (mode != MM_LDCONFIG_MODE_FULL)
        return 0;

    if (copyManager.getCopyMgrList70(text, resp) != 0)
        return listFailed(copyManager);
    if (copyManager.getCopyMgrCtrlList70(text, resp) != 0)
        return listFailed(copyManager);
    // The Centera, DRU and device readers get no text, so the names do not filter them.
    if (centera.getCenteraList70(resp) != 0)
        return listFailed(centera);
    if (centera.getAccessNodeList70(resp) != 0)
        return listFailed(centera);
    if (dru.getDRUList70(resp) != 0)
        return listFailed(dru);
    if (device.getdeviceList70(resp) != 0)
        return listFailed(device);
    if (mountPath.getMountPathList70(text, resp) != 0)
        return listFailed(mountPath);
    return 0;
}

void ZQMMDBConfig::freeInfoForLDConfig(MMGetInfoForLDConfig70Resp& resp)
{
    // The header is released first, then each list with its count.
    freeResponseStatus(resp.respHdr);

    // The lambda releases an entry's two owned texts.
    zqReleasePair(resp.numReserved, resp.reservedList, [](MMLDConfigReservedInfo70& e) {
        releaseText(e.text1);
        releaseText(e.text2);
    });
    zqReleasePair(resp.numLibraries, resp.libraryList, [](MMLibInfo70& e) { releaseText(e.hostName); });
    zqReleasePair(resp.numDrivePools, resp.drivePoolList, [](MMDrivePoolFatInfo70& e) { e.releaseTexts(); });
    zqReleasePair(resp.numMountPaths, resp.mountPathList, [](MMSMountpathInfo& e) { e.releaseTexts(); });
    zqReleasePair(resp.numMasterPools, resp.masterPoolList);
    zqReleasePair(resp.numMediaAgents, resp.mediaAgentList);
    zqReleasePair(resp.numLcps, resp.lcpList);
    zqReleasePair(resp.numDrives, resp.driveList);
    zqReleasePair(resp.numDcps, resp.dcpList);
    zqReleasePair(resp.numCopyMgrs, resp.copyMgrList);
    zqReleasePair(resp.numCopyMgrCtrls, resp.copyMgrCtrlList);
    zqReleasePair(resp.numCenteras, resp.centeraList);
    zqReleasePair(resp.numAccessNodes, resp.accessNodeList);
    zqReleasePair(resp.numDRUs, resp.druList);
    zqReleasePair(resp.numDevices, resp.deviceList, [](MMDeviceInfo& e) {
        // A null controllers pointer is left alone. Otherwise it is deleted and its count reset.
        if (e.controllers != nullptr) {
            delete[] e.controllers;
            e.controllers = nullptr;
            e.numControllers = 0;
        }
    });
}

// ---------------------------------------------------------------- media agent lists

int ZQMMDBConfig::getMediaAgentList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBConfig::getMediaAgentList70";
    (void)maInList; // every media agent is listed, whatever the listing was given
    // The procedure is always asked with kAllMediaAgents, whatever text the listing was given.
    MMConfigGetMediaAgentList st(nullptr);
    st.setValues(kAllMediaAgents);

    MMMediaAgentInfoExStruct70* built = nullptr;
    // A row's o_NumItems is the announced count. The sizing lambda allocates that many entries,
    // and the entry lambda fills the slot at index.
    return zqReadAnnouncedList(
        st, [](const MMConfigGetMediaAgentList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetMediaAgentList_t&, std::uint32_t capacity) {
            // For a count of 0 nothing is allocated. numMediaAgents becomes 0 and mediaAgentList
            // keeps its old value.
            if (capacity > 0) {
                built = new (std::nothrow) MMMediaAgentInfoExStruct70[capacity];
                if (built == nullptr) {
                    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
                    setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the media agent list");
                    m_bDBError = true;
                    m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for %u media agents", ZQ_FILE, __LINE__,
                                  capacity);
                    return -1;
                }
                // The array goes into resp before any entry is filled, so a later failure still
                // leaves it there for release.
                resp.mediaAgentList = built;
            }
            resp.numMediaAgents = capacity;
            return 0;
        },
        [&](std::uint32_t index, const MMConfigGetMediaAgentList_t& row) {
            MMMediaAgentInfoExStruct70& entry = built[index];
            entry.attribute = row.o_MAAttribute;
            zqstrcpy(entry.netHostName, row.o_netHostName);
            zqstrcpy(entry.clientName, row.o_clientName);
            entry.hostType = row.o_hostType;
            entry.softState = row.o_softState;
            entry.enabled = row.o_enabled;
            entry.offlineReason = row.o_MAOfflineReason;
            entry.clientId = row.o_ClientId;
            // simOsId is widened to 64 bits.
            entry.simOsId = static_cast<std::int64_t>(row.o_SimOsId);
            zqstrcpy(entry.installDir, row.o_MAInstallDir);
            return 0;
        },
        [&](int rc) {
            // The entries read so far stay in the response for its release.
            zqSetCode(*this, MM_CONFIG_ERR_MA_LIST, true, st.getErrorStr(rc));
            m_debug.Error(kTag, ":%s:%d: Retrieving Media Agents list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}

int ZQMMDBConfig::getMediaAgentListEx(MMGetMediaAgentListExReq& req, MMGetMediaAgentListExResp& resp)
{
    static const char kTag[] = "ZQMMDBConfig::getMediaAgentListEx";
    (void)req;
    MMHostDB hostDb(m_debug);
    MMMiscDB miscDb(m_debug);
    MMHost_t* hosts = nullptr;
    int numHosts = 0;

    // The host list is still passed to DeleteList when getList fails.
    if (hostDb.getList(hosts, numHosts, nullptr) != 0) {
        zqTableFailed(*this, m_debug, hostDb, kTag,
                      ":%s:%d: Failed to get the media agent hosts. Error Code [%d], Error String [%s]", ZQ_FILE,
                      __LINE__);
        MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
        return -1;
    }
    // A negative host count is treated as 0. new[0] still returns a non-null pointer.
    const std::uint32_t count = numHosts > 0 ? static_cast<std::uint32_t>(numHosts) : 0u;
    MMMediaAgentInfoExStruct* list = new (std::nothrow) MMMediaAgentInfoExStruct[count];
    if (list == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the media agent list");
        m_bDBError = true;
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for %u media agents", ZQ_FILE, __LINE__, count);
        MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
        return -1;
    }
    // The list is placed in resp before the loop. A later failure returns with a partly filled
    // list that freeMediaAgentListEx must release.
    resp.mediaAgentList = list;
    resp.numMediaAgents = count;

    for (std::uint32_t i = 0; i < count; ++i) {
        const MMHost_t& host = hosts[i];
        APP_Client_t client;
        // Client and Sim OS info are read per host with no transaction. Any failure stops the
        // listing.
        if (miscDb.getClientInfo(host.ClientId, client, nullptr) != 0) {
            zqPassError(*this, miscDb);
            m_debug.Error(kTag, ":%s:%d: Failed to get mediaAgent name for host %d. due to error %d, string: %s",
                          ZQ_FILE, __LINE__, host.ClientId, m_errorCode, m_errorString);
            MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
            return -1;
        }
        SimOperatingSystem_t os;
        if (miscDb.getSimInfo(host.ClientId, os, nullptr) != 0) {
            zqTableFailed(*this, m_debug, miscDb, kTag,
                          ":%s:%d: Failed to get Sim OS info for clinet %d. due to error %d, string: %s", ZQ_FILE,
                          __LINE__, host.ClientId);
            MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
            return -1;
        }
        MMMediaAgentInfoExStruct& entry = list[i];
        zqstrcpy(entry.netHostName, client.net_hostname);
        entry.hostType = host.MmHostType;
        entry.softState = host.MmHostSoftState;
        entry.enabled = host.MmHostEnabled;
        entry.offlineReason = host.OfflineReason;
        entry.clientId = client.id;
        entry.simOsId = static_cast<std::int64_t>(os.id);
    }
    MMHostDB::DeleteList(hosts, __FILE__, __LINE__);
    return 0;
}

void ZQMMDBConfig::freeMediaAgentListEx(MMGetMediaAgentListExResp& resp)
{
    // No null check is needed, since delete[] on null does nothing. The count is reset either way.
    delete[] resp.mediaAgentList;
    resp.mediaAgentList = nullptr;
    resp.numMediaAgents = 0;
    freeResponseStatus(resp.respHdr);
}
