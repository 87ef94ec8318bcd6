// Job-level bookkeeping of snapshot jobs: the index media agent of each job
// (through MM_SMSetSMSnapIndexMA's body, under the machine-wide lock when the
// facade has its lock flag) and clients of a job in the job miscellany table.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapIndexMAMsgs.h"
#include "sys/FXLocks.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class SnapJobRowsTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Clients 12 and 13 exist so a pair can name its media agent by id or, with id 0, by the
        // host names ma12 and ma13. A host name that matches neither client makes the whole
        // request fail.
        db->insert("APP_Client", {{"id", "12"}, {"name", "'ma12'"}});
        db->insert("APP_Client", {{"id", "13"}, {"name", "'ma13'"}});
        // DebugLevel 3 is set for each test through the fixture's settings member. The tests below
        // read the log lines this level lets through.
        settings.set("DebugLevel", "3");
    }

    // Builds one job/media-agent pair under kelVaneId 2, which is the only kelVane that indexMA
    // reads. A clientId of 0 leaves the host name to pick the client. A nonzero id is kept as
    // given, and the first test passes a host name it expects to go unread.
    static MM_SMSnapIndexMAPair pair(long long jobId, unsigned clientId, const char* hostName = nullptr,
                                     unsigned long long flags = 0)
    {
        MM_SMSnapIndexMAPair p;
        p.jobId = jobId;
        p.kelVaneId = 2;
        p.snapIndexMAClientId = clientId;
        p.hostName = hostName;
        p.flags = flags;
        return p;
    }

    // The request points into the vector's storage, so the vector must outlive req and must not
    // grow while req is used. Editing an element changes what the next call with the same req
    // sends, as the tests do. An empty vector is given a null pointer and count 0 explicitly,
    // since data() of an empty vector need not be null.
    static MM_SMSetSnapIndexMAReq request(std::vector<MM_SMSnapIndexMAPair>& pairs)
    {
        MM_SMSetSnapIndexMAReq req;
        req.pairCount = static_cast<int>(pairs.size());
        req.pairs = pairs.empty() ? nullptr : pairs.data();
        return req;
    }

    // Returns the client recorded for the job under kelVane 2, or 0 when no row exists, so
    // "nothing written" reads as 0.
    long long indexMA(long long jobId)
    {
        return db->queryInt("SELECT IFNULL((SELECT SnapIndexMAClientId FROM SMSnapIndexMA WHERE JobId = " +
                            std::to_string(jobId) + " AND KelVaneId = 2), 0)");
    }

    ScopedTestSettings settings;
};

TEST_F(SnapJobRowsTest, IndexMediaAgentsAreRecordedByIdOrHostName)
{
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    // The second pair has only a host name and has both the top and the lowest flag bits set. The
    // log shows these flags as the unsigned decimal 9223372036854775809 (2^63 + 1), not as a
    // negative number.
    std::vector<MM_SMSnapIndexMAPair> pairs {pair(7, 12, "not read"), pair(8, 0, "ma13", 0x8000000000000001ULL)};
    MM_SMSetSnapIndexMAReq req = request(pairs);
    EXPECT_EQ(0, facade.updateSnapIndexMA(req));
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ(12, indexMA(7));
    EXPECT_EQ(13, indexMA(8));
    // The host name is resolved to client 13 before the request document is built. The document
    // then carries id 13 and no host name.
    EXPECT_TRUE(log.contains("From ClientName[ma13] to ClientId[13] obtained."));
    EXPECT_TRUE(
        log.contains("<MM_SMSetSMSnapIndexMAReq><JobIndexMAPair jobId=\"7\" kelVaneId=\"2\" "
                     "snapIndexMAClientId=\"12\" flags=\"0\"  /><JobIndexMAPair jobId=\"8\" kelVaneId=\"2\" "
                     "snapIndexMAClientId=\"13\" flags=\"9223372036854775809\"  /></MM_SMSetSMSnapIndexMAReq>"));
    EXPECT_TRUE(log.contains("JobId[7] KelVaneId[2] SnapIndexMA[12] flags[0] pair added successfully."));

    // The same pairs again: already there. A new media agent replaces the
    // job's.
    EXPECT_EQ(0, facade.updateSnapIndexMA(req));
    // Sending the same pairs again reports each one as already there instead of adding a second
    // row.
    EXPECT_TRUE(log.contains("JobId[7] KelVaneId[2] SnapIndexMA[12] flags[0] pair already exist."));
    // req still points at pairs, so this edit makes the next call send job 7 with client 13. That
    // replaces the recorded 12.
    pairs[0].snapIndexMAClientId = 13;
    EXPECT_EQ(0, facade.updateSnapIndexMA(req));
    EXPECT_EQ(13, indexMA(7));

    // No pairs: the root element alone, nothing to add.
    std::vector<MM_SMSnapIndexMAPair> none;
    MM_SMSetSnapIndexMAReq empty = request(none);
    EXPECT_EQ(0, facade.updateSnapIndexMA(empty));
    // Even with no pairs the request document is built and logged, and the call returns 0.
    EXPECT_TRUE(log.contains("inXmlStr:[<MM_SMSetSMSnapIndexMAReq></MM_SMSetSMSnapIndexMAReq>]"));
}

