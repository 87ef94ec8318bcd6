/// \file
/// Drives: a drive's description, the drive lists, the drive entries of the
/// configuration listing, the description of a drive handed to a data mover,
/// and a few drive properties.
#pragma once

#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

class DBtran;                      // db/DBtable.h
struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

/// Statistics of a drive, or the limits its drive type sets for them. A
/// block of the drive's own numbers fills every field; a block of limits
/// gives the most its type allows and leaves the lifetime counts of
/// restores, backups and mounts and the two times 0.
struct MMSdriveThresholds {
    std::int32_t driveType = 0;             ///< id of the drive's type
    char driveTypeString[16] = {};          ///< name of the drive's type
    std::int32_t numRestoresLifeTime = 0;   ///< restores over the drive's life
    std::int32_t numBackupsLifeTime = 0;    ///< backups over the drive's life
    std::int32_t numMountsLifeTime = 0;     ///< mounts over the drive's life
    std::int32_t numSoftErrsSinceClean = 0; ///< soft errors since the last cleaning
    std::int32_t numSoftErrsLifeTime = 0;   ///< soft errors over the drive's life
    std::int32_t numHardErrsSinceClean = 0; ///< hard errors since the last cleaning
    std::int32_t numHardErrsLifeTime = 0;   ///< hard errors over the drive's life
    std::int32_t numMtsUsedSinceClean = 0;  ///< minutes of use since the last cleaning
    std::int32_t numMtsUsedLifeTime = 0;    ///< minutes of use over the drive's life
    /// Seconds a cleaning of the drive type takes; set in both blocks by the
    /// configuration listing only (0 in the other drive descriptions).
    std::int32_t cleaningDurationSec = 0;
    std::int32_t lastCleanTime = 0;   ///< time of the last cleaning, its low 32 bits
    std::int32_t lastServiceTime = 0; ///< time of the last service, its low 32 bits
    std::int32_t driveCategory = 0;   ///< category of the drive's type
};

/// One recording format of a drive's type.
struct MMSRecordFormats {
    std::int32_t recordingFormatId = 0; ///< id of the recording format
    char recordingFormatName[32] = {};  ///< its name
};

/// One drive of the extended drive list; also the leading part of the drive
/// entry of the configuration listing (MMDriveInfoEx70).
struct MMDriveInfoEx {
    std::int32_t driveId = 0;          ///< id of the drive
    std::int32_t mediaId = 0;          ///< medium the drive row records as loaded
    char driveName[1024] = {};         ///< the drive's name
    char aliasName[1024] = {};         ///< the drive's alias name
    MMSdriveThresholds values;         ///< the drive's own numbers
    MMSdriveThresholds thresholds;     ///< the limits of the drive's type
    char libraryName[128] = {};        ///< name of the library of the drive's master pool
    char libraryAliasName[128] = {};   ///< that library's alias name
    char vendor[16] = {};              ///< the drive's vendor
    char model[32] = {};               ///< the drive's model
    char firmwareRevision[64] = {};    ///< the drive's firmware revision
    char serialNumber[32] = {};        ///< the drive's serial number
    char wwn[64] = {};                 ///< the drive's world wide name
    std::int32_t driveNumber = 0;      ///< number of the drive in its library
    std::int32_t broken = 0;           ///< the drive's broken flag
    std::int32_t enabled = 0;          ///< the drive's enabled flag
    std::int32_t cleaningRequired = 0; ///< the drive's cleaning-required flag
    std::int32_t offlineReason = 0;    ///< why the drive is offline, as its row records it
    std::int32_t softState = 0;        ///< the drive's soft state
    char driveGuid[33] = {};           ///< the drive's external GUID
    std::int32_t attribute = 0;        ///< MM_DRIVE_ATTR_* bits
    char privateData[256] = {};        ///< the drive's private data text
    std::int32_t elementAddress = 0;   ///< library base address + drive number - 1
    std::int32_t isOccupied = 0;       ///< the drive's occupied flag
};

/// One drive of the configuration listing: the extended entry and the SCSI
/// device identifier.
struct MMDriveInfoEx70 : MMDriveInfoEx {
    ZQ_LARGE_ARRAY_ALLOCATION
    char scsiDeviceIdentifier[256] = {}; ///< the drive's SCSI device identifier
};

