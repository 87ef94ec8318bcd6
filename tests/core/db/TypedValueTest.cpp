// Typed bind values: null and updated states, setData offsets, text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "db/ZQDBDataType.h"

namespace {

// One row of the rule table. The object is built by make, changed by act, given setString if
// asked, then every expected field is checked.
struct ValueCase {
    const char* name;
    std::function<ZQDBDataTypeBase*()> make;
    std::function<void(ZQDBDataTypeBase&)> act; // may be empty
    bool isNull;
    UpdatedStatus updated;
    // The table pairs 6 with ZQDB_string, 1 with ZQDBInt, 4 with ZQDBInt64 and 5 with
    // ZQDB_datetime.
    int typeCode;
    const char* str; // getStr after act (and setString when asked)
    bool callSetString;
    // -1 is the skip marker, so no case can check an actual value of -1.
    long long number; // integer kinds: the value; -1 to skip
    const char* text; // ZQDB_string: the value; null to skip
};

// Reads the value of either integer class through dynamic_cast. Any other class gives -1.
long long numberOf(ZQDBDataTypeBase& v)
{
    if (auto* i = dynamic_cast<ZQDBInt*>(&v))
        return i->getValue();
    if (auto* i = dynamic_cast<ZQDBInt64*>(&v))
        return i->getValue();
    return -1;
}

TEST(TypedValueTest, Rules)
{
    const ValueCase cases[] = {
        {"default text is null and empty", [] { return new ZQDB_string(); }, nullptr, true, ZQDB_NOT_UPDATED, 6, "",
         false, -1, ""},
        {"text not-null then null stays empty", [] { return new ZQDB_string(); },
         [](ZQDBDataTypeBase& v) {
             v.setInternalNull(false);
             v.setInternalNull(true);
         },
         true, ZQDB_NOT_UPDATED, 6, "", false, -1, ""},
        {"text from text: form empty until setString", [] { return new ZQDB_string("abc"); }, nullptr, false,
         ZQDB_UPDATED, 6, "", false, -1, "abc"},
        {"text setString", [] { return new ZQDB_string("abc"); }, nullptr, false, ZQDB_UPDATED, 6, "abc", true, -1,
         "abc"},
        {"text made null loses its value", [] { return new ZQDB_string("abc"); },
         [](ZQDBDataTypeBase& v) { v.setInternalNull(true); }, true, ZQDB_UPDATED, 6, "", false, -1, ""},
        {"text null pointer is a null value", [] { return new ZQDB_string(static_cast<const char*>(nullptr)); },
         nullptr, true, ZQDB_NOT_UPDATED, 6, "", false, -1, ""},
        {"text setData replaces then continues", [] { return new ZQDB_string("old"); },
         [](ZQDBDataTypeBase& v) {
             // Writes happen at byte offsets: "ab" at 0, then "cd" at 2, giving "abcd".
             EXPECT_EQ(1, v.setData("ab", 0, 2, false));
             EXPECT_EQ(1, v.setData("cd", 2, 2, false));
             // Offset 9 lies past the 4-byte text, so nothing is written and the call returns 0.
             EXPECT_EQ(0, v.setData("x", 9, 1, false)); // beyond the text: refused
         },
         false, ZQDB_UPDATED, 6, "", false, -1, "abcd"},
        {"int from 7", [] { return new ZQDBInt(7); }, nullptr, false, ZQDB_UPDATED, 1, "7", true, 7, nullptr},
        {"int default is null", [] { return new ZQDBInt(); }, nullptr, true, ZQDB_NOT_UPDATED, 1, "", false, -1,
         nullptr},
        {"int setData whole", [] { return new ZQDBInt(7); },
         [](ZQDBDataTypeBase& v) {
             int x = -123456;
             // Four bytes at offset 0 cover the whole int.
             EXPECT_EQ(1, v.setData(&x, 0, 4, false));
         },
         false, ZQDB_UPDATED, 1, "", false, -123456, nullptr},
        {"int setData upper half", [] { return new ZQDBInt(0x1234); },
         [](ZQDBDataTypeBase& v) {
             unsigned char hi[2] = {0x01, 0x00};
             // This writes bytes 2 and 3. On a little-endian host they become 0x0001 in the upper
             // half, so 0x1234 turns into 0x00011234.
             EXPECT_EQ(1, v.setData(hi, 2, 2, false));
         },
         false, ZQDB_UPDATED, 1, "", false, 0x00011234, nullptr},
        {"int setData beyond the width is refused", [] { return new ZQDBInt(5); },
         [](ZQDBDataTypeBase& v) {
             long long big = -1;
             // Each write is refused with 0 and the value stays 5: 8 bytes into a 4-byte value,
             // offset 2 plus 4 bytes past the end, a negative offset, and a null source.
             EXPECT_EQ(0, v.setData(&big, 0, 8, false));
             EXPECT_EQ(0, v.setData(&big, 2, 4, false));
             EXPECT_EQ(0, v.setData(&big, -1, 1, false));
             EXPECT_EQ(0, v.setData(nullptr, 0, 4, false));
         },
         false, ZQDB_UPDATED, 1, "", false, 5, nullptr},
        {"int64 holds 64 bits", [] { return new ZQDBInt64(5000000000LL); }, nullptr, false, ZQDB_UPDATED, 4,
         "5000000000", true, 5000000000LL, nullptr},
        {"int64 setData all eight bytes", [] { return new ZQDBInt64(1); },
         [](ZQDBDataTypeBase& v) {
             long long x = -5000000000LL;
             EXPECT_EQ(1, v.setData(&x, 0, 8, false));
             // Offset 4 plus 8 bytes runs past the 8-byte value, so it is refused.
             EXPECT_EQ(0, v.setData(&x, 4, 8, false));
         },
         false, ZQDB_UPDATED, 4, "", false, -5000000000LL, nullptr},
        {"setUpdated stores the status", [] { return new ZQDBInt(1); },
         [](ZQDBDataTypeBase& v) { v.setUpdated(ZQDB_NOT_UPDATED); }, false, ZQDB_NOT_UPDATED, 1, "", false, 1,
         nullptr},
        {"default timestamp", [] { return new ZQDB_datetime(); }, nullptr, true, ZQDB_NOT_UPDATED, 5, "", false, -1,
         nullptr},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The object from make is owned here and freed after each case.
        std::unique_ptr<ZQDBDataTypeBase> v(c.make());
        if (c.act)
            c.act(*v);
        // getStr stays empty until setString builds the text form, as the "form empty until
        // setString" case shows.
        if (c.callSetString)
            v->setString();
        EXPECT_EQ(c.isNull, v->isNull());
        EXPECT_EQ(c.updated, v->getUpdated());
        EXPECT_EQ(c.typeCode, v->getDataType());
        EXPECT_EQ(c.str, v->getStr());
        if (c.number != -1) {
            EXPECT_EQ(c.number, numberOf(*v));
        }
        if (c.text) {
            // ASSERT inside the loop ends the whole test, not just this case, if the object is not
            // text.
            auto* s = dynamic_cast<ZQDB_string*>(v.get());
            ASSERT_NE(nullptr, s);
            EXPECT_EQ(c.text, s->getValue());
        }
    }
}

TEST(TypedValueTest, SettingTheSameNullFlagChangesNothing)
{
    ZQDB_string text("abc");
    text.setString();
    ASSERT_TRUE(text.isStrCurrent());
    // Setting the flag to the state it already has keeps the text form current. Only an actual
    // change to null invalidates it.
    text.setInternalNull(false); // already not null
    EXPECT_TRUE(text.isStrCurrent());
    EXPECT_EQ("abc", text.getValue());
    text.setInternalNull(true);
    EXPECT_FALSE(text.isStrCurrent());
}

TEST(TypedValueTest, FormatsAndLiteralForms)
{
    EXPECT_STREQ("%d", ZQDBInt::getFormatString());
    EXPECT_STREQ("%lld", ZQDBInt64::getFormatString());
    // toString(1) gives an SQL literal: NULL for a null value, and quotes doubled inside quotes.
    // toString(0) gives the bare text.
    EXPECT_EQ("NULL", ZQDB_string().toString(1));
    EXPECT_EQ("'O''Brien'", ZQDB_string("O'Brien").toString(1));
    EXPECT_EQ("O'Brien", ZQDB_string("O'Brien").toString(0));
    EXPECT_EQ("-42", ZQDBInt(-42).toString(1));
    ZQTIMESTAMP_STRUCT ts;
    ts.year = 2024;
    ts.month = 2;
    ts.day = 29;
    ts.hour = 1;
    ts.minute = 2;
    ts.second = 3;
    // A fraction of 4000000 prints as .004, milliseconds taken from a count of billionths.
    ts.fraction = 4000000;
    EXPECT_EQ("2024-02-29 01:02:03.004", ZQDB_datetime(ts).toString(0));
}

TEST(TypedValueTest, TimestampStructuresStartCleared)
{
    ZQTIMESTAMP_STRUCT ts;
    // Default construction must zero every field, with no garbage from the stack.
    EXPECT_EQ(0, ts.year + ts.month + ts.day + ts.hour + ts.minute + ts.second);
    EXPECT_EQ(0u, ts.fraction);
    DB_DATETIME d;
    EXPECT_EQ(0, d.year + d.month + d.day + d.hour + d.minute + d.second);
    EXPECT_EQ(0u, d.fraction);
    EXPECT_EQ('\0', d.text[0]);
    EXPECT_EQ('\0', d.text2[0]);
    d.year = 9;
    d.fraction = 9;
    std::strcpy(d.text, "x");
    std::strcpy(d.text2, "y");
    // clear resets the numbers and both text buffers.
    d.clear();
    EXPECT_EQ(0, d.year);
    EXPECT_EQ(0u, d.fraction);
    EXPECT_EQ('\0', d.text[0]);
    EXPECT_EQ('\0', d.text2[0]);
    // Pins the struct at 16 bytes, so adding or widening a field breaks this check.
    EXPECT_EQ(16u, sizeof(ZQTIMESTAMP_STRUCT));
}

} // namespace
