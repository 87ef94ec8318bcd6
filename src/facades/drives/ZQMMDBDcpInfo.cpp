/*
 * Reads drive controller entries for the facade. getDcpList and getDcpList70 run the
 * drive-controller-list procedure: its first row announces how many controllers follow, and a row
 * with a nonzero error code ends the list, either as an empty list or as a failure. Each call puts
 * its new[] array into the response as soon as it exists, so a partly filled array stays there
 * after a later failure; freeGetDcpListResp releases it. getDcpInfo and getHostIdFromHostName each
 * read one table row and copy the table's error into the facade when the read fails.
 */
#include "facades/ZQMMDBDcpInfo.h"

#include "Db/Proc/MMS2GetDriveControllerlist.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/drives/MMDriveControllerDB.h"
#include "tables/drives/MMHostDB.h"

#include <cstring>
#include <new>
#include <string>

namespace {

// Log calls pass optional text through this, so a null host name is printed as "null" and no null
// pointer reaches the format.
const char* orNull(const char* text) { return text != nullptr ? text : "null"; }

// The in-list text of one host: "('" name "')", every quote inside the name
// doubled so that the name stays one name in the list.
std::string hostInList(const char* hostName)
{
    std::string text = "('";
    // Each quote in the name is written twice. For example, the name o'k becomes ('o''k').
    for (const char* p = hostName; *p != '\0'; ++p) {
        if (*p == '\'')
            text += '\'';
        text += *p;
    }
    text += "')";
    return text;
}

// The fields both entry types share, from one procedure row.
template <class Entry> void copyCommon(Entry& entry, const MMS2GetDriveControllerlist_t& row)
{
    // Shared by MMDcpInfo2 and MMDcpInfo70, so Entry only needs these field names. Fields that
    // only one entry type has are filled by its caller.
    entry.dcpId = row.o_DriveControllerId;
    entry.hostId = row.o_DCMMHostId;
    entry.softState = row.o_DCSoftState;
    entry.isActive = row.o_IsDCActive;
    entry.dcpType = row.o_DCType;
    zqstrcpy(entry.dcpName, row.o_DCName);
    zqstrcpy(entry.scsiId, row.o_DCSCSIId);
    zqstrcpy(entry.accessPath, row.o_DriveAccessPath);
    entry.drivePoolId = row.o_DrivePoolId;
    entry.driveId = row.o_DriveId;
}

} // namespace

ZQMMDBDcpInfo::ZQMMDBDcpInfo() = default;

ZQMMDBDcpInfo::~ZQMMDBDcpInfo() = default;

