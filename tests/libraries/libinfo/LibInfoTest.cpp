// Library description (ZQMMDBLibInfo::getLibInfo) over real tables: the
// library by id or by name, its default spare group, control paths with
// their client and library host entries, the slot arithmetic, the disk and
// de-configured libraries that have none of these, and the failure paths.
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Checks ZQMMDBLibInfo::getLibInfo over tables seeded by the fixture's helpers, which build their
// SQL from the arguments and insert libraries, spare groups, clients, controllers, host entries,
// slots and drives. addTapeLibrary builds library 1 together with slots and drives of library 2.
// expectTapeLibrary checks the whole response, including the counts derived from slots and drives
// and the array of control paths. A response that holds a control path array goes to
// freeGetLibraryInfoResp, which the tests call after success and failure alike. Failures are
// forced with zqArmFault on the nth statement that reads a table, and each must return -1 with
// code 259 and a text naming the failing read.
class LibInfoTest : public ZqDbTest {
protected:
    RecordingEventSink events;

    void addLibrary(int id, const std::string& name, int type)
    {
        // Fills every column getLibInfo reports. 4294967301 is 2^32 + 5 and 8589934600 is 2·2^32 +
        // 8, so the install and last-service times come back as their low 32 bits, 5 and 8.
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, LibrarySoftState, LibraryEnabled, "
                 "LibraryBroken, LibraryTypeId, BarCodeReaderPresent, LibraryInstallTime, LowWaterMarkMB, "
                 "LibraryVendor, LibraryModel, FirmwareRevision, SerialNumber, WWNNumber, LastServiceTime, DriveCount, "
                 "ExternalGUID, PrivateData, LibraryAttribute, DefaultMediaTypeId, LibraryStatusReason, "
                 "TURIntervalInSec, ConfigParams) VALUES (" +
                 std::to_string(id) + ", '" + name + "', 'alias of " + name + "', 3, 1, 0, " + std::to_string(type) +
                 ", 1, 4294967301, 500, 'VEND', 'MODEL-X', 'FW 1.2', 'SN-77', 'WWN-9', 8589934600, 4, 'GUID-1', "
                 "'private', 17, 8, 21, 60, 'params')");
    }
    void addSpareGroup(int id, int library, int type, const std::string& name)
    {
        // SpareGroupText is "text of <name>", which the default spare group carries into the
        // response.
        db->exec("INSERT INTO MMSpareGroup (SpareGroupId, SpareGroupName, LibraryId, SpareGroupType, SpareGroupText) "
                 "VALUES (" +
                 std::to_string(id) + ", '" + name + "', " + std::to_string(library) + ", " + std::to_string(type) +
                 ", 'text of " + name + "')");
    }
    void addClient(int id, const std::string& hostName)
    {
        // The host name becomes clientHostName of each controller that names this client.
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (" + std::to_string(id) + ", 'client" +
                 std::to_string(id) + "', '" + hostName + "')");
    }
    void addController(int id, int library, int client, int alive, int enabled, int connectionType)
    {
        // alive goes to LibraryControllerSoftState and enabled to LibraryControllerEnabled. Type 6
        // and SCSI id "0:1:<id>" are fixed, so a.type and a.scsiId can be checked.
        db->exec("INSERT INTO MMLibraryController (LibraryControllerId, LibraryControllerName, ClientId, LibraryId, "
                 "LibraryControllerSoftState, LibraryControllerType, LibraryControllerEnabled, "
                 "LibraryControllerActive, ConnectionType, SCSIId) VALUES (" +
                 std::to_string(id) + ", 'lcp" + std::to_string(id) + "', " + std::to_string(client) + ", " +
                 std::to_string(library) + ", " + std::to_string(alive) + ", 6, " + std::to_string(enabled) + ", 1, " +
                 std::to_string(connectionType) + ", '0:1:" + std::to_string(id) + "')");
    }
    void addHostInfo(int controller)
    {
        // Fills serverVersion, netHostName and deviceName of that controller; controllers without
        // a host entry report these fields empty.
        db->exec("INSERT INTO MMLibraryHostInfo (LibraryControllerId, NetHostName, DeviceName, ServerVersion, "
                 "ClientId) VALUES (" +
                 std::to_string(controller) + ", 'server.example', '/dev/changer0', '11.80', 3)");
    }
    // count slots of library, the first `occupied` holding media, the first
    // `own` of those with a volume, the last `iePorts` import/export ports.
    void addSlots(int library, int count, int occupied, int own, int iePorts)
    {
        for (int i = 1; i <= count; ++i) {
            // Occupied slot i holds medium library*1000 + i, for example 1001 to 1040 for library
            // 1, so media of different libraries never collide; free slots hold medium 0.
            const int media = i <= occupied ? library * 1000 + i : 0;
            // With count 100 and iePorts 5, slots 96 to 100 get type 2 and the rest type 1.
            const int type = i > count - iePorts ? 2 : 1;
            db->exec("INSERT INTO MMSlot (LibraryId, MediaId, SlotNumber3) VALUES (" + std::to_string(library) + ", " +
                     std::to_string(media) + ", " + std::to_string(type) + ")");
            // A volume row marks the medium as one of the library's own media.
            if (i <= own)
                db->exec("INSERT INTO MMVolume (VolumeName, MediaId) VALUES ('v', " + std::to_string(media) + ")");
        }
    }
    void addDrives(int library, int occupied, int empty)
    {
        // Drives are linked to the library only through master pool library*10.
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (" +
                 std::to_string(library * 10) + ", 'mp', " + std::to_string(library) + ")");
        // The first `occupied` drives get DriveOccupied 1 and the rest 0.
        for (int i = 0; i < occupied + empty; ++i)
            db->exec("INSERT INTO MMDrive (DriveName, MasterPoolId, DriveOccupied) VALUES ('d', " +
                     std::to_string(library * 10) + ", " + (i < occupied ? "1" : "0") + ")");
    }

    // A tape library 1 with two controllers (the second with a library host
    // entry), 100 slots (40 occupied, 30 with own media, 5 ports) and 2 of
    // 3 drives occupied.
    void addTapeLibrary()
    {
        addLibrary(1, "tape1", 1);
        addSpareGroup(9, 1, 16, "foreign");
        addSpareGroup(4, 1, 1, "default");
        addSpareGroup(6, 1, 1, "second");
        addClient(2, "ma2.example");
        addClient(3, "ma3.example");
        addController(11, 1, 2, 1, 0, 0);
        addController(12, 1, 3, 0, 1, 1);
        addHostInfo(12);
        addSlots(1, 100, 40, 30, 5);
        addDrives(1, 2, 1);
        // Another library's rows stay out of the counts.
        addSlots(2, 7, 7, 7, 1);
        addDrives(2, 3, 0);
    }
};

