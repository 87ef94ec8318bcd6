// The configuration facade's lists that succeed leave the error holder
// whole: the configuration listing in each of its modes over a small
// configuration (every list finding rows, none failing: nothing to report)
// and for media agents without anything, the listing's media agent list and
// the plain media agent list, on a new facade (clean after) and on one
// holding an earlier failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ConfigSuccessesTest : public ZqDbTest {
protected:
    // Media agents ma1 (client 2) and ma2 (client 6), both on Unix; ma1 runs
    // controller 4 of library 3 (master pool 30, drive 31 behind ma1's drive
    // controller 32 in pool 33), reaches mount path 5 through a device it
    // has a controller of and holds copy manager control 7; a Centera with an
    // access node and a DRU complete it.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insertRow("simOperatingSystem", {{"id", 12}, {"osName", "Unix"}});
        for (const auto& agent : {std::make_pair(2, "ma1"), std::make_pair(6, "ma2")}) {
            db->insertRow("APP_Client",
                          {{"id", agent.first},
                           {"name", agent.second},
                           {"net_hostname", std::string(agent.second) + ".example"},
                           {"simOperatingSystemId", 12}});
            db->insertRow("MMHost", {{"ClientId", agent.first}, {"MmHostSoftState", 1}, {"MmHostEnabled", 1}});
        }
        db->insertRow("MMLibrary", {{"LibraryId", 3}, {"LibraryName", "lib3"}});
        db->insertRow("MMLibraryController", {{"LibraryControllerId", 4}, {"ClientId", 2}, {"LibraryId", 3}});
        db->insertRow("MMMasterPool", {{"MasterPoolId", 30}, {"MasterPoolName", "mp30"}, {"LibraryId", 3}});
        db->insertRow("MMDrive", {{"DriveId", 31}, {"DriveName", "drive31"}, {"MasterPoolId", 30}});
        db->insertRow("MMDrivePool",
                      {{"drivePoolId", 33}, {"drivePoolName", "dp33"}, {"masterPoolId", 30}, {"clientId", 2}});
        db->insertRow("MMDriveController",
                      {{"DriveControllerId", 32},
                       {"DriveControllerName", "dc32"},
                       {"HostId", 2},
                       {"DriveId", 31},
                       {"DrivePoolId", 33}});
        db->insertRow("MMMountPath",
                      {{"MountPathId", 5},
                       {"MountPathName", "/mnt/a"},
                       {"UserName", "u"},
                       {"UserPassword", "stored-form-secret"},
                       {"MountPathTypeId", 2},
                       {"LibraryId", 3}});
        db->insertRow("MMDevice", {{"deviceId", 8}, {"deviceName", "dev8"}});
        db->insertRow("MMMountPathToStorageDevice", {{"MountPathId", 5}, {"DeviceId", 8}});
        db->insertRow("MMDeviceController", {{"deviceControllerId", 9}, {"clientId", 2}, {"deviceId", 8}});
        db->insertRow("MMCopyManager", {{"copyManagerId", 1}, {"copyMgrName", "cm1"}});
        db->insertRow("MMCopyManagerCtrl", {{"copyMgrCtrlId", 7}, {"clientId", 2}, {"copyManagerId", 1}});
        db->insertRow("MMCenteraInfo", {{"CenteraId", 1}, {"centeraText1", "c1"}});
        db->insertRow("MMCenteraAccessNode", {{"AccessNodeId", 11}, {"AccessNodeText", "node"}, {"CenteraId", 1}});
        db->insertRow("MMDRUInfo", {{"druId", 5}, {"druText1", "dru"}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(ConfigSuccessesTest, ListingsAndMediaAgentListsKeepTheHolder)
{
    using F = ZQMMDBConfig;
    auto listing = [](std::vector<std::string> names, int mode, unsigned drives, unsigned mountPaths) {
        return [=](F& f) {
            MMGetInfoForLDConfig70Resp resp;
            const int rc = f.getInfoForLDConfig(names, mode, resp);
            EXPECT_EQ(0, resp.respHdr.errorCode);
            EXPECT_EQ(drives, resp.numDrives);
            EXPECT_EQ(mountPaths, resp.numMountPaths);
            f.freeInfoForLDConfig(resp);
            return rc;
        };
    };
    auto plainList = [this](bool empty, unsigned count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMHost");
            MMGetMediaAgentListExReq req;
            MMGetMediaAgentListExResp resp;
            const int rc = f.getMediaAgentListEx(req, resp);
            EXPECT_EQ(count, resp.numMediaAgents);
            f.freeMediaAgentListEx(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getInfoForLDConfig, mode 0", listing({"ma1"}, 0, 1, 0), 0},
            {"getInfoForLDConfig, mode 1", listing({"ma1", "ma2"}, 1, 1, 1), 0},
            {"getInfoForLDConfig, mode 2", listing({}, 2, 1, 0), 0},
            {"getInfoForLDConfig, mode 1 for a media agent without anything", listing({"ma2"}, 1, 0, 0), 0},
            {"getMediaAgentList70",
             [](F& f) {
                 MMGetInfoForLDConfig70Resp resp;
                 const int rc = f.getMediaAgentList70("('ma1')", resp);
                 EXPECT_EQ(2u, resp.numMediaAgents);
                 f.freeInfoForLDConfig(resp);
                 return rc;
             },
             0},
            {"getMediaAgentListEx", plainList(false, 2), 0},
            {"getMediaAgentListEx without media agents", plainList(true, 0), 0},
        },
        db.get());
}

} // namespace
