// DRUs (ZQMMDBDRUInfo): the list and the listing's pair with the entry's text
// order 2, 3, 1 and texts cut to their fields, an empty table, one DRU by id
// or by mount path, and failed reads.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDRUInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Fixture with a helper that inserts DRUs as SQL text, a recording log for the failure lines, and
// a shared facade.
class DRUInfoTest : public ZqDbTest {
protected:
    // druValue2 holds the mount path id that getDRUInfo can look a DRU up by. The texts go between
    // single quotes as they are.
    void addDRU(int id, const std::string& t1, const std::string& t2, const std::string& t3, int value, int mountPathId)
    {
        db->exec("INSERT INTO MMDRUInfo (druId, druText1, druText2, druText3, druValue, druValue2) VALUES (" +
                 std::to_string(id) + ", '" + t1 + "', '" + t2 + "', '" + t3 + "', " + std::to_string(value) + ", " +
                 std::to_string(mountPathId) + ")");
    }

    RecordingLogSink log;
    ZQMMDBDRUInfo facade;
};

TEST_F(DRUInfoTest, ListsHoldEveryDRUWithItsTextsReordered)
{
    addDRU(2, "one-b", "two-b", "three-b", 20, 12);
    // These texts come back as their first 1023, 1023 and 2047 characters. DRU 1 is inserted after
    // DRU 2 yet expected first, so the list follows id order.
    addDRU(1, std::string(1024, 'a'), std::string(1024, 'b'), std::string(2048, 'c'), 10, 11);

    MMGetDRUListResp resp;
    // A stale error code in the header is reset to 0 by a successful list.
    resp.respHdr.errorCode = 7;
    ASSERT_EQ(0, facade.getDRUList(resp));
    EXPECT_EQ(0, resp.respHdr.errorCode);
    ASSERT_EQ(2, resp.numDRUs);
    const MMDRUInfoMsg& first = resp.druList[0];
    EXPECT_EQ(1, first.druId);
    EXPECT_EQ(std::string(1023, 'a'), first.druText1);
    EXPECT_EQ(std::string(1023, 'b'), first.druText2);
    EXPECT_EQ(std::string(2047, 'c'), first.druText3);
    EXPECT_EQ(10, first.druValue);
    const MMDRUInfoMsg& second = resp.druList[1];
    EXPECT_EQ(2, second.druId);
    EXPECT_STREQ("one-b", second.druText1);
    EXPECT_STREQ("two-b", second.druText2);
    EXPECT_STREQ("three-b", second.druText3);
    EXPECT_EQ(20, second.druValue);

    MMGetInfoForLDConfig70Resp listing;
    ASSERT_EQ(0, facade.getDRUList70(listing));
    ASSERT_EQ(2u, listing.numDRUs);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(0, std::memcmp(&resp.druList[i], &listing.druList[i], sizeof(MMDRUInfoMsg)));
    ZQMMDBConfig().freeInfoForLDConfig(listing);

    facade.freeGetDRUList(resp);
    EXPECT_EQ(nullptr, resp.druList);
    EXPECT_EQ(0, resp.numDRUs);
    // The first release nulled the array and zeroed the count.
    facade.freeGetDRUList(resp); // harmless twice
}

TEST_F(DRUInfoTest, EmptyTable)
{
    MMGetDRUListResp resp;
    resp.numDRUs = 3; // cleared by the list
    EXPECT_EQ(0, facade.getDRUList(resp));
    EXPECT_EQ(0, resp.numDRUs);
    // An empty table gives a null array and a count of 0, whatever the response held before.
    EXPECT_EQ(nullptr, resp.druList);

    MMGetInfoForLDConfig70Resp listing;
    MMDRUInfoMsg* before = new MMDRUInfoMsg[1];
    listing.druList = before;
    listing.numDRUs = 1;
    // On an empty table the listing's pair is left as it was and the call still returns 0; the
    // config release then frees the array made above.
    EXPECT_EQ(0, facade.getDRUList70(listing));
    EXPECT_EQ(before, listing.druList);
    EXPECT_EQ(1u, listing.numDRUs);
    ZQMMDBConfig().freeInfoForLDConfig(listing);
}