TEST_F(SnapJobRowsTest, IndexMediaAgentFailures)
{
    RecordingLogSink log;
    // Calls to the procedure are recorded so the first case can show it never ran.
    zqSpyOnProcedure(*db, "MM_SMSetSMSnapIndexMA");
    {
        // A host name that names no client stops the request before the
        // procedure: the pair before it is not sent either.
        ZQMMDBSnapInfo facade;
        std::vector<MM_SMSnapIndexMAPair> pairs {pair(7, 12), pair(8, 0, "nobody")};
        MM_SMSetSnapIndexMAReq req = request(pairs);
        // The failure returns 1, and the facade code 60348 is the same one the procedure and
        // database failures below leave.
        EXPECT_EQ(1, facade.updateSnapIndexMA(req));
        EXPECT_EQ(60348, facade.getErrorCode());
        EXPECT_STREQ("Error in updating Snap Index MA. Unable to get ClientId for Host Name.", facade.m_errorString);
        EXPECT_TRUE(zqProcCalls(*db).empty());
        // Job 7's pair came first and was valid, yet it is absent: host names are resolved for the
        // whole request before anything is sent.
        EXPECT_EQ(0, indexMA(7));
        EXPECT_TRUE(log.contains("Unable to get ClientId for Host Name [nobody]."));
    }
    {
        // The procedure refuses a client that does not exist: nothing is
        // written, not even the good pair.
        ZQMMDBSnapInfo facade;
        std::vector<MM_SMSnapIndexMAPair> pairs {pair(7, 12), pair(8, 99)};
        MM_SMSetSnapIndexMAReq req = request(pairs);
        EXPECT_EQ(1, facade.updateSnapIndexMA(req));
        EXPECT_EQ(60348, facade.getErrorCode());
        // The procedure's own code 103 and message are appended to the facade's fixed text, while
        // getErrorCode still gives 60348.
        EXPECT_STREQ("Error in updating Snap Index MA: the procedure refused the request with error [103] client 99 "
                     "does not exist",
                     facade.m_errorString);
        // The procedure refuses the request as a whole, so valid job 7 is not recorded either.
        EXPECT_EQ(0, indexMA(7));
        EXPECT_TRUE(log.contains("Error in updating Snap Index MA ErrorCode[103]  ErrorMsg[client 99 does not exist]"));
    }
    {
        ZQMMDBSnapInfo facade;
        std::vector<MM_SMSnapIndexMAPair> pairs {pair(7, 12)};
        MM_SMSetSnapIndexMAReq req = request(pairs);
        // Arms an injected database failure with code 5 and the text "database is locked" on
        // executing the procedure.
        zqArmFault("EXEC MM_SMSetSMSnapIndexMA", 1, 5, "database is locked");
        EXPECT_EQ(1, facade.updateSnapIndexMA(req));
        EXPECT_EQ(60348, facade.getErrorCode());
        // Here the database's text follows the fixed prefix after a colon, with no procedure code.
        EXPECT_STREQ("Error in updating Snap Index MA: database is locked", facade.m_errorString);
        EXPECT_TRUE(log.contains("Failed to update Snap Index MA details for XmlStr - <MM_SMSetSMSnapIndexMAReq>"));
    }
}

