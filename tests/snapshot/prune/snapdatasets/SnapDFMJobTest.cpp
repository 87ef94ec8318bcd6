// Jobs of an external data-management product written by auxiliary copy
// jobs: the request of a record, its row added and then updated by the
// procedure's body, and the failures that end the list and undo it.
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMAuxCopyUpdateDFM.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SMDFMJobInfo dfmJob(int auxJobId, const std::string& extJob, int status = 1)
{
    SMDFMJobInfo job;
    job.setAuxCopyJobId(auxJobId);
    job.setKelVaneId(2);
    job.setArchGroupCopyId(5);
    job.setControlHostId(7);
    job.setDataSetId(11);
    job.setDataSetSID("ds-11");
    job.setExtBackupVersion(3);
    job.setExtBackupVersionSID("bv-3");
    job.setExtBackupInstanceId(4);
    job.setExtBackupInstanceSID("bi-4");
    job.setExtJobId(6);
    job.setExtJobSID(extJob);
    job.setStatus(status);
    job.setBytesTransfered(5000000000LL);
    job.setFlags(8);
    return job;
}

class SnapDFMJobTest : public ZqDbTest {
protected:
    std::string stored()
    {
        ZqAllowFullScans all;
        return db->queryText("SELECT group_concat(x, ',') FROM (SELECT AuxCopyJobId || ':' || ExtJobSID || ':' || "
                             "Status || ':' || BytesTransfered || ':' || FailureReason AS x FROM SMDFMJob "
                             "ORDER BY DFMJobId)");
    }
};

// The request each record sends, as the procedure receives it: the fields
// in order, the texts XML-escaped, the bytes in full.
TEST_F(SnapDFMJobTest, TheRequestHasTheFieldsInOrderWithTheTextsEscapedAndBytesInFull)
{
    db->exec("CREATE TABLE t_dfm_requests (request TEXT)");
    db->installRoutine("MM_SMAuxCopyUpdateDFM",
                       "INSERT INTO t_dfm_requests VALUES (?1);\n" + db->routineBody("MM_SMAuxCopyUpdateDFM"));
    SMDFMJobInfo job = dfmJob(90, "j<1>");
    job.setFailureReason("a<b & \"c\"");
    ZQMMDBSnapInfo facade;
    ASSERT_EQ(0, facade.updateDFMJobInfo({job}, nullptr)) << facade.m_errorString;
    EXPECT_EQ("<MM_SMAuxCopyUpdateDFM><AuxCopyJobId>90</AuxCopyJobId><KelVaneId>2</KelVaneId>"
              "<ArchGroupCopyId>5</ArchGroupCopyId><ControlHostId>7</ControlHostId><DataSetId>11</DataSetId>"
              "<DataSetSID>ds-11</DataSetSID><ExtBackupVersion>3</ExtBackupVersion>"
              "<ExtBackupVersionSID>bv-3</ExtBackupVersionSID><ExtBackupInstanceId>4</ExtBackupInstanceId>"
              "<ExtBackupInstanceSID>bi-4</ExtBackupInstanceSID><ExtJobId>6</ExtJobId>"
              "<ExtJobSID>j&lt;1&gt;</ExtJobSID><Status>1</Status>"
              "<FailureReason>a&lt;b &amp; &quot;c&quot;</FailureReason>"
              "<BytesTransfered>5000000000</BytesTransfered><Flags>8</Flags></MM_SMAuxCopyUpdateDFM>",
              db->queryText("SELECT request FROM t_dfm_requests"));
    EXPECT_EQ("90:j<1>:1:5000000000:a<b & \"c\"", stored());
}

TEST_F(SnapDFMJobTest, RecordsAreAddedThenUpdatedUnderTheLock)
{
    ZQMMDBSnapInfo facade(nullptr, true);
    SMDFMJobInfo odd = dfmJob(90, "j2");
    odd.setFailureReason("disk <full> & more");
    ASSERT_EQ(0, facade.updateDFMJobInfo({dfmJob(90, "j1"), odd}, nullptr)) << facade.m_errorString;
    EXPECT_EQ("90:j1:1:5000000000:,90:j2:1:5000000000:disk <full> & more", stored());

    // The same external job again: its row updated; another job's added.
    SMDFMJobInfo done = dfmJob(90, "j1", 4);
    done.setBytesTransfered(7);
    ASSERT_EQ(0, facade.updateDFMJobInfo({done, dfmJob(91, "j1")}, nullptr)) << facade.m_errorString;
    EXPECT_EQ("90:j1:4:7:,90:j2:1:5000000000:disk <full> & more,91:j1:1:5000000000:", stored());
    EXPECT_EQ(0, facade.getErrorCode());
}

