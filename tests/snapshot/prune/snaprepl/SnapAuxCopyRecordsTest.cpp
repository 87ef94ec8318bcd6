// What an auxiliary copy job records beside its sets: the requests built from
// a set, the procedures' bodies over real tables, the operations' outcomes
// on the rows a body cannot give, and the duplicate metadata a new set of the
// third copy of a snapshot-copy chain must not write.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMAddSnapToDatasetMap.h"
#include "Db/Proc/MM_SMAuxCopyCloseAF.h"
#include "Db/Proc/MM_SMSetArchFileReplicationStatus.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Each volume built here is on archive file archFileId and copy copyId, with kelVane 2, matching
// the archFileCopy rows the fixture inserts. Only the first volume's flags matter to the status
// request: bit 32 (0x100000000) set there makes the request list the volumes, while a low bit such
// as 0x1 does not.
SMVolumeInfo archVolume(int id, int jobId, int archFileId, int copyId, long long flags = 0)
{
    SMVolumeInfo v = newVolume(id, jobId);
    v.setArchFileId(archFileId);
    v.setKelVaneId(2);
    v.setCopyId(copyId);
    v.setVolumeFlagsEx(flags);
    return v;
}

// buildSetArchFileReplStatusXmlString writes JobId, then one SMSnapId per snap in set order.
// SMVolumeId elements for every volume follow only when the first volume carries bit 32; the
// second volume's flags are never looked at.
TEST(SnapAuxCopyRecordRequests, StatusRequestListsVolumesOnlyForBit32OfTheFirstVolume)
{
    ZQMMDBSnapInfo facade;
    struct Case {
        const char* what;
        long long firstFlags;
        bool snaps;
        std::string xml;
    } cases[] = {
        {"bit clear", 0x1, true,
         "<MM_SMSetArchFileReplicationStatus><JobId>80</JobId><SMSnapId>11</SMSnapId><SMSnapId>12</SMSnapId>"
         "</MM_SMSetArchFileReplicationStatus>"},
        {"bit set", 0x100000000LL, true,
         "<MM_SMSetArchFileReplicationStatus><JobId>80</JobId><SMSnapId>11</SMSnapId><SMSnapId>12</SMSnapId>"
         "<SMVolumeId>1</SMVolumeId><SMVolumeId>2</SMVolumeId></MM_SMSetArchFileReplicationStatus>"},
        {"no snaps", 0, false,
         "<MM_SMSetArchFileReplicationStatus><JobId>80</JobId></MM_SMSetArchFileReplicationStatus>"},
    };
    for (const Case& c : cases) {
        SMVolSnapInfo set;
        set.setJobId(80);
        set.addVolume(archVolume(1, 80, 7, 5, c.firstFlags));
        set.addVolume(archVolume(2, 80, 7, 5));
        if (c.snaps) {
            set.addSnap(newSnap(11));
            set.addSnap(newSnap(12));
        }
        // The output starts non-empty so that each expected string also shows that the builder
        // replaces the text and does not append to it.
        std::string text = "left over";
        EXPECT_EQ(0, facade.buildSetArchFileReplStatusXmlString(set, text)) << c.what;
        EXPECT_EQ(c.xml, text) << c.what;
    }
    // A set with no volumes and no snaps still gives a request holding only the JobId; the return
    // value is not checked for this case.
    SMVolSnapInfo empty;
    empty.setJobId(3);
    std::string text;
    facade.buildSetArchFileReplStatusXmlString(empty, text);
    EXPECT_EQ("<MM_SMSetArchFileReplicationStatus><JobId>3</JobId></MM_SMSetArchFileReplicationStatus>", text);
}

