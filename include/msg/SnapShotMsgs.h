/// \file
/// Release-8.0 snapshot messages of the snapshot facade (ZQMMDBSnapInfo):
/// flat records of a snapshot, its control host (storage array), its
/// snapshot engine and a snap reservation, and the request and response
/// envelopes of the operations on them.
///
/// Texts are zero-terminated arrays of fixed capacity. Requests belong to the
/// caller; each response is filled by its operation and released by the
/// facade's release operation for it (safe to call again). A snapshot record
/// owns its metadata text (new[]); a control host record's password is wiped
/// when the record goes. Records that own data cannot be copied by value: the
/// facade's copySnapShotInfo copies a snapshot record.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZqLargeArray.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// One control host (storage array).
struct REL80_MM_SMControlHostInfo {
    std::int32_t ControlHostId;
    std::int32_t SnapShotEngineId;
    char SnapVendorName[128];
    char SMArrayId[1024];
    char SMHostIP[1024];
    char SMHostName[1024];
    std::int32_t SMHostPortNumber;
    char SMHostUserName[1024];
    char SMHostPassword[2048]; ///< a secret: wiped when the record goes
    std::int32_t SMHostFlags;
    std::int32_t SMHostStatus;
    char DeviceGroupName[1024];
    std::int32_t SMHostOption;
    std::int32_t reserveField1;
    std::int32_t reserveField2;
    char reserveFieldStr[1024];

    REL80_MM_SMControlHostInfo();
    ~REL80_MM_SMControlHostInfo();
    REL80_MM_SMControlHostInfo(const REL80_MM_SMControlHostInfo&) = delete;
    REL80_MM_SMControlHostInfo& operator=(const REL80_MM_SMControlHostInfo&) = delete;
    /// Zeroes every member (the password wiped).
    void clear();
};

/// One snapshot engine.
struct REL80_MM_SMSnapShotEngineInfo {
    std::int32_t SnapShotEngineId;
    char SnapVendorName[128];
    char SnapEngineName[128];
    char SnapEngineDLL[128];
    char Version[128];
    std::int32_t Capabilities;
    std::int32_t SnapShotEngineFlags;
    std::int32_t MountCacheExpiryInterval;
    std::int32_t MountStatusUpdateExpiryInterval;
    std::int32_t reserveField1;
    std::int32_t reserveField2;
    char reserveFieldStr[1024];
};

/// One snapshot of the older snapshot table (SMSnapShot).
struct MM_SMSnapShotInfo {
    std::int32_t snapShotId;
    char snapShotName[1024];
    std::int32_t snapShotEngine; ///< snapshot engine id
    std::int32_t srcClientId;
    char srcMountPath[1024];
    char srcDevice[1024];
    std::int32_t snapShotType;
    std::int32_t snapShotStatus;
    char tgtMountPath[1024];
    char tgtDevice[1024];
    std::int32_t controlHostId;
    char mountHostName[1024];
    std::int32_t mountHostId;
    std::int32_t mountStatus;
    std::int32_t copyId; ///< the lookup by copy precedence reads the precedence here
    char snapShotGUID[1024];
    std::int32_t jobId;
    std::int32_t snapShotFlags; ///< 0x100: no longer valid
    std::int32_t archFileId;
    std::int32_t kelVaneId; ///< deployment domain
    std::int32_t appTypeId;
    std::int32_t carriedField1; ///< carried between records only
    char carriedFieldStr[40];   ///< carried between records only
    std::int32_t carriedField2; ///< carried between records only
    char snapShotLabel[40];
    std::int32_t reserveField1;
    std::int32_t reserveField2;
    std::int32_t isValid; ///< set by the read by job (1 valid)
    std::int32_t reserveField3;
    std::int32_t reserveField4;
    std::int32_t reserveField5;
    char reserveFieldStr1[1024];
    char* metaData; ///< owned (new[]), null when absent
    char reserveFieldStr2[1024];
    REL80_MM_SMControlHostInfo controlHost;           ///< filled by fillSnapShotInfoXDR
    REL80_MM_SMSnapShotEngineInfo snapShotEngineInfo; ///< filled by fillSnapShotInfoXDR

