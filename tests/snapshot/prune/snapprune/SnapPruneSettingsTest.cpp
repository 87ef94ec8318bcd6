// The prune request scheduler's settings: one that is not there takes its
// default, one that could not be read stops the scheduler with that failure
// in the facade (the call still answers 0, as it always does).
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SnapPruneSettingsTest : public ZqDbTest { };

TEST_F(SnapPruneSettingsTest, ASettingThatCouldNotBeReadIsAFailureInTheFacade)
{
    {
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list(1);
        EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(0, facade.getErrorCode()) << facade.m_errorString;
    }
    for (int nth : {1, 2, 3}) {
        SCOPED_TRACE(nth);
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> list(1);
        zqArmFault("FROM \"MMConfigs\"", nth, 5, "database is locked (injected)");
        EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
        EXPECT_TRUE(list.empty());
        EXPECT_NE(0, facade.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("database is locked"))
            << facade.m_errorString;
        EXPECT_TRUE(facade.m_bDBError);
        EXPECT_EQ(5, facade.getDBError());
        zqDbClearFaults();
    }
}

} // namespace
