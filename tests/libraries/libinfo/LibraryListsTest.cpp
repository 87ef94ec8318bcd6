// The library and library control path lists of the configuration listing
// (ZQMMDBLibInfo::fetchLibraryList70 and getLcpList): entries in row order
// from the procedures' bodies over real tables, texts cut to their fields,
// host names as owned texts; arrays sized by the first row's o_NumItems and
// never written past, and a database error on a later row, from procedure
// rows of the test's own.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetLCPList.h"
#include "Db/Proc/MMConfigGetLibraryList.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using Row = std::map<std::string, std::string>;

// By default the procedures run over real tables. useCannedRows replaces each procedure's rows
// with rows kept in that procedure's zqfx_ table, filled through add and addFailingRow.
class LibraryListsTest : public ZqDbTest {
protected:
    // Canned rows in place of both procedures' bodies, for the shapes a real
    // body cannot give (a count that disagrees with the rows, a failing row).
    void useCannedRows()
    {
        // The null pointer of the procedure's row type only selects the zqRowLayout overload that
        // gives that procedure's column layout.
        libraries = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetLibraryList_t*>(nullptr)),
                                                 "MMConfigGetLibraryList");
        lcps = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetLCPList_t*>(nullptr)),
                                            "MMConfigGetLCPList");
    }
    void addClient(int id, const std::string& name, const std::string& netHostName)
    {
        db->insert("APP_Client",
                   {{"id", std::to_string(id)},
                    {"name", ZqTestDatabase::lit(name)},
                    {"net_hostname", ZqTestDatabase::lit(netHostName)}});
    }
    // Releases whatever each test left in resp, including owned host names, even when an assertion
    // stopped the test early.
    void TearDown() override
    {
        facade.freeInfoForLDConfig(resp);
        ZqDbTest::TearDown();
    }

    // Every row carries o_NumItems, but only the first row's value sizes the array. An empty host
    // gives an entry whose hostName is null.
    Row library(int id, int numItems, const std::string& host = "")
    {
        return {{"o_LibraryId", std::to_string(id)},
                {"o_LibraryName", ZqProcRows::lit("lib" + std::to_string(id))},
                {"o_net_HostName", ZqProcRows::lit(host)},
                {"o_NumItems", std::to_string(numItems)}};
    }
    Row lcp(int id, int numItems)
    {
        return {{"o_LibraryControllerId", std::to_string(id)},
                {"o_LCPName", ZqProcRows::lit("lcp" + std::to_string(id))},
                {"o_NumItems", std::to_string(numItems)}};
    }

    std::unique_ptr<ZqProcRows> libraries;
    std::unique_ptr<ZqProcRows> lcps;
    RecordingLogSink log;
    RecordingEventSink events;
    // The responses are filled by libInfo but released through this ZQMMDBConfig. resp is shared
    // by every call within one test.
    ZQMMDBConfig facade; // releases the response
    ZQMMDBLibInfo libInfo;
    MMGetInfoForLDConfig70Resp resp;
};

TEST_F(LibraryListsTest, NoRowLeavesThePairsAsTheyWere)
{
    // ma1 reaches nothing: the library and its controller belong to ma2.
    addClient(1, "ma1", "ma1.example");
    addClient(2, "ma2", "ma2.example");
    db->insert("MMLibrary", {{"LibraryId", "3"}, {"LibraryName", "'lib3'"}});
    db->insert("MMLibraryController", {{"LibraryControllerId", "4"}, {"ClientId", "2"}, {"LibraryId", "3"}});
    // Records each call as "procedure|argument"; zqProcCalls returns the records in call order.
    zqSpyOnProcedure(*db, "MMConfigGetLibraryList");
    zqSpyOnProcedure(*db, "MMConfigGetLCPList");
    // The preset counts show that a call returning no rows keeps both counts and leaves the arrays
    // null. They are set back to 0 before TearDown releases resp.
    resp.numLibraries = 5;
    resp.numLcps = 6;
    EXPECT_EQ(0, libInfo.fetchLibraryList70("('ma1')", resp));
    EXPECT_EQ(0, libInfo.getLcpList("('ma1')", resp));
    EXPECT_EQ(5u, resp.numLibraries);
    EXPECT_EQ(nullptr, resp.libraryList);
    EXPECT_EQ(6u, resp.numLcps);
    EXPECT_EQ(nullptr, resp.lcpList);
    resp.numLibraries = 0;
    resp.numLcps = 0;
    // Both procedures received the text as it stands.
    EXPECT_EQ((std::vector<std::string> {"MMConfigGetLibraryList|('ma1')", "MMConfigGetLCPList|('ma1')"}),
              zqProcCalls(*db));
}

