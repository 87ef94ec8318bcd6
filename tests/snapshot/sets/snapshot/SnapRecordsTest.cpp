// Records of the snapshot manager: flag words, dumps without passwords, the
// set's lists, reset codes, packing of set-level metadata and the
// consistency check.
#include "SnapRecordBuilders.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

// The Ex setters take all 64 bits, and the plain getters return only the low 32; 0x100000020 reads
// back as 0x20.
TEST(SnapRecords, FlagWordsKeepAllBitsThroughTheWideAccessors)
{
    SMVolumeInfo v;
    v.setVolumeFlagsEx(0x100000020LL);
    EXPECT_EQ(0x20, v.getVolumeFlags());
    v.setVolumeFlags(-1); // the 32-bit setter replaces the word: upper half 0
    // -1 passed as a 32-bit value widens to 0xFFFFFFFF, not to all 64 bits set.
    EXPECT_EQ(0xFFFFFFFFLL, v.getVolumeFlagsEx());
    EXPECT_EQ(-1, v.getVolumeFlags());

    SMSnapInfo s;
    s.setSnapFlagsEx(0x300000001LL);
    EXPECT_EQ(1, s.getSnapFlags());

    SMVolSnapInfo set;
    set.setSnapActionFlagsEx(0x20000000100LL);
    EXPECT_EQ(0x100, set.getSnapActionFlags());
}

// Copy construction and assignment carry the password over; only dump masks it, and reset empties
// it along with the id.
TEST(SnapRecords, DumpsMaskThePasswordAndCopiesKeepIt)
{
    SMControlHostInfo host;
    host.setControlHostId(7);
    host.setSMHostName("array-7");
    host.setSMHostPassword("s3cret-pw");
    SMControlHostInfo copy(host);
    SMControlHostInfo assigned;
    assigned = copy;
    EXPECT_STREQ("s3cret-pw", assigned.getSMHostPassword());

    SMVolSnapInfo set;
    set.addControlHost(assigned);
    std::string text;
    set.dump(text);
    EXPECT_NE(std::string::npos, text.find("SMHostName[array-7]"));
    // The set's dump includes each of its control hosts, with the password written as four
    // asterisks.
    EXPECT_NE(std::string::npos, text.find("SMHostPassword[****]"));
    EXPECT_EQ(std::string::npos, text.find("s3cret-pw"));

    host.reset();
    EXPECT_STREQ("", host.getSMHostPassword());
    EXPECT_EQ(0, host.getControlHostId());
}

