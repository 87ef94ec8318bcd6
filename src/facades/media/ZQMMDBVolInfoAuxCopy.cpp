// Volume facade: the choice of the media agents and drive pools at both ends
// of an auxiliary copy, and the checks of a candidate drive pool's media
// agent and resources.
#include "facades/ZQMMDBVolInfo.h"

#include "Db/Platform/MMDataPath.h"
#include "Db/Platform/MMDrivePool.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/drives/MMMasterPoolDB.h"
#include "tables/drives/MMNDMPHostInfoDB.h"
#include "tables/indexcache/IDXAccessPathDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/media/MMDataPathDB.h"

namespace {

// Each tag names the method whose error lines it marks, so every log line shows which step of the
// choice failed.
constexpr char kAuxTag[] = "ZQMMDBVolInfo::getMediaAgentByVolumeForAuxCopy";
constexpr char kDestTag[] = "ZQMMDBVolInfo::getDestinationMediaAgent";
constexpr char kPoolsTag[] = "ZQMMDBVolInfo::getDrivePoolInformation";
constexpr char kAgentTag[] = "ZQMMDBVolInfo::getMediaAgentInfo";
constexpr char kOnlineTag[] = "ZQMMDBVolInfo::isResourceOnline";
constexpr char kTraceCategory[] = "MOUNT   ";

// Drive pool type that switches media-agent naming to NAS filers for the rest of an auxiliary-copy
// choice.
constexpr int kDrivePoolTypeNdmp = 3;
constexpr int kDataPathKindNas = 1;   // media agents named by their NAS filers' client ids
constexpr int kDataPathKindPlain = 3; // media agents named by their own client ids
// Bit in a data path's dataPathFlag; any path with it set is skipped when destination candidates
// are collected.
constexpr int kDataPathPassedOver = 0x8;

// Codes recorded with setOwnError when a resource check turns a pool down; the call still returns
// 0, so callers learn the reason from the facade's error rather than from a failure.
constexpr int kErrLibraryOffline = 270;
constexpr int kErrMasterPoolOffline = 271;
constexpr int kErrDrivePoolOffline = 256;
constexpr int kErrFormatNotSupported = 322;
constexpr int kErrMediaAgentOffline = 369;
constexpr int kErrNoUsableDrive = 808;
constexpr int kErrIndexPathOffline = 839;

// A failed table call of the auxiliary-copy choice: the table's code and
// text into the facade, the line at level -1 with the job id; -1. format
// takes the file, line, id, code and text.
int auxFailed(MMS2BaseError& facade, MMDebug& debug, const MMS2BaseError& table, long long jobId, int line,
              const char* format, int id)
{
    zqPassError(facade, table);
    debug.DebugLvl(kAuxTag, -1, jobId, format, ZQ_FILE, line, id, facade.m_errorCode, facade.m_errorString);
    return -1;
}

} // namespace

// ---------------------------------------------------------------- both ends