// The pairs are (snap id, external dataset text). The request comes out in snap id order, 4 before
// 9, even though 9 was given first. The characters < and & in a dataset text are written as &lt;
// and &amp;. An empty list gives just the open and close tags.
TEST(SnapAuxCopyRecordRequests, DatasetMapRequestInSnapOrderWithItsTextsEscaped)
{
    ZQMMDBSnapInfo facade;
    std::string text;
    facade.buildAddSnaptoDSMapXmlString({}, text);
    EXPECT_EQ("<MM_SMAddSnapToDatasetMap></MM_SMAddSnapToDatasetMap>", text);
    facade.buildAddSnaptoDSMapXmlString({{9, "ds-b"}, {4, "a<b&c"}}, text);
    EXPECT_EQ("<MM_SMAddSnapToDatasetMap>"
              "<SnapToDatasetMap><SMSnapId>4</SMSnapId><ExtDataSetId>a&lt;b&amp;c</ExtDataSetId></SnapToDatasetMap>"
              "<SnapToDatasetMap><SMSnapId>9</SMSnapId><ExtDataSetId>ds-b</ExtDataSetId></SnapToDatasetMap>"
              "</MM_SMAddSnapToDatasetMap>",
              text);
}

class SnapAuxCopyRecordsTest : public ZqDbTest {
protected:
    // Job 80 wrote volumes A (archive file 7, copy 5) and B (archive file 8,
    // copy 5) on snap S1 and volume C (archive file 9, copy 5) on snap S2;
    // job 81 wrote volume D (archive file 10, copy 5) on S1.
    void SetUp() override
    {
        // The ids are negative while the set is being built. After addXDRInfoToDB the ids are read
        // back from the same set, and every later test refers to the stored rows by those
        // read-back ids.
        ZqDbTest::SetUp();
        SMVolSnapInfo set;
        set.setJobId(80);
        set.addVolume(archVolume(-1, 80, 7, 5));
        set.addVolume(archVolume(-2, 80, 8, 5));
        set.addVolume(archVolume(-3, 80, 9, 5));
        set.addVolume(archVolume(-4, 81, 10, 5));
        set.addSnap(newSnap(-11));
        set.addSnap(newSnap(-12));
        set.addVolSnapMap(newMap(-1, -11));
        set.addVolSnapMap(newMap(-2, -11));
        set.addVolSnapMap(newMap(-3, -12));
        set.addVolSnapMap(newMap(-4, -11));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
        for (const SMVolumeInfo& v : set.volumes())
            volumes.push_back(v.getSMVolumeId());
        for (const SMSnapInfo& s : set.snaps())
            snaps.push_back(s.getSMSnapId());
        // One archFileCopy row per archive file, all for kelVane 2 and copy 5. These are the rows
        // whose replStatus and isClosed columns the tests read.
        for (int af : {7, 8, 9, 10})
            db->exec("INSERT INTO archFileCopy (archFileId, kelVaneId, archCopyId) VALUES (" + n(af) + ", 2, 5)");
    }

    // Job 80's set as the writer holds it after its rows are stored.
    SMVolSnapInfo storedSet(long long firstFlags, int snapIndex)
    {
        // The set holds volumes A (index 0) and C (index 2) and a single snap. B is left out on
        // purpose: the first test shows B's archive file 8 is still marked when no volume list is
        // sent.
        SMVolSnapInfo set;
        set.setJobId(80);
        set.addVolume(archVolume(volumes[0], 80, 7, 5, firstFlags));
        set.addVolume(archVolume(volumes[2], 80, 9, 5));
        set.addSnap(newSnap(snaps[snapIndex]));
        return set;
    }

    // Returns the ids of archive files with replStatus 1, ascending and comma-separated, such as
    // "7,8". The tests expect an empty text when no row matches.
    std::string replicated()
    {
        ZqAllowFullScans all;
        return db->queryText("SELECT group_concat(archFileId, ',') FROM (SELECT archFileId FROM archFileCopy "
                             "WHERE replStatus = 1 ORDER BY archFileId)");
    }

    ZQMMDBSnapInfo facade;
    std::vector<int> volumes, snaps;
};