// A code an earlier call left in the facade never fails a list that was
// written and committed: the call starts from a clean error state.
TEST_F(SnapDFMJobTest, AnEarlierCallsCodeDoesNotFailAWriteThatCommitted)
{
    ZQMMDBSnapInfo facade;
    facade.setErrorCode(259);
    facade.setErrorString("left by an earlier call");
    ASSERT_EQ(0, facade.updateDFMJobInfo({dfmJob(90, "j1")}, nullptr)) << facade.m_errorString;
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ("90:j1:1:5000000000:", stored());
}

// An empty list of any of the dataset and job writes is refused with 103
// and a text naming the list, whatever an earlier call left in the facade.
TEST_F(SnapDFMJobTest, EmptyListsAreRefusedWithTheirOwnText)
{
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"no external data-management job", [](ZQMMDBSnapInfo& f) { return f.updateDFMJobInfo({}, nullptr); }, -1,
             103, "the list of external data-management jobs is empty"},
            {"no dataset member",
             [](ZQMMDBSnapInfo& f) {
                 std::vector<SMDataSetMemberInfo> none;
                 std::string errorText;
                 return f.addDataSetMembers(none, errorText, nullptr);
             },
             -1, 103, "the list of dataset members is empty"},
            {"no snap-to-member map",
             [](ZQMMDBSnapInfo& f) {
                 std::vector<SMSnapDataSetMemberMapInfo> none;
                 return f.mapSnapDataSetMembers(none, nullptr);
             },
             -1, 103, "the list of snap-to-dataset member maps is empty"},
        },
        db.get());
}

TEST_F(SnapDFMJobTest, AFailingRecordEndsTheListAndItsOwnTransactionIsUndone)
{
    // The second call fails: the first record is rolled back with it.
    ZQMMDBSnapInfo facade;
    zqArmFault("EXEC MM_SMAuxCopyUpdateDFM", 2, 5, "database is locked (injected)");
    EXPECT_EQ(-1, facade.updateDFMJobInfo({dfmJob(90, "j1"), dfmJob(90, "j2"), dfmJob(90, "j3")}, nullptr));
    EXPECT_EQ(289, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("injected")) << facade.m_errorString;
    EXPECT_EQ("", stored());

    // In the caller's transaction the list is a unit of its own: undone
    // whole, the caller's transaction alive and its commit keeping its own
    // work only.
    ZQMMDBSnapInfo other;
    DBtran tran(true);
    ASSERT_EQ(1, ZQMMDBSnapInfo().addClientToJMMiscTable(2, 70, 9, &tran));
    zqArmFault("EXEC MM_SMAuxCopyUpdateDFM", 2, 5, "database is locked (injected)");
    EXPECT_EQ(-1, other.updateDFMJobInfo({dfmJob(90, "j1"), dfmJob(90, "j2")}, &tran));
    ASSERT_EQ(0, tran.commitTran());
    EXPECT_EQ("", stored());
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM JMMisc WHERE jobId = 70"));
}

TEST_F(SnapDFMJobTest, CommitFailureIsReportedAndNothingStays)
{
    ZQMMDBSnapInfo facade;
    zqArmFault("COMMIT", 1, 13, "disk full (injected)");
    EXPECT_EQ(-1, facade.updateDFMJobInfo({dfmJob(90, "j1")}, nullptr));
    EXPECT_EQ(254, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("disk full")) << facade.m_errorString;
    EXPECT_EQ("", stored());
}

TEST_F(SnapDFMJobTest, AnswersThatWriteNothingFailTheRecord)
{
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMAuxCopyUpdateDFM_t*>(nullptr)), "MM_SMAuxCopyUpdateDFM");
    // No row at all.
    ZQMMDBSnapInfo none;
    EXPECT_EQ(-1, none.updateDFMJobInfo({dfmJob(90, "j1")}, nullptr));
    EXPECT_EQ(289, none.getErrorCode());
    EXPECT_STRNE("", none.m_errorString);

    // Neither inserted nor updated: the record fails.
    rows.add({{"o_RowInserted", "0"}, {"o_RowUpdated", "0"}});
    ZQMMDBSnapInfo facade;
    EXPECT_EQ(-1, facade.updateDFMJobInfo({dfmJob(90, "j1"), dfmJob(90, "j2")}, nullptr));
    EXPECT_EQ(289, facade.getErrorCode());
    EXPECT_NE(std::string::npos,
              std::string(facade.m_errorString).find("DFM job info is not updated for Aux Copy Job."));
}

TEST_F(SnapDFMJobTest, ARequestThatIsNotItsDocumentIsRefusedByTheBody)
{
    MM_SMAuxCopyUpdateDFM statement(nullptr);
    statement.setValues("<MM_SMAuxCopyUpdateDFM><AuxCopyJobId>x</AuxCopyJobId></MM_SMAuxCopyUpdateDFM>", 0, "");
    int counter = 0;
    EXPECT_NE(0, getNextRow(&statement, &counter));
    EXPECT_EQ("", stored());
}

} // namespace
