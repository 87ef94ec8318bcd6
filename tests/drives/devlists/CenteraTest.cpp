// Centera devices and access nodes (ZQMMDBCentera): every field of a device
// with its 64-bit values joined from two halves, texts cut to their fields,
// the access nodes of one device or of all, the listing's pairs, empty
// tables, failed reads and the releases.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBCentera.h"
#include "facades/ZQMMDBConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture over the ZqDbTest database; its helpers insert rows as SQL text, and the recording log
// lets the tests check what a failed read logged.
class CenteraTest : public ZqDbTest {
protected:
    // Inserts one Centera device. Each of the five texts is the given text with its column's
    // number appended, so "c" gives "c1" to "c5". Each 64-bit value is passed as a first and a
    // second 32-bit half.
    void addCentera(int id, const std::string& text, int v1First, int v1Second, int v2First, int v2Second, int number)
    {
        // Each text is placed between single quotes as it is, so callers pass texts that hold no
        // quote.
        db->exec("INSERT INTO MMCenteraInfo (CenteraId, centeraText1, centeraText2, centeraText3, centeraText4, "
                 "centeraValue1First, centeraValue1Second, centeraValue2First, centeraValue2Second, centeraText5, "
                 "centeraNumber) VALUES (" +
                 std::to_string(id) + ", '" + text + "1', '" + text + "2', '" + text + "3', '" + text + "4', " +
                 std::to_string(v1First) + ", " + std::to_string(v1Second) + ", " + std::to_string(v2First) + ", " +
                 std::to_string(v2Second) + ", '" + text + "5', " + std::to_string(number) + ")");
    }
    void addNode(int id, const std::string& text, int centeraId)
    {
        db->exec("INSERT INTO MMCenteraAccessNode (AccessNodeId, AccessNodeText, CenteraId) VALUES (" +
                 std::to_string(id) + ", '" + text + "', " + std::to_string(centeraId) + ")");
    }

    // Lives as long as the test, so the facade's log lines can be checked with log.contains.
    RecordingLogSink log;
    // Shared facade. Tests that check an error code after an earlier failure make a new facade, so
    // the code they read comes from that call alone.
    ZQMMDBCentera facade;
};

TEST_F(CenteraTest, DevicesWithEveryFieldInOrder)
{
    // The first half is the high 32 bits and the second half the low 32 bits, read unsigned: 1 and
    // 5 give 4294967296 + 5 = 4294967301; -1 and -2 give 0xFFFFFFFFFFFFFFFE, which is -2.
    addCentera(3, "c", 1, 5, -1, -2, 33); // value 1: 2^32 + 5; value 2: -2 (both halves negative)
    // 0 and -1 give 0x00000000FFFFFFFF = 4294967295, and 0x7fffffff and -1 give
    // 0x7FFFFFFFFFFFFFFF. The 512-character text comes back as its first 511 characters.
    addCentera(1, std::string(512, 'x'), 0, -1, 0x7fffffff, -1, 11); // 2^32 - 1; the largest value
    MMGetCenteraListResp resp;
    // The devices were inserted as 3 then 1, but the list is expected in id order, so entry 0 is
    // device 1.
    ASSERT_EQ(0, facade.getCenteraList(resp));
    ASSERT_EQ(2u, resp.numCenteras);
    const MMCenteraInfoMsg& a = resp.centeraList[0];
    EXPECT_EQ(1, a.centeraId);
    EXPECT_EQ(std::string(511, 'x'), a.centeraText1); // cut to the field
    EXPECT_EQ(std::string(511, 'x'), a.centeraText5);
    EXPECT_EQ(4294967295LL, a.centeraValue1);
    EXPECT_EQ(INT64_MAX, a.centeraValue2);
    EXPECT_EQ(11, a.centeraNumber);
    const MMCenteraInfoMsg& b = resp.centeraList[1];
    EXPECT_EQ(3, b.centeraId);
    EXPECT_STREQ("c1", b.centeraText1);
    EXPECT_STREQ("c2", b.centeraText2);
    EXPECT_STREQ("c3", b.centeraText3);
    EXPECT_STREQ("c4", b.centeraText4);
    EXPECT_STREQ("c5", b.centeraText5);
    EXPECT_EQ(4294967301LL, b.centeraValue1);
    EXPECT_EQ(-2, b.centeraValue2);
    EXPECT_EQ(33, b.centeraNumber);

    // The listing's pair holds the same entries.
    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getCenteraList70(listing));
    ASSERT_EQ(2u, listing.numCenteras);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0, std::memcmp(&resp.centeraList[i], &listing.centeraList[i], sizeof(MMCenteraInfoMsg)));
    ZQMMDBConfig().freeInfoForLDConfig(listing);

    facade.freeCenteraList(resp);
    // The release nulls the array and zeroes the count, so the second release below finds nothing
    // to free.
    EXPECT_EQ(nullptr, resp.centeraList);
    EXPECT_EQ(0u, resp.numCenteras);
    facade.freeCenteraList(resp); // harmless twice
}

