// The device facade's calls that succeed leave the error holder whole: the
// three device lists (devices with controllers and credentials, and none at
// all), the SNR controller switch and the SNR in-use answers for a partition
// and a volume in use, on a new facade (clean after) and on one holding an
// earlier failure (kept as it was). (An SNR partition or volume not in use
// answers false with its lookup's failure in the holder, as its header says.)
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDeviceInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DeviceSuccessesTest : public ZqDbTest {
protected:
    // Device 1 (SNR partition 55) with controllers 11 (SNR volume 900) and
    // 12 (SNR volume 901, credential association 7: credential 4242);
    // device 2 without controllers.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insertRow("MMDevice", {{"deviceId", 1}, {"deviceName", "dev1"}, {"deviceNumber4", 55}});
        db->insertRow("MMDevice", {{"deviceId", 2}, {"deviceName", "dev2"}});
        addController(11, 900, 0);
        addController(12, 901, 7);
        db->insertRow("APP_CredentialAssoc",
                      {{"assocId", 7}, {"credentialId", 4242}, {"entityId", 12}, {"entityType", 186}});
    }

    void addController(int id, int snrVolume, int assoc)
    {
        db->insertRow("MMDeviceController",
                      {{"deviceControllerId", id},
                       {"clientId", 500 + id},
                       {"deviceId", 1},
                       {"deviceControllerEnabled", 1},
                       {"SNRVolumeId", snrVolume},
                       {"userName", "user" + n(id)},
                       {"userPassword", "stored-form-secret"},
                       {"credentialAssocId", assoc}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(DeviceSuccessesTest, DeviceListsSwitchesAndInUseAnswersKeepTheHolder)
{
    using F = ZQMMDBDeviceInfo;
    auto current = [this](bool empty, int devices) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMDevice");
            MMGetDeviceListResp resp;
            const int rc = f.getdeviceList(resp);
            EXPECT_EQ(devices, resp.numDevices);
            f.freeGetDeviceList(resp);
            return rc;
        };
    };
    auto inUse = [](bool partition, int id) {
        return [=](F& f) {
            bool used = false;
            const int rc = partition ? f.isSNRPartitionBeingUsed(id, used) : f.isSNRVolumeBeingUsed(id, used);
            EXPECT_TRUE(used);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getdeviceList", current(false, 2), 0},
            {"getdeviceList without devices", current(true, 0), 0},
            {"getdeviceList of release 5.9",
             [](F& f) {
                 Rel59MMGetDeviceListResp resp;
                 const int rc = f.getdeviceList(resp);
                 EXPECT_EQ(2, resp.numDevices);
                 f.freeGetDeviceList(resp);
                 return rc;
             },
             0},
            {"getdeviceList70",
             [](F& f) {
                 MMGetInfoForLDConfig70Resp resp;
                 const int rc = f.getdeviceList70(resp);
                 EXPECT_EQ(2u, resp.numDevices);
                 if (resp.numDevices == 2u) {
                     EXPECT_EQ(4242, resp.deviceList[0].controllers[1].activeOrCredentialId);
                 }
                 ZQMMDBConfig().freeInfoForLDConfig(resp);
                 return rc;
             },
             0},
            {"activateControllerBySNRVolId", [](F& f) { return f.activateControllerBySNRVolId(901, nullptr); }, 0},
            {"deactivateControllerBySNRVolId", [](F& f) { return f.deactivateControllerBySNRVolId(901, nullptr); }, 0},
            {"isSNRPartitionBeingUsed of a partition in use", inUse(true, 55), 0},
            {"isSNRVolumeBeingUsed of a volume in use", inUse(false, 900), 0},
        },
        db.get());
}

} // namespace