// Checks the full response for the library that addTapeLibrary builds, whether it was found by id
// or by name.
void expectTapeLibrary(const MMGetLibraryInfoResp& resp)
{
    EXPECT_STREQ("tape1", resp.libraryName);
    EXPECT_STREQ("alias of tape1", resp.aliasName);
    EXPECT_STREQ("GUID-1", resp.guid);
    EXPECT_STREQ("VEND", resp.vendor);
    EXPECT_STREQ("MODEL-X", resp.model);
    EXPECT_STREQ("FW 1.2", resp.firmwareRevision);
    EXPECT_STREQ("SN-77", resp.serialNumber);
    EXPECT_STREQ("WWN-9", resp.wwn);
    EXPECT_STREQ("private", resp.privateData);
    EXPECT_STREQ("params", resp.configParams);
    EXPECT_EQ(4, resp.driveCount);
    EXPECT_EQ(1, resp.libraryTypeId);
    EXPECT_EQ(3, resp.softState);
    EXPECT_EQ(1, resp.enabled);
    EXPECT_EQ(1, resp.barCodeReaderPresent);
    EXPECT_EQ(5, resp.installTime);     // low 32 bits of 0x100000005
    EXPECT_EQ(8, resp.lastServiceTime); // low 32 bits of 0x200000008
    EXPECT_EQ(17, resp.attribute);
    EXPECT_EQ(8, resp.defaultMediaTypeId);
    EXPECT_EQ(21, resp.statusReason);
    EXPECT_EQ(500, resp.lowWaterMarkMB);
    EXPECT_EQ(60, resp.turIntervalSec);
    // Default spare group: the first regular one.
    EXPECT_EQ(4, resp.defaultSpareGroupId);
    EXPECT_STREQ("default", resp.defaultSpareGroupName);
    EXPECT_STREQ("text of default", resp.defaultSpareGroupText);
    // 100 slots, 40 occupied, 2 occupied drives, 5 ports, 30 own media.
    EXPECT_EQ(100, resp.totalSlots);
    // Occupied counts slots and drives, 40 + 2 = 42. Own media are 30 + 2 = 32. Free slots are 100
    // - 42 - 5 ports = 53.
    EXPECT_EQ(42, resp.occupied);
    EXPECT_EQ(32, resp.talvexMedia);
    EXPECT_EQ(53, resp.freeSlots);

    ASSERT_EQ(2, resp.numLcps);
    ASSERT_NE(nullptr, resp.lcpList);
    // Controller 11 has no host entry, so its three host fields are empty.
    const MMLcpInfo& a = resp.lcpList[0];
    EXPECT_EQ(11, a.libraryControllerId);
    EXPECT_EQ(2, a.clientId);
    EXPECT_STREQ("ma2.example", a.clientHostName);
    EXPECT_EQ(0, a.stateNumber1);
    EXPECT_EQ(1, a.stateNumber2); // alive
    EXPECT_EQ(0, a.stateNumber3); // enabled
    EXPECT_EQ(0, a.stateNumber4);
    EXPECT_EQ(6, a.type);
    EXPECT_STREQ("0:1:11", a.scsiId);
    EXPECT_STREQ("lcp11", a.lcpName);
    EXPECT_EQ(0, a.connectionType);
    EXPECT_STREQ("", a.serverVersion);
    EXPECT_STREQ("", a.netHostName);
    EXPECT_STREQ("", a.deviceName);
    // Controller 12 is not alive but is enabled, and it has the host entry from addHostInfo(12).
    const MMLcpInfo& b = resp.lcpList[1];
    EXPECT_EQ(12, b.libraryControllerId);
    EXPECT_STREQ("ma3.example", b.clientHostName);
    EXPECT_EQ(0, b.stateNumber2);
    EXPECT_EQ(1, b.stateNumber3);
    EXPECT_EQ(1, b.stateNumber4);
    EXPECT_EQ(1, b.connectionType);
    EXPECT_STREQ("11.80", b.serverVersion);
    EXPECT_STREQ("server.example", b.netHostName);
    EXPECT_STREQ("/dev/changer0", b.deviceName);
}

