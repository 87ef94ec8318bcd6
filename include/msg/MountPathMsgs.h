/// \file
/// Messages of the mount path facade (ZQMMDBMountPath): the mount path element
/// that its lists and answers carry, and the requests and responses of its
/// operations.
///
/// The caller owns every structure. An element's three texts (mountPathName,
/// userName, userPassword) are heap texts (new[], length plus one) owned by
/// the structure that holds the element and released by the facade's release
/// operations (ZQMMDBMountPath::deleteMountPathInfo and the free...Resp
/// operations), which wipe the password before freeing it. An element still
/// holding texts when it is destroyed releases them the same way. Elements and
/// the structures that hold them are not copyable: a copy would share the
/// texts.
#pragma once

#include "core/MMSMessageHdr.h"
#include "msg/MMMessageIds.h"
#include "sys/ZqString.h"

#include <cstdint>
#include <cstring>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

/// One mount path as the facade hands it out.
struct MMSMountpathInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t mountPathId;
    std::int32_t libraryId;
    char* mountPathName;     ///< heap text or null
    std::int32_t flags;      ///< the mount path is enabled
    std::int32_t availSpace; ///< low 32 bits of the side's available space
    std::int32_t numReaders;
    std::int32_t numWriters;
    std::int32_t maxReaders;
    std::int32_t maxWriters;
    std::int32_t maxReadersAndWriters;
    char* userName;     ///< heap text or null
    char* userPassword; ///< heap text or null; secret
    std::int32_t mediaId;
    std::int32_t mediaSideId;
    std::int32_t isOffline;
    std::int32_t offlineReason;
    std::int32_t mountPathType;  ///< 1 Centera; 2, 4, 5, 6, 7 on a storage device
    std::int32_t foreignAgentId; ///< Centera row or storage device of the mount path
    std::int32_t spaceReservedMB;
    std::int32_t maxDataToWriteMB;
    std::int64_t sizeOfValidData;
    std::int32_t attribute;

    MMSMountpathInfo()
        : mountPathId(0), libraryId(0), mountPathName(nullptr), flags(0), availSpace(0), numReaders(0), numWriters(0),
          maxReaders(0), maxWriters(0), maxReadersAndWriters(0), userName(nullptr), userPassword(nullptr), mediaId(0),
          mediaSideId(0), isOffline(0), offlineReason(0), mountPathType(0), foreignAgentId(0), spaceReservedMB(0),
          maxDataToWriteMB(0), sizeOfValidData(0), attribute(0)
    { }
    ~MMSMountpathInfo() { releaseTexts(); }
    MMSMountpathInfo(const MMSMountpathInfo&) = delete;
    MMSMountpathInfo& operator=(const MMSMountpathInfo&) = delete;

    /// Frees the three texts that are set (the password wiped first) and
    /// nulls them; harmless when none is set.
    void releaseTexts()
    {
        delete[] mountPathName;
        mountPathName = nullptr;
        delete[] userName;
        userName = nullptr;
        if (userPassword != nullptr) {
            zqWipe(userPassword, std::strlen(userPassword));
            delete[] userPassword;
            userPassword = nullptr;
        }
    }
};

/// One mount path, by id or by a volume on it.
struct MMMountPathInfoReq {
    MMSRequestHdr hdr;
    std::int32_t mountPathId; ///< in and out: set from the volume when not positive
    std::int32_t volumeId;

    MMMountPathInfoReq() : mountPathId(0), volumeId(0) { }
};

struct MMMountPathInfoResp {
    MMSResponseHdr hdr;
    MMSMountpathInfo mountPathInfo;
};

/// The mount paths of one library.
struct MMListMountPathsReq {
    MMSRequestHdr hdr;
    std::int32_t libraryId;

    MMListMountPathsReq() : libraryId(0) { }
};

/// The mount paths of every disk library that a media agent serves.
struct MMListMountPathsForMAReq {
    MMSRequestHdr hdr;
    std::int32_t clientId; ///< the media agent's client id

    MMListMountPathsForMAReq() : clientId(0) { }
};

struct MMListMountPathsResp {
    MMSResponseHdr hdr;
    std::uint32_t numMountPaths;
    MMSMountpathInfo* mountPaths; ///< new[] or null

