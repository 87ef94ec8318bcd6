// Looking up the message ids of a configuration property by name.
#include "core/ZQMMDBbase.h"

#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConfigPropertyLookup, FindsExactNamesOnly)
{
    struct Case {
        std::string name;
        int result;
        int nameId;
        int descId;
    };
    // A value the lookup never writes, so an output still holding it shows it was left untouched.
    const int kUnset = 0x7eadbeef;
    const Case cases[] = {
        {"MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC", 0, 0x40000082, 0x40000083}, // first row
        {"MMS2_CONFIG_SNAP_MULTI_TENANT_SITE", 0, 0x40000467, 0x40000466},              // last row
        {"RM_CONFIG_PREFER_MA_PREFERRED_TO_MP_FOR_READ", 0, 0x4000031b, 0x4000031f},
        {"MMCONFIG_RETAIN_NO_OF_DDB_BACKUPS", 0, 0x4000039e, 0x4000039d},
        {"DA_CONFIG_HONOR_DAYS_ONLY_RET_FOR_VSA_V2_PARENT", 0, 0x40000442, 0x40000441},
        {"mms2_config_string_admin_thread_wake_period_sec", -1, kUnset, kUnset},
        {" MMS2_CONFIG_SNAP_MULTI_TENANT_SITE", -1, kUnset, kUnset},
        {"MMS2_CONFIG_SNAP_MULTI_TENANT_SITE ", -1, kUnset, kUnset},
        {"MMS2_CONFIG_SNAP_MULTI_TENANT", -1, kUnset, kUnset},
        {std::string("MMS2_CONFIG_SNAP_MULTI_TENANT_SITE\0X", 36), -1, kUnset, kUnset},
        {"", -1, kUnset, kUnset},
        {"NO_SUCH_PROPERTY", -1, kUnset, kUnset},
    };
    ZQMMDBbase base;
    for (const Case& c : cases) {
        int nameId = kUnset, descId = kUnset;
        // Found names return 0 and set both ids; anything else returns -1 and leaves both ids
        // unset.
        EXPECT_EQ(base.getConfigPropertyNameAndDescriptionEvEventCodes(c.name, nameId, descId), c.result) << c.name;
        EXPECT_EQ(nameId, c.nameId) << c.name;
        EXPECT_EQ(descId, c.descId) << c.name;
    }
}

// An unknown name leaves 103 and a text that names it, never the holder as
// it was.
TEST(ConfigPropertyLookup, AnUnknownNameLeaves103)
{
    const auto lookup = [](std::string name) {
        // Each callable keeps its own copy of the name.
        return [name](ZQMMDBbase& base) {
            int nameId = 0, descId = 0;
            return base.getConfigPropertyNameAndDescriptionEvEventCodes(name, nameId, descId);
        };
    };
    zqExpectOwnFailures<ZQMMDBbase>({
        {"unknown", lookup("NO_SUCH_PROPERTY"), -1, 103,
         "Invalid arguments.: configuration property [NO_SUCH_PROPERTY] is not known"},
        {"empty", lookup(""), -1, 103, "configuration property [] is not known"},
    });
}

// A name found leaves the error holder whole: clean on a new base, an
// earlier failure kept.
TEST(ConfigPropertyLookup, AFoundNameLeavesTheHolderWhole)
{
    zqExpectWholeAfterSuccesses<ZQMMDBbase>({
        {"a known name",
         [](ZQMMDBbase& base) {
             int nameId = 0, descId = 0;
             // The ids match this name's row in the first test.
             const int rc = base.getConfigPropertyNameAndDescriptionEvEventCodes("MMCONFIG_RETAIN_NO_OF_DDB_BACKUPS",
                                                                                 nameId, descId);
             EXPECT_EQ(0x4000039e, nameId);
             return rc;
         },
         0},
    });
}

} // namespace
