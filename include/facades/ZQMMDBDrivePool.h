// Drive pools: the full description of one pool, its media agent's names,
// its drive counts and type, renaming and describing it.
//
// A drive pool is the set of drives of one master pool (a library's drive
// group) that one media agent uses. A pool of type MM_DRIVE_POOL_TYPE_NDMP
// reaches its drives through an NDMP host; a pool of type
// MM_DRIVE_POOL_TYPE_DISK is a disk pool whose drives are the writers of its
// library's mount paths.
//
// The pool list of the configuration listing is a placeholder until the
// drive pool lists are built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "facades/ZQMMDBDriveInfo.h"
#include "facades/ZQMMDBNdmpHostInfo.h"
#include "sys/ZqString.h"

#include <cstdint>

class DBtran;
struct MMDrivePool_t;
struct MMGetInfoForLDConfig70Resp;

constexpr std::int32_t MM_DRIVE_POOL_TYPE_DISK = 10001;

// Cost category of a drive pool entry; its two texts are owned (new[], null
// unless set).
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

    // Frees the texts that are set and nulls them.
    void releaseTexts()
    {
        delete[] categoryText1;
        categoryText1 = nullptr;
        delete[] categoryText2;
        categoryText2 = nullptr;
    }
};

// One drive pool of the configuration listing. The entry owns six texts
// (new[], null unless set): the name, the three proxy texts and the two texts
// of its cost category; the release operation of the response frees them,
// and so does the entry's destructor for those still set.
struct MMDrivePoolFatInfo70 {
    std::int32_t drivePoolId = 0;
    std::int32_t maClientId = 0;
    char* drivePoolName = nullptr;
    std::int32_t libraryId = 0;
    std::int32_t drivePoolType = 0;
    std::int32_t masterDrivePoolId = 0;
    char* proxyClientHost = nullptr;
    char* proxyClientLogin = nullptr;
    char* proxyClientPassword = nullptr; // stored form, never decoded
    std::int32_t copyManagerCtrlId = 0;
    MMCostCategoryInfo costCategory;

    MMDrivePoolFatInfo70() = default;
    ~MMDrivePoolFatInfo70() { releaseTexts(); }
    MMDrivePoolFatInfo70(const MMDrivePoolFatInfo70&) = delete;
    MMDrivePoolFatInfo70& operator=(const MMDrivePoolFatInfo70&) = delete;

    // Frees the six texts that are set and nulls them.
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

// The full description of one drive pool. drivePoolName, the four arrays and
// the two auxiliary texts are owned (new[]) and released by
// freeGetDrivePoolInfoResp, which also wipes the NDMP host's password.
struct MMGetDrivePoolInfoResp {
    MMSResponseHdr respHdr;
    std::int32_t libraryId = 0;
    char* drivePoolName = nullptr;
    std::int32_t numBadDrives = 0;       // master pool's drives minus numGoodDrives
    std::int32_t numGoodDrives = 0;
    std::int32_t numAvailableDrives = 0; // numGoodDrives minus reserved drives; may be negative
    std::int32_t numRecordingFormats = 0;
    MMSRecordFormats* recordingFormats = nullptr;
    std::int32_t numDrives = 0;          // every drive of the master pool
    MMDriveInfo* drives = nullptr;
    std::int32_t numFreeDrives = 0;      // enabled, not broken, not occupied
    MMDriveInfo* freeDrives = nullptr;
    std::int32_t numMediaTypes = 0;
    MMMediaTypes* mediaTypes = nullptr;
    std::int32_t softState = 0;
    std::int32_t enabled = 0;
    std::int32_t maxSwitchForHost = 0;
    std::int32_t masterPoolId = 0;
    char masterPoolName[64] = {};
    std::int32_t copyManagerCtrlId = 0;
    MMNDMPHostInfoMsg ndmpHostInfo;      // NDMP pools only
    char* auxText1 = nullptr;            // not filled here; released when set
    char* auxText2 = nullptr;
};

struct MMGetDrivePoolHostReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

struct MMGetDrivePoolHostResp {
    MMSResponseHdr respHdr;
    char hostName[511] = {}; // network host name of the pool's media agent
};

struct MMGetMAClientNameByDrivePoolReq {
    MMSRequestHdr reqHdr;
    std::int32_t drivePoolId = 0;
};

struct MMGetMAClientNameByDrivePoolResp {
    MMSResponseHdr respHdr;
    char clientName[511] = {}; // client name of the pool's media agent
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

// Buffer size that holds any network host name of a client record with its
// terminator (getMANameForDrivePool).
constexpr int MM_MA_HOST_NAME_SIZE = 511;

class ZQMMDBDrivePool : public ZQMMDBbase {
public:
    ZQMMDBDrivePool();
    ~ZQMMDBDrivePool() override;