///@{
/// Bits of the attribute of a drive entry.
constexpr std::int32_t MM_DRIVE_ATTR_TYPE_CAPABLE = 1;     ///< the drive type's capability number is above 0
constexpr std::int32_t MM_DRIVE_ATTR_LIBRARY_EXTERNAL = 2; ///< the library has an external GUID
///@}

// One drive of the list by host: MMDriveInfo (core/MMInfoRecords.h).

/// Request of ZQMMDBDriveInfo::getDriveInfo.
struct MMGetDriveInfoReq {
    MMSRequestHdr reqHdr;     ///< not read
    std::int32_t driveId = 0; ///< the drive to describe
    /// -1 leaves the controller fields of the response empty; any other value
    /// has them filled.
    std::int32_t ctrlSelector = 0;
};

/// Response of ZQMMDBDriveInfo::getDriveInfo. The recording format array
/// (new[]) belongs to the response until freeGetDriveInfoResp. The
/// controller fields are 0 or empty when the drive has no active controller.
struct MMGetDriveInfoResp {
    /// Cleared by getDriveInfo (an error text an earlier call left freed
    /// first); the release frees its error text.
    MMSResponseHdr respHdr;
    std::int32_t mediaId = 0;                     ///< medium the drive row records as loaded
    char driveName[1024] = {};                    ///< the drive's name
    char aliasName[1024] = {};                    ///< the drive's alias name
    MMSdriveThresholds values;                    ///< the drive's own numbers
    MMSdriveThresholds thresholds;                ///< the limits of the drive's type
    char libraryName[128] = {};                   ///< name of the library of the drive's master pool
    char libraryAliasName[128] = {};              ///< that library's alias name
    std::int32_t drivePoolId = 0;                 ///< controller field: drive pool of the active controller
    char vendor[16] = {};                         ///< the drive's vendor
    char model[32] = {};                          ///< the drive's model
    char firmwareRevision[64] = {};               ///< the drive's firmware revision
    char serialNumber[32] = {};                   ///< the drive's serial number
    char wwn[64] = {};                            ///< the drive's world wide name
    char scsiId[32] = {};                         ///< controller field: the controller's SCSI id
    char accessPath[64] = {};                     ///< controller field: the controller's access path
    std::int32_t driveNumber = 0;                 ///< number of the drive in its library
    std::int32_t reserved = 0;                    ///< not written
    std::int32_t numRecordingFormats = 0;         ///< entries of recordingFormats
    MMSRecordFormats* recordingFormats = nullptr; ///< recording formats of the drive's type
    std::int32_t broken = 0;                      ///< the drive's broken flag
    std::int32_t enabled = 0;                     ///< the drive's enabled flag
    std::int32_t ctrlFound = 0;                   ///< 1 when the drive's active controller was read
    std::int32_t cleaningRequired = 0;            ///< the drive's cleaning-required flag
    std::int32_t dcpId = 0;                       ///< controller field: id of the active controller
    std::int32_t offlineReason = 0;               ///< why the drive is offline, as its row records it
    std::int32_t softState = 0;                   ///< the drive's soft state
    char driveGuid[33] = {};                      ///< the drive's external GUID
    std::int32_t attribute = 0;                   ///< MM_DRIVE_ATTR_* bits
    char privateData[256] = {};                   ///< the drive's private data text
    std::int32_t elementAddress = 0;              ///< library base address + drive number - 1
    std::int32_t isOccupied = 0;                  ///< the drive's occupied flag
};

/// Request of ZQMMDBDriveInfo::getDriveList.
struct MMGetDriveListByHostReq {
    MMSRequestHdr reqHdr;           ///< not read
    const char* hostName = nullptr; ///< client name of one media agent; null for all
};

/// Response of ZQMMDBDriveInfo::getDriveList. The array (new[]) belongs to
/// the response until freeGetDriveListByHostResp.
struct MMGetDriveListByHostResp {
    MMSResponseHdr respHdr;           ///< not written; the release frees its error text
    std::int32_t numDrives = 0;       ///< entries of driveList
    MMDriveInfo* driveList = nullptr; ///< id, name and alias of each drive
};

/// Request of ZQMMDBDriveInfo::getDriveListEx: nothing of it is read.
struct MMGetDriveListExReq {
    MMSRequestHdr reqHdr; ///< not read
};