TEST_F(SnapAuxCopyRecordsTest, ReplicationStatusMarksTheJobsArchiveFilesOfItsSnaps)
{
    // Without the volume list: every volume of job 80 on snap S1 (not job
    // 81's, not S2's).
    SMVolSnapInfo set = storedSet(0, 0);
    // Without a volume list the request names only the job and snap S1. That marks A (7) and B
    // (8), but not C (9, on S2) and not D (10, job 81).
    EXPECT_EQ(0, facade.setArchFileReplicationStatus(set, nullptr));
    EXPECT_EQ("7,8", replicated());

    // With it: of S1's volumes only the listed one (A); C is listed but on S2.
    db->exec("UPDATE archFileCopy SET replStatus = 0");
    // The reset above clears the first call's marks; without it, 8 would still show. The flag here
    // makes the request list A and C, and since C is on S2, only archive file 7 is marked.
    set = storedSet(0x100000000LL, 0);
    EXPECT_EQ(0, facade.setArchFileReplicationStatus(set, nullptr));
    EXPECT_EQ("7", replicated());
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(SnapAuxCopyRecordsTest, ReplicationStatusRefusalsAndRowsItCannotGive)
{
    SMVolSnapInfo set = storedSet(0, 0);
    // Snap 999 has no row. The whole request is refused with 103, and even S1's own archive files
    // stay unmarked.
    set.addSnap(newSnap(999));
    EXPECT_EQ(103, facade.setArchFileReplicationStatus(set, nullptr));
    EXPECT_EQ("", replicated());

    // Each on a facade of its own: a failure leaves its code and text (no
    // row: 259 naming the procedure; an error code: it, with the message).
    struct Case {
        const char* what;
        bool row;
        int code;
        int result;
        int facadeCode;
        const char* text;
    } cases[] = {{"no row", false, 0, -1, 259, "MM_SMSetArchFileReplicationStatus gave no answer row"},
                 {"code 0", true, 0, 0, 0, ""},
                 {"negative code", true, -4, 0, 0, ""},
                 {"code 7", true, 7, 7, 7, "busy"}};
    // ZqProcRows makes the named procedure answer with the rows of
    // zqfx_MM_SMSetArchFileReplicationStatus instead of running its body. With no row the call
    // fails with -1 and 259. An o_errCode of 0 or any negative value is taken as success. A
    // positive code is returned as it is, with o_errMsg as the facade's text.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMSetArchFileReplicationStatus_t*>(nullptr)),
                    "MM_SMSetArchFileReplicationStatus");
    for (const Case& c : cases) {
        // Rows left from the previous case would otherwise answer this case too.
        db->exec("DELETE FROM zqfx_MM_SMSetArchFileReplicationStatus");
        if (c.row)
            rows.add({{"o_errCode", n(c.code)}, {"o_errMsg", ZqProcRows::lit("busy")}});
        SMVolSnapInfo again = storedSet(0, 0);
        // A new facade per case keeps an earlier case's code and text from showing here. For the
        // success cases the text is "", which find always matches, so only the failing cases check
        // a message.
        ZQMMDBSnapInfo own;
        EXPECT_EQ(c.result, own.setArchFileReplicationStatus(again, nullptr)) << c.what;
        EXPECT_EQ(c.facadeCode, own.getErrorCode()) << c.what;
        EXPECT_NE(std::string::npos, std::string(own.m_errorString).find(c.text)) << c.what;
    }
}