    MMListMountPathsResp() : numMountPaths(0), mountPaths(nullptr) { }
    MMListMountPathsResp(const MMListMountPathsResp&) = delete;
    MMListMountPathsResp& operator=(const MMListMountPathsResp&) = delete;
};

/// Mount path access of a data mover: a mount path or a volume, as known in
/// the deployment domain named by kelVaneGUID, and the data mover's host.
struct MMGetMountPathInfoReq2 {
    MMSRequestHdr hdr;
    std::int32_t mountPathId; ///< used when volumeId is not positive
    std::int32_t volumeId;    ///< decides the mount path when positive
    std::int32_t clientId;    ///< in and out: the host; set to the chosen controller's host when not positive
    char* kelVaneGUID;        ///< owned by the caller; null: the local deployment domain

    MMGetMountPathInfoReq2() : mountPathId(0), volumeId(0), clientId(0), kelVaneGUID(nullptr) { }
};

struct MMGetMountPathInfoResp2 {
    MMSResponseHdr hdr;
    MMSMountpathInfo mountPathInfo;
};

// ---------------------------------------------------------------- deduplication stores and copies

/// One mount path of a deduplication store: the path by which the store's
/// data is reached (a folder path, or a device access text "IP|...", "FC|..."
/// or "ISCSI|..." for a storage device reached over the network) and the
/// credentials for it. The texts are heap texts owned by the element; the
/// password is wiped before it is freed.
struct MMSMountpathInfo2 {
    std::int32_t mountPathId;
    char* mountPathName; ///< heap text or null
    char* userName;      ///< heap text or null
    char* userPassword;  ///< heap text or null; secret
    std::int32_t mountPathType;
    std::int32_t originalMountPathId;
    std::int32_t mountPathAttributes;
    std::int32_t reserved1; ///< not set
    std::int64_t reserved2; ///< not set

    MMSMountpathInfo2()
        : mountPathId(0), mountPathName(nullptr), userName(nullptr), userPassword(nullptr), mountPathType(0),
          originalMountPathId(0), mountPathAttributes(0), reserved1(0), reserved2(0)
    { }
    ~MMSMountpathInfo2() { releaseTexts(); }
    MMSMountpathInfo2(const MMSMountpathInfo2&) = delete;
    MMSMountpathInfo2& operator=(const MMSMountpathInfo2&) = delete;

    /// Frees the three texts that are set (the password wiped first) and
    /// nulls them.
    void releaseTexts()
    {
        delete[] mountPathName;
        mountPathName = nullptr;
        delete[] userName;
        userName = nullptr;
        zqWipeAndDelete(userPassword);
    }
};

/// The mount paths of a deduplication store.
struct MMListMountPathsForStoreReq {
    MMSRequestHdr hdr;
    std::int32_t storeId;
    std::int32_t option; ///< handed to the database unchanged

    MMListMountPathsForStoreReq() : storeId(0), option(0) { }
};

struct MMListMountPathsForStoreResp {
    MMSResponseHdr hdr;
    std::uint32_t numMountPaths;
    MMSMountpathInfo2* mountPaths; ///< new[] or null

    MMListMountPathsForStoreResp() : numMountPaths(0), mountPaths(nullptr) { }
    MMListMountPathsForStoreResp(const MMListMountPathsForStoreResp&) = delete;
    MMListMountPathsForStoreResp& operator=(const MMListMountPathsForStoreResp&) = delete;
};

/// One mount path of a storage policy copy with its state.
struct MMMountPathIdStatusInfo {
    std::int32_t mountPathId;
    std::int32_t status; ///< greater than 0: online
    std::int32_t flags;

    MMMountPathIdStatusInfo() : mountPathId(0), status(0), flags(0) { }
};

/// The mount paths of a storage policy copy.
struct MMGetMountPathsForCopyReq {
    MMSRequestHdr hdr;
    std::int32_t copyId;

    MMGetMountPathsForCopyReq() : copyId(0) { }
};

