// The volume-snapshot listing procedure over real tables: the maps and
// metadata of the set a request describes, the request read as a document
// and never as SQL, and the procedure's refusals.
#include "SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetVolSnaps.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One listing row as the test compares it: the map, volume, snap and metadata ids, the procedure's
// o_IsValidAF as mark, and the error code and text. Every field takes part in ==, so a wrong error
// text also fails a case.
struct Row {
    int map, volume, snap, metaData, mark, errorCode;
    std::string errorText;
    bool operator==(const Row& o) const
    {
        return map == o.map && volume == o.volume && snap == o.snap && metaData == o.metaData && mark == o.mark &&
            errorCode == o.errorCode && errorText == o.errorText;
    }
};

// Lets gtest print each Row of a failed EXPECT_EQ on vectors field by field.
std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << "{" << r.map << "," << r.volume << "," << r.snap << "," << r.metaData << "," << r.mark << ","
               << r.errorCode << ",'" << r.errorText << "'}";
}

class SnapListingTest : public ZqDbTest {
protected:
    // Two jobs: job 70 with volumes A (archive file 31, copy 5) and B
    // (archive file 32, copy 6) on snap S1 (array 3, engine 9), job 71 with
    // volume C on snap S2 (array 4); metadata of A, of S1 and of job 70.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Job 70's set. A's map carries A's metadata (-21) and B's map carries none (0), so rowB
        // later expects metadata id 0.
        SMVolSnapInfo set;
        set.setJobId(70);
        SMVolumeInfo a = newVolume(-1, 70);
        a.setArchFileId(31);
        a.setCopyId(5);
        a.setKelVaneId(2);
        SMVolumeInfo b = newVolume(-2, 70);
        b.setArchFileId(32);
        b.setCopyId(6);
        b.setKelVaneId(2);
        set.addVolume(a);
        set.addVolume(b);
        SMSnapInfo s1 = newSnap(-11);
        s1.setControlHostId(3);
        s1.setSnapShotEngineId(9);
        set.addSnap(s1);
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -11, "of S1"));
        set.addMetaData(newMetaData(-23, 2, SM_REF_SET, 70, "of job 70"));
        set.addVolSnapMap(newMap(-1, -11, -21));
        set.addVolSnapMap(newMap(-2, -11, 0));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));

        // Job 71 stores volume C on snap S2 on array 4. Job 70's requests must not see it, and
        // "array and job" finds no map of job 70 on array 4.
        SMVolSnapInfo other;
        other.setJobId(71);
        other.addVolume(newVolume(-1, 71));
        SMSnapInfo s2 = newSnap(-12);
        s2.setControlHostId(4);
        other.addSnap(s2);
        other.addVolSnapMap(newMap(-1, -12, 0));
        ASSERT_EQ(0, facade.addXDRInfoToDB(other, nullptr));

        // The ids the database gave are read from the sets after the adds, in the order the items
        // were added: A before B, and the metadata of A, then S1, then the job.
        auto volumes = set.volumes().begin();
        A = (volumes++)->getSMVolumeId();
        B = volumes->getSMVolumeId();
        S1 = set.snaps().front().getSMSnapId();
        auto maps = set.volSnapMaps().begin();
        mapA = (maps++)->getSMVolSnapMapId();
        mapB = maps->getSMVolSnapMapId();
        auto md = set.metaData().begin();
        mdA = (md++)->getMetaDataId();
        mdS1 = (md++)->getMetaDataId();
        mdJob = md->getMetaDataId();
        C = other.volumes().front().getSMVolumeId();
    }

    // Runs the procedure on a request and collects rows until getNextRow returns non-zero. A
    // return of 100 ends the rows normally and is reported as failure 0; any other code is
    // reported as it stands. The procedure's null error text becomes "".
    std::vector<Row> list(const std::string& request, int* failure = nullptr)
    {
        MM_SMGetVolSnaps st(nullptr);
        st.setValues(request.c_str(), 0, "");
        std::vector<Row> rows;
        int n = 0;
        for (;;) {
            const int rc = getNextRow(&st, &n);
            if (rc != 0) {
                if (failure != nullptr)
                    *failure = rc == 100 ? 0 : rc;
                break;
            }
            const MM_SMGetVolSnaps_t& r = *st.getDataPtr();
            rows.push_back(Row {r.o_SMVolSnapMapId, r.o_SMVolumeId, r.o_SMSnapId, r.o_MetaDataId, r.o_IsValidAF,
                                r.o_ErrorCode, r.o_ErrorStr != nullptr ? r.o_ErrorStr : ""});
        }
        return rows;
    }

    // Builds the request document from a set through the facade, so each case states its criteria
    // with the same setters the product uses.
    std::string request(const std::function<void(SMVolSnapInfo&)>& fill)
    {
        SMVolSnapInfo set;
        fill(set);
        std::string text;
        facade.buildGetVolSnapsXmlString(set, text);
        return text;
    }

    ZQMMDBSnapInfo facade;
    // Filled by SetUp with the stored ids, which the expected rows are built from.
    int A = 0, B = 0, C = 0, S1 = 0, mapA = 0, mapB = 0, mdA = 0, mdS1 = 0, mdJob = 0;
};

