/// \file
/// Messages of the mount path facade (ZQMMDBMountPath): the mount path element
/// that its lists and answers carry, and the requests and responses of its
/// operations.
///
/// The caller owns every structure. An element's three texts (mountPathName,
/// userName, userPassword) are heap texts (new[]) owned by the structure that
/// holds the element and released by the facade's release operations
/// (ZQMMDBMountPath::deleteMountPathInfo and the free...Resp operations),
/// which wipe the password before freeing it. An element still holding texts
/// when it is destroyed releases them the same way. Elements and the
/// structures that hold them are not copyable: a copy would share the texts.
#pragma once

#include "core/MMSMessageHdr.h"
#include "msg/MMMessageIds.h"
#include "sys/ZqString.h"

#include <cstdint>
#include <cstring>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

/// One mount path as the facade hands it out, from its MMMountPath row, its
/// medium and its side. The library lists (getMountPathList,
/// getMountPathListForMA) leave mediaId, mediaSideId, spaceReservedMB,
/// maxDataToWriteMB and attribute 0.
struct MMSMountpathInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t mountPathId; ///< the mount path
    std::int32_t libraryId;   ///< the library of the mount path's medium (the listed library in the lists)
    /// Heap text or null: the mount path's name (its path); in the media
    /// agent list with "/ZQ_MAGNETIC" appended; for a mount path on a storage
    /// device in getMountPathInfo2, the host's controller folder joined to
    /// the name.
    char* mountPathName;
    std::int32_t flags;      ///< the mount path is enabled
    std::int32_t availSpace; ///< low 32 bits of the side's available space, in MB
    std::int32_t numReaders; ///< always -1: readers are not counted
    std::int32_t numWriters; ///< writers the mount path has now
    ///@{
    /// Reader, writer and combined limits: with a writer limit of the mount
    /// path's own, -1, that limit and -1; else its media type's defaults (the
    /// single reads give -1 for the reader and combined limits in either
    /// case).
    std::int32_t maxReaders;
    std::int32_t maxWriters;
    std::int32_t maxReadersAndWriters;
    ///@}
    char* userName;                ///< heap text or null: the account for the path
    char* userPassword;            ///< heap text or null; secret: that account's password
    std::int32_t mediaId;          ///< the mount path's medium
    std::int32_t mediaSideId;      ///< the medium's side the mount path uses
    std::int32_t isOffline;        ///< non-zero while the mount path is offline
    std::int32_t offlineReason;    ///< why it is offline (MountPathOfflineReason)
    std::int32_t mountPathType;    ///< 1 Centera; 2, 4, 5, 6, 7 on a storage device
    std::int32_t foreignAgentId;   ///< Centera row or storage device of the mount path; 0: none
    std::int32_t spaceReservedMB;  ///< space kept free on the mount path, in MB
    std::int32_t maxDataToWriteMB; ///< most data to write to the mount path, in MB
    std::int64_t sizeOfValidData;  ///< always 0
    std::int32_t attribute;        ///< the mount path's attribute bits

    /// Every number 0, every text null.
    MMSMountpathInfo()
        : mountPathId(0), libraryId(0), mountPathName(nullptr), flags(0), availSpace(0), numReaders(0), numWriters(0),
          maxReaders(0), maxWriters(0), maxReadersAndWriters(0), userName(nullptr), userPassword(nullptr), mediaId(0),
          mediaSideId(0), isOffline(0), offlineReason(0), mountPathType(0), foreignAgentId(0), spaceReservedMB(0),
          maxDataToWriteMB(0), sizeOfValidData(0), attribute(0)
    { }
    /// Releases the texts still set (releaseTexts).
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
    MMSRequestHdr hdr;        ///< message header; not read by the facade
    std::int32_t mountPathId; ///< in and out: set from the volume when not positive
    std::int32_t volumeId;    ///< a volume on the mount path, used when mountPathId is not positive

    /// Both ids 0.
    MMMountPathInfoReq() : mountPathId(0), volumeId(0) { }
};

/// Response of ZQMMDBMountPath::getMountPathInfo (freeMountPathInfoResp
/// releases it).
struct MMMountPathInfoResp {
    MMSResponseHdr hdr;             ///< message header; the release operation frees its error text
    MMSMountpathInfo mountPathInfo; ///< the mount path, with its path and credentials
};

/// The mount paths of one library.
struct MMListMountPathsReq {
    MMSRequestHdr hdr;      ///< message header; not read by the facade
    std::int32_t libraryId; ///< the library

    /// Library 0.
    MMListMountPathsReq() : libraryId(0) { }
};

/// The mount paths of every disk library that a media agent serves.
struct MMListMountPathsForMAReq {
    MMSRequestHdr hdr;     ///< message header; not read by the facade
    std::int32_t clientId; ///< the media agent's client id

