/*
 * Answers drive pool queries and edits by reading the drive pool, master pool, drive, host,
 * client, resource, mount path, recording format and media type tables, and copying their rows
 * into request-specific response structures. The public methods create the table objects they need
 * on the stack, sharing m_debug. When a table call fails, they copy that table's error into this
 * facade and return nonzero. getDrivePoolInfo runs a fixed chain of private steps over one
 * response: later steps read counts and the master pool row that earlier steps wrote, and any
 * failing step releases the response's four lists. The heap parts of each response are released by
 * the matching free method.
 */
#include "facades/ZQMMDBDrivePool.h"

#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMMiscDB.h"
#include "tables/MMRecordingFormatsDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/drives/MMHostDB.h"
#include "tables/drives/MMMasterPoolDB.h"
#include "tables/drives/MMNDMPHostInfoDB.h"
#include "tables/media/MMMountPathDB.h"
#include "tables/media/MMResourceDB.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Codes set when getHostName or getMAClientName gets a pool id of 0 or below, in place of the
// bad-argument code used by getDrivePoolInfo.
constexpr int kErrHostPoolId = 923;
constexpr int kErrClientPoolId = 398;

} // namespace

ZQMMDBDrivePool::ZQMMDBDrivePool() = default;
ZQMMDBDrivePool::~ZQMMDBDrivePool() = default;

// ---------------------------------------------------------------- one pool

int ZQMMDBDrivePool::getInfo(int drivePoolId, MMDrivePool_t& row, DBtran* tran)
{
    // Passes the caller's transaction through, while the readers below all read with nullptr. Only
    // a return of exactly -1 is treated as failure here; the table's error is then copied into
    // this facade.
    MMDrivePoolDB pools(m_debug);
    if (pools.getInfo(drivePoolId, row, tran) == -1) {
        zqPassError(*this, pools);
        return -1;
    }
    return 0;
}

namespace {
// Log tag shared by every step of getDrivePoolInfo, so all of its error lines carry the same
// prefix.
constexpr char kPoolInfoTag[] = "ZQMMDBDrivePool::handleGetDrivePoolInfo";
}

int ZQMMDBDrivePool::getDrivePoolInfo(MMGetDrivePoolInfoReq& req, MMGetDrivePoolInfoResp& resp)
{
    // 1. A pool id of 0 or below: refused at once (103), nothing read.
    const int poolId = req.drivePoolId;
    if (poolId <= 0) {
        // snprintf bounds the message to this buffer, so even a long negative id cannot overrun
        // it.
        char detail[64];
        std::snprintf(detail, sizeof detail, "drive pool id %d is not valid", poolId);
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
        return -1;
    }
    // Filled by readPoolRow and readMasterPool, then read by the steps after them; both live only
    // for this call.
    MMDrivePool_t pool;
    MMMasterPool_t master;
    // The || chain stops at the first nonzero step, and its order carries data. countGoodDrives
    // must come before readMasterPool, which derives numBadDrives from numGoodDrives.
    // readMasterPool must come before countAvailableDrives and fillPoolDrives, which both need
    // master.MasterPoolId.
    if (readPoolRow(poolId, pool) != 0 || countGoodDrives(poolId, resp) != 0 || fillNdmpHost(pool, resp) != 0 ||
        copyPoolFields(poolId, pool, resp) != 0 || readMasterPool(poolId, pool, master, resp) != 0 ||
        countAvailableDrives(master, resp) != 0 || fillPoolDrives(poolId, pool, master, resp) != 0 ||
        fillRecordingFormats(poolId, pool, resp) != 0 || fillMediaTypes(poolId, pool, resp) != 0)
        return poolInfoFailed(resp);
    return 0;
}

// zqReleaseArray gets each list with its count, so a list that a failing step never reached is
// handed over in whatever state it already had.
int ZQMMDBDrivePool::poolInfoFailed(MMGetDrivePoolInfoResp& resp)
{
    // The four lists of the response go; name and numbers stay.
    zqReleaseArray(resp.drives, resp.numDrives);
    zqReleaseArray(resp.freeDrives, resp.numFreeDrives);
    zqReleaseArray(resp.recordingFormats, resp.numRecordingFormats);
    zqReleaseArray(resp.mediaTypes, resp.numMediaTypes);
    return -1;
}

