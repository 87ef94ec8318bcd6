/// \file
/// Drive pools: the full description of one pool, its media agent's names,
/// its drive counts and type, renaming and describing it; lists of drive
/// pools (the configuration listing's pair among them) and the storage policy
/// copies that use a pool.
///
/// A drive pool is the set of drives of one master pool (a library's drive
/// group) that one media agent uses. A pool of type MM_DRIVE_POOL_TYPE_NDMP
/// reaches its drives through an NDMP host; a pool of type
/// MM_DRIVE_POOL_TYPE_DISK is a disk pool whose drives are the writers of its
/// library's mount paths.
#pragma once

#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "facades/ZQMMDBDriveInfo.h"
#include "facades/ZQMMDBNdmpHostInfo.h"
#include "sys/ZqString.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

class DBtran;                      // db/DBtable.h
struct MMDrivePool_t;              // Db/Platform/MMDrivePool.h
struct MMMasterPool_t;             // Db/Platform/MMMasterPool.h
struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

/// Drive pool type of a disk pool, whose drives are the writers of its
/// library's mount paths.
constexpr std::int32_t MM_DRIVE_POOL_TYPE_DISK = 10001;

/// Cost category of a drive pool entry; its two texts are owned (new[], null
/// unless set). The configuration listing sets the id only; nothing of the
/// library sets the texts or the values.
struct MMCostCategoryInfo {
    std::int32_t costCategoryId = 0; ///< id of the cost category
    char* categoryText1 = nullptr;   ///< first text (never set by the library)
    char* categoryText2 = nullptr;   ///< second text (never set by the library)
    std::int32_t categoryValue1 = 0; ///< first value (never set by the library)
    std::int32_t categoryValue2 = 0; ///< second value (never set by the library)

    /// Id 0, no texts.
    MMCostCategoryInfo() = default;
    /// Frees the texts still set.
    ~MMCostCategoryInfo() { releaseTexts(); }
    ///@{
    /// Not copyable: the entry owns its texts.
    MMCostCategoryInfo(const MMCostCategoryInfo&) = delete;
    MMCostCategoryInfo& operator=(const MMCostCategoryInfo&) = delete;
    ///@}

    /// Frees the texts that are set and nulls them.
    void releaseTexts()
    {
        delete[] categoryText1;
        categoryText1 = nullptr;
        delete[] categoryText2;
        categoryText2 = nullptr;
    }
};

/// One drive pool of the configuration listing. The entry owns six texts
/// (new[], null unless set): the name, the three proxy texts and the two texts
/// of its cost category; the release operation of the response frees them,
/// and so does the entry's destructor for those still set.
struct MMDrivePoolFatInfo70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t drivePoolId = 0;        ///< id of the drive pool
    std::int32_t maClientId = 0;         ///< client id of the pool's media agent
    char* drivePoolName = nullptr;       ///< the pool's name
    std::int32_t libraryId = 0;          ///< library of the pool's master pool (0 when the master pool is missing)
    std::int32_t drivePoolType = 0;      ///< the pool's type (MM_DRIVE_POOL_TYPE_*)
    std::int32_t masterDrivePoolId = 0;  ///< the pool's master pool
    char* proxyClientHost = nullptr;     ///< NDMP pools only: network host name of the NDMP host's client
    char* proxyClientLogin = nullptr;    ///< NDMP pools only: the NDMP host's user name
    char* proxyClientPassword = nullptr; ///< stored form, never decoded
    std::int32_t copyManagerCtrlId = 0;  ///< the pool's copy manager controller
    MMCostCategoryInfo costCategory;     ///< only its id is set

    /// Ids 0, no texts.
    MMDrivePoolFatInfo70() = default;
    /// Frees the texts still set (releaseTexts).
    ~MMDrivePoolFatInfo70() { releaseTexts(); }
    ///@{
    /// Not copyable: the entry owns its texts.
    MMDrivePoolFatInfo70(const MMDrivePoolFatInfo70&) = delete;
    MMDrivePoolFatInfo70& operator=(const MMDrivePoolFatInfo70&) = delete;
    ///@}

    /// Frees the six texts that are set and nulls them, wiping the password.
    void releaseTexts()
    {
        delete[] drivePoolName;
        drivePoolName = nullptr;
        delete[] proxyClientHost;
        proxyClientHost = nullptr;
        delete[] proxyClientLogin;
        proxyClientLogin = nullptr;
        zqWipeAndDelete(proxyClientPassword);
        costCategory.releaseTexts();
    }
};

