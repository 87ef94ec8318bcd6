#include "core/ZqVersion.h"

#include <gtest/gtest.h>

#include <string>

TEST(Smoke, Builds) { SUCCEED(); }

// The version call gives the project version the headers were made with.
TEST(Smoke, TheLibraryGivesTheVersionOfItsHeaders)
{
    EXPECT_STREQ(ZQMMDB_VERSION, zqmmdbVersion());
    EXPECT_EQ(std::to_string(ZQMMDB_VERSION_MAJOR) + "." + std::to_string(ZQMMDB_VERSION_MINOR) + "." +
                  std::to_string(ZQMMDB_VERSION_PATCH),
              zqmmdbVersion());
}
