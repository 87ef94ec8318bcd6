// A procedure's or cursor's result is matched to its binding before its first
// row: the same columns, by count and name, in the binding's order. Anything
// else is an error that names the routine and the column, never rows read
// into the wrong fields or an empty list reported as success.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Db/Proc/MMConfigGetMediaAgentList.h"
#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBConfig.h"
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

namespace {

class ColumnCheckTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }
};

struct BodyCase {
    const char* body;
    int code;         // 0: the row is read
    const char* text; // the error text (the whole of it)
};

const BodyCase kBodies[] = {
    {"SELECT 7 AS num, 'x' AS text", 0, ""},
    {"SELECT 7 AS NUM, 'x' AS Text", 0, ""}, // names compare without regard to case
    {"SELECT 7 AS num", ZQDB_ERR_COLUMN_MISMATCH,
     "procedure Value: the result has 1 columns, its binding 2; column text is missing"},
    {"SELECT 7 AS num, 'x' AS text, 3 AS extra", ZQDB_ERR_COLUMN_MISMATCH,
     "procedure Value: the result has 3 columns, its binding 2; column extra is not in the binding"},
    {"SELECT 'x' AS text, 7 AS num", ZQDB_ERR_COLUMN_MISMATCH,
     "procedure Value: result column 1 is text where its binding has num"},
    {"SELECT 7 AS num, 'x' AS note", ZQDB_ERR_COLUMN_MISMATCH,
     "procedure Value: result column 2 is note where its binding has text"},
    // No rows: the columns are still not the binding's.
    {"SELECT 7 AS num, 'x' AS note WHERE 0", ZQDB_ERR_COLUMN_MISMATCH,
     "procedure Value: result column 2 is note where its binding has text"},
    {"CREATE TEMP TABLE IF NOT EXISTS t (a); INSERT INTO t VALUES (1)", ZQDB_ERR_COLUMN_MISMATCH,
     "procedure Value: the result has 0 columns, its binding 2; column num is missing"},
};

TEST_F(ColumnCheckTest, ProcedureResultMustHaveTheBindingsColumns)
{
    for (bool first : {true, false}) {
        for (const BodyCase& c : kBodies) {
            SCOPED_TRACE(std::string(c.body) + (first ? " (getOneRow)" : " (getNextRow)"));
            db->installRoutine("Value", c.body);
            PairProc proc("Value");
            proc.setValues(0, "");
            proc.getDataPtr()->num = 42;
            int code = first ? getOneRow(&proc) : getNextRow(&proc, nullptr);
            EXPECT_EQ(c.code, code);
            if (c.code == 0) {
                EXPECT_EQ(7, proc.getDataPtr()->num);
                continue;
            }
            EXPECT_STREQ(c.text, proc.getErrorStr(code));
            EXPECT_EQ(42, proc.getDataPtr()->num); // nothing read into the row
            // The result is not left half open: the next read asks again.
            code = getNextRow(&proc, nullptr);
            EXPECT_EQ(c.code, code);
        }
    }
}

TEST_F(ColumnCheckTest, CursorQueryMustHaveTheBindingsColumns)
{
    db->exec("INSERT INTO Item (id, note) VALUES (1, 'a'), (2, 'b')");
    // A cursor whose query gives id and note where its binding has num and
    // text.
    struct RawItemCursor : ItemCursor {
        RawItemCursor() { setCursorQuery("SELECT id, note FROM Item WHERE id >= ?1 AND note <> ?2 ORDER BY id"); }
    } cursor;
    cursor.setValues(0, "");
    const int code = getNextRow(&cursor, nullptr);
    EXPECT_EQ(ZQDB_ERR_COLUMN_MISMATCH, code);
    EXPECT_STREQ("cursor ItemCursor: result column 1 is id where its binding has num", cursor.getErrorStr(code));
}

TEST_F(ColumnCheckTest, FacadeFailsWithTheRoutineAndColumnInsteadOfAnEmptyList)
{
    // A host the real body would list, and a body that names one column
    // differently.
    db->insert("APP_Client", {{"id", "5"}, {"name", "'c5'"}, {"net_hostname", "'ma5.example'"}});
    db->insert("MMHost", {{"ClientId", "5"}, {"MmHostType", "3"}});
    std::string body = db->routineBody("MMConfigGetMediaAgentList");
    const std::string from = "AS o_netHostName";
    ASSERT_NE(std::string::npos, body.find(from));
    body.replace(body.find(from), from.size(), "AS o_hostName");
    db->installRoutine("MMConfigGetMediaAgentList", body);

    RecordingLogSink log;
    ZQMMDBConfig facade;
    MMGetInfoForLDConfig70Resp resp;
    EXPECT_EQ(-1, facade.getMediaAgentList70("", resp));
    EXPECT_EQ(262, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(nullptr, resp.mediaAgentList);
    EXPECT_TRUE(log.contains("Error Code [" + std::to_string(ZQDB_ERR_COLUMN_MISMATCH) +
                             "], Error String [procedure MMConfigGetMediaAgentList: result column 2 is o_hostName "
                             "where its binding has o_netHostName]"));
    facade.freeInfoForLDConfig(resp);
}

} // namespace