// Raises the no-memory critical event, sets the code and logs which part (what) of pool poolId
// could not be allocated. It returns -1 so a step can return its result directly.
int ZQMMDBDrivePool::poolInfoNoMemory(int poolId, const char* what)
{
    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
    zqSetCode(*this, MM_ERR_NO_MEMORY, false);
    m_debug.Error(kPoolInfoTag, ":%s:%d: Failed to allocate memory for the %s of Drive Pool %d", ZQ_FILE, __LINE__,
                  what, poolId);
    return -1;
}

// 2. The pool row.
int ZQMMDBDrivePool::readPoolRow(int poolId, MMDrivePool_t& pool)
{
    MMDrivePoolDB pools(m_debug);
    // Unlike getInfo, any nonzero return counts as failure here; zqTableFailed logs the message
    // with the table's error number and string appended.
    if (pools.getInfo(poolId, pool, nullptr) != 0)
        return zqTableFailed(*this, m_debug, pools, kPoolInfoTag,
                             ":%s:%d: Failed to retrieve Drive Pool Info for Drive Pool %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, poolId);
    return 0;
}

// 3. The good drives of the pool.
int ZQMMDBDrivePool::countGoodDrives(int poolId, MMGetDrivePoolInfoResp& resp)
{
    MMDriveDB drives(m_debug);
    // The good-drive count goes straight into the response, where readMasterPool and
    // countAvailableDrives later read it.
    if (drives.getGoodDrives(poolId, resp.numGoodDrives, nullptr) != 0)
        return zqTableFailed(*this, m_debug, drives, kPoolInfoTag, ":%s:%d: Failed to get good drives :%d:%s", ZQ_FILE,
                             __LINE__);
    return 0;
}

// 4. An NDMP pool's host, named by its client record; other pools leave the
// host as it was.
int ZQMMDBDrivePool::fillNdmpHost(const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp)
{
    // For pools of any other type, ndmpHostInfo keeps whatever the response already held.
    if (pool.drivePoolType != MM_DRIVE_POOL_TYPE_NDMP)
        return 0;
    MMNDMPHostInfoDB hosts(m_debug);
    MMNDMPHostInfo_t host;
    if (hosts.getInfo(pool.ndmpHostId, host, nullptr) != 0)
        return zqTableFailed(*this, m_debug, hosts, kPoolInfoTag,
                             ":%s:%d: Failed to get NDMP HostInfo for host %d :%d:%s", ZQ_FILE, __LINE__,
                             pool.ndmpHostId);
    MMMiscDB misc(m_debug);
    APP_Client_t client;
    // The host name comes from the client row named by NasClientId, not from the NDMP host row
    // itself.
    if (misc.getClientInfo(host.NasClientId, client, nullptr) != 0)
        return zqTableFailed(*this, m_debug, misc, kPoolInfoTag,
                             ":%s:%d: Failed to get APP_Client HostInfo for host %d :%d:%s", ZQ_FILE, __LINE__,
                             host.NasClientId);
    mmNdmpRowToMessage(host, client.net_hostname, resp.ndmpHostInfo);
    return 0;
}

// 5, 6. The pool's name, state and copy manager controller.
int ZQMMDBDrivePool::copyPoolFields(int poolId, const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp)
{
    // The copy is made before the old name is deleted, so a failed allocation leaves the
    // response's previous name untouched.
    char* name = zqOwnedText(pool.drivePoolName);
    if (name == nullptr)
        return poolInfoNoMemory(poolId, "name");
    delete[] resp.drivePoolName;
    resp.drivePoolName = name;
    resp.enabled = pool.enabled;
    resp.softState = pool.softState;
    resp.copyManagerCtrlId = pool.copyManagerCtrlId;
    return 0;
}

// 7, 8. The master pool and the figures taken from it.
int ZQMMDBDrivePool::readMasterPool(int poolId, const MMDrivePool_t& pool, MMMasterPool_t& master,
                                    MMGetDrivePoolInfoResp& resp)
{
    MMMasterPoolDB masterPools(m_debug);
    if (masterPools.getInfoByDrivePoolId(poolId, master, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, masterPools, kPoolInfoTag,
            ":%s:%d: Failed to retrieve Master Pool Info for Drive Pool %d due to error %d, string: %s", ZQ_FILE,
            __LINE__, poolId);
    resp.masterPoolId = master.MasterPoolId;
    zqstrcpy(resp.masterPoolName, master.MasterPoolName);
    // -1 means "use the master pool's drive count": with maxSwitchForHost -1 and NumberOfDrives 8,
    // the response gets 8; with 3, it gets 3.
    resp.maxSwitchForHost = pool.maxSwitchForHost == -1 ? master.NumberOfDrives : pool.maxSwitchForHost;
    resp.libraryId = master.LibraryId;
    // With 10 drives in the master pool and 7 good, numBadDrives is 3.
    resp.numBadDrives = master.NumberOfDrives - resp.numGoodDrives;
    return 0;
}

// 9. The drives not reserved.
int ZQMMDBDrivePool::countAvailableDrives(const MMMasterPool_t& master, MMGetDrivePoolInfoResp& resp)
{
    MMResourceDB resources(m_debug, false);
    int reserved = 0;
    if (resources.getResCountByMasterPool(master.MasterPoolId, reserved, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, resources, kPoolInfoTag,
            ":%s:%d: Failed to retrieve Number of drives reserved for Master PoolId[%d] due to error %d, string: %s",
            ZQ_FILE, __LINE__, master.MasterPoolId);
    // With 7 good drives and 2 reserved in the master pool, numAvailableDrives is 5.
    resp.numAvailableDrives = resp.numGoodDrives - reserved;
    return 0;
}

// 10, 11. The drives of the master pool, and those of them that are free.
int ZQMMDBDrivePool::fillPoolDrives(int poolId, const MMDrivePool_t& pool, const MMMasterPool_t& master,
                                    MMGetDrivePoolInfoResp& resp)
{
    MMDriveDB drives(m_debug);
    MMTableList<MMDrive_t> driveList;
    if (drives.getListInMasterPool(master.MasterPoolId, driveList.list, driveList.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, drives, kPoolInfoTag,
                             ":%s:%d: Failed to retrieve Drive List for Drive Pool %s due to error %d, string: %s",
                             ZQ_FILE, __LINE__, pool.drivePoolName);
    const int count = driveList.count;
    // Scratch space for the free drives, sized to count because every drive may be free. The
    // unique_ptr releases it on every return path.
    std::unique_ptr<MMDriveInfo[]> working;
    int numFree = 0;
    // Reset first so that an empty master pool reports 0 drives and leaves drives unallocated.
    resp.numDrives = 0;
    if (count > 0) {
        resp.drives = new (std::nothrow) MMDriveInfo[static_cast<std::size_t>(count)];
        if (resp.drives == nullptr)
            return poolInfoNoMemory(poolId, "drive list");
        resp.numDrives = count;
        working.reset(new (std::nothrow) MMDriveInfo[static_cast<std::size_t>(count)]);
        if (working == nullptr)
            return poolInfoNoMemory(poolId, "free drive list");
        // If the table returned a positive count but no list, the loop does not run, and the
        // allocated entries keep their default values.
        for (int i = 0; i < count && driveList.list != nullptr; ++i) {
            const MMDrive_t& drive = driveList.list[i];
            MMDriveInfo& entry = resp.drives[i];
            entry.driveId = drive.DriveId;
            zqstrcpy(entry.driveName, drive.DriveName);
            // A drive is free only when enabled, not broken and not occupied; for example, an
            // enabled, unbroken drive with DriveOccupied 1 appears in drives but not in
            // freeDrives.
            if (drive.DriveEnabled != 0 && drive.DriveBroken == 0 && drive.DriveOccupied == 0)
                working[numFree++] = entry;
        }
    }
    // freeDrives is sized exactly to numFree. With 4 drives of which 2 are free, drives holds 4
    // entries and freeDrives 2.
    if (numFree > 0) {
        resp.freeDrives = new (std::nothrow) MMDriveInfo[static_cast<std::size_t>(numFree)];
        if (resp.freeDrives == nullptr)
            return poolInfoNoMemory(poolId, "free drive list");
        for (int i = 0; i < numFree; ++i)
            resp.freeDrives[i] = working[i];
    }
    resp.numFreeDrives = numFree;
    return 0;
}

// 12. The recording formats of the pool.
int ZQMMDBDrivePool::fillRecordingFormats(int poolId, const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp)
{
    MMRecordingFormatsDB formats(m_debug);
    MMTableList<MMRecordingFormats_t> formatList;
    if (formats.getRecFmtsForDrvPool(poolId, formatList.list, formatList.count, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, formats, kPoolInfoTag,
            ":%s:%d: Failed to retrieve Recording Formats for Drive Pool %s due to error %d, string: %s", ZQ_FILE,
            __LINE__, pool.drivePoolName);
    const int count = formatList.count;
    resp.numRecordingFormats = 0;
    // No formats is success: numRecordingFormats stays 0 and recordingFormats is not allocated.
    if (count <= 0)
        return 0;
    resp.recordingFormats = new (std::nothrow) MMSRecordFormats[static_cast<std::size_t>(count)];
    if (resp.recordingFormats == nullptr)
        return poolInfoNoMemory(poolId, "recording formats");
    resp.numRecordingFormats = count;
    // Only the id and name are copied from each format row.
    for (int i = 0; i < count && formatList.list != nullptr; ++i) {
        resp.recordingFormats[i].recordingFormatId = formatList.list[i].RecordingFormatId;
        zqstrcpy(resp.recordingFormats[i].recordingFormatName, formatList.list[i].RecordingFormatName);
    }
    return 0;
}

// 13. The media types of the pool.
int ZQMMDBDrivePool::fillMediaTypes(int poolId, const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp)
{
    MMMediaTypeDB mediaTypes(m_debug);
    MMTableList<MMMediaType_t> typeList;
    if (mediaTypes.getMedTypesForDrvPool(poolId, typeList.list, typeList.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mediaTypes, kPoolInfoTag,
                             ":%s:%d: Failed to retrieve Media Types for Drive Pool %s due to error %d, string: %s",
                             ZQ_FILE, __LINE__, pool.drivePoolName);
    const int count = typeList.count;
    resp.numMediaTypes = 0;
    // As with formats, an empty result returns 0 with numMediaTypes at 0 and mediaTypes
    // unallocated.
    if (count <= 0)
        return 0;
    resp.mediaTypes = new (std::nothrow) MMMediaTypes[static_cast<std::size_t>(count)];
    if (resp.mediaTypes == nullptr)
        return poolInfoNoMemory(poolId, "media types");
    resp.numMediaTypes = count;
    for (int i = 0; i < count && typeList.list != nullptr; ++i) {
        MMMediaTypes& entry = resp.mediaTypes[i];
        entry.mediaTypeId = typeList.list[i].MediaTypeId;
        zqstrcpy(entry.mediaTypeName, typeList.list[i].MediaTypeName);
        entry.mediaTypeValue = typeList.list[i].MediaTypeValue;
    }
    return 0;
}

// ---------------------------------------------------------------- media agent names

namespace {

// Reads the media agent host of the pool and its client record; -1 with the
// failing table's error copied into facade and an error line.
int readPoolClient(MMDebug& debug, MMS2BaseError& facade, const char* tag, int poolId, APP_Client_t& client)
{
    // Two lookups in sequence: the host row tied to the pool gives ClientId, and that id selects
    // the client row. The second lookup is never made if the first fails.
    MMHostDB hosts(debug);
    MMHost_t host;
    if (hosts.getInfoByDrvPoolId(poolId, host, nullptr) != 0)
        return zqTableFailed(facade, debug, hosts, tag,
                             ":%s:%d: Failed to get Host Info  for Drive Pool Id %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, poolId);

    MMMiscDB misc(debug);
    if (misc.getClientInfo(host.ClientId, client, nullptr) != 0)
        return zqTableFailed(
            facade, debug, misc, tag,
            ":%s:%d: Failed to get Client Info  for Drive Pool Id %d client id %d due to error %d, string: %s", ZQ_FILE,
            __LINE__, poolId, host.ClientId);

    return 0;
}

} // namespace

int ZQMMDBDrivePool::getHostName(MMGetDrivePoolHostReq& req, MMGetDrivePoolHostResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getHostName";
    // The error code is set before logging, so the log line shows the new m_errorString and
    // m_errorCode.
    if (req.drivePoolId <= 0) {
        zqSetCode(*this, kErrHostPoolId, m_bDBError);
        m_debug.Error(kTag, ":%s:%d: Failed to get Host Info as Drivepool <%d> specified is incorrect. %s:%d", ZQ_FILE,
                      __LINE__, req.drivePoolId, m_errorString, m_errorCode);
        return -1;
    }
    APP_Client_t client;
    if (readPoolClient(m_debug, *this, kTag, req.drivePoolId, client) != 0)
        return -1;
    // getHostName returns the client's network host name, while getMAClientName returns the
    // client's name field from the same row.
    zqstrcpy(resp.hostName, client.net_hostname);
    return 0;
}

int ZQMMDBDrivePool::getMAClientName(MMGetMAClientNameByDrivePoolReq& req, MMGetMAClientNameByDrivePoolResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getMAClientName";
    if (req.drivePoolId <= 0) {
        zqSetCode(*this, kErrClientPoolId, m_bDBError);
        m_debug.Error(kTag, ":%s:%d: Failed to get MA Client info as Drivepool <%d> specified is incorrect. %s:%d",
                      ZQ_FILE, __LINE__, req.drivePoolId, m_errorString, m_errorCode);
        return -1;
    }
    APP_Client_t client;
    if (readPoolClient(m_debug, *this, kTag, req.drivePoolId, client) != 0)
        return -1;
    zqstrcpy(resp.clientName, client.name);
    return 0;
}

int ZQMMDBDrivePool::getMANameForDrivePool(int drivePoolId, char* hostName, int hostNameSize)
{
    if (hostName == nullptr)
        return zqNullArgument(*this, "hostName");
    // A size of 0 or below is refused before any table is read; the code is set with m_bDBError
    // passed as is.
    if (hostNameSize < 1) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, m_bDBError, "hostName has no room");
        return -1;
    }
    MMHostDB hosts(m_debug);
    MMHost_t host;
    if (hosts.getInfoByDrvPoolId(drivePoolId, host, nullptr) != 0) {
        // Without the host there is no client to read.
        zqPassError(*this, hosts);
        return -1;
    }
    MMMiscDB misc(m_debug);
    APP_Client_t client;
    // The client table's own return code is kept and handed back unchanged, rather than turned
    // into -1.
    const int rc = misc.getClientInfo(host.ClientId, client, nullptr);
    if (rc != 0) {
        zqPassError(*this, misc);
        return rc;
    }
    // The copy is bounded by hostNameSize, the size the caller gave for hostName.
    zqstrcpy(hostName, client.net_hostname, static_cast<std::size_t>(hostNameSize));
    return 0;
}

// ---------------------------------------------------------------- counts and type

int ZQMMDBDrivePool::getNumDrives(MMGetNumDrivesReq& req, MMGetNumDrivesResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getNumDrives";
    const int poolId = req.drivePoolId;
    MMDrivePoolDB pools(m_debug);
    MMDrivePool_t pool;
    if (pools.getInfo(poolId, pool, nullptr) != 0)
        return zqTableFailed(*this, m_debug, pools, kTag,
                             ":%s:%d: Failed to get Drive Pool Info  for DrivePool Id %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, poolId);

    MMMasterPoolDB masterPools(m_debug);
    MMMasterPool_t master;
    if (masterPools.getInfoByDrivePoolId(poolId, master, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, masterPools, kTag,
            ":%s:%d: Failed to get Master DrivePool Info  for DrivePool Id %d due to error %d, string: %s", ZQ_FILE,
            __LINE__, poolId);

    // Only disk pools count writers. Every other pool type reports the master pool's
    // NumberOfDrives, and no mount path is read.
    if (pool.drivePoolType != MM_DRIVE_POOL_TYPE_DISK) {
        resp.numDrives = master.NumberOfDrives;
        return 0;
    }
    MMMountPathDB mountPaths(m_debug);
    MMTableList<MMMountPath_t> pathList;
    if (mountPaths.getListForLibrary(master.LibraryId, pathList.list, pathList.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, mountPaths, kTag,
                             ":%s:%d: Failed to get Mount Path List  for Library Id %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, master.LibraryId);

    // For a disk pool, the count is the sum of MaxConcurrentWriters over the library's mount
    // paths; paths allowing 4 and 6 writers give numDrives 10.
    int writers = 0;
    for (int i = 0; i < pathList.count && pathList.list != nullptr; ++i)
        writers += pathList.list[i].MaxConcurrentWriters;
    resp.numDrives = writers;
    return 0;
}

int ZQMMDBDrivePool::getNumBadDrives(MMGetNumBadDrivesReq& req, MMGetNumBadDrivesResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getNumBadDrives";
    const int poolId = req.drivePoolId;
    MMDriveDB drives(m_debug);
    int good = 0;
    if (drives.getGoodDrives(poolId, good, nullptr) != 0)
        return zqTableFailed(*this, m_debug, drives, kTag, ":%s:%d: Failed to get good drives :%d:%s", ZQ_FILE,
                             __LINE__);

    MMMasterPoolDB masterPools(m_debug);
    MMMasterPool_t master;
    if (masterPools.getInfoByDrivePoolId(poolId, master, nullptr) != 0)
        return zqTableFailed(*this, m_debug, masterPools, kTag,
                             ":%s:%d: Failed to get Master Pool Info  for Drive Pool Id %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, poolId);

    // Computed the same way as in readMasterPool: 12 drives with 9 good gives 3 bad.
    resp.numBadDrives = master.NumberOfDrives - good;
    return 0;
}

int ZQMMDBDrivePool::getDrivePoolType(MMGetDrivePoolTypeReq& req, MMGetDrivePoolTypeResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getDrivePoolType";
    MMDrivePoolDB pools(m_debug);
    MMDrivePool_t pool;
    // On failure, the table's return code is passed back unchanged and the response type is set to
    // -1, so the caller never sees a stale type.
    const int rc = pools.getInfo(req.drivePoolId, pool, nullptr);
    if (rc != 0) {
        zqTableFailed(*this, m_debug, pools, kTag,
                      ":%s:%d: Failed to get Drive Pool Info  for Drive Pool Id %d due to error %d, string: %s",
                      ZQ_FILE, __LINE__, req.drivePoolId);
        resp.drivePoolType = -1;
    } else {
        resp.drivePoolType = pool.drivePoolType;
    }
    return rc;
}

int ZQMMDBDrivePool::setDrivepoolName(int drivePoolId, const char* name, DBtran* tran)
{
    // A null name is refused before the table is opened.
    if (name == nullptr)
        return zqNullArgument(*this, "name");
    MMDrivePoolDB pools(m_debug);
    // zqTableResult gets the table object with the result, so a failed update can carry the
    // table's error into this facade.
    return zqTableResult(*this, pools, pools.setDrivepoolName(drivePoolId, name, tran));
}

int ZQMMDBDrivePool::setDescription(int drivePoolId, const char* description, DBtran* tran)
{
    MMDrivePoolDB pools(m_debug);
    return zqTableResult(*this, pools, pools.setDescription(drivePoolId, description, tran));
}

// ---------------------------------------------------------------- release

void ZQMMDBDrivePool::freeGetDrivePoolInfoResp(MMGetDrivePoolInfoResp& resp)
{
    // Each pointer is set to nullptr after deletion, so releasing the same response twice deletes
    // nothing twice.
    freeResponseStatus(resp.respHdr);
    delete[] resp.drivePoolName;
    resp.drivePoolName = nullptr;
    zqReleaseArray(resp.recordingFormats, resp.numRecordingFormats);
    zqReleaseArray(resp.drives, resp.numDrives);
    zqReleaseArray(resp.freeDrives, resp.numFreeDrives);
    zqReleaseArray(resp.mediaTypes, resp.numMediaTypes);
    // The NDMP host info holds no array here; only its password is wiped.
    resp.ndmpHostInfo.wipePassword();
    delete[] resp.auxText1;
    resp.auxText1 = nullptr;
    delete[] resp.auxText2;
    resp.auxText2 = nullptr;
}

// Apart from the header status, these responses hold only fixed fields, so releasing the status is
// all that is needed.
void ZQMMDBDrivePool::freeGetDrivePoolHostResp(MMGetDrivePoolHostResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBDrivePool::freeGetMAClientNameByDrivePoolResp(MMGetMAClientNameByDrivePoolResp& resp)
{
    freeResponseStatus(resp.respHdr);
}

void ZQMMDBDrivePool::freeGetNumDrivesResp(MMGetNumDrivesResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBDrivePool::freeGetNumBadDrivesResp(MMGetNumBadDrivesResp& resp) { freeResponseStatus(resp.respHdr); }

void ZQMMDBDrivePool::freeGetDrivePoolTypeResp(MMGetDrivePoolTypeResp& resp) { freeResponseStatus(resp.respHdr); }