/// Request of ZQMMDBDrivePool::getDrivePoolInfo.
struct MMGetDrivePoolInfoReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the pool to describe
};

/// The full description of one drive pool. drivePoolName, the four arrays and
/// the two auxiliary texts are owned (new[]) and released by
/// freeGetDrivePoolInfoResp, which also wipes the NDMP host's password.
struct MMGetDrivePoolInfoResp {
    MMSResponseHdr respHdr;                       ///< not written; the release frees its error text
    std::int32_t libraryId = 0;                   ///< library of the pool's master pool
    char* drivePoolName = nullptr;                ///< the pool's name
    std::int32_t numBadDrives = 0;                ///< master pool's drives minus numGoodDrives
    std::int32_t numGoodDrives = 0;               ///< drives of the master pool that are enabled and not broken
    std::int32_t numAvailableDrives = 0;          ///< numGoodDrives minus reserved drives; may be negative
    std::int32_t numRecordingFormats = 0;         ///< entries of recordingFormats
    MMSRecordFormats* recordingFormats = nullptr; ///< recording formats of the master pool's drive type
    std::int32_t numDrives = 0;                   ///< every drive of the master pool
    MMDriveInfo* drives = nullptr;                ///< id and name of each drive, in id order
    std::int32_t numFreeDrives = 0;               ///< enabled, not broken, not occupied
    MMDriveInfo* freeDrives = nullptr;            ///< the drives that are enabled, not broken and not occupied
    std::int32_t numMediaTypes = 0;               ///< entries of mediaTypes
    MMMediaTypes* mediaTypes = nullptr;           ///< media types of the master pool's drive type
    std::int32_t softState = 0;                   ///< the pool's soft state
    std::int32_t enabled = 0;                     ///< the pool's enabled flag
    /// the pool's own value, or the master pool's number of drives when that is -1
    std::int32_t maxSwitchForHost = 0;
    std::int32_t masterPoolId = 0;      ///< the pool's master pool
    char masterPoolName[64] = {};       ///< that master pool's name
    std::int32_t copyManagerCtrlId = 0; ///< the pool's copy manager controller
    MMNDMPHostInfoMsg ndmpHostInfo;     ///< NDMP pools only
    char* auxText1 = nullptr;           ///< not filled here; released when set
    char* auxText2 = nullptr;           ///< not filled here; released when set
};

/// Request of ZQMMDBDrivePool::getHostName.
struct MMGetDrivePoolHostReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the drive pool
};

/// Response of ZQMMDBDrivePool::getHostName.
struct MMGetDrivePoolHostResp {
    MMSResponseHdr respHdr;  ///< not written; the release frees its error text
    char hostName[511] = {}; ///< network host name of the pool's media agent
};

/// Request of ZQMMDBDrivePool::getMAClientName.
struct MMGetMAClientNameByDrivePoolReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the drive pool
};

/// Response of ZQMMDBDrivePool::getMAClientName.
struct MMGetMAClientNameByDrivePoolResp {
    MMSResponseHdr respHdr;    ///< not written; the release frees its error text
    char clientName[511] = {}; ///< client name of the pool's media agent
};

/// Request of ZQMMDBDrivePool::getNumDrives.
struct MMGetNumDrivesReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the drive pool
};

