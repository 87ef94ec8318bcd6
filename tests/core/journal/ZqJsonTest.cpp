// ZqJson: reading documents and members of every shape without throwing.
#include "json/ZqJson.h"
#include "sys/ZqDocumentDepth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Parses text that must be a JSON object, records a test failure otherwise, and returns the
// members.
ZqJson::Object parsed(const std::string& text)
{
    ZqJson::Object obj;
    EXPECT_TRUE(ZqJson::Unserialize(text, obj)) << text;
    return obj;
}

TEST(ZqJson, UnserializeAcceptsOnlyAnObject)
{
    struct Case {
        const char* text;
        bool ok;
    };
    // Only a complete JSON object passes, with spaces allowed around it. Other top-level values,
    // text after the object and bytes that are not UTF-8 are all refused.
    const Case cases[] = {
        {"{}", true},
        {" {\"a\": 1} ", true},
        {"", false},
        {"{", false},
        {"{\"a\": }", false},
        {"[1, 2]", false},
        {"\"text\"", false},
        {"42", false},
        {"null", false},
        {"{} trailing", false},
        {"{\"a\": \"\xff\"}", false}, // not UTF-8
    };
    for (const Case& c : cases) {
        ZqJson::Object obj;
        obj["keep"] = ZqJson::Value(1);
        EXPECT_EQ(ZqJson::Unserialize(c.text, obj), c.ok) << c.text;
        if (!c.ok) {
            ASSERT_EQ(obj.size(), 1u) << c.text; // untouched on failure
            EXPECT_EQ(obj["keep"], 1);
        }
    }
}

TEST(ZqJson, NestingIsBoundedAndDeeperDocumentsAreRefused)
{
    // The object at the top is level 1; arrays inside it add one level each.
    const auto nested = [](int levels) {
        // For example, nested(3) gives {"a":[[]]}: the object is level 1 and the two arrays are
        // levels 2 and 3.
        return "{\"a\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
    };
    ZqJson::Object obj;
    // A document exactly kZqDocumentDepthLimit levels deep is accepted; the reason text below
    // shows that limit is 256.
    ASSERT_TRUE(ZqJson::Unserialize(nested(kZqDocumentDepthLimit), obj));
    const ZqJson::Array* a = nullptr;
    EXPECT_TRUE(ZqJson::FindArrayValue(obj, "a", a));
    EXPECT_NE(a, nullptr);
    // One level past the limit and 100000 levels both fail with the same depth reason.
    for (const int levels : {kZqDocumentDepthLimit + 1, 100000}) {
        SCOPED_TRACE(levels);
        ZqJson::Object kept;
        kept["keep"] = ZqJson::Value(1);
        std::string reason;
        EXPECT_FALSE(ZqJson::Unserialize(nested(levels), kept, reason));
        EXPECT_NE(std::string::npos, reason.find("deeper than 256 levels")) << reason;
        EXPECT_EQ(1u, kept.size()); // untouched
    }
    std::string reason;
    EXPECT_FALSE(ZqJson::Unserialize("{\"a\": }", obj, reason));
    // The reason begins with this text and gives where parsing stopped: column 7 is the closing
    // brace after the colon and space.
    EXPECT_EQ(0u, reason.find("the document is not JSON (parse error at line 1, column 7: ")) << reason;
}

