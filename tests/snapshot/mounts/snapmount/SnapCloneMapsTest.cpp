// The id maps of a mount environment as the text of its clone-environment
// entry: written in key order, read back leniently by the three-map and the
// two-map readers, and kept in a set.
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using IdMap = std::map<int, int>;

SMMetaDataInfo entryWith(const std::string& text, int type = 39, int refType = SM_REF_CLONE_ENV)
{
    SMMetaDataInfo entry;
    entry.setMetaDataType(type);
    entry.setRefType(refType);
    entry.setMetaData(text);
    return entry;
}

TEST(SnapCloneMaps, MapsAreWrittenInKeyOrderWithTheirSigns)
{
    ZQMMDBSnapInfo facade;
    std::string text = "left over";
    facade.createCloneEnvMetaDataStringFromMap(IdMap {{12, 502}, {11, 501}}, IdMap {{21, 601}}, IdMap {{31, 701}},
                                               text);
    EXPECT_EQ("11:501,12:502,|21:601,|31:701,", text);
    facade.createCloneEnvMetaDataStringFromMap(IdMap {{12, 502}, {11, 501}}, IdMap {{21, 601}}, text);
    EXPECT_EQ("11:501,12:502,|21:601,", text);
    facade.createCloneEnvMetaDataStringFromMap(IdMap {}, IdMap {}, IdMap {}, text);
    EXPECT_EQ("||", text);
    facade.createCloneEnvMetaDataStringFromMap(IdMap {}, IdMap {}, text);
    EXPECT_EQ("|", text);
    facade.createCloneEnvMetaDataStringFromMap(IdMap {{-5, -7}}, IdMap {}, IdMap {{2147483647, -2147483647 - 1}}, text);
    EXPECT_EQ("-5:-7,||2147483647:-2147483648,", text);

    IdMap volumes, snaps, maps;
    facade.createCloneEnvMapFromMetaData(entryWith(text), volumes, snaps, maps);
    EXPECT_EQ((IdMap {{-5, -7}}), volumes);
    EXPECT_TRUE(snaps.empty());
    EXPECT_EQ((IdMap {{2147483647, -2147483647 - 1}}), maps);
}

TEST(SnapCloneMaps, ThreeAndTwoMapReadersTakeTheSegmentsTheyFind)
{
    struct Case {
        const char* text;
        IdMap volumes, snaps, maps; // three-map reader
        IdMap volumes2, snaps2;     // two-map reader
    };
    const Case cases[] = {
        {"11:501,12:502,|21:601,|31:701,",
         {{11, 501}, {12, 502}},
         {{21, 601}},
         {{31, 701}},
         {{11, 501}, {12, 502}},
         {{21, 601}, {0, 701}}},
        // A two-map text: the third segment is the whole text.
        {"11:501,|21:601,", {{11, 501}}, {{21, 601}}, {{11, 501}, {0, 601}}, {{11, 501}}, {{21, 601}}},
        // No "|": every map gets the same pairs.
        {"1:2,3:4,", {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}},
        {"||", {}, {}, {}, {}, {}},
        // Without a closing ',' a pair is not read.
        {"11:501", {}, {}, {}, {}, {}},
        // A later pair with the same key replaces the earlier one.
        {"7:1,7:2,||", {{7, 2}}, {}, {}, {{7, 2}}, {}},
        // A pair without its own ':' takes the value after the next one.
        {"5,6:9,||", {{5, 9}, {6, 9}}, {}, {}, {{5, 9}, {6, 9}}, {}},
        // No ':' at all: the value is read from the segment's start.
        {"4,8,||", {{4, 4}, {8, 4}}, {}, {}, {{4, 4}, {8, 4}}, {}},
        // Blanks and a sign before a number, digits up to the first other character.
        {" -3x:+4y,|", {{-3, 4}}, {}, {{-3, 4}}, {{-3, 4}}, {}},
        // A number wider than 32 bits names no row of these maps: its pair is
        // skipped, never read as its low 32 bits (2^32 + 5 as 5). An unsigned
        // 32-bit number is the negative id it was written for.
        {"4294967301:9,5:4294967302,6:4294967295,9:99999999999999999999999,|", {{6, -1}}, {}, {{6, -1}}, {{6, -1}}, {}},
    };
    ZQMMDBSnapInfo facade;
    for (const Case& c : cases) {
        IdMap volumes, snaps, maps;
        facade.createCloneEnvMapFromMetaData(entryWith(c.text), volumes, snaps, maps);
        EXPECT_EQ(c.volumes, volumes) << c.text;
        EXPECT_EQ(c.snaps, snaps) << c.text;
        EXPECT_EQ(c.maps, maps) << c.text;
        IdMap volumes2, snaps2;
        facade.createCloneEnvMapFromMetadata(volumes2, snaps2, entryWith(c.text));
        EXPECT_EQ(c.volumes2, volumes2) << c.text;
        EXPECT_EQ(c.snaps2, snaps2) << c.text;
    }
}