    /// Client 0.
    MMListMountPathsForMAReq() : clientId(0) { }
};

/// Response of getMountPathList and getMountPathListForMA
/// (ZQMMDBMountPath::freeListMountPathsResp releases it).
struct MMListMountPathsResp {
    MMSResponseHdr hdr;           ///< message header; the release operation frees its error text
    std::uint32_t numMountPaths;  ///< entries in mountPaths
    MMSMountpathInfo* mountPaths; ///< new[] or null

    /// No entries.
    MMListMountPathsResp() : numMountPaths(0), mountPaths(nullptr) { }
    MMListMountPathsResp(const MMListMountPathsResp&) = delete;
    MMListMountPathsResp& operator=(const MMListMountPathsResp&) = delete;
};

/// Mount path access of a data mover: a mount path or a volume, as known in
/// the deployment domain named by kelVaneGUID, and the data mover's host.
struct MMGetMountPathInfoReq2 {
    MMSRequestHdr hdr;        ///< message header; not read by the facade
    std::int32_t mountPathId; ///< used when volumeId is not positive
    std::int32_t volumeId;    ///< decides the mount path when positive
    std::int32_t clientId;    ///< in and out: the host; set to the chosen controller's host when not positive
    char* kelVaneGUID;        ///< owned by the caller; null: the local deployment domain

    /// Every id 0, no GUID.
    MMGetMountPathInfoReq2() : mountPathId(0), volumeId(0), clientId(0), kelVaneGUID(nullptr) { }
};

/// Response of ZQMMDBMountPath::getMountPathInfo2 (freeMountPathInfoResp2
/// releases it).
struct MMGetMountPathInfoResp2 {
    MMSResponseHdr hdr;             ///< message header; the release operation frees its error text
    MMSMountpathInfo mountPathInfo; ///< the mount path with how the host reaches it
};

// ---------------------------------------------------------------- deduplication stores and copies

/// One mount path of a deduplication store: the path by which the store's
/// data is reached (a folder path, or a device access text "IP|...", "FC|..."
/// or "ISCSI|..." for a storage device reached over the network) and the
/// credentials for it. The texts are heap texts owned by the element; the
/// password is wiped before it is freed.
struct MMSMountpathInfo2 {
    std::int32_t mountPathId;         ///< the mount path
    char* mountPathName;              ///< heap text or null: the access path described above
    char* userName;                   ///< heap text or null: the account for that path
    char* userPassword;               ///< heap text or null; secret: that account's password
    std::int32_t mountPathType;       ///< the mount path's type
    std::int32_t originalMountPathId; ///< the mount path's id in the deployment it came from
    std::int32_t mountPathAttributes; ///< the mount path's attribute bits
    std::int32_t reserved1;           ///< not set
    std::int64_t reserved2;           ///< not set

    /// Every number 0, every text null.
    MMSMountpathInfo2()
        : mountPathId(0), mountPathName(nullptr), userName(nullptr), userPassword(nullptr), mountPathType(0),
          originalMountPathId(0), mountPathAttributes(0), reserved1(0), reserved2(0)
    { }
    /// Releases the texts still set (releaseTexts).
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
    MMSRequestHdr hdr;    ///< message header; not read by the facade
    std::int32_t storeId; ///< the deduplication store
    std::int32_t option;  ///< handed to the database unchanged

    /// Store 0, option 0.
    MMListMountPathsForStoreReq() : storeId(0), option(0) { }
};

/// Response of ZQMMDBMountPath::getMountPathListForStore
/// (freeListMountPathsResp releases it).
struct MMListMountPathsForStoreResp {
    MMSResponseHdr hdr;            ///< message header; the release operation frees its error text
    std::uint32_t numMountPaths;   ///< entries in mountPaths
    MMSMountpathInfo2* mountPaths; ///< new[] or null

    /// No entries.
    MMListMountPathsForStoreResp() : numMountPaths(0), mountPaths(nullptr) { }
    MMListMountPathsForStoreResp(const MMListMountPathsForStoreResp&) = delete;
    MMListMountPathsForStoreResp& operator=(const MMListMountPathsForStoreResp&) = delete;
};

/// One mount path of a storage policy copy with its state.
struct MMMountPathIdStatusInfo {
    std::int32_t mountPathId; ///< the mount path
    std::int32_t status;      ///< greater than 0: online (enabled and not offline)
    std::int32_t flags;       ///< the mount path's attribute bits

    /// Every field 0.
    MMMountPathIdStatusInfo() : mountPathId(0), status(0), flags(0) { }
};

