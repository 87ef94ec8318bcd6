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

/// One control host (storage array): the row of SMControlHost.
struct REL80_MM_SMControlHostInfo {
    std::int32_t ControlHostId;    ///< the control host
    std::int32_t SnapShotEngineId; ///< the snapshot engine that drives it
    char SnapVendorName[128];      ///< the array's vendor name
    char SMArrayId[1024];          ///< the array's id
    char SMHostIP[1024];           ///< the management host's IP address
    char SMHostName[1024];         ///< the management host's name
    std::int32_t SMHostPortNumber; ///< the management host's port
    char SMHostUserName[1024];     ///< the account on the management host
    char SMHostPassword[2048];     ///< a secret: wiped when the record goes
    std::int32_t SMHostFlags;      ///< the control host's flag bits
    std::int32_t SMHostStatus;     ///< the control host's status
    char DeviceGroupName[1024];    ///< the array's device group name
    std::int32_t SMHostOption;     ///< the control host's option value
    ///@{
    /// Not filled from the table; stays zero.
    std::int32_t reserveField1;
    std::int32_t reserveField2;
    char reserveFieldStr[1024];
    ///@}

    /// Every byte zero.
    REL80_MM_SMControlHostInfo();
    /// Wipes the password.
    ~REL80_MM_SMControlHostInfo();
    REL80_MM_SMControlHostInfo(const REL80_MM_SMControlHostInfo&) = delete;
    REL80_MM_SMControlHostInfo& operator=(const REL80_MM_SMControlHostInfo&) = delete;
    /// Zeroes every member (the password wiped).
    void clear();
};

/// One snapshot engine: the row of SMSnapShotEngine.
struct REL80_MM_SMSnapShotEngineInfo {
    std::int32_t SnapShotEngineId;                ///< the engine
    char SnapVendorName[128];                     ///< the engine's vendor name
    char SnapEngineName[128];                     ///< the engine's name
    char SnapEngineDLL[128];                      ///< the engine's library
    char Version[128];                            ///< the engine's version
    std::int32_t Capabilities;                    ///< low 32 bits of the engine's capability bits
    std::int32_t SnapShotEngineFlags;             ///< low 32 bits of the engine's flag bits
    std::int32_t MountCacheExpiryInterval;        ///< the engine's mount cache expiry interval
    std::int32_t MountStatusUpdateExpiryInterval; ///< the engine's mount status update expiry interval
    ///@{
    /// Not filled from the table; stays zero.
    std::int32_t reserveField1;
    std::int32_t reserveField2;
    char reserveFieldStr[1024];
    ///@}
};

/// One snapshot of the older snapshot table (SMSnapShot). The fields that
/// name a column are that column of the snapshot's row (texts cut to their
/// field); in a create request they are the values of the new row.
struct MM_SMSnapShotInfo {
    std::int32_t snapShotId;     ///< the snapshot (the table gives it on create)
    char snapShotName[1024];     ///< the snapshot's name
    std::int32_t snapShotEngine; ///< snapshot engine id
    std::int32_t srcClientId;    ///< the client the source belongs to
    char srcMountPath[1024];     ///< the source path
    char srcDevice[1024];        ///< the source device
    std::int32_t snapShotType;   ///< the snapshot's type
    std::int32_t snapShotStatus; ///< the snapshot's status
    char tgtMountPath[1024];     ///< the target path
    char tgtDevice[1024];        ///< the target device
    std::int32_t controlHostId;  ///< the control host (storage array)
    char mountHostName[1024];    ///< the host the snapshot is mounted on
    std::int32_t mountHostId;    ///< that host's id
    std::int32_t mountStatus;    ///< the snapshot's mount status
    std::int32_t copyId;         ///< the lookup by copy precedence reads the precedence here
    char snapShotGUID[1024];     ///< the snapshot's GUID
    std::int32_t jobId;          ///< the job the snapshot belongs to
    std::int32_t snapShotFlags;  ///< 0x100: no longer valid
    std::int32_t archFileId;     ///< the archive file the snapshot belongs to
    std::int32_t kelVaneId;      ///< deployment domain
    std::int32_t appTypeId;      ///< the application type
    std::int32_t carriedField1;  ///< carried between records only
    char carriedFieldStr[40];    ///< carried between records only
    std::int32_t carriedField2;  ///< carried between records only
    char snapShotLabel[40];      ///< the snapshot's label
    ///@{
    /// The row's reserve column of the same name, as stored.
    std::int32_t reserveField1;
    std::int32_t reserveField2;
    ///@}
    std::int32_t isValid; ///< set by the read by job (1 valid)
    ///@{
    /// The row's reserve column of the same name, as stored.
    std::int32_t reserveField3;
    std::int32_t reserveField4;
    std::int32_t reserveField5;
    char reserveFieldStr1[1024];
    ///@}
    char* metaData;                                   ///< owned (new[]), null when absent
    char reserveFieldStr2[1024];                      ///< the row's reserve column of the same name, as stored
    REL80_MM_SMControlHostInfo controlHost;           ///< filled by fillSnapShotInfoXDR
    REL80_MM_SMSnapShotEngineInfo snapShotEngineInfo; ///< filled by fillSnapShotInfoXDR

