// Integer fields get whole numbers that fit them or an error: a stored value
// that is too wide, fractional or not a number never reads as 0 or as a
// wrapped number.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "TestTables.h"
#include "db/ZqDatabase.h"
#include "support/ZqTestDb.h"

namespace {

// extraSql hands the fixture kItemDdl, so the Item table with its 64-bit big column exists for the
// second test.
class RangeTest : public ZqDbTest {
protected:
    std::string extraSql() override { return kItemDdl; }
};

TEST_F(RangeTest, ThirtyTwoBitFieldTakesOnlyWholeNumbersThatFit)
{
    // One row per stored value: the SQL the routine body returns, the read's expected code, the
    // num it should read on success, and a fragment of the error text on failure.
    struct Case {
        const char* value; // SQL expression the body returns
        int code;          // 0: read, else the read's code
        int num;
        const char* text; // fragment of the error text
    } cases[] = {
        {"2147483647", 0, INT_MAX, ""},
        {"-2147483648", 0, INT_MIN, ""},
        {"NULL", 0, 0, ""},
        {"'12'", 0, 12, ""},
        {"'-7'", 0, -7, ""},
        {"3.0", 0, 3, ""},
        {"2147483648", ZQDB_ERR_OUT_OF_RANGE, 0,
         "column num holds the number 2147483648, which does not fit its 32-bit"},
        {"-2147483649", ZQDB_ERR_OUT_OF_RANGE, 0, "the number -2147483649"},
        {"4294967297", ZQDB_ERR_OUT_OF_RANGE, 0, "the number 4294967297"},
        {"1.5", ZQDB_ERR_OUT_OF_RANGE, 0, "the number 1.5"},
        {"1e30", ZQDB_ERR_OUT_OF_RANGE, 0, "does not fit"},
        {"'abc'", ZQDB_ERR_OUT_OF_RANGE, 0, "a text that is not a whole number"},
        {"''", ZQDB_ERR_OUT_OF_RANGE, 0, "a text that is not a whole number"},
        {"' 12'", ZQDB_ERR_OUT_OF_RANGE, 0, "a text"},
        {"'99999999999'", ZQDB_ERR_OUT_OF_RANGE, 0, "a text"},
        {"X'00'", ZQDB_ERR_OUT_OF_RANGE, 0, "a value that is not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The routine is reinstalled for each case and returns the value as num next to a fixed
        // text, so its columns always match PairProc's binding and only the value's range decides
        // the outcome. For example, '12' reads as 12, but ' 12' with a leading space is refused.
        // The real 3.0 reads as 3, while 1.5 is refused. 4294967297 is 2^32 + 1, whose low 32 bits
        // are 1, so this case catches a wrapped read.
        db->installRoutine("Value", std::string("SELECT ") + c.value + " AS num, 'x' AS text");
        PairProc proc("Value");
        proc.setValues(0, "");
        // No case expects 42, so a successful read that never wrote the field fails the num check.
        proc.getDataPtr()->num = 42;
        const int code = getOneRow(&proc);
        EXPECT_EQ(c.code, code);
        if (c.code == 0) {
            EXPECT_EQ(c.num, proc.getDataPtr()->num);
        } else {
            // strstr matches a fragment of the text, so one case can check only the part that
            // names the number or the kind of value.
            EXPECT_NE(nullptr, std::strstr(proc.getErrorStr(code), c.text)) << proc.getErrorStr(code);
        }
    }
}

TEST_F(RangeTest, SixtyFourBitFieldRefusesWhatIsNotAWholeNumberInRange)
{
    // Each case gives the value stored in Item.big, the code getOneRow should return, and the big
    // it should read.
    struct Case {
        const char* value;
        int code;
        long long big;
    } cases[] = {
        {"9223372036854775807", 0, LLONG_MAX},
        {"'-9223372036854775808'", 0, LLONG_MIN},
        {"-9.2233720368547758e18", 0, LLONG_MIN},
        {"9.2233720368547758e18", ZQDB_ERR_OUT_OF_RANGE, 0}, // 2^63
        {"'9223372036854775808'", ZQDB_ERR_OUT_OF_RANGE, 0},
        {"0.25", ZQDB_ERR_OUT_OF_RANGE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The table is emptied and refilled for each case, so id 1 is the only row, and its big
        // holds the case's value as SQLite stored it. The real -9.2233720368547758e18 is exactly
        // -2^63 and reads as LLONG_MIN. The same magnitude positive is 2^63, one past LLONG_MAX,
        // and is refused.
        db->exec("DELETE FROM Item; INSERT INTO Item(id, big, note) VALUES (1, " + std::string(c.value) + ", 'n')");
        ItemTable item;
        item.setWhere("id = %d", 1);
        const int code = getOneRow(&item);
        EXPECT_EQ(c.code, code) << item.getErrorStr(code);
        if (c.code == 0)
            EXPECT_EQ(c.big, item.getDataPtr()->big);
        else
            EXPECT_NE(nullptr, std::strstr(item.getErrorStr(code), "column big holds"));
    }
}

} // namespace
