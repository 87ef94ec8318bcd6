// Devices and their controllers (ZQMMDBDeviceInfo) over real tables: the
// three list shapes, a device without controllers, no devices, the failure
// exits (device list, controller list, credential), the release, the SNR
// switch and the SNR in-use answers; every read and switch with each of its
// statements and non-throwing allocations failing in turn, and the lists
// reusing a response whose header holds an earlier error text.
#include "support/RecordingSink.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDeviceInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A 200-character device name comes back as 127 characters.
const std::string kLongName(200, 'n');
// A 1024-character folder comes back as 1023 characters.
const std::string kFullFolder(1024, 'f'); // fills the row's field
// The password text is stored as-is and is expected back unchanged in the controller entry.
constexpr char kSecret[] = "stored-form-secret";

// SetUp fills every test with the same two devices. The sweeps reuse fill, so each faulted run
// starts from those rows.
class DeviceInfoTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        fill();
    }

    void fill()
    {
        // Device 1: numbers n = 100 + n; two controllers. Device 2: long
        // name, no controller.
        addDevice(1, "dev1");
        addDevice(2, kLongName);
        addController(11, 1, 501, /*active*/ 1, /*snrVol*/ 900, /*assoc*/ 0, "user11", kFullFolder);
        addController(12, 1, 502, /*active*/ 0, /*snrVol*/ 901, /*assoc*/ 7, "user12", "/f12");
        // Association 7 gives controller 12 (entity type 186) credential 4242;
        // association 8 names another controller.
        db->exec("INSERT INTO APP_CredentialAssoc (assocId, credentialId, entityId, entityType) VALUES "
                 "(7, 4242, 12, 186), (8, 5555, 99, 186)");
    }

    // Device number n is id*1000+100+n. For device 1, number 3 is 1103, number 11 is 1112 and
    // number 18 is 1118. All 18 numbers plus a fixed text are inserted in one statement.
    void addDevice(int id, const std::string& name)
    {
        std::string sql = "INSERT INTO MMDevice (deviceId, deviceName";
        std::string values = " VALUES (" + std::to_string(id) + ", '" + name + "'";
        for (int n = 1; n <= 18; ++n) {
            sql += ", deviceNumber" + std::to_string(n);
            values += ", " + std::to_string(id * 1000 + 100 + n);
        }
        db->exec(sql + ", deviceText)" + values + ", 't')");
    }

    // Enabled 1, use count 3, mounted 0 and access type 8 are fixed for every controller. Only the
    // arguments vary.
    void addController(int id, int deviceId, int clientId, int active, int snrVolume, int assoc,
                       const std::string& user, const std::string& folder)
    {
        db->exec("INSERT INTO MMDeviceController (deviceControllerId, clientId, deviceId, deviceControllerActive, "
                 "deviceControllerEnabled, SNRVolumeId, useCount, userName, userPassword, folder, deviceMounted, "
                 "DeviceAccessType, credentialAssocId) VALUES (" +
                 std::to_string(id) + ", " + std::to_string(clientId) + ", " + std::to_string(deviceId) + ", " +
                 std::to_string(active) + ", 1, " + std::to_string(snrVolume) + ", 3, '" + user + "', '" + kSecret +
                 "', '" + folder + "', 0, 8, " + std::to_string(assoc) + ")");
    }

    RecordingLogSink log;
    ZQMMDBDeviceInfo facade;
};

// This checks the values that are the same in every list shape. deviceValue4 is expected to be 0
// although number 4 is stored, and deviceValue3 differs by shape, so each test checks it on its
// own.
template <class Device> void expectDeviceNumbers(const Device& d, int id)
{
    const int base = id * 1000 + 100;
    EXPECT_EQ(id, d.deviceId);
    EXPECT_EQ(base + 1, d.deviceValue1);
    EXPECT_EQ(base + 2, d.deviceValue2);
    EXPECT_EQ(0, d.deviceValue4);
    EXPECT_EQ(base + 5, d.deviceValue5);
    EXPECT_EQ(base + 10, d.deviceValue10);
}