    /// Lists of snapshots are long and each entry some 14 KB.
    ZQ_LARGE_ARRAY_ALLOCATION

    /// Every byte zero, no metadata text.
    MM_SMSnapShotInfo();
    /// Releases the metadata text.
    ~MM_SMSnapShotInfo();
    MM_SMSnapShotInfo(const MM_SMSnapShotInfo&) = delete;
    MM_SMSnapShotInfo& operator=(const MM_SMSnapShotInfo&) = delete;
    /// Zeroes every member (the metadata text released, the control host's
    /// password wiped).
    void clear();
};

/// One snap reservation (a row of SMSnapResource).
struct MM_SMSnapReservationInfo {
    std::int32_t reservationId; ///< the reservation's id
    /// What the reservation belongs to.
    struct {
        /// The reservation's mount volume (SMSnapResource.MountVolumeId),
        /// which the lists take as the snapshot id.
        std::int32_t snapShotId;
        std::int32_t jobId;       ///< the job holding the reservation
        std::int32_t reserved[3]; ///< zero
    } key;
    std::int32_t reserveField1; ///< zero
    std::int32_t reserveField2; ///< zero

    /// Every field zero.
    MM_SMSnapReservationInfo() : reservationId(0), key {}, reserveField1(0), reserveField2(0) { }
};

/// Entry of the reserve-for-mount response (filled by no operation here).
struct MM_SMSnapShotAndResourceIdInfo {
    std::int32_t snapShotId; ///< a snapshot
    std::int32_t resourceId; ///< its reservation

    /// Both ids 0.
    MM_SMSnapShotAndResourceIdInfo() : snapShotId(0), resourceId(0) { }
};

/// Request of ZQMMDBSnapInfo::createSnapShotsForPaths.
struct MM_SMCreateSnapShotReq {
    MMSRequestHdr hdr;                      ///< message header; not read by the facade
    std::int32_t flags = 0;                 ///< not read
    std::int32_t numSnapShots = 0;          ///< entries in snapShots; 0 or less is refused
    MM_SMSnapShotInfo* snapShots = nullptr; ///< the caller's
};

/// Responses with a list of snapshots (create, by job, list).
struct MM_SMCreateSnapShotResp {
    MMSResponseHdr hdr;                     ///< message header; reset by the operation, freed by the release
    std::int32_t numSnapShots = 0;          ///< entries in snapShots
    MM_SMSnapShotInfo* snapShots = nullptr; ///< new[], released by the facade
    std::int32_t flags = 0;                 ///< always 0
};

/// Request of ZQMMDBSnapInfo::getSnapShotsForJobId.
struct MM_SMGetSnapShotsForJobReq {
    MMSRequestHdr hdr;             ///< message header; not read by the facade
    std::int32_t jobId = 0;        ///< the job; below 1 lists nothing
    std::int32_t copyId = 0;       ///< the copy; below 0 lists nothing
    std::int32_t allSnapShots = 0; ///< not 0: also snapshots that are not valid
};

