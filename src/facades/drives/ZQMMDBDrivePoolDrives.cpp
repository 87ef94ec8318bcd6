// Drives around a drive pool: the drives of a pool (one entry per drive
// controller), the drives of the pool's media agent, and the drive pools of a
// master pool with their media agents.
#include "facades/ZQMMDBDrivePool.h"

#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMDriveTypeDB.h"
#include "tables/drives/MMDriveControllerDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/drives/MMMasterPoolDB.h"
#include "tables/libraries/MMLibraryDB.h"

#include <cstddef>
#include <new>

namespace {

// The entries of a response made at count (none for a count of 0), the
// count set beside them. No memory: the event, 105 with text, the count 0,
// and -1.
template <class Entry, class Count>
int makeEntries(MMS2BaseError& facade, MMDebug& debug, int count, Entry*& list, Count& listCount, const char* text)
{
    // The response count is stored before the check, so a count of 0 returns 0 and leaves the list
    // pointer as the caller had it.
    listCount = count;
    if (count <= 0)
        return 0;
    // With nothrow, a failed allocation yields null rather than an exception, so it is reported as
    // -1 here. For example, a count of 3 gives three default-constructed entries.
    list = new (std::nothrow) Entry[static_cast<std::size_t>(count)];
    if (list == nullptr) {
        debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        facade.setError(MM_ERR_NO_MEMORY, text);
        // The count is set back to 0 so that a release that reads the count finds no entries to go
        // with the unallocated list.
        listCount = 0;
        return -1;
    }
    return 0;
}

} // namespace