TEST_F(DeviceInfoTest, CurrentListHasDevicesWithTheirControllers)
{
    MMGetDeviceListResp resp;
    // Setting the count to 77 shows that the list resets it before filling.
    resp.numDevices = 77; // cleared first
    ASSERT_EQ(0, facade.getdeviceList(resp));
    ASSERT_EQ(2, resp.numDevices);
    const MMDeviceInfo& d1 = resp.deviceList[0];
    expectDeviceNumbers(d1, 1);
    EXPECT_STREQ("dev1", d1.deviceName);
    EXPECT_EQ(1103, d1.deviceValue3);
    EXPECT_EQ(1112, d1.deviceValue11);
    ASSERT_EQ(2, d1.numControllers);
    const MMDeviceControllerMsg& c11 = d1.controllers[0];
    EXPECT_EQ(11, c11.deviceControllerId);
    EXPECT_EQ(501, c11.clientId);
    EXPECT_EQ(1, c11.activeOrCredentialId);
    EXPECT_EQ(1, c11.deviceControllerEnabled);
    EXPECT_EQ(900, c11.snrVolumeId);
    EXPECT_STREQ("user11", c11.userName);
    EXPECT_STREQ(kSecret, c11.password);
    EXPECT_EQ(8, c11.deviceAccessType);
    // A folder that fills the row's field is cut to the entry and ends in it.
    EXPECT_EQ(std::string(1023, 'f'), c11.folder);
    // Outside the listing the active flag stays, credential association or not.
    EXPECT_EQ(0, d1.controllers[1].activeOrCredentialId);

    // Device 2 has no controllers, so its count is 0 and its array pointer is null.
    const MMDeviceInfo& d2 = resp.deviceList[1];
    expectDeviceNumbers(d2, 2);
    EXPECT_EQ(std::string(127, 'n'), d2.deviceName);
    EXPECT_EQ(0, d2.numControllers);
    EXPECT_EQ(nullptr, d2.controllers);

    facade.freeGetDeviceList(resp);
    EXPECT_EQ(nullptr, resp.deviceList);
    EXPECT_EQ(0, resp.numDevices);
    facade.freeGetDeviceList(resp); // harmless twice
}

TEST_F(DeviceInfoTest, Release59ListKeepsTheActiveFlag)
{
    // The release 59 shape carries the controllers' active flag in its own field, so controller 12
    // still reads 0.
    Rel59MMGetDeviceListResp resp;
    ASSERT_EQ(0, facade.getdeviceList(resp));
    ASSERT_EQ(2, resp.numDevices);
    expectDeviceNumbers(resp.deviceList[0], 1);
    EXPECT_EQ(1103, resp.deviceList[0].deviceValue3);
    ASSERT_EQ(2, resp.deviceList[0].numControllers);
    EXPECT_EQ(1, resp.deviceList[0].controllers[0].deviceControllerActive);
    EXPECT_EQ(0, resp.deviceList[0].controllers[1].deviceControllerActive);
    EXPECT_STREQ("/f12", resp.deviceList[0].controllers[1].folder);
    facade.freeGetDeviceList(resp);
    EXPECT_EQ(nullptr, resp.deviceList);
    EXPECT_EQ(0, resp.numDevices);
}

// The listing puts number 18 into deviceValue3, giving 1118 and not 1103. A controller with
// association 0 keeps its active flag (1), while one with association 7 gets credential 4242.
TEST_F(DeviceInfoTest, ListingShowsCredentialIdsAndTheLastNumber)
{
    MMGetInfoForLDConfig70Resp resp;
    ASSERT_EQ(0, facade.getdeviceList70(resp));
    ASSERT_EQ(2u, resp.numDevices);
    const MMDeviceInfo& d1 = resp.deviceList[0];
    EXPECT_EQ(1118, d1.deviceValue3); // number 18 in the listing
    EXPECT_EQ(0, d1.deviceValue4);
    EXPECT_EQ(1112, d1.deviceValue11);
    ASSERT_EQ(2, d1.numControllers);
    EXPECT_EQ(1, d1.controllers[0].activeOrCredentialId);    // association 0: active flag
    EXPECT_EQ(4242, d1.controllers[1].activeOrCredentialId); // association 7: credential
    ZQMMDBConfig().freeInfoForLDConfig(resp);
}

