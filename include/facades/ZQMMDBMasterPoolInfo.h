/// \file
/// Master drive pools: the description of one pool, the pools of a library or
/// of all libraries, the master pools of the configuration listing, and
/// renaming and describing a pool.
///
/// A master drive pool is the set of drives of one library; drives and drive
/// pools name the master pool they belong to.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

class DBtran;                      // db/DBtable.h
struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

/// One master drive pool.
struct MMMasterDrivePoolInfo {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t masterPoolId = 0;     ///< id of the master pool
    std::int32_t libraryId = 0;        ///< the pool's library
    char masterPoolName[64] = {};      ///< at most 63 characters, always terminated
    std::int32_t totalDrives = 0;      ///< the pool's number of drives
    std::int32_t badDrives = 0;        ///< totalDrives minus the good drives; 0 in the lists
    std::int32_t reservedDrives = 0;   ///< drives of the pool reserved now
    std::int32_t maxSwitchForHost = 0; ///< totalDrives where the pool stores -1 (not in the listing)
    std::int32_t softState = 0;        ///< the pool's soft state
    std::int32_t enabled = 0;          ///< the pool's enabled flag
};

/// Request of ZQMMDBMasterPoolInfo::getMasterPoolInfo.
struct MMGetMasterDrivePoolInfoReq {
    MMSRequestHdr reqHdr;          ///< not read
    std::int32_t masterPoolId = 0; ///< the master pool to describe
};

/// Response of ZQMMDBMasterPoolInfo::getMasterPoolInfo.
struct MMGetMasterDrivePoolInfoResp {
    MMSResponseHdr respHdr;               ///< not written; the release frees its error text
    MMMasterDrivePoolInfo masterPoolInfo; ///< the master pool
};

/// Request of ZQMMDBMasterPoolInfo::getMasterPoolList.
struct MMGetMasterDrivePoolListReq {
    MMSRequestHdr reqHdr;       ///< not read
    std::int32_t libraryId = 0; ///< -1: the pools of every library
};

/// Response of ZQMMDBMasterPoolInfo::getMasterPoolList. masterPools (new[])
/// belongs to the response until
/// freeGetMasterDrivePoolListResp. totalMasterPools is set to the count when
/// the list is not empty and left as it was otherwise.
struct MMGetMasterDrivePoolListResp {
    MMSResponseHdr respHdr;                       ///< not written; the release frees its error text
    std::uint32_t numMasterPools = 0;             ///< entries of masterPools
    MMMasterDrivePoolInfo* masterPools = nullptr; ///< one entry per master pool, by id
    std::int32_t totalMasterPools = 0;            ///< the number of master pools read
};

/// Master drive pools.
class ZQMMDBMasterPoolInfo : public ZQMMDBbase {
public:
    ZQMMDBMasterPoolInfo();
    ~ZQMMDBMasterPoolInfo() override;

    /// The pool req.masterPoolId with its bad and reserved drives. 0; -1 with
    /// the failing table's code and text (the response's header untouched).
    int getMasterPoolInfo(MMGetMasterDrivePoolInfoReq& req, MMGetMasterDrivePoolInfoResp& resp);
    /// The pools of library req.libraryId (-1: of every library), by id, each
    /// with its reserved drives. 0 (an empty list: null array, count 0);
    /// -1 with the failing table's code and text, or 105 when the array
    /// could not be allocated. Entries filled before a failure stay in the
    /// response for its release.
    int getMasterPoolList(MMGetMasterDrivePoolListReq& req, MMGetMasterDrivePoolListResp& resp);

    /// Master pools that the media agents of the in-list text reach, into the
    /// configuration listing (pair numMasterPools/masterPoolList). The array
    /// holds as many entries as the first row announces; further rows are
    /// dropped. No row: 0 and the pair as it was. -1 with 259 (read error,
    /// with the database's diagnostic) or 105 (no memory) and the
    /// database-error flag.
    int getMasterPoolList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);

    ///@{
    /// Releases of the responses: the header's error text; for the list also
    /// the array whenever it is set (nulled; numMasterPools keeps its value).
    /// Safe twice.
    void freeGetMasterDrivePoolInfoResp(MMGetMasterDrivePoolInfoResp& resp);
    void freeGetMasterDrivePoolListResp(MMGetMasterDrivePoolListResp& resp);
    ///@}

    ///@{
    /// Rename / describe the pool, on tran (may be null). 0; -1 with the
    /// table's code and text (103 for a null text or a name longer than 256
    /// bytes).
    int setMasterpoolName(int masterPoolId, const char* name, DBtran* tran);
    int setDescription(int masterPoolId, const char* description, DBtran* tran);
    ///@}
};

ZQMMDB_API_END
