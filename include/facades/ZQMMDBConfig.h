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

/// One media agent of the plain media agent list.
struct MMMediaAgentInfoExStruct {
    std::int32_t attribute = 0;
    char netHostName[1024] = {};
    std::int32_t hostType = 0;
    std::int32_t softState = 0;
    std::int32_t enabled = 0;
    std::int32_t offlineReason = 0;
    std::int32_t clientId = 0;
    std::int64_t simOsId = 0;
};

struct MMGetMediaAgentListExReq {
    MMSRequestHdr reqHdr;
};

/// The array belongs to the response until freeMediaAgentListEx.
struct MMGetMediaAgentListExResp {
    MMSResponseHdr respHdr;
    std::uint32_t numMediaAgents = 0;
    MMMediaAgentInfoExStruct* mediaAgentList = nullptr;
};

// ---- configuration lookups ----

/// The highest drive or library controller id with its name. entityName
/// (new[]) belongs to the caller once filled: release it with delete[] and
/// the header's text with ZQMMDBbase::freeResponseStatus.
struct MMGetMaxEntityIdForLDConfigResp {
    MMSResponseHdr respHdr;
    std::int32_t maxEntityId = 0;
    char* entityName = nullptr;
};

/// One disk array vendor; ownedText (new[]) is released by
/// freeInfoForDiskArrayVendorInfo.
struct MMConfigDiskArrayVendorInfo {
    char firstText[16] = {};
    char secondText[32] = {};
    char thirdText[256] = {};
    std::int32_t firstValue = 0;
    std::int32_t secondValue = 0;
    std::int32_t thirdValue = 0;
    std::int32_t fourthValue = 0;
    char* ownedText = nullptr;
    std::int32_t extraValue1 = 0;
    std::int32_t extraValue2 = 0;
    std::int32_t extraValue3 = 0;
    std::int64_t extraWide1 = 0;
    std::int64_t extraWide2 = 0;
};

/// The array belongs to the response until freeInfoForDiskArrayVendorInfo.
struct MMConfigGetDiskArrayVendorInfoResp {
    MMSResponseHdr respHdr;
    std::uint32_t numVendors = 0;
    MMConfigDiskArrayVendorInfo* vendorList = nullptr;
};

/// One row of the configuration table.
struct MMGetMMConfigsParamResp {
    MMSResponseHdr respHdr;
    char paramName[256] = {};
    std::int32_t paramValue = 0;
    std::int32_t spareValue = 0;
    std::int32_t paramType = 0;
    std::int32_t minValue = 0;
    std::int32_t maxValue = 0;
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
    /// Every media agent host with its client and operating system. 0, or -1
    /// with the failing table object's code and text (entries filled so far
    /// stay). Release with freeMediaAgentListEx.
    int getMediaAgentListEx(MMGetMediaAgentListExReq& req, MMGetMediaAgentListExResp& resp);
    /// Releases the media agent array (null, count 0) and the header's error text; safe a second
    /// time.
    void freeMediaAgentListEx(MMGetMediaAgentListExResp& resp);

    // ---- configuration lookups (ZQMMDBConfigLookups.cpp) ----

    /// Entity type 1: the drive controller of the highest id; 2: the library
    /// controller of the highest id whose type is not 4; any other: -1 and
    /// "N/A". No such controller: 0 and "N/A". 0, or -1 with code 259 (resp
    /// untouched).
    int getMaxEntityIdForLDConfig(int entityType, MMGetMaxEntityIdForLDConfigResp& resp);
    /// Every disk array vendor (none: 0 with no array). -1 with the table
    /// object's code and text. Release with freeInfoForDiskArrayVendorInfo.
    int getDiskArrayVendorInfo(MMConfigGetDiskArrayVendorInfoResp& resp);
    /// Safe on an empty response and when called twice.
    void freeInfoForDiskArrayVendorInfo(MMConfigGetDiskArrayVendorInfoResp& resp);
    /// The configuration row of this name. 0, or the table object's non-zero
    /// result with its code and text (resp untouched).
    int getMMConfigsParam(const char* name, MMGetMMConfigsParamResp& resp);
};

ZQMMDB_API_END