TEST_F(SnapListingTest, MapsAndMetaDataOfTheDescribedSet)
{
    // Map rows carry their map, volume and snap ids. Metadata rows of the snap and of the job come
    // with zeros in the map, volume and snap fields. Every row in these cases has mark 1 and no
    // error.
    const Row rowA {mapA, A, S1, mdA, 1, 0, ""};
    const Row rowB {mapB, B, S1, 0, 1, 0, ""};
    const Row metaS1 {0, 0, 0, mdS1, 1, 0, ""};
    const Row metaJob {0, 0, 0, mdJob, 1, 0, ""};
    struct Case {
        const char* what;
        std::function<void(SMVolSnapInfo&)> fill;
        std::vector<Row> rows;
    };
    // The archive-file case asks for (31, copy 5), which is A, and (32, copy 5), which matches
    // nothing because B is on copy 6, so only A's rows come back. The engine case gives both maps
    // and S1's metadata but not the job's.
    const std::vector<Case> cases = {
        {"the job", [](SMVolSnapInfo& s) { s.setSnapJobId(70); }, {rowA, rowB, metaS1, metaJob}},
        {"volume list",
         [&](SMVolSnapInfo& s) {
             s.setRetrieveValidFlags(0x8000);
             s.addVolume(newVolume(B));
         },
         {rowB, metaS1}},
        {"archive file with its copy",
         [&](SMVolSnapInfo& s) {
             s.setRetrieveValidFlags(0x4000);
             SMVolumeInfo v = newVolume(0);
             v.setArchFileId(31);
             v.setKelVaneId(2);
             v.setCopyId(5);
             s.addVolume(v);
             v.setArchFileId(32);
             v.setCopyId(5); // B is on copy 6
             s.addVolume(v);
         },
         {rowA, metaS1}},
        {"array and job",
         [](SMVolSnapInfo& s) {
             s.setSnapJobId(70);
             s.setControlHostId(4);
         },
         {metaJob}},
        {"one volume by id", [&](SMVolSnapInfo& s) { s.setSMVolumeId(A); }, {rowA, metaS1}},
        {"engine", [](SMVolSnapInfo& s) { s.setSnapShotEngineId(9); }, {rowA, rowB, metaS1}},
        {"no criterion", [](SMVolSnapInfo& s) { s.setRetrieveValidFlags(0x100); }, {}},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a case passes only if list() really stored 0 for the end of the
        // rows.
        int failure = -1;
        EXPECT_EQ(c.rows, list(request(c.fill), &failure)) << c.what;
        EXPECT_EQ(0, failure) << c.what;
    }
    int failure = -1;
    // Job 71's map has no metadata and nothing refers to its snap or job, so its only row is C's
    // map.
    const std::vector<Row> third = list(request([&](SMVolSnapInfo& s) { s.setSnapJobId(71); }), &failure);
    ASSERT_EQ(1u, third.size());
    EXPECT_EQ(C, third.front().volume);
}

TEST_F(SnapListingTest, RequestsThatAreNotTheListingsDocumentAreRefused)
{
    struct Case {
        std::string request, reason;
    } cases[] = {
        {"<MM_SMGetVolSnaps><VolumeId>1) OR (1 = 1</VolumeId></MM_SMGetVolSnaps>", "<VolumeId> holds no whole number"},
        {"<MM_SMGetVolSnaps><VolumeList><SMVolume SMVolumeId = \"1'; DROP TABLE SMVolume; --\"/></VolumeList>"
         "</MM_SMGetVolSnaps>",
         "a volume of VolumeList has no whole SMVolumeId"},
        {"<MM_SMGetVolSnaps><ValidFlags>0</ValidFlags>", "the request is not well-formed XML"},
        {"<Other/>", "the request's root element is <Other>"},
        {"<!DOCTYPE MM_SMGetVolSnaps [<!ENTITY x \"7\">]><MM_SMGetVolSnaps><VolumeId>&x;</VolumeId></MM_SMGetVolSnaps>",
         "document type declaration"},
        {"<MM_SMGetVolSnaps><Bogus>1</Bogus></MM_SMGetVolSnaps>", "unknown criterion <Bogus>"},
    };
    // Each refused request gives exactly one row, carrying code 103 and a text that names the
    // reason.
    for (const Case& c : cases) {
        const std::vector<Row> rows = list(c.request);
        ASSERT_EQ(1u, rows.size()) << c.request;
        EXPECT_EQ(103, rows.front().errorCode) << c.request;
        EXPECT_NE(std::string::npos, rows.front().errorText.find(c.reason)) << rows.front().errorText;
    }
    // SMVolume still holds A, B and C: the text in the volume criteria was never run as SQL.
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMVolume"));
}

TEST_F(SnapListingTest, ValuesAreBoundInTheOldBaseTooAndFailuresReachTheCaller)
{
    // The old base path is switched on only for this one listing and is restored before the
    // ASSERT, so a failed check cannot leave later tests on it.
    DBtable::b_newDBBase = false;
    const std::vector<Row> rows = list(request([&](SMVolSnapInfo& s) { s.setSMVolumeId(A); }));
    DBtable::b_newDBBase = true;
    // For A alone: A's map row and S1's metadata row.
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(A, rows.front().volume);

    // Arms a single fault on the procedure's statement, with SQLite's busy code 5. The listing
    // then yields no rows, and list() reports 5 rather than 0.
    zqArmFault("EXEC MM_SMGetVolSnaps", 1, 5, "database is locked");
    int failure = 0;
    EXPECT_TRUE(list(request([](SMVolSnapInfo& s) { s.setSnapJobId(70); }), &failure).empty());
    EXPECT_EQ(5, failure);
}

} // namespace
