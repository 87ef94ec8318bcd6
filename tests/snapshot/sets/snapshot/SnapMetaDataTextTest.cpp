// Metadata texts through whole-set writes and reads: every byte of every
// item comes back (invalid UTF-8 too), a text with a NUL is refused with 103
// and nothing is written, and a stored packed row that does not read fails
// the read rather than being handed out as an item.
#include "SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/SMMetaData.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

namespace {

// The code of a refused argument, both returned and stored in m_errorCode and in the set's error
// code.
constexpr int kBadArgument = 103;
// The code of a read that meets a stored row it cannot read.
constexpr int kReadFailed = 60258;

// Where the text under test belongs: the set itself (packed with its
// neighbour "alpha"), the volume or the snap.
struct Level {
    const char* name;
    int refType;
    int type;
};

// Each level's type differs from the neighbour at the same level (volume 6, snap 7, set 2), so the
// item under test never merges into a neighbour's entry.
const Level kLevels[] = {{"set", SM_REF_SET, 3}, {"volume", SM_REF_VOLUME, 8}, {"snap", SM_REF_SNAP, 9}};

struct Text {
    const char* name;
    std::string text;
};

const std::vector<Text>& texts()
{
    // Built once and kept. Texts with a NUL are built with an explicit length, since constructing
    // from a bare literal would stop at the first NUL and lose the bytes the case is about.
    static const std::vector<Text> all = {
        {"plain", "plain text"},
        {"NUL at the start", std::string("\0abc", 4)},
        {"NUL in the middle", std::string("be\0ta", 5)},
        {"NUL after 40 characters", std::string(40, 'x') + std::string("\0tail", 5)},
        {"invalid UTF-8", "bad \xff\xfe utf-8 \xc3"},
        {"continuation bytes only", "\x80\x80\x80"},
        {"4096 bytes ending in a 3-byte character", std::string(4093, 'p') + "\xe2\x82\xac"},
        {"the envelope's closing part inside", "a ]]></SMMetaDataInfo> b"},
    };
    return all;
}

// Decides which outcome a case expects: a text with any NUL is refused, any other must come back
// byte for byte.
bool holdsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// "<reference type>/<type>=<text>" of an item.
std::string item(int refType, int type, const std::string& text)
{
    // The text is appended raw, NULs and invalid bytes included, so comparing these strings
    // compares every byte.
    return std::to_string(refType) + "/" + std::to_string(type) + "=" + text;
}

std::multiset<std::string> items(const SMVolSnapInfo& set)
{
    // A multiset keeps duplicates, so an item handed out twice fails the comparison instead of
    // hiding.
    std::multiset<std::string> all;
    for (const SMMetaDataInfo& m : set.metaData())
        all.insert(item(m.getRefType(), m.getMetaDataType(), m.getMetaData()));
    return all;
}

// The three items of baseSet, in the same form items() gives.
const std::multiset<std::string> kNeighbours = {item(SM_REF_VOLUME, 6, "of the volume"),
                                                item(SM_REF_SNAP, 7, "of the snap"), item(SM_REF_SET, 2, "alpha")};

class SnapMetaDataTextTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Job 70 exists in JMJobStats before any set of it is written; clearTables leaves this row
        // in place.
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 1)");
    }

    void clearTables()
    {
        // Empties the four tables a whole-set write touches, so each text and level starts from
        // nothing.
        db->exec("DELETE FROM SMVolume; DELETE FROM SMSnap; DELETE FROM SMVolSnapMap; DELETE FROM SMMetaData");
    }
    long long storedRows()
    {
        // The sum over the four tables; 0 after a refused add means not even part of the set was
        // written.
        return db->queryInt("SELECT (SELECT COUNT(*) FROM SMVolume) + (SELECT COUNT(*) FROM SMSnap) + "
                            "(SELECT COUNT(*) FROM SMVolSnapMap) + (SELECT COUNT(*) FROM SMMetaData)");
    }

    // Job 70: volume -1 on snap -2, an item of each level (the neighbours).
    static SMVolSnapInfo baseSet()
    {
        SMVolSnapInfo set;
        set.setJobId(70);
        set.addVolume(newVolume(-1));
        set.addSnap(newSnap(-2));
        set.addVolSnapMap(newMap(-1, -2, 0));
        set.addMetaData(newMetaData(-3, 6, SM_REF_VOLUME, -1, "of the volume"));
        set.addMetaData(newMetaData(-4, 7, SM_REF_SNAP, -2, "of the snap"));
        set.addMetaData(newMetaData(-5, 2, SM_REF_SET, 70, "alpha"));
        return set;
    }

    // The item under test for a set: its reference the set's job, volume or snap.
    static SMMetaDataInfo itemOf(const SMVolSnapInfo& set, const Level& level, const std::string& text)
    {
        // Set-level items refer to job 70, and volume or snap items to the set's first volume or
        // snap. Before an add these are the set's own ids (-1, -2); after a read they are the
        // stored ids.
        const int refId = level.refType == SM_REF_SET ? 70
            : level.refType == SM_REF_VOLUME          ? set.volumes().front().getSMVolumeId()
                                                      : set.snaps().front().getSMSnapId();
        return newMetaData(-6, level.type, level.refType, refId, text);
    }

    static SMVolSnapInfo jobSet()
    {
        // A set that selects job 70 by its snap job id; every reader fills it from the database.
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setSnapJobId(70);
        return set;
    }

    // The items each read gives back; every read must succeed.
    void expectReadsGive(const std::multiset<std::string>& expected, const std::string& what)
    {
        // Each reader runs on a fresh facade and a fresh set, called through its member pointer,
        // so no reader sees another's state.
        for (const NamedSnapSetReader& reader : kSnapSetReaders) {
            ZQMMDBSnapInfo facade;
            SMVolSnapInfo set = jobSet();
            ASSERT_EQ(0, (facade.*reader.read)(set, nullptr))
                << what << ", " << reader.name << ": " << facade.m_errorString;
            EXPECT_EQ(expected, items(set)) << what << ", " << reader.name;
        }
    }

    // A refused write: 103 with a text, the set's status, nothing written.
    void expectRefused(int rc, const ZQMMDBSnapInfo& facade, const SMVolSnapInfo& set, int status,
                       const std::string& what)
    {
        // A refusal must show up in four places: the return value, the facade's code, the set's
        // error code, and a text saying the item holds a NUL.
        EXPECT_EQ(kBadArgument, rc) << what;
        EXPECT_EQ(kBadArgument, facade.m_errorCode) << what;
        EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("holds a NUL")) << what;
        EXPECT_EQ(status, set.getStatus()) << what;
        EXPECT_EQ(kBadArgument, set.getErrorCode()) << what;
    }
};

