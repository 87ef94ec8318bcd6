// Every lookup of the report facade that answers 0 leaves its own code and a
// text a caller can act on, also on a facade that failed before, and changes
// no row: a location of no kind (the text says which), a place or record
// that is not there, a condition that is not understood, an id wider than
// its column, a database error.
#include "ReportFixture.h"

#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class ReportOwnFailuresTest : public ReportTest { };

std::function<int(ZQMMDBInfoForRpt&)> locationOf(int mediaId, int location)
{
    return [mediaId, location](ZQMMDBInfoForRpt& f) {
        char text[64] = "stale";
        const int rc = f.getMediaLocation(mediaId, location, "Vault", text, sizeof text);
        EXPECT_STREQ("", text);
        return rc;
    };
}

TEST_F(ReportOwnFailuresTest, AFailureLeavesItsCodeAndANewText)
{
    addTape(5, "T5");
    addSpareGroup(7, "Scratch", 4);
    zqExpectOwnFailures<ZQMMDBInfoForRpt>(
        {
            {"a location of no kind", locationOf(5, 9), 0, 103,
             "media location [9] of media [5] is none of slot, drive and outside"},
            {"a slot that is not there", locationOf(5, ZQ_RPT_MEDIA_IN_SLOT), 0, 259, "no such row"},
            {"a spare group that is not there",
             [](ZQMMDBInfoForRpt& f) {
                 int type = -1;
                 return f.getSpareGroupType(99, type);
             },
             0, 259, "no such row"},
            {"the library of a copy that writes none",
             [](ZQMMDBInfoForRpt& f) {
                 int libraryId = 0;
                 int typeId = 0;
                 char alias[513];
                 return f.getLibInfoByAGC(99, libraryId, alias, typeId);
             },
             0, 262, "The database returned no row"},
            {"a condition that is not understood",
             [](ZQMMDBInfoForRpt& f) {
                 std::vector<std::uint64_t> ids;
                 return f.getLibListByClients(" OR 1=1", &ids);
             },
             0, 259, "condition not understood"},
            {"a copy id wider than its column",
             [](ZQMMDBInfoForRpt& f) {
                 std::vector<MMS2getCopyFailOverConfig_t> paths;
                 return f.getDataPathByCopy((1ULL << 32) + 5, &paths);
             },
             0, 103, "copy id [4294967301] does not fit a 32-bit id"},
            {"a list on a database error",
             [](ZQMMDBInfoForRpt& f) {
                 zqArmFault("FROM \"MMLibrary\"", 1, 10, "disk I/O error (injected)");
                 std::vector<std::uint64_t> ids;
                 return f.getLibList(&ids);
             },
             0, 259, "disk I/O error (injected)"},
        },
        db.get());
}

} // namespace