TEST_F(LibInfoTest, ByIdDescribesLibrarySlotsDrivesAndControlPaths)
{
    addTapeLibrary();
    ZQMMDBLibInfo facade;
    MMGetLibraryInfoReq req;
    req.libraryId = 1;
    MMGetLibraryInfoResp resp;
    ASSERT_EQ(0, facade.getLibInfo(req, resp));
    expectTapeLibrary(resp);
    // Release frees the control path array and resets the pointer and the count, which makes the
    // second release below a no-op.
    facade.freeGetLibraryInfoResp(resp);
    EXPECT_EQ(nullptr, resp.lcpList);
    EXPECT_EQ(0, resp.numLcps);
    facade.freeGetLibraryInfoResp(resp); // a second release is harmless
}

TEST_F(LibInfoTest, ByNameGivesTheSameDescription)
{
    addTapeLibrary();
    // A second library is added so that the name lookup must actually pick tape1.
    addLibrary(2, "other", 1);
    ZQMMDBLibInfo facade;
    MMGetLibraryInfoReq req;
    // Id -1 makes getLibInfo look the library up by name.
    req.libraryId = -1;
    std::snprintf(req.libraryName, sizeof req.libraryName, "%s", "TAPE1"); // names compare without case
    MMGetLibraryInfoResp resp;
    ASSERT_EQ(0, facade.getLibInfo(req, resp));
    expectTapeLibrary(resp);
    facade.freeGetLibraryInfoResp(resp);
}