TEST_F(SnapMetaDataTextTest, AddThenReadGivesEveryItemWholeOrRefusesTheSet)
{
    for (const Text& t : texts()) {
        for (const Level& level : kLevels) {
            const std::string what = std::string(t.name) + " of the " + level.name;
            clearTables();
            ZQMMDBSnapInfo facade;
            SMVolSnapInfo set = baseSet();
            set.addMetaData(itemOf(set, level, t.text));
            const int rc = facade.addXDRInfoToDB(set, nullptr);
            if (holdsNul(t.text)) {
                expectRefused(rc, facade, set, SM_STATUS_VOLSNAP_ADD_FAILED, what);
                EXPECT_EQ(0, storedRows()) << what;
                // The volume keeps -1, so a refused add hands the set back without stored ids.
                EXPECT_EQ(-1, set.volumes().front().getSMVolumeId()) << what; // the set as given
                continue;
            }
            ASSERT_EQ(0, rc) << what << ": " << facade.m_errorString;
            std::multiset<std::string> expected = kNeighbours;
            expected.insert(item(level.refType, level.type, t.text));
            expectReadsGive(expected, what);
        }
    }
}

TEST_F(SnapMetaDataTextTest, AddUpdateThenReadGivesEveryItemWholeOrRefusesTheUpdate)
{
    for (const Text& t : texts()) {
        for (const Level& level : kLevels) {
            const std::string what = std::string(t.name) + " of the " + level.name;
            clearTables();
            ZQMMDBSnapInfo facade;
            SMVolSnapInfo base = baseSet();
            ASSERT_EQ(0, facade.addXDRInfoToDB(base, nullptr)) << what << ": " << facade.m_errorString;
            SMVolSnapInfo set = jobSet();
            // The item under test is added to the set as read back, so its volume and snap
            // references are the stored ids.
            ASSERT_EQ(0, facade.getVolSnapInfoWithoutDbOpt(set, nullptr)) << what << ": " << facade.m_errorString;
            set.addMetaData(itemOf(set, level, t.text));
            // The full database contents before the update, so a refusal can be checked to have
            // changed no byte.
            const std::string before = db->contents();

            const int rc = facade.updateXDRInfoToDB(set, true, true, true, true, nullptr);
            if (holdsNul(t.text)) {
                expectRefused(rc, facade, set, SM_STATUS_VOLSNAP_UPDATE_FAILED, what);
                // A refused update leaves the database exactly as it was, and the reads still give
                // the three neighbours only.
                EXPECT_EQ(before, db->contents()) << what;
                expectReadsGive(kNeighbours, what);
                continue;
            }
            ASSERT_EQ(0, rc) << what << ": " << facade.m_errorString;
            std::multiset<std::string> expected = kNeighbours;
            expected.insert(item(level.refType, level.type, t.text));
            expectReadsGive(expected, what);

            // Written back once more as read: nothing changes.
            SMVolSnapInfo again = jobSet();
            // Writing back a set exactly as read must change nothing: reading it again gives the
            // same items, the new one included.
            ASSERT_EQ(0, facade.getVolSnapInfoWithoutDbOpt(again, nullptr)) << what;
            ASSERT_EQ(0, facade.updateXDRInfoToDB(again, true, true, true, true, nullptr)) << what;
            expectReadsGive(expected, what);
        }
    }
}

