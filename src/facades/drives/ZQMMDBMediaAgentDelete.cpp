// Media agent deconfiguration.
#include "facades/ZQMMDBMediaAgent.h"

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMHost.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZQPlatformInfo.h"
#include "sys/ZqSettings.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMCopyManagerCtrlDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"
#include "tables/indexcache/IDXPoolDB.h"
#include "tables/indexcache/IDXSIDBStoreDB.h"

#include <cstdio>
#include <string>
#include <utility>

namespace {

// Codes set through setOwnError for a missing host, a failed copy manager control removal, active
// sub-stores and a library-server host.
constexpr int kErrNoSuchHost = 436;
constexpr int kErrCopyMgrCtrl = 51003;
constexpr int kErrActiveSubStores = 51008;
constexpr int kErrLibraryServer = 65099;
// Copy manager ids whose controls for the host are removed in step 6.
constexpr int MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID = 2;
constexpr int MMS2_SNAPVAULT_ONTAP_COPYMGR_ID = 3;

} // namespace

namespace {
constexpr char kDeleteTag[] = "ZQMMDBMediaAgent::DeleteHost";
}

// Deletes a media agent in ten steps. The || chain runs each step only when the one before it
// returned 0, so the first failure stops the rest with its error already set. Reads run without a
// transaction and writes go through tran.
int ZQMMDBMediaAgent::DeleteHost(char* clientName, DBtran* tran)
{
    if (clientName == nullptr) {
        zqNullArgument(*this, "clientName");
        m_debug.Error(kDeleteTag, ":%s:%d:Unable to Host Info  for client %s due to error %d, string : %s", ZQ_FILE,
                      __LINE__, "", m_errorCode, m_errorString);
        return -1;
    }
    MMHost_t host;
    if (readHostToDelete(clientName, host) != 0)
        return -1;
    // The host's client id keys every step except the last, which uses the id from the APP_Client
    // row.
    const int hostId = host.ClientId;
    APP_Client_t client;
    // Orphaned and aged stores are cleared before the active sub-store check, and both refusal
    // checks come before any control, path or host row is removed.
    if (clearServedStores(hostId, clientName, tran) != 0 || refuseActiveSubStores(hostId, clientName) != 0 ||
        refuseLibraryServer(hostId, clientName) != 0 || removeCopyManagerControls(hostId, clientName, tran) != 0 ||
        readClientToDelete(clientName, client) != 0 || removeIndexAccessPaths(hostId, clientName, tran) != 0 ||
        uninstallHost(client.id, clientName, tran) != 0)
        return -1;
    return 0;
}

// Sets one of this file's own codes with the database-error flag left clear.
void ZQMMDBMediaAgent::setOwnError(int code) { zqSetCode(*this, code, false); }

// 1. The host.
int ZQMMDBMediaAgent::readHostToDelete(const char* clientName, MMHost_t& host)
{
    MMHostDB hosts(m_debug);
    if (hosts.getInfoByClientName(clientName, host, nullptr) == 0)
        return 0;
    // A missing row gets its own code and only a debug line, while any other failure takes the
    // table's error.
    if (hosts.getDBError() == MM_DB_NO_ROW) {
        m_debug.Debug(kDeleteTag,
                      "The given client name [%s] does not exist in DB, the client may have already been deleted.",
                      clientName);
        setOwnError(kErrNoSuchHost);
        return -1;
    }
    return zqTableFailed(*this, m_debug, hosts, kDeleteTag,
                         ":%s:%d:Unable to Host Info  for client %s due to error %d, string : %s", ZQ_FILE, __LINE__,
                         clientName);
}

