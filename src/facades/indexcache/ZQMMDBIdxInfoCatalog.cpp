// Index cache facade: a media agent's catalog server, the owner of the index
// cache of its first index cache access path.
#include "facades/ZQMMDBIdxInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/MMMiscDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/indexcache/IDXCacheDB.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kClientNameBuffer = 256; // the longest client name a request may carry, less one
// Set in the answer's flags when any access path of the cache has a staging path, whether or not
// the cache has an owner.
constexpr std::uint32_t kStagingPathFlag = 2;

// A port as at most 8 characters.
std::string portText(int port)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", port);
    // Cuts the text to 8 characters: port 8400 gives 8400, and -123456789 gives -1234567.
    text[8] = '\0';
    return text;
}

} // namespace

// Walks from the media agent's name to its client row, then to its access paths of cache type 1,
// then to the cache of the first path listed, and finally to that cache's owner. Everything is
// gathered into a local record and copied to info only at the end. So any failure leaves info as
// it was, and so does a media agent with no such path, which still returns 0.
int ZQMMDBIdxInfo::getCatalogServerDetails(const char* clientName, MMCatalogServerInfo& info)
{
    if (clientName == nullptr)
        return zqNullArgument(*this, "clientName");
    static const char kTag[] = "ZQMMDBIdxInfo::getCatalogServerDetails";
    const char* name = clientName != nullptr ? clientName : "";
    MMDebug debug; // this operation's own logger
    MMMiscDB misc(debug);
    APP_Client_t mediaAgent;
    if (misc.getClientInfo(clientName, mediaAgent, nullptr, true) == -1) {
        return zqTableFailed(*this, debug, misc, kTag,
                             ":%s:%d: Failed to get client info for  %s due to error = %d : %s, ", ZQ_FILE, __LINE__,
                             name);
    }

    IDXAccessPathDB paths(debug);
    MMTableList<IdxAccessPath_t> agentPaths;
    if (paths.getListOfIndexPathForHostAndCacheType(mediaAgent.id, 1, agentPaths.list, agentPaths.count, nullptr) != 0)
        return zqTableFailed(*this, debug, paths, kTag,
                             ":%s:%d: Failed to get list of IndexAccessPath for MMHostClient id [%d]due to error %d, "
                             "string %s",
                             ZQ_FILE, __LINE__, mediaAgent.id);
    if (agentPaths.count <= 0 || agentPaths.list == nullptr)
        return 0;
    // When the agent has paths to several caches, the first path in the table's order decides
    // which cache is reported.
    const int idxCacheId = agentPaths.list[0].idxCacheId;

    bool staging = false;
    {
        MMTableList<IdxAccessPath_t> cachePaths;
        if (paths.getListOfIndexPathForIndexCache(idxCacheId, cachePaths.list, cachePaths.count, nullptr) != 0)
            return zqTableFailed(*this, debug, paths, kTag,
                                 ":%s:%d: Failed to get list of IndexAccessPath for CacheId id [%d]due to error %d, "
                                 "string %s",
                                 ZQ_FILE, __LINE__, idxCacheId);
        for (const IdxAccessPath_t& path : cachePaths) {
            if (path.stagingCachePath[0] != '\0') {
                staging = true;
                break;
            }
        }
    }

    IDXCacheDB caches(debug);
    IdxCache_t cache;
    int rc = caches.getInfo(idxCacheId, cache, nullptr);
    if (rc != 0) {
        zqPassError(*this, caches);
        debug.Error(kTag, ":%s:%d: Failed to get IndexCache info for given CacheID [%d]", ZQ_FILE, __LINE__,
                    idxCacheId);
        return rc;
    }

    MMCatalogServerInfo found;
    // Without an owner, only the staging flag can reach info; the other fields keep the values the
    // local record starts with.
    if (cache.ownerClientId > 0) {
        APP_Client_t owner;
        rc = misc.getClientInfo(cache.ownerClientId, owner, nullptr);
        if (rc != 0) {
            zqPassError(*this, misc);
            debug.Error(kTag, ":%s:%d: Failed to get Client info [%d]", ZQ_FILE, __LINE__, cache.ownerClientId);
            return rc;
        }
        // Joins the host name, client name and the two ports with '*', for example
        // hostA*agentA*8400*8402.
        const std::string server = std::string(owner.net_hostname) + "*" + owner.name + "*" + portText(owner.zqdPort) +
            "*" + portText(owner.evmgrcPort);
        // A cut text would name another host or port: refused instead.
        if (server.size() >= sizeof found.catalogServer) {
            debug.Error(kTag, ":%s:%d: The catalog server text of client [%d] is %zu characters, longer than %zu",
                        ZQ_FILE, __LINE__, owner.id, server.size(), sizeof found.catalogServer - 1);
            return ownError(MM_ERR_BAD_ARGUMENT, "The catalog server text of client [%d] does not fit its field",
                            owner.id);
        }
        found.clientId = owner.id;
        zqstrcpy(found.catalogServer, server.c_str());
        found.idxCacheId = idxCacheId;
        // The cache name is bounded by both fields, so an unterminated row name is still cut to
        // fit.
        zqstrncpy(found.cacheName, cache.cacheName, strnlen(cache.cacheName, sizeof cache.cacheName),
                  sizeof found.cacheName);
        found.flags = static_cast<std::uint32_t>(cache.cacheFlags);
    } else {
        debug.DebugMM(3, 0, kTag, 0, -1, "Catalog server profile not set for this Media Agent");
    }
    if (staging)
        found.flags |= kStagingPathFlag;
    info.clientId = found.clientId;
    std::memcpy(info.catalogServer, found.catalogServer, sizeof info.catalogServer);
    std::memcpy(info.cacheName, found.cacheName, sizeof info.cacheName);
    info.idxCacheId = found.idxCacheId;
    info.flags = found.flags;
    return 0;
}

