// XML messages: a sub-store message written and read back, and the texts a
// reader must refuse (document type declarations, entities of a document's
// own, another element, values that do not fit their field).
#include "xml/CNMessageBase.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

using TMMsg::DedupDBSyncOption;

std::list<std::int32_t> subStores(const DedupDBSyncOption& m)
{
    return m.getlistint(DedupDBSyncOption::kSubStoreIndex, DedupDBSyncOption::kSubStoreId,
                        DedupDBSyncOption::kClassNumber, DedupDBSyncOption::kSubStoreFieldNumber, false);
}

TEST(XmlMessage, SubStoreListRoundTrips)
{
    DedupDBSyncOption out;
    ASSERT_EQ(0,
              out.setlistint(DedupDBSyncOption::kSubStoreIndex, DedupDBSyncOption::kSubStoreId, {7, -2},
                             DedupDBSyncOption::kClassNumber, DedupDBSyncOption::kSubStoreFieldNumber));
    std::string text;
    ASSERT_EQ(0, out.serialize(text, false));
    EXPECT_EQ("<TMMsg_DedupDBSyncOption subStoreId=\"7,-2\"/>", text);

    DedupDBSyncOption in;
    XMLDecoder decoder;
    ASSERT_EQ(0, decoder.initialize());
    ASSERT_EQ(0, decoder.unSerialize(in, text, nullptr));
    EXPECT_EQ((std::list<std::int32_t> {7, -2}), subStores(in));
    // A field asked for under wrong numbers gives nothing.
    EXPECT_TRUE(in.getlistint(2, 2, 1, DedupDBSyncOption::kSubStoreFieldNumber, false).empty());
    // A set under wrong numbers is refused and the message no longer writes.
    EXPECT_EQ(-1, out.setlistint(3, 3, {1}, DedupDBSyncOption::kClassNumber, 1));
    EXPECT_EQ(-1, out.serialize(text, false));
}

TEST(XmlMessage, ReaderRefusesWhatIsNotThisMessage)
{
    const char* refused[] = {
        "",
        "not xml",
        "<!DOCTYPE TMMsg_DedupDBSyncOption [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
        "<TMMsg_DedupDBSyncOption subStoreId=\"&x;\"/>",
        "<!DOCTYPE TMMsg_DedupDBSyncOption SYSTEM \"http://example.invalid/x.dtd\"><TMMsg_DedupDBSyncOption "
        "subStoreId=\"1\"/>",
        "<TMMsg_DedupDBSyncOption subStoreId=\"&x;\"/>",
        "<Other subStoreId=\"1\"/>",
        "<TMMsg_DedupDBSyncOption subStoreId=\"1x\"/>",
        "<TMMsg_DedupDBSyncOption subStoreId=\"99999999999\"/>",
        "<TMMsg_DedupDBSyncOption unknown=\"1\"/>",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        DedupDBSyncOption m;
        ASSERT_EQ(0, m.unserialize("<TMMsg_DedupDBSyncOption subStoreId=\"4\"/>"));
        EXPECT_EQ(-1, m.unserialize(text));
        EXPECT_EQ((std::list<std::int32_t> {4}), subStores(m)); // unchanged
    }
}

// A text nested depth elements deep: <a><a>...</a></a>.
std::string nested(int depth, const std::string& inner = std::string())
{
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * 7 + inner.size());
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += inner;
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

TEST(XmlMessage, OnlyOneWholeDocumentIsRead)
{
    const std::string good = "<TMMsg_DedupDBSyncOption subStoreId=\"5\"/>";
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } refused[] = {
        {"a second root element", good + "<TMMsg_DedupDBSyncOption subStoreId=\"6\"/>", "more than one root"},
        {"text after the root", good + "tail", "text outside its root"},
        {"a NUL part-way", good + std::string(1, '\0') + "<x/>", "NUL byte at byte 41"},
        {"a NUL inside", std::string("<TMMsg_DedupDBSyncOption subStoreId=\"5\0\"/>", 42), "NUL byte at byte 38"},
        {"nested far too deep", "<TMMsg_DedupDBSyncOption>" + nested(50000) + "</TMMsg_DedupDBSyncOption>",
         "deeper than 256 levels"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        DedupDBSyncOption m;
        ASSERT_EQ(0, m.unserialize(good));
        std::string reason;
        EXPECT_EQ(-1, m.unserialize(c.text, &reason));
        EXPECT_NE(std::string::npos, reason.find(c.reason)) << reason;
        XMLDecoder decoder;
        EXPECT_NE(0, decoder.unSerialize(m, c.text, nullptr));
        EXPECT_EQ((std::list<std::int32_t> {5}), subStores(m)); // unchanged
    }
    // Comments and a declaration beside the root are no second root.
    DedupDBSyncOption m;
    EXPECT_EQ(0, m.unserialize("<?xml version=\"1.0\"?><!-- c -->" + good + "<!-- d -->"));
}

TEST(XmlMessage, MaskingCopesWithAnyDepthAndHidesSecretsAtEach)
{
    // Deep, but within the limit: every level masked.
    const std::string inner = "<b userPassword=\"s3cret\"/>";
    const std::string deep = nested(250, inner);
    const std::string masked = CNMessageBase::maskedText(deep);
    EXPECT_EQ(std::string::npos, masked.find("s3cret"));
    EXPECT_NE(std::string::npos, masked.find("userPassword=\"****\""));
    // Far deeper than any message: refused as a text, not walked (a
    // recursive walk of 50,000 levels overflows the stack).
    const std::string hostile = nested(50000, inner);
    EXPECT_EQ("<not XML: " + std::to_string(hostile.size()) + " bytes>", CNMessageBase::maskedText(hostile));
    // A second root of a text to mask is no message text either.
    EXPECT_EQ("<not XML: 8 bytes>", CNMessageBase::maskedText("<a/><b/>"));
}

} // namespace
