/// \file
/// Vendor lists: drive vendors (with the name of their drive type), library
/// vendors and copy manager vendors, as lists of fixed-width entries.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

struct MMDriveVendorInfo_t;   // Db/Platform/MMDriveVendorInfo.h
struct MMLibraryVendorInfo_t; // Db/Platform/MMLibraryVendorInfo.h
struct MMCopyMgrVendorInfo_t; // Db/Platform/MMCopyMgrVendorInfo.h

/// One drive vendor and model. In every vendor entry each text ends within
/// its field.
struct MMDriveVendorInfoMsg {
    char vendor[16] = {};        ///< the vendor
    char model[32] = {};         ///< the model
    char driveTypeName[16] = {}; ///< empty when the drive type is unknown
};

/// One library vendor and model.
struct MMLibraryVendorInfoMsg {
    char vendor[16] = {};       ///< the vendor
    char model[32] = {};        ///< the model
    char vendorText[1024] = {}; ///< the vendor text of the library model
};

/// One copy manager vendor and model.
struct MMCopyMgrVendorInfoMsg {
    char vendor[16] = {};      ///< the vendor
    char model[32] = {};       ///< the model
    char vendorText[256] = {}; ///< the vendor text of the copy manager model
};

/// Request of ZQMMDBVendorInfo::getDriveVendorList: nothing but its header,
/// which is not read.
struct MMGetDriveVendorInfoListReq {
    MMSRequestHdr reqHdr; ///< not read
};
/// Request of ZQMMDBVendorInfo::getLibraryVendorList: nothing but its
/// header, which is not read.
struct MMGetLibraryVendorInfoListReq {
    MMSRequestHdr reqHdr; ///< not read
};
/// Request of ZQMMDBVendorInfo::getCopyMgrVendorList: nothing but its
/// header, which is not read.
struct MMGetCopyMgrVendorInfoListReq {
    MMSRequestHdr reqHdr; ///< not read
};

/// Response of ZQMMDBVendorInfo::getDriveVendorList. The array (new[])
/// belongs to the response until freeDriveVendorInfoResp.
struct MMGetDriveVendorInfoListResp {
    MMSResponseHdr respHdr;                  ///< not written; the release leaves it
    std::uint32_t numVendors = 0;            ///< entries of vendors
    MMDriveVendorInfoMsg* vendors = nullptr; ///< one entry per row of the vendor table
};
/// Response of ZQMMDBVendorInfo::getLibraryVendorList. The array (new[])
/// belongs to the response until freeLibraryVendorInfoResp.
struct MMGetLibraryVendorInfoListResp {
    MMSResponseHdr respHdr;                    ///< not written; the release leaves it
    std::uint32_t numVendors = 0;              ///< entries of vendors
    MMLibraryVendorInfoMsg* vendors = nullptr; ///< one entry per row of the vendor table
};
/// Response of ZQMMDBVendorInfo::getCopyMgrVendorList. The array (new[])
/// belongs to the response until freeCopyMgrVendorInfoResp.
struct MMGetCopyMgrVendorInfoListResp {
    MMSResponseHdr respHdr;                    ///< not written; the release leaves it
    std::uint32_t numVendors = 0;              ///< entries of vendors
    MMCopyMgrVendorInfoMsg* vendors = nullptr; ///< one entry per row of the vendor table
};

/// Vendor lists.
class ZQMMDBVendorInfo : public ZQMMDBbase {
public:
    ZQMMDBVendorInfo();
    ~ZQMMDBVendorInfo() override;

    ///@{
    /// Every vendor of the table (none: count 0, no array). An array already
    /// in the response is freed first. 0; -1 with the table's code and text
    /// (105 when the array cannot be allocated), the response then without
    /// array and with a count of 0. The drive vendors take the name of their
    /// drive type from the drive type table (no drive type at all: every name
    /// empty).
    int getDriveVendorList(MMGetDriveVendorInfoListReq& req, MMGetDriveVendorInfoListResp& resp);
    int getLibraryVendorList(MMGetLibraryVendorInfoListReq& req, MMGetLibraryVendorInfoListResp& resp);
    int getCopyMgrVendorList(MMGetCopyMgrVendorInfoListReq& req, MMGetCopyMgrVendorInfoListResp& resp);
    ///@}

    ///@{
    /// Row to entry; texts cut to their fields. A null drive type name leaves
    /// driveTypeName empty; a library row without text leaves vendorText as
    /// it was. The two that return a result always return 0.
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
