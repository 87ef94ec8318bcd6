// Clean-up of failed auxiliary-copy attempts: the request built from a set,
// the procedure's body over real tables (what goes, into its history, and
// what stays), and the operation's outcomes; and the copy-region table.
#include "SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMAuxCopyCleanup.h"
#include "Db/Tbl/ArchFileCopyRegion.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace {

// Builds a volume of job 80, the job the history row below reports, carrying the three keys the
// clean-up matches on: archive file, KelVaneId and copy.
SMVolumeInfo archVolume(int id, int archFileId, int kelVaneId, int copyId)
{
    SMVolumeInfo v = newVolume(id, 80);
    v.setArchFileId(archFileId);
    v.setKelVaneId(kelVaneId);
    v.setCopyId(copyId);
    return v;
}

// The request lists one ArchFileCopy per volume whose archive file id is above zero, in the order
// the volumes were added. Ids 0 and -3 give an empty list. Of 7, 0 and 9, only 7 and 9 appear,
// each with its own KelVaneId and CopyId.
TEST(SnapAuxCopyRequest, OneElementPerVolumeWithAnArchiveFileInVolumeOrder)
{
    ZQMMDBSnapInfo facade;
    struct Case {
        const char* what;
        std::vector<SMVolumeInfo> volumes;
        std::string xml;
    } cases[] = {
        {"no archive files",
         {archVolume(1, 0, 2, 5), archVolume(2, -3, 2, 5)},
         "<MM_SMAuxCopyCleanup><ArchFileList></ArchFileList></MM_SMAuxCopyCleanup>"},
        {"no volumes", {}, "<MM_SMAuxCopyCleanup><ArchFileList></ArchFileList></MM_SMAuxCopyCleanup>"},
        {"7 and 9",
         {archVolume(1, 7, 2, 5), archVolume(2, 0, 2, 5), archVolume(3, 9, 4, 6)},
         "<MM_SMAuxCopyCleanup><ArchFileList>"
         "<ArchFileCopy ArchFileId = \"7\" KelVaneId = \"2\" CopyId = \"5\"/>"
         "<ArchFileCopy ArchFileId = \"9\" KelVaneId = \"4\" CopyId = \"6\"/>"
         "</ArchFileList></MM_SMAuxCopyCleanup>"},
    };
    for (const Case& c : cases) {
        SMVolSnapInfo set;
        for (const SMVolumeInfo& v : c.volumes)
            set.addVolume(v);
        // Starting from a non-empty string shows that the builder replaces the output rather than
        // appending to it.
        std::string text = "left over";
        // The builder returns 0 even when it writes no element, so an empty list is not an error.
        EXPECT_EQ(0, facade.buildAuxCopyCleanupXmlString(set, text)) << c.what;
        EXPECT_EQ(c.xml, text) << c.what;
    }
}