TEST_F(SnapMetaDataTextTest, SingleRecordWritesRefuseANul)
{
    const std::string nul("be\0ta", 5);
    ZQMMDBSnapInfo facade;

    // The conversion leaves the row as it was.
    SMMetaData_t row;
    // The single-row conversion refuses the NUL before touching the row: MetaData stays null and
    // RefId stays 0.
    EXPECT_EQ(kBadArgument, facade.copyXDRInfoToDB(row, newMetaData(0, 6, SM_REF_VOLUME, 1, nul)));
    EXPECT_EQ(nullptr, row.MetaData);
    EXPECT_EQ(0, row.RefId);

    SMMetaDataInfo added = newMetaData(-1, 6, SM_REF_VOLUME, 1, nul);
    // The single-record add returns -1 rather than 103, with 103 in m_errorCode. The item keeps
    // its id -1 and no row is stored.
    EXPECT_EQ(-1, facade.addXDRInfoToDB(added, nullptr));
    EXPECT_EQ(kBadArgument, facade.m_errorCode);
    EXPECT_EQ(-1, added.getMetaDataId());
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMMetaData"));

    SMMetaDataInfo stored = newMetaData(-1, 6, SM_REF_VOLUME, 1, "stored");
    ASSERT_EQ(0, facade.addXDRInfoToDB(stored, nullptr));
    stored.setMetaData(nul);
    // An update to a NUL text is refused the same way, and the stored text stays "stored".
    EXPECT_EQ(-1, facade.updateXDRInfoToDB(stored, nullptr));
    EXPECT_EQ(kBadArgument, facade.m_errorCode);
    std::list<SMMetaDataInfo> list;
    ASSERT_EQ(0, facade.getMetaDataInfoByRefIdRefType(list, 1, SM_REF_VOLUME, nullptr));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("stored", list.front().getMetaData());
}

