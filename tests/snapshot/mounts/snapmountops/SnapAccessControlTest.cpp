// Client access control updated for a job, the running-job check before it,
// and the multi-tenant site setting.
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SnapAccessControlTest : public ZqDbTest {
protected:
    // Jobs 10 (state 1, running), 11 (3, waiting), 12 (2); job 13 runs in
    // another deployment.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId) VALUES (10, 2), (11, 2), (12, 2), (13, 3)");
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, state) VALUES (10, 2, 1), (11, 2, 3), (12, 2, 2), "
                 "(13, 3, 1)");
    }

    long long pairs(long long privileged, long long access)
    {
        return db->queryInt("SELECT COUNT(*) FROM APP_ClientAccessControl WHERE privilegedClientId = " +
                            std::to_string(privileged) + " AND accessClientId = " + std::to_string(access));
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapAccessControlTest, RunningOrWaitingJobsOfThisDeploymentRun)
{
    struct Case {
        long long jobId;
        bool running;
    } cases[] = {{10, true}, {11, true}, {12, false}, {13, false}, {14, false}, {(1LL << 32) + 10, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.running, facade.isJobRunning(c.jobId)) << c.jobId;
    // The job table's ids are 32 bits: a wider one is refused, never taken
    // for job 10.
    EXPECT_EQ(103, facade.getErrorCode());
}

TEST_F(SnapAccessControlTest, AccessControlIsUpdatedOnlyWhileTheJobRuns)
{
    EXPECT_TRUE(facade.UpdateClientAccessControl(5, 6, 10, true, nullptr));
    EXPECT_EQ(1, pairs(5, 6));
    // A job that does not run or wait: false with 103 naming it.
    EXPECT_FALSE(facade.UpdateClientAccessControl(5, 7, 12, true, nullptr));
    EXPECT_FALSE(facade.UpdateClientAccessControl(5, 7, 14, true, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("running job id [14]"));
    EXPECT_EQ(0, pairs(5, 7));
    // Without the check the job does not matter; a client id beyond 32 bits
    // is refused, never given client 8's access control.
    facade.resetError();
    EXPECT_TRUE(facade.UpdateClientAccessControl(5, 7, 14, false, nullptr));
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_FALSE(facade.UpdateClientAccessControl((1ULL << 32) + 8, 9, 0, false, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(1, pairs(5, 7));
    EXPECT_EQ(0, pairs(8, 9));
}

TEST_F(SnapAccessControlTest, ADatabaseFailureIsFalse)
{
    zqArmFault("APP_ClientAccessControl", 1, 5, "database is locked");
    EXPECT_FALSE(facade.UpdateClientAccessControl(5, 6, 10, true, nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("database is locked"));
}

TEST_F(SnapAccessControlTest, MultiSiteOnlyForASettingOfOne)
{
    EXPECT_FALSE(facade.IsMultiSiteEnabled());
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_SNAP_MULTI_TENANT_SITE', 2)");
    EXPECT_FALSE(facade.IsMultiSiteEnabled());
    db->exec("UPDATE MMConfigs SET value = 1 WHERE name = 'MMS2_CONFIG_SNAP_MULTI_TENANT_SITE'");
    EXPECT_TRUE(facade.IsMultiSiteEnabled());
}

} // namespace