/// The mount paths of a storage policy copy.
struct MMGetMountPathsForCopyReq {
    MMSRequestHdr hdr;   ///< message header; not read by the facade
    std::int32_t copyId; ///< the storage policy copy; below 1 is refused

    /// Copy 0.
    MMGetMountPathsForCopyReq() : copyId(0) { }
};

/// Response of ZQMMDBMountPath::getMountPathListForCopy: the mount paths of
/// the libraries of the copy's data paths, by id (freeMountPathsForCopyResp
/// releases it).
struct MMGetMountPathsForCopyResp {
    MMSResponseHdr hdr;                  ///< message header; the release operation frees its error text
    std::uint32_t numMountPaths;         ///< entries in mountPaths
    MMMountPathIdStatusInfo* mountPaths; ///< new[] or null

    /// No entries.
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
    std::int32_t mountPathId;   ///< the store's current mount path
    char mountPath[1024];       ///< the controller's folder on the storage device
    std::int64_t reservedLong1; ///< reserved, zero
    std::int32_t reservedInt1;  ///< reserved, zero
    char userName[1024];        ///< the controller's account
    char password[2048];        ///< secret: that account's password
    std::int32_t clientId;      ///< the controller's host client
    ///@{
    /// Reserved, zero.
    std::int64_t reservedLong2;
    std::int32_t reservedInt2[5];
    std::int64_t reservedLong3;
    std::int32_t reservedInt3[3];
    std::int64_t reservedLong4[2];
    std::int32_t reservedInt4[2];
    std::uint64_t reservedLong5;
    std::int32_t reservedInt5;
    ///@}

    /// Every field zero.
    REL110ZQMAMountpathInfo()
        : mountPathId(0), mountPath {}, reservedLong1(0), reservedInt1(0), userName {}, password {}, clientId(0),
          reservedLong2(0), reservedInt2 {}, reservedLong3(0), reservedInt3 {}, reservedLong4 {}, reservedInt4 {},
          reservedLong5(0), reservedInt5(0)
    { }
    /// Wipes the password.
    ~REL110ZQMAMountpathInfo() { zqWipe(password, sizeof password); }
    REL110ZQMAMountpathInfo(const REL110ZQMAMountpathInfo&) = delete;
    REL110ZQMAMountpathInfo& operator=(const REL110ZQMAMountpathInfo&) = delete;
};

/// One RP store with the device controller access to its current mount
/// path. mountPaths and offPeakScheduleXML are owned by the element
/// (new[]); the element releases what is still set when it goes.
struct MMRPStoreConfigList {
    std::int32_t rpStoreId;            ///< the RP store
    char rpStoreName[256];             ///< the store's name
    std::int32_t libraryId;            ///< the store's library
    std::int32_t currMountPathId;      ///< the store's current mount path
    std::int32_t kelVaneId;            ///< the store's deployment domain
    std::int32_t minSpacePerRPStoreGB; ///< the store's least space, in GB
    std::int32_t maxSpacePerRPStoreGB; ///< the store's most space, in GB
    std::int32_t flags;                ///< the store's flag bits
    std::uint32_t numMountPaths;       ///< entries in mountPaths
    /// new[] or null: one entry per device controller through which the
    /// current mount path is reached (the host's own, or every one for host 0
    /// or less).
    REL110ZQMAMountpathInfo* mountPaths;
    ///@{
    /// Reserved, zero.
    std::int64_t reserved1;
    std::int64_t reserved2;
    std::int64_t reserved3;
    std::int64_t reserved4;
    ///@}
    char* offPeakScheduleXML; ///< new[] or null: the store's off-peak schedule document; null when it has none

    /// Every number 0, no array, no text.
    MMRPStoreConfigList()
        : rpStoreId(0), rpStoreName {}, libraryId(0), currMountPathId(0), kelVaneId(0), minSpacePerRPStoreGB(0),
          maxSpacePerRPStoreGB(0), flags(0), numMountPaths(0), mountPaths(nullptr), reserved1(0), reserved2(0),
          reserved3(0), reserved4(0), offPeakScheduleXML(nullptr)
    { }
    /// Deletes the schedule text and the entries (their passwords wiped).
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
    MMSResponseHdr hdr;               ///< message header; freeRPStoreConfigResp frees its error text
    std::uint32_t numRPStores;        ///< entries in rpStoreList
    MMRPStoreConfigList* rpStoreList; ///< new[] or null

    /// No entries.
    MMGetRPStoreConfigResp() : numRPStores(0), rpStoreList(nullptr) { }
    MMGetRPStoreConfigResp(const MMGetRPStoreConfigResp&) = delete;
    MMGetRPStoreConfigResp& operator=(const MMGetRPStoreConfigResp&) = delete;
};

ZQMMDB_API_END
