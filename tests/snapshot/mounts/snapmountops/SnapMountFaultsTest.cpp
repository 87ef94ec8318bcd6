// Failures of the raw device mapping settings read leave their code and a
// text a caller can show, never an empty one or one an earlier call left.
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SnapMountFaultsTest : public ZqDbTest {
protected:
    void rdmSetting(int host, const char* key, const char* type, const char* value)
    {
        db->insertRow("APP_AdvanceSettings",
                      {{"entityId", host},
                       {"keyName", key},
                       {"type", type},
                       {"relativePath", "MediaAgent"},
                       {"value", value},
                       {"enabled", 1},
                       {"entityType", 3}});
    }
};

TEST_F(SnapMountFaultsTest, AFailedRdmSettingsReadLeavesItsCodeAndANewText)
{
    // Host 1: the switch on, no vCenter name; host 2: the switch on, an
    // empty name; host 3: the switch on and a name.
    for (int host : {1, 2, 3})
        rdmSetting(host, "bPerformRDMMount", "BOOLEAN", "true");
    rdmSetting(2, "sVCenterNameForVM", "STRING", "");
    rdmSetting(3, "sVCenterNameForVM", "STRING", "vc.example");
    struct Case {
        const char* what;
        int host;
        const char* faultAt; // the nth read of the settings fails
        int nth;
        int code;
        const char* text; // a part of the facade's text
    } cases[] = {
        {"switch not read", 3, "FROM \"APP_AdvanceSettings\"", 1, 10,
         "Failed to get pRDM details from APP_AdvanceSettings. DB Err[10:disk I/O error (injected)]"},
        {"name not read", 3, "FROM \"APP_AdvanceSettings\"", 2, 10,
         "Failed to get pRDM vCenter details from APP_AdvanceSettings. DB Err[10:disk I/O error (injected)]"},
        {"no name", 1, nullptr, 0, 100, "Failed to get pRDM vCenter details from APP_AdvanceSettings. DB Err[100:"},
        {"empty name", 2, nullptr, 0, 100, "pRDM vCenter name is not provided for the mounthost-[2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.faultAt != nullptr)
            zqArmFault(c.faultAt, c.nth, 10, "disk I/O error (injected)");
        ZQMMDBSnapInfo fresh;
        zqLeaveStaleFailure(fresh);
        bool on = false;
        std::string name;
        EXPECT_EQ(0, fresh.getPRDMFlagAndvCenterName(c.host, on, name));
        zqExpectOwnFailure(fresh, c.code, c.text);
        EXPECT_EQ("", name);
    }
}

} // namespace
