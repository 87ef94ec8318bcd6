// The library and library control path lists of the configuration listing
// (ZQMMDBLibInfo::fetchLibraryList70 and getLcpList) against procedure rows
// of the test's own: entries in row order, arrays sized by the first row's
// o_NumItems and never written past, texts cut to their fields, host names
// as owned texts, and a database error on a later row.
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

// Each test gets a database from ZqDbTest plus one row source per procedure; rows added through
// libraries and lcps are the rows that fetchLibraryList70 and getLcpList then read, in the order
// they were added.
class LibraryListsTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // The typed null pointer only selects which row type zqRowLayout describes, so each
        // source's columns follow that procedure's row type.
        libraries = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetLibraryList_t*>(nullptr)),
                                                 "MMConfigGetLibraryList");
        lcps = std::make_unique<ZqProcRows>(*db, zqRowLayout(static_cast<MMConfigGetLCPList_t*>(nullptr)),
                                            "MMConfigGetLCPList");
    }
    // The response is released through the facade before the base teardown, so the arrays a test
    // leaves in resp are freed even when an ASSERT ends the test early.
    void TearDown() override
    {
        facade.freeInfoForLDConfig(resp);
        ZqDbTest::TearDown();
    }

    // Builds the four columns every library row needs: the name "lib<id>" and the host are quoted
    // with lit, while numbers go in as bare text. The empty default host becomes a null hostName
    // in the entry.
    Row library(int id, int numItems, const std::string& host = "")
    {
        return {{"o_LibraryId", std::to_string(id)},
                {"o_LibraryName", ZqProcRows::lit("lib" + std::to_string(id))},
                {"o_net_HostName", ZqProcRows::lit(host)},
                {"o_NumItems", std::to_string(numItems)}};
    }
    // Builds the three columns every LCP row needs, with the name "lcp<id>", so lcp(21, 2) gives
    // the name "lcp21".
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
    ZQMMDBConfig facade; // releases the response
    ZQMMDBLibInfo libInfo;
    MMGetInfoForLDConfig70Resp resp;
};

// With no rows both calls still return 0, and they touch neither the counts nor the list pointers:
// the preset 5 and 6 survive with null lists.
TEST_F(LibraryListsTest, NoRowLeavesThePairsAsTheyWere)
{
    resp.numLibraries = 5;
    resp.numLcps = 6;
    EXPECT_EQ(0, libInfo.fetchLibraryList70("('ma1')", resp));
    EXPECT_EQ(0, libInfo.getLcpList("('ma1')", resp));
    EXPECT_EQ(5u, resp.numLibraries);
    EXPECT_EQ(nullptr, resp.libraryList);
    EXPECT_EQ(6u, resp.numLcps);
    EXPECT_EQ(nullptr, resp.lcpList);
    // The counts are put back to 0 so that TearDown releases a response whose counts agree with
    // its null lists.
    resp.numLibraries = 0;
    resp.numLcps = 0;
    // Both procedures received the text as it stands.
    EXPECT_EQ((std::vector<std::string> {"MMConfigGetLibraryList|('ma1')", "MMConfigGetLCPList|('ma1')"}),
              zqProcCalls(*db));
}

// The first row sets every column the entry is read from. Fixed-size texts are cut: a
// 200-character name comes back as 127 characters, the 20-character vendor as 15 and the
// 40-character GUID as 32.
TEST_F(LibraryListsTest, LibraryRowsFillEntriesInRowOrder)
{
    Row first = library(7, 3, "ma7.example");
    first["o_LibraryName"] = ZqProcRows::lit(std::string(200, 'n'));
    first["o_AliasName"] = ZqProcRows::lit("alias7");
    first["o_LibraryTypeId"] = "1";
    first["o_SubType"] = "3";
    first["o_vendor"] = ZqProcRows::lit("A-VENDOR-OF-20-CHARS");
    first["o_model"] = ZqProcRows::lit("model");
    first["o_firmware"] = ZqProcRows::lit("fw");
    first["o_serialNumber"] = ZqProcRows::lit("sn");
    first["o_WWN"] = ZqProcRows::lit("wwn");
    first["o_GUID"] = ZqProcRows::lit(std::string(40, 'g'));
    first["o_BaseAddress"] = "256";
    first["o_DriveCount"] = "4";
    first["o_IsBarCodeReaderPresent"] = "1";
    first["o_PrivateData"] = ZqProcRows::lit("private");
    first["o_TURInterval"] = "30";
    first["o_ConfigParam"] = ZqProcRows::lit("config");
    first["o_Attribute"] = "9";
    first["o_ExtendedAttributes"] = "10";
    first["o_DefaultMediaTypeId"] = "11";
    first["o_LowWaterMarkMB"] = "12";
    first["o_VTLType"] = "13";
    first["o_ClientId"] = "14";
    libraries->add(first);
    libraries->add(library(8, 99)); // o_NumItems of later rows is not read
    // A host name of 2048 characters comes back whole, because hostName is an owned text rather
    // than a fixed field.
    libraries->add(library(9, 0, std::string(2048, 'h')));

    // Three rows with a first-row o_NumItems of 3 give an array of exactly three entries, one per
    // row in row order.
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
    EXPECT_EQ(std::string(2048, 'h'), resp.libraryList[2].hostName); // the whole text
}

