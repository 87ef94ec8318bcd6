/*
 * Builds the drive, library and copy manager vendor lists sent in responses, and releases them.
 * Each list read replaces any array already in the response, fills it entry by entry from the
 * table rows, and frees the table rows before returning. A failure frees the rows and leaves the
 * response with no array. The drive list also reads the drive type table, so each vendor entry
 * carries its type's name. The library and copy manager lists share one template body, with a
 * conversion supplied for each list.
 */
#include "facades/ZQMMDBVendorInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMDriveTypeDB.h"
#include "tables/drives/MMCopyMgrVendorInfoDB.h"
#include "tables/drives/MMDriveVendorInfoDB.h"
#include "tables/libraries/MMLibraryVendorInfoDB.h"

#include <new>
#include <unordered_map>

ZQMMDBVendorInfo::ZQMMDBVendorInfo() = default;

ZQMMDBVendorInfo::~ZQMMDBVendorInfo() = default;

// ---------------------------------------------------------------- conversions

void ZQMMDBVendorInfo::copyDBDriveVendorToXDR(MMDriveVendorInfoMsg& entry, const MMDriveVendorInfo_t& row,
                                              const char* driveTypeName)
{
    zqstrcpy(entry.vendor, row.vendor);
    zqstrcpy(entry.model, row.model);
    zqstrcpy(entry.driveTypeName, driveTypeName != nullptr ? driveTypeName : "");
}

int ZQMMDBVendorInfo::copyDBLibraryVendorToXDR(MMLibraryVendorInfoMsg& entry, const MMLibraryVendorInfo_t& row)
{
    zqstrcpy(entry.vendor, row.vendor);
    zqstrcpy(entry.model, row.model);
    // The vendor text is copied only when the row's text is not null; otherwise the entry's text
    // keeps what it held. The function always returns 0.
    if (row.vendorText != nullptr)
        zqstrcpy(entry.vendorText, row.vendorText);
    return 0;
}

int ZQMMDBVendorInfo::copyDBCopyMgrVendorToXDR(MMCopyMgrVendorInfoMsg& entry, const MMCopyMgrVendorInfo_t& row)
{
    zqstrcpy(entry.vendor, row.vendor);
    zqstrcpy(entry.model, row.model);
    zqstrcpy(entry.vendorText, row.vendorText);
    return 0;
}

// ---------------------------------------------------------------- drive vendors

int ZQMMDBVendorInfo::getDriveVendorList(MMGetDriveVendorInfoListReq& req, MMGetDriveVendorInfoListResp& resp)
{
    static const char kTag[] = "ZQMMDBVendorInfo::getDriveVendorList";
    (void)req;
    MMDriveTypeDB driveTypes(m_debug);
    MMDriveVendorInfoDB vendors(m_debug);
    MMDriveType_t* typeRows = nullptr;
    int numTypes = 0;
    MMDriveVendorInfo_t* vendorRows = nullptr;
    int numVendorRows = 0;

    // Common failure path: frees both table lists and the response array, then returns -1, so
    // every error return leaves resp with no array.
    auto fail = [&]() {
        MMDriveTypeDB::DeleteList(typeRows, __FILE__, __LINE__);
        MMDriveVendorInfoDB::DeleteList(vendorRows, __FILE__, __LINE__);
        zqReleaseArray(resp.vendors, resp.numVendors);
        return -1;
    };

    if (driveTypes.getList(typeRows, numTypes, nullptr) != 0) {
        // No drive type at all is an empty map, not a failure.
        if (driveTypes.getDBError() != MM_DB_NO_ROW) {
            zqTableFailed(*this, m_debug, driveTypes, kTag,
                          ":%s:%d: Failed to retrieve DriveType List due to error %d, string: %s", ZQ_FILE, __LINE__);
            return fail();
        }
        // With no drive types, every vendor later gets an empty type name.
        numTypes = 0;
    }
    // Names stay in the drive type list until the end of the call; a later
    // row with the same id replaces an earlier one.
    std::unordered_map<std::int32_t, const char*> typeNames;
    // Building the map can throw bad_alloc. It is caught so that the type list and any response
    // array are still freed through fail.
    try {
        for (int i = 0; i < numTypes; ++i)
            typeNames[typeRows[i].DriveTypeId] = typeRows[i].DriveTypeName;
    } catch (const std::bad_alloc&) {
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive type names");
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        return fail();
    }

    if (vendors.getList(vendorRows, numVendorRows, nullptr) != 0) {
        zqTableFailed(*this, m_debug, vendors, kTag,
                      ":%s:%d: Failed to retrieve DriveVendor List due to error %d, string: %s", ZQ_FILE, __LINE__);
        return fail();
    }

    // Any array left in resp from earlier is released first. The new array is value-initialised
    // and created only for one or more rows, so zero rows leave no array and numVendors 0.
    zqReleaseArray(resp.vendors, resp.numVendors);
    if (numVendorRows >= 1) {
        resp.vendors = new (std::nothrow) MMDriveVendorInfoMsg[static_cast<std::size_t>(numVendorRows)]();
        if (resp.vendors == nullptr) {
            setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the drive vendor list");
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            return fail();
        }
    }
    resp.numVendors = static_cast<std::uint32_t>(numVendorRows);
    for (int i = 0; i < numVendorRows; ++i) {
        // A vendor whose driveTypeId is not in the map gets a null name, which
        // copyDBDriveVendorToXDR turns into an empty string.
        const auto found = typeNames.find(vendorRows[i].driveTypeId);
        copyDBDriveVendorToXDR(resp.vendors[i], vendorRows[i], found != typeNames.end() ? found->second : nullptr);
    }
    MMDriveTypeDB::DeleteList(typeRows, __FILE__, __LINE__);
    MMDriveVendorInfoDB::DeleteList(vendorRows, __FILE__, __LINE__);
    return 0;
}