int ZQMMDBVolInfo::getMediaAgentByVolumeForAuxCopy(int volumeId, int destCopyId, int destDrivePoolId,
                                                   bool canAlterDestDrivePool, long long jobId,
                                                   ZQMMDBMediaAgentMedia_t& source,
                                                   ZQMMDBMediaAgentMedia_t& destination)
{
    // Naming media agents by their NAS filers holds for this call only.
    struct KindScope {
        // Holds a reference to m_dataPathKind, so the reset in the destructor reaches the member
        // itself on every return path, failures included.
        int& kind;
        // Starting from plain naming means a NAS setting left by an earlier call cannot carry into
        // this one; only the NDMP default pool at step 1 turns it on.
        explicit KindScope(int& k) : kind(k) { kind = kDataPathKindPlain; }
        ~KindScope() { kind = kDataPathKindPlain; }
    } kindScope(m_dataPathKind);

    // Binds the facade, its debug object and jobId, so each failure site passes only the table,
    // the line, the format and the id it reports.
    auto failed = [&](const MMS2BaseError& table, int line, const char* format, int id) {
        return auxFailed(*this, m_debug, table, jobId, line, format, id);
    };

    // 1. The destination copy's default data path and its drive pool.
    MMDataPathDB dataPaths(m_debug);
    // The default path also feeds auxProposeSourceClient when no destination pool is given and
    // getDestinationMediaAgent's last fallback, so it is read before any other table.
    MMDataPath_t defaultPath;
    if (dataPaths.getDefaultCandidate(destCopyId, defaultPath) == -1)
        return failed(dataPaths, __LINE__,
                      ":%s:%d: Failed to get Default candidate for SP Copy Id %d due to error %d, string: %s",
                      destCopyId);
    MMDrivePoolDB pools(m_debug);
    MMDrivePool_t defaultPool;
    if (pools.getInfo(defaultPath.drivePoolId, defaultPool) == -1)
        return failed(pools, __LINE__,
                      ":%s:%d: Failed to get Default Drivepools for SP DrivePool Id %d due to error %d, string: %s",
                      defaultPath.drivePoolId);
    // The kind set here is read by every nested call below (proposal, source choice, destination
    // choice, getMediaAgentInfo) until KindScope resets it.
    if (defaultPool.drivePoolType == kDrivePoolTypeNdmp)
        m_dataPathKind = kDataPathKindNas;

    // 2. The requested destination pool, unless it is gone.
    MMDrivePool_t destPool;
    // Short-circuit: with destDrivePoolId 0 or below no read happens and destPool stays unread,
    // because auxProposeSourceClient tests the id before it touches the pool.
    if (destDrivePoolId > 0 && pools.getInfo(destDrivePoolId, destPool) != 0) {
        if (pools.getDBError() != MM_DB_NO_ROW)
            return failed(pools, __LINE__,
                          ":%s:%d: Failed to get Host to DrivePool info for  DrivePool %d due to error %d, string: %s",
                          destDrivePoolId);
        // A missing row is not an error: the request falls back to no destination pool, so later
        // steps use the default path and the copy's data paths instead.
        m_debug.DebugMM(1, 0, kTraceCategory, jobId, volumeId,
                        "IGNORING DESTINATION DRIVEPOOL %d AS IT IS NO LONGER PRESENT. RESETTING THIS TO 0",
                        destDrivePoolId);
        destDrivePoolId = 0;
    }

    // 3. The source, proposed from the destination side.
    int proposed = 0;
    // A non-zero result has already been logged and passed into the facade by the helper, so this
    // only propagates -1.
    if (auxProposeSourceClient(destDrivePoolId, destPool, defaultPath, jobId, proposed) != 0)
        return -1;
    // The first source choice is steered toward the destination side's media agent, so that source
    // and destination can share one.
    if (getMediaAgentAndDrivePoolForVolume(volumeId, proposed, jobId, source, destCopyId) == -1)
        return -1;

    // 4. The destination.
    if (getDestinationMediaAgent(destCopyId, destDrivePoolId, source, destination, defaultPath,
                                 canAlterDestDrivePool) == -1)
        return -1;

    // 5. Ends that differ: the source again, proposing the destination's
    // media agent.
    const bool nas = m_dataPathKind == kDataPathKindNas;
    // For example, without NAS naming, source client 12 and destination client 20 differ, so the
    // source is chosen again, proposing 20; under NAS naming a differing filer id also triggers
    // it.
    if ((nas && source.nasClientId != destination.nasClientId) || source.clientId != destination.clientId) {
        // The second choice overwrites source in place; the destination picked in step 4 is kept
        // as it is.
        if (getMediaAgentAndDrivePoolForVolume(volumeId, nas ? destination.nasClientId : destination.clientId, jobId,
                                               source, destCopyId) == -1)
            return -1;
    }
    // Still differing after the retry means the copy crosses two media agents; this is only
    // traced, and the call still succeeds.
    if (source.clientId != destination.clientId) {
        m_debug.DebugMM(1, 0, kTraceCategory, jobId, volumeId,
                        "Auxillary Copy may not happen LANFREE as Source Client  = (%s)%d and \tDestination Client = "
                        "(%s)%d.",
                        source.mediaAgentName, source.clientId, destination.mediaAgentName, destination.clientId);
        m_debug.DebugMM(3, 0, kTraceCategory, jobId, volumeId,
                        "Input: VolumeId = %d, \tdestCopyId = %d, destDrivePoolId = %d, canAlterDestDrivePool = %s",
                        volumeId, destCopyId, destDrivePoolId, canAlterDestDrivePool ? "TRUE" : "FALSE");
    }
    // 0 even when the ends differ; only table and choice failures give -1.
    return 0;
}

