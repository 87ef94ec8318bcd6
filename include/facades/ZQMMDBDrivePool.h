// Drive pools.
//
// The list of the configuration listing is a placeholder until the drive
// pools are built (see facades/ZQMMDBConfigStubs.h).
#pragma once

#include "core/ZQMMDBbase.h"

#include <cstdint>

struct MMGetInfoForLDConfig70Resp;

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
        delete[] proxyClientPassword;
        proxyClientPassword = nullptr;
        costCategory.releaseTexts();
    }
};

class ZQMMDBDrivePool : public ZQMMDBbase {
public:
    ZQMMDBDrivePool();
    ~ZQMMDBDrivePool() override;

    // Drive pools that the media agents of the in-list text reach, into the
    // configuration listing (pair numDrivePools/drivePoolList).
    int getDrivePoolFatList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
};