/// Response of ZQMMDBDrivePool::getNumDrives.
struct MMGetNumDrivesResp {
    MMSResponseHdr respHdr;     ///< not written; the release frees its error text
    std::int32_t numDrives = 0; ///< the number of drives
};

/// Request of ZQMMDBDrivePool::getNumBadDrives.
struct MMGetNumBadDrivesReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the drive pool
};

/// Response of ZQMMDBDrivePool::getNumBadDrives.
struct MMGetNumBadDrivesResp {
    MMSResponseHdr respHdr;        ///< not written; the release frees its error text
    std::int32_t numBadDrives = 0; ///< the number of bad drives
};

/// Request of ZQMMDBDrivePool::getDrivePoolType.
struct MMGetDrivePoolTypeReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the drive pool
};

/// Response of ZQMMDBDrivePool::getDrivePoolType.
struct MMGetDrivePoolTypeResp {
    MMSResponseHdr respHdr;         ///< not written; the release frees its error text
    std::int32_t drivePoolType = 0; ///< the pool's type; -1 when the pool cannot be read
};

// ---- drive pool lists ----

/// Size of the media agent client name in the list requests.
constexpr int MM_DRIVE_POOL_CLIENT_NAME_SIZE = 511;

/// One drive pool of the fat list. The entry owns its texts (new[], null
/// unless set); its destructor frees those still set, wiping the password.
struct MMDrivePoolFatInfo {
    std::int32_t drivePoolId = 0;        ///< id of the drive pool
    char* drivePoolName = nullptr;       ///< the pool's name
    char* maHostName = nullptr;          ///< network host name of the pool's media agent
    std::int32_t libraryId = 0;          ///< library of the pool's master pool
    std::int32_t drivePoolType = 0;      ///< the pool's type (MM_DRIVE_POOL_TYPE_*)
    std::int32_t masterDrivePoolId = 0;  ///< the pool's master pool
    char* proxyClientHost = nullptr;     ///< NDMP pools only
    char* proxyClientLogin = nullptr;    ///< NDMP pools only
    char* proxyClientPassword = nullptr; ///< NDMP pools only; stored form, never decoded
    std::int32_t copyManagerCtrlId = 0;  ///< the pool's copy manager controller
    MMCostCategoryInfo costCategory;     ///< not filled by the list

    /// Ids 0, no texts.
    MMDrivePoolFatInfo() = default;
    /// Frees the texts still set (releaseTexts).
    ~MMDrivePoolFatInfo() { releaseTexts(); }
    ///@{
    /// Not copyable: the entry owns its texts.
    MMDrivePoolFatInfo(const MMDrivePoolFatInfo&) = delete;
    MMDrivePoolFatInfo& operator=(const MMDrivePoolFatInfo&) = delete;
    ///@}

    /// Frees the texts that are set and nulls them, wiping the password.
    void releaseTexts()
    {
        delete[] drivePoolName;
        drivePoolName = nullptr;
        delete[] maHostName;
        maHostName = nullptr;
        delete[] proxyClientHost;
        proxyClientHost = nullptr;
        delete[] proxyClientLogin;
        proxyClientLogin = nullptr;
        zqWipeAndDelete(proxyClientPassword);
        costCategory.releaseTexts();
    }
};

/// Id and name of one drive pool.
struct MMDrivePoolInfo {
    std::int32_t drivePoolId = 0;  ///< id of the drive pool
    char drivePoolName[1024] = {}; ///< the pool's name
};

/// Request of ZQMMDBDrivePool::getDrivePoolFatList. A libraryId above 0
/// selects a library, a clientName that is not empty a media agent; neither
/// selects every drive pool.
struct MMGetDrivePoolList3Req {
    MMSRequestHdr reqHdr;       ///< not read
    std::int32_t libraryId = 0; ///< library selected when above 0
    /// client name of the media agent selected when not empty
    char clientName[MM_DRIVE_POOL_CLIENT_NAME_SIZE] = {};
};

