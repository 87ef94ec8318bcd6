// The configuration listing (ZQMMDBConfig::getInfoForLDConfig): the in-list
// text, the order of its list calls and their gating by mode, a failing list
// stopping it with its code in the response header, the tolerated drive
// controller code 897, and its release (freeInfoForLDConfig) after every
// exit path and on responses filled by hand.
//
// The lists run the procedures' bodies over real tables, each call noted;
// the lists that read tables are failed through their tables.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

char* heapText(const char* text)
{
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

class ConfigListingTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        for (const char* name :
             {"MMConfigGetMediaAgentList", "MMConfigGetLibraryList", "MMConfigGetLCPList", "MMConfigGetMasterPoolList",
              "MMConfigGetDrivePoolList", "MMConfigGetMountPathList", "MMConfigGetDriveList",
              "MMS2GetDriveControllerlist", "MMConfigGetCopyManagerList", "MMConfigGetCopyManagerCtrlList"})
            zqSpyOnProcedure(*db, name);
        // The media agents the tests name.
        addClient(2, "ma1", "lib.host");
        db->insert("MMHost", {{"ClientId", "2"}});
        addClient(6, "ma2", "ma2.example");
        addClient(7, "it's", "its.example");
    }
    void TearDown() override
    {
        facade.freeInfoForLDConfig(resp);
        ZqDbTest::TearDown();
    }

    void addClient(int id, const std::string& name, const std::string& netHostName)
    {
        db->insert("APP_Client",
                   {{"id", std::to_string(id)},
                    {"name", ZqTestDatabase::lit(name)},
                    {"net_hostname", ZqTestDatabase::lit(netHostName)}});
    }

    // One row in each of the four lists built here: media agent ma1 (client
    // 2, host lib.host) runs controller 4 of library 3 and reaches mount
    // path 5 through a device it has a controller of.
    void addOneRowEach()
    {
        db->insert("MMLibrary", {{"LibraryId", "3"}, {"LibraryName", "'lib3'"}});
        db->insert("MMLibraryController", {{"LibraryControllerId", "4"}, {"ClientId", "2"}, {"LibraryId", "3"}});
        db->insert("MMMountPath",
                   {{"MountPathId", "5"},
                    {"MountPathName", "'/mnt/a'"},
                    {"UserName", "'u'"},
                    {"UserPassword", "'p'"},
                    {"MountPathTypeId", "2"},
                    {"LibraryId", "3"}});
        db->insert("MMMountPathToStorageDevice", {{"MountPathId", "5"}, {"DeviceId", "8"}});
        db->insert("MMDeviceController", {{"deviceControllerId", "9"}, {"clientId", "2"}, {"deviceId", "8"}});
    }

    static Calls firstGroup(const std::string& text, int mode)
    {
        (void)mode; // the drive controller list's mode is checked in its own tests
        return {"MMConfigGetMediaAgentList|\"\"",    "MMConfigGetLibraryList|" + text,   "MMConfigGetLCPList|" + text,
                "MMConfigGetMasterPoolList|" + text, "MMConfigGetDrivePoolList|" + text, "MMConfigGetDriveList|" + text,
                "MMS2GetDriveControllerlist|" + text};
    }
    static Calls fullListing(const std::string& text)
    {
        Calls calls = firstGroup(text, 1);
        const Calls more = {"MMConfigGetCopyManagerList|" + text, "MMConfigGetCopyManagerCtrlList|" + text,
                            "MMConfigGetMountPathList|" + text};
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    }

    RecordingLogSink log;
    RecordingEventSink events;
    ZQMMDBConfig facade;
    MMGetInfoForLDConfig70Resp resp;
};