// A request that names no library (id -1, empty name) is refused with 103
// before anything is read; like the unknown library and a failed read, it
// leaves a code and a text of its own, never an earlier call's, and writes
// nothing of the response.
TEST_F(LibInfoTest, AFailureLeavesItsOwnCodeAndText)
{
    addTapeLibrary();
    // Each read primes totalSlots with 77 and then checks that neither it nor libraryName was
    // written by the failing call.
    auto describe = [](int libraryId, int faultNth) {
        return [libraryId, faultNth](ZQMMDBLibInfo& facade) {
            if (faultNth > 0)
                zqArmFault("FROM \"MMSlot\"", faultNth, 10, "disk I/O error");
            MMGetLibraryInfoReq req;
            req.libraryId = libraryId;
            MMGetLibraryInfoResp resp;
            resp.totalSlots = 77;
            const int rc = facade.getLibInfo(req, resp);
            EXPECT_EQ(77, resp.totalSlots);
            EXPECT_STREQ("", resp.libraryName);
            facade.freeGetLibraryInfoResp(resp);
            return rc;
        };
    };
    zqExpectOwnFailures<ZQMMDBLibInfo>(
        {
            {"no library named", describe(-1, 0), -1, 103, "the request names no library"},
            {"unknown library", describe(404, 0), -1, 259, "MMLibraryDB::getInfo"},
            {"slot count failed", describe(1, 1), -1, 259, "disk I/O error"},
        },
        db.get());
}

TEST_F(LibInfoTest, DiskAndDeconfiguredLibrariesHaveNoSpareGroupControlPathsOrSlots)
{
    addClient(2, "ma2.example");
    // Types 3 and 9 each get a library with a spare group, a controller and slots, none of which
    // may reach the response.
    for (int type : {3, 9}) {
        SCOPED_TRACE(type);
        addLibrary(type, "lib5", type);
        addSpareGroup(50 + type, type, 1, "never read");
        addController(13 + type, type, 2, 1, 1, 0);
        addSlots(type, 10, 4, 2, 1);
        ZQMMDBLibInfo facade;
        MMGetLibraryInfoReq req;
        req.libraryId = type;
        MMGetLibraryInfoResp resp;
        // Sentinels: numLcps and talvexMedia must keep these values for these types, while the
        // slot counts and the spare group are zeroed.
        resp.numLcps = -3;
        resp.talvexMedia = -4;
        ASSERT_EQ(0, facade.getLibInfo(req, resp));
        EXPECT_STREQ("lib5", resp.libraryName);
        EXPECT_EQ(type, resp.libraryTypeId);
        EXPECT_EQ(0, resp.defaultSpareGroupId);
        EXPECT_STREQ("", resp.defaultSpareGroupName);
        EXPECT_EQ(0, resp.totalSlots);
        EXPECT_EQ(0, resp.occupied);
        EXPECT_EQ(0, resp.freeSlots);
        EXPECT_EQ(-3, resp.numLcps); // not written
        EXPECT_EQ(nullptr, resp.lcpList);
        EXPECT_EQ(-4, resp.talvexMedia);
    }
}

TEST_F(LibInfoTest, ClientReadFailingForSecondOfThreeControllersKeepsEntriesForTheRelease)
{
    addLibrary(1, "tape1", 1);
    addSpareGroup(4, 1, 1, "default");
    addClient(2, "ma2.example");
    addClient(4, "ma4.example");
    addController(11, 1, 2, 1, 1, 0);
    addController(12, 1, 3, 1, 1, 0); // client 3 does not exist
    addController(13, 1, 4, 1, 1, 0);
    ZQMMDBLibInfo facade;
    MMGetLibraryInfoReq req;
    req.libraryId = 1;
    MMGetLibraryInfoResp resp;
    // The description stops at controller 12's client read, after the default spare group and the
    // control path array are already in resp.
    EXPECT_EQ(-1, facade.getLibInfo(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "MMMiscDB::getClientInfo"));
    EXPECT_EQ(4, resp.defaultSpareGroupId);
    ASSERT_EQ(3, resp.numLcps);
    ASSERT_NE(nullptr, resp.lcpList);
    EXPECT_EQ(11, resp.lcpList[0].libraryControllerId);
    EXPECT_STREQ("ma2.example", resp.lcpList[0].clientHostName);
    // The array was allocated for all three controllers; the entries at and after the failing one
    // stay zero.
    EXPECT_EQ(0, resp.lcpList[1].libraryControllerId);
    EXPECT_EQ(0, resp.lcpList[2].libraryControllerId);
    // After a failure the caller still owns the array and must release it.
    facade.freeGetLibraryInfoResp(resp);
    EXPECT_EQ(nullptr, resp.lcpList);
}

