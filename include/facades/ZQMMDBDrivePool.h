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

class DBtran;
struct MMDrivePool_t;
struct MMMasterPool_t;
struct MMGetInfoForLDConfig70Resp;

constexpr std::int32_t MM_DRIVE_POOL_TYPE_DISK = 10001;

/// Cost category of a drive pool entry; its two texts are owned (new[], null
/// unless set).
struct MMCostCategoryInfo {
    std::int32_t costCategoryId = 0;
    char* categoryText1 = nullptr;
    char* categoryText2 = nullptr;
    std::int32_t categoryValue1 = 0;
    std::int32_t categoryValue2 = 0;

    MMCostCategoryInfo() = default;
    ~MMCostCategoryInfo() { releaseTexts(); }
    MMCostCategoryInfo(const MMCostCategoryInfo&) = delete;
    MMCostCategoryInfo& operator=(const MMCostCategoryInfo&) = delete;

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
    std::int32_t drivePoolId = 0;
    std::int32_t maClientId = 0;
    char* drivePoolName = nullptr;
    std::int32_t libraryId = 0;
    std::int32_t drivePoolType = 0;
    std::int32_t masterDrivePoolId = 0;
    char* proxyClientHost = nullptr;
    char* proxyClientLogin = nullptr;
    char* proxyClientPassword = nullptr; ///< stored form, never decoded
    std::int32_t copyManagerCtrlId = 0;
    MMCostCategoryInfo costCategory;

    MMDrivePoolFatInfo70() = default;
    ~MMDrivePoolFatInfo70() { releaseTexts(); }
    MMDrivePoolFatInfo70(const MMDrivePoolFatInfo70&) = delete;
    MMDrivePoolFatInfo70& operator=(const MMDrivePoolFatInfo70&) = delete;

    /// Frees the six texts that are set and nulls them.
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

struct MMGetDrivePoolInfoReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

/// The full description of one drive pool. drivePoolName, the four arrays and
/// the two auxiliary texts are owned (new[]) and released by
/// freeGetDrivePoolInfoResp, which also wipes the NDMP host's password.
struct MMGetDrivePoolInfoResp {
    MMSResponseHdr respHdr;
    std::int32_t libraryId = 0;
    char* drivePoolName = nullptr;
    std::int32_t numBadDrives = 0; ///< master pool's drives minus numGoodDrives
    std::int32_t numGoodDrives = 0;
    std::int32_t numAvailableDrives = 0; ///< numGoodDrives minus reserved drives; may be negative
    std::int32_t numRecordingFormats = 0;
    MMSRecordFormats* recordingFormats = nullptr;
    std::int32_t numDrives = 0; ///< every drive of the master pool
    MMDriveInfo* drives = nullptr;
    std::int32_t numFreeDrives = 0; ///< enabled, not broken, not occupied
    MMDriveInfo* freeDrives = nullptr;
    std::int32_t numMediaTypes = 0;
    MMMediaTypes* mediaTypes = nullptr;
    std::int32_t softState = 0;
    std::int32_t enabled = 0;
    std::int32_t maxSwitchForHost = 0;
    std::int32_t masterPoolId = 0;
    char masterPoolName[64] = {};
    std::int32_t copyManagerCtrlId = 0;
    MMNDMPHostInfoMsg ndmpHostInfo; ///< NDMP pools only
    char* auxText1 = nullptr;       ///< not filled here; released when set
    char* auxText2 = nullptr;
};

struct MMGetDrivePoolHostReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

struct MMGetDrivePoolHostResp {
    MMSResponseHdr respHdr;
    char hostName[511] = {}; ///< network host name of the pool's media agent
};

struct MMGetMAClientNameByDrivePoolReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

struct MMGetMAClientNameByDrivePoolResp {
    MMSResponseHdr respHdr;
    char clientName[511] = {}; ///< client name of the pool's media agent
};

struct MMGetNumDrivesReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

struct MMGetNumDrivesResp {
    MMSResponseHdr respHdr;
    std::int32_t numDrives = 0;
};

struct MMGetNumBadDrivesReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

struct MMGetNumBadDrivesResp {
    MMSResponseHdr respHdr;
    std::int32_t numBadDrives = 0;
};

struct MMGetDrivePoolTypeReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

struct MMGetDrivePoolTypeResp {
    MMSResponseHdr respHdr;
    std::int32_t drivePoolType = 0;
};

// ---- drive pool lists ----

/// Size of the media agent client name in the list requests.
constexpr int MM_DRIVE_POOL_CLIENT_NAME_SIZE = 511;

/// One drive pool of the fat list. The entry owns its texts (new[], null
/// unless set); its destructor frees those still set, wiping the password.
struct MMDrivePoolFatInfo {
    std::int32_t drivePoolId = 0;
    char* drivePoolName = nullptr;
    char* maHostName = nullptr; ///< network host name of the pool's media agent
    std::int32_t libraryId = 0; ///< library of the pool's master pool
    std::int32_t drivePoolType = 0;
    std::int32_t masterDrivePoolId = 0;
    char* proxyClientHost = nullptr;     ///< NDMP pools only
    char* proxyClientLogin = nullptr;    ///< NDMP pools only
    char* proxyClientPassword = nullptr; ///< NDMP pools only; stored form, never decoded
    std::int32_t copyManagerCtrlId = 0;
    MMCostCategoryInfo costCategory; ///< not filled by the list