// The key prefixes the type with V for RefType 1 or 10, S for 2 or 12 and M for 11; any other
// RefType gives "refType.type", as in 5.128.
TEST(SnapRecords, MetaDataTypeKeysPairMountSideWithSource)
{
    struct Case {
        int refType, type;
        const char* key;
    } cases[] = {{1, 38, "V38"}, {10, 38, "V38"}, {2, 99, "S99"}, {12, 99, "S99"}, {11, 6, "M6"}, {5, 128, "5.128"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.key, newMetaData(0, c.type, c.refType, 1, "").getMetaDataTypeKey()) << c.refType << "/" << c.type;
}

// SM_RESET_RECORDS empties volumes, snaps, maps and metadata, SM_RESET_ENGINES_HOSTS empties
// engines and hosts, and 0x74 empties the records and the source map but keeps engines and hosts;
// JobId, action flags and status survive every code.
TEST(SnapRecords, ResetEmptiesOnlyTheSelectedParts)
{
    auto filled = [] {
        SMVolSnapInfo set;
        set.setJobId(44);
        set.setSnapActionFlagsEx(0x100);
        set.setStatus(9);
        set.addVolume(newVolume(1));
        set.addSnap(newSnap(2));
        set.addVolSnapMap(newMap(1, 2));
        set.addMetaData(newMetaData(4, 6, 1, 1, "x"));
        set.addSnapShotEngine(SMSnapShotEngineInfo());
        set.addControlHost(SMControlHostInfo());
        set.setSnapSourceIdMap({{5, -5}});
        return set;
    };
    struct Case {
        int code;
        int records, enginesAndHosts;
        size_t sourceMap;
    } cases[] = {{SM_RESET_RECORDS, 0, 1, 1u},
                 {SM_RESET_ENGINES_HOSTS, 1, 0, 1u},
                 {SM_RESET_RECORDS | SM_RESET_ENGINES_HOSTS, 0, 0, 1u},
                 {0x74, 0, 1, 0u}};
    for (const Case& c : cases) {
        // Each case starts from a freshly filled set, so one reset cannot affect the next case.
        SMVolSnapInfo set = filled();
        set.reset(c.code);
        EXPECT_EQ(c.records, set.numOfVolume()) << c.code;
        EXPECT_EQ(c.records, set.numOfSnap()) << c.code;
        EXPECT_EQ(c.records, set.numOfVolSnapMap()) << c.code;
        EXPECT_EQ(c.records, set.numOfMetaData()) << c.code;
        EXPECT_EQ(c.enginesAndHosts, set.numOfSnapShotEngine()) << c.code;
        EXPECT_EQ(c.enginesAndHosts, set.numOfControlHost()) << c.code;
        EXPECT_EQ(c.sourceMap, set.getSnapSourceIdMap().size()) << c.code;
        EXPECT_EQ(44, set.getJobId());
        EXPECT_EQ(0x100, set.getSnapActionFlags());
        EXPECT_EQ(9, set.getStatus());
    }
}

TEST(SnapRecords, DeleteMetaDataByIdsByFirstIdAndByPosition)
{
    SMVolSnapInfo set;
    for (int id : {1, 2, 2, 3, 4})
        set.addMetaData(newMetaData(id, 6, 1, 1, std::to_string(id)));
    // Every entry whose id is in the set is removed; ids 1 and 4 go, leaving 2, 2, 3.
    set.deleteMetaData(std::set<int> {1, 4});
    set.deleteMetaData(2); // the first entry of id 2 only
    // An id that is not present changes nothing.
    set.deleteMetaData(99);
    std::vector<int> left;
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it)
        left.push_back(it->getMetaDataId());
    EXPECT_EQ((std::vector<int> {2, 3}), left);
    // Removing by position returns the position of the entry after the removed one.
    auto next = set.deleteMetaData(set.metaDataListBegin());
    EXPECT_EQ(3, next->getMetaDataId());
    EXPECT_EQ(1, set.numOfMetaData());
}

// The snap id leads to its map, and the map's volume id leads to the volume; a snap with no map
// (23), or a map whose volume the set does not hold (22), gives -1 and leaves out as it was.
TEST(SnapRecords, VolumeOfASnapGoesThroughItsMap)
{
    SMVolSnapInfo set;
    SMVolumeInfo v = newVolume(11);
    v.setMountPath("/mnt/eleven");
    set.addVolume(v);
    set.addSnap(newSnap(21));
    set.addVolSnapMap(newMap(11, 21));
    set.addVolSnapMap(newMap(12, 22)); // volume 12 is not in the set

    SMVolumeInfo out;
    EXPECT_EQ(0, set.GetVolumeInfoBySnapId(21, out));
    EXPECT_EQ("/mnt/eleven", out.getMountPath());
    SMVolumeInfo untouched = newVolume(77);
    EXPECT_EQ(-1, set.GetVolumeInfoBySnapId(22, untouched));
    EXPECT_EQ(-1, set.GetVolumeInfoBySnapId(23, untouched));
    EXPECT_EQ(77, untouched.getSMVolumeId());
}

