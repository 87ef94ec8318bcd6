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

/// One media agent of the configuration listing (ZQMMDBConfig's media agent
/// list, from the agent's MMHost row and client record); owns nothing.
struct MMMediaAgentInfoExStruct70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t attribute = 0;     ///< the host's attribute bits (MMHost.Attribute)
    char netHostName[1024] = {};    ///< the client's network host name; empty when it has no client record
    char clientName[1024] = {};     ///< the client's name; empty when it has no client record
    std::int32_t hostType = 0;      ///< the host's type (MMHost.MmHostType)
    std::int32_t softState = 0;     ///< the host's soft state (MMHost.MmHostSoftState)
    std::int32_t enabled = 0;       ///< the host's enabled flag (MMHost.MmHostEnabled)
    std::int32_t offlineReason = 0; ///< why the host is offline (HostOfflineReasons)
    std::int32_t clientId = 0;      ///< the media agent's client id
    std::int64_t simOsId = 0;       ///< the client's operating system id; 0 when unknown
    char installDir[1024] = {};     ///< the client's InstallDir property; empty when it has none
};

/// Entry of a pair of the listing that the system never fills; whatever a
/// caller places there (text1, text2: new[] texts) is released with the rest.
struct MMLDConfigReservedInfo70 {
    std::int32_t leading = 0;  ///< not read by the library
    char* text1 = nullptr;     ///< a caller's new[] text, deleted with the entry; null: none
    char* text2 = nullptr;     ///< a caller's new[] text, deleted with the entry; null: none
    std::int32_t trailing = 0; ///< not read by the library

    MMLDConfigReservedInfo70() = default;
    /// Deletes text1 and text2.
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
/// built by its default constructor starts with every pair empty. Each
/// array is filled by the list operation named at its pair.
struct MMGetInfoForLDConfig70Resp {
    /// Message header; on failure getInfoForLDConfig sets its errorCode, and
    /// freeInfoForLDConfig frees its error text.
    MMSResponseHdr respHdr;
    std::uint32_t numMediaAgents = 0;                     ///< entries in mediaAgentList
    MMMediaAgentInfoExStruct70* mediaAgentList = nullptr; ///< ZQMMDBConfig::getMediaAgentList70
    std::uint32_t numReserved = 0;                        ///< entries in reservedList
    MMLDConfigReservedInfo70* reservedList = nullptr;     ///< filled by no list
    std::uint32_t numCopyMgrs = 0;                        ///< entries in copyMgrList
    MMCopyMgr* copyMgrList = nullptr;           ///< ZQMMDBCopyManager::getCopyMgrList70 (MM_LDCONFIG_MODE_FULL)
    std::uint32_t numCopyMgrCtrls = 0;          ///< entries in copyMgrCtrlList
    MMCopyMgrCtrl70* copyMgrCtrlList = nullptr; ///< ZQMMDBCopyManager::getCopyMgrCtrlList70 (MM_LDCONFIG_MODE_FULL)
    std::uint32_t numCenteras = 0;              ///< entries in centeraList
    MMCenteraInfoMsg* centeraList = nullptr;    ///< ZQMMDBCentera::getCenteraList70 (MM_LDCONFIG_MODE_FULL)
    std::uint32_t numAccessNodes = 0;           ///< entries in accessNodeList
    MMCenteraAccessNodeInfoMsg* accessNodeList =
        nullptr;                                     ///< ZQMMDBCentera::getAccessNodeList70 (MM_LDCONFIG_MODE_FULL)
    std::uint32_t numDRUs = 0;                       ///< entries in druList
    MMDRUInfoMsg* druList = nullptr;                 ///< ZQMMDBDRUInfo::getDRUList70 (MM_LDCONFIG_MODE_FULL)
    std::uint32_t numDevices = 0;                    ///< entries in deviceList
    MMDeviceInfo* deviceList = nullptr;              ///< ZQMMDBDeviceInfo::getdeviceList70 (MM_LDCONFIG_MODE_FULL)
    std::uint32_t numLibraries = 0;                  ///< entries in libraryList
    MMLibInfo70* libraryList = nullptr;              ///< ZQMMDBLibInfo::fetchLibraryList70
    std::uint32_t numLcps = 0;                       ///< entries in lcpList
    MMLcpInfo70* lcpList = nullptr;                  ///< ZQMMDBLibInfo::getLcpList
    std::uint32_t numMasterPools = 0;                ///< entries in masterPoolList
    MMMasterDrivePoolInfo* masterPoolList = nullptr; ///< ZQMMDBMasterPoolInfo::getMasterPoolList70
    std::uint32_t numDrivePools = 0;                 ///< entries in drivePoolList
    MMDrivePoolFatInfo70* drivePoolList = nullptr;   ///< ZQMMDBDrivePool::getDrivePoolFatList70
    std::uint32_t numDrives = 0;                     ///< entries in driveList
    MMDriveInfoEx70* driveList = nullptr;            ///< ZQMMDBDriveInfo::getDriveListEx70
    std::uint32_t numDcps = 0;                       ///< entries in dcpList
    MMDcpInfo70* dcpList = nullptr;                  ///< ZQMMDBDcpInfo::getDcpList70
    std::uint32_t numMountPaths = 0;                 ///< entries in mountPathList
    MMSMountpathInfo* mountPathList = nullptr;       ///< ZQMMDBMountPath::getMountPathList70 (MM_LDCONFIG_MODE_FULL)
};

ZQMMDB_API_END
