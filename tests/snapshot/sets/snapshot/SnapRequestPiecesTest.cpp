// The one formatter of the pieces of the snapshot facade's requests: what it
// appends, and where it cuts.
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The cut limits only the appended text, not what out already holds; with kZqSnapElementCut, 1016
// characters give exactly 1023, while 1017 give 1024 and the final > is dropped.
TEST(SnapRequestPieces, AppendedWholeOrCutWhereAsked)
{
    const std::string longText(2000, 'x');
    struct Case {
        const char* name;
        std::size_t cut;
        std::string text;     // formatted as "<A>%s</A>"
        std::string expected; // appended after "<R>"
    };
    const Case cases[] = {
        {"short, whole", kZqSnapWhole, "5", "<A>5</A>"},
        {"longer than the first try, whole", kZqSnapWhole, longText, "<A>" + longText + "</A>"},
        {"short, element cut", kZqSnapElementCut, "5", "<A>5</A>"},
        {"exactly the element cut", kZqSnapElementCut, std::string(1023 - 7, 'y'),
         "<A>" + std::string(1016, 'y') + "</A>"},
        {"one past the element cut", kZqSnapElementCut, std::string(1024 - 7, 'y'),
         "<A>" + std::string(1017, 'y') + "</A"},
        {"long, element cut", kZqSnapElementCut, longText, ("<A>" + longText).substr(0, 1023)},
        {"long, message cut", 1022, longText, ("<A>" + longText).substr(0, 1022)},
        {"cut to nothing", 0, "5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "<R>";
        zqSnapAppendf(out, c.cut, "<A>%s</A>", c.text.c_str());
        EXPECT_EQ("<R>" + c.expected, out);
    }
}

// The minimum int is written as -2147483647 - 1, since 2147483648 alone does not fit in an int;
// each width goes through its own conversion.
TEST(SnapRequestPieces, NumbersOfEveryWidth)
{
    std::string out;
    zqSnapAppendf(out, kZqSnapWhole, "<I>%d</I>", -2147483647 - 1);
    zqSnapAppendf(out, kZqSnapElementCut, "<L>%lld</L>", 5000000000LL);
    zqSnapAppendf(out, kZqSnapElementCut, "<U>%lu</U>", 4294967301UL);
    EXPECT_EQ("<I>-2147483648</I><L>5000000000</L><U>4294967301</U>", out);
}

} // namespace
