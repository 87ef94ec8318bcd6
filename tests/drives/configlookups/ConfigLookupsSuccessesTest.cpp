// The configuration lookups that succeed leave the error holder whole: the
// highest drive or library controller (and none: "N/A", no failure), the
// disk array vendors (and an empty table) and one configuration value, on a
// new facade (clean after) and on one holding an earlier failure (kept as it
// was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ConfigLookupsSuccessesTest : public ZqDbTest {
protected:
    // Drive controllers 4 and 9, library controller 3 (type 1); vendors 1
    // and 2; the configuration value MMS2_CONFIG_X.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        for (const int id : {4, 9})
            db->insertRow("MMDriveController", {{"DriveControllerId", id}, {"DriveControllerName", "dc" + n(id)}});
        db->insertRow("MMLibraryController",
                      {{"LibraryControllerId", 3}, {"LibraryControllerName", "lc3"}, {"LibraryControllerType", 1}});
        for (const int id : {1, 2})
            db->insertRow("MMDiskArrayVendorInfo",
                          {{"vendorId", id}, {"vendorShortName", "v" + n(id)}, {"vendorNote", "note"}});
        db->insertRow("MMConfigs", {{"name", "MMS2_CONFIG_X"}, {"value", 42}, {"nType", 3}, {"nMin", 1}, {"nMax", 99}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(ConfigLookupsSuccessesTest, LookupsKeepTheHolder)
{
    using F = ZQMMDBConfig;
    auto highest = [this](int entityType, bool empty, int expectedId) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMDriveController");
            MMGetMaxEntityIdForLDConfigResp resp;
            const int rc = f.getMaxEntityIdForLDConfig(entityType, resp);
            EXPECT_EQ(expectedId, resp.maxEntityId);
            delete[] resp.entityName;
            f.freeResponseStatus(resp.respHdr);
            return rc;
        };
    };
    auto vendors = [this](bool empty, unsigned count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMDiskArrayVendorInfo");
            MMConfigGetDiskArrayVendorInfoResp resp;
            const int rc = f.getDiskArrayVendorInfo(resp);
            EXPECT_EQ(count, resp.numVendors);
            f.freeInfoForDiskArrayVendorInfo(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getMaxEntityIdForLDConfig of the drive controllers", highest(1, false, 9), 0},
            {"getMaxEntityIdForLDConfig without drive controllers", highest(1, true, 0), 0},
            {"getMaxEntityIdForLDConfig of the library controllers", highest(2, false, 3), 0},
            {"getMaxEntityIdForLDConfig of another entity type", highest(3, false, -1), 0},
            {"getDiskArrayVendorInfo", vendors(false, 2), 0},
            {"getDiskArrayVendorInfo of an empty table", vendors(true, 0), 0},
            {"getMMConfigsParam",
             [](F& f) {
                 MMGetMMConfigsParamResp resp;
                 const int rc = f.getMMConfigsParam("mms2_config_x", resp);
                 EXPECT_EQ(42, resp.paramValue);
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
