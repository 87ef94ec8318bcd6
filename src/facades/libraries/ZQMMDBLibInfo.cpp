/*
 * Answers library queries against the media-manager database tables for ZQMMDBLibInfo. getLibInfo
 * finds one library by id or by name. It then gathers the library's default spare group, its
 * controllers and its slot and drive counts from separate table objects. It fills a response whose
 * LCP array freeGetLibraryInfoResp later releases. fetchLibraryList70 and getLcpList run a
 * configuration listing through zqReadAnnouncedList, whose callbacks take the item count from a
 * row, allocate the array, fill one entry per row by index and report database errors.
 */
#include "facades/ZQMMDBLibInfo.h"

#include "Db/Proc/MMConfigGetLCPList.h"
#include "Db/Proc/MMConfigGetLibraryList.h"
#include "facades/ZqFacadeSupport.h"
#include "msg/ConfigListingMsgs.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/libraries/MMLibraryControllerDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/libraries/MMLibraryHostInfoDB.h"
#include "tables/libraries/MMSlotDB.h"
#include "tables/media/MMSpareGroupDB.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Library types for which getLibInfo skips the spare group, controller, slot and drive lookups, so
// those counts in the response stay 0.
constexpr int kLibraryTypeDisk = 3;
constexpr int kLibraryTypeDeconfigured = 9;

} // namespace

ZQMMDBLibInfo::ZQMMDBLibInfo() = default;

ZQMMDBLibInfo::~ZQMMDBLibInfo() = default;

// ---------------------------------------------------------------- library description