TEST_F(DRUInfoTest, OneDRUByIdOrByMountPath)
{
    addDRU(5, "t1-5", "t2-5", "t3-5", 50, 12);
    addDRU(6, "t1-6", "t2-6", "t3-6", 60, 13);

    MMGetDRUInfoResp resp;
    // Id 0 selects by mount path, and 13 is DRU 6's path.
    ASSERT_EQ(0, facade.getDRUInfo(resp, 0, 13));
    EXPECT_EQ(6, resp.druInfo.druId);
    EXPECT_STREQ("t1-6", resp.druInfo.druText1);
    EXPECT_STREQ("t2-6", resp.druInfo.druText2);
    EXPECT_STREQ("t3-6", resp.druInfo.druText3);
    EXPECT_EQ(60, resp.druInfo.druValue);

    // Mount path 13 belongs to DRU 6, yet DRU 5 is returned.
    ASSERT_EQ(0, facade.getDRUInfo(resp, 5, 13)); // the id wins, the mount path is not used
    EXPECT_EQ(5, resp.druInfo.druId);
    EXPECT_STREQ("t3-5", resp.druInfo.druText3);

    // Id 9 fails even though mount path 12 is DRU 5's, so a missing id does not fall back to the
    // path. -1 with path 99 finds no row either. A new facade in each pass keeps the code check to
    // that call.
    for (const auto& args : {std::pair<int, int> {9, 12}, std::pair<int, int> {-1, 99}}) {
        ZQMMDBDRUInfo missing;
        EXPECT_EQ(-1, missing.getDRUInfo(resp, args.first, args.second));
        EXPECT_EQ(259, missing.getErrorCode());
        EXPECT_EQ(5, resp.druInfo.druId); // untouched
    }
    EXPECT_TRUE(log.contains("Unable get druinfodue to error"));
    // The release frees the header's error string and nulls it.
    resp.respHdr.errorString = new char[2] {'x', '\0'};
    facade.freeGetDruInfoResponse(resp);
    EXPECT_EQ(nullptr, resp.respHdr.errorString);
}

TEST_F(DRUInfoTest, FailedListRead)
{
    addDRU(1, "a", "b", "c", 1, 1);
    // The first step of the list's read fails with code 10; the facade reports 259 and leaves the
    // array null.
    zqArmFault("FROM \"MMDRUInfo\"", 1, 10, "disk I/O error");
    MMGetDRUListResp resp;
    EXPECT_EQ(-1, facade.getDRUList(resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(nullptr, resp.druList);
    EXPECT_TRUE(log.contains("Unable get List of drus due to error"));

    // Armed again for the listing's read, which is made on a new facade.
    zqArmFault("FROM \"MMDRUInfo\"", 1, 10, "disk I/O error");
    ZQMMDBDRUInfo listFacade;
    MMGetInfoForLDConfig70Resp listing;
    EXPECT_EQ(-1, listFacade.getDRUList70(listing));
    EXPECT_EQ(259, listFacade.getErrorCode());
    EXPECT_EQ(0u, listing.numDRUs);
    EXPECT_EQ(nullptr, listing.druList);
}

// The entries are made at the counted number before the rows are read: a
// read failing after the count releases them and leaves the response alone.
TEST_F(DRUInfoTest, ReadFailingAfterTheCountReleasesTheEntries)
{
    addDRU(1, "a", "b", "c", 1, 1);
    addDRU(2, "d", "e", "f", 2, 2);
    // Armed at the second step, so the read fails after entries for two DRUs were made. The read
    // frees them and leaves the response null and 0.
    zqArmFault("FROM \"MMDRUInfo\"", 2, 10, "disk I/O error");
    MMGetDRUListResp resp;
    EXPECT_EQ(-1, facade.getDRUList(resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "disk I/O error"));
    EXPECT_EQ(nullptr, resp.druList);
    EXPECT_EQ(0, resp.numDRUs);
    zqDbClearFaults();
}

} // namespace
