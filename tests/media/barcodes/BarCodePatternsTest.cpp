// Barcode patterns over a real database: patterns added, changed (texts that
// fill their fields handed on whole) and removed, their conditions, and the
// patterns of a spare group replaced, with a failure midway left for the
// caller's rollback.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBBarCodePatterns.h"
#include "sys/ZqString.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

class BarCodePatternsTest : public ZqDbTest {
protected:
    RecordingLogSink logs;

    std::string linksOf(int spareGroupId)
    {
        return db->queryText("SELECT IFNULL(GROUP_CONCAT(PatternId, ','), '') FROM (SELECT PatternId FROM "
                             "MMSpareGroupToPatterns WHERE SpareGroupId = " +
                             std::to_string(spareGroupId) + " ORDER BY PatternId)");
    }
};

TEST_F(BarCodePatternsTest, PatternsAndTheirConditions)
{
    ZQMMDBBarCodePatterns facade;
    MMBarCodePatterns_t pattern;
    const std::string text(128, 'T');
    const std::string data(1024, 'D');
    zqstrcpy(pattern.PatternText, text.c_str());
    pattern.PatternValue = 7;
    zqstrcpy(pattern.PatternData, data.c_str());
    int id = 0;
    ASSERT_EQ(facade.addPattern(pattern, id, nullptr), 0) << facade.m_errorString;
    EXPECT_GT(id, 0);
    const std::string where = " FROM MMBarCodePatterns WHERE PatternId = " + std::to_string(id);
    EXPECT_EQ(db->queryText("SELECT PatternText" + where), text);
    EXPECT_EQ(db->queryText("SELECT PatternData" + where), data);

    pattern.PatternId = id;
    zqstrcpy(pattern.PatternText, "CLN*");
    pattern.PatternValue = 8;
    ASSERT_EQ(facade.changePattern(pattern, nullptr), 0);
    EXPECT_EQ(db->queryText("SELECT PatternText || PatternValue" + where), "CLN*8");

    MMBarCodePatternConditions_t condition;
    condition.PatternId = id;
    condition.ConditionType = 1;
    ASSERT_EQ(facade.addPatternCondition(condition, nullptr), 0);
    ASSERT_EQ(facade.addPatternCondition(condition, nullptr), 0);
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMBarCodePatternConditions"), 2);
    ASSERT_EQ(facade.removeAllPatternConditions(id, nullptr), 0);
    ASSERT_EQ(facade.removeAllPatternConditions(id, nullptr), 0); // none left: no failure
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMBarCodePatternConditions"), 0);

    ASSERT_EQ(facade.removePattern(id, nullptr), 0);
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMBarCodePatterns"), 0);

    struct Case {
        const char* what;
        int result;
    };
    pattern.PatternId = id;
    const Case failures[] = {
        {"change a removed pattern", facade.changePattern(pattern, nullptr)},
        {"remove it again", facade.removePattern(id, nullptr)},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, -1);
    }
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_STRNE(facade.m_errorString, "");
    EXPECT_TRUE(logs.lines().empty()); // the facade writes no lines
}

TEST_F(BarCodePatternsTest, ThePatternsOfASpareGroupAreReplaced)
{
    db->exec("INSERT INTO MMSpareGroupToPatterns (SpareGroupId, PatternId) VALUES (7, 1), (7, 2), (8, 1)");
    ZQMMDBBarCodePatterns facade;
    std::list<int> ids = {3, 1, 4};
    ASSERT_EQ(facade.reassociatePatterns(ids, 7, nullptr), 0);
    EXPECT_EQ(linksOf(7), "1,3,4");
    EXPECT_EQ(linksOf(8), "1");

    std::list<int> none;
    ASSERT_EQ(facade.reassociatePatterns(none, 7, nullptr), 0);
    EXPECT_EQ(linksOf(7), "");

    // A pattern that cannot be linked (twice in the list): the links before
    // it stay in the caller's transaction; its rollback keeps the old ones,
    // its commit the new ones made so far.
    ASSERT_EQ(facade.reassociatePatterns(ids, 7, nullptr), 0);
    std::list<int> twice = {5, 6, 5, 9};
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        EXPECT_EQ(facade.reassociatePatterns(twice, 7, &tran), -1);
        EXPECT_EQ(facade.m_errorCode, 259);
        if (commit)
            ASSERT_EQ(tran.commitTran(), 0);
        else
            tran.rollbackTran();
        EXPECT_EQ(linksOf(7), commit ? "5,6" : "1,3,4");
    }

    zqArmFault("DELETE FROM \"MMSpareGroupToPatterns\"", 1, 5, "disk I/O error");
    EXPECT_EQ(facade.reassociatePatterns(none, 7, nullptr), -1);
    EXPECT_EQ(linksOf(7), "5,6");

    // Without a transaction the removal and the new links are one unit: a
    // failure part-way keeps the old links.
    std::list<int> again = {1, 2, 1};
    EXPECT_EQ(facade.reassociatePatterns(again, 7, nullptr), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_EQ(linksOf(7), "5,6");
    zqArmFault("INSERT INTO \"MMSpareGroupToPatterns\"", 2, 5, "disk I/O error");
    EXPECT_EQ(facade.reassociatePatterns(ids, 7, nullptr), -1);
    EXPECT_EQ(linksOf(7), "5,6");
}

} // namespace