int ZQMMDBLibInfo::getLibInfo(MMGetLibraryInfoReq& req, MMGetLibraryInfoResp& resp)
{
    MMLibraryDB libraryDb(m_debug);
    MMSpareGroupDB spareGroupDb(m_debug);
    MMSlotDB slotDb(m_debug);
    MMDriveDB driveDb(m_debug);
    MMLibraryHostInfoDB hostInfoDb(m_debug);
    MMLibraryControllerDB controllerDb(m_debug);
    MMMiscDB miscDb(m_debug);

    // For disk and deconfigured libraries spareGroup is never looked up, so the spare-group fields
    // copied at the end come from this default-constructed record.
    MMLibrary_t library;
    MMSpareGroup_t spareGroup;
    MMLibraryController_t* controllers = nullptr;
    int numControllers = 0;
    int totalSlots = 0;
    int occupiedSlots = 0;
    int iePorts = 0;
    int occupiedDrives = 0;

    // Every failure after the controller list was read releases it.
    auto fail = [&](const MMS2BaseError& table) {
        // Copies the failing table's error onto this object and returns -1, so each call site can
        // return the lambda's result directly.
        zqPassError(*this, table);
        MMLibraryControllerDB::DeleteList(controllers, __FILE__, __LINE__);
        return -1;
    };

    // Forces termination of the fixed name buffer so the by-name lookup cannot read past it.
    req.libraryName[sizeof req.libraryName - 1] = '\0';
    // An id other than -1 takes priority over the name. The name is used only when the id is -1,
    // and an empty name with id -1 is rejected as naming no library.
    if (req.libraryId != -1) {
        if (libraryDb.getInfo(req.libraryId, library, nullptr) == -1)
            return fail(libraryDb);
    } else if (req.libraryName[0] != '\0') {
        if (libraryDb.getInfo(req.libraryName, library, nullptr) == -1)
            return fail(libraryDb);
    } else {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the request names no library (library id -1, no name)");
        return -1;
    }
    // Read back from the record, so a by-name lookup also yields the id that every later query
    // uses.
    const int libraryId = library.LibraryId;

    if (library.LibraryTypeId != kLibraryTypeDisk && library.LibraryTypeId != kLibraryTypeDeconfigured) {
        if (spareGroupDb.getDefaultSpareGrp(libraryId, spareGroup, nullptr) == -1)
            return fail(spareGroupDb);
        resp.defaultSpareGroupId = spareGroup.SpareGroupId;

        if (controllerDb.getListByLibraryId(libraryId, controllers, numControllers, nullptr) == -1)
            return fail(controllerDb);
        // The count is the array's: without memory for the array there is
        // neither.
        resp.numLcps = 0;
        if (numControllers > 0) {
            // The nothrow form turns an allocation failure into null instead of an exception. The
            // controller list is released by hand here because fail would report a table error
            // rather than a memory one.
            MMLcpInfo* lcps = new (std::nothrow) MMLcpInfo[numControllers];
            if (lcps == nullptr) {
                zqNoMemory(*this, m_debug, true);
                MMLibraryControllerDB::DeleteList(controllers, __FILE__, __LINE__);
                return -1;
            }
            // The array is attached to the response before the loop. A lookup that fails inside
            // the loop therefore leaves the partly filled entries in resp, with numLcps set, for
            // freeGetLibraryInfoResp to release.
            resp.lcpList = lcps;
            resp.numLcps = numControllers;
            for (int i = 0; i < numControllers; ++i) {
                const MMLibraryController_t& ctrl = controllers[i];
                MMLcpInfo& entry = lcps[i];
                APP_Client_t client;
                if (miscDb.getClientInfo(ctrl.ClientId, client, nullptr) == -1)
                    return fail(miscDb);
                zqstrcpy(entry.clientHostName, client.net_hostname);
                entry.libraryControllerId = ctrl.LibraryControllerId;
                entry.clientId = ctrl.ClientId;
                entry.stateNumber2 = ctrl.LibraryControllerSoftState;
                entry.stateNumber3 = ctrl.LibraryControllerEnabled;
                entry.stateNumber4 = ctrl.LibraryControllerEnabled;
                entry.type = ctrl.LibraryControllerType;
                zqstrcpy(entry.scsiId, ctrl.SCSIId);
                zqstrcpy(entry.lcpName, ctrl.LibraryControllerName);
                // A host-info row is read only for a controller with a positive connection type.
                // For any other controller the server version, host name and device name stay as
                // the entry was constructed.
                if (ctrl.ConnectionType > 0) {
                    MMLibraryHostInfo_t hostInfo;
                    if (hostInfoDb.getInfo(ctrl.LibraryControllerId, hostInfo, nullptr) == -1)
                        return fail(hostInfoDb);
                    zqstrcpy(entry.serverVersion, hostInfo.ServerVersion);
                    zqstrcpy(entry.netHostName, hostInfo.NetHostName);
                    zqstrcpy(entry.deviceName, hostInfo.DeviceName);
                }
                entry.connectionType = ctrl.ConnectionType;
            }
        }
        // Released as soon as its entries are copied; the slot and drive queries below do not use
        // it.
        MMLibraryControllerDB::DeleteList(controllers, __FILE__, __LINE__);

        if (slotDb.getTotalSlots(libraryId, totalSlots, nullptr) == -1)
            return fail(slotDb);
        if (slotDb.getOccupiedSlots(libraryId, occupiedSlots, nullptr) == -1)
            return fail(slotDb);
        // Whatever this call writes to iePorts is later subtracted from the free slot count.
        if (slotDb.doesLibraryHaveIEPorts(libraryId, nullptr, iePorts) == -1)
            return fail(slotDb);
        // Seeded from the response so that getTalvexMedia starts from the response's current
        // value. Occupied drives are added afterwards: a result of 10 with 2 occupied drives gives
        // 12.
        int talvexMedia = resp.talvexMedia;
        if (slotDb.getTalvexMedia(libraryId, talvexMedia, nullptr) == -1)
            return fail(slotDb);
        resp.talvexMedia = talvexMedia;
        if (driveDb.getOccupiedDrives(libraryId, occupiedDrives, nullptr) == -1)
            return fail(driveDb);
        resp.talvexMedia += occupiedDrives;
    }

    resp.broken = library.LibraryBroken;
    resp.enabled = library.LibraryEnabled;
    resp.softState = library.LibrarySoftState;
    // Media in slots plus media in drives; both terms stay 0 for disk and deconfigured libraries.
    resp.occupied = occupiedSlots + occupiedDrives;
    zqstrcpy(resp.libraryName, library.LibraryName);
    zqstrcpy(resp.aliasName, library.AliasName);
    zqstrcpy(resp.guid, library.ExternalGUID);
    zqstrcpy(resp.vendor, library.LibraryVendor);
    zqstrcpy(resp.model, library.LibraryModel);
    zqstrcpy(resp.firmwareRevision, library.FirmwareRevision);
    zqstrcpy(resp.serialNumber, library.SerialNumber);
    zqstrcpy(resp.wwn, library.WWNNumber);
    zqstrcpy(resp.privateData, library.PrivateData);
    zqstrcpy(resp.configParams, library.ConfigParams);
    zqstrcpy(resp.defaultSpareGroupName, spareGroup.SpareGroupName);
    zqstrcpy(resp.defaultSpareGroupText, spareGroup.SpareGroupText);
    resp.defaultSpareGroupId = spareGroup.SpareGroupId;
    // Converting through uint32 keeps only the low 32 bits of the time, which are then stored in
    // the signed 32-bit field. lastServiceTime below is converted the same way.
    resp.installTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(library.LibraryInstallTime));
    resp.libraryTypeId = library.LibraryTypeId;
    resp.barCodeReaderPresent = library.BarCodeReaderPresent;
    resp.lastServiceTime = static_cast<std::int32_t>(static_cast<std::uint32_t>(library.LastServiceTime));
    resp.attribute = library.LibraryAttribute;
    resp.defaultMediaTypeId = library.DefaultMediaTypeId;
    resp.statusReason = library.LibraryStatusReason;
    resp.driveCount = library.DriveCount;
    resp.totalSlots = totalSlots;
    // For example, 100 slots with 40 occupied, 3 occupied drives and 2 I/O ports give 55 free. For
    // disk and deconfigured libraries every term is 0.
    resp.freeSlots = totalSlots - occupiedSlots - occupiedDrives - iePorts;
    resp.lowWaterMarkMB = library.LowWaterMarkMB;
    resp.turIntervalSec = library.TURIntervalInSec;
    return 0;
}