TEST_F(CenteraTest, AccessNodesOfOneDeviceOrOfAll)
{
    addNode(7, "node-a", 5);
    addNode(8, std::string(1500, 'n'), 6);
    addNode(9, "node-c", 5);
    struct Case {
        int centeraId;
        std::vector<int> ids;
    };
    // Ids 0 and -1 both list every node. A device with no nodes (4) still gets an array, holding
    // zero entries.
    const Case cases[] = {{0, {7, 8, 9}}, {-1, {7, 8, 9}}, {5, {7, 9}}, {6, {8}}, {4, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.centeraId);
        MMGetCenteraAccessNodeListReq req;
        req.centeraId = c.centeraId;
        MMGetCenteraAccessNodeListResp resp;
        ASSERT_EQ(0, facade.getAccessNodeList(req, resp));
        ASSERT_EQ(c.ids.size(), resp.numAccessNodes);
        EXPECT_NE(nullptr, resp.accessNodeList); // an array also when there is no node
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(c.ids[i], resp.accessNodeList[i].accessNodeId);
        facade.freeAccessNodeList(resp);
        EXPECT_EQ(nullptr, resp.accessNodeList);
    }

    // A request left as constructed lists all three nodes, so index 1 below is node 8.
    MMGetCenteraAccessNodeListReq req;
    MMGetCenteraAccessNodeListResp resp;
    ASSERT_EQ(0, facade.getAccessNodeList(req, resp));
    EXPECT_STREQ("node-a", resp.accessNodeList[0].accessNodeText);
    // accessNodeValue carries the node's CenteraId.
    EXPECT_EQ(5, resp.accessNodeList[0].accessNodeValue);
    // The 1500-character text comes back as its first 1023 characters.
    EXPECT_EQ(std::string(1023, 'n'), resp.accessNodeList[1].accessNodeText);

    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getAccessNodeList70(listing));
    ASSERT_EQ(3u, listing.numAccessNodes);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0,
                  std::memcmp(&resp.accessNodeList[i], &listing.accessNodeList[i], sizeof(MMCenteraAccessNodeInfoMsg)));
    ZQMMDBConfig().freeInfoForLDConfig(listing);
    facade.freeAccessNodeList(resp);
}

TEST_F(CenteraTest, EmptyTablesGiveArraysOfNoEntries)
{
    MMGetCenteraListResp resp;
    ASSERT_EQ(0, facade.getCenteraList(resp));
    EXPECT_EQ(0u, resp.numCenteras);
    // An empty table still yields a non-null array, unlike the DRU list; only the release nulls
    // it.
    EXPECT_NE(nullptr, resp.centeraList);
    facade.freeCenteraList(resp);
    EXPECT_EQ(nullptr, resp.centeraList);
    EXPECT_EQ(0u, resp.numCenteras);

    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getCenteraList70(listing));
    // Both calls fill the same listing, each its own array and count, so one release frees both
    // empty arrays.
    ASSERT_EQ(0, facade.getAccessNodeList70(listing));
    EXPECT_EQ(0u, listing.numCenteras);
    EXPECT_EQ(0u, listing.numAccessNodes);
    ZQMMDBConfig().freeInfoForLDConfig(listing); // sanitizer: the empty arrays are freed
    EXPECT_EQ(nullptr, listing.centeraList);
    EXPECT_EQ(nullptr, listing.accessNodeList);
}