TEST_F(SnapJobRowsTest, IndexMediaAgentUnderTheMachineWideLock)
{
    const char* base = std::getenv("ZQ_TEST_TMP");
    // The temporary root is ZQ_TEST_TMP when it is set and non-empty, otherwise the system
    // temporary directory.
    const fs::path root = (base != nullptr && base[0] != '\0') ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    std::string dir = (root / "indexma-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so dir holds the real unique path afterwards.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::vector<MM_SMSnapIndexMAPair> pairs {pair(7, 12)};
    MM_SMSetSnapIndexMAReq req = request(pairs);
    {
        setenv("ZQMMDB_LOCK_DIR", (fs::path(dir) / "locks").c_str(), 1);
        // The true argument makes the facade take the machine-wide named lock around the update.
        ZQMMDBSnapInfo locking(true);
        EXPECT_EQ(0, locking.updateSnapIndexMA(req));
        EXPECT_EQ(12, indexMA(7));
        // Released: the lock can be taken again at once.
        FXNamedMutex again(ZQ_RM_SNAP_INDEX_MA_LOCK);
        // A fresh mutex of the same name can be taken at once, which shows the facade released the
        // lock when the call returned.
        EXPECT_TRUE(again.TryLock());
        again.Unlock();
    }
    {
        // A lock directory open to others cannot hold the lock: 124 with
        // its text and why, nothing sent.
        const fs::path open = fs::path(dir) / "open";
        fs::create_directories(open);
        // create_directories applies the umask, so chmod is needed to make the directory open to
        // others.
        chmod(open.c_str(), 0777);
        setenv("ZQMMDB_LOCK_DIR", open.c_str(), 1);
        RecordingLogSink log;
        ZQMMDBSnapInfo locking(true);
        // Changing the client to 13 makes any write visible: job 7 staying at 12 proves nothing
        // was sent.
        pairs[0].snapIndexMAClientId = 13;
        // An earlier failure is left on the facade so the next check can prove that code 124 and
        // its text belong to this call.
        zqLeaveStaleFailure(locking);
        EXPECT_EQ(124, locking.updateSnapIndexMA(req));
        zqExpectOwnFailure(locking, 124, "Failed to create the lock object.: ");
        EXPECT_EQ(12, indexMA(7));
        EXPECT_TRUE(log.contains("Failed to create lock object"));
    }
    // Clearing the variable keeps later tests off this lock directory. remove_all with an error
    // code does not throw if cleanup fails.
    unsetenv("ZQMMDB_LOCK_DIR");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST_F(SnapJobRowsTest, ClientsOfAJobAreAddedOnce)
{
    ZQMMDBSnapInfo facade;
    const std::string count = "SELECT COUNT(*) FROM JMMisc WHERE kelvaneId = 2 AND jobId = 70 AND itemType = 32 "
                              "AND intData = 12";
    // Arguments are kelVane, job, client and transaction. Job -1 still returns 1 but writes no
    // row.
    EXPECT_EQ(1, facade.addClientToJMMiscTable(2, -1, 12, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM JMMisc"));
    EXPECT_EQ(1, facade.addClientToJMMiscTable(2, 70, 12, nullptr));
    // A second identical call returns 1 again and leaves one row, with itemType 32, selfRefId 0
    // and attribute 0.
    EXPECT_EQ(1, facade.addClientToJMMiscTable(2, 70, 12, nullptr));
    EXPECT_EQ(1, db->queryInt(count));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM JMMisc WHERE selfRefId = 0 AND attribute = 0"));

    // In the caller's transaction: not ended here.
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(1, facade.addClientToJMMiscTable(2, 70, 13, &tran));
    EXPECT_TRUE(tran.isStarted());
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM JMMisc"));

    RecordingLogSink log;
    ZQMMDBSnapInfo failing;
    zqArmFault("INSERT INTO \"JMMisc\"", 1, 19, "constraint failed");
    // A failed insert returns 0 and logs the table and the database error.
    EXPECT_EQ(0, failing.addClientToJMMiscTable(2, 71, 12, nullptr));
    EXPECT_TRUE(log.contains("Failed to insert a database row in table [JMMisc]. Error ["));
    zqArmFault("SELECT COUNT(*) FROM \"JMMisc\"", 1, 5, "database is locked");
    // A failure of the existence count also returns 0, and no row for job 71 is written.
    EXPECT_EQ(0, failing.addClientToJMMiscTable(2, 71, 12, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM JMMisc WHERE jobId = 71"));
    // A failure leaves its code and the database's text, marked busy here.
    EXPECT_EQ(259, failing.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(failing.m_errorString, "database is locked")) << failing.m_errorString;
    EXPECT_EQ(5, failing.getDBError());
}

} // namespace