// ---------------------------------------------------------------- library and copy manager vendors

namespace {

// The shared shape of the library and copy manager lists: read the table,
// build the array through the facade's conversion, release the list.
template <class Table, class Row, class Entry, class Resp, class Convert>
int readVendorList(ZQMMDBbase& facade, MMDebug& debug, const char* tag, const char* errorLine, Resp& resp,
                   Convert convert)
{
    // Table reads and frees the rows, and Row is its row type. Entry is the message type allocated
    // for resp.vendors, and Convert copies one row into one entry.
    Table table(debug);
    Row* rows = nullptr;
    int count = 0;
    auto fail = [&]() {
        Table::DeleteList(rows, __FILE__, __LINE__);
        zqReleaseArray(resp.vendors, resp.numVendors);
        return -1;
    };
    if (table.getList(rows, count, nullptr) != 0) {
        zqTableFailed(facade, debug, table, tag, errorLine, ZQ_FILE, __LINE__);
        return fail();
    }
    // Once the read has succeeded, the old response array is released. A count above zero gets a
    // new array; zero rows leave numVendors 0.
    zqReleaseArray(resp.vendors, resp.numVendors);
    if (count > 0) {
        resp.vendors = new (std::nothrow) Entry[static_cast<std::size_t>(count)];
        if (resp.vendors == nullptr) {
            facade.setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the vendor list");
            debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            return fail();
        }
    }
    resp.numVendors = static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i)
        convert(resp.vendors[i], rows[i]);
    Table::DeleteList(rows, __FILE__, __LINE__);
    return 0;
}

} // namespace

int ZQMMDBVendorInfo::getLibraryVendorList(MMGetLibraryVendorInfoListReq& req, MMGetLibraryVendorInfoListResp& resp)
{
    (void)req;
    // Library entries are built by copyDBLibraryVendorToXDR, and the lambda drops its return
    // value.
    return readVendorList<MMLibraryVendorInfoDB, MMLibraryVendorInfo_t, MMLibraryVendorInfoMsg>(
        *this, m_debug, "ZQMMDBVendorInfo::getLibraryVendorList",
        ":%s:%d: Failed to retrieve Library Vendor List due to error %d, string: %s", resp,
        [this](MMLibraryVendorInfoMsg& entry, const MMLibraryVendorInfo_t& row) {
            copyDBLibraryVendorToXDR(entry, row);
        });
}

int ZQMMDBVendorInfo::getCopyMgrVendorList(MMGetCopyMgrVendorInfoListReq& req, MMGetCopyMgrVendorInfoListResp& resp)
{
    (void)req;
    return readVendorList<MMCopyMgrVendorInfoDB, MMCopyMgrVendorInfo_t, MMCopyMgrVendorInfoMsg>(
        *this, m_debug, "ZQMMDBVendorInfo::getCopyMgrVendorList",
        ":%s:%d: Failed to retrieve Copy Manager Vendor List due to error %d, string: %s", resp,
        [this](MMCopyMgrVendorInfoMsg& entry, const MMCopyMgrVendorInfo_t& row) {
            copyDBCopyMgrVendorToXDR(entry, row);
        });
}

// ---------------------------------------------------------------- releases

void ZQMMDBVendorInfo::freeDriveVendorInfoResp(MMGetDriveVendorInfoListResp& resp)
{
    // Frees the vendor array with its count, through the same call the list readers use before
    // they refill it.
    zqReleaseArray(resp.vendors, resp.numVendors);
}

void ZQMMDBVendorInfo::freeLibraryVendorInfoResp(MMGetLibraryVendorInfoListResp& resp)
{
    zqReleaseArray(resp.vendors, resp.numVendors);
}

void ZQMMDBVendorInfo::freeCopyMgrVendorInfoResp(MMGetCopyMgrVendorInfoListResp& resp)
{
    zqReleaseArray(resp.vendors, resp.numVendors);
}
