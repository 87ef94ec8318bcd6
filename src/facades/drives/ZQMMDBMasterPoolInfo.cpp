/*
 * Reads master drive pool rows for single-pool and list requests, and renames a pool or changes
 * its description. A single-pool read joins three tables: good drives from the drive table, the
 * pool row itself, and the reserved-drive count from the resource table. A list read adds each
 * pool's reserved count to its row. getMasterPoolList70 instead reads one stored procedure whose
 * rows already carry every figure. Failures copy the failing table's error into this object and
 * return -1, and the matching free calls release what the list reads allocate.
 */
#include "facades/ZQMMDBMasterPoolInfo.h"

#include "Db/Proc/MMConfigGetMasterPoolList.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/drives/MMMasterPoolDB.h"
#include "tables/media/MMResourceDB.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

// A master pool row as an entry of the single-pool read and the plain list:
// a stored maximum switch of -1 reads as the pool's number of drives.
void fillFromRow(MMMasterDrivePoolInfo& entry, const MMMasterPool_t& row, int reservedDrives)
{
    entry.masterPoolId = row.MasterPoolId;
    entry.libraryId = row.LibraryId;
    entry.totalDrives = row.NumberOfDrives;
    entry.reservedDrives = reservedDrives;
    // Example: a MaxSwitchForHost of -1 with NumberOfDrives 8 gives 8, while a stored 3 stays 3.
    entry.maxSwitchForHost = row.MaxSwitchForHost == -1 ? row.NumberOfDrives : row.MaxSwitchForHost;
    zqstrcpy(entry.masterPoolName, row.MasterPoolName);
    entry.softState = row.SoftState;
    entry.enabled = row.Enabled;
}

} // namespace

ZQMMDBMasterPoolInfo::ZQMMDBMasterPoolInfo() = default;
ZQMMDBMasterPoolInfo::~ZQMMDBMasterPoolInfo() = default;

int ZQMMDBMasterPoolInfo::getMasterPoolInfo(MMGetMasterDrivePoolInfoReq& req, MMGetMasterDrivePoolInfoResp& resp)
{
    static const char kTag[] = "ZQMMDBMasterPoolInfo::getMasterPoolInfo";
    const int poolId = req.masterPoolId;

    MMDriveDB drives(m_debug);
    int goodDrives = 0;
    // Good drives are counted first, so a failure here returns before the pool row is read.
    if (drives.getGoodDrvsInMasterPool(poolId, goodDrives, nullptr) != 0)
        return zqTableFailed(*this, m_debug, drives, kTag, ":%s:%d: Failed to get good drives for MasterPool %d :%d:%s",
                             ZQ_FILE, __LINE__, poolId);

    MMMasterPoolDB masterPools(m_debug);
    MMMasterPool_t row;
    // A missing or unreadable pool row logs with the copied error code and text and fails the
    // whole read.
    if (masterPools.getInfo(poolId, row, nullptr) != 0) {
        zqPassError(*this, masterPools);
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get MasterDrivePool Info for MasterDrivePool %d dueto error %d, string: %s",
                      ZQ_FILE, __LINE__, poolId, m_errorCode, m_errorString);
        return -1;
    }

    MMResourceDB resources(m_debug, false);
    int reserved = 0;
    // The reserved count is looked up by the id from the stored row, not by the id in the request.
    if (resources.getResCountByMasterPool(row.MasterPoolId, reserved, nullptr) != 0)
        return zqTableFailed(
            *this, m_debug, resources, kTag,
            ":%s:%d: Failed to retrieve Number of drives reserved for Master PoolId[%d] due to error %d, "
            "string: %s",
            ZQ_FILE, __LINE__, row.MasterPoolId);

    MMMasterDrivePoolInfo& info = resp.masterPoolInfo;
    fillFromRow(info, row, reserved);
    // Bad drives are the pool's drives that are not counted good. Example: NumberOfDrives 10 with
    // 7 good gives 3.
    info.badDrives = row.NumberOfDrives - goodDrives;
    return 0;
}