struct MMGetMountPathsForCopyResp {
    MMSResponseHdr hdr;
    std::uint32_t numMountPaths;
    MMMountPathIdStatusInfo* mountPaths; ///< new[] or null

    MMGetMountPathsForCopyResp() : numMountPaths(0), mountPaths(nullptr) { }
    MMGetMountPathsForCopyResp(const MMGetMountPathsForCopyResp&) = delete;
    MMGetMountPathsForCopyResp& operator=(const MMGetMountPathsForCopyResp&) = delete;
};

// ---------------------------------------------------------------- RP stores

/// How one host reaches one mount path: the host's folder on the storage
/// device behind it and the account it uses there. Only the named fields
/// are written; the reserved ones stay zero. The password is wiped when the
/// entry goes.
struct REL110ZQMAMountpathInfo {
    std::int32_t mountPathId;
    char mountPath[1024];
    std::int64_t reservedLong1;
    std::int32_t reservedInt1;
    char userName[1024];
    char password[2048]; ///< secret
    std::int32_t clientId;
    std::int64_t reservedLong2;
    std::int32_t reservedInt2[5];
    std::int64_t reservedLong3;
    std::int32_t reservedInt3[3];
    std::int64_t reservedLong4[2];
    std::int32_t reservedInt4[2];
    std::uint64_t reservedLong5;
    std::int32_t reservedInt5;

    REL110ZQMAMountpathInfo()
        : mountPathId(0), mountPath {}, reservedLong1(0), reservedInt1(0), userName {}, password {}, clientId(0),
          reservedLong2(0), reservedInt2 {}, reservedLong3(0), reservedInt3 {}, reservedLong4 {}, reservedInt4 {},
          reservedLong5(0), reservedInt5(0)
    { }
    ~REL110ZQMAMountpathInfo() { zqWipe(password, sizeof password); }
    REL110ZQMAMountpathInfo(const REL110ZQMAMountpathInfo&) = delete;
    REL110ZQMAMountpathInfo& operator=(const REL110ZQMAMountpathInfo&) = delete;
};

/// One RP store with the device controller access to its current mount
/// path. mountPaths and offPeakScheduleXML are owned by the element
/// (new[]); the element releases what is still set when it goes.
struct MMRPStoreConfigList {
    std::int32_t rpStoreId;
    char rpStoreName[256];
    std::int32_t libraryId;
    std::int32_t currMountPathId;
    std::int32_t kelVaneId;
    std::int32_t minSpacePerRPStoreGB;
    std::int32_t maxSpacePerRPStoreGB;
    std::int32_t flags;
    std::uint32_t numMountPaths;
    REL110ZQMAMountpathInfo* mountPaths; ///< new[] or null
    std::int64_t reserved1;
    std::int64_t reserved2;
    std::int64_t reserved3;
    std::int64_t reserved4;
    char* offPeakScheduleXML; ///< new[] or null

    MMRPStoreConfigList()
        : rpStoreId(0), rpStoreName {}, libraryId(0), currMountPathId(0), kelVaneId(0), minSpacePerRPStoreGB(0),
          maxSpacePerRPStoreGB(0), flags(0), numMountPaths(0), mountPaths(nullptr), reserved1(0), reserved2(0),
          reserved3(0), reserved4(0), offPeakScheduleXML(nullptr)
    { }
    ~MMRPStoreConfigList()
    {
        delete[] offPeakScheduleXML;
        delete[] mountPaths;
    }
    MMRPStoreConfigList(const MMRPStoreConfigList&) = delete;
    MMRPStoreConfigList& operator=(const MMRPStoreConfigList&) = delete;
};

/// The RP stores of a host (ZQMMDBMountPath::getRPStoreConfigForHost).
struct MMGetRPStoreConfigResp {
    MMSResponseHdr hdr;
    std::uint32_t numRPStores;
    MMRPStoreConfigList* rpStoreList; ///< new[] or null

    MMGetRPStoreConfigResp() : numRPStores(0), rpStoreList(nullptr) { }
    MMGetRPStoreConfigResp(const MMGetRPStoreConfigResp&) = delete;
    MMGetRPStoreConfigResp& operator=(const MMGetRPStoreConfigResp&) = delete;
};

ZQMMDB_API_END