    MMDrivePoolFatInfo() = default;
    ~MMDrivePoolFatInfo() { releaseTexts(); }
    MMDrivePoolFatInfo(const MMDrivePoolFatInfo&) = delete;
    MMDrivePoolFatInfo& operator=(const MMDrivePoolFatInfo&) = delete;

    /// Frees the texts that are set and nulls them.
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
    std::int32_t drivePoolId = 0;
    char drivePoolName[1024] = {};
};

/// A libraryId above 0 selects a library, a clientName that is not empty a
/// media agent; neither selects every drive pool.
struct MMGetDrivePoolList3Req {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
    char clientName[MM_DRIVE_POOL_CLIENT_NAME_SIZE] = {};
};

/// drivePoolList (new[]) belongs to the response until freeGetDrivePoolList3Resp.
struct MMGetDrivePoolList3Resp {
    MMSResponseHdr respHdr;
    std::int32_t numDrivePools = 0;
    MMDrivePoolFatInfo* drivePoolList = nullptr;
};

struct MMGetDrivePoolList2Req {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = 0;
    char clientName[MM_DRIVE_POOL_CLIENT_NAME_SIZE] = {};
};

/// drivePoolList (new[]) belongs to the response until freeGetDrivePoolList2Resp.
struct MMGetDrivePoolList2Resp {
    MMSResponseHdr respHdr;
    std::int32_t numDrivePools = 0;
    MMDrivePoolInfo* drivePoolList = nullptr;
};

/// Buffer size that holds any network host name of a client record with its
/// terminator (getMANameForDrivePool).
constexpr int MM_MA_HOST_NAME_SIZE = 511;

// ---- drives of a drive pool ----

/// One drive of a drive pool or of a media agent.
struct MMDriveInfo2 {
    std::int32_t driveId = 0;
    char driveName[1024] = {};
    std::int32_t softState = 0;
    std::int32_t broken = 0;
    std::int32_t enabled = 0;
    /// MM_DRIVE_INFO2_ATTR_* bits.
    std::int32_t attribute = 0;
    char aliasName[1024] = {};
};

///@{
/// attribute bits of MMDriveInfo2: the drive's type has a capability number
/// above 0; the pool's library has an external GUID.
constexpr std::int32_t MM_DRIVE_INFO2_ATTR_CAPABLE_TYPE = 1;
constexpr std::int32_t MM_DRIVE_INFO2_ATTR_EXTERNAL_LIBRARY = 2;
///@}

struct MMGetDriveListFromPoolReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

/// The array belongs to the response until freeGetDriveListFromPoolResp.
struct MMGetDriveListFromPoolResp {
    MMSResponseHdr respHdr;
    std::int32_t numDrives = 0;
    MMDriveInfo2* driveList = nullptr;
};

struct MMGetDriveListUnderHostReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

/// The array belongs to the response until freeGetDriveListUnderHostResp.
struct MMGetDriveListUnderHostResp {
    MMSResponseHdr respHdr;
    std::int32_t numDrives = 0;
    MMDriveInfo2* driveList = nullptr;
};

/// One drive pool of a master pool with its media agent's client id.
struct MMHostToDrivePoolMsg {
    std::int32_t drivePoolId = 0;
    std::int32_t clientId = 0;
};

struct MMGetHostToDrivePoolListReq {
    MMSRequestHdr reqHdr;
    std::int32_t masterPoolId = 0;
};

/// The array belongs to the response until freeGetHostToDrivePoolListResp.
struct MMGetHostToDrivePoolListResp {
    MMSResponseHdr respHdr;
    std::int32_t numDrivePools = 0;
    MMHostToDrivePoolMsg* hostToDrivePoolList = nullptr;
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
    /// 0 or below (no code), with the failing table's code and text, or with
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
    int getNumDrives(MMGetNumDrivesReq& req, MMGetNumDrivesResp& resp);
    /// The master pool's number of drives minus the pool's good drives.
    int getNumBadDrives(MMGetNumBadDrivesReq& req, MMGetNumBadDrivesResp& resp);
    /// The pool's type (-1 when the pool cannot be read); the table call's
    /// result, unchanged.
    int getDrivePoolType(MMGetDrivePoolTypeReq& req, MMGetDrivePoolTypeResp& resp);
    ///@{
    /// Rename / describe the pool. 0; -1 with the table's code and text.
    int setDrivepoolName(int drivePoolId, const char* name, DBtran* tran);
    int setDescription(int drivePoolId, const char* description, DBtran* tran);
    ///@}