TEST(ConfigInListTest, NamesInQuotesSeparatedByCommasWithEveryQuoteDoubled)
{
    struct Case {
        std::vector<std::string> names;
        const char* text;
    };
    const Case cases[] = {
        {{"ma1", "ma2"}, "('ma1','ma2')"},
        {{}, "()"},
        {{"one"}, "('one')"},
        {{"o'neil", "x')); DROP TABLE MMLibrary; --"}, "('o''neil','x'')); DROP TABLE MMLibrary; --')"},
        {{"''", " sp ace "}, "('''''',' sp ace ')"},
        {{std::string("cut\0')", 6), "b"}, "('cut','b')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, ZQMMDBConfig::buildMediaAgentInList(c.names));
}

TEST_F(ConfigListingTest, ModeGatesTheListsAndTheTextTheyReceive)
{
    struct Case {
        int mode;
        std::vector<std::string> names;
        Calls calls;
    };
    const Case cases[] = {
        {0, {"ma1", "ma2"}, firstGroup("('ma1','ma2')", 0)},
        {0, {}, firstGroup("()", 0)},
        {7, {"ma1"}, firstGroup("('ma1')", 7)},
        {2, {"ma1", "ma2"}, firstGroup("", 2)},
        {1, {"ma1", "ma2"}, fullListing("('ma1','ma2')")},
        {1, {"it's"}, fullListing("('it''s')")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        zqClearProcCalls(*db);
        EXPECT_EQ(0, facade.getInfoForLDConfig(c.names, c.mode, resp));
        EXPECT_EQ(c.calls, zqProcCalls(*db));
        EXPECT_EQ(0, resp.respHdr.errorCode);
        facade.freeInfoForLDConfig(resp);
    }
}

TEST_F(ConfigListingTest, FullListingFillsItsPairsAndNeverWritesTheReservedPair)
{
    addOneRowEach();
    MMLDConfigReservedInfo70* reserved = new MMLDConfigReservedInfo70[2];
    for (int i = 0; i < 2; ++i) {
        reserved[i].text1 = heapText("one");
        reserved[i].text2 = heapText("two");
    }
    resp.reservedList = reserved;
    resp.numReserved = 2;

    ASSERT_EQ(0, facade.getInfoForLDConfig({"ma1"}, 1, resp));
    ASSERT_EQ(1u, resp.numMediaAgents);
    EXPECT_EQ(2, resp.mediaAgentList[0].clientId);
    ASSERT_EQ(1u, resp.numLibraries);
    EXPECT_STREQ("lib.host", resp.libraryList[0].hostName);
    ASSERT_EQ(1u, resp.numLcps);
    EXPECT_EQ(4, resp.lcpList[0].libraryControllerId);
    ASSERT_EQ(1u, resp.numMountPaths);
    EXPECT_STREQ("/mnt/a", resp.mountPathList[0].mountPathName);
    EXPECT_EQ(reserved, resp.reservedList);
    EXPECT_EQ(2u, resp.numReserved);
    EXPECT_EQ(0u, resp.numDrives); // a list without rows leaves its pair alone
    EXPECT_EQ(nullptr, resp.driveList);

    facade.freeInfoForLDConfig(resp); // every text above released (sanitizer)
    EXPECT_EQ(nullptr, resp.reservedList);
    EXPECT_EQ(0u, resp.numReserved);
    EXPECT_EQ(nullptr, resp.mediaAgentList);
    EXPECT_EQ(nullptr, resp.libraryList);
    EXPECT_EQ(nullptr, resp.lcpList);
    EXPECT_EQ(nullptr, resp.mountPathList);
    EXPECT_EQ(0u, resp.numMountPaths);
}

// A list failing stops the listing: -1, its code in this facade (with the
// database-error flag) and in the response header, no later list read; the
// lists read before stay for the release.
TEST_F(ConfigListingTest, AFailingListStopsTheListingWithItsCode)
{
    struct Case {
        const char* fault; // statement that fails
        int code;
        std::size_t callsMade;
    };
    const Case cases[] = {
        {"EXEC MMConfigGetMediaAgentList", 262, 0},
        {"EXEC MMConfigGetLibraryList", 259, 1},
        {"EXEC MMConfigGetLCPList", 259, 2},
        {"EXEC MMConfigGetMasterPoolList", 259, 3},
        {"EXEC MMConfigGetDrivePoolList", 259, 4},
        {"EXEC MMConfigGetDriveList", 259, 5},
        {"EXEC MMS2GetDriveControllerlist", 262, 6},
        {"EXEC MMConfigGetCopyManagerList", 259, 7},
        {"EXEC MMConfigGetCopyManagerCtrlList", 259, 8},
        {"FROM \"MMCenteraInfo\"", 259, 9}, // the Centera lists read their tables
        {"FROM \"MMCenteraAccessNode\"", 259, 9},
        {"FROM \"MMDRUInfo\"", 259, 9}, // the DRU list reads its table
        {"FROM \"MMDevice\"", 259, 9},  // the device list reads its table
        {"EXEC MMConfigGetMountPathList", 262, 9},
    };
    addOneRowEach();
    const Calls all = fullListing("('ma1')");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        zqClearProcCalls(*db);
        zqDbClearFaults();
        zqArmFault(c.fault, 1, 10, "disk I/O error");
        ZQMMDBConfig listing;
        MMGetInfoForLDConfig70Resp r;
        EXPECT_EQ(-1, listing.getInfoForLDConfig({"ma1"}, 1, r));
        EXPECT_EQ(c.code, listing.getErrorCode());
        EXPECT_TRUE(listing.m_bDBError);
        EXPECT_EQ(c.code, r.respHdr.errorCode);
        EXPECT_EQ(Calls(all.begin(), all.begin() + static_cast<long>(c.callsMade)), zqProcCalls(*db));
        // Lists read before the failure stay filled.
        EXPECT_EQ(c.callsMade >= 1 ? 1u : 0u, r.numMediaAgents);
        EXPECT_EQ(c.callsMade >= 2 ? 1u : 0u, r.numLibraries);
        listing.freeInfoForLDConfig(r); // nothing left behind (sanitizer)
        EXPECT_EQ(nullptr, r.mediaAgentList);
        EXPECT_EQ(nullptr, r.libraryList);
        EXPECT_EQ(nullptr, r.lcpList);
        EXPECT_EQ(nullptr, r.mountPathList);
    }
}

TEST_F(ConfigListingTest, DriveControllerCode897DoesNotStopTheListing)
{
    addOneRowEach();
    // ma1's network host name is gone: the drive controller list cannot
    // resolve it.
    db->exec("UPDATE APP_Client SET net_hostname = '' WHERE id = 2");
    EXPECT_EQ(0, facade.getInfoForLDConfig({"ma1"}, 1, resp));
    EXPECT_EQ(897, facade.getErrorCode());
    EXPECT_FALSE(facade.m_bDBError);
    EXPECT_EQ(0, resp.respHdr.errorCode);
    EXPECT_EQ(fullListing("('ma1')"), zqProcCalls(*db));
    EXPECT_EQ(1u, resp.numMountPaths);
    facade.freeInfoForLDConfig(resp);

    // In the short mode the listing ends right after it, with success.
    ZQMMDBConfig shortListing;
    MMGetInfoForLDConfig70Resp r;
    EXPECT_EQ(0, shortListing.getInfoForLDConfig({"ma1"}, 0, r));
    EXPECT_EQ(897, shortListing.getErrorCode());
    shortListing.freeInfoForLDConfig(r);

    // A later failure overwrites the code.
    zqArmFault("EXEC MMConfigGetMountPathList", 1, 10, "disk I/O error");
    ZQMMDBConfig failing;
    MMGetInfoForLDConfig70Resp f;
    EXPECT_EQ(-1, failing.getInfoForLDConfig({"ma1"}, 1, f));
    EXPECT_EQ(262, failing.getErrorCode());
    EXPECT_EQ(262, f.respHdr.errorCode);
    failing.freeInfoForLDConfig(f);
}

TEST_F(ConfigListingTest, ReleaseOfAResponseNothingFilledFreesOnlyTheHeaderText)
{
    resp.respHdr.errorString = heapText("failed");
    resp.respHdr.errorCode = 259;
    facade.freeInfoForLDConfig(resp);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    EXPECT_EQ(259, resp.respHdr.errorCode);
    EXPECT_EQ(0u, resp.numLibraries);
    EXPECT_EQ(nullptr, resp.libraryList);
    facade.freeInfoForLDConfig(resp);
}

// Every pair placed by hand, with owned texts and controller arrays: all
// released, whatever the count says, and a second release is harmless.
TEST_F(ConfigListingTest, ReleaseFreesEveryPairWithWhatItsEntriesOwn)
{
    resp.respHdr.errorString = heapText("text");
    resp.mediaAgentList = new MMMediaAgentInfoExStruct70[2];
    resp.numMediaAgents = 2;
    resp.reservedList = new MMLDConfigReservedInfo70[2];
    resp.reservedList[0].text1 = heapText("a");
    resp.reservedList[1].text2 = heapText("b");
    resp.numReserved = 2;
    resp.copyMgrList = new MMCopyMgr[1];
    resp.numCopyMgrs = 1;
    resp.copyMgrCtrlList = new MMCopyMgrCtrl70[1];
    resp.numCopyMgrCtrls = 1;
    resp.centeraList = new MMCenteraInfoMsg[1];
    resp.numCenteras = 1;
    resp.accessNodeList = new MMCenteraAccessNodeInfoMsg[1];
    resp.numAccessNodes = 1;
    resp.druList = new MMDRUInfoMsg[1];
    resp.numDRUs = 1;
    resp.deviceList = new MMDeviceInfo[2];
    resp.deviceList[0].controllers = new MMDeviceControllerMsg[3];
    resp.deviceList[0].numControllers = 3;
    resp.numDevices = 2;
    resp.libraryList = new MMLibInfo70[2];
    resp.libraryList[1].hostName = heapText("host");
    resp.numLibraries = 2;
    resp.lcpList = new MMLcpInfo70[1];
    resp.numLcps = 1;
    resp.masterPoolList = new MMMasterDrivePoolInfo[1];
    resp.numMasterPools = 1;
    resp.drivePoolList = new MMDrivePoolFatInfo70[1];
    resp.drivePoolList[0].drivePoolName = heapText("pool");
    resp.drivePoolList[0].proxyClientHost = heapText("nas");
    resp.drivePoolList[0].proxyClientLogin = heapText("root");
    resp.drivePoolList[0].proxyClientPassword = heapText("stored");
    resp.drivePoolList[0].costCategory.categoryText1 = heapText("c1");
    resp.drivePoolList[0].costCategory.categoryText2 = heapText("c2");
    resp.numDrivePools = 1;
    resp.driveList = new MMDriveInfoEx70[1];
    resp.numDrives = 1;
    resp.dcpList = new MMDcpInfo70[1];
    resp.numDcps = 1;
    resp.mountPathList = new MMSMountpathInfo[1];
    resp.mountPathList[0].mountPathName = heapText("/mnt");
    resp.mountPathList[0].userName = heapText("user");
    resp.mountPathList[0].userPassword = heapText("secret");
    resp.numMountPaths = 1;

    facade.freeInfoForLDConfig(resp);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    const std::pair<std::uint32_t, const void*> pairs[] = {
        {resp.numMediaAgents, resp.mediaAgentList},
        {resp.numReserved, resp.reservedList},
        {resp.numCopyMgrs, resp.copyMgrList},
        {resp.numCopyMgrCtrls, resp.copyMgrCtrlList},
        {resp.numCenteras, resp.centeraList},
        {resp.numAccessNodes, resp.accessNodeList},
        {resp.numDRUs, resp.druList},
        {resp.numDevices, resp.deviceList},
        {resp.numLibraries, resp.libraryList},
        {resp.numLcps, resp.lcpList},
        {resp.numMasterPools, resp.masterPoolList},
        {resp.numDrivePools, resp.drivePoolList},
        {resp.numDrives, resp.driveList},
        {resp.numDcps, resp.dcpList},
        {resp.numMountPaths, resp.mountPathList},
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(0u, p.first);
        EXPECT_EQ(nullptr, p.second);
    }
    facade.freeInfoForLDConfig(resp);
}

// A pair whose array is set but whose count is 0 is released too, with what
// its entries own.
TEST_F(ConfigListingTest, ReleaseFreesAnArrayWhoseCountIsZero)
{
    resp.libraryList = new MMLibInfo70[1];
    resp.libraryList[0].hostName = heapText("host");
    resp.deviceList = new MMDeviceInfo[1];
    resp.deviceList[0].controllers = new MMDeviceControllerMsg[1];
    resp.reservedList = new MMLDConfigReservedInfo70[1];
    resp.reservedList[0].text1 = heapText("t");
    resp.mountPathList = new MMSMountpathInfo[1];
    resp.mountPathList[0].userPassword = heapText("secret");
    facade.freeInfoForLDConfig(resp);
    EXPECT_EQ(nullptr, resp.libraryList);
    EXPECT_EQ(nullptr, resp.deviceList);
    EXPECT_EQ(nullptr, resp.reservedList);
    EXPECT_EQ(nullptr, resp.mountPathList);
}

} // namespace