    /// Lists of snapshots are long and each entry some 14 KB.
    ZQ_LARGE_ARRAY_ALLOCATION

    MM_SMSnapShotInfo();
    /// Releases the metadata text.
    ~MM_SMSnapShotInfo();
    MM_SMSnapShotInfo(const MM_SMSnapShotInfo&) = delete;
    MM_SMSnapShotInfo& operator=(const MM_SMSnapShotInfo&) = delete;
    /// Zeroes every member (the metadata text released, the control host's
    /// password wiped).
    void clear();
};

/// One snap reservation.
struct MM_SMSnapReservationInfo {
    std::int32_t reservationId;
    struct {
        std::int32_t snapShotId;
        std::int32_t jobId;
        std::int32_t reserved[3];
    } key;
    std::int32_t reserveField1;
    std::int32_t reserveField2;

    MM_SMSnapReservationInfo() : reservationId(0), key {}, reserveField1(0), reserveField2(0) { }
};

/// Entry of the reserve-for-mount response (filled by no operation here).
struct MM_SMSnapShotAndResourceIdInfo {
    std::int32_t snapShotId;
    std::int32_t resourceId;

    MM_SMSnapShotAndResourceIdInfo() : snapShotId(0), resourceId(0) { }
};

struct MM_SMCreateSnapShotReq {
    MMSRequestHdr hdr;
    std::int32_t flags = 0;
    std::int32_t numSnapShots = 0;
    MM_SMSnapShotInfo* snapShots = nullptr; ///< the caller's
};

/// Responses with a list of snapshots (create, by job, list).
struct MM_SMCreateSnapShotResp {
    MMSResponseHdr hdr;
    std::int32_t numSnapShots = 0;
    MM_SMSnapShotInfo* snapShots = nullptr; ///< new[], released by the facade
    std::int32_t flags = 0;
};

struct MM_SMGetSnapShotsForJobReq {
    MMSRequestHdr hdr;
    std::int32_t jobId = 0;
    std::int32_t copyId = 0;
    std::int32_t allSnapShots = 0; ///< not 0: also snapshots that are not valid
};

struct MM_SMGetSnapShotsForJobResp : MM_SMCreateSnapShotResp { };

struct MM_SMGetSnapShotInfoReq {
    MMSRequestHdr hdr;
    MM_SMSnapShotInfo snapShot;
    std::int32_t validFlags = 0;
};

struct MM_SMGetSnapShotInfoResp {
    MMSResponseHdr hdr;
    MM_SMSnapShotInfo snapShot;
    std::int32_t flags = 0;
};

struct REL80_MM_SMGetControlHostInfoReq {
    MMSRequestHdr hdr;
    REL80_MM_SMControlHostInfo controlHost;
    std::int32_t validFlags = 0;
};

struct REL80_MM_SMGetControlHostInfoResp {
    MMSResponseHdr hdr;
    REL80_MM_SMControlHostInfo controlHost;
    std::int32_t flags = 0;
};

struct MM_SMGetSnapShotsListReq {
    MMSRequestHdr hdr;
    MM_SMSnapShotInfo snapShot;
    std::int32_t validFlags = 0;
    std::int32_t includeDeleted = 0;
};

struct MM_SMGetSnapShotsListResp : MM_SMCreateSnapShotResp { };

struct MM_SMGetSnapReservationsReq {
    MMSRequestHdr hdr;
    MM_SMSnapReservationInfo reservation; ///< snapshot id and job id
    std::int32_t validFlags = 0;
};

struct MM_SMGetSnapReservationsResp {
    MMSResponseHdr hdr;
    std::int32_t numReservations = 0;
    MM_SMSnapReservationInfo* reservations = nullptr; ///< new[], released by the facade
    std::int32_t flags = 0;
};

struct MM_SMReserveForMountSnapResp {
    MMSResponseHdr hdr;
    std::int32_t numEntries = 0;
    MM_SMSnapShotAndResourceIdInfo* entries = nullptr;
};

ZQMMDB_API_END