    ///@{
    /// Releases of the responses: the header's error text, and for the
    /// description its name, arrays and texts (nulled, counts 0).
    void freeGetDrivePoolInfoResp(MMGetDrivePoolInfoResp& resp);
    void freeGetDrivePoolHostResp(MMGetDrivePoolHostResp& resp);
    void freeGetMAClientNameByDrivePoolResp(MMGetMAClientNameByDrivePoolResp& resp);
    void freeGetNumDrivesResp(MMGetNumDrivesResp& resp);
    void freeGetNumBadDrivesResp(MMGetNumBadDrivesResp& resp);
    void freeGetDrivePoolTypeResp(MMGetDrivePoolTypeResp& resp);
    ///@}

    // ---- drive pool lists (src/facades/drives/ZQMMDBDrivePoolLists.cpp) ----

    /// Drive pools that the media agents of the in-list text reach, into the
    /// configuration listing (pair numDrivePools/drivePoolList). The array
    /// holds as many entries as the first row announces; further rows are
    /// dropped. No row: 0 and the pair as it was. -1 with 259 (read error) or
    /// 105 (no memory) and the database-error flag; entries filled stay.
    int getDrivePoolFatList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    /// The drive pools of req's library, media agent, both or all, each with
    /// its master pool, library, media agent host name and, for NDMP pools,
    /// the NDMP host's proxy client, user name and password. The response is
    /// cleared first. 0; -1 with the failing table's code and text (105: no
    /// memory); the entries filled before a failure stay for the release.
    int getDrivePoolFatList(MMGetDrivePoolList3Req& req, MMGetDrivePoolList3Resp& resp);
    /// Ids and names of the same selection. An empty selection leaves the
    /// response as it was.
    int getDrivePoolList(MMGetDrivePoolList2Req& req, MMGetDrivePoolList2Resp& resp);
    /// Ids and names of the pools of media agent clientId in library
    /// libraryId (both above 0), of the media agent (only clientId above 0),
    /// or of library libraryId. count receives the number; list (new[],
    /// released with deleteDrivePoolListForER) is set only when it is above 0.
    int getDrivePoolList(int clientId, int libraryId, MMDrivePoolInfo*& list, int& count);
    /// Ids and names of the drive pools of library libraryId, read through the
    /// procedure. 0 (no pool: null list, count 0); -1 with 259 and the
    /// database-error flag on a read error, or 105; nothing handed out then.
    int getDrivePoolListForER(int libraryId, MMDrivePoolInfo*& list, int& count);
    /// Releases a list of either argument form and nulls the pointer.
    void deleteDrivePoolListForER(MMDrivePoolInfo*& list);
    /// Storage policy and copy pairs that use drive pool drivePoolId (none
    /// for an id of 0 or below). Pairs and their names come from malloc and
    /// are released with deletePair. 0; -1 with 259 and the database-error
    /// flag on a read error, or 105; nothing handed out then.
    int getStoragePolicyCopyPair(int drivePoolId, MMStoragePolicyPair*& pairs, int& count);
    /// Frees the pairs of getStoragePolicyCopyPair with their names (pairs null, count 0); safe on
    /// null.
    void deletePair(MMStoragePolicyPair*& pairs, int& count);

    ///@{
    /// Releases of the list responses: the header's error text, every text
    /// of the entries, and the array whenever it is set (nulled). The fat
    /// list's count becomes 0; the id list's count keeps its value.
    void freeGetDrivePoolList3Resp(MMGetDrivePoolList3Resp& resp);
    void freeGetDrivePoolList2Resp(MMGetDrivePoolList2Resp& resp);
    ///@}

    // ---- drives of a drive pool (ZQMMDBDrivePoolDrives.cpp) ----

    /// One entry per drive controller of the pool (a drive reached by two
    /// controllers is listed twice). 0 (no controller: count 0, no array);
    /// -1 with the failing table's code and text (105: no memory); entries
    /// filled before a failure stay for the release.
    int getDriveListFromPool(MMGetDriveListFromPoolReq& req, MMGetDriveListFromPoolResp& resp);
    /// Every drive of the pool's media agent, those of its other pools too.
    int getDriveListUnderHost(MMGetDriveListUnderHostReq& req, MMGetDriveListUnderHostResp& resp);
    /// The drive pools of a master pool with their media agents' client ids.
    int getHostToDrivePoolListForMasterDrivePool(MMGetHostToDrivePoolListReq& req, MMGetHostToDrivePoolListResp& resp);
    ///@{
    /// Release the header's error text and the array whenever it is set
    /// (nulled, count 0); safe when called twice.
    void freeGetDriveListFromPoolResp(MMGetDriveListFromPoolResp& resp);
    void freeGetDriveListUnderHostResp(MMGetDriveListUnderHostResp& resp);
    void freeGetHostToDrivePoolListResp(MMGetHostToDrivePoolListResp& resp);
    ///@}

private:
    // ---- steps of getDrivePoolInfo (ZQMMDBDrivePool.cpp) ----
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

    // ---- steps of getDrivePoolFatList (ZQMMDBDrivePoolLists.cpp) ----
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
