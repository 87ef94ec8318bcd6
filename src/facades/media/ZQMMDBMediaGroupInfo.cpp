// Media groups and the stream reservations jobs hold in them; the media
// refresh settings of a copy.
#include "facades/ZQMMDBMediaGroupInfo.h"

#include "Db/Proc/MMGetDataMoverType.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/ArchCopyMediaRefreshProp.h"
#include "event/EvEvent.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMBaseDB.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/drives/MMMasterPoolDB.h"
#include "tables/media/MMDataPathDB.h"
#include "tables/media/MMMediaGroupDB.h"
#include "tables/media/MMResourceDB.h"
#include "tables/media/MMResourceToJobDB.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

// Copies a table object's code and text into the facade (the table's
// getErrorCode and getLastError); -1.
int copyTableError(MMS2BaseError& facade, const MMS2BaseError& table)
{
    // Returning -1 lets a caller write return copyTableError(...) as its failure exit.
    zqPassError(facade, table);
    return -1;
}

// The library of drive pool drivePoolId, through its master pool, into
// libraryId: 0; 1 when the pool has no master pool row; -1 when the read
// failed otherwise (its code and text passed into facade).
int readPoolLibrary(MMS2BaseError& facade, MMDebug& debug, int drivePoolId, int& libraryId)
{
    // Reads without a transaction. The three results let callers tell a pool with no master pool
    // row (1) from a failed read (-1); libraryId is written only on 0.
    MMMasterPoolDB masterPools(debug);
    MMMasterPool_t masterPool;
    if (masterPools.getInfoByDrivePoolId(drivePoolId, masterPool) == 0) {
        libraryId = masterPool.LibraryId;
        return 0;
    }
    if (masterPools.getDBError() == MM_DB_NO_ROW)
        return 1;
    zqPassError(facade, masterPools);
    return -1;
}

// Frees the barcode of each entry of a list of the media used in a group
// and the array: null array, both counts 0.
void releaseUsedMedia(MMGetMediaListInGroupResp& resp)
{
    // delete[] matches zqOwnedText, which made each barCode in getMediaListInGroup.
    zqReleasePair(resp.numMedia, resp.media, [](MMMediaInfo& entry) {
        delete[] entry.barCode;
        entry.barCode = nullptr;
    });
    resp.numMediaRows = 0;
}

} // namespace

// ---------------------------------------------------------------- media refresh

namespace {

// getMediaRefreshPropForCopy, a failure's diagnostic into diagnostic.
int readMediaRefreshProp(int copyId, ArchCopyMediaRefreshProp_t& row, std::string& diagnostic)
{
    // Reads the copy's refresh row without a transaction and copies six fields into row; any other
    // fields of row keep what the caller put there.
    static const char kTag[] = "getMediaRefreshPropForCopy";
    EvEvent log;
    ArchCopyMediaRefreshProp st(nullptr);
    int rc = st.setWhere("copyId = %d", copyId);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc == 0) {
        const ArchCopyMediaRefreshProp_t& found = *st.getDataPtr();
        row.copyId = found.copyId;
        row.targetCopyId = found.targetCopyId;
        row.flags = found.flags;
        row.daysAfterWritten = found.daysAfterWritten;
        row.daysBeforeAged = found.daysBeforeAged;
        row.percentage = found.percentage;
        return 0;
    }
    // Result 100 is handled as refresh not being enabled for the copy, as the log text says:
    // success, with row left as given.
    if (rc == 100) {
        log.Debug(kTag, "Media Refresh is not enabled for copy [%d]", copyId);
        return 0;
    }
    // Any other result keeps the statement's error text for the caller and logs it; row is not
    // touched.
    diagnostic = st.getErrorStr(rc);
    log.Error(kTag, ":%s:%d: getMediaRefreshingProp: %s", ZQ_FILE, __LINE__, diagnostic.c_str());
    return -1;
}

} // namespace

// Free-function form that drops the diagnostic; the error is still logged inside
// readMediaRefreshProp.
int getMediaRefreshPropForCopy(int copyId, ArchCopyMediaRefreshProp_t& row)
{
    std::string diagnostic;
    return readMediaRefreshProp(copyId, row, diagnostic);
}

// ---------------------------------------------------------------- media groups

