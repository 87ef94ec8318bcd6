// The fixed table of configuration property names and their message ids.
#include "core/ConfigProperties.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ConfigPropertyTable, HoldsUniqueRowsOfTheExpectedShape)
{
    std::size_t count = 0;
    const ConfigPropertyRow* rows = getConfigPropertyRows(count);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(count, 325u);

    std::set<std::string> names;
    int descAbove = 0, descBelow = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const ConfigPropertyRow& r = rows[i];
        ASSERT_NE(r.name, nullptr);
        EXPECT_FALSE(std::string(r.name).empty()) << i;
        EXPECT_TRUE(names.insert(r.name).second) << "duplicate " << r.name;
        EXPECT_GE(r.nameId, 0x40000000) << r.name;
        EXPECT_LT(r.nameId, 0x40000500) << r.name;
        EXPECT_GE(r.descId, 0x40000000) << r.name;
        EXPECT_LT(r.descId, 0x40000500) << r.name;
        if (r.descId == r.nameId + 1)
            ++descAbove;
        else if (r.descId + 1 == r.nameId)
            ++descBelow;
        else
            EXPECT_STREQ(r.name, "RM_CONFIG_PREFER_MA_PREFERRED_TO_MP_FOR_READ");
    }
    // The known split of the table: catches a slipped digit in any row.
    EXPECT_EQ(descAbove, 211);
    EXPECT_EQ(descBelow, 113);
}

} // namespace
