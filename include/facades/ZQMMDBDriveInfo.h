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

class DBtran;
struct MMGetInfoForLDConfig70Resp;

/// Statistics of a drive, or the limits its drive type sets for them.
struct MMSdriveThresholds {
    std::int32_t driveType = 0;
    char driveTypeString[16] = {};
    std::int32_t numRestoresLifeTime = 0;
    std::int32_t numBackupsLifeTime = 0;
    std::int32_t numMountsLifeTime = 0;
    std::int32_t numSoftErrsSinceClean = 0;
    std::int32_t numSoftErrsLifeTime = 0;
    std::int32_t numHardErrsSinceClean = 0;
    std::int32_t numHardErrsLifeTime = 0;
    std::int32_t numMtsUsedSinceClean = 0;
    std::int32_t numMtsUsedLifeTime = 0;
    std::int32_t cleaningDurationSec = 0;
    std::int32_t lastCleanTime = 0;
    std::int32_t lastServiceTime = 0;
    std::int32_t driveCategory = 0;
};

/// One recording format of a drive's type.
struct MMSRecordFormats {
    std::int32_t recordingFormatId = 0;
    char recordingFormatName[32] = {};
};

/// One drive of the extended drive list; also the leading part of the drive
/// entry of the configuration listing (MMDriveInfoEx70).
struct MMDriveInfoEx {
    std::int32_t driveId = 0;
    std::int32_t mediaId = 0;
    char driveName[1024] = {};
    char aliasName[1024] = {};
    MMSdriveThresholds values;     ///< the drive's own numbers
    MMSdriveThresholds thresholds; ///< the limits of the drive's type
    char libraryName[128] = {};
    char libraryAliasName[128] = {};
    char vendor[16] = {};
    char model[32] = {};
    char firmwareRevision[64] = {};
    char serialNumber[32] = {};
    char wwn[64] = {};
    std::int32_t driveNumber = 0;
    std::int32_t broken = 0;
    std::int32_t enabled = 0;
    std::int32_t cleaningRequired = 0;
    std::int32_t offlineReason = 0;
    std::int32_t softState = 0;
    char driveGuid[33] = {};
    std::int32_t attribute = 0; ///< MM_DRIVE_ATTR_* bits
    char privateData[256] = {};
    std::int32_t elementAddress = 0;
    std::int32_t isOccupied = 0;
};

/// One drive of the configuration listing: the extended entry and the SCSI
/// device identifier.
struct MMDriveInfoEx70 : MMDriveInfoEx {
    ZQ_LARGE_ARRAY_ALLOCATION
    char scsiDeviceIdentifier[256] = {};
};

///@{
/// Bits of the attribute of a drive entry.
constexpr std::int32_t MM_DRIVE_ATTR_TYPE_CAPABLE = 1;     ///< the drive type's capability number is above 0
constexpr std::int32_t MM_DRIVE_ATTR_LIBRARY_EXTERNAL = 2; ///< the library has an external GUID
///@}

// One drive of the list by host: MMDriveInfo (core/MMInfoRecords.h).

struct MMGetDriveInfoReq {
    MMSRequestHdr reqHdr;
    std::int32_t driveId = 0;
    /// -1 leaves the controller fields of the response empty; any other value
    /// has them filled.
    std::int32_t ctrlSelector = 0;
};

/// The recording format array (new[]) belongs to the response until
/// freeGetDriveInfoResp.
struct MMGetDriveInfoResp {
    MMSResponseHdr respHdr;
    std::int32_t mediaId = 0;
    char driveName[1024] = {};
    char aliasName[1024] = {};
    MMSdriveThresholds values;
    MMSdriveThresholds thresholds;
    char libraryName[128] = {};
    char libraryAliasName[128] = {};
    std::int32_t drivePoolId = 0; ///< controller field
    char vendor[16] = {};
    char model[32] = {};
    char firmwareRevision[64] = {};
    char serialNumber[32] = {};
    char wwn[64] = {};
    char scsiId[32] = {};     ///< controller field
    char accessPath[64] = {}; ///< controller field
    std::int32_t driveNumber = 0;
    std::int32_t reserved = 0; ///< not written
    std::int32_t numRecordingFormats = 0;
    MMSRecordFormats* recordingFormats = nullptr;
    std::int32_t broken = 0;
    std::int32_t enabled = 0;
    std::int32_t ctrlFound = 0; ///< 1 when the drive's active controller was read
    std::int32_t cleaningRequired = 0;
    std::int32_t dcpId = 0; ///< controller field
    std::int32_t offlineReason = 0;
    std::int32_t softState = 0;
    char driveGuid[33] = {};
    std::int32_t attribute = 0; ///< MM_DRIVE_ATTR_* bits
    char privateData[256] = {};
    std::int32_t elementAddress = 0; ///< library base address + drive number - 1
    std::int32_t isOccupied = 0;
};