TEST(ZqJson, GettersGiveEmptyForAbsentAndReportWrongTypes)
{
    ZqJson::Object obj = parsed(R"({"s": "abc", "u": 18446744073709551615, "i": -7,
        "big": 2147483648, "neg": -1, "f": 1.5, "b": true, "n": null, "o": {"x": 1}, "a": ["p"]})");

    // An absent member is not an error: the getter returns true and sets the output to empty, or
    // to 0 for numbers, overwriting the old value.
    std::string s = "old";
    EXPECT_TRUE(ZqJson::GetStringValue(obj, "absent", s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(ZqJson::GetStringValue(obj, "s", s));
    EXPECT_EQ(s, "abc");
    // A member of another type makes the getter return false and still resets the output to empty.
    for (const char* bad : {"u", "n", "o", "a", "b"}) {
        s = "old";
        EXPECT_FALSE(ZqJson::GetStringValue(obj, bad, s)) << bad;
        EXPECT_EQ(s, "") << bad;
    }

    struct U64Case {
        const char* name;
        bool ok;
        uint64_t value;
    };
    // GetUInt64Value accepts only non-negative whole numbers up to UINT64_MAX; -1, -7, 1.5, text
    // and null are refused.
    const U64Case u64[] = {
        {"absent", true, 0}, {"u", true, UINT64_MAX}, {"big", true, 2147483648u},
        {"neg", false, 0},   {"i", false, 0},         {"f", false, 0},
        {"s", false, 0},     {"n", false, 0},
    };
    for (const U64Case& c : u64) {
        uint64_t v = 99;
        EXPECT_EQ(ZqJson::GetUInt64Value(obj, c.name, v), c.ok) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }

    struct IntCase {
        const char* name;
        bool ok;
        int value;
    };
    // GetIntValue accepts whole numbers in the 32-bit signed range: 2147483648 is one past the
    // largest and is refused, as is UINT64_MAX.
    const IntCase ints[] = {
        {"absent", true, 0}, {"i", true, -7}, {"neg", true, -1}, {"big", false, 0},
        {"u", false, 0},     {"f", false, 0}, {"b", false, 0},   {"s", false, 0},
    };
    for (const IntCase& c : ints) {
        int v = 99;
        EXPECT_EQ(ZqJson::GetIntValue(obj, c.name, v), c.ok) << c.name;
        EXPECT_EQ(v, c.value) << c.name;
    }

    const ZqJson::Object* o = nullptr;
    EXPECT_TRUE(ZqJson::FindObjectValue(obj, "o", o));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->size(), 1u);
    // For an absent member the Find functions report success with a null pointer, so a caller must
    // check the pointer as well as the result.
    EXPECT_TRUE(ZqJson::FindObjectValue(obj, "absent", o));
    EXPECT_EQ(o, nullptr);
    EXPECT_FALSE(ZqJson::FindObjectValue(obj, "a", o));
    EXPECT_EQ(o, nullptr);

    const ZqJson::Array* a = nullptr;
    EXPECT_TRUE(ZqJson::FindArrayValue(obj, "a", a));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->size(), 1u);
    EXPECT_TRUE(ZqJson::GetString((*a)[0], s));
    EXPECT_EQ(s, "p");
    EXPECT_FALSE(ZqJson::FindArrayValue(obj, "o", a));
    EXPECT_EQ(a, nullptr);
}

TEST(ZqJson, SerializeWritesTypedMembersAndReplacesBadUtf8)
{
    ZqJson::Object obj;
    obj["t"] = ZqJson::Value(std::string("a\"b\\c\n"));
    obj["u"] = ZqJson::Value(static_cast<uint64_t>(UINT64_MAX));
    obj["i"] = ZqJson::Value(-5);
    // A cut UTF-8 sequence is written as the replacement character U+FFFD (bytes EF BF BD) instead
    // of making Serialize fail.
    obj["bad"] = ZqJson::Value(std::string("x\xc3")); // cut UTF-8 sequence
    std::string text;
    ASSERT_TRUE(ZqJson::Serialize(obj, text));

    nlohmann::json back = nlohmann::json::parse(text); // independent check
    EXPECT_EQ(back["t"], "a\"b\\c\n");
    EXPECT_TRUE(back["u"].is_number_unsigned());
    EXPECT_EQ(back["u"].get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(back["i"].get<int>(), -5);
    EXPECT_EQ(back["bad"], "x\xef\xbf\xbd");

    // An empty object serializes to exactly {}, with no spaces.
    ASSERT_TRUE(ZqJson::Serialize(ZqJson::Object(), text));
    EXPECT_EQ(text, "{}");
}

} // namespace