TEST_F(CenteraTest, FailedReadsLeaveTheResponseAlone)
{
    addCentera(1, "c", 0, 0, 0, 0, 0);
    addNode(1, "n", 1);
    // Makes the first step of the Centera table's read fail with code 10 and that text. The facade
    // reports 259 and logs it under its class name.
    zqArmFault("FROM \"MMCenteraInfo\"", 1, 10, "disk I/O error");
    MMGetCenteraListResp resp;
    EXPECT_EQ(-1, facade.getCenteraList(resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(nullptr, resp.centeraList);
    EXPECT_EQ(0u, resp.numCenteras);
    EXPECT_TRUE(log.contains(":ZQMMDBCentera:"));
    EXPECT_TRUE(log.contains("Failed to Get Centera Info List due to error 259, string: "));

    // Armed for the node table. A new facade is used so that its code comes from this call alone.
    zqArmFault("FROM \"MMCenteraAccessNode\"", 1, 10, "disk I/O error");
    ZQMMDBCentera nodes;
    MMGetCenteraAccessNodeListReq req;
    req.centeraId = 1;
    MMGetCenteraAccessNodeListResp nodeResp;
    EXPECT_EQ(-1, nodes.getAccessNodeList(req, nodeResp));
    EXPECT_EQ(259, nodes.getErrorCode());
    EXPECT_EQ(nullptr, nodeResp.accessNodeList);
    EXPECT_TRUE(log.contains("Failed to Get Access Node List due to error 259"));

    MMGetInfoForLDConfig70Resp listing;
    // The listing already holds an array. Both failed reads must leave that pointer and count as
    // they were, so the config release frees the original array.
    MMCenteraInfoMsg* kept = new MMCenteraInfoMsg[1];
    listing.centeraList = kept;
    listing.numCenteras = 1;
    zqArmFault("FROM \"MMCenteraInfo\"", 1, 10, "disk I/O error");
    zqArmFault("FROM \"MMCenteraAccessNode\"", 1, 10, "disk I/O error");
    ZQMMDBCentera listFacade;
    EXPECT_EQ(-1, listFacade.getCenteraList70(listing));
    EXPECT_EQ(-1, listFacade.getAccessNodeList70(listing));
    EXPECT_EQ(kept, listing.centeraList);
    EXPECT_EQ(1u, listing.numCenteras);
    // The node pair was empty before the failed read and stays empty.
    EXPECT_EQ(nullptr, listing.accessNodeList);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
}

TEST_F(CenteraTest, ReleaseWithoutArrayOnlyReleasesTheStatus)
{
    MMGetCenteraListResp resp;
    resp.numCenteras = 4;
    resp.respHdr.errorString = new char[2] {'e', '\0'};
    // With no array, the release frees only the header's error string and leaves the count. A
    // release with an array, as above, zeroes the count.
    facade.freeCenteraList(resp);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
    EXPECT_EQ(4u, resp.numCenteras);

    MMGetCenteraAccessNodeListResp nodes;
    nodes.numAccessNodes = 2;
    nodes.respHdr.errorString = new char[2] {'e', '\0'};
    facade.freeAccessNodeList(nodes);
    EXPECT_EQ(nullptr, nodes.respHdr.errorString);
    EXPECT_EQ(2u, nodes.numAccessNodes);
}

// The entries are made at the counted number before the rows are read: a
// read failing after the count releases them and leaves the response alone.
TEST_F(CenteraTest, ReadFailingAfterTheCountReleasesTheEntries)
{
    addCentera(1, "c", 0, 0, 0, 0, 0);
    addNode(1, "n", 1);
    // Armed at the second step, so each read fails after its count was read and its entries were
    // made; the read must then free those entries itself.
    zqArmFault("FROM \"MMCenteraInfo\"", 2, 10, "disk I/O error");
    zqArmFault("FROM \"MMCenteraAccessNode\"", 2, 10, "disk I/O error");
    MMGetInfoForLDConfig70Resp listing;
    EXPECT_EQ(-1, facade.getCenteraList70(listing));
    EXPECT_EQ(259, facade.getErrorCode());
    ZQMMDBCentera nodes;
    EXPECT_EQ(-1, nodes.getAccessNodeList70(listing));
    EXPECT_EQ(259, nodes.getErrorCode());
    // m_errorString carries the database's text of the failure.
    EXPECT_NE(nullptr, std::strstr(nodes.m_errorString, "disk I/O error"));
    // Both pairs end null and 0, so nothing made for the failed reads stays in the listing.
    EXPECT_EQ(nullptr, listing.centeraList);
    EXPECT_EQ(0u, listing.numCenteras);
    EXPECT_EQ(nullptr, listing.accessNodeList);
    EXPECT_EQ(0u, listing.numAccessNodes);
    zqDbClearFaults();
}

} // namespace