TEST_F(DeviceInfoTest, NoDevicesLeavesTheResponsesEmptyOrAsTheyWere)
{
    // Controllers are deleted before their devices.
    db->exec("DELETE FROM MMDeviceController; DELETE FROM MMDevice");
    MMGetDeviceListResp current;
    // Unlike the copy manager list, the plain device lists answer an empty table with a null
    // array.
    EXPECT_EQ(0, facade.getdeviceList(current));
    EXPECT_EQ(0, current.numDevices);
    EXPECT_EQ(nullptr, current.deviceList);
    Rel59MMGetDeviceListResp old;
    EXPECT_EQ(0, facade.getdeviceList(old));
    EXPECT_EQ(nullptr, old.deviceList);

    MMGetInfoForLDConfig70Resp listing;
    // The listing with no devices leaves the caller's array and count of 1 in place, and the
    // listing's release frees them.
    MMDeviceInfo* kept = new MMDeviceInfo[1];
    listing.deviceList = kept;
    listing.numDevices = 1;
    EXPECT_EQ(0, facade.getdeviceList70(listing));
    EXPECT_EQ(kept, listing.deviceList);
    EXPECT_EQ(1u, listing.numDevices);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
}

TEST_F(DeviceInfoTest, ReadFailuresGiveTheTableErrorAndReleaseEverything)
{
    struct Case {
        const char* pattern;
        const char* logFragment;
    };
    const Case cases[] = {
        {"FROM \"MMDevice\"", "Unable get List of devices due to error"},
        {"FROM \"MMDeviceController\"", "Unable get List of DeviceController for device <dev1>due to error"},
    };
    // Each case starts from a cleared log, no armed faults and a fresh facade, so nothing from the
    // previous case shows up. The failing read returns -1 with code 259 and the driver's text. The
    // count is 0, and any arrays already filled are freed by the release.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        log.clear();
        zqDbClearFaults();
        zqArmFault(c.pattern, 1, 10, "disk I/O error");
        ZQMMDBDeviceInfo f;
        MMGetDeviceListResp resp;
        EXPECT_EQ(-1, f.getdeviceList(resp));
        EXPECT_EQ(259, f.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(f.m_errorString, "disk I/O error"));
        EXPECT_TRUE(log.contains(c.logFragment));
        EXPECT_EQ(0, resp.numDevices);
        f.freeGetDeviceList(resp); // whatever was filled goes (sanitizer)
        EXPECT_EQ(nullptr, resp.deviceList);
    }
    // The first device's second controller fails (its credential cannot be
    // read; the controllers of all devices come in one read): the arrays
    // filled so far are released by the listing's release too.
    zqDbClearFaults();
    // The listing fails on the credential read of device 1's second controller. The count reads 0,
    // but the device array with that device's two controllers stays attached, and
    // freeInfoForLDConfig must free it.
    zqArmFault("FROM \"APP_CredentialAssoc\"", 1, 10, "disk I/O error");
    MMGetInfoForLDConfig70Resp listing;
    EXPECT_EQ(-1, facade.getdeviceList70(listing));
    EXPECT_EQ(0u, listing.numDevices);
    ASSERT_NE(nullptr, listing.deviceList);
    EXPECT_EQ(2, listing.deviceList[0].numControllers);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
    EXPECT_EQ(nullptr, listing.deviceList);
}

// The listing reads the credentials of all controllers at once: a second
// statement on the association table would fail, and none runs.
TEST_F(DeviceInfoTest, ListingReadsEveryControllersCredentialInOneStatement)
{
    // Device 3 has three controllers: associations 9 and 10 give credentials 6001 and 6002, and
    // association 0 keeps the active flag 1. Faults are cleared right after the call so the checks
    // and release run unfaulted.
    addDevice(3, "dev3");
    addController(13, 3, 503, 1, 0, /*assoc*/ 9, "user13", "/f13");
    addController(14, 3, 504, 1, 0, /*assoc*/ 10, "user14", "/f14");
    addController(15, 3, 505, 1, 0, /*assoc*/ 0, "user15", "/f15");
    db->exec("INSERT INTO APP_CredentialAssoc (assocId, credentialId, entityId, entityType) VALUES "
             "(9, 6001, 13, 186), (10, 6002, 14, 186)");
    zqArmFault("FROM \"APP_CredentialAssoc\"", 2, 10, "disk I/O error");
    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getdeviceList70(listing));
    zqDbClearFaults();
    ASSERT_EQ(3u, listing.numDevices);
    ASSERT_EQ(2, listing.deviceList[0].numControllers);
    EXPECT_EQ(1, listing.deviceList[0].controllers[0].activeOrCredentialId);
    EXPECT_EQ(4242, listing.deviceList[0].controllers[1].activeOrCredentialId);
    const MMDeviceInfo& d3 = listing.deviceList[2];
    ASSERT_EQ(3, d3.numControllers);
    EXPECT_EQ(6001, d3.controllers[0].activeOrCredentialId);
    EXPECT_EQ(6002, d3.controllers[1].activeOrCredentialId);
    EXPECT_EQ(1, d3.controllers[2].activeOrCredentialId);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
}