int ZQMMDBIdxInfo::executeCatSvrRequest(MMCatalogServerReq& req, MMCatalogServerResp& resp)
{
    // Zero-filled, so the copied name below is always terminated.
    char clientName[kClientNameBuffer] = {};
    // The length is bounded by the request field, so an unterminated name is measured only up to
    // that field's size. A name of 256 characters or more is refused.
    const std::size_t length = strnlen(req.clientName, sizeof req.clientName);
    // A cut name could name another client: refused.
    if (length >= sizeof clientName) {
        m_debug.Error("ZQMMDBIdxInfo::executeCatSvrRequest",
                      ":%s:%d: The client name of the request is %zu characters or more; at most %zu are accepted",
                      ZQ_FILE, __LINE__, length, sizeof clientName - 1);
        return ownError(MM_ERR_BAD_ARGUMENT, "The client name is longer than %zu characters", sizeof clientName - 1);
    }
    std::memcpy(clientName, req.clientName, length);
    return getCatalogServerDetails(clientName, resp.catalogServerInfo);
}

// Resolves the media agent's name, then asks getCatalogServerDetails for its cache owner.
// configured is true when a client id of 1 or more comes back, and isCatalogServer is true when
// that owner is this same media agent. For example, agent 7 with owner 7 gets true and true, and
// with owner 9 gets true and false. Both flags are written only on success.
int ZQMMDBIdxInfo::isCatalogServerConfiguredforMA(int maClientId, bool& configured, bool& isCatalogServer)
{
    static const char kTag[] = "ZQMMDBIdxInfo::isCatalogServerConfiguredforMA";
    MMDebug debug; // this operation's own logger
    MMMiscDB misc(debug);
    APP_Client_t mediaAgent;
    if (misc.getClientInfo(maClientId, mediaAgent, nullptr) != 0) {
        // The client table's code and text become the facade's error, marked with its cause as
        // ownError does for database errors.
        zqSetCode(*this, misc.getErrorCode(), false, misc.m_errorString);
        zqMarkCodeCause(*this);
        debug.Error(kTag, ":%s:%d: Failed to execute getClientInfo for MA ID[%d] errorCode[%d] errorString[%s]",
                    ZQ_FILE, __LINE__, maClientId, m_errorCode, m_errorString);
        return -1;
    }
    MMCatalogServerInfo info;
    const int rc = getCatalogServerDetails(mediaAgent.name, info);
    if (rc != 0) {
        debug.Error(kTag, ":%s:%d:Failed to execute getCatalogServerDetails for client[%s]", ZQ_FILE, __LINE__,
                    mediaAgent.name);
        return rc;
    }
    configured = info.clientId >= 1;
    isCatalogServer = configured && maClientId == info.clientId;
    return 0;
}
