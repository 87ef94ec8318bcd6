#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sys/ZqString.h"

namespace {

struct CopyCase {
    const char* name;
    const char* src;
    std::size_t size;
    const char* expected;
};

TEST(ZqString, BoundedCopyAlwaysTerminatesAndNeverSplitsUtf8)
{
    const CopyCase cases[] = {
        {"fits", "abc", 8, "abc"},
        {"exact fit", "abcdefg", 8, "abcdefg"},
        {"cut", "abcdefghij", 8, "abcdefg"},
        {"null source", nullptr, 8, ""},
        {"size one", "abc", 1, ""},
        // "é" is two bytes: a cut through it drops the whole character.
        {"two-byte char at the cut", "abcdef\xC3\xA9", 8, "abcdef"},
        {"two-byte char fits", "abcde\xC3\xA9z", 8, "abcde\xC3\xA9"},
        // A three-byte character cut after its first or second byte.
        {"three-byte char cut", "abcde\xE2\x82\xAC", 7, "abcde"},
        {"three-byte char cut late", "abcde\xE2\x82\xAC", 8, "abcde"},
    };
    for (const auto& c : cases) {
        char buf[16];
        std::memset(buf, 'X', sizeof buf);
        zqstrcpy(buf, c.src, c.size);
        EXPECT_STREQ(buf, c.expected) << c.name;
        EXPECT_EQ(buf[c.size], 'X') << c.name << ": wrote past the buffer";
    }
}

TEST(ZqString, SizeZeroWritesNothingAndArraysTakeTheirOwnSize)
{
    char one = 'X';
    zqstrcpy(&one, "abc", 0);
    EXPECT_EQ(one, 'X');

    char arr[4];
    zqstrcpy(arr, "abcdef");
    EXPECT_STREQ(arr, "abc");

    // A source without a terminator is read only as far as told.
    const char raw[3] = {'x', 'y', 'z'};
    char out[8];
    zqstrncpy(out, raw, sizeof raw, sizeof out);
    EXPECT_STREQ(out, "xyz");
}

TEST(ZqString, BaseName)
{
    EXPECT_STREQ(zqBaseName("/a/b/c.cpp"), "c.cpp");
    EXPECT_STREQ(zqBaseName("c.cpp"), "c.cpp");
    EXPECT_STREQ(zqBaseName(nullptr), "");
}

} // namespace

namespace {

TEST(ZqString, WipeAndDeleteClearsAndNulls)
{
    char* secret = new char[8];
    std::strcpy(secret, "pw-1234");
    zqWipeAndDelete(secret);
    EXPECT_EQ(nullptr, secret);
    zqWipeAndDelete(secret); // null is fine

    char buf[6] = "abcde";
    zqWipe(buf, sizeof buf);
    for (char c : buf)
        EXPECT_EQ('\0', c);
}

} // namespace