class SnapAuxCopyTest : public ZqDbTest {
protected:
    // Attempt 1 of job 80 left volumes A1, A2 (archive file 7, deployment 2,
    // copy 5) on snap S1, and A3 (archive file 7, copy 5) on snap S2 that
    // volume K (archive file 8) shares; volume O is archive file 7 on copy 6.
    // Metadata: of A1, of S1, of S2, of O.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolSnapInfo set;
        set.setJobId(80);
        // Maps and metadata refer to volumes and snaps by these negative ids. Once the set is
        // stored, its records carry the ids the database gave, and the end of SetUp collects
        // those.
        set.addVolume(archVolume(-1, 7, 2, 5));
        set.addVolume(archVolume(-2, 7, 2, 5));
        set.addVolume(archVolume(-3, 7, 2, 5));
        // K shares snap S2 with A3 through its map, so S2 must survive the clean-up while A3 goes.
        set.addVolume(archVolume(-4, 8, 2, 5));
        // O differs from A1, A2 and A3 only in its copy, which shows that all three keys must
        // match for a volume to be removed.
        set.addVolume(archVolume(-5, 7, 2, 6));
        set.addSnap(newSnap(-11));
        set.addSnap(newSnap(-12));
        set.addSnap(newSnap(-13));
        // The third argument says what kind of record the metadata hangs on and the fourth says
        // which record. Metadata -21 is also named by A1's map below.
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A1"));
        set.addMetaData(newMetaData(-22, 6, SM_REF_SNAP, -11, "of S1"));
        set.addMetaData(newMetaData(-23, 6, SM_REF_SNAP, -12, "of S2"));
        set.addMetaData(newMetaData(-24, 6, SM_REF_VOLUME, -5, "of O"));
        // The third value of a map is its metadata; only A1's map and O's map carry one.
        set.addVolSnapMap(newMap(-1, -11, -21));
        set.addVolSnapMap(newMap(-2, -11));
        set.addVolSnapMap(newMap(-3, -12));
        set.addVolSnapMap(newMap(-4, -12));
        set.addVolSnapMap(newMap(-5, -13, -24));
        // With no transaction passed, the stored rows are in place before every test body runs.
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
        for (const SMVolumeInfo& v : set.volumes())
            volumes.push_back(v.getSMVolumeId());
        for (const SMSnapInfo& s : set.snaps())
            snaps.push_back(s.getSMSnapId());
    }

    // The set a new attempt writes: its volumes name archive file 7 on copy 5.
    SMVolSnapInfo newAttempt()
    {
        // Job 81 differs from the stored job 80, yet its first volume names archive file 7 with
        // KelVaneId 2 and copy 5. Its request therefore lists exactly the copy that A1, A2 and A3
        // sit on. The second volume, with archive file 0, adds nothing.
        SMVolSnapInfo set;
        set.setJobId(81);
        set.addVolume(archVolume(-1, 7, 2, 5));
        set.addVolume(archVolume(-2, 0, 2, 5));
        return set;
    }

    // Table and key are spliced into the SQL text, so only the fixed names used in these tests are
    // passed.
    long long count(const std::string& table, const std::string& key, int id)
    {
        return db->queryInt("SELECT COUNT(*) FROM " + table + " WHERE " + key + " = " + std::to_string(id));
    }

    ZQMMDBSnapInfo facade;
    // Filled in add order: volumes[0..4] are A1, A2, A3, K and O; snaps[0..2] are S1, S2 and S3.
    std::vector<int> volumes, snaps;
};

TEST_F(SnapAuxCopyTest, EntriesOfTheListedArchiveFileCopiesGoIntoTheirHistory)
{
    SMVolSnapInfo set = newAttempt();
    // The clean-up matches on archive file copy, not on job: job 80's rows go although the request
    // comes from job 81.
    ASSERT_EQ(0, facade.cleanupFailedAuxCopyAttempts(set, nullptr));

    // Kept alive for the rest of the test, so it also covers the unfiltered counts and the
    // contents() snapshots below.
    ZqAllowFullScans all;
    // i runs over A1, A2 and A3. Each one leaves SMVolume, gains one history row and loses its
    // map.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0, count("SMVolume", "SMVolumeId", volumes[i])) << i;
        EXPECT_EQ(1, count("SMVolumeDeleted", "SMVolumeId", volumes[i])) << i;
        EXPECT_EQ(0, count("SMVolSnapMap", "SMVolumeId", volumes[i])) << i;
    }
    // Three maps went into history: A1 to S1, A2 to S1 and A3 to S2.
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMVolSnapMapDeleted"));
    // S1 is no longer named by a map: it goes with its metadata. S2 stays for K.
    EXPECT_EQ(0, count("SMSnap", "SMSnapId", snaps[0]));
    EXPECT_EQ(1, count("SMSnapDeleted", "SMSnapId", snaps[0]));
    EXPECT_EQ(1, count("SMSnap", "SMSnapId", snaps[1]));
    EXPECT_NE("", db->queryText("SELECT MetaData FROM SMMetaData WHERE RefType = 2 AND MetaData LIKE '%of S2%'"));
    // A1's metadata, which both its volume and its map name, moves to history along with S1's;
    // S2's metadata stays with S2.
    EXPECT_EQ(2,
              db->queryInt("SELECT COUNT(*) FROM SMMetaDataDeleted WHERE MetaData LIKE '%of A1%' OR MetaData "
                           "LIKE '%of S1%'"));
    // The history row is the row as it was, after the time of the delete.
    EXPECT_EQ("7|2|5|80",
              db->queryText("SELECT ArchFileId || '|' || KelVaneId || '|' || CopyId || '|' || JobId "
                            "FROM SMVolumeDeleted WHERE SMVolumeId = " +
                            std::to_string(volumes[0])));
    EXPECT_NE("", db->queryText("SELECT HistoryTime FROM SMVolumeDeleted LIMIT 1"));
    // Other archive files and copies stay whole.
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolume"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolSnapMap"));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMMetaData WHERE RefType = 1 AND MetaData LIKE '%of O%'"));

    // A second clean-up finds nothing left to remove.
    const std::string before = db->contents();
    // The second run still returns 0, and the byte-for-byte equal contents show it deleted and
    // recorded nothing more.
    EXPECT_EQ(0, facade.cleanupFailedAuxCopyAttempts(set, nullptr));
    EXPECT_EQ(before, db->contents());
}

