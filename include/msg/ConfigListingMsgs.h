/// \file
/// Messages of the configuration listing (ZQMMDBConfig::getInfoForLDConfig):
/// its response, whose pairs the list operations of several facades fill,
/// and the two entry types of its own. Each facade whose list fills a pair
/// declares that pair's entry type in its own header; facades/ZQMMDBConfig.h
/// includes them all, so a caller that releases a response includes that.
#pragma once

#include "core/MMSMessageHdr.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

///@{
/// Entry types of the pairs that other facades' lists fill.
struct MMCopyMgr;                  ///< facades/ZQMMDBCopyManager.h
struct MMCopyMgrCtrl70;            ///< facades/ZQMMDBCopyManager.h
struct MMCenteraInfoMsg;           ///< facades/ZQMMDBCentera.h
struct MMCenteraAccessNodeInfoMsg; ///< facades/ZQMMDBCentera.h
struct MMDRUInfoMsg;               ///< facades/ZQMMDBDRUInfo.h
struct MMDeviceInfo;               ///< facades/ZQMMDBDeviceInfo.h
struct MMLibInfo70;                ///< facades/ZQMMDBLibInfo.h
struct MMLcpInfo70;                ///< facades/ZQMMDBLibInfo.h
struct MMMasterDrivePoolInfo;      ///< facades/ZQMMDBMasterPoolInfo.h
struct MMDrivePoolFatInfo70;       ///< facades/ZQMMDBDrivePool.h
struct MMDriveInfoEx70;            ///< facades/ZQMMDBDriveInfo.h
struct MMDcpInfo70;                ///< facades/ZQMMDBDcpInfo.h
struct MMSMountpathInfo;           ///< msg/MountPathMsgs.h
///@}

/// One media agent of the configuration listing; owns nothing.
struct MMMediaAgentInfoExStruct70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t attribute = 0;
    char netHostName[1024] = {};
    char clientName[1024] = {};
    std::int32_t hostType = 0;
    std::int32_t softState = 0;
    std::int32_t enabled = 0;
    std::int32_t offlineReason = 0;
    std::int32_t clientId = 0;
    std::int64_t simOsId = 0;
    char installDir[1024] = {};
};

/// Entry of a pair of the listing that the system never fills; whatever a
/// caller places there (text1, text2: new[] texts) is released with the rest.
struct MMLDConfigReservedInfo70 {
    std::int32_t leading = 0;
    char* text1 = nullptr;
    char* text2 = nullptr;
    std::int32_t trailing = 0;

    MMLDConfigReservedInfo70() = default;
    ~MMLDConfigReservedInfo70()
    {
        delete[] text1;
        delete[] text2;
    }
    MMLDConfigReservedInfo70(const MMLDConfigReservedInfo70&) = delete;
    MMLDConfigReservedInfo70& operator=(const MMLDConfigReservedInfo70&) = delete;
};

/// Response of the listing: the header, then fifteen pairs of an entry count
/// and an array (new[]) owned by the response until freeInfoForLDConfig. A
/// pair that no list reaches keeps what the caller put there; a response
/// built by its default constructor starts with every pair empty.
struct MMGetInfoForLDConfig70Resp {
    MMSResponseHdr respHdr;
    std::uint32_t numMediaAgents = 0;
    MMMediaAgentInfoExStruct70* mediaAgentList = nullptr;
    std::uint32_t numReserved = 0;
    MMLDConfigReservedInfo70* reservedList = nullptr;
    std::uint32_t numCopyMgrs = 0;
    MMCopyMgr* copyMgrList = nullptr;
    std::uint32_t numCopyMgrCtrls = 0;
    MMCopyMgrCtrl70* copyMgrCtrlList = nullptr;
    std::uint32_t numCenteras = 0;
    MMCenteraInfoMsg* centeraList = nullptr;
    std::uint32_t numAccessNodes = 0;
    MMCenteraAccessNodeInfoMsg* accessNodeList = nullptr;
    std::uint32_t numDRUs = 0;
    MMDRUInfoMsg* druList = nullptr;
    std::uint32_t numDevices = 0;
    MMDeviceInfo* deviceList = nullptr;
    std::uint32_t numLibraries = 0;
    MMLibInfo70* libraryList = nullptr;
    std::uint32_t numLcps = 0;
    MMLcpInfo70* lcpList = nullptr;
    std::uint32_t numMasterPools = 0;
    MMMasterDrivePoolInfo* masterPoolList = nullptr;
    std::uint32_t numDrivePools = 0;
    MMDrivePoolFatInfo70* drivePoolList = nullptr;
    std::uint32_t numDrives = 0;
    MMDriveInfoEx70* driveList = nullptr;
    std::uint32_t numDcps = 0;
    MMDcpInfo70* dcpList = nullptr;
    std::uint32_t numMountPaths = 0;
    MMSMountpathInfo* mountPathList = nullptr;
};

ZQMMDB_API_END