struct MMGetDriveListByHostReq {
    MMSRequestHdr reqHdr;
    const char* hostName = nullptr; ///< client name of one media agent; null for all
};

/// The array (new[]) belongs to the response until freeGetDriveListByHostResp.
struct MMGetDriveListByHostResp {
    MMSResponseHdr respHdr;
    std::int32_t numDrives = 0;
    MMDriveInfo* driveList = nullptr;
};

struct MMGetDriveListExReq {
    MMSRequestHdr reqHdr;
};

/// The array (new[]) belongs to the response until freeGetDriveListExResp.
struct MMGetDriveListExResp {
    MMSResponseHdr respHdr;
    std::int32_t numDrives = 0;
    MMDriveInfoEx* driveList = nullptr;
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
/// and the destructor calls release().
struct MMDriveInfoForDM {
    std::int32_t driveId;
    char driveName[1024];
    char driveAliasName[1024];
    std::int32_t driveNumber;
    std::int32_t driveType;
    char vendor[64];
    char model[32];
    std::int32_t mediaId;
    std::int32_t volumeId;
    std::int32_t mountStatus;
    std::int32_t lastLogicalUnmountTime;
    std::int32_t lastUseTime;
    std::int32_t currentFileMarker;
    std::int32_t fileMarkerCacheType;
    char slotName[32];
    char serialNumber[32];
    std::int32_t driveElementAddress;
    std::int32_t slotElementAddress;
    std::int32_t driveAttribute;
    std::int32_t opPhase;
    std::int32_t driveRequestId;
    std::int32_t masterPoolId;
    std::int32_t clientId;
    std::int32_t drivePoolId;
    std::int32_t libraryId;
    std::int32_t driveControllerId;
    char driveControllerName[144];
    char scsiId[32];
    char accessPath[64];
    std::int32_t driveClientId;
    std::int32_t mediaAgentAttribute;
    std::int32_t drivePoolType; ///< MM_DRIVE_POOL_TYPE_NDMP: the NAS fields are set
    std::int32_t doEject;
    std::int32_t scanIntervalInSec;
    char scsiDeviceIdentifier[257];
    std::int32_t cleaningDurationSec;
    char nasHostName[1024];
    char login[1024];
    char password[1025]; ///< secret

    MMDriveInfoForDM();
    ~MMDriveInfoForDM();
    MMDriveInfoForDM(const MMDriveInfoForDM&) = default;
    MMDriveInfoForDM& operator=(const MMDriveInfoForDM&) = default;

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
    /// first. 0; -1 with the failing table object's code and text (105 when
    /// the format array could not be allocated), the recording formats then
    /// released and the fields filled before the failure left in resp.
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
    /// Release the header's error text and then the array when it is set and
    /// the count is not 0 (the count is kept).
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
    /// dropped. No row: 0 with the pair as it was. -1 with code 259 when
    /// reading a row failed (entries read stay for the listing's release);
    /// -1 with code 105 when the array could not be allocated (count 0, no
    /// array).
    int getDriveListEx70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    /// The data mover's description of drive driveId from the data-mover
    /// drive procedure. 0; -1 with code 259 when the procedure gave no row or
    /// failed (record then untouched).
    int getDriveInfoForDM(int driveId, MMDriveInfoForDM& record);

private:
    /// Steps of getDriveListEx (ZQMMDBDriveInfo.cpp). Each gives 0, or -1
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