TEST(SnapCloneMaps, EntryReadersAddWhileSetReadersStartEmptyAndSkipOtherEntries)
{
    ZQMMDBSnapInfo facade;
    IdMap volumes {{1, 100}}, snaps {{2, 200}}, maps {{3, 300}};
    facade.createCloneEnvMapFromMetaData(entryWith("11:501,|21:601,|31:701,"), volumes, snaps, maps);
    EXPECT_EQ((IdMap {{1, 100}, {11, 501}}), volumes);
    EXPECT_EQ((IdMap {{2, 200}, {21, 601}}), snaps);
    EXPECT_EQ((IdMap {{3, 300}, {31, 701}}), maps);
    facade.createCloneEnvMapFromMetaData(entryWith(""), volumes, snaps, maps);
    EXPECT_EQ(2u, volumes.size());

    SMVolSnapInfo set;
    set.addMetaData(entryWith("11:501,|21:601,|31:701,"));
    set.addMetaData(entryWith("12:999,|22:999,|32:999,", 39, SM_REF_VOLUME)); // another reference type
    set.addMetaData(entryWith("13:999,|23:999,|33:999,", 6));                 // another type
    set.addMetaData(entryWith("11:502,|24:604,|", 39));                       // read later: overrides
    facade.createCloneEnvMapFromMetadata(set, volumes, snaps, maps);
    EXPECT_EQ((IdMap {{11, 502}}), volumes);
    EXPECT_EQ((IdMap {{21, 601}, {24, 604}}), snaps);
    EXPECT_EQ((IdMap {{31, 701}}), maps);
    IdMap volumes2 {{9, 9}}, snaps2 {{9, 9}};
    facade.createCloneEnvMapFromMetadata(volumes2, snaps2, set);
    EXPECT_EQ((IdMap {{11, 502}}), volumes2);
    // The two-map reader takes all after the first "|" as the snap segment.
    EXPECT_EQ((IdMap {{21, 601}, {0, 701}, {24, 604}}), snaps2);
}

TEST(SnapCloneMaps, TwoMapTextGoesIntoTheSetsFirstCloneEnvironmentEntry)
{
    ZQMMDBSnapInfo facade;
    IdMap volumes {{11, 501}}, snaps {{21, 601}};
    SMVolSnapInfo set;
    facade.createCloneEnvMetaDataFromMap(volumes, snaps, set);
    ASSERT_EQ(1, set.numOfMetaData());
    const SMMetaDataInfo& added = set.metaData().front();
    EXPECT_EQ(39, added.getMetaDataType());
    EXPECT_EQ(SM_REF_CLONE_ENV, added.getRefType());
    EXPECT_EQ(0, added.getRefId());
    EXPECT_EQ(MMSM_DBOP_TRANSIENT, added.getDbOpMode());
    EXPECT_EQ("11:501,|21:601,", added.getMetaData());

    // A type-39 entry of another reference type is the first one: overwritten.
    SMVolSnapInfo other;
    other.addMetaData(entryWith("x", 6));
    other.addMetaData(entryWith("old", 39, SM_REF_VOLUME));
    other.addMetaData(entryWith("old too", 39));
    facade.createCloneEnvMetaDataFromMap(volumes, snaps, other);
    ASSERT_EQ(3, other.numOfMetaData());
    auto it = other.metaData().begin();
    EXPECT_EQ("x", (it++)->getMetaData());
    EXPECT_EQ("11:501,|21:601,", it->getMetaData());
    EXPECT_EQ(SM_REF_VOLUME, (it++)->getRefType());
    EXPECT_EQ("old too", it->getMetaData());
}

} // namespace
