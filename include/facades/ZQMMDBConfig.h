/// \file
/// Configuration facade: the release-7.0 library and drive configuration
/// listing, which gathers the device configuration that a set of media agents
/// reaches into one response, and the media agent lists.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "facades/ZQMMDBCentera.h"
#include "facades/ZQMMDBCopyManager.h"
#include "facades/ZQMMDBDRUInfo.h"
#include "facades/ZQMMDBDcpInfo.h"
#include "facades/ZQMMDBDeviceInfo.h"
#include "facades/ZQMMDBDriveInfo.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBLibInfo.h"
#include "facades/ZQMMDBMasterPoolInfo.h"
#include "msg/ConfigListingMsgs.h"
#include "msg/MountPathMsgs.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

/// Error code of the media agent list of the listing when reading its rows
/// failed.
constexpr int MM_CONFIG_ERR_MA_LIST = 262;

///@{
/// Modes of the listing: 1 reads every list; 2 reads the first group of lists
/// with the empty text in place of the media agent in-list text; any other
/// value reads the first group with the in-list text.
constexpr int MM_LDCONFIG_MODE_FULL = 1;
constexpr int MM_LDCONFIG_MODE_NO_FILTER = 2;
///@}

/// One media agent of the plain media agent list (getMediaAgentListEx).
struct MMMediaAgentInfoExStruct {
    std::int32_t attribute = 0;     ///< not written by the list
    char netHostName[1024] = {};    ///< network host name of the media agent's client
    std::int32_t hostType = 0;      ///< the host's type
    std::int32_t softState = 0;     ///< the host's soft state
    std::int32_t enabled = 0;       ///< the host's enabled flag
    std::int32_t offlineReason = 0; ///< why the host is offline, as its row records it
    std::int32_t clientId = 0;      ///< client id of the media agent
    std::int64_t simOsId = 0;       ///< id of the media agent's operating system row
};

/// Request of ZQMMDBConfig::getMediaAgentListEx: nothing of it is read.
struct MMGetMediaAgentListExReq {
    MMSRequestHdr reqHdr; ///< not read
};

/// Response of ZQMMDBConfig::getMediaAgentListEx. The array (new[]) belongs
/// to the response until freeMediaAgentListEx.
struct MMGetMediaAgentListExResp {
    MMSResponseHdr respHdr;                             ///< not written; the release frees its error text
    std::uint32_t numMediaAgents = 0;                   ///< entries of mediaAgentList
    MMMediaAgentInfoExStruct* mediaAgentList = nullptr; ///< one entry per media agent host
};

// ---- configuration lookups ----

/// The highest drive or library controller id with its name. entityName
/// (new[]) belongs to the caller once filled: release it with delete[] and
/// the header's text with ZQMMDBbase::freeResponseStatus.
struct MMGetMaxEntityIdForLDConfigResp {
    MMSResponseHdr respHdr;       ///< not written
    std::int32_t maxEntityId = 0; ///< id of the controller; 0 when there is none, -1 for another entity type
    char* entityName = nullptr;   ///< its name, or "N/A"
};

/// One disk array vendor; ownedText (new[]) is released by
/// freeInfoForDiskArrayVendorInfo. The extra values are not written.
struct MMConfigDiskArrayVendorInfo {
    char firstText[16] = {};      ///< the vendor's short name
    char secondText[32] = {};     ///< the vendor's name
    char thirdText[256] = {};     ///< the vendor's description
    std::int32_t firstValue = 0;  ///< the vendor's id
    std::int32_t secondValue = 0; ///< the vendor's type
    std::int32_t thirdValue = 0;  ///< the vendor's flags
    std::int32_t fourthValue = 0; ///< the vendor's value
    char* ownedText = nullptr;    ///< the vendor's note, of any length
    std::int32_t extraValue1 = 0; ///< not written
    std::int32_t extraValue2 = 0; ///< not written
    std::int32_t extraValue3 = 0; ///< not written
    std::int64_t extraWide1 = 0;  ///< not written
    std::int64_t extraWide2 = 0;  ///< not written
};

/// Response of ZQMMDBConfig::getDiskArrayVendorInfo. The array (new[])
/// belongs to the response until freeInfoForDiskArrayVendorInfo.
struct MMConfigGetDiskArrayVendorInfoResp {
    /// Cleared by the read (an error text an earlier call left freed first);
    /// the release frees its error text.
    MMSResponseHdr respHdr;
    std::uint32_t numVendors = 0;                      ///< entries of vendorList
    MMConfigDiskArrayVendorInfo* vendorList = nullptr; ///< one entry per vendor
};

