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

} // namespace