void ZQMMDBLibInfo::freeGetLibraryInfoResp(MMGetLibraryInfoResp& resp)
{
    // The array is released only when both the count and the pointer are set, and both are then
    // cleared, so a second call leaves the array alone. The status header is released in every
    // case.
    if (resp.numLcps != 0 && resp.lcpList != nullptr) {
        delete[] resp.lcpList;
        resp.lcpList = nullptr;
        resp.numLcps = 0;
    }
    freeResponseStatus(resp.respHdr);
}

// ---------------------------------------------------------------- configuration listing

int ZQMMDBLibInfo::fetchLibraryList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::fetchLibraryList70";
    MMConfigGetLibraryList st(nullptr);
    // A null list is passed to the listing as an empty string.
    st.setValues(maInList != nullptr ? maInList : "");

    MMLibInfo70* built = nullptr; // the array of this call, once the first row came
    bool begun = false;           // the first row came: the pair is this call's
    // A failure after the first row drops what this call built, the host
    // names of its entries with it, and leaves no count behind.
    auto dropBuilt = [&] {
        // Before the first row nothing in resp belongs to this call, so resp is left untouched.
        if (!begun)
            return;
        delete[] built;
        built = nullptr;
        resp.libraryList = nullptr;
        resp.numLibraries = 0;
    };
    return zqReadAnnouncedList(
        st, [](const MMConfigGetLibraryList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetLibraryList_t&, std::uint32_t count) {
            // Set before allocating, so that a later failure drops exactly what this call set up.
            begun = true;
            resp.numLibraries = count;
            // With a count of 0 no array is made: resp.libraryList keeps its prior value while
            // resp.numLibraries becomes 0.
            if (count > 0) {
                built = new (std::nothrow) MMLibInfo70[count];
                if (built == nullptr) {
                    zqNoMemory(*this, m_debug, true);
                    m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
                    // Reset because no array backs the announced count.
                    resp.numLibraries = 0;
                    return -1;
                }
                resp.libraryList = built;
            }
            return 0;
        },
        [&](std::uint32_t index, const MMConfigGetLibraryList_t& row) {
            // The row index chosen by zqReadAnnouncedList selects which entry of this call's array
            // is filled.
            MMLibInfo70& entry = built[index];
            entry.libraryId = row.o_LibraryId;
            zqstrcpy(entry.libraryName, row.o_LibraryName);
            zqstrcpy(entry.aliasName, row.o_AliasName);
            entry.libraryTypeId = row.o_LibraryTypeId;
            zqstrcpy(entry.vendor, row.o_vendor);
            zqstrcpy(entry.model, row.o_model);
            zqstrcpy(entry.firmware, row.o_firmware);
            zqstrcpy(entry.serialNumber, row.o_serialNumber);
            zqstrcpy(entry.wwn, row.o_WWN);
            zqstrcpy(entry.guid, row.o_GUID);
            entry.baseAddress = row.o_BaseAddress;
            entry.driveCount = row.o_DriveCount;
            entry.barCodeReaderPresent = row.o_IsBarCodeReaderPresent;
            zqstrcpy(entry.privateData, row.o_PrivateData);
            entry.turInterval = row.o_TURInterval;
            zqstrcpy(entry.configParams, row.o_ConfigParam);
            entry.attribute = row.o_Attribute;
            entry.extendedAttributes = row.o_ExtendedAttributes;
            entry.defaultMediaTypeId = row.o_DefaultMediaTypeId;
            entry.lowWaterMarkMB = row.o_LowWaterMarkMB;
            entry.clientId = row.o_ClientId;
            entry.vtlType = row.o_VTLType;
            char* hostName = nullptr;
            // An empty host name leaves the entry's pointer null rather than owning an empty copy.
            if (row.o_net_HostName[0] != '\0') {
                hostName = zqOwnedText(row.o_net_HostName);
                // Without memory for a host name the list is not whole.
                if (hostName == nullptr) {
                    zqNoMemory(*this, m_debug, true);
                    m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory for the host name of library %d", ZQ_FILE,
                                  __LINE__, row.o_LibraryId);
                    dropBuilt();
                    return -1;
                }
            }
            // Any name the entry already held is released before the new owned copy takes its
            // place.
            delete[] entry.hostName;
            entry.hostName = hostName;
            return 0;
        },
        [&](int rc) {
            // The listing's error string for rc becomes the message of the database error set on
            // this object, and the same text is logged.
            zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
            m_debug.Error(kTag, ":%s:%d: Retrieving library list failed. Error Code [%d], Error String [%s]", ZQ_FILE,
                          __LINE__, rc, st.getErrorStr(rc));
            dropBuilt();
            return -1;
        });
}