/// One row of the configuration table (MMConfigs), as
/// ZQMMDBConfig::getMMConfigsParam reads it.
struct MMGetMMConfigsParamResp {
    MMSResponseHdr respHdr;      ///< not written
    char paramName[256] = {};    ///< the row's name
    std::int32_t paramValue = 0; ///< the row's value
    std::int32_t spareValue = 0; ///< not written
    std::int32_t paramType = 0;  ///< the row's type
    std::int32_t minValue = 0;   ///< the smallest value the row allows
    std::int32_t maxValue = 0;   ///< the largest value the row allows
};

/// Configuration facade.
class ZQMMDBConfig : public ZQMMDBbase {
public:
    ZQMMDBConfig();
    ~ZQMMDBConfig() override;

    // ---- configuration listing ----

    /// Fills resp for the media agents named in maNames: the media agent,
    /// library, control path, master pool, drive pool, drive and drive
    /// controller lists, and in mode 1 also the copy managers and their
    /// controllers, Centera devices and access nodes, DRUs, devices and mount
    /// paths, in that order. 0 when every list the mode asks for succeeded (a
    /// drive controller list failing with 897 counts as success; the code
    /// stays in this facade); -1 when one failed: the lists after it are not
    /// read, its code is in this facade and in resp.respHdr.errorCode. A name
    /// holding a single quote keeps it: the quote is doubled in the in-list
    /// text. Release resp with freeInfoForLDConfig in every case.
    int getInfoForLDConfig(std::vector<std::string> maNames, int mode, MMGetInfoForLDConfig70Resp& resp);
    /// Releases the header's error text and every pair that holds an array
    /// (with the texts and controller arrays its entries own), leaving count 0
    /// and a null array. Safe on a response filled completely, partly or not
    /// at all, and when called twice.
    void freeInfoForLDConfig(MMGetInfoForLDConfig70Resp& resp);

    /// The in-list text of the listing: "(" then each name in single quotes,
    /// every quote inside a name doubled, separated by ",", then ")".
    static std::string buildMediaAgentInList(const std::vector<std::string>& maNames);

    // ---- media agent lists ----

    /// The media agent pair of the listing from the media agent procedure,
    /// which is always asked with the fixed text "" (maInList is not used).
    /// 0 at the end of the rows (no row: the pair stays as it was); -1 with
    /// code 262 when reading the rows failed (entries read stay). Rows beyond
    /// the count the first row announces are dropped.
    int getMediaAgentList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    /// Every media agent host with its client and operating system, without a
    /// transaction. 0, or -1 with the failing table object's code and text, or
    /// 105 with the database-error flag when the array cannot be allocated
    /// (entries filled so far stay). Release with freeMediaAgentListEx.
    int getMediaAgentListEx(MMGetMediaAgentListExReq& req, MMGetMediaAgentListExResp& resp);
    /// Releases the media agent array (null, count 0) and the header's error
    /// text; safe a second time.
    void freeMediaAgentListEx(MMGetMediaAgentListExResp& resp);

    // ---- configuration lookups ----

    /// Entity type 1: the drive controller of the highest id; 2: the library
    /// controller of the highest id whose type is not 4; any other: -1 and
    /// "N/A". No such controller: 0 and "N/A". 0, or -1 with code 259 or 105
    /// (resp untouched). The name (new[]) is the caller's: see
    /// MMGetMaxEntityIdForLDConfigResp.
    int getMaxEntityIdForLDConfig(int entityType, MMGetMaxEntityIdForLDConfigResp& resp);
    /// Every disk array vendor (none: 0 with no array). The response is
    /// cleared first. -1 with the table object's code and text and the
    /// database-error flag, or 105 (no array then). Release with
    /// freeInfoForDiskArrayVendorInfo.
    int getDiskArrayVendorInfo(MMConfigGetDiskArrayVendorInfoResp& resp);
    /// Releases the header's error text, every entry's owned text and the
    /// array (null, count 0). Safe on an empty response and when called twice.
    void freeInfoForDiskArrayVendorInfo(MMConfigGetDiskArrayVendorInfoResp& resp);
    /// The configuration row of this name. 0, or the table object's non-zero
    /// result with its code and text and the database-error flag (resp
    /// untouched); -1 with 103 for a null name.
    int getMMConfigsParam(const char* name, MMGetMMConfigsParamResp& resp);
};

ZQMMDB_API_END