int ZQMMDBMasterPoolInfo::getMasterPoolList(MMGetMasterDrivePoolListReq& req, MMGetMasterDrivePoolListResp& resp)
{
    static const char kTag[] = "MLMMasterDrivePool::getMasterDrivePoolList";
    MMMasterPoolDB masterPools(m_debug);
    MMTableList<MMMasterPool_t> rows; // goes whatever happens below
    // A libraryId of -1 lists pools without a library filter, and any other value lists only that
    // library's pools.
    const int rc = req.libraryId != -1 ? masterPools.getList(req.libraryId, rows.list, rows.count, nullptr)
                                       : masterPools.getList(rows.list, rows.count, nullptr);
    if (rc != 0)
        return zqTableFailed(*this, m_debug, masterPools, kTag,
                             ":%s:%d: Failed to get MasterDrivePool List due to error %d, string: %s", ZQ_FILE,
                             __LINE__);

    // With no rows the response gets a null array and count 0, which
    // freeGetMasterDrivePoolListResp handles.
    if (rows.count <= 0) {
        resp.masterPools = nullptr;
        resp.numMasterPools = 0;
        return 0;
    }
    MMMasterDrivePoolInfo* entries = new (std::nothrow) MMMasterDrivePoolInfo[static_cast<std::size_t>(rows.count)];
    if (entries == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the master drive pool rows.list");
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory  for Master Drive Pool Info ", ZQ_FILE, __LINE__);
        return -1;
    }
    // The response owns the array before the loop starts, so a failure partway leaves the array
    // for freeGetMasterDrivePoolListResp to delete.
    resp.totalMasterPools = rows.count;
    resp.numMasterPools = static_cast<std::uint32_t>(rows.count);
    resp.masterPools = entries;

    MMResourceDB resources(m_debug, false);
    // The null check on rows.list stops the loop before any entry is filled if the table reported
    // rows without a list.
    for (int i = 0; i < rows.count && rows.list != nullptr; ++i) {
        const MMMasterPool_t& row = rows.list[i];
        int reserved = 0;
        if (resources.getResCountByMasterPool(row.MasterPoolId, reserved, nullptr) != 0) {
            // The entries filled so far stay for the release.
            return zqTableFailed(
                *this, m_debug, resources, kTag,
                ":%s:%d: Failed to retrieve Number of drives reserved for Master PoolId[%d] due to error "
                "%d, string: %s",
                ZQ_FILE, __LINE__, row.MasterPoolId);
        }
        fillFromRow(entries[i], row, reserved);
        // The list form does not count good drives, so bad drives is always 0 here.
        entries[i].badDrives = 0;
    }
    return 0;
}

int ZQMMDBMasterPoolInfo::getMasterPoolList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBMasterPoolInfo::getMasterPoolList70";
    MMConfigGetMasterPoolList st(nullptr);
    // A null filter is passed on as an empty string and never as null.
    st.setValues(maInList != nullptr ? maInList : "");

    MMMasterDrivePoolInfo* entries = nullptr;
    // The callbacks read, in order, the announced count field of a row, the allocation for that
    // count, the fill of one row at an index, and the failure handling that sets this object's
    // error.
    return zqReadAnnouncedList(
        st, [](const MMConfigGetMasterPoolList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetMasterPoolList_t&, std::uint32_t capacity) {
            // The first row announces the number of rows; the array never
            // takes more (a count of 0 or less: no array, rows dropped).
            if (capacity > 0) {
                entries = new (std::nothrow) MMMasterDrivePoolInfo[capacity];
                if (entries == nullptr) {
                    setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the master pool list");
                    m_bDBError = true;
                    m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory for MasterPool List", ZQ_FILE, __LINE__);
                    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
                    return -1;
                }
                resp.masterPoolList = entries;
            }
            // The count is set even when no array was allocated, so a count of 0 goes with a null
            // list.
            resp.numMasterPools = capacity;
            return 0;
        },
        [&](std::uint32_t index, const MMConfigGetMasterPoolList_t& row) {
            MMMasterDrivePoolInfo& entry = entries[index];
            entry.masterPoolId = row.o_MasterPoolId;
            entry.libraryId = row.o_LibraryId;
            entry.totalDrives = row.o_TotalDrives;
            entry.reservedDrives = row.o_ReservedDrives;
            entry.badDrives = 0;
            // Unlike fillFromRow, this copies a stored maximum switch of -1 as it is.
            entry.maxSwitchForHost = row.o_MaxSwitchForHost;
            zqstrcpy(entry.masterPoolName, row.o_MasterPoolName);
            entry.softState = row.o_MPSoftState;
            entry.enabled = row.o_MPEnabled;
            return 0;
        },
        [&](int rc) {
            // The entries read so far stay in the response for its release.
            setError(MM_ERR_DATABASE, "Retrieving the master pool list failed");
            appendError(": ");
            appendError(st.getErrorStr(rc));
            m_bDBError = true;
            zqMarkCodeCause(*this);
            m_debug.Error(kTag, ":%s:%d: Retrieving MasterPool list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}

void ZQMMDBMasterPoolInfo::freeGetMasterDrivePoolInfoResp(MMGetMasterDrivePoolInfoResp& resp)
{
    // The single-pool info sits inside the response, so only the status header needs releasing.
    freeResponseStatus(resp.respHdr);
}

void ZQMMDBMasterPoolInfo::freeGetMasterDrivePoolListResp(MMGetMasterDrivePoolListResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // Freed whenever it is set, also under a count of 0, so nothing leaks.
    delete[] resp.masterPools;
    // Setting the pointer to null makes a repeated release do nothing, because delete[] of null
    // has no effect.
    resp.masterPools = nullptr;
}

int ZQMMDBMasterPoolInfo::setMasterpoolName(int masterPoolId, const char* name, DBtran* tran)
{
    // A null name is refused before any table object is built.
    if (name == nullptr)
        return zqNullArgument(*this, "name");
    MMMasterPoolDB masterPools(m_debug);
    return zqTableResult(*this, masterPools, masterPools.setMasterpoolName(masterPoolId, name, tran));
}

int ZQMMDBMasterPoolInfo::setDescription(int masterPoolId, const char* description, DBtran* tran)
{
    MMMasterPoolDB masterPools(m_debug);
    return zqTableResult(*this, masterPools, masterPools.setDescription(masterPoolId, description, tran));
}