/// Response of ZQMMDBDrivePool::getDrivePoolFatList. drivePoolList (new[])
/// belongs to the response until freeGetDrivePoolList3Resp.
struct MMGetDrivePoolList3Resp {
    /// Cleared by getDrivePoolFatList (an error text an earlier call left
    /// freed first); the release frees its error text.
    MMSResponseHdr respHdr;
    std::int32_t numDrivePools = 0;              ///< entries of drivePoolList
    MMDrivePoolFatInfo* drivePoolList = nullptr; ///< one entry per pool
};

/// Request of ZQMMDBDrivePool::getDrivePoolList: the selection of
/// MMGetDrivePoolList3Req.
struct MMGetDrivePoolList2Req {
    MMSRequestHdr reqHdr;       ///< not read
    std::int32_t libraryId = 0; ///< library selected when above 0
    /// client name of the media agent selected when not empty
    char clientName[MM_DRIVE_POOL_CLIENT_NAME_SIZE] = {};
};

/// Response of ZQMMDBDrivePool::getDrivePoolList. drivePoolList (new[])
/// belongs to the response until freeGetDrivePoolList2Resp.
struct MMGetDrivePoolList2Resp {
    MMSResponseHdr respHdr;                   ///< not written; the release frees its error text
    std::int32_t numDrivePools = 0;           ///< entries of drivePoolList
    MMDrivePoolInfo* drivePoolList = nullptr; ///< id and name of each pool
};

/// Buffer size that holds any network host name of a client record with its
/// terminator (getMANameForDrivePool).
constexpr int MM_MA_HOST_NAME_SIZE = 511;

// ---- drives of a drive pool ----

/// One drive of a drive pool or of a media agent.
struct MMDriveInfo2 {
    std::int32_t driveId = 0;   ///< id of the drive
    char driveName[1024] = {};  ///< the drive's name
    std::int32_t softState = 0; ///< the drive's soft state
    std::int32_t broken = 0;    ///< the drive's broken flag
    std::int32_t enabled = 0;   ///< the drive's enabled flag
    /// MM_DRIVE_INFO2_ATTR_* bits (0 in the list of a media agent's drives).
    std::int32_t attribute = 0;
    char aliasName[1024] = {}; ///< the drive's alias name (empty in the list of a media agent's drives)
};

/// @name Attribute bits of MMDriveInfo2
///@{
constexpr std::int32_t MM_DRIVE_INFO2_ATTR_CAPABLE_TYPE = 1;     ///< the drive's type has a capability number above 0
constexpr std::int32_t MM_DRIVE_INFO2_ATTR_EXTERNAL_LIBRARY = 2; ///< the pool's library has an external GUID
///@}

/// Request of ZQMMDBDrivePool::getDriveListFromPool.
struct MMGetDriveListFromPoolReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the drive pool
};

/// Response of ZQMMDBDrivePool::getDriveListFromPool. The array (new[])
/// belongs to the response until freeGetDriveListFromPoolResp.
struct MMGetDriveListFromPoolResp {
    MMSResponseHdr respHdr;            ///< not written; the release frees its error text
    std::int32_t numDrives = 0;        ///< entries of driveList
    MMDriveInfo2* driveList = nullptr; ///< one entry per drive controller
};

/// Request of ZQMMDBDrivePool::getDriveListUnderHost.
struct MMGetDriveListUnderHostReq {
    MMSRequestHdr reqHdr;         ///< not read
    std::int32_t drivePoolId = 0; ///< the drive pool whose media agent's drives are listed
};

/// Response of ZQMMDBDrivePool::getDriveListUnderHost. The array (new[])
/// belongs to the response until freeGetDriveListUnderHostResp.
struct MMGetDriveListUnderHostResp {
    MMSResponseHdr respHdr;            ///< not written; the release frees its error text
    std::int32_t numDrives = 0;        ///< entries of driveList
    MMDriveInfo2* driveList = nullptr; ///< one entry per drive
};