int ZQMMDBDcpInfo::getDcpList(MMGetDcpListReq& req, MMGetDcpListResp& resp)
{
    static const char kTag[] = "ZQMMDBDcpInfo::getDcpList";
    // allDrives is set only when the name exactly equals MM_DCP_ALL_DRIVES. A null name gives
    // false here.
    const bool allDrives = req.hostName != nullptr && std::strcmp(req.hostName, MM_DCP_ALL_DRIVES) == 0;
    // The host filter is empty in two cases: a null name and the all-drives request. Otherwise it
    // is a one-host in-list.
    const std::string text = (req.hostName != nullptr && !allDrives) ? hostInList(req.hostName) : std::string();
    // A negative drive id is sent as 0.
    const int driveId = req.driveId < 0 ? 0 : req.driveId;

    MMS2GetDriveControllerlist st(nullptr);
    // The host text, the drive id and the all-drives flag are passed in positions one, two and
    // five. getDcpList70 uses position four for its own flag.
    st.setValues(text.c_str(), driveId, 0, 0, allDrives ? 1 : 0, 0);

    // rowNumber is advanced by getNextRow. capacity is the count announced by the first row, and
    // used is the number of entries filled so far.
    int rowNumber = 0;
    int capacity = 0;
    int used = 0;
    MMDcpInfo2* built = nullptr;
    for (;;) {
        const int rc = getNextRow(&st, &rowNumber, -1, 0);
        if (rc != 0) {
            // Once rows have been read, a plain end of rows completes the list. Any other code
            // fails the call.
            if (rowNumber > 0) {
                if (rc == MM_DB_NO_ROW)
                    return 0; // the rows read so far are the list
                // A read that breaks off is not a short list: it fails, and
                // the entries read so far stay in the response for its release.
                zqSetCode(*this, MM_ERR_NO_ROW, m_bDBError, st.getErrorStr(rc));
                m_debug.Error(kTag,
                              ":%s:%d: Retrieving drive controller list failed. Error Code [%d], Error String [%s] "
                              " calling parameters: hostName [%s], driveId [%d]",
                              ZQ_FILE, __LINE__, rc, st.getErrorStr(rc), orNull(req.hostName), req.driveId);
                return -1;
            }
            // No row at all, or a first fetch that failed (its diagnostic
            // after the code's text).
            zqSetCode(*this, MM_ERR_NO_ROW, m_bDBError, rc == MM_DB_NO_ROW ? nullptr : st.getErrorStr(rc));
            m_debug.Error(kTag,
                          ":%s:%d: Retrieving drive controller list failed. calling paramerters: hostname: [%s], "
                          "DriveId [%d] - no row was returned - it should have at least returned one row containing "
                          "an error code",
                          ZQ_FILE, __LINE__, orNull(req.hostName), req.driveId);
            return -1;
        }
        // The row is read through the statement's own buffer, so it is only valid until the next
        // fetch.
        const MMS2GetDriveControllerlist_t& row = *st.getDataPtr();
        // The cursor is closed before either outcome of an error row, the empty list or the
        // failure, so both return with it released.
        if (row.o_ErrorCode != 0) {
            st.closeCursor();
            if (row.o_ErrorCode == MM_ERR_DCP_NONE) {
                // Nothing matches: an empty list (what this call built is dropped).
                if (built != nullptr && resp.dcpList == built) {
                    delete[] built;
                    resp.dcpList = nullptr;
                }
                resp.numDcps = 0;
                resp.totalDcps = 0;
                resp.dcpList = nullptr;
                return 0;
            }
            zqSetCode(*this, row.o_ErrorCode, m_bDBError);
            m_debug.Error(kTag,
                          ":%s:%d: Retrieving drive controller list failed with error [%d]: [%s]  calling parameters: "
                          "hostName [%s], driveId [%d]",
                          ZQ_FILE, __LINE__, m_errorCode, m_errorString, orNull(req.hostName), req.driveId);
            return -1;
        }
        // The array is sized on the first row only. For example, o_DCCount 3 gives three entries,
        // and numDcps and totalDcps are both set to 3 before any entry is filled. A negative count
        // is treated as 0, and then every row is dropped below.
        if (rowNumber == 1) {
            // The first row announces the count; the array holds that many.
            capacity = row.o_DCCount > 0 ? row.o_DCCount : 0;
            if (capacity > 0) {
                // With nothrow, an allocation failure arrives as null and is handled here as a
                // no-memory error, not as an exception.
                built = new (std::nothrow) MMDcpInfo2[static_cast<std::size_t>(capacity)];
                if (built == nullptr) {
                    st.closeCursor();
                    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
                    zqSetCode(*this, MM_ERR_NO_MEMORY_LIST, true);
                    resp.numDcps = 0;
                    resp.totalDcps = 0;
                    m_debug.Error(kTag,
                                  ":%s:%d: No memory available to store the %d rows returned. Calling parameters "
                                  "Hostname: %s, DriveId: %d ",
                                  ZQ_FILE, __LINE__, capacity, orNull(req.hostName), req.driveId);
                    return -1;
                }
            }
            // The array is published right away. A later failed read then leaves it, with the
            // announced counts, for freeGetDcpListResp to release.
            resp.dcpList = built;
            resp.numDcps = capacity;
            resp.totalDcps = capacity;
        }
        // This also covers a capacity of 0, where built is null and no row is ever written.
        if (used >= capacity)
            continue; // more rows than the first row announced: dropped
        MMDcpInfo2& entry = built[used++];
        copyCommon(entry, row);
        zqstrcpy(entry.hostName, row.o_DCHostName);
        // This field has no column in the procedure row and is always set to 0.
        entry.dcpReserved = 0;
    }
}

void ZQMMDBDcpInfo::freeGetDcpListResp(MMGetDcpListResp& resp)
{
    // The response header is released first. The array is only touched if it is non-null, so
    // calling this twice is harmless.
    freeResponseStatus(resp.respHdr);
    // The array is released whatever the count says.
    if (resp.dcpList != nullptr) {
        delete[] resp.dcpList;
        resp.dcpList = nullptr;
        resp.numDcps = 0;
    }
}