TEST_F(SnapAuxCopyRecordsTest, SnapsMapToTheirDatasetsWhichAreAddedOnce)
{
    const std::string odd = "ds<1>&\"x\"";
    // The same odd text given for two snaps makes a single SMDataSet row. With "ds2" added next,
    // there are 2 datasets and 3 map rows. The empty list in the third call writes nothing and
    // still answers 0.
    EXPECT_EQ(0, facade.addSnapToDatasetMap(80, {{snaps[0], odd}, {snaps[1], odd}}, nullptr));
    EXPECT_EQ(0, facade.addSnapToDatasetMap(80, {{snaps[1], "ds2"}}, nullptr));
    EXPECT_EQ(0, facade.addSnapToDatasetMap(80, {}, nullptr));
    ZqAllowFullScans all;
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMDataSet"));
    EXPECT_EQ(odd, db->queryText("SELECT ExtDataSetId FROM SMDataSet ORDER BY DataSetId LIMIT 1"));
    EXPECT_EQ(n(snaps[0]) + ":" + odd + "," + n(snaps[1]) + ":" + odd + "," + n(snaps[1]) + ":ds2",
              db->queryText("SELECT group_concat(x, ',') FROM (SELECT m.SMSnapId || ':' || d.ExtDataSetId AS x "
                            "FROM SMSnapToDataSetMap m JOIN SMDataSet d ON d.DataSetId = m.DataSetId "
                            "ORDER BY m.SMSnapId, d.DataSetId)"));

    // A snap that does not exist: refused, nothing written.
    EXPECT_EQ(103, facade.addSnapToDatasetMap(80, {{snaps[0], "ds3"}, {999, "ds3"}}, nullptr));
    // Still 3 map rows: the refusal caused by snap 999 also drops the snaps[0] to ds3 entry that
    // came before it in the same request.
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMSnapToDataSetMap"));

    // With no answer row the call fails with -1 and 259. Once a row with o_errCode -2 is added,
    // the same call answers 0, so a negative code is taken as success here as well.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMAddSnapToDatasetMap_t*>(nullptr)), "MM_SMAddSnapToDatasetMap");
    EXPECT_EQ(-1, facade.addSnapToDatasetMap(80, {{snaps[0], "x"}}, nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "MM_SMAddSnapToDatasetMap gave no answer row"));
    rows.add({{"o_errCode", "-2"}});
    EXPECT_EQ(0, facade.addSnapToDatasetMap(80, {{snaps[0], "x"}}, nullptr));
}

TEST_F(SnapAuxCopyRecordsTest, ArchiveFilesOfACopyAreClosed)
{
    // The arguments are copy, then two archive files; 0 in either archive file slot names none.
    // (5,8,9) closes both 8 and 9. Copy 6 holds no archFileCopy row, and (5,0,0) names no file, so
    // both of those fail with -1.
    EXPECT_EQ(0, facade.closeArchFile(5, 7, 0, nullptr));
    EXPECT_EQ(0, facade.closeArchFile(5, 8, 9, nullptr));
    EXPECT_EQ(-1, facade.closeArchFile(6, 7, 8, nullptr));
    EXPECT_EQ(-1, facade.closeArchFile(5, 0, 0, nullptr));
    {
        ZqAllowFullScans all;
        EXPECT_EQ("7,8,9",
                  db->queryText("SELECT group_concat(archFileId, ',') FROM (SELECT archFileId FROM "
                                "archFileCopy WHERE isClosed = 1 ORDER BY archFileId)"));
    }
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMAuxCopyCloseAF_t*>(nullptr)), "MM_SMAuxCopyCloseAF");
    // An o_retCode of -1 returned by the procedure becomes both the call's result and the facade
    // code, with the exact message checked below.
    rows.add({{"o_retCode", "-1"}});
    EXPECT_EQ(-1, facade.closeArchFile(5, 7, 0, nullptr));
    EXPECT_EQ(-1, facade.getErrorCode());
    EXPECT_STREQ("MM_SMAuxCopyCloseAF refused the request with code -1", facade.m_errorString);
}