/// Response of ZQMMDBSnapInfo::getSnapShotsForJobId (freeGetSnapShotsForJobResp
/// releases it).
struct MM_SMGetSnapShotsForJobResp : MM_SMCreateSnapShotResp { };

/// Request of ZQMMDBSnapInfo::getSnapShotInfo.
struct MM_SMGetSnapShotInfoReq {
    MMSRequestHdr hdr; ///< message header; not read by the facade
    /// The key fields of the snapshot to read, as validFlags selects them.
    MM_SMSnapShotInfo snapShot;
    std::int32_t validFlags = 0; ///< which key the read uses (see getSnapShotInfo)
};

/// Response of ZQMMDBSnapInfo::getSnapShotInfo (freeGetSnapShotInfoResp
/// releases it).
struct MM_SMGetSnapShotInfoResp {
    MMSResponseHdr hdr;         ///< message header; reset by the read, freed by the release
    MM_SMSnapShotInfo snapShot; ///< the snapshot with its control host and engine
    std::int32_t flags = 0;     ///< always 0
};

/// Request of ZQMMDBSnapInfo::getControlHostInfo.
struct REL80_MM_SMGetControlHostInfoReq {
    MMSRequestHdr hdr; ///< message header; not read by the facade
    /// The key field of the control host to read (id, host name or array
    /// id), as validFlags selects it.
    REL80_MM_SMControlHostInfo controlHost;
    std::int32_t validFlags = 0; ///< which key the read uses (see getControlHostInfo)
};

/// Response of ZQMMDBSnapInfo::getControlHostInfo (freeGetControlHostInfoResp
/// wipes the password and releases it).
struct REL80_MM_SMGetControlHostInfoResp {
    MMSResponseHdr hdr;                     ///< message header; reset by the read, freed by the release
    REL80_MM_SMControlHostInfo controlHost; ///< the control host
    std::int32_t flags = 0;                 ///< always 0
};

/// Request of ZQMMDBSnapInfo::getSnapShotsList.
struct MM_SMGetSnapShotsListReq {
    MMSRequestHdr hdr; ///< message header; not read by the facade
    /// The source path (srcMountPath) or engine (snapShotEngine) to list by,
    /// as validFlags selects it.
    MM_SMSnapShotInfo snapShot;
    std::int32_t validFlags = 0;     ///< 16: by source path; 4: by engine
    std::int32_t includeDeleted = 0; ///< above 0: the engine's deleted snapshots too, and snapshots no longer valid
};

/// Response of ZQMMDBSnapInfo::getSnapShotsList (freeGetSnapShotsListResp
/// releases it).
struct MM_SMGetSnapShotsListResp : MM_SMCreateSnapShotResp { };

/// Request of ZQMMDBSnapInfo::getSnapReservationsList.
struct MM_SMGetSnapReservationsReq {
    MMSRequestHdr hdr;                    ///< message header; not read by the facade
    MM_SMSnapReservationInfo reservation; ///< snapshot id and job id
    std::int32_t validFlags = 0;          ///< 1: by snapshot id; 2: by job; 3: by both
};

/// Response of ZQMMDBSnapInfo::getSnapReservationsList
/// (freeGetSnapReservationsListResp releases it).
struct MM_SMGetSnapReservationsResp {
    MMSResponseHdr hdr;                               ///< message header; reset by the read, freed by the release
    std::int32_t numReservations = 0;                 ///< entries in reservations
    MM_SMSnapReservationInfo* reservations = nullptr; ///< new[], released by the facade
    std::int32_t flags = 0;                           ///< always 0
};

/// Response of a reserve-for-mount request; no operation of the facade fills
/// it (freeReserveForMountSnapResp releases it).
struct MM_SMReserveForMountSnapResp {
    MMSResponseHdr hdr;                                ///< message header; the release operation frees its error text
    std::int32_t numEntries = 0;                       ///< entries in entries
    MM_SMSnapShotAndResourceIdInfo* entries = nullptr; ///< new[] or null; released by the release operation
};

ZQMMDB_API_END
