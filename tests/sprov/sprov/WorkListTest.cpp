// Provisioning work lists on the real routines: expired LUNs, disks to unmap
// and to delete, each row one message; answers that stop a list and database
// failures in the middle of one.
#include "SProvFixture.h"

#include <ctime>

#include <gtest/gtest.h>

namespace {

class WorkListTest : public SProvTest {
protected:
    void SetUp() override
    {
        SProvTest::SetUp();
        array(1, 10, 100);
        const int now = static_cast<int>(std::time(nullptr));
        lun(5, 1, 10, 100, 0, 59, now - 10, 31);   // expired
        lun(6, 1, 10, 100, 0, 70, 0, 32);          // unmap requested
        lun(7, 1, 10, 100, 0, 90, now + 3600, 33); // delete requested, not expired yet
        lun(8, 1, 10, 100, 0, 70, 0, 34);
        host(8, 11, 4);
        mount(60, 6, 8);
    }
    static std::list<long long> ids(const std::list<MMSProvInfo>& infos)
    {
        std::list<long long> out;
        for (const MMSProvInfo& info : infos)
            out.push_back(sprovInt(lunsOf(info).front(), MMSProvLUNInfo::kLUNId));
        return out;
    }
};

TEST_F(WorkListTest, EachListGivesOneMessagePerDueLUN)
{
    std::list<MMSProvInfo> infos {MMSProvInfo()}; // emptied first
    ASSERT_EQ(0, facade.getExpiredLUNs(infos, nullptr));
    EXPECT_EQ((std::list<long long> {5}), ids(infos));
    ASSERT_EQ(0, facade.getDisksToUnmap(infos, nullptr));
    EXPECT_EQ((std::list<long long> {6, 8}), ids(infos));
    const auto mounts = sprovList<MMSProvMountLUNInfo>(lunsOf(infos.front()).front(), MMSProvLUNInfo::kMounts);
    ASSERT_EQ(1u, mounts.size());
    EXPECT_EQ(60, sprovInt(mounts.front(), MMSProvMountLUNInfo::kMountLUNId));
    EXPECT_EQ(
        4, sprovInt(sprovPart<MMSProvRequest>(infos.front(), MMSProvInfo::kRequest), MMSProvRequest::kOperationType));
    ASSERT_EQ(0, facade.getDisksToDelete(infos, nullptr));
    EXPECT_EQ((std::list<long long> {7}), ids(infos));
    EXPECT_EQ(0, facade.getErrorCode());

    db->exec("DELETE FROM SProvLUN");
    ASSERT_EQ(0, facade.getDisksToUnmap(infos, nullptr));
    EXPECT_TRUE(infos.empty());
}

TEST_F(WorkListTest, AFailedAnswerOrReadEndsTheListThere)
{
    // Three good answers (one with a negative code), then one with code 5.
    db->installRoutine("SProv_GetDisksToDelete",
                       "SELECT 1 AS o_ArrayNum, 2 AS o_AppId, '<MMSProvInfo errorCode=\"0\"/>' AS o_outXML "
                       "UNION ALL SELECT 1, 2, '<MMSProvInfo errorCode=\"-3\"/>' "
                       "UNION ALL SELECT 1, 2, '<MMSProvInfo/>' "
                       "UNION ALL SELECT 1, 2, '<MMSProvInfo errorCode=\"5\" errorString=\"array busy\"/>' "
                       "UNION ALL SELECT 1, 2, '<MMSProvInfo/>'");
    std::list<MMSProvInfo> infos;
    EXPECT_EQ(-1, facade.getDisksToDelete(infos, nullptr));
    EXPECT_EQ(3u, infos.size());
    EXPECT_EQ(5, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("array busy"));

    // A row that is not a message ends the list as well.
    db->installRoutine("Sprov_GetExpiredLUNs", "SELECT 1 AS o_ArrayNum, 'no xml' AS o_outXML");
    EXPECT_EQ(-1, facade.getExpiredLUNs(infos, nullptr));
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(70020, facade.getErrorCode());

    // A row whose message holds an entry that cannot be read ends it too,
    // with 70020: it is never taken for a message without entries.
    db->installRoutine("SProv_GetDisksToDelete",
                       "SELECT 1 AS o_ArrayNum, 2 AS o_AppId, '<MMSProvInfo/>' AS o_outXML "
                       "UNION ALL SELECT 1, 2, '<MMSProvInfo><LUNs><MMSProvLUNInfo LUNId=\"abc\"/></LUNs>"
                       "</MMSProvInfo>'");
    ZQMMDBSProvInfo unreadable;
    EXPECT_EQ(-1, unreadable.getDisksToDelete(infos, nullptr));
    EXPECT_EQ(1u, infos.size());
    EXPECT_EQ(70020, unreadable.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(unreadable.m_errorString).find("LUN")) << unreadable.m_errorString;

    // A database failure after two rows: the read code of the list.
    zqArmFault("zq_sprovDisksToUnmap", 1, 5, "database is locked (injected)");
    ZQMMDBSProvInfo f;
    EXPECT_EQ(-1, f.getDisksToUnmap(infos, nullptr));
    EXPECT_EQ(70010, f.getErrorCode());
}

} // namespace