TEST_F(SnapAuxCopyRecordsTest, ExternalIdentifiersOfASnapAreStoredWhole)
{
    // The four identifier texts are stored exactly as given, with no escaping, even though they
    // contain <, &, ' and ".
    EXPECT_EQ(0, facade.updateExtJob(90, snaps[0], "v<1>", "i&2", "j'3", "d\"4", nullptr));
    EXPECT_EQ("90|v<1>|i&2|j'3|d\"4",
              db->queryText("SELECT AuxCopyJobId || '|' || ExtBackupVersionSID || '|' || ExtBackupInstanceSID || '|' "
                            "|| ExtJobSID || '|' || DataSetSID FROM SMSnapExtJob WHERE SMSnapId = " +
                            n(snaps[0])));
    // Empty texts replace the earlier ones.
    EXPECT_EQ(0, facade.updateExtJob(91, snaps[0], "", "", "", "", nullptr));
    EXPECT_EQ("91||||",
              db->queryText("SELECT AuxCopyJobId || '|' || ExtBackupVersionSID || '|' || "
                            "ExtBackupInstanceSID || '|' || ExtJobSID || '|' || DataSetSID FROM "
                            "SMSnapExtJob WHERE SMSnapId = " +
                            n(snaps[0])));
    // A snap with no row fails with -1.
    EXPECT_EQ(-1, facade.updateExtJob(91, 999, "v", "i", "j", "d", nullptr));

    // A request that would not fit its buffer is not sent cut.
    zqSpyOnProcedure(*db, "MM_SMAuxCopyUpdateExt");
    // The 900-character version text is refused before anything is sent: the spy records no call
    // at all. The call after it sends one request, and its text includes four literal tab
    // characters between SMSnapId and ExtBackupVersionSID, so any change to that layout breaks the
    // find below.
    EXPECT_EQ(-1, facade.updateExtJob(92, snaps[1], std::string(900, 'v'), "i", "j", "d", nullptr));
    EXPECT_TRUE(zqProcCalls(*db).empty());
    EXPECT_EQ(0, facade.updateExtJob(92, snaps[1], "v", "i", "j", "d", nullptr));
    const std::vector<std::string> calls = zqProcCalls(*db);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(
        std::string::npos,
        calls[0].find("<SMSnapId>" + n(snaps[1]) + "</SMSnapId>\t\t\t\t <ExtBackupVersionSID>v</ExtBackupVersionSID>"));
}

// Every failure of the records leaves its code and a text of its own, and
// no row changed: a database error 259 with the procedure's name and the
// database's diagnostic, a refusal the procedure's code and message, a
// request too long for its buffer 103.
TEST_F(SnapAuxCopyRecordsTest, AFailureLeavesItsCodeAndANewText)
{
    // The fault is armed on the statement text "EXEC <procedure>" and gives the injected "disk I/O
    // error" diagnostic. It is armed inside each case's lambda, so it applies only to that case's
    // call.
    const auto failing = [](const char* procedure) {
        zqArmFault((std::string("EXEC ") + procedure).c_str(), 1, 10, "disk I/O error (injected)");
    };
    const int snap = snaps[0];
    // Each case gives its expected return value, facade code and text fragment.
    // setArchFileReplicationStatus and addSnapToDatasetMap return 103 themselves when they refuse.
    // closeArchFile and updateExtJob return -1 and leave 103 only in the facade.
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"replication status of a snap that does not exist",
             [this](ZQMMDBSnapInfo& f) {
                 SMVolSnapInfo set = storedSet(0, 0);
                 set.addSnap(newSnap(999));
                 return f.setArchFileReplicationStatus(set, nullptr);
             },
             103, 103, "snap 999 does not exist"},
            {"replication status on a failing database",
             [this, failing](ZQMMDBSnapInfo& f) {
                 failing("MM_SMSetArchFileReplicationStatus");
                 SMVolSnapInfo set = storedSet(0, 0);
                 return f.setArchFileReplicationStatus(set, nullptr);
             },
             -1, 259, "MM_SMSetArchFileReplicationStatus failed: disk I/O error (injected)"},
            {"dataset map without a dataset id",
             [](ZQMMDBSnapInfo& f) {
                 // An empty ExtDataSetId makes the whole entry invalid, and the call refuses it
                 // with 103.
                 return f.addSnapToDatasetMap(77, {{1, ""}}, nullptr);
             },
             103, 103, "is not a SnapToDatasetMap with a whole SMSnapId and an ExtDataSetId"},
            {"dataset map of a snap that does not exist",
             [](ZQMMDBSnapInfo& f) {
                 return f.addSnapToDatasetMap(77, {{999, "ds"}}, nullptr);
             },
             103, 103, "snap 999 does not exist"},
            {"dataset map on a failing database",
             [snap, failing](ZQMMDBSnapInfo& f) {
                 failing("MM_SMAddSnapToDatasetMap");
                 return f.addSnapToDatasetMap(77, {{snap, "ds"}}, nullptr);
             },
             -1, 259, "MM_SMAddSnapToDatasetMap failed: disk I/O error (injected)"},
            {"archive files the copy does not hold",
             [](ZQMMDBSnapInfo& f) { return f.closeArchFile(6, 7, 8, nullptr); }, -1, 103,
             "Copy 6 holds neither archive file 7 nor 8."},
            {"archive files on a failing database",
             [failing](ZQMMDBSnapInfo& f) {
                 failing("MM_SMAuxCopyCloseAF");
                 return f.closeArchFile(5, 7, 0, nullptr);
             },
             -1, 259, "MM_SMAuxCopyCloseAF failed: disk I/O error (injected)"},
            {"identifiers too long for the request",
             [](ZQMMDBSnapInfo& f) { return f.updateExtJob(5, 1, std::string(1000, 'v'), "i", "j", "d", nullptr); }, -1,
             103, "the request does not fit"},
            {"identifiers of a snap that does not exist",
             [](ZQMMDBSnapInfo& f) { return f.updateExtJob(5, 999, "v", "i", "j", "d", nullptr); }, -1, 103,
             "snap 999 does not exist"},
            {"identifiers on a failing database",
             [snap, failing](ZQMMDBSnapInfo& f) {
                 failing("MM_SMAuxCopyUpdateExt");
                 return f.updateExtJob(5, snap, "v", "i", "j", "d", nullptr);
             },
             -1, 259, "MM_SMAuxCopyUpdateExt failed: disk I/O error (injected)"},
        },
        db.get());
}