// Sets proposed to the client id the source choice should favour; returns 0, or -1 after passing
// and logging a table failure.
int ZQMMDBVolInfo::auxProposeSourceClient(int destDrivePoolId, const MMDrivePool_t& destPool,
                                          const MMDataPath_t& defaultPath, long long jobId, int& proposed)
{
    auto failed = [&](const MMS2BaseError& table, int line, const char* format, int id) {
        return auxFailed(*this, m_debug, table, jobId, line, format, id);
    };
    // No destination pool: the default data path's host client is proposed, whatever the naming
    // kind.
    if (destDrivePoolId <= 0) {
        proposed = defaultPath.hostClientId;
        return 0;
    }
    // The requested pool's media agent, or its NAS filer.
    if (m_dataPathKind == kDataPathKindNas) {
        // Under NAS naming the proposal is the requested pool's filer, reached through the pool's
        // NDMP host record.
        MMNDMPHostInfoDB ndmpHosts(m_debug);
        MMNDMPHostInfo_t ndmpHost;
        if (ndmpHosts.getInfo(destPool.ndmpHostId, ndmpHost) != 0)
            return failed(ndmpHosts, __LINE__,
                          ":%s:%d: Failed to get NDMPHostInfo for ndmphostId %d due to error %d, string: %s",
                          destPool.ndmpHostId);
        // A positive NasClientId is used directly; otherwise the NDMP host id itself is looked up
        // as a client and that client's id is proposed.
        if (ndmpHost.NasClientId > 0) {
            proposed = ndmpHost.NasClientId;
            return 0;
        }
        MMMiscDB misc(m_debug);
        APP_Client_t client;
        if (misc.getClientInfo(ndmpHost.NDMPHostId, client) != 0)
            return failed(misc, __LINE__, ":%s:%d: Failed APP_Client info for Host %d due to error %d, string: %s",
                          ndmpHost.NDMPHostId);
        proposed = client.id;
        return 0;
    }
    // Plain naming: the host record for the pool's client id gives the proposed client.
    MMHostDB hosts(m_debug);
    MMHost_t host;
    if (hosts.getInfo(destPool.clientId, host) != 0)
        return failed(hosts, __LINE__, ":%s:%d: Failed to get Host info for  Host  %d due to error %d, string: %s",
                      destPool.clientId);
    proposed = host.ClientId;
    return 0;
}

// ---------------------------------------------------------------- destination