/// One drive pool of a master pool with its media agent's client id.
struct MMHostToDrivePoolMsg {
    std::int32_t drivePoolId = 0; ///< id of the drive pool
    std::int32_t clientId = 0;    ///< client id of the pool's media agent
};

/// Request of ZQMMDBDrivePool::getHostToDrivePoolListForMasterDrivePool.
struct MMGetHostToDrivePoolListReq {
    MMSRequestHdr reqHdr;          ///< not read
    std::int32_t masterPoolId = 0; ///< the master pool
};

/// Response of ZQMMDBDrivePool::getHostToDrivePoolListForMasterDrivePool.
/// The array (new[]) belongs to the response until
/// freeGetHostToDrivePoolListResp.
struct MMGetHostToDrivePoolListResp {
    MMSResponseHdr respHdr;                              ///< not written; the release frees its error text
    std::int32_t numDrivePools = 0;                      ///< entries of hostToDrivePoolList
    MMHostToDrivePoolMsg* hostToDrivePoolList = nullptr; ///< one entry per drive pool
};

/// Drive pools.
class ZQMMDBDrivePool : public ZQMMDBbase {
public:
    ZQMMDBDrivePool();
    ~ZQMMDBDrivePool() override;

    // ---- one pool ----

    /// The pool's row, read on tran (may be null). 0; -1 with the table's
    /// code and text.
    int getInfo(int drivePoolId, MMDrivePool_t& row, DBtran* tran);
    /// The full description of pool req.drivePoolId. 0; -1 for a pool id of
    /// 0 or below (103, nothing read), with the failing table's code and text, or with
    /// code 105 when an array could not be allocated. On failure the four
    /// arrays are released (null, count 0); the name and the numbers filled
    /// stay for freeGetDrivePoolInfoResp.
    int getDrivePoolInfo(MMGetDrivePoolInfoReq& req, MMGetDrivePoolInfoResp& resp);
    ///@{
    /// Network host name / client name of the pool's media agent. 0; -1 with
    /// code 923 / 398 for a pool id of 0 or below, or with the failing
    /// table's code and text.
    int getHostName(MMGetDrivePoolHostReq& req, MMGetDrivePoolHostResp& resp);
    int getMAClientName(MMGetMAClientNameByDrivePoolReq& req, MMGetMAClientNameByDrivePoolResp& resp);
    ///@}
    /// Network host name of the pool's media agent into hostName, a buffer of
    /// hostNameSize bytes (cut to fit and terminated; MM_MA_HOST_NAME_SIZE
    /// holds any name). 0; -1 with code 103 when no buffer is given; -1 with
    /// the failing table's code and text (hostName untouched).
    int getMANameForDrivePool(int drivePoolId, char* hostName, int hostNameSize);
    /// Drives of the pool: its master pool's number of drives, or for a disk
    /// pool the sum of MaxConcurrentWriters over its library's mount paths.
    /// 0; -1 with the failing table's code and text.
    int getNumDrives(MMGetNumDrivesReq& req, MMGetNumDrivesResp& resp);
    /// The master pool's number of drives minus the pool's good drives
    /// (enabled and not broken). 0; -1 with the failing table's code and
    /// text.
    int getNumBadDrives(MMGetNumBadDrivesReq& req, MMGetNumBadDrivesResp& resp);
    /// The pool's type (-1 when the pool cannot be read). 0; -1 with the pool
    /// table's code and text.
    int getDrivePoolType(MMGetDrivePoolTypeReq& req, MMGetDrivePoolTypeResp& resp);
    ///@{
    /// Rename / describe the pool on the caller's transaction (null: none).
    /// 0; -1 with the table's code and text (103 for a null name).
    int setDrivepoolName(int drivePoolId, const char* name, DBtran* tran);
    int setDescription(int drivePoolId, const char* description, DBtran* tran);
    ///@}