TEST_F(SnapAuxCopyTest, RunsOnTheCallersTransaction)
{
    std::string before;
    {
        ZqAllowFullScans all;
        // The snapshot is taken before any transaction starts, in its own scope so the full-scan
        // allowance ends with it.
        before = db->contents();
    }
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    SMVolSnapInfo set = newAttempt();
    // The facade writes on tran instead of its own transaction, so the rollback below must undo
    // every deletion and every history row.
    ASSERT_EQ(0, facade.cleanupFailedAuxCopyAttempts(set, &tran));
    // The rollback's result is not checked; only the contents comparison after it decides the
    // test.
    tran.rollbackTran();
    {
        ZqAllowFullScans all;
        EXPECT_EQ(before, db->contents());
    }
    DBtran second(false);
    ASSERT_EQ(0, second.startTran());
    // The same request committed on a second transaction does remove A1, which shows the
    // rolled-back run did real work rather than nothing.
    ASSERT_EQ(0, facade.cleanupFailedAuxCopyAttempts(set, &second));
    ASSERT_EQ(0, second.commitTran(false));
    EXPECT_EQ(0, count("SMVolume", "SMVolumeId", volumes[0]));
}

TEST_F(SnapAuxCopyTest, TheBodyRefusesWhatIsNotItsDocument)
{
    const char* requests[] = {
        "<MM_SMAuxCopyCleanup><ArchFileList><ArchFileCopy ArchFileId = \"7 OR 1=1\" KelVaneId = \"2\" "
        "CopyId = \"5\"/></ArchFileList></MM_SMAuxCopyCleanup>",
        "<MM_SMAuxCopyCleanup><ArchFileList><ArchFileCopy ArchFileId = \"7\"/></ArchFileList></MM_SMAuxCopyCleanup>",
        "<MM_SMAuxCopyCleanup><Other/></MM_SMAuxCopyCleanup>",
        "<MM_SMGetVolSnaps/>",
        "<MM_SMAuxCopyCleanup>",
        "<!DOCTYPE MM_SMAuxCopyCleanup [<!ENTITY x \"7\">]><MM_SMAuxCopyCleanup><ArchFileList><ArchFileCopy "
        "ArchFileId = \"&x;\" KelVaneId = \"2\" CopyId = \"5\"/></ArchFileList></MM_SMAuxCopyCleanup>",
    };
    // Each request goes straight to the procedure, bypassing the facade. The cases are an id
    // followed by extra SQL words, a copy missing two keys, a wrong child, a wrong root, an
    // unclosed element, and a DTD entity standing for 7.
    for (const char* request : requests) {
        MM_SMAuxCopyCleanup st(nullptr);
        st.setValues(request, 0, "");
        // The refusal comes back as an answer row, not as a failed statement. getOneRow therefore
        // still returns 0, and the row carries code 103 and a non-empty message.
        ASSERT_EQ(0, getOneRow(&st)) << request;
        EXPECT_EQ(103, st.getDataPtr()->o_errCode) << request;
        EXPECT_NE('\0', st.getDataPtr()->o_errMsg[0]) << request;
    }
    // All five job 80 volumes remain, so even the entity whose text expands to a valid id deleted
    // nothing.
    EXPECT_EQ(5, db->queryInt("SELECT COUNT(*) FROM SMVolume WHERE JobId = 80"));
}