// Every table read of the description failing: -1 with the table's code and
// text; the controller list is released (the sanitizer sees no leak) and the
// release frees what the response holds.
TEST_F(LibInfoTest, EveryFailingTableReadEndsTheDescription)
{
    // Each case names a table pattern, which matching statement to fail, and the read whose name
    // must appear in the error text.
    struct Case {
        const char* pattern;
        int nth;
        const char* operation;
    };
    // MMSlot is read four times in order, so nth 1 to 4 hit the total, occupied, import/export
    // port and own media reads. APP_Client uses nth 2, so its fault lands on the second client
    // read, not the first.
    const Case cases[] = {
        {"FROM \"MMLibrary\"", 1, "MMLibraryDB::getInfo"},
        {"FROM \"MMSpareGroup\"", 1, "MMSpareGroupDB::getDefaultSpareGrp"},
        {"FROM \"MMLibraryController\"", 1, "MMLibraryControllerDB::getListByLibraryId"},
        {"FROM \"APP_Client\"", 2, "MMMiscDB::getClientInfo"},
        {"FROM \"MMLibraryHostInfo\"", 1, "MMLibraryHostInfoDB::getInfo"},
        {"FROM \"MMSlot\"", 1, "MMSlotDB::getTotalSlots"},
        {"FROM \"MMSlot\"", 2, "MMSlotDB::getOccupiedSlots"},
        {"FROM \"MMSlot\"", 3, "MMSlotDB::doesLibraryHaveIEPorts"},
        {"FROM \"MMSlot\"", 4, "MMSlotDB::getTalvexMedia"},
        {"FROM \"MMDrive\"", 1, "MMDriveDB::getOccupiedDrives"},
    };
    addTapeLibrary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        // Clears any fault the previous case left unused before arming the next.
        zqDbClearFaults();
        zqArmFault(c.pattern, c.nth, 10, "disk I/O error");
        ZQMMDBLibInfo facade;
        MMGetLibraryInfoReq req;
        req.libraryId = 1;
        MMGetLibraryInfoResp resp;
        EXPECT_EQ(-1, facade.getLibInfo(req, resp));
        EXPECT_EQ(259, facade.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, c.operation)) << facade.m_errorString;
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "disk I/O error"));
        // Release after every failure must leave lcpList null, whatever stage the description
        // reached.
        facade.freeGetLibraryInfoResp(resp);
        EXPECT_EQ(nullptr, resp.lcpList);
    }
}

TEST_F(LibInfoTest, UnknownLibraryFails)
{
    // No rows are seeded here, so id 404 finds no library and the call fails with code 259.
    ZQMMDBLibInfo facade;
    MMGetLibraryInfoReq req;
    req.libraryId = 404;
    MMGetLibraryInfoResp resp;
    EXPECT_EQ(-1, facade.getLibInfo(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
}

TEST_F(LibInfoTest, ReleaseLeavesAnArrayWithoutCountAndFreesTheStatusText)
{
    ZQMMDBLibInfo facade;
    MMGetLibraryInfoResp resp;
    MMLcpInfo* array = new MMLcpInfo[1];
    resp.lcpList = array;
    // With a count of 0, release keeps the non-null array, which is freed below, but it still
    // frees errorString and sets it to null.
    resp.numLcps = 0;
    // errorString is allocated with new[] because release frees it.
    resp.respHdr.errorString = new char[6];
    std::snprintf(resp.respHdr.errorString, 6, "%s", "error");
    facade.freeGetLibraryInfoResp(resp);
    EXPECT_EQ(array, resp.lcpList);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    delete[] array;
}

} // namespace