ZQMMDBmediaGroupInfo::ZQMMDBmediaGroupInfo() = default;

ZQMMDBmediaGroupInfo::~ZQMMDBmediaGroupInfo() = default;

bool ZQMMDBmediaGroupInfo::isDrivePoolInLibrary(int drivePoolId, int libraryId)
{
    // False covers three cases: the pool belongs to another library, it has no master pool row, or
    // the read failed. Only the last leaves an error code in the facade.
    int poolLibrary = 0;
    return readPoolLibrary(*this, m_debug, drivePoolId, poolLibrary) == 0 && poolLibrary == libraryId;
}

int ZQMMDBmediaGroupInfo::createMediaGroup(MMMediaGroup_t& row, int& mediaGroupId, bool unused, DBtran* tran)
{
    (void)unused;
    // Clears any earlier error, then calls startTransaction on tran before the insert. unused has
    // no effect.
    resetError();
    MMBaseDB base(m_debug);
    int error = 0;
    if (base.startTransaction(tran, error) != 0)
        return copyTableError(*this, base);
    MMMediaGroupDB groups(m_debug);
    if (groups.createMediaGroup(row, mediaGroupId, tran) == -1)
        return copyTableError(*this, groups);
    return 0;
}

int ZQMMDBmediaGroupInfo::deleteMediaGroup(int mediaGroupId, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBmediaGroupInfo::deleteMediaGroup";
    // Same order as createMediaGroup, but a failed delete is also logged with the code and text
    // copied from the table.
    resetError();
    MMBaseDB base(m_debug);
    int error = 0;
    if (base.startTransaction(tran, error) != 0)
        return copyTableError(*this, base);
    MMMediaGroupDB groups(m_debug);
    if (groups.deleteMediaGroup(mediaGroupId, tran) == -1) {
        copyTableError(*this, groups);
        m_debug.Error(kTag, ":%s:%d: Failed to set delete Media Group %d due to error %d string %s", ZQ_FILE, __LINE__,
                      mediaGroupId, m_errorCode, m_errorString);
        return -1;
    }
    return 0;
}

int ZQMMDBmediaGroupInfo::changeScratchPool(int copyId, int newSpareGroupId, int newDrivePoolId, DBtran* tran)
{
    // Replaces the copy's drive pool and spare group, and those of its media refresh target copy,
    // on tran. Example: a default data path with spare group 3 and pool 4 asked for 3 and 5: the
    // pool differs, so the copy moves from pool 4 to 5 with spare group 3, and a refresh target
    // copy 9, if set, moves the same way.
    static const char kTag[] = "ZQMMDBmediaGroupInfo::changeScratchPool";
    MMDataPathDB dataPaths(m_debug);
    MMDataPath_t dataPath;
    if (dataPaths.getDefaultCandidate(copyId, dataPath) == -1)
        return zqTableFailed(*this, m_debug, dataPaths, kTag,
                             ":%s:%d: Failed to get default candidate for copy [%d], due to error [%d, %s].", ZQ_FILE,
                             __LINE__, copyId);
    // Nothing to change: returns before a transaction is started or the refresh row is read.
    if (dataPath.spareGroupId == newSpareGroupId && dataPath.drivePoolId == newDrivePoolId)
        return 0;

    MMBaseDB base(m_debug);
    int error = 0;
    if (base.startTransaction(tran, error) != 0)
        return copyTableError(*this, base);

    // The refresh row is read before any update, so a failure to read it changes nothing.
    ArchCopyMediaRefreshProp_t refresh;
    std::string diagnostic;
    const int rc = readMediaRefreshProp(copyId, refresh, diagnostic);
    // readMediaRefreshProp's diagnostic becomes the facade's error text under MM_ERR_DATABASE.
    if (rc != 0) {
        zqSetCode(*this, MM_ERR_DATABASE, true, diagnostic.c_str());
        m_debug.Error(kTag, ":%s:%d: Failed to retrieve media refresh info for copy [%d]", ZQ_FILE, __LINE__, copyId);
        return rc;
    }

    MMMediaGroupDB groups(m_debug);
    if (groups.replaceDrivePoolAndScratchIdForCopy(copyId, dataPath.drivePoolId, newDrivePoolId, dataPath.spareGroupId,
                                                   newSpareGroupId, tran) == -1)
        return zqTableFailed(*this, m_debug, groups, kTag,
                             ":%s:%d: Failed to replace ScratchPool for copy [%d], DrivePool [%d], newDrvPool [%d], "
                             "SPGId [%d], newSPGId [%d], due to error [%d, %s].",
                             ZQ_FILE, __LINE__, copyId, dataPath.drivePoolId, newDrivePoolId, dataPath.spareGroupId,
                             newSpareGroupId);
    // The target copy is moved from the same old pool and spare group the source copy had, taken
    // from the source's data path.
    if (refresh.targetCopyId > 0) {
        const int result = groups.replaceDrivePoolAndScratchIdForCopy(
            refresh.targetCopyId, dataPath.drivePoolId, newDrivePoolId, dataPath.spareGroupId, newSpareGroupId, tran);
        if (result != 0) {
            zqTableFailed(*this, m_debug, groups, kTag,
                          ":%s:%d: Failed to replace ScratchPool for media Refresh copy [%d], DrivePool [%d], "
                          "newDrvPool [%d], SPGId [%d], newSPGId [%d], due to error [%d, %s].",
                          ZQ_FILE, __LINE__, refresh.targetCopyId, dataPath.drivePoolId, newDrivePoolId,
                          dataPath.spareGroupId, newSpareGroupId);
            // Returns the table's own result rather than -1.
            return result;
        }
    }
    return 0;
}

