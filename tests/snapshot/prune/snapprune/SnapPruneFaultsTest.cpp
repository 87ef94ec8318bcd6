// Failures of the delete and prune lists: an error row of the procedure is
// never data, and the prune scheduler's outcome, which its result (always 0)
// does not tell, shows in an error state that starts clean.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

class SnapPruneFaultsTest : public ZqDbTest { };

// Host 0 is refused by the procedure with an error row: both delete lists
// fail with its code and text, and the one set is left as it was given.
TEST_F(SnapPruneFaultsTest, AnErrorRowOfTheDeleteListIsNoData)
{
    ZQMMDBSnapInfo grouped;
    std::list<SMVolSnapInfo> sets;
    EXPECT_EQ(103, grouped.getVolSnapListToDelete(0, sets, nullptr));

    ZQMMDBSnapInfo one;
    SMVolSnapInfo set;
    set.addVolume(newVolume(44));
    EXPECT_EQ(103, one.getVolSnapToDelete(0, set, nullptr));
    EXPECT_EQ(103, one.getErrorCode());
    EXPECT_STREQ(grouped.m_errorString, one.m_errorString);
    EXPECT_NE('\0', one.m_errorString[0]);
    EXPECT_EQ(1, set.numOfVolume());
    EXPECT_EQ(0, set.numOfVolSnapMap());
    EXPECT_EQ(0, set.numOfMetaData());
}

TEST_F(SnapPruneFaultsTest, TheSchedulersOutcomeShowsInAnErrorStateThatStartsClean)
{
    ZQMMDBSnapInfo facade;
    std::vector<SMVolSnapInfo> list(1);
    facade.setErrorCode(17);
    facade.setErrorString("an earlier failure");
    EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(0, facade.getErrorCode()); // nothing to prune is no failure
    EXPECT_STREQ("", facade.m_errorString);

    zqArmFault("EXEC MM_SMFetchPruneReq", 1, 10, "disk I/O error (injected)");
    EXPECT_EQ(0, facade.getVolSnapListForSnapPruningV3(list, false, nullptr));
    EXPECT_EQ(10, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "disk I/O error (injected)")) << facade.m_errorString;
}

} // namespace
