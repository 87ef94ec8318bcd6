// Every failing call of the spare group facade leaves its own code and a text
// a caller can act on, also on a facade that failed before, and changes no
// row: the console list on a database error (with the database's
// diagnostic), a group or library that is not there, a setting of no group.
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBSpareGroup.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class SpareGroupOwnFailuresTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        addLibrary(5, 1, "tapes");
        db->insertRow("MMSpareGroup",
                      {{"SpareGroupId", 7}, {"SpareGroupName", "Scratch"}, {"LibraryId", 5}, {"SpareGroupType", 1}});
    }
};

std::function<int(ZQMMDBSpareGroup&)> consoleList(int spareGroupId)
{
    return [spareGroupId](ZQMMDBSpareGroup& f) {
        MediaInfoForGUIList list;
        return f.getMediaListInGroupForGUI(spareGroupId, list);
    };
}

TEST_F(SpareGroupOwnFailuresTest, AFailureLeavesItsCodeAndANewText)
{
    zqExpectOwnFailures<ZQMMDBSpareGroup>(
        {
            {"console list on a database error",
             [](ZQMMDBSpareGroup& f) {
                 zqArmFault("EXEC MMS2getSpareMediaListForGUI", 1, 10, "disk I/O error (injected)");
                 return consoleList(7)(f);
             },
             -1, 259, "disk I/O error (injected)"},
            {"console list of a group that is not there", consoleList(99), -1, 259, "no such row"},
            {"a setting of a group that is not there",
             [](ZQMMDBSpareGroup& f) { return f.setHighWaterMark(99, 3, nullptr); }, -1, 259, "no such row"},
        },
        db.get());
}

} // namespace
