// Drives.
//
// The list of the configuration listing is a placeholder until the drives are
// built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

// Statistics of a drive, or the limits its drive type sets for them.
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

// One drive of the configuration listing.
struct MMDriveInfoEx70 {
    std::int32_t driveId = 0;
    std::int32_t mediaId = 0;
    char driveName[1024] = {};
    char aliasName[1024] = {};
    MMSdriveThresholds values;
    MMSdriveThresholds thresholds;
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
    std::int32_t attribute = 0;
    char privateData[256] = {};
    std::int32_t elementAddress = 0;
    std::int32_t isOccupied = 0;
    char scsiDeviceIdentifier[256] = {};
};

class ZQMMDBDriveInfo : public ZQMMDBbase {
public:
    ZQMMDBDriveInfo();
    ~ZQMMDBDriveInfo() override;

    // Drives that the media agents of the in-list text reach, into the
    // configuration listing (pair numDrives/driveList).
    int getDriveListEx70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
};
