// Mount path facade: the RP store configuration of a host, each store with
// the device controller access to its current mount path.
#include "facades/ZQMMDBMountPath.h"

#include "Db/Proc/MMGetRPStoresForHost.h"
#include "ZQMMDBMountPathText.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/drives/MMDeviceControllerDB.h"
#include "tables/media/MMMountPathToStorageDeviceDB.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr char kRPTag[] = "ZQMMDBMountPath::getRPStoreConfigForHost";
constexpr char kTraceCategory[] = "MNTPATH ";

// The text of a controller that does not fit its field of an entry, or null
// when all fit. A cut folder or credential would be a wrong one.
template <std::size_t N> bool fits(const char (&)[N], const char* text) { return std::strlen(text) < N; }

// Checks folder, user name and password in that order and names the first that would be cut. fits
// needs room for the terminator: in a field of 8 chars a 7-character text fits and an 8-character
// one does not.
const char* unfitControllerText(const REL110ZQMAMountpathInfo& entry, const MMDeviceController_t& controller)
{
    if (!fits(entry.mountPath, controller.folder))
        return "folder";
    if (!fits(entry.userName, controller.userName))
        return "user name";
    if (!fits(entry.password, controller.userPassword))
        return "password";
    return nullptr;
}

// Called only after unfitControllerText returned null for the same entry and controller, so each
// copy fits its field.
void fillEntry(REL110ZQMAMountpathInfo& entry, int mountPathId, const MMDeviceController_t& controller)
{
    entry.mountPathId = mountPathId;
    entry.clientId = controller.clientId;
    zqstrcpy(entry.mountPath, controller.folder);
    zqstrcpy(entry.userName, controller.userName);
    zqstrcpy(entry.password, controller.userPassword);
}

} // namespace

using zqmountpath::procedureFailed;

// Reads every row of the host's stores first, then allocates one list element per row and fills
// each, with its controller entries from rpStoreFillAccess. The list is put in the response before
// it is filled, so a failure part way leaves the stores built so far for freeRPStoreConfigResp.
int ZQMMDBMountPath::getRPStoreConfigForHost(int rpStoreId, int appId, int hostId, MMGetRPStoreConfigResp& resp)
{
    m_debug.DebugMM(3, 0, kTraceCategory, -1, -1, "Request RPStores info for rpStoreId[%d] appId[%d] hostId [%d].",
                    rpStoreId, appId, hostId);

    MMGetRPStoresForHost st(nullptr);
    st.setValues(hostId, appId, rpStoreId, 0);
    std::vector<MMGetRPStoresForHost_t> rows;
    // Rows are kept in a vector so the list can be allocated at its final size; a failed read goes
    // through procedureFailed and yields -1 here.
    const int rc = zqReadRows(
        st, [&](const MMGetRPStoresForHost_t& row) { rows.push_back(row); },
        [&](int dbError) {
            return procedureFailed(*this, m_debug, kRPTag, ZQ_FILE, __LINE__, "hostId", hostId, dbError,
                                   st.getErrorStr(dbError));
        });
    if (rc != 0)
        return -1;
    // No stores is a success: the response's list and count are left as they were.
    if (rows.empty()) {
        m_debug.DebugMM(3, 0, kTraceCategory, -1, -1, "No RPStores returned for rpStoreId[%d] appId[%d] hostId [%d].",
                        rpStoreId, appId, hostId);
        return 0;
    }

    MMRPStoreConfigList* list = new (std::nothrow) MMRPStoreConfigList[rows.size()];
    if (list == nullptr) {
        m_debug.Error(kRPTag, ":%s:%d: Failed to allocate memory for response", ZQ_FILE, __LINE__);
        zqNoMemory(*this, m_debug);
        return -1;
    }
    resp.rpStoreList = list;
    resp.numRPStores = static_cast<std::uint32_t>(rows.size());
    const int debugLevel = m_debug.getDebugLevel();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const MMGetRPStoresForHost_t& row = rows[i];
        MMRPStoreConfigList& store = list[i];
        store.rpStoreId = row.o_rpStoreId;
        store.libraryId = row.o_libraryId;
        store.currMountPathId = row.o_currMountPathId;
        store.kelVaneId = row.o_kelVaneId;
        store.flags = row.o_flags;
        store.minSpacePerRPStoreGB = row.o_minSpacePerRPStoreGB;
        store.maxSpacePerRPStoreGB = row.o_maxSpacePerRPStoreGB;
        zqstrcpy(store.rpStoreName, row.o_rpStoreName);
        // A null or empty schedule leaves the element's text field as constructed.
        if (row.o_offPeakScheduleXML != nullptr && row.o_offPeakScheduleXML[0] != '\0') {
            store.offPeakScheduleXML = zqOwnedText(row.o_offPeakScheduleXML);
            if (store.offPeakScheduleXML == nullptr) {
                m_debug.Error(kRPTag, ":%s:%d: Failed to allocate memory for response", ZQ_FILE, __LINE__);
                zqNoMemory(*this, m_debug);
                return -1;
            }
            m_debug.DebugMM(3, debugLevel, kTraceCategory, -1, -1, "RPStore[%d] OffPeakSchedule[%s].", store.rpStoreId,
                            store.offPeakScheduleXML);
        }
        m_debug.DebugMM(3, debugLevel, kTraceCategory, -1, -1,
                        "RPStore[%d] Lib[%d] MP[%d] flags[%d] MinSpace[%d] MaxSpace[%d].", store.rpStoreId,
                        store.libraryId, store.currMountPathId, store.flags, store.minSpacePerRPStoreGB,
                        store.maxSpacePerRPStoreGB);
        // The first store whose access cannot be built ends the call; later elements stay as
        // constructed.
        if (rpStoreFillAccess(hostId, store) != 0)
            return -1;
    }
    return 0;
}