// The expected stateNumber values are pinned per row for the flag columns given. The row's
// o_clientHostName has no field it is copied to, and o_LCPSoftState is not checked.
TEST_F(LibraryListsTest, LcpRowsFillEntriesInRowOrder)
{
    Row first = lcp(21, 2);
    first["o_clientId"] = "5";
    first["o_LCPSoftState"] = "7";
    first["o_LCPActive"] = "1";
    first["o_LCPAlive"] = "1";
    first["o_LCPEnabled"] = "0";
    first["o_LCPType"] = "3";
    first["o_clientHostName"] = ZqProcRows::lit("not copied");
    first["o_SCSIId"] = ZqProcRows::lit("0:0:1");
    first["o_ConnectionType"] = "1";
    first["o_sServerVersion"] = ZqProcRows::lit("11.80");
    first["o_sNetHostName"] = ZqProcRows::lit("server.example");
    first["o_sDeviceName"] = ZqProcRows::lit("/dev/sg3");
    first["o_LibraryId"] = "7";
    lcps->add(first);
    Row second = lcp(22, 2);
    second["o_LCPEnabled"] = "1";
    lcps->add(second);

    // An empty machine list text is still passed on, and the call succeeds.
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
    EXPECT_EQ(1, resp.lcpList[1].stateNumber3);
    EXPECT_EQ(1, resp.lcpList[1].stateNumber4);
}

// Rows beyond the count the first row announces are dropped; a count of 0
// or less allocates nothing (the sanitizer sees every write).
TEST_F(LibraryListsTest, ArraysNeverTakeMoreRowsThanAnnounced)
{
    // announced is the first row's o_NumItems, rows is the number of rows supplied, and expected
    // is both the resulting count and the array length.
    struct Case {
        int announced;
        int rows;
        unsigned expected;
    };
    // For {2,5,2}, five rows fill an array of two and the last three are dropped. For {0,3,0} and
    // {-4,3,0} nothing is allocated. For {4,1,4}, one row fills entry 0 and entries 1 to 3 stay
    // zeroed.
    for (const Case c : {Case {2, 5, 2}, Case {0, 3, 0}, Case {-4, 3, 0}, Case {4, 1, 4}}) {
        SCOPED_TRACE(c.announced);
        // The row tables are emptied so each case starts with no rows, since the row sources keep
        // adding to the same tables across iterations.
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
        // filled is min(expected, rows): 2 for {2,5,2} and 1 for {4,1,4}. Only those entries carry
        // row data.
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
        // Releases this case's arrays before the next case fills resp again.
        facade.freeInfoForLDConfig(resp);
    }
}

// The third row fails with an integer overflow. The call returns -1 with code 259 and m_bDBError
// set, and it frees the array together with the host names already copied. numLibraries still
// holds 3, taken from the first row.
TEST_F(LibraryListsTest, DatabaseErrorOnALaterLibraryRowDropsTheArrayKeepsTheCount)
{
    libraries->add(library(1, 3, "h1"));
    libraries->add(library(2, 3, "h2"));
    libraries->addFailingRow();
    EXPECT_EQ(-1, libInfo.fetchLibraryList70("('ma1')", resp));
    EXPECT_EQ(259, libInfo.getErrorCode());
    EXPECT_TRUE(libInfo.m_bDBError);
    EXPECT_EQ(nullptr, resp.libraryList); // released with its host names
    EXPECT_EQ(3u, resp.numLibraries);
    EXPECT_TRUE(log.contains("Retrieving library list failed. Error Code ["));
    EXPECT_TRUE(log.contains("integer overflow"));
}

// Unlike the library list, a failing third row leaves the LCP array in place: entries 0 and 1 hold
// rows 1 and 2, and entry 2 stays zeroed.
TEST_F(LibraryListsTest, DatabaseErrorOnALaterLcpRowKeepsTheEntriesRead)
{
    lcps->add(lcp(1, 3));
    lcps->add(lcp(2, 3));
    lcps->addFailingRow();
    EXPECT_EQ(-1, libInfo.getLcpList("('ma1')", resp));
    EXPECT_EQ(259, libInfo.getErrorCode());
    EXPECT_TRUE(libInfo.m_bDBError);
    ASSERT_EQ(3u, resp.numLcps);
    ASSERT_NE(nullptr, resp.lcpList);
    EXPECT_EQ(1, resp.lcpList[0].libraryControllerId);
    EXPECT_EQ(2, resp.lcpList[1].libraryControllerId);
    EXPECT_EQ(0, resp.lcpList[2].libraryControllerId);
    EXPECT_TRUE(log.contains("Retrieving LCP list failed. Error Code ["));
}

// Each armed fault fails the first statement matching its pattern with code 10. Both calls then
// return -1 with code 259, and the counts stay at 0.
TEST_F(LibraryListsTest, FailingProcedureCallIsADatabaseError)
{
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