/// Response of ZQMMDBDriveInfo::getDriveListEx. The array (new[]) belongs to
/// the response until freeGetDriveListExResp.
struct MMGetDriveListExResp {
    MMSResponseHdr respHdr;             ///< not written; the release frees its error text
    std::int32_t numDrives = 0;         ///< entries of driveList
    MMDriveInfoEx* driveList = nullptr; ///< one entry per drive, in drive id order
};

/// Drive pool type of an NDMP drive pool, whose drives a data mover reaches
/// through a NAS host.
constexpr std::int32_t MM_DRIVE_POOL_TYPE_NDMP = 3;
/// Drive type whose access path is the data mover's own.
constexpr std::int32_t MM_DRIVE_TYPE_DISK = 10001;

/// The description of one drive handed to a data mover. The caller owns it;
/// getDriveInfoForDM writes the fields it knows and leaves the others as they
/// were. Every text is terminated within its field. The password (of an NDMP
/// drive pool's NAS host, in its stored form) is a secret: release() wipes it,
/// and the destructor calls release(). The controller fields are those of
/// the drive's active controller, else of its first; 0 or empty when the
/// drive has none.
struct MMDriveInfoForDM {
    std::int32_t driveId;                ///< id of the drive
    char driveName[1024];                ///< the drive's name
    char driveAliasName[1024];           ///< the drive's alias name
    std::int32_t driveNumber;            ///< number of the drive in its library
    std::int32_t driveType;              ///< id of the drive's type (MM_DRIVE_TYPE_DISK: a disk drive)
    char vendor[64];                     ///< the drive's vendor
    char model[32];                      ///< the drive's model
    std::int32_t mediaId;                ///< medium the drive row records as loaded
    std::int32_t volumeId;               ///< volume the drive row records
    std::int32_t mountStatus;            ///< the drive's mount status
    std::int32_t lastLogicalUnmountTime; ///< time of the drive's last logical unmount
    std::int32_t lastUseTime;            ///< time the drive was last used
    std::int32_t currentFileMarker;      ///< the drive's current file marker
    std::int32_t fileMarkerCacheType;    ///< how the drive caches its file markers
    char slotName[32];                   ///< slot name the drive row records
    char serialNumber[32];               ///< the drive's serial number
    std::int32_t driveElementAddress;    ///< library base address + drive number - 1
    std::int32_t slotElementAddress;     ///< slot element address the drive row records
    std::int32_t driveAttribute;         ///< the drive row's attribute bits
    std::int32_t opPhase;                ///< the drive's operation phase
    std::int32_t driveRequestId;         ///< request id the drive row records
    std::int32_t masterPoolId;           ///< the drive's master pool
    std::int32_t clientId;               ///< media agent (client id) of the controller; as driveClientId
    std::int32_t drivePoolId;            ///< drive pool of the controller
    std::int32_t libraryId;              ///< library of the master pool
    std::int32_t driveControllerId;      ///< id of the controller
    char driveControllerName[144];       ///< name of the controller
    char scsiId[32];                     ///< the controller's SCSI id
    /// The controller's access path; not written for a drive of type
    /// MM_DRIVE_TYPE_DISK, whose access path is the data mover's own.
    char accessPath[64];
    std::int32_t driveClientId;       ///< media agent (client id) of the controller
    std::int32_t mediaAgentAttribute; ///< attribute bits of that media agent's host row
    std::int32_t drivePoolType;       ///< MM_DRIVE_POOL_TYPE_NDMP: the NAS fields are set
    std::int32_t doEject;             ///< eject flag of the drive's type
    std::int32_t scanIntervalInSec;   ///< scan interval of the media agent, in seconds
    char scsiDeviceIdentifier[257];   ///< the drive's SCSI device identifier
    std::int32_t cleaningDurationSec; ///< seconds a cleaning of the drive's type takes
    char nasHostName[1024];           ///< NDMP drive pool only: network host name of the NAS host
    char login[1024];                 ///< NDMP drive pool only: the stored NDMP login
    char password[1025];              ///< secret
    /// Every field zero.
    MMDriveInfoForDM();
    /// Calls release().
    ~MMDriveInfoForDM();
    ///@{
    /// Copy every field, the password too (the copy is then a secret to wipe
    /// as well).
    MMDriveInfoForDM(const MMDriveInfoForDM&) = default;
    MMDriveInfoForDM& operator=(const MMDriveInfoForDM&) = default;
    ///@}