int ZQMMDBmediaGroupInfo::getInfo(int mediaGroupId, MMMediaGroup_t& row, DBtran* tran)
{
    MMMediaGroupDB groups(m_debug);
    if (groups.getInfo(mediaGroupId, row, tran) == -1)
        return copyTableError(*this, groups);
    return 0;
}

int ZQMMDBmediaGroupInfo::getDrivePoolType(int mediaGroupId, int& drivePoolType, DBtran* tran)
{
    // drivePoolType is reset first, so it stays 0 if either read fails. The pool is read through
    // the group's DrivePoolId.
    drivePoolType = 0;
    MMMediaGroupDB groups(m_debug);
    MMMediaGroup_t group;
    if (groups.getInfo(mediaGroupId, group, tran) == -1)
        return copyTableError(*this, groups);
    MMDrivePoolDB pools(m_debug);
    MMDrivePool_t pool;
    if (pools.getInfo(group.DrivePoolId, pool, tran) == -1)
        return copyTableError(*this, pools);
    drivePoolType = pool.drivePoolType;
    return 0;
}

int ZQMMDBmediaGroupInfo::fastGetMediaGroupInfo(MMFastGetMedgrpInfoReq& req, MMFastGetMedgrpInfoResp& resp)
{
    // Follows media group, then drive pool, then the pool's client, to get a host name. Each step
    // reads without a transaction, and only resp.hostName is written.
    static const char kTag[] = "ZQMMDBmediaGroupInfo::fastGetMediaGroupInfo";
    const int groupId = req.mediaGroupId;
    MMMediaGroupDB groups(m_debug);
    MMMediaGroup_t group;
    if (groups.getInfo(groupId, group) != 0)
        return zqTableFailed(*this, m_debug, groups, kTag,
                             ":%s:%d: Failed to get Media Group Info for Media Group %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, groupId);
    MMDrivePoolDB pools(m_debug);
    MMDrivePool_t pool;
    if (pools.getInfo(group.DrivePoolId, pool) != 0)
        return zqTableFailed(*this, m_debug, pools, kTag,
                             ":%s:%d: Failed to get drivepool Infofor Media Group %d. Unable to retrive Host to Drive "
                             "Pool Info for Drive Pool %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, groupId, group.DrivePoolId);
    MMMiscDB misc(m_debug);
    APP_Client_t client;
    if (misc.getClientInfo(pool.clientId, client) != 0)
        return zqTableFailed(*this, m_debug, misc, kTag,
                             ":%s:%d: Failed to get Media Group Infofor Media Group %d. Unable to retrive Client Info "
                             "for Host %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, groupId, pool.clientId);
    // The copy is made before the old text is freed, so when memory runs out resp keeps its
    // previous hostName.
    char* hostName = zqOwnedText(client.net_hostname);
    if (hostName == nullptr) {
        return zqNoMemory(*this, m_debug);
    }
    // delete[] matches zqOwnedText, as in freeFastGetMedgrpInfoResp.
    delete[] resp.hostName;
    resp.hostName = hostName;
    return 0;
}

int ZQMMDBmediaGroupInfo::getMediaGroupList(MMGetMediaGroupListReq& req, MMGetMediaGroupListResp& resp)
{
    // A libraryId or drivePoolId of -1 means no filter on that value. Both -1 lists all groups,
    // one -1 filters by the other, and with both set the pool must belong to the library through
    // its master pool. Example: pool 5 whose master pool is in library 2, asked with library 3,
    // fails with "The Drive Pool 5 does not belong to Library 3.".
    static const char kTag[] = "MLMMediaGroup::getMediaGroupList";
    MMMediaGroupDB groups(m_debug);
    MMTableList<MMMediaGroup_t> rows;
    int rc = 0;
    if (req.libraryId == -1 && req.drivePoolId == -1) {
        rc = groups.getList(rows.list, rows.count);
    } else if (req.libraryId == -1) {
        rc = groups.getListByDrvPoolId(req.drivePoolId, rows.list, rows.count);
    } else if (req.drivePoolId == -1) {
        rc = groups.getListByLibraryId(req.libraryId, rows.list, rows.count);
    } else {
        int poolLibrary = 0;
        const int found = readPoolLibrary(*this, m_debug, req.drivePoolId, poolLibrary);
        if (found < 0) {
            m_debug.Error(kTag, ":%s:%d: Failed to get the Master Pool of Drive Pool %d due to error %d, string: %s",
                          ZQ_FILE, __LINE__, req.drivePoolId, m_errorCode, m_errorString);
            return -1;
        }
        // A pool with no master pool row (found 1) is refused the same way as a pool in another
        // library, and m_bDBError is set false for it.
        if (found != 0 || poolLibrary != req.libraryId) {
            char text[128];
            std::snprintf(text, sizeof text, "The Drive Pool %d does not belong to Library %d.", req.drivePoolId,
                          req.libraryId);
            setError(MM_ERR_BAD_ARGUMENT, text);
            m_bDBError = false;
            return -1;
        }
        // Once the pair is checked, the list is read by drive pool alone.
        rc = groups.getListByDrvPoolId(req.drivePoolId, rows.list, rows.count);
    }
    if (rc != 0) {
        zqTableFailed(*this, m_debug, groups, kTag, ":%s:%d: Failed to get Media Group Infodue to error %d, string: %s",
                      ZQ_FILE, __LINE__);
        return rc;
    }
    // With no rows the count is 0 and mediaGroups is not touched; a failed allocation also resets
    // the count to 0.
    resp.numMediaGroups = static_cast<std::uint32_t>(rows.count);
    if (rows.count > 0) {
        // Each entry gets the group's id and name; freeGetMediaGroupListResp releases the array
        // with its count.
        MMMediaGroupInfo* entries = new (std::nothrow) MMMediaGroupInfo[rows.count];
        if (entries == nullptr) {
            resp.numMediaGroups = 0;
            return zqNoMemory(*this, m_debug);
        }
        for (int i = 0; i < rows.count; ++i) {
            entries[i].mediaGroupId = rows.list[i].MediaGroupId;
            zqstrcpy(entries[i].mediaGroupName, rows.list[i].MediaGroupName);
        }
        resp.mediaGroups = entries;
    }
    return 0;
}

int ZQMMDBmediaGroupInfo::getMediaListInGroup(MMGetMediaListInGroupReq& req, MMGetMediaListInGroupResp& resp)
{
    static const char kTag[] = "ZQMMDBmediaGroupInfo::getMediaListInGroup";
    MMMediaDB media(m_debug);
    MMTableList<MMMedia_t> rows;
    if (media.getUsedListInMediaGrp(req.mediaGroupId, rows.list, rows.count) != 0)
        return zqTableFailed(*this, m_debug, media, kTag,
                             ":%s:%d: Failed to get Media Listfor Media Group %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.mediaGroupId);
    // No used media: only numMediaRows is set to 0, and media and numMedia keep what they held.
    if (rows.count <= 0) {
        resp.numMediaRows = 0;
        return 0;
    }
    MMMediaInfo* entries = new (std::nothrow) MMMediaInfo[rows.count];
    if (entries == nullptr)
        return zqNoMemory(*this, m_debug);
    // resp holds the array and both counts before any barcode is copied, so releaseUsedMedia can
    // find them if a copy fails.
    resp.media = entries;
    resp.numMedia = resp.numMediaRows = static_cast<std::uint32_t>(rows.count);
    for (int i = 0; i < rows.count; ++i) {
        entries[i].mediaId = rows.list[i].MediaId;
        entries[i].barCode = zqOwnedText(rows.list[i].BarCode);
        if (entries[i].barCode == nullptr) {
            // No entry of a list that failed is handed out.
            releaseUsedMedia(resp);
            return zqNoMemory(*this, m_debug);
        }
    }
    return 0;
}

void ZQMMDBmediaGroupInfo::freeFastGetMedgrpInfoResp(MMFastGetMedgrpInfoResp& resp)
{
    // Frees the header status, then the host name from fastGetMediaGroupInfo. hostName is set to
    // null, so a second release deletes nothing.
    freeResponseStatus(resp.hdr);
    delete[] resp.hostName;
    resp.hostName = nullptr;
}

void ZQMMDBmediaGroupInfo::freeGetMediaGroupListResp(MMGetMediaGroupListResp& resp)
{
    // Pairs with the new[] array and count that getMediaGroupList sets.
    freeResponseStatus(resp.hdr);
    zqReleaseArray(resp.mediaGroups, resp.numMediaGroups);
}

void ZQMMDBmediaGroupInfo::freeGetMediaListInGroupResp(MMGetMediaListInGroupResp& resp)
{
    freeResponseStatus(resp.hdr);
    releaseUsedMedia(resp);
}

// ---------------------------------------------------------------- stream reservations

int ZQMMDBmediaGroupInfo::getAllocatedStreams(std::int64_t jobId, int copyId, int inUse, int clientToken,
                                              MMResource_t*& list, int& count, int& resourceConsumerId)
{
    // A clientToken of 0 or below lists the reservations of the job and copy without a token
    // filter, and a positive one narrows them to that token. resourceConsumerId comes from the
    // first link of the first reservation. list is allocated by the table and released with
    // deleteList.
    static const char kTag[] = "ZQMMDBmediaGroupInfo::getAllocatedStreams";
    resourceConsumerId = -1;
    MMResourceDB reservations(m_debug, true);
    const int rc = clientToken <= 0
        ? reservations.getListForAllocatedStreams(jobId, copyId, inUse, list, count)
        : reservations.getAllocatedStreamsByClientToken(jobId, copyId, inUse, clientToken, list, count);
    if (rc != 0)
        return zqTableFailed(*this, m_debug, reservations, kTag,
                             ":%s:%d: Error retrieving list of reservations for job %lld and Copy %d InUse %d "
                             "ClientToken %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, static_cast<long long>(jobId), copyId, inUse, clientToken);
    // No reservations: success, with resourceConsumerId left at -1 and no link read.
    if (count <= 0)
        return 0;
    MMResourceToJobDB links(m_debug, true);
    MMTableList<MMResourceToJob_t> linkList;
    // Links are read only for list[0]'s ResourceId, with the same job and inUse; no links also
    // leaves resourceConsumerId at -1.
    if (links.getList(list[0].ResourceId, jobId, inUse, linkList.list, linkList.count) != 0)
        return zqTableFailed(*this, m_debug, links, kTag,
                             ":%s:%d: Error retrieving list of ResToJobs for Reservation Id %d Job %lld and Copy %d "
                             "InUse %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, list[0].ResourceId, static_cast<long long>(jobId), copyId, inUse);
    if (linkList.count > 0)
        resourceConsumerId = linkList.list[0].RCID;
    return 0;
}

// Frees a list from getAllocatedStreams through the table's own DeleteList.
void ZQMMDBmediaGroupInfo::deleteList(MMResource_t*& list) { MMResourceDB::DeleteList(list, ZQ_FILE, __LINE__); }

int ZQMMDBmediaGroupInfo::setStreamInUse(std::int64_t jobId, int copyId, int streamId, bool inUse)
{
    // Marks a stream in use by job, copy and stream id; the bool reaches the table as 1 or 0.
    static const char kTag[] = "ZQMMDBmediaGroupInfo::setStreamInUse";
    MMResourceToJobDB links(m_debug, true);
    if (links.setStreamInUse(jobId, copyId, streamId, inUse ? 1 : 0) != 0)
        return zqTableFailed(*this, m_debug, links, kTag,
                             ":%s:%d: Error setting stream in use to %d for job %llu and Copy %d and StreamId %d due "
                             "to error %d, string: %s",
                             ZQ_FILE, __LINE__, inUse ? 1 : 0, static_cast<unsigned long long>(jobId), copyId,
                             streamId);
    return 0;
}

int ZQMMDBmediaGroupInfo::setStreamInUse(int resourceConsumerId, bool inUse)
{
    // Same change, keyed by one resource consumer id.
    static const char kTag[] = "ZQMMDBmediaGroupInfo::setStreamInUse";
    MMResourceToJobDB links(m_debug, true);
    if (links.setStreamInUse(resourceConsumerId, inUse ? 1 : 0) != 0)
        return zqTableFailed(*this, m_debug, links, kTag,
                             ":%s:%d: Error setting stream in use to %d for Rcid %d  due to error %d, string: %s",
                             ZQ_FILE, __LINE__, inUse ? 1 : 0, resourceConsumerId);
    return 0;
}

int ZQMMDBmediaGroupInfo::getResourceConsumerId(int mediaGroupId, std::int64_t jobId, int& resourceConsumerId,
                                                DBtran* tran)
{
    // Fails with MM_ERR_NO_ROW when the job has no link in the group; otherwise returns the RCID
    // of the first link, in the order the table gives.
    MMResourceToJobDB links(m_debug, true);
    MMTableList<MMResourceToJob_t> linkList;
    if (links.getListByJobAndMediaGroup(jobId, mediaGroupId, linkList.list, linkList.count, tran) != 0) {
        zqPassError(*this, links);
        return -1;
    }
    if (linkList.count <= 0) {
        zqSetCode(*this, MM_ERR_NO_ROW, false);
        return -1;
    }
    resourceConsumerId = linkList.list[0].RCID;
    return 0;
}

int ZQMMDBmediaGroupInfo::setClientToken(MMSetClientTokenReq req, MMSetClientTokenResp resp)
{
    // resp is a copy and is never written, so the caller learns the outcome only from the return
    // value and the facade's error.
    static const char kTag[] = "ZQMMDBmediaGroupInfo::setClientToken";
    (void)resp;
    MMResourceToJobDB links(m_debug, true);
    if (links.setClientToken(req.rcid, req.jobId, req.value1, req.value2, req.clientToken) != 0)
        return zqTableFailed(*this, m_debug, links, kTag,
                             ":%s:%d: Error setting clientToken [%d] for RCID  [%d] for job %lld due to error %d, "
                             "string: %s",
                             ZQ_FILE, __LINE__, req.clientToken, req.rcid, static_cast<long long>(req.jobId));
    return 0;
}

int ZQMMDBmediaGroupInfo::getDatamoverType(std::int64_t jobId, int copyId, int volumeId, int drivePoolId,
                                           int& drivePoolType, int& dataMoverType, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBmediaGroupInfo::getDatamoverType";
    (void)jobId;
    // Runs on tran. jobId is not used, and the fourth input is 0.
    MMGetDataMoverType st(tran);
    int rc = st.setValues(copyId, volumeId, drivePoolId, 0);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc != 0) {
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get DataMoverType for copyId [%d] volumeId [%d] drivePoolId [%d] due to "
                      "error %d, string %s",
                      ZQ_FILE, __LINE__, copyId, volumeId, drivePoolId, rc, st.getErrorStr(rc));
        // No answer: a text naming what was asked; a database error: its
        // diagnostic.
        char detail[128];
        std::snprintf(detail, sizeof detail, "no data mover type for copy [%d], volume [%d], drive pool [%d]", copyId,
                      volumeId, drivePoolId);
        zqSetCode(*this, MM_ERR_DATABASE, true, rc == MM_DB_NO_ROW ? detail : st.getErrorStr(rc));
        return -1;
    }
    // The outputs are written only on success.
    drivePoolType = st.getDataPtr()->o_DrivePoolType;
    dataMoverType = st.getDataPtr()->o_DataMoverType;
    return 0;
}
