/// \file
/// Vendor lists: drive vendors (with the name of their drive type), library
/// vendors and copy manager vendors, as lists of fixed-width entries.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

struct MMDriveVendorInfo_t;
struct MMLibraryVendorInfo_t;
struct MMCopyMgrVendorInfo_t;

/// Entries: every text ends within its field.
struct MMDriveVendorInfoMsg {
    char vendor[16] = {};
    char model[32] = {};
    char driveTypeName[16] = {}; ///< empty when the drive type is unknown
};

struct MMLibraryVendorInfoMsg {
    char vendor[16] = {};
    char model[32] = {};
    char vendorText[1024] = {};
};

struct MMCopyMgrVendorInfoMsg {
    char vendor[16] = {};
    char model[32] = {};
    char vendorText[256] = {};
};

/// The requests carry nothing but their header.
struct MMGetDriveVendorInfoListReq {
    MMSRequestHdr reqHdr;
};
struct MMGetLibraryVendorInfoListReq {
    MMSRequestHdr reqHdr;
};
struct MMGetCopyMgrVendorInfoListReq {
    MMSRequestHdr reqHdr;
};

/// The arrays (new[]) belong to the response until the matching release.
struct MMGetDriveVendorInfoListResp {
    MMSResponseHdr respHdr;
    std::uint32_t numVendors = 0;
    MMDriveVendorInfoMsg* vendors = nullptr;
};
struct MMGetLibraryVendorInfoListResp {
    MMSResponseHdr respHdr;
    std::uint32_t numVendors = 0;
    MMLibraryVendorInfoMsg* vendors = nullptr;
};
struct MMGetCopyMgrVendorInfoListResp {
    MMSResponseHdr respHdr;
    std::uint32_t numVendors = 0;
    MMCopyMgrVendorInfoMsg* vendors = nullptr;
};

/// Vendor lists.
class ZQMMDBVendorInfo : public ZQMMDBbase {
public:
    ZQMMDBVendorInfo();
    ~ZQMMDBVendorInfo() override;

    ///@{
    /// Every vendor of the table (none: count 0, no array). 0; -1 with the
    /// table's code and text (105 when the array cannot be allocated), the
    /// response then without array and with a count of 0.
    int getDriveVendorList(MMGetDriveVendorInfoListReq& req, MMGetDriveVendorInfoListResp& resp);
    int getLibraryVendorList(MMGetLibraryVendorInfoListReq& req, MMGetLibraryVendorInfoListResp& resp);
    int getCopyMgrVendorList(MMGetCopyMgrVendorInfoListReq& req, MMGetCopyMgrVendorInfoListResp& resp);
    ///@}

    ///@{
    /// Row to entry; texts cut to their fields. A null drive type name leaves
    /// driveTypeName empty; a library row without text leaves vendorText as
    /// it was.
    void copyDBDriveVendorToXDR(MMDriveVendorInfoMsg& entry, const MMDriveVendorInfo_t& row, const char* driveTypeName);
    int copyDBLibraryVendorToXDR(MMLibraryVendorInfoMsg& entry, const MMLibraryVendorInfo_t& row);
    int copyDBCopyMgrVendorToXDR(MMCopyMgrVendorInfoMsg& entry, const MMCopyMgrVendorInfo_t& row);
    ///@}

    ///@{
    /// Delete the array, leaving vendors null and numVendors 0; the status
    /// text is left alone. Harmless when called twice.
    void freeDriveVendorInfoResp(MMGetDriveVendorInfoListResp& resp);
    void freeLibraryVendorInfoResp(MMGetLibraryVendorInfoListResp& resp);
    void freeCopyMgrVendorInfoResp(MMGetCopyMgrVendorInfoListResp& resp);
    ///@}
};

ZQMMDB_API_END