// Builds one entry per drive controller of the pool. Each entry is filled from the controller's
// drive, that drive's type and, once, the library of the drive's master pool. A table read that
// fails returns at once through zqTableFailed. The list already allocated stays in the response,
// with its count, for freeGetDriveListFromPoolResp.
int ZQMMDBDrivePool::getDriveListFromPool(MMGetDriveListFromPoolReq& req, MMGetDriveListFromPoolResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getDriveListFromPool";
    MMDriveControllerDB controllers(m_debug);
    MMTableList<MMDriveController_t> ctrls;
    if (controllers.getListByDrvPoolId(req.drivePoolId, ctrls.list, ctrls.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, controllers, kTag,
                             ":%s:%d: Failed to retrieve Drive Ctrl List for Drive Pool %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.drivePoolId);

    // The count comes from the controller list and becomes resp.numDrives, even when the loop
    // below stops early.
    const int count = ctrls.count;
    if (makeEntries(*this, m_debug, count, resp.driveList, resp.numDrives,
                    "Failed to allocate memory for the drive list") != 0)
        return -1;

    MMDriveDB drives(m_debug);
    MMDriveTypeDB driveTypes(m_debug);
    // The library of the first controller's drive's master pool marks every
    // entry.
    bool externalLibrary = false;
    // The null check on ctrls.list ends the loop when the table reported a count but handed back
    // no rows.
    for (int i = 0; i < count && ctrls.list != nullptr; ++i) {
        const MMDriveController_t& ctrl = ctrls.list[i];
        MMDriveInfo2& entry = resp.driveList[i];
        MMDrive_t drive;
        // A failure here leaves the remaining entries as they were allocated, while numDrives
        // still holds the full count.
        if (drives.getInfo(ctrl.DriveId, drive, nullptr) != 0)
            return zqTableFailed(*this, m_debug, drives, kTag,
                                 ":%s:%d: Failed to retrieve Drive Info for Drive %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, ctrl.DriveId);

        entry.driveId = drive.DriveId;
        entry.softState = drive.DriveSoftState;
        entry.broken = drive.DriveBroken;
        entry.enabled = drive.DriveEnabled;
        // The attribute is cleared first because the capability and library bits below are only
        // OR-ed into it.
        entry.attribute = 0;

        // A drive type that is not there only leaves its bit clear; one that
        // could not be read fails the list.
        MMDriveType_t type;
        if (driveTypes.getInfo(drive.DriveTypeId, type, nullptr) == 0) {
            // Only a capability number above 0 sets the bit; 0 or a negative value leaves it
            // clear.
            if (type.capabilityNumber > 0)
                entry.attribute |= MM_DRIVE_INFO2_ATTR_CAPABLE_TYPE;
        } else if (driveTypes.getDBError() != MM_DB_NO_ROW)
            return zqTableFailed(*this, m_debug, driveTypes, kTag,
                                 ":%s:%d: Failed to retrieve Drive Type Info for Drive %d due to error %d, string: %s",
                                 ZQ_FILE, __LINE__, ctrl.DriveId);

        // Only the first iteration reads the master pool and library, so a pool with five
        // controllers costs one master-pool read and one library read instead of five of each.
        if (i == 0) {
            MMMasterPoolDB masterPools(m_debug);
            MMMasterPool_t master;
            if (masterPools.getInfo(drive.MasterPoolId, master, nullptr) != 0)
                return zqTableFailed(*this, m_debug, masterPools, kTag,
                                     ":%s:%d: Failed to retrieve Master Pool Info for Master Pool %d due to error %d, "
                                     "string: %s",
                                     ZQ_FILE, __LINE__, drive.MasterPoolId);

            MMLibraryDB libraries(m_debug);
            MMLibrary_t library;
            if (libraries.getInfo(master.LibraryId, library, nullptr) != 0)
                return zqTableFailed(
                    *this, m_debug, libraries, kTag,
                    ":%s:%d: Failed to retrieve Library Info for Library %d due to error %d, string: %s", ZQ_FILE,
                    __LINE__, master.LibraryId);

            // A library counts as external when its ExternalGUID is not empty; the flag then holds
            // for every later entry.
            externalLibrary = library.ExternalGUID[0] != '\0';
        }
        if (externalLibrary)
            entry.attribute |= MM_DRIVE_INFO2_ATTR_EXTERNAL_LIBRARY;

        zqstrcpy(entry.driveName, drive.DriveName);
        // A longer alias is cut at a character boundary to fit the field.
        zqstrcpy(entry.aliasName, drive.AliasName);
    }
    return 0;
}

// Looks up the pool only to get its clientId, then lists every drive on that client's drive agent.
// These drives need not be limited to this pool.
int ZQMMDBDrivePool::getDriveListUnderHost(MMGetDriveListUnderHostReq& req, MMGetDriveListUnderHostResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getDriveListUnderHost";
    MMDrivePoolDB pools(m_debug);
    MMDrivePool_t pool;
    if (pools.getInfo(req.drivePoolId, pool, nullptr) != 0)
        return zqTableFailed(*this, m_debug, pools, kTag,
                             ":%s:%d: Failed to retrieve drivepooldbinfofor Drive Pool %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.drivePoolId);

    MMDriveDB drives(m_debug);
    MMTableList<MMDrive_t> rows;
    // The drives are selected by the pool's clientId, not by the pool id, so drives of other pools
    // on the same media agent are listed too.
    if (drives.getListOnDriveAgent(pool.clientId, rows.list, rows.count, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, drives, kTag,
            ":%s:%d: Failed to retrieve Drive List for Drive Pool %d, Client %d, due to error %d, string: %s", ZQ_FILE,
            __LINE__, req.drivePoolId, pool.clientId);

    const int count = rows.count;
    if (makeEntries(*this, m_debug, count, resp.driveList, resp.numDrives,
                    "Failed to allocate memory for the drive list") != 0)
        return -1;
    // As in the pool list, the null check stops the copy when the table gave a count without rows.
    for (int i = 0; i < count && rows.list != nullptr; ++i) {
        const MMDrive_t& drive = rows.list[i];
        MMDriveInfo2& entry = resp.driveList[i];
        entry.driveId = drive.DriveId;
        entry.enabled = drive.DriveEnabled;
        entry.softState = drive.DriveSoftState;
        entry.broken = drive.DriveBroken;
        // The attribute and aliasName fields are not filled here; they keep whatever the allocated
        // entry started with.
        zqstrcpy(entry.driveName, drive.DriveName);
    }
    return 0;
}

// Lists the drive pools under a master pool as pairs of a drive pool id and the pool's clientId,
// in the order the table returns them.
int ZQMMDBDrivePool::getHostToDrivePoolListForMasterDrivePool(MMGetHostToDrivePoolListReq& req,
                                                              MMGetHostToDrivePoolListResp& resp)
{
    static const char kTag[] = "ZQMMDBDrivePool::getHostToDrivePoolListForMasterDrivePool";
    MMDrivePoolDB pools(m_debug);
    MMTableList<MMDrivePool_t> rows;
    if (pools.getListByMasterPoolId(req.masterPoolId, rows.list, rows.count, nullptr) != 0)
        return zqTableFailed(*this, m_debug, pools, kTag,
                             ":%s:%d: Failed to get drivepool List for master pool [%d] due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.masterPoolId);

    const int count = rows.count;
    // A table error returns before allocation, so the response keeps the count and list it had on
    // entry.
    if (makeEntries(*this, m_debug, count, resp.hostToDrivePoolList, resp.numDrivePools,
                    "Failed to allocate memory for the drive pool list") != 0)
        return -1;
    for (int i = 0; i < count && rows.list != nullptr; ++i) {
        resp.hostToDrivePoolList[i].drivePoolId = rows.list[i].drivePoolId;
        resp.hostToDrivePoolList[i].clientId = rows.list[i].clientId;
    }
    return 0;
}

void ZQMMDBDrivePool::freeGetDriveListFromPoolResp(MMGetDriveListFromPoolResp& resp)
{
    // The header status is released before the list, and the list is passed with its count so that
    // both come from the same response.
    freeResponseStatus(resp.respHdr);
    zqReleaseArray(resp.driveList, resp.numDrives);
}

void ZQMMDBDrivePool::freeGetDriveListUnderHostResp(MMGetDriveListUnderHostResp& resp)
{
    // This follows the same order as the pool list release, since both responses carry a driveList
    // with numDrives.
    freeResponseStatus(resp.respHdr);
    zqReleaseArray(resp.driveList, resp.numDrives);
}

void ZQMMDBDrivePool::freeGetHostToDrivePoolListResp(MMGetHostToDrivePoolListResp& resp)
{
    // The host-to-pool pairs are released with numDrivePools, which makeEntries set to 0 when
    // allocation failed.
    freeResponseStatus(resp.respHdr);
    zqReleaseArray(resp.hostToDrivePoolList, resp.numDrivePools);
}