int ZQMMDBVolInfo::getDestinationMediaAgent(int destCopyId, int destDrivePoolId, ZQMMDBMediaAgentMedia_t& source,
                                            ZQMMDBMediaAgentMedia_t& destination, MMDataPath_t& defaultDataPath,
                                            bool canAlterDestDrivePool)
{
    // Read once so all the trace lines below are written against the same level.
    const int debugLevel = m_debug.getDebugLevel();
    std::vector<ZQMMDBMediaAgentMedia_t> candidates;

    // 1. A fixed pool that is no longer a data path of the copy is released;
    // a list that cannot be read fails the choice rather than release it.
    bool alterable = canAlterDestDrivePool;
    // Only a pinned request with a real pool id is checked against the copy's current data paths;
    // a pool that is still listed stays pinned.
    if (!alterable && destDrivePoolId >= 1) {
        m_debug.Error(kDestTag, ":%s:%d: aux copy set canAlterDestDrivePool as false, destDrivePoolId %d", ZQ_FILE,
                      __LINE__, destDrivePoolId);
        alterable = true;
        // For example, with destDrivePoolId 5 and enabled paths on pools 3 and 5 the request stays
        // pinned; with pools 3 and 7 it becomes alterable and the id drops to 0, so steps 3 and 5
        // are skipped.
        MMDataPathDB dataPaths(m_debug);
        MMTableList<MMDataPath_t> enabled;
        if (dataPaths.getListOfEnabledByCopy(destCopyId, enabled.list, enabled.count) != 0)
            return zqTableFailed(*this, m_debug, dataPaths, kDestTag,
                                 ":%s:%d: Failed to get list of candidates  for Copy %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, destCopyId);
        for (const MMDataPath_t& path : enabled) {
            if (path.drivePoolId == destDrivePoolId) {
                alterable = false;
                break;
            }
        }
        if (alterable) {
            m_debug.Error(kDestTag,
                          ":%s:%d: Current destDrivePoolId %d is no longer part of datapath list of destination "
                          "CopyID %d, change canAlterDestDrivePool to true",
                          ZQ_FILE, __LINE__, destDrivePoolId, destCopyId);
            destDrivePoolId = 0;
        }
    }

    // 2. The source's media agent (its NAS filer while filers name them).
    const int sourceClient = m_dataPathKind == kDataPathKindNas ? source.nasClientId : source.clientId;

    // A pinned pool is taken with onlineOnly false, so an offline pool or media agent is still
    // returned as the destination.
    if (!alterable && destDrivePoolId >= 1) {
        // 3. The fixed pool, whatever its state.
        if (destAddCandidates(destDrivePoolId, false, candidates) != 0)
            return -1;
        if (candidates.empty())
            destDrivePoolId = 0;
    }
    // LAN-free is tried before the requested pool, so a data path on the source's media agent wins
    // over an alterable request.
    if (candidates.empty()) {
        // 4. LAN-free: a data path of the copy on the source's media agent.
        if (destAddFromPaths(destCopyId, sourceClient, true, candidates) != 0)
            return -1;
        if (!candidates.empty())
            m_debug.DebugMM(3, debugLevel, kTraceCategory, -1, -1, "Found LAN Free MA [%d, %s] for srcClient [%d]",
                            candidates.front().clientId, candidates.front().mediaAgentName, sourceClient);
    }
    // Runs only for a pool id still positive here, that is, one requested but left alterable, and
    // only if LAN-free found nothing.
    if (candidates.empty() && destDrivePoolId >= 1) {
        // 5. The requested pool when it is online.
        if (destAddCandidates(destDrivePoolId, true, candidates) != 0)
            return -1;
        if (!candidates.empty())
            m_debug.DebugMM(3, debugLevel, kTraceCategory, -1, -1,
                            "LAN Free is not available, so use specified destination drivepool [%d] - Return MA [%d, "
                            "%s] for srcClient [%d]",
                            destDrivePoolId, candidates.front().clientId, candidates.front().mediaAgentName,
                            sourceClient);
    }
    // 6. Any enabled data path of the copy.
    if (candidates.empty() && destAddFromPaths(destCopyId, 0, false, candidates) != 0)
        return -1;
    // onlineOnly false means the default pool yields a candidate even when its resources are
    // offline.
    if (candidates.empty()) {
        // 7. The default data path's pool, whatever its state.
        if (destAddCandidates(defaultDataPath.drivePoolId, false, candidates) != 0)
            return -1;
        m_debug.DebugMM(3, debugLevel, kTraceCategory, -1, -1,
                        "Using default datapath since there was no LAN Free, specified destination was not available, "
                        "and no other enabled datapaths.");
    }
    // Only the first candidate is used; if none was found, destination keeps whatever the caller
    // passed in.
    if (!candidates.empty())
        destination = candidates.front();
    return 0;
}

// Adds the candidates of one drive pool; returns 0, or -1 after logging the facade's error, which
// covers a missing pool row as well as failed checks.
int ZQMMDBVolInfo::destAddCandidates(int drivePoolId, bool onlineOnly, std::vector<ZQMMDBMediaAgentMedia_t>& candidates)
{
    MMDrivePoolDB pools(m_debug);
    MMDrivePool_t pool;
    // A non-zero getInfo result, missing row included, passes the table's error into the facade
    // before the shared log line below.
    int rc = pools.getInfo(drivePoolId, pool);
    if (rc != 0)
        zqPassError(*this, pools);
    else
        rc = getDrivePoolInformation(candidates, &pool, 1, -1, onlineOnly);
    // With onlineOnly false and a pool that was read, getDrivePoolInformation either fails or
    // pushes exactly one candidate, because the one-row list with format -1 skips every filter.
    if (rc == 0)
        return 0;
    m_debug.Error(kDestTag, ":%s:%d: Failed to get drive pool info  for DrivePool %d due to error %d, string: %s",
                  ZQ_FILE, __LINE__, drivePoolId, m_errorCode, m_errorString);
    return -1;
}

// The online candidates of the copy's enabled data paths (those on media
// agent sourceClient when onMediaAgent), up to the first path that yields
// one; paths with the passed-over flag are never candidates.
int ZQMMDBVolInfo::destAddFromPaths(int destCopyId, int sourceClient, bool onMediaAgent,
                                    std::vector<ZQMMDBMediaAgentMedia_t>& candidates)
{
    // sourceClient is used only when onMediaAgent is set; with it clear every enabled path of the
    // copy is considered.
    MMDataPathDB dataPaths(m_debug);
    MMTableList<MMDataPath_t> enabled;
    const int rc = onMediaAgent
        ? dataPaths.getListOfEnabledByCopyAndClient(destCopyId, sourceClient, enabled.list, enabled.count)
        : dataPaths.getListOfEnabledByCopy(destCopyId, enabled.list, enabled.count);
    if (rc != 0) {
        zqPassError(*this, dataPaths);
        m_debug.Error(kDestTag, ":%s:%d: Failed to get list of candidates  for Copy %d due to error %d, string: %s",
                      ZQ_FILE, __LINE__, destCopyId, m_errorCode, m_errorString);
        return -1;
    }
    for (const MMDataPath_t& path : enabled) {
        // Passed-over paths are skipped before any table read, so their pools are never checked.
        if ((path.dataPathFlag & kDataPathPassedOver) != 0)
            continue;
        // Offline pools and agents add nothing, so the loop moves on to the next path.
        if (destAddCandidates(path.drivePoolId, true, candidates) != 0)
            return -1;
        // Stops at the first path that yields a candidate; candidates already present on entry
        // would also stop it after the first path.
        if (!candidates.empty())
            break;
    }
    return 0;
}

// ---------------------------------------------------------------- candidates

int ZQMMDBVolInfo::getDrivePoolInformation(std::vector<ZQMMDBMediaAgentMedia_t>& candidates, const MMDrivePool_t* pools,
                                           const int& numRows, int recordingFormatId, bool onlineOnly)
{
    // A null list adds nothing and counts as success.
    if (pools == nullptr)
        return 0;
    MMDrivePoolDB poolDb(m_debug);
    MMMasterPoolDB masters(m_debug);
    MMLibraryDB libraries(m_debug);
    // Each row runs through format, master pool, library, online and media-agent checks in this
    // order; any table failure returns -1 at once and leaves earlier rows' candidates in the
    // vector.
    for (int i = 0; i < numRows; ++i) {
        const MMDrivePool_t& pool = pools[i];
        // Format is checked only for a positive id; callers in this file pass -1 and skip it.
        if (recordingFormatId > 0) {
            bool supported = false;
            if (poolDb.isFormatSupported(pool.drivePoolId, recordingFormatId, supported) != 0)
                return zqTableFailed(
                    *this, m_debug, poolDb, kPoolsTag,
                    ":%s:%d: Failed to check if drivepool is compatible for drivepool %d due to error %d, string: %s",
                    ZQ_FILE, __LINE__, pool.drivePoolId);
            // An unsupported format only records its error code; the row carries on through the
            // other checks.
            if (!supported)
                setOwnError(kErrFormatNotSupported, false);
        }
        // Master pool and library are read first because isResourceOnline needs their ids, and the
        // candidate takes the library's id, attribute and names.
        MMMasterPool_t master;
        if (masters.getInfo(pool.masterPoolId, master) == -1)
            return zqTableResult(*this, masters, -1);
        MMLibrary_t library;
        if (libraries.getInfo(master.LibraryId, library) == -1)
            return zqTableResult(*this, libraries, -1);

        bool online = true;
        if (isResourceOnline(library.LibraryId, master.MasterPoolId, pool.drivePoolId, online) != 0) {
            m_debug.Error(kPoolsTag,
                          ":%s:%d: Failed to check if resource is online  for Library %d, MasterPool %d, DrivePool %d "
                          "due to error %d, string: %s",
                          ZQ_FILE, __LINE__, library.LibraryId, master.MasterPoolId, pool.drivePoolId, m_errorCode,
                          m_errorString);
            return -1;
        }
        // An offline pool is skipped only under onlineOnly; otherwise it is still offered, with
        // the offline code left in the facade.
        if (!online && onlineOnly)
            continue;

        ZQMMDBMediaAgentMedia_t candidate;
        bool agentOffline = false;
        if (getMediaAgentInfo(pool.drivePoolId, agentOffline, candidate) != 0) {
            m_debug.Error(kPoolsTag,
                          ":%s:%d: Failed to get MEdiaAgent Information for  Drive Pool %d due to error %d, string: %s",
                          ZQ_FILE, __LINE__, pool.drivePoolId, m_errorCode, m_errorString);
            return -1;
        }
        // Same rule for the media agent: an offline agent's candidate is kept when onlineOnly is
        // false, but getMediaAgentInfo then leaves its client id, host id and name unset.
        if (agentOffline && onlineOnly)
            continue;
        // Pool and library fields are filled here, after getMediaAgentInfo has set the agent
        // fields, so the two never overwrite each other.
        candidate.drivePoolId = pool.drivePoolId;
        candidate.drivePoolType = pool.drivePoolType;
        candidate.libraryId = library.LibraryId;
        candidate.libraryAttribute = library.LibraryAttribute;
        zqstrcpy(candidate.libraryName, library.LibraryName);
        zqstrcpy(candidate.libraryAliasName, library.AliasName);
        candidates.push_back(candidate);
    }
    return 0;
}

// Fills candidate's media-agent fields for a drive pool and reports an offline host through
// mediaAgentOffline; returns 0 even then, non-zero only when a table read fails.
int ZQMMDBVolInfo::getMediaAgentInfo(int drivePoolId, bool& mediaAgentOffline, ZQMMDBMediaAgentMedia_t& candidate)
{
    // Cleared first, so a caller never reads a value left from an earlier pool.
    mediaAgentOffline = false;
    MMHostDB hosts(m_debug);
    MMHost_t host;
    if (hosts.getInfoByDrvPoolId(drivePoolId, host) != 0)
        return zqTableFailed(
            *this, m_debug, hosts, kAgentTag,
            ":%s:%d: Failed to get host info by drivepool for Drive Pool %d due to error %d, string: %s", ZQ_FILE,
            __LINE__, drivePoolId);
    bool hostOnline = false;
    // Host state is read before the NAS lookups, but it is applied only after them, so an offline
    // host still gets its filer fields filled.
    if (hosts.isHostOnline(host.ClientId, hostOnline) != 0)
        return zqTableFailed(*this, m_debug, hosts, kAgentTag,
                             ":%s:%d: Failed to check if host is online forhost %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, host.ClientId);

    MMMiscDB misc(m_debug);
    // Filer fields are filled only under NAS naming; plain naming leaves nasClientId and filerName
    // as the candidate had them.
    if (m_dataPathKind == kDataPathKindNas) {
        // The NAS filer behind the pool's NDMP host; a filer that cannot be
        // read fails the candidate rather than hand out an empty one.
        MMDrivePoolDB pools(m_debug);
        MMDrivePool_t pool;
        if (pools.getInfo(drivePoolId, pool) != 0)
            return zqTableFailed(*this, m_debug, pools, kAgentTag,
                                 ":%s:%d: Failed drivepool info for DrivePool %d due to error %d, string: %s", ZQ_FILE,
                                 __LINE__, drivePoolId);
        MMNDMPHostInfoDB ndmpHosts(m_debug);
        MMNDMPHostInfo_t ndmpHost;
        if (ndmpHosts.getInfo(pool.ndmpHostId, ndmpHost) != 0)
            return zqTableFailed(*this, m_debug, ndmpHosts, kAgentTag,
                                 ":%s:%d: Failed to get NDMPHostInfo for NDMPHostId %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, pool.ndmpHostId);
        APP_Client_t filer;
        if (misc.getClientInfo(ndmpHost.NasClientId, filer) != 0)
            return zqTableFailed(*this, m_debug, misc, kAgentTag,
                                 ":%s:%d: Failed APP_Client info for NAS client %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, ndmpHost.NasClientId);
        candidate.nasClientId = filer.id;
        candidate.clientReleaseId = filer.releaseId;
        zqstrcpy(candidate.filerName, filer.net_hostname);
    }

    // The client row is read even for an offline host, so a missing client fails the call in
    // either state.
    APP_Client_t client;
    if (misc.getClientInfo(host.ClientId, client) != 0)
        return zqTableFailed(*this, m_debug, misc, kAgentTag,
                             ":%s:%d: Failed to get APP_Client  info by host for host %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, host.ClientId);
    // When the host is online, the client's release id replaces the filer's written above; when it
    // is offline, the filer's release id stays.
    if (hostOnline) {
        candidate.clientId = client.id;
        candidate.clientReleaseId = client.releaseId;
        candidate.hostId = host.ClientId;
        zqstrcpy(candidate.mediaAgentName, client.net_hostname);
    } else {
        // An offline host is not an error: the code is recorded, the flag is set and the agent
        // fields stay empty.
        setOwnError(kErrMediaAgentOffline, false);
        mediaAgentOffline = true;
    }
    return 0;
}

// Sets online to false and records the first offline reason found; returns non-zero only when a
// table read or check fails.
int ZQMMDBVolInfo::isResourceOnline(int libraryId, int masterPoolId, int drivePoolId, bool& online)
{
    // Starts true, and each check below may turn it false.
    online = true;
    MMLibraryDB libraries(m_debug);
    MMDrivePoolDB pools(m_debug);
    MMMasterPoolDB masters(m_debug);
    MMLibrary_t library;
    // The three reads only have to succeed; a missing library, pool or master pool fails the call
    // before any state check runs.
    if (libraries.getInfo(libraryId, library) == -1)
        return zqTableFailed(*this, m_debug, libraries, kOnlineTag,
                             ":%s:%d: Failed to get Library info for Library %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, libraryId);
    MMDrivePool_t pool;
    if (pools.getInfo(drivePoolId, pool) == -1)
        return zqTableFailed(*this, m_debug, pools, kOnlineTag,
                             ":%s:%d: Failed to get Drivepool info for Drivepool %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, drivePoolId);
    MMMasterPool_t master;
    if (masters.getInfo(masterPoolId, master) == -1)
        return zqTableFailed(*this, m_debug, masters, kOnlineTag,
                             ":%s:%d: Failed to get Master Pool info for MasterPool %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, masterPoolId);

    // Order is library, master pool, drive pool, index cache path, good drives. For example, an
    // online library with an offline master pool gives online false and kErrMasterPoolOffline, and
    // the drive pool is never checked.
    if (libraries.isLibraryOnline(libraryId, online) == -1)
        return zqTableFailed(*this, m_debug, libraries, kOnlineTag,
                             ":%s:%d: Failed to check if library is online for Library %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, libraryId);
    // Returning 0 here keeps offline apart from failure: callers test online, not the return code.
    if (!online) {
        setOwnError(kErrLibraryOffline, false);
        return 0;
    }
    if (masters.isMasterPoolOnline(masterPoolId, online) == -1)
        return zqTableFailed(*this, m_debug, masters, kOnlineTag,
                             ":%s:%d: Failed to get MasterPool information %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, masterPoolId);
    if (!online) {
        setOwnError(kErrMasterPoolOffline, false);
        return 0;
    }
    if (pools.isDrivePoolOnline(drivePoolId, online) != 0)
        return zqTableFailed(
            *this, m_debug, pools, kOnlineTag,
            ":%s:%d: Failed to check if drivepool is online for drivepool %d due to error %d, string: %s", ZQ_FILE,
            __LINE__, drivePoolId);
    if (!online) {
        setOwnError(kErrDrivePoolOffline, false);
        return 0;
    }
    IDXAccessPathDB indexPaths(m_debug);
    if (indexPaths.isIndexPathOnlineForDP(drivePoolId, online) != 0)
        return zqTableFailed(
            *this, m_debug, indexPaths, kOnlineTag,
            ":%s:%d: Cananot check if the index cache path is online for DrivePool %d due to error %d, string: %s",
            ZQ_FILE, __LINE__, drivePoolId);
    if (!online) {
        setOwnError(kErrIndexPathOffline, false);
        return 0;
    }
    // Every other check passing still leaves the pool offline if it has no good drive.
    MMDriveDB drives(m_debug);
    int goodDrives = 0;
    if (drives.getGoodDrives(drivePoolId, goodDrives) == -1)
        return zqTableFailed(*this, m_debug, drives, kOnlineTag,
                             ":%s:%d: Failed to get list of good drives for DrivePool %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, drivePoolId);
    // Zero good drives sets online false and records kErrNoUsableDrive.
    if (goodDrives < 1) {
        online = false;
        setOwnError(kErrNoUsableDrive, false);
    }
    // Reached with online still true only when every check passed.
    return 0;
}