    // ---- one pool ----

    // The pool's row, read on tran (may be null). 0; -1 with the table's
    // code and text.
    int getInfo(int drivePoolId, MMDrivePool_t& row, DBtran* tran);
    // The full description of pool req.drivePoolId. 0; -1 for a pool id of
    // 0 or below (no code), with the failing table's code and text, or with
    // code 105 when an array could not be allocated. On failure the four
    // arrays are released (null, count 0); the name and the numbers filled
    // stay for freeGetDrivePoolInfoResp.
    int getDrivePoolInfo(MMGetDrivePoolInfoReq& req, MMGetDrivePoolInfoResp& resp);
    // Network host name / client name of the pool's media agent. 0; -1 with
    // code 923 / 398 for a pool id of 0 or below, or with the failing
    // table's code and text.
    int getHostName(MMGetDrivePoolHostReq& req, MMGetDrivePoolHostResp& resp);
    int getMAClientName(MMGetMAClientNameByDrivePoolReq& req, MMGetMAClientNameByDrivePoolResp& resp);
    // Network host name of the pool's media agent into hostName, a buffer of
    // hostNameSize bytes (cut to fit and terminated; MM_MA_HOST_NAME_SIZE
    // holds any name). 0; -1 with code 103 when no buffer is given; -1 with
    // the failing table's code and text (hostName untouched).
    int getMANameForDrivePool(int drivePoolId, char* hostName, int hostNameSize);
    // Drives of the pool: its master pool's number of drives, or for a disk
    // pool the sum of MaxConcurrentWriters over its library's mount paths.
    int getNumDrives(MMGetNumDrivesReq& req, MMGetNumDrivesResp& resp);
    // The master pool's number of drives minus the pool's good drives.
    int getNumBadDrives(MMGetNumBadDrivesReq& req, MMGetNumBadDrivesResp& resp);
    // The pool's type (-1 when the pool cannot be read); the table call's
    // result, unchanged.
    int getDrivePoolType(MMGetDrivePoolTypeReq& req, MMGetDrivePoolTypeResp& resp);
    // Rename / describe the pool. 0; -1 with the table's code and text.
    int setDrivepoolName(int drivePoolId, const char* name, DBtran* tran);
    int setDescription(int drivePoolId, const char* description, DBtran* tran);

    // Releases of the responses: the header's error text, and for the
    // description its name, arrays and texts (nulled, counts 0).
    void freeGetDrivePoolInfoResp(MMGetDrivePoolInfoResp& resp);
    void freeGetDrivePoolHostResp(MMGetDrivePoolHostResp& resp);
    void freeGetMAClientNameByDrivePoolResp(MMGetMAClientNameByDrivePoolResp& resp);
    void freeGetNumDrivesResp(MMGetNumDrivesResp& resp);
    void freeGetNumBadDrivesResp(MMGetNumBadDrivesResp& resp);
    void freeGetDrivePoolTypeResp(MMGetDrivePoolTypeResp& resp);

    // ---- configuration listing ----

    // Drive pools that the media agents of the in-list text reach, into the
    // configuration listing (pair numDrivePools/drivePoolList).
    int getDrivePoolFatList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
};