// 2.-3. Orphaned and aged stores of the sub-stores the host serves.
int ZQMMDBMediaAgent::clearServedStores(int hostId, const char* clientName, DBtran* tran)
{
    IDXSIDBSubStoreDB subStores(m_debug);
    IDXSIDBStoreDB stores(m_debug);
    MMTableList<IdxSIDBSubStore_t> served;
    if (subStores.getListByHostClientId(hostId, served.list, served.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, subStores, kDeleteTag,
                             ":%s:%d:Unable to SIDB sub stores for client [%d, %s]due to error %d, string : %s",
                             ZQ_FILE, __LINE__, hostId, clientName);

    auto subStoreFailed = [&](int storeId) {
        return zqTableFailed(*this, m_debug, subStores, kDeleteTag,
                             ":%s:%d:Unable to delete sidb substores for store [%d] for host %s due to error %d, "
                             "string : %s",
                             ZQ_FILE, __LINE__, storeId, clientName);
    };
    auto storeFailed = [&](int storeId) {
        return zqTableFailed(*this, m_debug, stores, kDeleteTag,
                             ":%s:%d:Unable to delete index sidb store [%d] for host %s due to error %d, string : %s",
                             ZQ_FILE, __LINE__, storeId, clientName);
    };
    // Each served sub-store's store gets four removals in this order: orphaned sub-stores, the
    // orphaned store, aged sub-stores, then the aged store. A store named by two served sub-stores
    // goes through all four twice.
    for (const IdxSIDBSubStore_t& subStore : served) {
        const int storeId = subStore.SIDBStoreId;
        if (subStores.removeAllOrphanSubStoresForStore(storeId, tran) != 0)
            return subStoreFailed(storeId);
        if (stores.removeOrphanIdxSIDBStore(storeId, tran) != 0)
            return storeFailed(storeId);
        if (subStores.removeAgedSubStoresForStore(storeId, tran) != 0)
            return subStoreFailed(storeId);
        if (stores.removeAgedIdxSIDBStore(storeId, tran) != 0)
            return storeFailed(storeId);
    }
    return 0;
}

// 4. Refused while the host serves active sub-stores.
int ZQMMDBMediaAgent::refuseActiveSubStores(int hostId, const char* clientName)
{
    IDXSIDBSubStoreDB subStores(m_debug);
    MMTableList<IdxSIDBSubStore_t> active;
    if (subStores.getActiveSubStoreListByHostClientId(hostId, active.list, active.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, subStores, kDeleteTag,
                             ":%s:%d:Unable to get active sidb substore for host %s due to error %d, string : %s",
                             ZQ_FILE, __LINE__, clientName);
    // With no active sub-store, deletion goes on; with one or more it is refused and the count is
    // logged.
    if (active.count < 1)
        return 0;
    setOwnError(kErrActiveSubStores);
    m_debug.Error(kDeleteTag,
                  ":%s:%d:Unable to delete host [%d, %s] since [%d] SIDBs are still associated..Setting error to %d:%s",
                  ZQ_FILE, __LINE__, hostId, clientName, active.count, m_errorCode, m_errorString);
    return -1;
}

// 5. Refused while the host is a library server, unless forced.
int ZQMMDBMediaAgent::refuseLibraryServer(int hostId, const char* clientName)
{
    unsigned long force = 0;
    ZQPlatformInfo platform;
    // The check is skipped only when the setting is read and is nonzero; a missing setting or a
    // value of 0 runs it.
    if (platform.getNumber(zq::settings::kMediaManager, zq::settings::key::ForceDeconfigureLSMA, force) && force != 0) {
        m_debug.Error(kDeleteTag,
                      ":%s:%d: RegKey ForceDeconfigureLSMA is set to [%lu]. Will force deconfigure LS host [%d]",
                      ZQ_FILE, __LINE__, force, hostId);
        return 0;
    }
    bool isLibraryServer = false;
    bool isOnline = false;
    // A failed check refuses the deletion instead of treating the host as no library server.
    if (isLSMediaAgentAndOnline(hostId, isLibraryServer, isOnline, nullptr) != 0) {
        m_debug.Error(kDeleteTag, ":%s:%d:Failed to check if host [%d] is a LS host due to error [%d: %s]", ZQ_FILE,
                      __LINE__, hostId, m_errorCode, m_errorString);
        return -1;
    }
    // Only the library-server answer decides the refusal here.
    if (!isLibraryServer)
        return 0;
    setOwnError(kErrLibraryServer);
    m_debug.Error(kDeleteTag, ":%s:%d:Unable to delete host [%d, %s] since it is an active library server", ZQ_FILE,
                  __LINE__, hostId, clientName);
    return -1;
}

// 6. Copy manager controls.
int ZQMMDBMediaAgent::removeCopyManagerControls(int hostId, const char* clientName, DBtran* tran)
{
    MMCopyManagerCtrlDB controls(m_debug);
    // Reads the table's own code and text before this object's code becomes kErrCopyMgrCtrl, so
    // the log can show both.
    auto controlFailed = [&]() {
        char tableText[MMS2_ERROR_TEXT_SIZE];
        controls.getLastError(tableText, sizeof tableText);
        const int tableCode = controls.getErrorCode();
        // The table's failure after the code's text (a busy database marked
        // busy); the database-error flag stays clear otherwise.
        zqSetCode(*this, kErrCopyMgrCtrl, false, tableText);
        return std::make_pair(tableCode, std::string(tableText));
    };
    // LAN manager controls go first, then the controls for the two copy manager ids, and any
    // failure stops the ones after it.
    if (controls.removeLanManagerCtrlForHost(hostId, tran) != 0) {
        const auto table = controlFailed();
        m_debug.Error(kDeleteTag,
                      ":%s:%d:Unable to delete Copy Manager Ctrl for Lan Manager on host %s due to error %d, "
                      "string : %s..Setting error to %d:%s",
                      ZQ_FILE, __LINE__, clientName, table.first, table.second.c_str(), m_errorCode, m_errorString);
        return -1;
    }
    if (controls.removeCopyMgrCtrlForHost(hostId, MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID, tran) != 0) {
        const auto table = controlFailed();
        m_debug.Error(kDeleteTag,
                      ":%s:%d:Unable to delete Copy Manager Ctrl for MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID on "
                      "host %s due to error %d, string : %s..Setting error to %d, %s",
                      ZQ_FILE, __LINE__, clientName, table.first, table.second.c_str(), m_errorCode, m_errorString);
        return -1;
    }
    if (controls.removeCopyMgrCtrlForHost(hostId, MMS2_SNAPVAULT_ONTAP_COPYMGR_ID, tran) != 0) {
        const auto table = controlFailed();
        m_debug.Error(kDeleteTag,
                      ":%s:%d:Unable to delete Copy Manager Ctrl for MMS2_SNAPVAULT_ONTAP_COPYMGR_ID on host %s "
                      "due to error %d, string : %s..Setting error to %d, %s",
                      ZQ_FILE, __LINE__, clientName, table.first, table.second.c_str(), m_errorCode, m_errorString);
        return -1;
    }
    return 0;
}

// 7. The client row.
int ZQMMDBMediaAgent::readClientToDelete(const char* clientName, APP_Client_t& client)
{
    MMMiscDB misc(m_debug);
    // The client row supplies the id that uninstallHost needs, and it is read only after both
    // refusal checks pass.
    if (misc.getClientInfo(clientName, client, nullptr, true) != 0)
        return zqTableFailed(*this, m_debug, misc, kDeleteTag,
                             ":%s:%d:Unable to get APP_Client info for host %s due to error %d, string : %s", ZQ_FILE,
                             __LINE__, clientName);
    return 0;
}

// 8.-9. Index access paths, with a cache that loses its last path and a pool
// that loses its last cache.
int ZQMMDBMediaAgent::removeIndexAccessPaths(int hostId, const char* clientName, DBtran* tran)
{
    IDXAccessPathDB paths(m_debug);
    MMTableList<IdxAccessPath_t> hostPaths;
    if (paths.getListOfIndexPathForHost(hostId, hostPaths.list, hostPaths.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, paths, kDeleteTag,
                             ":%s:%d:Unable to get list of index access paths for host %s due to error %d, string : %s",
                             ZQ_FILE, __LINE__, clientName);

    // For each of the host's paths, its cache's path count is read before the removal: exactly 1
    // means this path is the cache's last, so the cache is removed after it.
    for (const IdxAccessPath_t& path : hostPaths) {
        const int pathId = path.idxAccessPathId;
        const int cacheId = path.idxCacheId;
        bool lastPath = false;
        {
            // The block ends this list's lifetime before the path is removed.
            MMTableList<IdxAccessPath_t> cachePaths;
            // If this count cannot be read, lastPath stays false, so the path is still removed and
            // the cache is kept. The count is read without a transaction, while the removals go
            // through tran.
            if (paths.getListOfIndexPathForIndexCache(cacheId, cachePaths.list, cachePaths.count, nullptr) == 0) {
                if (cachePaths.count <= 0) {
                    // The host's list named this cache, its own list has no
                    // path: the access paths changed under the call.
                    char detail[128];
                    std::snprintf(detail, sizeof detail, "index cache [%d] of access path [%d] has no access path",
                                  cacheId, pathId);
                    zqSetCode(*this, MM_ERR_NO_ROW, false, detail);
                    m_debug.Error(kDeleteTag,
                                  ":%s:%d:Weird error. GetListOfIndexPathsForIndexCache returned 0 access paths, "
                                  "eventhough the list of Index access paths for the media agent returned that this "
                                  "to be the cache",
                                  ZQ_FILE, __LINE__);
                    return -1;
                }
                // Example: a cache that reads 2 paths is kept, and one that reads 1 is removed
                // after its path.
                lastPath = cachePaths.count == 1;
            }
        }
        if (paths.removeIDXAccessPath(pathId, tran) != 0)
            return zqTableFailed(
                *this, m_debug, paths, kDeleteTag,
                ":%s:%d:Unable to delte index access path [%d] for host %s due to error %d, string : %s", ZQ_FILE,
                __LINE__, pathId, clientName);
        if (lastPath && removeLastPathCache(cacheId, clientName, tran) != 0)
            return -1;
    }
    return 0;
}

// 9. A cache that lost its last access path, and its pool when that was the
// pool's last cache.
int ZQMMDBMediaAgent::removeLastPathCache(int cacheId, const char* clientName, DBtran* tran)
{
    IDXCacheDB caches(m_debug);
    IdxCache_t cache;
    // The cache row supplies its pool id and is read without a transaction.
    if (caches.getInfo(cacheId, cache, nullptr) != 0)
        return zqTableFailed(*this, m_debug, caches, kDeleteTag,
                             ":%s:%d:Unable to retrieve index cache information for cache ID [%d] for host %s due to "
                             "error %d, string : %s",
                             ZQ_FILE, __LINE__, cacheId, clientName);

    // The pool's caches are counted before this cache is removed, so the count still includes it.
    MMTableList<IdxCache_t> poolCaches;
    if (caches.getListOfIndexCacheForPool(cache.idxPoolId, poolCaches.list, poolCaches.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, caches, kDeleteTag,
                             ":%s:%d:Unable to retrieve list index caches for pool id [%d] for host %s due to error "
                             "%d, string : %s",
                             ZQ_FILE, __LINE__, cache.idxPoolId, clientName);

    if (caches.removeIDXCache(cacheId, tran) != 0)
        return zqTableFailed(*this, m_debug, caches, kDeleteTag,
                             ":%s:%d:Unable to remove the index cache with the id [%d] for host %s due to error %d, "
                             "string : %s",
                             ZQ_FILE, __LINE__, cache.idxCacheId, clientName);

    // Example: a pool with caches 4 and 9 reads 2 and is kept, while a pool whose only cache is
    // this one reads 1 and is removed.
    if (poolCaches.count != 1)
        return 0;
    IDXPoolDB pools(m_debug);
    if (pools.removeIDXPool(cache.idxPoolId, tran) != 0)
        return zqTableFailed(*this, m_debug, pools, kDeleteTag,
                             ":%s:%d:Unable to remove the index pool with the id [%d] for host %s due to error %d, "
                             "string : %s",
                             ZQ_FILE, __LINE__, cache.idxPoolId, clientName);
    return 0;
}

// 10. The agent itself.
int ZQMMDBMediaAgent::uninstallHost(int clientId, const char* clientName, DBtran* tran)
{
    MMHostDB hosts(m_debug);
    // Uninstalls the agent by its APP_Client id as the last step, after its stores, controls,
    // paths and caches have been handled.
    if (hosts.uninstallAgent(clientId, tran) != 0)
        return zqTableFailed(*this, m_debug, hosts, kDeleteTag,
                             ":%s:%d:Unable to delete host %s due to error %d, string : %s", ZQ_FILE, __LINE__,
                             clientName);
    return 0;
}