TEST_F(DeviceInfoTest, UnresolvableCredentialFailsTheListingWithACode)
{
    // Association 8 belongs to another controller: no credential.
    db->exec("UPDATE MMDeviceController SET credentialAssocId = 8 WHERE deviceControllerId = 12");
    // Association 8 names entity 99, not controller 12, so no credential resolves. The listing
    // returns -1 with 259 and a count of 0.
    MMGetInfoForLDConfig70Resp listing;
    EXPECT_EQ(-1, facade.getdeviceList70(listing));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(0u, listing.numDevices);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
    // The plain list does not look credentials up.
    MMGetDeviceListResp resp;
    EXPECT_EQ(0, facade.getdeviceList(resp));
    facade.freeGetDeviceList(resp);
}

TEST_F(DeviceInfoTest, SnrControllerSwitchWritesTwoOrZero)
{
    // Controller 12 carries volume 901. Activating it writes 2 to its deviceMounted and leaves
    // controller 11 at 0, and deactivating writes 0 back.
    EXPECT_EQ(0, facade.activateControllerBySNRVolId(901, nullptr));
    EXPECT_EQ(2, db->queryInt("SELECT deviceMounted FROM MMDeviceController WHERE deviceControllerId = 12"));
    EXPECT_EQ(0, db->queryInt("SELECT deviceMounted FROM MMDeviceController WHERE deviceControllerId = 11"));
    EXPECT_EQ(0, facade.deactivateControllerBySNRVolId(901, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT deviceMounted FROM MMDeviceController WHERE deviceControllerId = 12"));
    EXPECT_EQ(-1, facade.activateControllerBySNRVolId(777, nullptr)); // no such controller
}

TEST_F(DeviceInfoTest, SnrInUseAnswersTellNotFoundFromFailure)
{
    // Device 2's number 4 becomes 55, so partition 55 is in use. Volume 900 belongs to controller
    // 11.
    db->exec("UPDATE MMDevice SET deviceNumber4 = 55 WHERE deviceId = 2");
    bool used = false;
    EXPECT_EQ(0, facade.isSNRPartitionBeingUsed(55, used));
    EXPECT_TRUE(used);
    EXPECT_EQ(0, facade.isSNRVolumeBeingUsed(900, used));
    EXPECT_TRUE(used);

    // A fresh facade shows that "not found" answers 0 with used false but still leaves code 259
    // behind.
    ZQMMDBDeviceInfo f;
    used = true;
    EXPECT_EQ(0, f.isSNRPartitionBeingUsed(56, used));
    EXPECT_FALSE(used);
    EXPECT_EQ(259, f.getErrorCode());
    used = true;
    EXPECT_EQ(0, f.isSNRVolumeBeingUsed(999, used));
    EXPECT_FALSE(used);
    EXPECT_EQ(259, f.getErrorCode());

    // A database failure is not "not in use": the answer errs on the safe side.
    zqArmFault("FROM \"MMDevice\"", 1, 10, "disk I/O error");
    // used starts false, so the true seen after the -1 was written by the failing call itself.
    used = false;
    EXPECT_EQ(-1, f.isSNRPartitionBeingUsed(56, used));
    EXPECT_TRUE(used);
    zqArmFault("FROM \"MMDeviceController\"", 1, 10, "disk I/O error");
    used = false;
    EXPECT_EQ(-1, f.isSNRVolumeBeingUsed(999, used));
    EXPECT_TRUE(used);
}

// ---------------------------------------------------------------- every fault

// The device count of a list never announces entries that are not there.
template <class Resp> void expectCountWithin(const Resp& resp)
{
    // The cast lets one loop serve both the signed and unsigned device counts. Controller arrays
    // are checked only when a device array exists.
    EXPECT_FALSE(resp.numDevices > 0 && resp.deviceList == nullptr);
    if (resp.deviceList == nullptr)
        return;
    for (int i = 0; i < static_cast<int>(resp.numDevices); ++i)
        EXPECT_FALSE(resp.deviceList[i].numControllers > 0 && resp.deviceList[i].controllers == nullptr) << i;
}

// One sweep for each of the three shapes. A 0 answer must hold both devices where the count is
// checked, and every run ends with its shape's release.
TEST_F(DeviceInfoTest, ListsFailOnEveryFailedReadAndAllocation)
{
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDeviceInfo f;
            MMGetDeviceListResp resp;
            const int rc = f.getdeviceList(resp);
            seen.take(rc, f);
            expectCountWithin(resp);
            if (rc == 0) {
                EXPECT_EQ(2, resp.numDevices);
            }
            f.freeGetDeviceList(resp);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDeviceInfo f;
            Rel59MMGetDeviceListResp resp;
            const int rc = f.getdeviceList(resp);
            seen.take(rc, f);
            expectCountWithin(resp);
            f.freeGetDeviceList(resp);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDeviceInfo f;
            MMGetInfoForLDConfig70Resp listing;
            const int rc = f.getdeviceList70(listing);
            seen.take(rc, f);
            expectCountWithin(listing);
            if (rc == 0) {
                EXPECT_EQ(2u, listing.numDevices);
            }
            ZQMMDBConfig().freeInfoForLDConfig(listing);
            return seen;
        });
}