// A set is valid when every map that is not transient names a volume and a snap the set holds and
// no two volumes or snaps share an id; negative ids count like any other.
TEST(SnapRecords, ConsistencyCheck)
{
    struct Case {
        const char* what;
        std::vector<int> volumes, snaps;
        std::vector<SMVolSnapMapInfo> maps;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"maps name held volume and snap", {-1, 5}, {-2}, {newMap(-1, -2), newMap(5, -2)}, true},
        {"transient map may name anything", {1}, {2}, {newMap(9, 9, 0, MMSM_DBOP_TRANSIENT)}, true},
        {"map names a volume not held", {1}, {2}, {newMap(3, 2)}, false},
        {"map names a snap not held", {1}, {2}, {newMap(1, 3)}, false},
        {"two volumes with one id", {1, 1}, {}, {}, false},
        {"two snaps with one id", {}, {-4, -4}, {}, false},
    };
    for (const Case& c : cases) {
        SMVolSnapInfo set;
        for (int id : c.volumes)
            set.addVolume(newVolume(id));
        for (int id : c.snaps)
            set.addSnap(newSnap(id));
        for (const SMVolSnapMapInfo& m : c.maps)
            set.addVolSnapMap(m);
        EXPECT_EQ(c.valid, set.isDataValidForDB()) << c.what;
        EXPECT_EQ(c.valid ? 0 : SM_ERR_INCONSISTENT_SET, set.getErrorCode()) << c.what;
        EXPECT_EQ(c.valid, set.getErrorString().empty()) << c.what;
    }
}

TEST(SnapRecords, SetLevelMetaDataIsPackedPerReferenceAndUnpackedInPlace)
{
    SMVolSnapInfo set;
    set.addMetaData(newMetaData(0, 6, SM_REF_VOLUME, 1, "volume text"));       // not packed, id 0
    set.addMetaData(newMetaData(0, 2, SM_REF_SET, 77, "a|b, with ]]> and ,")); // packed, id 0 shared: renumbered
    set.addMetaData(newMetaData(-9, 3, SM_REF_SET, 77, ""));
    set.addMetaData(newMetaData(-8, 4, SM_REF_SET, 78, "other job"));
    set.addMetaData(newMetaData(-7, 5, SM_REF_SET, 77, "transient", MMSM_DBOP_TRANSIENT)); // never packed

    std::set<int> ids;
    SMVolSnapInfo::MetaDataList packed;
    set.packMetaData(ids, packed);
    // ids receives the ids of the entries that were packed, with the entry added with id 0 given
    // as -10.
    EXPECT_EQ((std::set<int> {-10, -9, -8}), ids);
    // One packed row for each RefId among the packable entries: 77 first and 78 second, in the
    // order they first appear.
    ASSERT_EQ(2u, packed.size());
    const SMMetaDataInfo& first = packed.front();
    EXPECT_EQ(SM_MDT_PACKED, first.getMetaDataType());
    EXPECT_EQ(SM_REF_SET, first.getRefType());
    EXPECT_EQ(77, first.getRefId());
    EXPECT_EQ(MMSM_DBOP_ADD, first.getDbOpMode());
    EXPECT_TRUE(first.isPacked());
    EXPECT_EQ(78, packed.back().getRefId());

    // As a read gives it back: the packed row in the list, unpacked in place.
    SMVolSnapInfo read;
    read.addMetaData(newMetaData(1, 6, SM_REF_VOLUME, 1, "before"));
    SMMetaDataInfo row = first;
    row.setMetaDataId(500);
    row.setDbOpMode(MMSM_DBOP_STORED);
    read.addMetaData(row);
    read.addMetaData(newMetaData(2, 6, SM_REF_VOLUME, 1, "after"));
    // The packed row is replaced in place by its entries, between "before" and "after", and each
    // entry takes the row's id 500, RefId 77 and stored mode.
    read.unpackMetaData();
    std::vector<std::string> texts;
    for (auto it = read.metaDataListBegin(); it != read.metaDataListEnd(); ++it) {
        texts.push_back(std::to_string(it->getMetaDataType()) + "=" + it->getMetaData());
        if (it->getRefType() == SM_REF_SET) {
            EXPECT_EQ(500, it->getMetaDataId());
            EXPECT_EQ(77, it->getRefId());
            EXPECT_EQ(MMSM_DBOP_STORED, it->getDbOpMode());
        }
    }
    EXPECT_EQ((std::vector<std::string> {"6=before", "2=a|b, with ]]> and ,", "3=", "6=after"}), texts);
}