    ///@{
    /// Releases of the responses: the header's error text, and for the
    /// description its name, arrays and texts (nulled, counts 0) and the NDMP
    /// host's password wiped. Safe a second time.
    void freeGetDrivePoolInfoResp(MMGetDrivePoolInfoResp& resp);
    void freeGetDrivePoolHostResp(MMGetDrivePoolHostResp& resp);
    void freeGetMAClientNameByDrivePoolResp(MMGetMAClientNameByDrivePoolResp& resp);
    void freeGetNumDrivesResp(MMGetNumDrivesResp& resp);
    void freeGetNumBadDrivesResp(MMGetNumBadDrivesResp& resp);
    void freeGetDrivePoolTypeResp(MMGetDrivePoolTypeResp& resp);
    ///@}

    // ---- drive pool lists ----

    /// Drive pools that the media agents of the in-list text reach, into the
    /// configuration listing (pair numDrivePools/drivePoolList). The array
    /// holds as many entries as the first row announces; further rows are
    /// dropped. No row: 0 and the pair as it was. -1 with 259 (read error,
    /// with the database's diagnostic) or 105 (no memory) and the
    /// database-error flag; entries filled stay.
    int getDrivePoolFatList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    /// The drive pools of req's library, media agent, both or all, each with
    /// its master pool, library, media agent host name and, for NDMP pools,
    /// the NDMP host's proxy client, user name and password. The response is
    /// cleared first. 0; -1 with the failing table's code and text (105: no
    /// memory); the entries filled before a failure stay for the release.
    int getDrivePoolFatList(MMGetDrivePoolList3Req& req, MMGetDrivePoolList3Resp& resp);
    /// Ids and names of the same selection (no NDMP texts, no host names).
    /// 0; -1 with the failing table's code and text, or 105 (no memory). An
    /// empty selection and a failure leave the response as it was.
    int getDrivePoolList(MMGetDrivePoolList2Req& req, MMGetDrivePoolList2Resp& resp);
    /// Ids and names of the pools of media agent clientId in library
    /// libraryId (both above 0), of the media agent (only clientId above 0),
    /// or of library libraryId. count receives the number; list (new[],
    /// released with deleteDrivePoolListForER) is set only when it is above 0.
    /// 0; -1 with the pool table's code and text, or 105 (no memory), count
    /// then 0 and list untouched.
    int getDrivePoolList(int clientId, int libraryId, MMDrivePoolInfo*& list, int& count);
    /// Ids and names of the drive pools of library libraryId, read through the
    /// procedure. 0 (no pool: null list, count 0); -1 with 259, the
    /// database's diagnostic and the database-error flag on a read error, or
    /// 105; nothing handed out then.
    int getDrivePoolListForER(int libraryId, MMDrivePoolInfo*& list, int& count);
    /// Releases a list of either argument form and nulls the pointer.
    void deleteDrivePoolListForER(MMDrivePoolInfo*& list);
    /// Storage policy and copy pairs that use drive pool drivePoolId (none
    /// for an id of 0 or below). Pairs and their names come from malloc and
    /// are released with deletePair. 0; -1 with 259, the database's
    /// diagnostic and the database-error flag on a read error, or 105;
    /// nothing handed out then.
    int getStoragePolicyCopyPair(int drivePoolId, MMStoragePolicyPair*& pairs, int& count);
    /// Frees the pairs of getStoragePolicyCopyPair with their names (pairs null, count 0); safe on
    /// null.
    void deletePair(MMStoragePolicyPair*& pairs, int& count);

    ///@{
    /// Releases of the list responses: the header's error text, every text
    /// of the entries, and the array whenever it is set (nulled). The fat
    /// list's count becomes 0 when it had an array; the id list's count keeps
    /// its value. Safe a second time.
    void freeGetDrivePoolList3Resp(MMGetDrivePoolList3Resp& resp);
    void freeGetDrivePoolList2Resp(MMGetDrivePoolList2Resp& resp);
    ///@}

