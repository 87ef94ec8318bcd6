/*
 * Lists copy managers and their controllers into response structures. getCopyMgrList and
 * getCopyMgrCtrlList read whole tables through MMCopyManagerDB and MMCopyManagerCtrlDB, copy each
 * row into a newly allocated array and hand that array to the response. freeCopyMgrList and
 * freeCopyMgrCtrlList release those arrays and the response header. getCopyMgrList70 and
 * getCopyMgrCtrlList70 run configuration statements row by row instead, sizing their array from
 * the count that the first row carries. Failures set the facade's error code and text and return
 * -1; success returns 0.
 */
#include "facades/ZQMMDBCopyManager.h"

#include "Db/Proc/MMConfigGetCopyManagerCtrlList.h"
#include "Db/Proc/MMConfigGetCopyManagerList.h"
#include "facades/ZQMMDBConfig.h"
#include "sys/ZqString.h"
#include "tables/MMCopyManagerCtrlDB.h"
#include "tables/MMCopyManagerDB.h"
#include "tables/MMMiscDB.h"

#include <cstdint>
#include <new>

namespace {

constexpr int kErrDatabase = 259;
constexpr int kErrNoMemory = 105;
constexpr int kEventNoMemory = 0x20000001;
constexpr int kIsolationReadUncommitted = 4;

// kTagList serves both getCopyMgrList and getCopyMgrList70, so their error lines carry the same
// tag.
constexpr char kTagList[] = "ZQMMDBCopyManager::getCopyMgrList";
constexpr char kTagCtrlList[] = "ZQMMDBCopyManager::getCopyMgrCtrlList";
constexpr char kTagCtrlList70[] = "ZQMMDBCopyManager::getCopyMgrCtrlList70";

// Holds the list that getList fills and frees it through DeleteList when the method returns, so
// every return path releases it, including the one after the rows are copied; the response gets
// copies, never this list.
struct CopyManagerRows {
    MMCopyManager_t* list = nullptr;
    int count = 0;
    ~CopyManagerRows() { MMCopyManagerDB::DeleteList(list, __FILE__, __LINE__); }
};

// Same ownership as CopyManagerRows, for the controller table list.
struct CopyManagerCtrlRows {
    MMCopyManagerCtrl_t* list = nullptr;
    int count = 0;
    ~CopyManagerCtrlRows() { MMCopyManagerCtrlDB::DeleteList(list, __FILE__, __LINE__); }
};

// The array size a first row announces: nothing for 0 or less.
std::uint32_t announcedCount(int numItems) { return numItems > 0 ? static_cast<std::uint32_t>(numItems) : 0u; }

} // namespace

ZQMMDBCopyManager::ZQMMDBCopyManager() = default;

ZQMMDBCopyManager::~ZQMMDBCopyManager() = default;

// ---------------------------------------------------------------- plain lists

int ZQMMDBCopyManager::getCopyMgrList(MMGetCopyMgrListResp& resp)
{
    MMCopyManagerDB table(m_debug);
    CopyManagerRows rows;
    // A nonzero result is an error unless the table reports MM_DB_NO_ROW, which is treated as an
    // empty table.
    if (table.getList(rows.list, rows.count, nullptr) != 0) {
        if (table.getDBError() != MM_DB_NO_ROW) {
            getErrCodeAndString(table);
            m_debug.Error(kTagList, ":%s:%d: Failed to Get Copy Manager List, due to error %d, string: %s", ZQ_FILE,
                          __LINE__, m_errorCode, m_errorString);
            return -1;
        }
        rows.count = 0; // no copy manager: an array of no entries
    }
    // This also runs for a count of 0: a successful new of a zero-length array returns a non-null
    // pointer, so on success the response carries an array that freeCopyMgrList can delete[].
    MMCopyMgr* entries = new (std::nothrow) MMCopyMgr[rows.count];
    if (entries == nullptr) {
        m_debug.CriticalEvent(kEventNoMemory, 0, 0);
        setError(kErrNoMemory, "Failed to allocate memory for the copy manager list");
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
        // Strings are copied into the entry's own buffers, so the entries stay valid after rows
        // frees the table list.
        zqstrcpy(entry.copyMgrName, row.copyMgrName);
        zqstrcpy(entry.wwnNumber, row.wwnNumber);
        zqstrcpy(entry.serialNumber, row.serialNumber);
        zqstrcpy(entry.manufacturer, row.manufacturer);
        zqstrcpy(entry.model, row.model);
        zqstrcpy(entry.firmwareRevision, row.firmwareRevision);
    }
    // The response is written only after every row is copied; on any earlier return it keeps what
    // it held.
    resp.copyMgrList = entries;
    resp.numCopyMgrs = rows.count;
    return 0;
}