TEST_F(DeviceInfoTest, SnrSwitchAndAnswersFailOnEveryFault)
{
    ZqReadSweepOptions switches;
    // The switches change rows, so the sweep is told they write.
    switches.writes = true;
    for (const bool activate : {true, false}) {
        SCOPED_TRACE(activate ? "activate" : "deactivate");
        zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZqReadSeen seen;
                ZQMMDBDeviceInfo f;
                const int rc = activate ? f.activateControllerBySNRVolId(901, nullptr)
                                        : f.deactivateControllerBySNRVolId(901, nullptr);
                seen.take(rc, f);
                return seen;
            },
            switches);
    }
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDeviceInfo f;
            bool partition = false;
            bool volume = false;
            // Partition 1104 is device 1's number 4 (1*1000+100+4), and volume 900 is controller
            // 11's. Both are present, so a 0 answer must report both as in use.
            int rc = f.isSNRPartitionBeingUsed(1104, partition);
            if (rc == 0)
                rc = f.isSNRVolumeBeingUsed(900, volume);
            seen.take(rc, f);
            EXPECT_TRUE(partition); // failed or found: never "not in use"
            EXPECT_TRUE(rc != 0 || volume);
            return seen;
        });
}

// No controller carries the volume: -1 with the table's code and text.
TEST_F(DeviceInfoTest, SnrSwitchWithoutAControllerLeavesACodeAndText)
{
    for (const bool activate : {true, false}) {
        // Each switch gets its own facade, so the 259 and the "no such row" text come from that
        // switch alone.
        ZQMMDBDeviceInfo f;
        EXPECT_EQ(-1,
                  activate ? f.activateControllerBySNRVolId(777, nullptr)
                           : f.deactivateControllerBySNRVolId(777, nullptr));
        EXPECT_EQ(259, f.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(f.m_errorString, "no such row"));
    }
}

// A list that clears its response frees the header's error text first.
TEST_F(DeviceInfoTest, AReusedListDoesNotLeakItsHeaderText)
{
    auto leave = [](MMSResponseHdr& header) {
        // The 34 bytes fit the 33-character text plus its terminator.
        header.errorString = new char[34];
        std::strcpy(header.errorString, "an earlier failure left this text");
    };
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the list fails" : "the list is read");
        zqDbClearFaults();
        // The fault is armed before each of the two lists, so each shape meets it in the failing
        // case.
        if (fails)
            zqArmFault("FROM \"MMDevice\"", 1, 10, "disk I/O error");
        MMGetDeviceListResp current;
        leave(current.respHdr);
        EXPECT_EQ(fails ? -1 : 0, facade.getdeviceList(current));
        EXPECT_EQ(nullptr, current.respHdr.errorString);
        facade.freeGetDeviceList(current);
        if (fails)
            zqArmFault("FROM \"MMDevice\"", 1, 10, "disk I/O error");
        Rel59MMGetDeviceListResp old;
        leave(old.respHdr);
        EXPECT_EQ(fails ? -1 : 0, facade.getdeviceList(old));
        EXPECT_EQ(nullptr, old.respHdr.errorString);
        facade.freeGetDeviceList(old);
#if defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer each pass must end with no leaked allocation, including the
        // header texts the lists replaced.
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#endif
    }
}

} // namespace
