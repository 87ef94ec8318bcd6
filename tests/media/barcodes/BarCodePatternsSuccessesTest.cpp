// Every write of the barcode pattern facade that succeeds leaves the error
// holder whole: clean on a new facade, and an earlier failure as it was on a
// facade that failed before (none of them clears the holder when it starts).
// Each call runs on the database as it was set up: pattern 1 with a
// condition, spare group 7 linked to patterns 1 and 2.
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBBarCodePatterns.h"
#include "sys/ZqString.h"

#include <gtest/gtest.h>

#include <list>

namespace {

class BarCodePatternsSuccessesTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insertRow("MMBarCodePatterns", {{"PatternId", 1}, {"PatternText", "CLN*"}, {"PatternValue", 3}});
        db->insertRow("MMBarCodePatternConditions", {{"PatternId", 1}, {"ConditionType", 1}});
        db->exec("INSERT INTO MMSpareGroupToPatterns (SpareGroupId, PatternId) VALUES (7, 1), (7, 2)");
    }
};

using Patterns = ZQMMDBBarCodePatterns;

MMBarCodePatterns_t patternRow(int id, const char* text)
{
    MMBarCodePatterns_t pattern;
    pattern.PatternId = id;
    zqstrcpy(pattern.PatternText, text);
    pattern.PatternValue = 8;
    return pattern;
}

TEST_F(BarCodePatternsSuccessesTest, SuccessesLeaveTheHolderWhole)
{
    zqExpectWholeAfterSuccesses<Patterns>(
        {
            {"addPattern",
             [](Patterns& f) {
                 int id = 0;
                 return f.addPattern(patternRow(0, "NEW*"), id, nullptr);
             },
             0},
            {"changePattern", [](Patterns& f) { return f.changePattern(patternRow(1, "CLX*"), nullptr); }, 0},
            {"removePattern", [](Patterns& f) { return f.removePattern(1, nullptr); }, 0},
            {"addPatternCondition",
             [](Patterns& f) {
                 MMBarCodePatternConditions_t condition;
                 condition.PatternId = 1;
                 condition.ConditionType = 2;
                 return f.addPatternCondition(condition, nullptr);
             },
             0},
            {"removeAllPatternConditions", [](Patterns& f) { return f.removeAllPatternConditions(1, nullptr); }, 0},
            {"removeAllPatternConditions, none left",
             [](Patterns& f) { return f.removeAllPatternConditions(9, nullptr); }, 0},
            {"reassociatePatterns, a unit of its own",
             [](Patterns& f) {
                 std::list<int> ids = {3, 1};
                 return f.reassociatePatterns(ids, 7, nullptr);
             },
             0},
            {"reassociatePatterns, on the caller's transaction",
             [](Patterns& f) {
                 std::list<int> ids = {4};
                 DBtran tran(false);
                 EXPECT_EQ(0, tran.startTran());
                 const int rc = f.reassociatePatterns(ids, 7, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
