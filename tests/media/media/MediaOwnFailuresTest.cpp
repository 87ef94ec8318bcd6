// Every failing call of the media facade leaves its own code and a text a
// caller can act on, also on a facade that failed before, and changes no
// row: a medium without one side or an id of no type (the text says which),
// a move without media or out of a library that is not de-configured, a read
// on a database error (with the database's diagnostic).
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBMediaInfo.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class MediaOwnFailuresTest : public MediaTest {
protected:
    // Medium 5 with one side in tape library 4, medium 6 with two sides,
    // medium 7 without a side.
    void SetUp() override
    {
        MediaTest::SetUp();
        addLibrary(4, 1, "tapes");
        addTape(5, "M5", 4);
        addSide(50, 5);
        addTape(6, "M6");
        addSide(60, 6);
        addSide(61, 6);
        addTape(7, "M7");
    }
};

std::function<int(ZQMMDBMediaInfo&)> metrics(int id, int type)
{
    return [id, type](ZQMMDBMediaInfo& f) {
        int up = 0;
        int down = 0;
        return f.getDataMetrics(id, up, down, static_cast<MediaIdParamType>(type), nullptr);
    };
}

TEST_F(MediaOwnFailuresTest, AFailureLeavesItsCodeAndANewText)
{
    zqExpectOwnFailures<ZQMMDBMediaInfo>(
        {
            {"metrics of a medium with two sides", metrics(6, MEDIA_ID_PARAM_MEDIA), -1, 103,
             "media [6] has 2 media sides, not one"},
            {"metrics of a medium without a side", metrics(7, MEDIA_ID_PARAM_MEDIA), -1, 262,
             "media [7] has 0 media sides, not one"},
            {"metrics of an id of no type", metrics(5, 3), -1, 103, "id type [3] is none of media, side and volume"},
            {"a move without media", [](ZQMMDBMediaInfo& f) { return f.moveMediaBetweenLibraries({}, 4, 7, nullptr); },
             -1, 103, "no media given"},
            {"a move out of a library that is not de-configured",
             [](ZQMMDBMediaInfo& f) { return f.moveMediaBetweenLibraries({5}, 4, 7, nullptr); }, -1, 265,
             "source library is not a de-configured library"},
            {"the policy and copy of a medium on a database error",
             [](ZQMMDBMediaInfo& f) {
                 zqArmFault("FROM \"archGroupCopy\"", 1, 10, "disk I/O error (injected)");
                 int policyId = 0;
                 int copyId = 0;
                 char policy[32];
                 char copy[32];
                 return f.getAGandAGCInfoForMediaId(5, policyId, policy, sizeof policy, copyId, copy, sizeof copy,
                                                    nullptr);
             },
             -1, 259, "disk I/O error (injected)"},
        },
        db.get());
}

} // namespace