TEST_F(SnapAuxCopyTest, ProcedureErrorsAndMissingRowsAreTheResult)
{
    RecordingLogSink log;
    SMVolSnapInfo set = newAttempt();
    {
        // While rows lives, the procedure answers only with the rows added to it. With none added
        // yet, the call gets no answer row.
        ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMAuxCopyCleanup_t*>(nullptr)), "MM_SMAuxCopyCleanup");
        // With no row, the facade returns -1, logs Err[100] and sets its own code 259, with the
        // procedure name in the text.
        EXPECT_EQ(-1, facade.cleanupFailedAuxCopyAttempts(set, nullptr));
        EXPECT_TRUE(log.contains("Failed to cleanup snap entries from previous AuxCopy attempts. Err[100]"));
        EXPECT_EQ(259, facade.getErrorCode());
        EXPECT_STREQ("A database read or write failed, or found no row.: MM_SMAuxCopyCleanup gave no answer row",
                     facade.m_errorString);
        // A row with a non-zero o_errCode becomes the return value, and its code and message
        // become the facade's error.
        rows.add({{"o_errCode", "5"}, {"o_errMsg", ZqProcRows::lit("copy is busy")}});
        EXPECT_EQ(5, facade.cleanupFailedAuxCopyAttempts(set, nullptr));
        EXPECT_TRUE(log.contains("Failed to cleanup snap entries from previous AuxCopy attempts with error [5:copy is "
                                 "busy]"));
        EXPECT_EQ(5, facade.getErrorCode());
        EXPECT_STREQ("copy is busy", facade.m_errorString);
    }
    // The installed body always answers 0, so the only failure left is the armed database fault.
    db->installRoutine("MM_SMAuxCopyCleanup", "SELECT 0 AS o_errCode, '' AS o_errMsg");
    // Arms the EXEC of the procedure to fail with database code 5 and the text "database is
    // locked".
    zqArmFault("EXEC MM_SMAuxCopyCleanup", 1, 5, "database is locked");
    EXPECT_EQ(-1, facade.cleanupFailedAuxCopyAttempts(set, nullptr));
    EXPECT_TRUE(log.contains("Err[5]"));
    // The failure is the facade's too: 259 with the database's text, the
    // database busy.
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "database is locked"));
    // getDBError keeps the database's own code 5, while getErrorCode reports 259.
    EXPECT_EQ(5, facade.getDBError());
}

TEST_F(SnapAuxCopyTest, CopyRegionRowsAreCountedByTheirKeyAndInsertedWhole)
{
    ArchFileCopyRegion st(nullptr);
    ArchFileCopyRegion_t& row = *st.getDataPtr();
    row.ArchFileId = 7;
    row.KelVaneId = 2;
    row.ArchCopyId = 5;
    row.RegionId = 3;
    row.DBContentId = 12;
    ASSERT_EQ(0, st.setWhere("KelVaneId = %d AND ArchCopyId = %d AND ArchFileId = %d", 2, 5, 7));
    int error = 0;
    EXPECT_EQ(0, st.getRowsInTable(error, true));
    // rowInsert writes every field, as the concatenated read-back of all five columns shows.
    EXPECT_EQ(0, st.rowInsert(true));
    EXPECT_EQ(1, st.getRowsInTable(error, true));
    EXPECT_EQ(0, error);
    EXPECT_EQ("7|2|5|3|12",
              db->queryText("SELECT ArchFileId || '|' || KelVaneId || '|' || ArchCopyId || '|' || "
                            "RegionId || '|' || DBContentId FROM ArchFileCopyRegion"));
    // One row per archive file, deployment and copy.
    ArchFileCopyRegion again(nullptr);
    again.getDataPtr()->ArchFileId = 7;
    again.getDataPtr()->KelVaneId = 2;
    again.getDataPtr()->ArchCopyId = 5;
    // The second insert leaves RegionId and DBContentId unset and still fails, so the three keys
    // alone collide with the first row.
    EXPECT_NE(0, again.rowInsert(true));
}

} // namespace
