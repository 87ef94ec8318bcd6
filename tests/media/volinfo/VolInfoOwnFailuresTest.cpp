// Failures of the volume facade leave their own code and a text that says
// what, also on a facade that failed before, and change no row: the folder
// path of a disk volume refused for its buffer or its name, a volume without
// a side, the choice of a read data path for a job id wider than its column.
#include "VolInfoFixture.h"
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBVolInfo.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST_F(VolInfoTest, FailuresLeaveTheirOwnCodeAndText)
{
    addDiskVolume(42, "V_42", 2);
    addVolume(45, "..", 1, 2, 700, 70);
    addMedium(900, 10001, "NOSIDE");
    addVolume(43, "V_43", 1, 2, 900, 0);
    const auto path = [](int size) {
        return [size](ZQMMDBVolInfo& vol) {
            char buffer[64] = "stale";
            bool magnetic = false;
            unsigned long controller = 0;
            int mountPathId = 0;
            return vol.getMagneticVolPath(buffer, size, magnetic, controller, mountPathId, nullptr);
        };
    };
    struct Case {
        const char* what;
        int volumeId;
        std::function<int(ZQMMDBVolInfo&)> run;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"a path buffer without room", 42, path(0), 103, "the path buffer has no room"},
        {"a path that does not fit", 42, path(21), 103, "the path of volume [42] does not fit the buffer of 21 bytes"},
        {"a volume name that is no folder name", 45, path(64), 103, "the name of volume [45] is not a folder name"},
        {"a volume without a side", 43, path(64), 401, "The volume has no media side."},
        {"a job id wider than its column", 42,
         [](ZQMMDBVolInfo& vol) {
             ZQMMDBMediaAgentMedia_t chosen;
             return vol.getMediaAgentAndDrivePoolForVolume(42, 0, (1LL << 32) + 5, chosen, 0);
         },
         103, "job id [4294967301] does not fit a 32-bit id"},
    };
    for (const Case& c : cases) {
        for (const bool used : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (used ? ", on a facade that failed before" : ", on a new facade"));
            const std::string before = db->contents();
            ZQMMDBVolInfo vol(c.volumeId);
            if (used)
                zqLeaveStaleFailure(vol);
            EXPECT_EQ(-1, c.run(vol));
            zqExpectOwnFailure(vol, c.code, c.text);
            EXPECT_EQ(before, db->contents());
        }
    }
}

} // namespace