// A packed row whose stored text is damaged (its count past its end) is no
// item: each read fails with 60258 and says which row, and none hands the
// packed text out.
TEST_F(SnapMetaDataTextTest, ADamagedPackedRowFailsTheRead)
{
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo base = baseSet();
    // A second set-level item, "beta", beside "alpha", so the set's items are stored in the packed
    // form the damage below overwrites.
    base.addMetaData(newMetaData(-6, 3, SM_REF_SET, 70, "beta"));
    ASSERT_EQ(0, facade.addXDRInfoToDB(base, nullptr)) << facade.m_errorString;
    SMVolSnapInfo held = jobSet();
    ASSERT_EQ(0, facade.getVolSnapInfoWithoutDbOpt(held, nullptr)) << facade.m_errorString;
    // Overwrites the row that the WHERE selects with a packed text whose stated count runs past
    // its end.
    db->exec("UPDATE SMMetaData SET MetaData = '<SMMetaDataInfo><![CDATA[SMPACK1:2,5,alpha3,99,short]]>"
             "</SMMetaDataInfo>' WHERE RefType = 0 AND MetaDataType = 0");

    auto expectFailed = [](int rc, const ZQMMDBSnapInfo& f, const SMVolSnapInfo& set, const char* what) {
        EXPECT_EQ(kReadFailed, rc) << what;
        EXPECT_EQ(kReadFailed, f.m_errorCode) << what;
        EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("cannot be read"))
            << what << ": " << f.m_errorString;
        EXPECT_EQ(kReadFailed, set.getStatus()) << what;
        // Whatever items the failed read left in the set, none may be the raw packed text.
        for (const SMMetaDataInfo& m : set.metaData())
            EXPECT_EQ(std::string::npos, m.getMetaData().find("SMPACK1:")) << what;
    };
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = jobSet();
        expectFailed((f.*reader.read)(set, nullptr), f, set, reader.name);
    }
    {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set;
        set.setJobId(70);
        // The SMT read takes its criteria from a transient metadata item holding the request
        // document, here for job 70.
        set.addMetaData(newMetaData(0, 96, SM_REF_SET, 0,
                                    "<MM_SMGetVolSnapsSMT><SnapJobId>70</SnapJobId></MM_SMGetVolSnapsSMT>",
                                    MMSM_DBOP_TRANSIENT));
        expectFailed(f.getVolSnapInfoSMT(set, nullptr), f, set, "SMT");
    }

    // The refresh of a set read before the damage fails the same way.
    db->exec("UPDATE SMVolume SET MountStatus = 3");
    ZQMMDBSnapInfo f;
    // The refresh returns 0 here while m_errorCode carries 60258, so its failure shows only in the
    // facade's code and text.
    EXPECT_EQ(0, f.checkAndRefreshVolSnapInfo(held));
    EXPECT_EQ(kReadFailed, f.m_errorCode);
    EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("cannot be read")) << f.m_errorString;
    for (const SMMetaDataInfo& m : held.metaData())
        EXPECT_EQ(std::string::npos, m.getMetaData().find("SMPACK1:"));
}

// The refresh reads the packed row of the set's own items once: each item
// once, never the packed row itself, also with an unsaved item of the set
// (which the stored row replaces).
TEST_F(SnapMetaDataTextTest, TheRefreshGivesEachItemOfTheSetOnce)
{
    ZQMMDBSnapInfo facade;
    SMVolSnapInfo base = baseSet();
    base.addMetaData(newMetaData(-6, 3, SM_REF_SET, 70, "beta"));
    ASSERT_EQ(0, facade.addXDRInfoToDB(base, nullptr)) << facade.m_errorString;
    std::multiset<std::string> expected = kNeighbours;
    expected.insert(item(SM_REF_SET, 3, "beta"));

    // Runs once with only stored items and once with an item the database never saw.
    for (bool unsaved : {false, true}) {
        SMVolSnapInfo set = jobSet();
        ASSERT_EQ(0, facade.getVolSnapInfoWithoutDbOpt(set, nullptr)) << facade.m_errorString;
        if (unsaved)
            set.addMetaData(newMetaData(-9, 4, SM_REF_SET, 70, "not stored"));
        // Changes the stored volume so the refresh finds a difference and returns 1.
        db->exec("UPDATE SMVolume SET MountStatus = MountStatus + 1");
        ASSERT_EQ(1, facade.checkAndRefreshVolSnapInfo(set)) << facade.m_errorString;
        // The result equals the stored items exactly: the unsaved item is gone and no item appears
        // twice.
        EXPECT_EQ(expected, items(set)) << (unsaved ? "with an unsaved item" : "stored items only");
    }
}

} // namespace