TEST_F(LibraryListsTest, LibraryRowsFillEntriesInRowOrder)
{
    // ma1 runs library 7's controller and reaches library 8 through a
    // device of one of its mount paths (library 8 has no host); ma2, whose
    // host name is 2048 characters long, runs library 9's controller. ma3
    // reaches nothing that is listed.
    addClient(14, "ma1", "ma7.example");
    addClient(15, "ma2", std::string(2048, 'h'));
    addClient(16, "ma3", "ma3.example");
    // Library 7 fills every copied field. The 200-character name comes back as 127 characters, the
    // 20-character vendor as 15, and the 40-character GUID as 32. LibrarySubType is not carried
    // over.
    db->insert("MMLibrary",
               {{"LibraryId", "7"},
                {"LibraryName", ZqTestDatabase::lit(std::string(200, 'n'))},
                {"AliasName", "'alias7'"},
                {"LibraryTypeId", "1"},
                {"LibrarySubType", "3"},
                {"LibraryVendor", "'A-VENDOR-OF-20-CHARS'"},
                {"LibraryModel", "'model'"},
                {"FirmwareRevision", "'fw'"},
                {"SerialNumber", "'sn'"},
                {"WWNNumber", "'wwn'"},
                {"ExternalGUID", ZqTestDatabase::lit(std::string(40, 'g'))},
                {"BaseAddress", "256"},
                {"DriveCount", "4"},
                {"BarCodeReaderPresent", "1"},
                {"PrivateData", "'private'"},
                {"TURIntervalInSec", "30"},
                {"ConfigParams", "'config'"},
                {"LibraryAttribute", "9"},
                {"ExtendedAttributes", "10"},
                {"DefaultMediaTypeId", "11"},
                {"LowWaterMarkMB", "12"},
                {"VTLType", "13"}});
    db->insert("MMLibrary", {{"LibraryId", "8"}, {"LibraryName", "'lib8'"}});
    db->insert("MMLibrary", {{"LibraryId", "9"}, {"LibraryName", "'lib9'"}});
    db->insert("MMLibrary", {{"LibraryId", "10"}, {"LibraryName", "'lib10'"}});
    db->insert("MMLibraryController", {{"LibraryControllerId", "1"}, {"ClientId", "14"}, {"LibraryId", "7"}});
    db->insert("MMLibraryController", {{"LibraryControllerId", "2"}, {"ClientId", "15"}, {"LibraryId", "9"}});
    db->insert("MMLibraryController", {{"LibraryControllerId", "3"}, {"ClientId", "16"}, {"LibraryId", "10"}});
    // Library 8 has no controller. ma1 reaches it through mount path 30, then device 40, then
    // device controller 50, which belongs to client 14.
    db->insert("MMMountPath", {{"MountPathId", "30"}, {"LibraryId", "8"}, {"MountPathTypeId", "2"}});
    db->insert("MMDevice", {{"deviceId", "40"}, {"deviceName", "'array lun'"}});
    db->insert("MMMountPathToStorageDevice", {{"MountPathId", "30"}, {"DeviceId", "40"}});
    db->insert("MMDeviceController", {{"deviceControllerId", "50"}, {"clientId", "14"}, {"deviceId", "40"}});

    // Library 10 belongs to ma3, which is not in the list, so three entries come back, in row
    // order 7, 8 and 9.
    ASSERT_EQ(0, libInfo.fetchLibraryList70("('ma1','ma2')", resp));
    ASSERT_EQ(3u, resp.numLibraries);
    ASSERT_NE(nullptr, resp.libraryList);
    const MMLibInfo70& e = resp.libraryList[0];
    EXPECT_EQ(7, e.libraryId);
    EXPECT_EQ(std::string(127, 'n'), e.libraryName);
    EXPECT_STREQ("alias7", e.aliasName);
    EXPECT_EQ(1, e.libraryTypeId);
    EXPECT_EQ(0, e.reserved1); // the sub type is not copied
    EXPECT_STREQ("A-VENDOR-OF-20-", e.vendor);
    EXPECT_STREQ("model", e.model);
    EXPECT_STREQ("fw", e.firmware);
    EXPECT_STREQ("sn", e.serialNumber);
    EXPECT_STREQ("wwn", e.wwn);
    EXPECT_EQ(std::string(32, 'g'), e.guid);
    EXPECT_EQ(256, e.baseAddress);
    EXPECT_EQ(4, e.driveCount);
    EXPECT_EQ(1, e.barCodeReaderPresent);
    EXPECT_STREQ("private", e.privateData);
    EXPECT_EQ(30, e.turInterval);
    EXPECT_STREQ("config", e.configParams);
    EXPECT_EQ(9, e.attribute);
    EXPECT_EQ(10, e.extendedAttributes);
    EXPECT_EQ(11, e.defaultMediaTypeId);
    EXPECT_EQ(12, e.lowWaterMarkMB);
    EXPECT_EQ(13, e.vtlType);
    EXPECT_EQ(14, e.clientId);
    ASSERT_NE(nullptr, e.hostName);
    EXPECT_STREQ("ma7.example", e.hostName);
    EXPECT_EQ(8, resp.libraryList[1].libraryId);
    EXPECT_EQ(nullptr, resp.libraryList[1].hostName); // an empty host name gives none
    EXPECT_EQ(9, resp.libraryList[2].libraryId);
    ASSERT_NE(nullptr, resp.libraryList[2].hostName);
    // hostName is an owned text rather than a fixed field, so all 2048 characters come back.
    EXPECT_EQ(std::string(2048, 'h'), resp.libraryList[2].hostName); // the whole text
}