    // ---- drives of a drive pool ----

    /// One entry per drive controller of the pool (a drive reached by two
    /// controllers is listed twice): id, name, alias, states and attribute
    /// bits (the library bit from the library of the first drive's master
    /// pool; a drive type that is not there leaves its bit clear). 0 (no
    /// controller: count 0, no array); -1 with the failing table's code and
    /// text (a drive type read that failed included; 105: no memory); entries
    /// filled before a failure stay for the release.
    int getDriveListFromPool(MMGetDriveListFromPoolReq& req, MMGetDriveListFromPoolResp& resp);
    /// Every drive the pool's media agent has a controller for, those of its
    /// other pools too: id, name and states (no alias, attribute 0). 0 (none:
    /// count 0, no array); -1 with the failing table's code and text (105: no
    /// memory).
    int getDriveListUnderHost(MMGetDriveListUnderHostReq& req, MMGetDriveListUnderHostResp& resp);
    /// The drive pools of a master pool with their media agents' client ids.
    /// 0 (none: count 0, no array); -1 with the pool table's code and text
    /// (105: no memory).
    int getHostToDrivePoolListForMasterDrivePool(MMGetHostToDrivePoolListReq& req, MMGetHostToDrivePoolListResp& resp);
    ///@{
    /// Release the header's error text and the array whenever it is set
    /// (nulled, count 0); safe when called twice.
    void freeGetDriveListFromPoolResp(MMGetDriveListFromPoolResp& resp);
    void freeGetDriveListUnderHostResp(MMGetDriveListUnderHostResp& resp);
    void freeGetHostToDrivePoolListResp(MMGetHostToDrivePoolListResp& resp);
    ///@}

private:
    // ---- steps of getDrivePoolInfo ----
    /// Each gives 0, or -1 with the facade's error set and its line written.
    int readPoolRow(int poolId, MMDrivePool_t& pool);
    int countGoodDrives(int poolId, MMGetDrivePoolInfoResp& resp);
    int fillNdmpHost(const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp);
    int copyPoolFields(int poolId, const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp);
    int readMasterPool(int poolId, const MMDrivePool_t& pool, MMMasterPool_t& master, MMGetDrivePoolInfoResp& resp);
    int countAvailableDrives(const MMMasterPool_t& master, MMGetDrivePoolInfoResp& resp);
    int fillPoolDrives(int poolId, const MMDrivePool_t& pool, const MMMasterPool_t& master,
                       MMGetDrivePoolInfoResp& resp);
    int fillRecordingFormats(int poolId, const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp);
    int fillMediaTypes(int poolId, const MMDrivePool_t& pool, MMGetDrivePoolInfoResp& resp);
    /// A failed allocation: critical event, code 105 with its text, error line; -1.
    int poolInfoNoMemory(int poolId, const char* what);
    /// Releases the four lists of a failed description; -1.
    int poolInfoFailed(MMGetDrivePoolInfoResp& resp);

    // ---- steps of getDrivePoolFatList ----
    /// Each gives 0, or -1 with the facade's error set and its line written.
    struct FatListCall;
    /// Reads the one media agent's client row when a library and a media agent are given.
    int fatListRequestClient(FatListCall& c);
    /// Allocates the array of entries, one per pool.
    int fatListAllocate(FatListCall& c);
    /// Reads the master pools, media agents, NDMP hosts and proxies of all pools, one statement per kind.
    int fatListReadReferences(FatListCall& c);
    /// Fills entry i: master pool, name, media agent host name, NDMP part.
    int fatListEntry(FatListCall& c, int i);
    /// Fills the NDMP proxy host, user name and password of the pool in turn.
    int fatListNdmp(FatListCall& c, MMDrivePoolFatInfo& entry);
    /// A text of the pool in turn not allocated: critical event, code 105, error line; -1.
    int fatListNoMemory(FatListCall& c);
};

ZQMMDB_API_END