int ZQMMDBDcpInfo::getDcpList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp, int mode)
{
    static const char kTag[] = "ZQMMDBDcpInfo::getDcpList70";
    MMS2GetDriveControllerlist st(nullptr);
    // A null in-list is sent as empty text. The fourth value is 1 only in
    // MM_LDCONFIG_MODE_NO_FILTER mode.
    st.setValues(maInList != nullptr ? maInList : "", 0, 0, mode == MM_LDCONFIG_MODE_NO_FILTER ? 1 : 0, 0, 0);

    MMDcpInfo70* built = nullptr;
    // The lambdas passed are, in order: the announced count from a row, allocation for that count,
    // filling entry index from a row, handling a failed fetch code, and checking each row for an
    // error code.
    return zqReadAnnouncedList(
        st, [](const MMS2GetDriveControllerlist_t& row) { return row.o_DCCount; },
        [&](const MMS2GetDriveControllerlist_t&, std::uint32_t capacity) {
            if (capacity > 0) {
                // Value-initialised: every entry starts zeroed.
                built = new (std::nothrow) MMDcpInfo70[capacity]();
                if (built == nullptr) {
                    st.closeCursor();
                    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
                    zqSetCode(*this, MM_ERR_NO_MEMORY_LIST, true);
                    resp.numDcps = 0;
                    m_debug.Error(kTag, ":%s:%d: No memory available to store the %d rows returned. ", ZQ_FILE,
                                  __LINE__, static_cast<int>(capacity));
                    return -1;
                }
            }
            // The response gets built and the count even when capacity is 0, in which case dcpList
            // is null.
            resp.dcpList = built;
            resp.numDcps = capacity;
            return 0;
        },
        [&](std::uint32_t index, const MMS2GetDriveControllerlist_t& row) {
            copyCommon(built[index], row);
            return 0;
        },
        [&](int rc) {
            // Entries read so far stay in the pair for the listing's release.
            zqSetCode(*this, MM_ERR_NO_ROW, m_bDBError, st.getErrorStr(rc));
            m_debug.Error(kTag, ":%s:%d: Retrieving drive controller list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        },
        [&](const MMS2GetDriveControllerlist_t& row) {
            // A row that carries an error code ends the list.
            if (row.o_ErrorCode == 0)
                return 1;
            st.closeCursor();
            if (row.o_ErrorCode == MM_ERR_DCP_NONE) {
                // This follows getDcpList: only the array this call built and published is
                // deleted.
                if (built != nullptr && resp.dcpList == built)
                    delete[] built;
                resp.numDcps = 0;
                resp.dcpList = nullptr;
                return 0;
            }
            zqSetCode(*this, row.o_ErrorCode, m_bDBError);
            m_debug.Error(kTag, ":%s:%d: Retrieving drive controller list failed with error [%d]: [%s]  ", ZQ_FILE,
                          __LINE__, m_errorCode, m_errorString);
            return -1;
        });
}

int ZQMMDBDcpInfo::getDcpInfo(int dcpId, MMGetDcpInfo2Resp& resp)
{
    MMDriveControllerDB controllers(m_debug);
    MMDriveController_t row;
    // The controller row is read directly from the table, not through the list procedure.
    const int rc = controllers.getInfo(dcpId, row, nullptr);
    if (rc != 0) {
        // The table's error, including a missing controller, is copied into the facade. The
        // table's own return code is passed back unchanged.
        zqPassError(*this, controllers); // no such controller included
        return rc;
    }
    MMDcpInfo2& entry = resp.dcpInfo;
    entry.dcpId = row.DriveControllerId;
    zqstrcpy(entry.dcpName, row.DriveControllerName);
    entry.hostId = row.HostId;
    entry.softState = row.SoftState;
    entry.isActive = row.IsActive;
    entry.dcpType = row.DriveControllerType;
    // As in getDcpList, dcpReserved has no source column.
    entry.dcpReserved = 0;
    zqstrcpy(entry.scsiId, row.ScsiId);
    zqstrcpy(entry.accessPath, row.AccessPath);
    entry.drivePoolId = row.DrivePoolId;
    entry.driveId = row.DriveId;
    return 0;
}

int ZQMMDBDcpInfo::getHostIdFromHostName(char* hostName, int& hostId)
{
    // A null name is rejected before any table is opened.
    if (hostName == nullptr)
        return zqNullArgument(*this, "hostName");
    static const char kTag[] = "ZQMMDBDcpInfo::getHostIdFromHostName";
    MMHostDB hosts(m_debug);
    MMHost_t row;
    // The host is looked up by its client name, and the row's ClientId is what is returned as the
    // host id.
    const int rc = hosts.getInfoByClientName(hostName, row, nullptr);
    if (rc != 0) {
        zqTableFailed(*this, m_debug, hosts, kTag,
                      ":%s:%d: Failed to get Host Info for %s, due to error %d, string: %s", ZQ_FILE, __LINE__,
                      orNull(hostName));
        return rc;
    }
    hostId = row.ClientId;
    return 0;
}