TEST_F(LibraryListsTest, LcpRowsFillEntriesInRowOrder)
{
    // The client's net_hostname is not used. The entry's netHostName comes from MMLibraryHostInfo.
    addClient(5, "ma5", "not copied");
    db->insert("MMLibraryController",
               {{"LibraryControllerId", "21"},
                {"LibraryControllerName", "'lcp21'"},
                {"ClientId", "5"},
                {"LibraryId", "7"},
                {"LibraryControllerSoftState", "1"},
                {"LibraryControllerType", "3"},
                {"LibraryControllerEnabled", "0"},
                {"LibraryControllerActive", "1"},
                {"ConnectionType", "1"},
                {"SCSIId", "'0:0:1'"}});
    db->insert("MMLibraryHostInfo",
               {{"LibraryControllerId", "21"},
                {"NetHostName", "'server.example'"},
                {"DeviceName", "'/dev/sg3'"},
                {"ServerVersion", "'11.80'"}});
    db->insert("MMLibraryController",
               {{"LibraryControllerId", "22"},
                {"LibraryControllerName", "'lcp22'"},
                {"LibraryId", "7"},
                {"LibraryControllerEnabled", "1"}});

    // An empty client text still lists both controllers, including 22, which has no client.
    ASSERT_EQ(0, libInfo.getLcpList("", resp));
    ASSERT_EQ(2u, resp.numLcps);
    const MMLcpInfo70& e = resp.lcpList[0];
    EXPECT_EQ(21, e.libraryControllerId);
    EXPECT_EQ(5, e.clientId);
    EXPECT_EQ(0, e.stateNumber1);
    EXPECT_EQ(1, e.stateNumber2);
    EXPECT_EQ(0, e.stateNumber3);
    EXPECT_EQ(0, e.stateNumber4);
    EXPECT_EQ(3, e.type);
    EXPECT_STREQ("0:0:1", e.scsiId);
    EXPECT_STREQ("lcp21", e.lcpName);
    EXPECT_EQ(1, e.connectionType);
    EXPECT_STREQ("11.80", e.serverVersion);
    EXPECT_STREQ("server.example", e.netHostName);
    EXPECT_STREQ("/dev/sg3", e.deviceName);
    EXPECT_EQ(7, e.libraryId);
    EXPECT_EQ(22, resp.lcpList[1].libraryControllerId);
    // Controller 22's values differ from 21's (enabled 1, no active or soft-state value set), and
    // they give 1 for stateNumber3 and stateNumber4.
    EXPECT_EQ(1, resp.lcpList[1].stateNumber3);
    EXPECT_EQ(1, resp.lcpList[1].stateNumber4);
}

