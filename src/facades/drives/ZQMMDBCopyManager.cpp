/*
 * Builds lists of copy managers and copy manager controllers for responses, in two ways. The plain
 * lists read whole tables through MMCopyManagerDB and MMCopyManagerCtrlDB. The 70 listings read a
 * stored procedure through zqReadAnnouncedList, using callbacks that supply the announced count,
 * the allocation, the copy of each row and the failure handling. In both kinds an entry array is
 * allocated, filled row by row and stored with its count in the response. The free methods release
 * that array together with the response status.
 */
#include "facades/ZQMMDBCopyManager.h"

#include "Db/Proc/MMConfigGetCopyManagerCtrlList.h"
#include "Db/Proc/MMConfigGetCopyManagerList.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMCopyManagerCtrlDB.h"
#include "tables/drives/MMCopyManagerDB.h"

#include <cstdint>
#include <new>

namespace {

constexpr char kTagList[] = "ZQMMDBCopyManager::getCopyMgrList";
constexpr char kTagCtrlList[] = "ZQMMDBCopyManager::getCopyMgrCtrlList";
constexpr char kTagCtrlList70[] = "ZQMMDBCopyManager::getCopyMgrCtrlList70";

// The entries of a configuration listing, made at the count its first row
// announces (none for a count of 0) and set with the count into the
// response. No memory: the event, 105 with what as its text, the line
// under tag, and -1.
template <class Entry, class Count>
int makeListing(MMS2BaseError& facade, MMDebug& debug, const char* tag, const char* what, std::uint32_t count,
                Entry*& list, Count& listCount)
{
    Entry* built = nullptr;
    // A count of 0 allocates nothing, sets a null list with a count of 0, and still succeeds.
    if (count > 0) {
        built = new (std::nothrow) Entry[count];
        if (built == nullptr) {
            debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            facade.setError(MM_ERR_NO_MEMORY, what);
            debug.Error(tag, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
            return -1;
        }
    }
    // The response pair is written only after allocation succeeds; on failure both keep their
    // earlier values.
    list = built;
    listCount = count;
    return 0;
}

} // namespace

ZQMMDBCopyManager::ZQMMDBCopyManager() = default;

ZQMMDBCopyManager::~ZQMMDBCopyManager() = default;

// ---------------------------------------------------------------- plain lists

int ZQMMDBCopyManager::getCopyMgrList(MMGetCopyMgrListResp& resp)
{
    // Reads every copy manager into a new array. A table failure other than MM_DB_NO_ROW returns
    // through zqTableFailed, while no rows gives an empty array.
    MMCopyManagerDB table(m_debug);
    MMTableList<MMCopyManager_t> rows;
    if (table.getList(rows.list, rows.count, nullptr) != 0) {
        if (table.getDBError() != MM_DB_NO_ROW)
            return zqTableFailed(*this, m_debug, table, kTagList,
                                 ":%s:%d: Failed to Get Copy Manager List, due to error %d, string: %s", ZQ_FILE,
                                 __LINE__);
        rows.count = 0; // no copy manager: an array of no entries
    }
    // With rows.count at 0, new[] of zero entries still returns a non-null pointer, so the empty
    // case succeeds and leaves an array for freeCopyMgrList to release.
    MMCopyMgr* entries = new (std::nothrow) MMCopyMgr[rows.count];
    if (entries == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the copy manager list");
        m_debug.Error(kTagList, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
        return -1;
    }
    for (int i = 0; i < rows.count; ++i) {
        const MMCopyManager_t& row = rows.list[i];
        MMCopyMgr& entry = entries[i];
        entry.copyManagerId = row.copyManagerId;
        entry.concurrencyLimit = row.concurrencyLimit;
        entry.currentConcurrency = row.currentConcurrency;
        entry.copyManagerType = row.copyManagerType;
        zqstrcpy(entry.copyMgrName, row.copyMgrName);
        zqstrcpy(entry.wwnNumber, row.wwnNumber);
        zqstrcpy(entry.serialNumber, row.serialNumber);
        zqstrcpy(entry.manufacturer, row.manufacturer);
        zqstrcpy(entry.model, row.model);
        zqstrcpy(entry.firmwareRevision, row.firmwareRevision);
    }
    resp.copyMgrList = entries;
    resp.numCopyMgrs = rows.count;
    return 0;
}

int ZQMMDBCopyManager::getCopyMgrCtrlList(MMGetCopyMgrCtrlListResp& resp)
{
    // Works like getCopyMgrList, but each entry also gets the host name of its client from
    // MMMiscDB.
    MMCopyManagerCtrlDB table(m_debug);
    MMTableList<MMCopyManagerCtrl_t> rows;
    if (table.getList(rows.list, rows.count, nullptr) != 0) {
        if (table.getDBError() != MM_DB_NO_ROW)
            return zqTableFailed(*this, m_debug, table, kTagCtrlList,
                                 ":%s:%d: Failed to Get Copy Manager Controller List, due to error %d, string: %s",
                                 ZQ_FILE, __LINE__);
        rows.count = 0; // no controller: an array of no entries
    }
    MMCopyMgrCtrl* entries = new (std::nothrow) MMCopyMgrCtrl[rows.count];
    if (entries == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the copy manager controller list");
        m_debug.Error(kTagCtrlList, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
        return -1;
    }
    // The array goes into resp before the loop, so every entry is reachable from the response
    // while it is being filled.
    resp.copyMgrCtrlList = entries;
    resp.numCopyMgrCtrls = rows.count;
    for (int i = 0; i < rows.count; ++i) {
        const MMCopyManagerCtrl_t& row = rows.list[i];
        MMCopyMgrCtrl& entry = entries[i];
        // A fresh misc table and client record are made for each row.
        MMMiscDB misc(m_debug);
        APP_Client_t client;
        entry.copyMgrCtrlId = row.copyMgrCtrlId;
        entry.copyManagerId = row.copyManagerId;
        entry.clientId = row.clientId;
        zqstrcpy(entry.accessPath, row.accessPath);
        zqstrcpy(entry.scsiId, row.scsiId);
        // A failed host lookup is passed to zqTableFailed and its result is dropped. The loop goes
        // on and the method still returns 0.
        if (misc.getClientInfo(row.clientId, client, nullptr) != 0)
            zqTableFailed(*this, m_debug, misc, kTagCtrlList,
                          ":%s:%d: Failed to get Host Name for Id %d, due to error %d, string: %s", ZQ_FILE, __LINE__,
                          row.clientId);
        zqstrcpy(entry.hostName, client.net_hostname);
    }
    return 0;
}

void ZQMMDBCopyManager::freeCopyMgrList(MMGetCopyMgrListResp& resp)
{
    // The null check guards the release; the count given to it is the one stored alongside the
    // array.
    if (resp.copyMgrList != nullptr)
        zqReleaseArray(resp.copyMgrList, resp.numCopyMgrs);
    freeResponseStatus(resp.respHdr);
}

void ZQMMDBCopyManager::freeCopyMgrCtrlList(MMGetCopyMgrCtrlListResp& resp)
{
    if (resp.copyMgrCtrlList != nullptr)
        zqReleaseArray(resp.copyMgrCtrlList, resp.numCopyMgrCtrls);
    freeResponseStatus(resp.respHdr);
}

// ---------------------------------------------------------------- configuration listing

int ZQMMDBCopyManager::getCopyMgrList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    MMConfigGetCopyManagerList st(nullptr);
    // A null MA list is passed to the procedure as an empty string.
    st.setValues(maInList != nullptr ? maInList : "");
    // The four lambdas supply, in order, the announced count of a row, the allocation of the
    // entries, the copy of one row into its index, and the failure handling.
    return zqReadAnnouncedList(
        st, [](const MMConfigGetCopyManagerList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetCopyManagerList_t&, std::uint32_t count) {
            return makeListing(*this, m_debug, kTagList, "Failed to allocate memory for the copy manager list", count,
                               resp.copyMgrList, resp.numCopyMgrs);
        },
        [&](std::uint32_t index, const MMConfigGetCopyManagerList_t& row) {
            // The index points into the array that makeListing placed in resp.copyMgrList.
            MMCopyMgr& entry = resp.copyMgrList[index];
            entry.copyManagerId = row.o_CopyManagerId;
            entry.concurrencyLimit = row.o_ConcurrencyLimit;
            entry.currentConcurrency = row.o_CurrentConcurrency;
            entry.copyManagerType = row.o_CopyManagerType;
            zqstrcpy(entry.copyMgrName, row.o_CopyMgrName);
            zqstrcpy(entry.wwnNumber, row.o_WWNNumber);
            zqstrcpy(entry.serialNumber, row.o_SerialNumber);
            zqstrcpy(entry.manufacturer, row.o_Manufacturer);
            zqstrcpy(entry.model, row.o_Model);
            zqstrcpy(entry.firmwareRevision, row.o_FirmwareRevision);
            return 0;
        },
        [&](int rc) {
            // The entries read so far stay in the response for its release.
            zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
            m_debug.Error(kTagList, ":%s:%d: Retrieving Copy Manager list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}

int ZQMMDBCopyManager::getCopyMgrCtrlList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    MMConfigGetCopyManagerCtrlList st(nullptr);
    st.setValues(maInList != nullptr ? maInList : "");
    return zqReadAnnouncedList(
        st, [](const MMConfigGetCopyManagerCtrlList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetCopyManagerCtrlList_t&, std::uint32_t count) {
            return makeListing(*this, m_debug, kTagCtrlList70,
                               "Failed to allocate memory for the copy manager controller list", count,
                               resp.copyMgrCtrlList, resp.numCopyMgrCtrls);
        },
        [&](std::uint32_t index, const MMConfigGetCopyManagerCtrlList_t& row) {
            // Entries in the 70 listing carry no host name, unlike those in getCopyMgrCtrlList.
            MMCopyMgrCtrl70& entry = resp.copyMgrCtrlList[index];
            entry.copyMgrCtrlId = row.o_CopyManagerCtrlId;
            entry.copyManagerId = row.o_CopyManagerId;
            entry.clientId = row.o_clientId;
            zqstrcpy(entry.accessPath, row.o_AccessPath);
            zqstrcpy(entry.scsiId, row.o_SCSIId);
            return 0;
        },
        [&](int rc) {
            zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
            m_debug.Error(kTagCtrlList70,
                          ":%s:%d: Retrieving Copy Manager Controllers list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}