class SnapAuxCopyDuplicatesTest : public ZqDbTest {
protected:
    // Job 90 is an auxiliary copy; copy 3 copies snapshot copy 2, which
    // copies 1: copy 3 is the third node of the chain; copy 2 is not.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Job 90 has opType 13 and job 91 has opType 14. Job 92 gets no JMJobStats row, which the
        // failure cases use.
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (90, 2, 13), (91, 2, 14)");
        // The sourceCopyId links form the chain 1 ← 2 ← 3. Copy 1 has source 0, so it is the
        // chain's start.
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, isSnapCopy, sourceCopyId) VALUES (1, 1, 1, 0), "
                 "(2, 1, 1, 1), (3, 1, 1, 2)");
    }

    // A new set of the job to copy copyId: snap metadata of snap 17 (types
    // 28 twice, 27 three times, 31 twice), of snap 18 (28 once), and volume
    // metadata (type 28 twice).
    static SMVolSnapInfo newSet(int jobId, int copyId, int volumeId = -1)
    {
        SMVolSnapInfo set;
        set.setJobId(jobId);
        set.addVolume(archVolume(volumeId, jobId, 7, copyId));
        set.addSnap(newSnap(-17));
        struct Entry {
            int type, refType, refId;
        } entries[] = {{28, SM_REF_SNAP, 17},   {27, SM_REF_SNAP, 17},  {28, SM_REF_SNAP, 17}, {27, SM_REF_SNAP, 17},
                       {31, SM_REF_SNAP, 17},   {31, SM_REF_SNAP, 17},  {27, SM_REF_SNAP, 17}, {28, SM_REF_SNAP, 18},
                       {28, SM_REF_VOLUME, 17}, {28, SM_REF_VOLUME, 17}};
        // The metadata ids run -1 to -10 and the texts t1 to t10, in the order of the entries.
        // This lets the expected strings name each entry by position: snap 17 has t1 through t7,
        // t8 belongs to snap 18, and t9 and t10 are volume entries.
        int id = 0;
        for (const Entry& e : entries) {
            ++id;
            set.addMetaData(newMetaData(-id, e.type, e.refType, e.refId, "t" + n(id)));
        }
        return set;
    }

    // Each text is followed by a space, so every expected string ends with one.
    static std::string texts(const SMVolSnapInfo& set)
    {
        std::string out;
        for (const SMMetaDataInfo& m : set.metaData())
            out += m.getMetaData() + " ";
        return out;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapAuxCopyDuplicatesTest, TheFirstOfEachRepeatedSnapIdentifierGoesOnlyOnTheChainsThirdCopy)
{
    // Only job 90 (opType 13), writing a new volume (id -1) to copy 3, loses entries, and it loses
    // t1 and t2. Those are snap 17's first type 28 and first type 27. t5, the first of the
    // repeated type 31, stays. The console job, opType 14, a stored volume id 44, and copy 2 each
    // leave all ten entries. Job 92, which has no statistics row, answers false.
    const std::string all = "t1 t2 t3 t4 t5 t6 t7 t8 t9 t10 ";
    struct Case {
        const char* what;
        SMVolSnapInfo set;
        bool result;
        std::string left;
    } cases[] = {
        {"third copy", newSet(90, 3), true, "t3 t4 t5 t6 t7 t8 t9 t10 "},
        {"no job", newSet(ZQMMDBbase::kConsoleJobId, 3), true, all},
        {"another operation", newSet(91, 3), true, all},
        {"stored volume", newSet(90, 3, 44), true, all},
        {"second copy", newSet(90, 2), true, all},
        {"job without statistics", newSet(92, 3), false, all},
    };
    // A non-const reference is needed because the check removes entries from c.set in place.
    for (Case& c : cases) {
        EXPECT_EQ(c.result, facade.checkAndRemoveSnapMetadataForAuxcopy(c.set, nullptr)) << c.what;
        EXPECT_EQ(c.left, texts(c.set)) << c.what;
    }
}