// Rows beyond the count the first row announces are dropped; a count of 0
// or less allocates nothing (the sanitizer sees every write).
TEST_F(LibraryListsTest, ArraysNeverTakeMoreRowsThanAnnounced)
{
    useCannedRows();
    struct Case {
        int announced;
        int rows;
        unsigned expected;
    };
    // The cases cover: five rows under an announced 2 (only 2 kept); announced 0 and -4 (no array
    // at all); and one row under an announced 4, where three entries stay zeroed.
    for (const Case c : {Case {2, 5, 2}, Case {0, 3, 0}, Case {-4, 3, 0}, Case {4, 1, 4}}) {
        SCOPED_TRACE(c.announced);
        // Empties both canned tables, so each case sees only its own rows.
        db->exec("DELETE FROM zqfx_MMConfigGetLibraryList");
        db->exec("DELETE FROM zqfx_MMConfigGetLCPList");
        for (int i = 0; i < c.rows; ++i) {
            libraries->add(library(100 + i, c.announced, "host"));
            lcps->add(lcp(200 + i, c.announced));
        }
        ASSERT_EQ(0, libInfo.fetchLibraryList70("()", resp));
        ASSERT_EQ(0, libInfo.getLcpList("()", resp));
        EXPECT_EQ(c.expected, resp.numLibraries);
        EXPECT_EQ(c.expected, resp.numLcps);
        EXPECT_EQ(c.expected == 0, resp.libraryList == nullptr);
        EXPECT_EQ(c.expected == 0, resp.lcpList == nullptr);
        // Only the smaller of the announced count and the rows actually given are filled; for
        // {4,1,4} that is 1.
        const unsigned filled = std::min<unsigned>(c.expected, static_cast<unsigned>(c.rows));
        for (unsigned i = 0; i < filled; ++i) {
            EXPECT_EQ(static_cast<int>(100 + i), resp.libraryList[i].libraryId);
            EXPECT_STREQ("host", resp.libraryList[i].hostName);
            EXPECT_EQ(static_cast<int>(200 + i), resp.lcpList[i].libraryControllerId);
        }
        for (unsigned i = filled; i < c.expected; ++i) {
            EXPECT_EQ(0, resp.libraryList[i].libraryId); // announced but never came
            EXPECT_EQ(nullptr, resp.libraryList[i].hostName);
        }
        // Released inside the loop, so each case's arrays and host names are freed before the next
        // call reuses resp.
        facade.freeInfoForLDConfig(resp);
    }
}

TEST_F(LibraryListsTest, DatabaseErrorOnALaterLibraryRowDropsTheArrayAndItsCount)
{
    useCannedRows();
    libraries->add(library(1, 3, "h1"));
    libraries->add(library(2, 3, "h2"));
    // The third row raises a database error ("integer overflow" in the log) after two entries have
    // been filled.
    libraries->addFailingRow();
    EXPECT_EQ(-1, libInfo.fetchLibraryList70("('ma1')", resp));
    EXPECT_EQ(259, libInfo.getErrorCode());
    EXPECT_TRUE(libInfo.m_bDBError);
    // For libraries, the whole array, host names included, is released and the count zeroed.
    EXPECT_EQ(nullptr, resp.libraryList); // released with its host names
    EXPECT_EQ(0u, resp.numLibraries);     // no count over no array
    EXPECT_TRUE(log.contains("Retrieving library list failed. Error Code ["));
    EXPECT_TRUE(log.contains("integer overflow"));
}

TEST_F(LibraryListsTest, DatabaseErrorOnALaterLcpRowKeepsTheEntriesRead)
{
    useCannedRows();
    lcps->add(lcp(1, 3));
    lcps->add(lcp(2, 3));
    lcps->addFailingRow();
    EXPECT_EQ(-1, libInfo.getLcpList("('ma1')", resp));
    EXPECT_EQ(259, libInfo.getErrorCode());
    EXPECT_TRUE(libInfo.m_bDBError);
    // For controllers, the array and the announced count of 3 are kept. The two rows read before
    // the error stay filled and the third entry stays zeroed.
    ASSERT_EQ(3u, resp.numLcps);
    ASSERT_NE(nullptr, resp.lcpList);
    EXPECT_EQ(1, resp.lcpList[0].libraryControllerId);
    EXPECT_EQ(2, resp.lcpList[1].libraryControllerId);
    EXPECT_EQ(0, resp.lcpList[2].libraryControllerId);
    EXPECT_TRUE(log.contains("Retrieving LCP list failed. Error Code ["));
}

TEST_F(LibraryListsTest, FailingProcedureCallIsADatabaseError)
{
    // Makes the procedure call itself fail. Both lookups then return -1 with error 259 and leave
    // their counts at 0.
    zqArmFault("EXEC MMConfigGetLibraryList", 1, 10, "disk I/O error");
    zqArmFault("EXEC MMConfigGetLCPList", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, libInfo.fetchLibraryList70("()", resp));
    EXPECT_EQ(259, libInfo.getErrorCode());
    EXPECT_EQ(0u, resp.numLibraries);
    EXPECT_EQ(-1, libInfo.getLcpList("()", resp));
    EXPECT_EQ(259, libInfo.getErrorCode());
    EXPECT_EQ(0u, resp.numLcps);
}

} // namespace