int ZQMMDBCopyManager::getCopyMgrCtrlList(MMGetCopyMgrCtrlListResp& resp)
{
    MMCopyManagerCtrlDB table(m_debug);
    CopyManagerCtrlRows rows;
    if (table.getList(rows.list, rows.count, nullptr) != 0) {
        if (table.getDBError() != MM_DB_NO_ROW) {
            getErrCodeAndString(table);
            m_debug.Error(kTagCtrlList,
                          ":%s:%d: Failed to Get Copy Manager Controller List, due to error %d, string: %s", ZQ_FILE,
                          __LINE__, m_errorCode, m_errorString);
            return -1;
        }
        rows.count = 0; // no controller: an array of no entries
    }
    MMCopyMgrCtrl* entries = new (std::nothrow) MMCopyMgrCtrl[rows.count];
    if (entries == nullptr) {
        m_debug.CriticalEvent(kEventNoMemory, 0, 0);
        setError(kErrNoMemory, "Failed to allocate memory for the copy manager controller list");
        m_debug.Error(kTagCtrlList, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
        return -1;
    }
    // The loop below has no early return, so once this method returns 0 every one of the
    // numCopyMgrCtrls entries has been filled.
    resp.copyMgrCtrlList = entries;
    resp.numCopyMgrCtrls = rows.count;
    for (int i = 0; i < rows.count; ++i) {
        const MMCopyManagerCtrl_t& row = rows.list[i];
        MMCopyMgrCtrl& entry = entries[i];
        // A fresh MMMiscDB and APP_Client_t are made for each row; each controller's host name
        // comes from the client row of its clientId.
        MMMiscDB misc(m_debug);
        APP_Client_t client;
        entry.copyMgrCtrlId = row.copyMgrCtrlId;
        entry.copyManagerId = row.copyManagerId;
        entry.clientId = row.clientId;
        zqstrcpy(entry.accessPath, row.accessPath);
        zqstrcpy(entry.scsiId, row.scsiId);
        // A failed host name lookup is logged with the error from getErrCodeAndString but does not
        // end the method; the entry is kept and the method can still return 0.
        if (misc.getClientInfo(row.clientId, client, nullptr) != 0) {
            getErrCodeAndString(misc);
            m_debug.Error(kTagCtrlList, ":%s:%d: Failed to get Host Name for Id %d, due to error %d, string: %s",
                          ZQ_FILE, __LINE__, row.clientId, m_errorCode, m_errorString);
        }
        zqstrcpy(entry.hostName, client.net_hostname);
    }
    return 0;
}

void ZQMMDBCopyManager::freeCopyMgrList(MMGetCopyMgrListResp& resp)
{
    // The pointer and count are reset, so a second call leaves the list alone; freeResponseStatus
    // runs whether or not a list was present.
    if (resp.copyMgrList != nullptr) {
        delete[] resp.copyMgrList;
        resp.copyMgrList = nullptr;
        resp.numCopyMgrs = 0;
    }
    freeResponseStatus(resp.respHdr);
}

void ZQMMDBCopyManager::freeCopyMgrCtrlList(MMGetCopyMgrCtrlListResp& resp)
{
    if (resp.copyMgrCtrlList != nullptr) {
        delete[] resp.copyMgrCtrlList;
        resp.copyMgrCtrlList = nullptr;
        resp.numCopyMgrCtrls = 0;
    }
    freeResponseStatus(resp.respHdr);
}

// ---------------------------------------------------------------- configuration listing

int ZQMMDBCopyManager::getCopyMgrList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    // The statement is read with isolation kIsolationReadUncommitted; maInList goes to setValues
    // as given, with a null pointer replaced by an empty string.
    MMConfigGetCopyManagerList st(nullptr);
    st.setIsolationType(kIsolationReadUncommitted);
    st.setValues(maInList != nullptr ? maInList : "");

    int rowNumber = 0;
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;
    MMCopyMgr* built = nullptr;
    for (;;) {
        // MM_DB_NO_ROW ends the loop with 0; that is also the result when the statement gives no
        // row at all, in which case resp is left untouched.
        const int rc = getNextRow(&st, &rowNumber, -1, 0);
        if (rc == MM_DB_NO_ROW)
            return 0;
        if (rc != 0) {
            // The entries read so far stay in the response for its release.
            m_errorCode = kErrDatabase;
            m_bDBError = true;
            m_debug.Error(kTagList, ":%s:%d: Retrieving Copy Manager list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        }
        const MMConfigGetCopyManagerList_t& row = *st.getDataPtr();
        // Only the first row's o_NumItems sizes the array. For example, o_NumItems 3 followed by
        // five rows fills entries 0 to 2 and drops rows 4 and 5; if only two rows come, entry 2
        // stays as constructed while numCopyMgrs still says 3.
        if (rowNumber == 1) {
            capacity = announcedCount(row.o_NumItems);
            // A count of 0, including any negative o_NumItems that announcedCount turns into 0,
            // allocates nothing: the response gets a null list and count 0, and every row is then
            // dropped.
            if (capacity > 0) {
                built = new (std::nothrow) MMCopyMgr[capacity];
                if (built == nullptr) {
                    m_debug.CriticalEvent(kEventNoMemory, 0, 0);
                    setError(kErrNoMemory, "Failed to allocate memory for the copy manager list");
                    m_debug.Error(kTagList, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
                    return -1;
                }
            }
            // The array belongs to resp from this point on, before any entry is filled.
            resp.copyMgrList = built;
            resp.numCopyMgrs = capacity;
        }
        if (used >= capacity)
            continue; // more rows than the first row announced: dropped
        MMCopyMgr& entry = built[used++];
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
    }
}

int ZQMMDBCopyManager::getCopyMgrCtrlList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    MMConfigGetCopyManagerCtrlList st(nullptr);
    st.setIsolationType(kIsolationReadUncommitted);
    st.setValues(maInList != nullptr ? maInList : "");

    int rowNumber = 0;
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;
    MMCopyMgrCtrl70* built = nullptr;
    for (;;) {
        const int rc = getNextRow(&st, &rowNumber, -1, 0);
        if (rc == MM_DB_NO_ROW)
            return 0;
        if (rc != 0) {
            m_errorCode = kErrDatabase;
            m_bDBError = true;
            m_debug.Error(kTagCtrlList70,
                          ":%s:%d: Retrieving Copy Manager Controllers list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        }
        const MMConfigGetCopyManagerCtrlList_t& row = *st.getDataPtr();
        // Same sizing and dropping rules as getCopyMgrList70; unlike getCopyMgrCtrlList, no host
        // name lookup is made for these entries.
        if (rowNumber == 1) {
            capacity = announcedCount(row.o_NumItems);
            if (capacity > 0) {
                built = new (std::nothrow) MMCopyMgrCtrl70[capacity];
                if (built == nullptr) {
                    m_debug.CriticalEvent(kEventNoMemory, 0, 0);
                    setError(kErrNoMemory, "Failed to allocate memory for the copy manager controller list");
                    m_debug.Error(kTagCtrlList70, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
                    return -1;
                }
            }
            resp.copyMgrCtrlList = built;
            resp.numCopyMgrCtrls = capacity;
        }
        if (used >= capacity)
            continue; // more rows than the first row announced: dropped
        MMCopyMgrCtrl70& entry = built[used++];
        entry.copyMgrCtrlId = row.o_CopyManagerCtrlId;
        entry.copyManagerId = row.o_CopyManagerId;
        entry.clientId = row.o_clientId;
        zqstrcpy(entry.accessPath, row.o_AccessPath);
        zqstrcpy(entry.scsiId, row.o_SCSIId);
    }
}