// Follows the store's current mount path to its storage device through the link table, then reads
// the controllers of that device and turns each into one entry carrying the mount path id and the
// controller's host, folder and credentials.
int ZQMMDBMountPath::rpStoreFillAccess(int hostId, MMRPStoreConfigList& store)
{
    MMMountPathToStorageDeviceDB links(m_debug);
    MMMountPathToStorageDevice_t link;
    if (links.getInfoByMountPath(store.currMountPathId, link) != 0) {
        zqPassError(*this, links);
        // The log reports this object's code and text as they stand after zqPassError, next to the
        // table's own database error.
        m_debug.Error(kRPTag, ":%s:%d: Failed to get the device for mountPathId [%d]. Error[%d, %s] dbErr[%d]", ZQ_FILE,
                      __LINE__, store.currMountPathId, m_errorCode, m_errorString, links.getDBError());
        return -1;
    }
    const int deviceId = link.DeviceId;

    // The host's controller of the device, or every controller of it.
    MMDeviceControllerDB controllers(m_debug);
    MMDeviceController_t own;
    MMTableList<MMDeviceController_t> all;
    const MMDeviceController_t* found = nullptr;
    int count = 0;
    int rc = 0;
    // With a host only that host's controller is read, so found points at own with count 1;
    // without one, found and count come from the device's whole controller list.
    if (hostId > 0) {
        rc = controllers.getInfoByHstAndDeviceId(hostId, deviceId, own);
        found = &own;
        count = 1;
    } else {
        rc = controllers.getListByDeviceId(deviceId, all.list, all.count);
        // Example: a device with no controllers gets rc 0 and a count of 0, so the store ends with
        // an empty entry array and numMountPaths 0.
        if (rc != 0 && controllers.getDBError() == MM_DB_NO_ROW)
            rc = 0; // a device without controllers
        found = all.list;
        count = all.count;
    }
    if (rc != 0) {
        zqPassError(*this, controllers);
        m_debug.Error(kRPTag,
                      ":%s:%d: Failed to get the deviceController Info for hostId [%d] and Device[%d]. Error[%d, %s] "
                      "dbErr[%d]",
                      ZQ_FILE, __LINE__, hostId, deviceId, m_errorCode, m_errorString, controllers.getDBError());
        return -1;
    }

    // new[0] returns a non-null pointer unless allocation fails, so a count of 0 yields an empty
    // array rather than the failure path.
    REL110ZQMAMountpathInfo* entries = new (std::nothrow) REL110ZQMAMountpathInfo[count];
    if (entries == nullptr) {
        m_debug.Error(kRPTag, ":%s:%d: Failed to allocate memory for response", ZQ_FILE, __LINE__);
        zqNoMemory(*this, m_debug);
        return -1;
    }
    for (int j = 0; j < count; ++j) {
        // Every controller is checked before its entry is filled; one that does not fit deletes
        // the whole array, leaves the store without entries and fails with MM_ERR_BAD_ARGUMENT,
        // not flagged as a database error.
        const char* unfit = unfitControllerText(entries[j], found[j]);
        if (unfit != nullptr) {
            delete[] entries;
            char text[512];
            std::snprintf(text, sizeof text,
                          "The %s of device controller [%d] for mount path [%d] of RPStore[%d] does not fit the "
                          "response",
                          unfit, found[j].deviceControllerId, store.currMountPathId, store.rpStoreId);
            setError(MM_ERR_BAD_ARGUMENT, text);
            m_bDBError = false;
            m_debug.Error(kRPTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
            return -1;
        }
        // All entries share the store's current mount path id; they differ only in controller host
        // and credentials.
        fillEntry(entries[j], store.currMountPathId, found[j]);
    }
    // The array reaches the store only once every entry is filled, so a store never holds a partly
    // filled one.
    store.mountPaths = entries;
    store.numMountPaths = static_cast<std::uint32_t>(count);
    return 0;
}

void ZQMMDBMountPath::freeRPStoreConfigResp(MMGetRPStoreConfigResp& resp)
{
    if (resp.rpStoreList != nullptr) {
        // Each element frees its XML text and entries (passwords wiped).
        delete[] resp.rpStoreList;
        // Nulling the pointer makes a second call delete nothing.
        resp.rpStoreList = nullptr;
    }
    freeResponseStatus(resp.hdr);
}
