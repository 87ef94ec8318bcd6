// Media agent deconfiguration.
#include "facades/ZQMMDBMediaAgent.h"

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMHost.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZQPlatformInfo.h"
#include "sys/ZqString.h"
#include "tables/IDXAccessPathDB.h"
#include "tables/IDXCacheDB.h"
#include "tables/IDXSIDBStoreDB.h"
#include "tables/MMCopyManagerCtrlDB.h"
#include "tables/MMHostDB.h"
#include "tables/MMMiscDB.h"

#include <string>
#include <utility>

namespace {

constexpr int kErrNoSuchHost = 436;
constexpr int kErrCopyMgrCtrl = 51003;
constexpr int kErrActiveSubStores = 51008;
constexpr int kErrLibraryServer = 65099;
constexpr int MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID = 2;
constexpr int MMS2_SNAPVAULT_ONTAP_COPYMGR_ID = 3;

} // namespace

// Removes the media agent named clientName step by step. It returns 0 once the agent is
// uninstalled, and -1 with the error set otherwise. Removals pass tran while lookups pass nullptr.
// The store removals of steps 2 and 3 run before the refusals of steps 4 and 5, so a refused host
// returns after those removals have already been made through tran.
int ZQMMDBMediaAgent::DeleteHost(char* clientName, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaAgent::DeleteHost";
    // Sets an error of this facade rather than of a table: the code, m_bDBError false, and the
    // text that getErrorStringForCode gives for that code.
    auto ownError = [this](int code) {
        m_errorCode = code;
        m_bDBError = false;
        getErrorStringForCode(code, m_errorString, sizeof m_errorString, 0);
    };
    // A null name is logged as an empty string.
    if (clientName == nullptr) {
        ownError(MM_ERR_BAD_ARGUMENT);
        m_debug.Error(kTag, ":%s:%d:Unable to Host Info  for client %s due to error %d, string : %s", ZQ_FILE, __LINE__,
                      "", m_errorCode, m_errorString);
        return -1;
    }

    // 1. The host.
    MMHostDB hosts(m_debug);
    MMHost_t host;
    if (hosts.getInfoByClientName(clientName, host, nullptr) != 0) {
        // A missing host returns kErrNoSuchHost with only a debug line; only m_errorCode is set
        // here, so the error text and m_bDBError keep their earlier values.
        if (hosts.getDBError() == MM_DB_NO_ROW) {
            m_debug.Debug(kTag,
                          "The given client name [%s] does not exist in DB, the client may have already been deleted.",
                          clientName);
            m_errorCode = kErrNoSuchHost;
            return -1;
        }
        return zqTableFailed(*this, m_debug, hosts, kTag,
                             ":%s:%d:Unable to Host Info  for client %s due to error %d, string : %s", ZQ_FILE,
                             __LINE__, clientName);
    }
    // hostId is the host row's ClientId. It keys every later lookup and removal except the final
    // uninstall.
    const int hostId = host.ClientId;

    // 2.-3. Orphaned and aged stores of the sub-stores the host serves.
    IDXSIDBSubStoreDB subStores(m_debug);
    IDXSIDBStoreDB stores(m_debug);
    {
        MMTableList<IdxSIDBSubStore_t> served;
        if (subStores.getListByHostClientId(hostId, served.list, served.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, subStores, kTag,
                                 ":%s:%d:Unable to SIDB sub stores for client [%d, %s]due to error %d, string : %s",
                                 ZQ_FILE, __LINE__, hostId, clientName);

        // Both helpers log with the sub-store or store table's error and return zqTableFailed's
        // result, which becomes DeleteHost's result.
        auto subStoreFailed = [&](int storeId) {
            return zqTableFailed(
                *this, m_debug, subStores, kTag,
                ":%s:%d:Unable to delete sidb substores for store [%d] for host %s due to error %d, string "
                ": %s",
                ZQ_FILE, __LINE__, storeId, clientName);
        };
        auto storeFailed = [&](int storeId) {
            return zqTableFailed(
                *this, m_debug, stores, kTag,
                ":%s:%d:Unable to delete index sidb store [%d] for host %s due to error %d, string : %s", ZQ_FILE,
                __LINE__, storeId, clientName);
        };
        // For each sub-store the host serves, its store's orphan sub-stores are removed before the
        // orphan store, and its aged sub-stores before the aged store. A store reached through
        // several served sub-stores is processed once for each of them.
        for (int i = 0; i < served.count; ++i) {
            const int storeId = served.list[i].SIDBStoreId;
            if (subStores.removeAllOrphanSubStoresForStore(storeId, tran) != 0)
                return subStoreFailed(storeId);
            if (stores.removeOrphanIdxSIDBStore(storeId, tran) != 0)
                return storeFailed(storeId);
            if (subStores.removeAgedSubStoresForStore(storeId, tran) != 0)
                return subStoreFailed(storeId);
            if (stores.removeAgedIdxSIDBStore(storeId, tran) != 0)
                return storeFailed(storeId);
        }
    }

    // 4. Refused while the host serves active sub-stores.
    {
        MMTableList<IdxSIDBSubStore_t> active;
        if (subStores.getActiveSubStoreListByHostClientId(hostId, active.list, active.count, nullptr) != 0)
            return zqTableFailed(*this, m_debug, subStores, kTag,
                                 ":%s:%d:Unable to get active sidb substore for host %s due to error %d, string : %s",
                                 ZQ_FILE, __LINE__, clientName);

        // The count is taken after the cleanup, so only sub-stores that are still active block the
        // deletion; a count of one or more refuses it.
        if (active.count >= 1) {
            ownError(kErrActiveSubStores);
            m_debug.Error(kTag,
                          ":%s:%d:Unable to delete host [%d, %s] since [%d] SIDBs are still associated..Setting error "
                          "to %d:%s",
                          ZQ_FILE, __LINE__, hostId, clientName, active.count, m_errorCode, m_errorString);
            return -1;
        }
    }

    // 5. Refused while the host is a library server, unless forced.
    unsigned long force = 0;
    ZQPlatformInfo platform;
    // The library server check is skipped only when getNumber finds the value and it is nonzero.
    // The override is logged at error level so that it shows in the log.
    if (platform.getNumber("MediaManager", "ForceDeconfigureLSMA", force) && force != 0) {
        m_debug.Error(kTag, ":%s:%d: RegKey ForceDeconfigureLSMA is set to [%lu]. Will force deconfigure LS host [%d]",
                      ZQ_FILE, __LINE__, force, hostId);
    } else {
        bool isLibraryServer = false;
        bool isOnline = false;
        // A failed check returns -1 and logs the facade's current error code and text.
        if (isLSMediaAgentAndOnline(hostId, isLibraryServer, isOnline, nullptr) != 0) {
            m_debug.Error(kTag, ":%s:%d:Failed to check if host [%d] is a LS host due to error [%d: %s]", ZQ_FILE,
                          __LINE__, hostId, m_errorCode, m_errorString);
            return -1;
        }
        if (isLibraryServer) {
            ownError(kErrLibraryServer);
            m_debug.Error(kTag, ":%s:%d:Unable to delete host [%d, %s] since it is an active library server", ZQ_FILE,
                          __LINE__, hostId, clientName);
            return -1;
        }
    }

    // 6. Copy manager controls.
    {
        MMCopyManagerCtrlDB controls(m_debug);
        // Reads the table's code and text first, then sets kErrCopyMgrCtrl as the facade's error,
        // so the log line shows both the table's cause and the code handed to the caller.
        auto controlFailed = [&]() {
            char tableText[MMS2_ERROR_TEXT_SIZE];
            controls.getLastError(tableText, sizeof tableText);
            const int tableCode = controls.getErrorCode();
            ownError(kErrCopyMgrCtrl);
            return std::make_pair(tableCode, std::string(tableText));
        };
        // Three removals run in turn: the host's LAN manager control, then its controls for copy
        // manager ids 2 and 3. The first failure ends the method.
        if (controls.removeLanManagerCtrlForHost(hostId, tran) != 0) {
            const auto table = controlFailed();
            m_debug.Error(kTag,
                          ":%s:%d:Unable to delete Copy Manager Ctrl for Lan Manager on host %s due to error %d, "
                          "string : %s..Setting error to %d:%s",
                          ZQ_FILE, __LINE__, clientName, table.first, table.second.c_str(), m_errorCode, m_errorString);
            return -1;
        }
        if (controls.removeCopyMgrCtrlForHost(hostId, MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID, tran) != 0) {
            const auto table = controlFailed();
            m_debug.Error(kTag,
                          ":%s:%d:Unable to delete Copy Manager Ctrl for MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID on "
                          "host %s due to error %d, string : %s..Setting error to %d, %s",
                          ZQ_FILE, __LINE__, clientName, table.first, table.second.c_str(), m_errorCode, m_errorString);
            return -1;
        }
        if (controls.removeCopyMgrCtrlForHost(hostId, MMS2_SNAPVAULT_ONTAP_COPYMGR_ID, tran) != 0) {
            const auto table = controlFailed();
            m_debug.Error(kTag,
                          ":%s:%d:Unable to delete Copy Manager Ctrl for MMS2_SNAPVAULT_ONTAP_COPYMGR_ID on host %s "
                          "due to error %d, string : %s..Setting error to %d, %s",
                          ZQ_FILE, __LINE__, clientName, table.first, table.second.c_str(), m_errorCode, m_errorString);
            return -1;
        }
    }

    // 7. The client row.
    APP_Client_t client;
    MMMiscDB misc(m_debug);
    // The client row is read by name; its id, not hostId, is what uninstallAgent gets in step 10.
    if (misc.getClientInfo(clientName, client, nullptr, true) != 0)
        return zqTableFailed(*this, m_debug, misc, kTag,
                             ":%s:%d:Unable to get APP_Client info for host %s due to error %d, string : %s", ZQ_FILE,
                             __LINE__, clientName);

    // 8.-9. Index access paths, with a cache that loses its last path and a
    // pool that loses its last cache.
    IDXAccessPathDB paths(m_debug);
    MMTableList<IdxAccessPath_t> hostPaths;
    if (paths.getListOfIndexPathForHost(hostId, hostPaths.list, hostPaths.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, paths, kTag,
                             ":%s:%d:Unable to get list of index access paths for host %s due to error %d, string : %s",
                             ZQ_FILE, __LINE__, clientName);

    IDXCacheDB caches(m_debug);
    // Each path's cache is counted before the path is removed, so a count of 1 means this path is
    // the cache's last. For example, take cache 5 with paths 11 and 12, both on this host: at path
    // 11 the count is 2 and the cache stays; at path 12 the count is 1, so the path and then cache
    // 5 are removed.
    for (int i = 0; i < hostPaths.count; ++i) {
        const int pathId = hostPaths.list[i].idxAccessPathId;
        const int cacheId = hostPaths.list[i].idxCacheId;
        bool lastPath = false;
        {
            MMTableList<IdxAccessPath_t> cachePaths;
            // When this lookup fails, lastPath stays false: the path is still removed, but its
            // cache is kept.
            if (paths.getListOfIndexPathForIndexCache(cacheId, cachePaths.list, cachePaths.count, nullptr) == 0) {
                // A count of 0 contradicts the host's own path on this cache, so the method
                // returns -1 without setting an error code.
                if (cachePaths.count <= 0) {
                    m_debug.Error(kTag,
                                  ":%s:%d:Weird error. GetListOfIndexPathsForIndexCache returned 0 access paths, "
                                  "eventhough the list of Index access paths for the media agent returned that this "
                                  "to be the cache",
                                  ZQ_FILE, __LINE__);
                    return -1;
                }
                lastPath = cachePaths.count == 1;
            }
        }
        if (paths.removeIDXAccessPath(pathId, tran) != 0)
            return zqTableFailed(
                *this, m_debug, paths, kTag,
                ":%s:%d:Unable to delte index access path [%d] for host %s due to error %d, string : %s", ZQ_FILE,
                __LINE__, pathId, clientName);

        if (!lastPath)
            continue;
        IdxCache_t cache;
        if (caches.getInfo(cacheId, cache, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, caches, kTag,
                ":%s:%d:Unable to retrieve index cache information for cache ID [%d] for host %s due to "
                "error %d, string : %s",
                ZQ_FILE, __LINE__, cacheId, clientName);

        // The pool's caches are listed before this cache is removed, so a count of 1 means the
        // cache was the pool's only one, and the pool is removed too.
        MMTableList<IdxCache_t> poolCaches;
        if (caches.getListOfIndexCacheForPool(cache.idxPoolId, poolCaches.list, poolCaches.count, nullptr) != 0)
            return zqTableFailed(
                *this, m_debug, caches, kTag,
                ":%s:%d:Unable to retrieve list index caches for pool id [%d] for host %s due to error %d, "
                "string : %s",
                ZQ_FILE, __LINE__, cache.idxPoolId, clientName);

        if (caches.removeIDXCache(cacheId, tran) != 0)
            return zqTableFailed(
                *this, m_debug, caches, kTag,
                ":%s:%d:Unable to remove the index cache with the id [%d] for host %s due to error %d, "
                "string : %s",
                ZQ_FILE, __LINE__, cache.idxCacheId, clientName);

        if (poolCaches.count == 1) {
            IDXPoolDB pools(m_debug);
            if (pools.removeIDXPool(cache.idxPoolId, tran) != 0)
                return zqTableFailed(
                    *this, m_debug, pools, kTag,
                    ":%s:%d:Unable to remove the index pool with the id [%d] for host %s due to error %d, "
                    "string : %s",
                    ZQ_FILE, __LINE__, cache.idxPoolId, clientName);
        }
    }

    // 10. The agent itself.
    if (hosts.uninstallAgent(client.id, tran) != 0)
        return zqTableFailed(*this, m_debug, hosts, kTag,
                             ":%s:%d:Unable to delete host %s due to error %d, string : %s", ZQ_FILE, __LINE__,
                             clientName);

    return 0;
}
