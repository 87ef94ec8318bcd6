// Drive pool lists of the drive pool facade: the configuration listing's
// pair, the fat list, the id and name lists, and the storage policy copies
// that use a pool.
#include "facades/ZQMMDBDrivePool.h"

#include "Db/Proc/MMConfigGetDrivePoolList.h"
#include "Db/Proc/MMS2GetDrivePoolListForERLib.h"
#include "Db/Proc/MMS2getArchGrpNCopyListByDPId.h"
#include "db/ZqReadScope.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/drives/MMMasterPoolDB.h"
#include "tables/drives/MMNDMPHostInfoDB.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// A malloc copy of text; null when no memory.
char* mallocText(const char* text)
{
    const std::size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

// ---------------------------------------------------------------- configuration listing

int ZQMMDBDrivePool::getDrivePoolFatList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getDrivePoolFatList70";
    MMConfigGetDrivePoolList st(nullptr);
    st.setValues(maInList != nullptr ? maInList : "");

    auto noMemory = [&]() {
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive pool list");
        m_bDBError = true;
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory for DrivePool List", ZQ_FILE, __LINE__);
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        return -1;
    };

    MMDrivePoolFatInfo70* entries = nullptr;
    return zqReadAnnouncedList(
        st, [](const MMConfigGetDrivePoolList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetDrivePoolList_t&, std::uint32_t capacity) {
            // The first row announces the number of rows; the array never
            // takes more (a count of 0 or less: no array, rows dropped).
            if (capacity > 0) {
                entries = new (std::nothrow) MMDrivePoolFatInfo70[capacity];
                if (entries == nullptr)
                    return noMemory();
                resp.drivePoolList = entries;
            }
            resp.numDrivePools = capacity;
            return 0;
        },
        [&](std::uint32_t index, const MMConfigGetDrivePoolList_t& row) {
            MMDrivePoolFatInfo70& entry = entries[index];
            entry.drivePoolId = row.o_llDrivePoolId;
            entry.drivePoolName = zqOwnedText(row.o_sDrivePoolName);
            if (entry.drivePoolName == nullptr)
                return noMemory();
            entry.libraryId = row.o_llLibraryId;
            entry.drivePoolType = row.o_iDrivePoolType;
            entry.masterDrivePoolId = row.o_masterDrivePoolId;
            entry.maClientId = row.o_MAClientId;
            const struct {
                const char* column;
                char*& text;
            } proxies[] = {{row.o_sProxyClientHost, entry.proxyClientHost},
                           {row.o_sProxyClientLogin, entry.proxyClientLogin},
                           {row.o_sProxyClientPassword, entry.proxyClientPassword}};
            for (const auto& proxy : proxies) {
                if (proxy.column[0] == '\0')
                    continue;
                proxy.text = zqOwnedText(proxy.column);
                if (proxy.text == nullptr)
                    return noMemory();
            }
            entry.copyManagerCtrlId = row.o_copyManagerCtrlId;
            entry.costCategory.costCategoryId = row.o_CostCategoryID;
            return 0;
        },
        [&](int rc) {
            // The entries read so far stay in the response for its release.
            setError(MM_ERR_DATABASE, "Retrieving the drive pool list failed");
            appendError(": ");
            appendError(st.getErrorStr(rc));
            m_bDBError = true;
            zqMarkCodeCause(*this);
            m_debug.Error(kTag, ":%s:%d: Retrieving DrivePool list failed. Error Code [%d], Error String [%s]", ZQ_FILE,
                          __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}

// ---------------------------------------------------------------- pool selection

namespace {

// The drive pools of a library, a media agent, both or all (see
// getDrivePoolFatList). hostClientId receives the media agent's client id
// when a client name was given. -1 with the failing table's error copied
// into facade and an error line.
int selectPools(MMDebug& debug, MMS2BaseError& facade, const char* tag, int libraryId, const char* clientName,
                const char* hostLine, MMPackedRows<MMDrivePool_t>& pools, int& hostClientId)
{
    MMDrivePoolDB poolTable(debug);
    int rc = 0;
    if (clientName[0] != '\0') {
        MMHostDB hosts(debug);
        MMHost_t host;
        if (hosts.getInfoByClientName(clientName, host, nullptr) != 0)
            return zqTableFailed(facade, debug, hosts, tag, hostLine, ZQ_FILE, __LINE__, clientName);

        hostClientId = host.ClientId;
        rc = libraryId > 0 ? poolTable.getList(libraryId, host.ClientId, pools, nullptr)
                           : poolTable.getListByHostId(host.ClientId, pools, nullptr);
    } else {
        rc = libraryId > 0 ? poolTable.getList(libraryId, pools, nullptr) : poolTable.getList(pools, nullptr);
    }
    if (rc != 0)
        return zqTableFailed(facade, debug, poolTable, tag,
                             ":%s:%d: Failed to get DrivePool List due to error %d, string: %s", ZQ_FILE, __LINE__);

    return 0;
}

// What the id and name lists take of a pool.
const MMColumns& nameColumns()
{
    static const MMColumns columns(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)),
                                   {"drivePoolId", "drivePoolName"});
    return columns;
}

// The id and name entries of pools (count of them), or null when no memory.
MMDrivePoolInfo* nameEntries(const MMPackedRows<MMDrivePool_t>& pools, int count)
{
    MMDrivePoolInfo* entries = new (std::nothrow) MMDrivePoolInfo[static_cast<std::size_t>(count)];
    if (entries == nullptr)
        return nullptr;
    MMDrivePool_t pool;
    for (int i = 0; i < count; ++i) {
        pools.get(i, pool);
        entries[i].drivePoolId = pool.drivePoolId;
        zqstrcpy(entries[i].drivePoolName, pool.drivePoolName);
    }
    return entries;
}

const char kHostLine[] = ":%s:%d: Failed to get Host Info for host %s due to error %d, string: %s";
const char kHostLineLibrary[] = ":%s:%d: Failed to get Host Info for  host %s due to error %d, string: %s";

} // namespace

// ---------------------------------------------------------------- fat list

// What one fat list carries from step to step: the pools selected, the
// tables their references are read from, and the master pools, media agent
// host names, NDMP hosts and proxies read once for the list, each kind in
// one statement, in maps of what the entries take from them.
struct ZQMMDB_INTERNAL ZQMMDBDrivePool::FatListCall {
    FatListCall(MMDebug& debug, MMGetDrivePoolList3Resp& r)
        : resp(r), pools(poolColumns()), misc(debug), masterPools(debug), ndmpHosts(debug), proxyClients(debug),
          ndmpRows(ndmpColumns())
    { }
    static constexpr const char* kTag = "ZQMMDBDrivePool::getDrivePoolFatList";

    // What the entries take of a pool, its master pool, its media agent and
    // its NDMP host.
    static const MMColumns& poolColumns()
    {
        static const MMColumns columns(zqRowLayout(static_cast<const MMDrivePool_t*>(nullptr)),
                                       {"drivePoolId", "drivePoolName", "drivePoolType", "copyManagerCtrlId",
                                        "masterPoolId", "clientId", "ndmpHostId"});
        return columns;
    }
    static const MMColumns& masterColumns()
    {
        static const MMColumns columns(zqRowLayout(static_cast<const MMMasterPool_t*>(nullptr)),
                                       {"MasterPoolId", "LibraryId"});
        return columns;
    }
    static const MMColumns& clientColumns()
    {
        static const MMColumns columns(zqRowLayout(static_cast<const APP_Client_t*>(nullptr)), {"id", "net_hostname"});
        return columns;
    }
    static const MMColumns& ndmpColumns()
    {
        static const MMColumns columns(zqRowLayout(static_cast<const MMNDMPHostInfo_t*>(nullptr)),
                                       {"NDMPHostId", "UserName", "Password", "NasClientId"});
        return columns;
    }

    struct Master {
        int masterPoolId;
        int libraryId;
    };
    MMGetDrivePoolList3Resp& resp;
    bool libraryAndClient = false;
    MMPackedRows<MMDrivePool_t> pools;
    int hostClientId = 0;
    int count = 0;
    MMMiscDB misc;
    APP_Client_t requestClient; // the media agent of every pool, with a library and a media agent
    MMMasterPoolDB masterPools;
    MMNDMPHostInfoDB ndmpHosts;
    MMMiscDB proxyClients;
    std::unordered_map<long long, Master> masterMap;
    std::unordered_map<long long, std::string> hostMap;
    MMPackedRows<MMNDMPHostInfo_t> ndmpRows;    // wiped when they go
    std::unordered_map<long long, int> ndmpMap; // host id -> its row in ndmpRows
    std::unordered_map<long long, std::string> proxyMap;
    bool mastersRead = true, clientsRead = true, ndmpRead = true, proxiesRead = true;
    MMDrivePool_t pool;          // each pool of the list in turn
    MMNDMPHostInfo_t listedNdmp; // an NDMP host read for the list; wipes its password when it goes
};

int ZQMMDBDrivePool::getDrivePoolFatList(MMGetDrivePoolList3Req& req, MMGetDrivePoolList3Resp& resp)
{
    freeResponseStatus(resp.respHdr); // an error text an earlier call left
    resp.respHdr = MMSResponseHdr();
    resp.numDrivePools = 0;
    resp.drivePoolList = nullptr;

    char clientName[MM_DRIVE_POOL_CLIENT_NAME_SIZE];
    zqstrcpy(clientName, req.clientName, sizeof clientName); // terminated whatever the caller left

    ZqReadScope reads; // one snapshot for the pools and what they refer to
    FatListCall c(m_debug, resp);
    c.libraryAndClient = req.libraryId > 0 && clientName[0] != '\0';
    if (selectPools(m_debug, *this, c.kTag, req.libraryId, clientName, kHostLine, c.pools, c.hostClientId) != 0)
        return -1;
    c.count = c.pools.size();
    if (fatListRequestClient(c) != 0 || fatListAllocate(c) != 0 || fatListReadReferences(c) != 0)
        return -1;
    for (int i = 0; i < c.count; ++i)
        if (fatListEntry(c, i) != 0)
            return -1;
    return 0;
}

// With both a library and a media agent every pool is that media agent's:
// its host name is read once.
int ZQMMDBDrivePool::fatListRequestClient(FatListCall& c)
{
    if (c.libraryAndClient && c.count > 0 && c.misc.getClientInfo(c.hostClientId, c.requestClient, nullptr) != 0)
        return zqTableFailed(*this, m_debug, c.misc, c.kTag,
                             ":%s:%d: Failed to get APP_Client Info for APP_Client %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, c.hostClientId);
    return 0;
}

// The array of entries, one per pool (no memory: code 105, no line).
int ZQMMDBDrivePool::fatListAllocate(FatListCall& c)
{
    c.resp.numDrivePools = c.count;
    if (c.count <= 0)
        return 0;
    c.resp.drivePoolList = new (std::nothrow) MMDrivePoolFatInfo[static_cast<std::size_t>(c.count)];
    if (c.resp.drivePoolList == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive pool list");
        c.resp.numDrivePools = 0;
        return -1;
    }
    return 0;
}

// The master pools, media agents, NDMP hosts and their proxies of every
// pool, each kind in one statement. A row such a read does not hold is read
// on its own later, so a missing one fails its entry; a read that failed
// fails the first entry that needs it.
int ZQMMDBDrivePool::fatListReadReferences(FatListCall& c)
{
    try {
        std::vector<long long> masterIds, clientIds, ndmpIds, proxyIds;
        masterIds.reserve(static_cast<std::size_t>(c.count));
        if (!c.libraryAndClient)
            clientIds.reserve(static_cast<std::size_t>(c.count));
        for (int i = 0; i < c.count; ++i) {
            c.pools.get(i, c.pool);
            masterIds.push_back(c.pool.masterPoolId);
            if (!c.libraryAndClient)
                clientIds.push_back(c.pool.clientId);
            if (c.pool.drivePoolType == MM_DRIVE_POOL_TYPE_NDMP)
                ndmpIds.push_back(c.pool.ndmpHostId);
        }
        c.masterMap.reserve(masterIds.size());
        c.mastersRead = c.masterPools.getListByIds(masterIds, c.masterColumns(), [&](const MMMasterPool_t& r) {
            c.masterMap.emplace(r.MasterPoolId, FatListCall::Master {r.MasterPoolId, r.LibraryId});
        }) == 0;
        c.hostMap.reserve(clientIds.size());
        c.clientsRead = c.misc.getClientListByIds(clientIds, c.clientColumns(), [&](const APP_Client_t& r) {
            c.hostMap.emplace(r.id, r.net_hostname);
        }) == 0;
        c.ndmpRead = c.ndmpHosts.getListByIds(ndmpIds, c.ndmpColumns(), [&](const MMNDMPHostInfo_t& r) {
            // Of rows with one id the first wins, as a read of that id gives.
            if (c.ndmpMap.emplace(r.NDMPHostId, c.ndmpRows.size()).second) {
                c.ndmpRows.add(r);
                proxyIds.push_back(r.NasClientId);
            }
        }) == 0;
        if (c.ndmpRead)
            c.proxiesRead = c.proxyClients.getClientListByIds(proxyIds, c.clientColumns(), [&](const APP_Client_t& r) {
                c.proxyMap.emplace(r.id, r.net_hostname);
            }) == 0;
    } catch (const std::bad_alloc&) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive pool list");
        return -1;
    }
    return 0;
}

// Entry i: the pool with its master pool, its media agent's host name and,
// for an NDMP pool, its NDMP host and proxy.
int ZQMMDBDrivePool::fatListEntry(FatListCall& c, int i)
{
    const MMDrivePool_t& pool = c.pool;
    c.pools.get(i, c.pool);
    MMDrivePoolFatInfo& entry = c.resp.drivePoolList[i];
    entry.drivePoolId = pool.drivePoolId;

    FatListCall::Master master {0, 0};
    const auto knownMaster = c.mastersRead ? c.masterMap.find(pool.masterPoolId) : c.masterMap.end();
    if (knownMaster != c.masterMap.end()) {
        master = knownMaster->second;
    } else {
        MMMasterPool_t row;
        if (!c.mastersRead || c.masterPools.getInfoByDrivePoolId(pool.drivePoolId, row, nullptr) != 0)
            return zqTableFailed(*this, m_debug, c.masterPools, c.kTag,
                                 ":%s:%d: Failed to Library Id for Drive Pool %s due to error %d, string: %s", ZQ_FILE,
                                 __LINE__, pool.drivePoolName);
        master = FatListCall::Master {row.MasterPoolId, row.LibraryId};
    }

    entry.masterDrivePoolId = master.masterPoolId;
    entry.libraryId = master.libraryId;
    entry.drivePoolType = pool.drivePoolType;
    entry.copyManagerCtrlId = pool.copyManagerCtrlId;
    entry.drivePoolName = zqOwnedText(pool.drivePoolName);
    if (entry.drivePoolName == nullptr)
        return fatListNoMemory(c);

    APP_Client_t client;
    const char* maHostName = c.requestClient.net_hostname;
    if (!c.libraryAndClient) {
        const auto known = c.clientsRead ? c.hostMap.find(pool.clientId) : c.hostMap.end();
        if (known != c.hostMap.end()) {
            maHostName = known->second.c_str();
        } else {
            if (!c.clientsRead || c.misc.getClientInfo(pool.clientId, client, nullptr) != 0)
                return zqTableFailed(
                    *this, m_debug, c.misc, c.kTag,
                    ":%s:%d: Failed to get APP_Client Info for Drive Pool %s due to error %d, string: %s", ZQ_FILE,
                    __LINE__, pool.drivePoolName);
            maHostName = client.net_hostname;
        }
    }
    entry.maHostName = zqOwnedText(maHostName);
    if (entry.maHostName == nullptr)
        return fatListNoMemory(c);

    if (pool.drivePoolType == MM_DRIVE_POOL_TYPE_NDMP)
        return fatListNdmp(c, entry);
    return 0;
}

// The NDMP host of the pool in turn: its proxy's host name, user name and
// password into the entry.
int ZQMMDBDrivePool::fatListNdmp(FatListCall& c, MMDrivePoolFatInfo& entry)
{
    const MMDrivePool_t& pool = c.pool;
    MMNDMPHostInfo_t ndmpRow; // wipes its password when it goes
    const MMNDMPHostInfo_t* ndmp = nullptr;
    const auto listed = c.ndmpRead ? c.ndmpMap.find(pool.ndmpHostId) : c.ndmpMap.end();
    if (listed != c.ndmpMap.end()) {
        c.ndmpRows.get(listed->second, c.listedNdmp);
        ndmp = &c.listedNdmp;
    } else {
        if (!c.ndmpRead || c.ndmpHosts.getInfo(pool.ndmpHostId, ndmpRow, nullptr) != 0)
            return zqTableFailed(*this, m_debug, c.ndmpHosts, c.kTag,
                                 ":%s:%d: Failed to retrive NDMP infofor DrivePool %d, NDMPHostId %d, due to error %d, "
                                 "string: %s",
                                 ZQ_FILE, __LINE__, pool.drivePoolId, pool.ndmpHostId);
        ndmp = &ndmpRow;
    }

    APP_Client_t proxy;
    const char* proxyHost = nullptr;
    const auto known = c.proxiesRead ? c.proxyMap.find(ndmp->NasClientId) : c.proxyMap.end();
    if (known != c.proxyMap.end()) {
        proxyHost = known->second.c_str();
    } else {
        if (!c.proxiesRead || c.proxyClients.getClientInfo(ndmp->NasClientId, proxy, nullptr) != 0)
            return zqTableFailed(*this, m_debug, c.proxyClients, c.kTag,
                                 ":%s:%d: Failed to get APP_Client Info for APP_Client %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, ndmp->NasClientId);
        proxyHost = proxy.net_hostname;
    }

    entry.proxyClientHost = zqOwnedText(proxyHost);
    entry.proxyClientLogin = zqOwnedText(ndmp->UserName);
    entry.proxyClientPassword = zqOwnedText(ndmp->Password);
    if (entry.proxyClientHost == nullptr || entry.proxyClientLogin == nullptr || entry.proxyClientPassword == nullptr)
        return fatListNoMemory(c);
    return 0;
}

// A text of the pool in turn could not be allocated: critical event, code
// 105, error line; -1.
int ZQMMDBDrivePool::fatListNoMemory(FatListCall& c)
{
    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
    setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for a text of the drive pool list");
    m_debug.Error(c.kTag, ":%s:%d: Failed to allocate memory for the texts of Drive Pool %d", ZQ_FILE, __LINE__,
                  c.pool.drivePoolId);
    return -1;
}

void ZQMMDBDrivePool::freeGetDrivePoolList3Resp(MMGetDrivePoolList3Resp& resp)
{
    freeResponseStatus(resp.respHdr);
    if (resp.drivePoolList == nullptr)
        return;
    for (std::int32_t i = 0; i < resp.numDrivePools; ++i)
        resp.drivePoolList[i].releaseTexts();
    // Entries beyond the count free their own texts with the array.
    resp.numDrivePools = 0;
    delete[] resp.drivePoolList;
    resp.drivePoolList = nullptr;
}

// ---------------------------------------------------------------- id and name lists

int ZQMMDBDrivePool::getDrivePoolList(MMGetDrivePoolList2Req& req, MMGetDrivePoolList2Resp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getDrivePoolList";
    char clientName[MM_DRIVE_POOL_CLIENT_NAME_SIZE];
    zqstrcpy(clientName, req.clientName, sizeof clientName);

    ZqReadScope reads; // one snapshot for the media agent and its pools
    MMPackedRows<MMDrivePool_t> pools(nameColumns());
    int hostClientId = 0;
    if (selectPools(m_debug, *this, kTag, req.libraryId, clientName, req.libraryId > 0 ? kHostLineLibrary : kHostLine,
                    pools, hostClientId) != 0)
        return -1;

    const int count = pools.size();
    if (count <= 0)
        return 0;
    MMDrivePoolInfo* entries = nameEntries(pools, count);
    if (entries == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive pool list");
        return -1;
    }
    resp.drivePoolList = entries;
    resp.numDrivePools = count;
    return 0;
}

void ZQMMDBDrivePool::freeGetDrivePoolList2Resp(MMGetDrivePoolList2Resp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Freed whenever it is set, also under a count of 0, so nothing leaks.
    delete[] resp.drivePoolList;
    resp.drivePoolList = nullptr;
}

int ZQMMDBDrivePool::getDrivePoolList(int clientId, int libraryId, MMDrivePoolInfo*& list, int& count)
{
    static const char kTag[] = "ZQMMDBDrivePool::getDrivePoolList";
    MMDrivePoolDB poolTable(m_debug);
    MMPackedRows<MMDrivePool_t> pools(nameColumns());
    int rc = 0;
    if (clientId > 0 && libraryId > 0)
        rc = poolTable.getList(libraryId, clientId, pools, nullptr);
    else if (clientId > 0)
        rc = poolTable.getListByHostId(clientId, pools, nullptr);
    else
        rc = poolTable.getList(libraryId, pools, nullptr);
    count = rc == 0 ? pools.size() : 0;
    if (rc != 0)
        return zqTableFailed(*this, m_debug, poolTable, kTag,
                             ":%s:%d: Failed to get DrivePool List due to error %d, string: %s", ZQ_FILE, __LINE__);

    if (count < 1)
        return 0;
    MMDrivePoolInfo* entries = nameEntries(pools, count);
    if (entries == nullptr) {
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive pool list");
        count = 0;
        return -1;
    }
    list = entries;
    return 0;
}

namespace {

// Every row of a procedure kept by each (which may grow a vector): 0 at the
// end of the rows, what failed(code) returns for a read error, or -1 with
// 105 and noMemory as the text when keeping a row ran out of memory (the
// read is then ended).
template <class Statement, class Each, class Failed>
int keepRows(MMS2BaseError& facade, Statement& st, Each each, Failed failed, const char* noMemory)
{
    try {
        return zqReadRows(st, each, failed);
    } catch (const std::bad_alloc&) {
        st.closeCursor();
        facade.setError(MM_ERR_NO_MEMORY, noMemory);
        return -1;
    }
}

} // namespace

int ZQMMDBDrivePool::getDrivePoolListForER(int libraryId, MMDrivePoolInfo*& list, int& count)
{
    static const char kTag[] = "ZQMMDBDrivePool::getDrivePoolListForER";
    count = 0;
    list = nullptr;
    MMS2GetDrivePoolListForERLib st(nullptr);
    st.setValues(libraryId);

    std::vector<MMDrivePoolInfo> rows;
    const int rc = keepRows(
        *this, st,
        [&](const MMS2GetDrivePoolListForERLib_t& row) {
            rows.emplace_back();
            rows.back().drivePoolId = row.DrivePoolId;
            zqstrcpy(rows.back().drivePoolName, row.DrivePoolName);
        },
        [&](int rc) {
            // A read error is no short list: nothing is handed out.
            setError(MM_ERR_DATABASE, "Retrieving the drive pools of the library failed");
            appendError(": ");
            appendError(st.getErrorStr(rc));
            m_bDBError = true;
            zqMarkCodeCause(*this);
            m_debug.Error(kTag,
                          ":%s:%d: Retrieving DrivePool list of library %d failed. Error Code [%d], "
                          "Error String [%s]",
                          ZQ_FILE, __LINE__, libraryId, rc, st.getErrorStr(rc));
            return -1;
        },
        "Failed to allocate memory for the drive pool list");
    if (rc != 0)
        return rc;
    if (rows.empty())
        return 0;
    MMDrivePoolInfo* entries = new (std::nothrow) MMDrivePoolInfo[rows.size()];
    if (entries == nullptr) {
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive pool list");
        return -1;
    }
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries[i] = rows[i];
    list = entries;
    count = static_cast<int>(rows.size());
    return 0;
}

void ZQMMDBDrivePool::deleteDrivePoolListForER(MMDrivePoolInfo*& list)
{
    delete[] list;
    list = nullptr;
}

// ---------------------------------------------------------------- storage policy copies

int ZQMMDBDrivePool::getStoragePolicyCopyPair(int drivePoolId, MMStoragePolicyPair*& pairs, int& count)
{
    static const char kTag[] = "ZQMMDBDrivePool::getStoragePolicyCopyPair";
    count = 0;
    pairs = nullptr;
    if (drivePoolId <= 0)
        return 0;
    MMS2getArchGrpNCopyListByDPId st(nullptr);
    st.setValues(drivePoolId);

    struct Row {
        int groupId;
        int copyId;
        std::string groupName;
        std::string copyName;
    };
    std::vector<Row> rows;
    const int rc = keepRows(
        *this, st,
        [&](const MMS2getArchGrpNCopyListByDPId_t& row) {
            rows.push_back(Row {row.groupId, row.copyId, row.groupName, row.copyName});
        },
        [&](int rc) {
            // A read error is no short list: nothing is handed out.
            setError(MM_ERR_DATABASE, "Retrieving the storage policy copies of the drive pool failed");
            appendError(": ");
            appendError(st.getErrorStr(rc));
            m_bDBError = true;
            zqMarkCodeCause(*this);
            m_debug.Error(kTag,
                          ":%s:%d: Retrieving storage policy copies of DrivePool %d failed. Error Code "
                          "[%d], Error String [%s]",
                          ZQ_FILE, __LINE__, drivePoolId, rc, st.getErrorStr(rc));
            return -1;
        },
        "Failed to allocate memory for the storage policy copies");
    if (rc != 0)
        return rc;
    if (rows.empty())
        return 0;

    const int n = static_cast<int>(rows.size());
    MMStoragePolicyPair* built =
        static_cast<MMStoragePolicyPair*>(std::calloc(rows.size(), sizeof(MMStoragePolicyPair)));
    if (built == nullptr) {
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the storage policy copies");
        return -1;
    }
    for (int i = 0; i < n; ++i)
        new (&built[i]) MMStoragePolicyPair();
    for (int i = 0; i < n; ++i) {
        built[i].groupId = rows[static_cast<std::size_t>(i)].groupId;
        built[i].copyId = rows[static_cast<std::size_t>(i)].copyId;
        built[i].groupName = mallocText(rows[static_cast<std::size_t>(i)].groupName.c_str());
        built[i].copyName = mallocText(rows[static_cast<std::size_t>(i)].copyName.c_str());
        if (built[i].groupName == nullptr || built[i].copyName == nullptr) {
            int all = n;
            deletePair(built, all);
            setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the storage policy copies");
            return -1;
        }
    }
    pairs = built;
    count = n;
    return 0;
}

void ZQMMDBDrivePool::deletePair(MMStoragePolicyPair*& pairs, int& count)
{
    if (pairs == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        std::free(pairs[i].groupName);
        pairs[i].groupName = nullptr;
        std::free(pairs[i].copyName);
        pairs[i].copyName = nullptr;
    }
    std::free(pairs);
    pairs = nullptr;
    count = 0;
}