    /// Wipes the password. Safe at any time and more than once.
    void release();
};

/// Drives.
class ZQMMDBDriveInfo : public ZQMMDBbase {
public:
    ZQMMDBDriveInfo();
    ~ZQMMDBDriveInfo() override;

    // ---- drive description and drive lists ----

    /// Everything about one drive: its row, its type and the type's limits,
    /// the recording formats of the type, its library, its element address and
    /// (unless req.ctrlSelector is -1) its active controller. resp is zeroed
    /// first (the header's error text an earlier call left freed). A drive
    /// without an active controller is described with ctrlFound 0. 0; -1 with
    /// the failing table object's code and text (the active controller's read
    /// included when it fails with anything but no row; 105 when the format
    /// array could not be allocated), the recording formats then released and
    /// the fields filled before the failure left in resp.
    int getDriveInfo(MMGetDriveInfoReq& req, MMGetDriveInfoResp& resp);
    /// Id, name and alias of the drives of the media agent named
    /// req.hostName, or of all media agents when it is null. 0; -1 with the
    /// failing table object's code and text (the response then untouched), or
    /// 105 when the array could not be allocated (count 0, no array).
    int getDriveList(MMGetDriveListByHostReq& req, MMGetDriveListByHostResp& resp);
    /// Every drive of every media agent with type, statistics, limits and
    /// library. 0; -1 with the failing table object's code and text (the
    /// entries before the failing drive filled, the array left for the
    /// release), or 105 when the array could not be allocated (count 0, no
    /// array).
    int getDriveListEx(MMGetDriveListExReq& req, MMGetDriveListExResp& resp);
    ///@{
    /// Release the header's error text and the array, whatever the count
    /// (the count is kept; the pointer is left null). Safe a second time.
    void freeGetDriveInfoResp(MMGetDriveInfoResp& resp);
    void freeGetDriveListByHostResp(MMGetDriveListByHostResp& resp);
    void freeGetDriveListExResp(MMGetDriveListExResp& resp);
    ///@}

    // ---- drive properties ----

    ///@{
    /// Write the drive's alias name or description: 0, or -1 with the drive
    /// table's code and text.
    int setAliasName(int driveId, const char* aliasName, DBtran* tran = nullptr);
    int setDescription(int driveId, const char* description, DBtran* tran = nullptr);
    ///@}
    /// Marks the drive accessible through controller driveControllerId (the
    /// drive id is not used): 0, or -1 with the controller table's code and
    /// text.
    int setDriveAccessibleByDrvNCtrlId(int driveId, int driveControllerId, DBtran* tran = nullptr);
    /// The drive's attribute bit field. 0, or -1 with the drive table's code
    /// and text (attribute then untouched).
    int getDriveAttribute(int driveId, std::int32_t& attribute);
    /// Sets the attribute bits that mask selects to those of value, the
    /// others kept, on the caller's transaction (or none). 0, or -1 with the
    /// drive table's code and text.
    int setDriveAttributeByMask(int driveId, std::int32_t value, std::int32_t mask, DBtran* tran = nullptr);

    // ---- configuration listing and data mover ----

    /// Drives that the media agents of the in-list text reach, into the
    /// configuration listing (pair numDrives/driveList), from the drive list
    /// procedure. The first row's count sizes the array; rows beyond it are
    /// dropped. No row: 0 with the pair as it was. -1 with code 259 and the
    /// database's diagnostic when reading a row failed (entries read stay
    /// for the listing's release);
    /// -1 with code 105 when the array could not be allocated (count 0, no
    /// array).
    int getDriveListEx70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    /// The data mover's description of drive driveId from the data-mover
    /// drive procedure. 0; -1 with code 259 when the procedure gave no row or
    /// failed (record then untouched).
    int getDriveInfoForDM(int driveId, MMDriveInfoForDM& record);

private:
    /// Steps of getDriveListEx. Each gives 0, or -1
    /// with the facade's error set and its line written.
    struct DriveListExCall;
    /// Allocates the array of entries, one per drive.
    int driveListExAllocate(DriveListExCall& c);
    /// Reads the types, master pools and libraries of all drives, one statement per kind.
    int driveListExReadReferences(DriveListExCall& c);
    /// Fills entry i from the drive, its type and its library.
    int driveListExEntry(DriveListExCall& c, int i);
};

ZQMMDB_API_END
