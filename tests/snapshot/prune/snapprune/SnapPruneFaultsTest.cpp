// Failures of the delete lists: an error row of the procedure is never data.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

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

} // namespace