TEST(SnapRecords, PackingKeepsEveryByteOfEveryEntry)
{
    const std::vector<std::string> texts = {
        "plain",
        "",
        "3,4,looks like a header",
        "SMPACK1:2,5,alpha",
        "bad \xff\xfe utf-8 \xc3",
        "\x80\x80\x80",
        std::string(4096, 'p') + "\xe2\x82\xac",
        "ends with >",
    };
    SMVolSnapInfo set;
    int id = -1;
    // Ids count down from -1 so each entry is distinct, and all share RefId 70, so the whole list
    // packs into one row.
    for (const std::string& text : texts)
        set.addMetaData(newMetaData(id--, 7, SM_REF_SET, 70, text));
    std::set<int> ids;
    SMVolSnapInfo::MetaDataList packed;
    set.packMetaData(ids, packed);
    ASSERT_EQ(1u, packed.size());

    std::list<SMMetaDataInfo> out;
    std::string reason;
    ASSERT_TRUE(packed.front().unpack(out, &reason)) << reason;
    std::vector<std::string> back;
    for (const SMMetaDataInfo& entry : out)
        back.push_back(entry.getMetaData());
    // Empty text, text that looks like a header or carries the mark, arbitrary bytes and a long
    // text all come back whole and in order.
    EXPECT_EQ(texts, back);
}

// A packed row whose text cannot be read is no entry: unpack appends
// nothing and says why; unpackMetaData takes it out of the list, keeps every
// other entry and reports it. A row that is not a packed row (another
// reference type, or no mark) stays itself.
TEST(SnapRecords, APackedRowThatDoesNotReadIsNoEntry)
{
    const std::vector<std::string> damaged = {
        "SMPACK1:2,99,short",  // a length past the end
        "SMPACK1:2,5,alpha3,", // an entry without its length
        "SMPACK1:x,1,a",       // a type that is no number
        "SMPACK1:2,-1,",       // a negative length
        "SMPACK1:99999999999,1,a",
    };
    // For each damaged text, the RefId 71 row in the same set still gives its entry 4=good, and
    // unpackMetaData returns false with the reason naming MetaDataId 9.
    for (const std::string& text : damaged) {
        SMMetaDataInfo row = newMetaData(9, SM_MDT_PACKED, SM_REF_SET, 70, text);
        std::list<SMMetaDataInfo> out;
        std::string reason;
        EXPECT_FALSE(row.unpack(out, &reason)) << text;
        EXPECT_TRUE(out.empty()) << text;
        EXPECT_NE(std::string::npos, reason.find("MetaDataId [9]")) << text << ": " << reason;

        SMVolSnapInfo set;
        set.addMetaData(newMetaData(1, 6, SM_REF_VOLUME, 1, "before"));
        set.addMetaData(row);
        set.addMetaData(newMetaData(10, SM_MDT_PACKED, SM_REF_SET, 71, "SMPACK1:4,4,good"));
        set.addMetaData(newMetaData(2, 6, SM_REF_VOLUME, 1, "after"));
        reason.clear();
        EXPECT_FALSE(set.unpackMetaData(&reason)) << text;
        EXPECT_NE(std::string::npos, reason.find("MetaDataId [9]")) << text << ": " << reason;
        std::vector<std::string> texts;
        for (const SMMetaDataInfo& entry : set.metaData())
            texts.push_back(std::to_string(entry.getMetaDataType()) + "=" + entry.getMetaData());
        EXPECT_EQ((std::vector<std::string> {"6=before", "4=good", "6=after"}), texts) << text;
    }

    // The third text carries the mark but has type 3, so the type decides as well as the text:
    // each of the three comes back as one unchanged entry.
    for (const SMMetaDataInfo& plain : {newMetaData(9, SM_MDT_PACKED, SM_REF_VOLUME, 5, "SMPACK1:2,99,short"),
                                        newMetaData(9, SM_MDT_PACKED, SM_REF_SET, 70, "SMPAC"),
                                        newMetaData(9, 3, SM_REF_SET, 70, "SMPACK1:2,99,short")}) {
        std::list<SMMetaDataInfo> out;
        EXPECT_TRUE(plain.unpack(out)) << plain.getMetaData();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(plain.getMetaData(), out.front().getMetaData());
        SMVolSnapInfo set;
        set.addMetaData(plain);
        EXPECT_TRUE(set.unpackMetaData());
        EXPECT_EQ(1, set.numOfMetaData());
    }
}

} // namespace