int ZQMMDBLibInfo::getLcpList(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBLibInfo::getLcpList";
    MMConfigGetLCPList st(nullptr);
    st.setValues(maInList != nullptr ? maInList : "");

    MMLcpInfo70* built = nullptr;
    // Unlike fetchLibraryList70, this function drops nothing on failure. Any array it allocated
    // stays attached to resp together with its count.
    return zqReadAnnouncedList(
        st, [](const MMConfigGetLCPList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetLCPList_t&, std::uint32_t count) {
            if (count > 0) {
                built = new (std::nothrow) MMLcpInfo70[count];
                if (built == nullptr) {
                    zqNoMemory(*this, m_debug, true);
                    m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory for LCP List", ZQ_FILE, __LINE__);
                    resp.numLcps = 0; // no array: no count
                    return -1;
                }
                resp.lcpList = built;
            }
            // Set only after any allocation succeeds, and set to 0 when the listing announces no
            // items.
            resp.numLcps = count;
            return 0;
        },
        [&](std::uint32_t index, const MMConfigGetLCPList_t& row) {
            // Every field comes straight from the row. No lookup here can fail, so only the
            // database error callback ends the listing early.
            MMLcpInfo70& entry = built[index];
            entry.libraryControllerId = row.o_LibraryControllerId;
            entry.clientId = row.o_clientId;
            entry.stateNumber2 = row.o_LCPAlive;
            entry.stateNumber3 = row.o_LCPEnabled;
            entry.stateNumber4 = row.o_LCPEnabled;
            entry.type = row.o_LCPType;
            zqstrcpy(entry.scsiId, row.o_SCSIId);
            zqstrcpy(entry.lcpName, row.o_LCPName);
            entry.connectionType = row.o_ConnectionType;
            zqstrcpy(entry.serverVersion, row.o_sServerVersion);
            zqstrcpy(entry.netHostName, row.o_sNetHostName);
            zqstrcpy(entry.deviceName, row.o_sDeviceName);
            entry.libraryId = row.o_LibraryId;
            return 0;
        },
        [&](int rc) {
            // The entries read so far stay in the response for its release.
            zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
            m_debug.Error(kTag, ":%s:%d: Retrieving LCP list failed. Error Code [%d], Error String [%s]", ZQ_FILE,
                          __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}