// A read that fails answers false with its code and text in the facade: a
// job without its statistics row 261 naming the job, a database error 259.
TEST_F(SnapAuxCopyDuplicatesTest, AFailedReadLeavesItsCodeAndANewText)
{
    // The bool result is turned into 1 or 0 so it fits the helper's int calls, which means false
    // is expected as 0.
    const auto check = [](long long jobId) {
        return [jobId](ZQMMDBSnapInfo& f) {
            SMVolSnapInfo set = newSet(static_cast<int>(jobId), 3);
            return f.checkAndRemoveSnapMetadataForAuxcopy(set, nullptr) ? 1 : 0;
        };
    };
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"a job without its statistics row", check(92), 0, 261, "job [92] has no statistics row in JMJobStats"},
            {"the statistics row on a failing database",
             [check](ZQMMDBSnapInfo& f) {
                 // The fault hits the read of the JMJobStats row, so even job 90, which has such a
                 // row, answers false with 259.
                 zqArmFault("FROM \"JMJobStats\"", 1, 10, "disk I/O error (injected)");
                 return check(90)(f);
             },
             0, 259, "disk I/O error (injected)"},
        },
        db.get());
}

TEST_F(SnapAuxCopyDuplicatesTest, EntriesSharingAnIdLoseOnlyTheGroupsFirst)
{
    // New entries not yet numbered: all hold id 0; a volume entry comes
    // first, and must stay.
    SMVolSnapInfo set;
    // All three entries share id 0. Of the snap entries with type 28 for snap 17, only "first" is
    // removed. The volume entry ahead of it stays, and "second" stays too.
    set.setJobId(90);
    set.addVolume(archVolume(-1, 90, 7, 3));
    set.addMetaData(newMetaData(0, 28, SM_REF_VOLUME, 17, "volume"));
    set.addMetaData(newMetaData(0, 28, SM_REF_SNAP, 17, "first"));
    set.addMetaData(newMetaData(0, 28, SM_REF_SNAP, 17, "second"));
    EXPECT_TRUE(facade.checkAndRemoveSnapMetadataForAuxcopy(set, nullptr));
    EXPECT_EQ("volume second ", texts(set));
}

} // namespace
