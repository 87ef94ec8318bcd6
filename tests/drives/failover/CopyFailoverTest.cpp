// Data paths of copies and failover (ZQMMDBCopyFailover) over real tables and
// the database's own procedure bodies: the size choice of a new candidate, the
// flag bit changes, failover, the media agent check with its problem-type and
// message-id table, the preferred drive pool of a job, removals and lists.
// Procedure rows of the tests' own stand in for problem types, error codes
// and missing rows the database's bodies do not give.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMDataPath.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "event/EvAppType.h"
#include "event/EvMessageContainer.h"
#include "facades/ZQMMDBCopyFailover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives each test a new facade and helpers that write and read MMDataPath rows with plain SQL,
// bypassing the facade, so results are checked against the table itself.
class CopyFailoverTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // The facade is created after the base setup, once the database exists.
        facade = std::make_unique<ZQMMDBCopyFailover>();
    }

    // A data path; returns its id.
    int addPath(int copyId, int poolId, int hostClientId, int flag, int spareGroupId, int chunk = 0, int block = 0)
    {
        // reserved1, hwCompression and hwEncryption are always written as 0; chunk and block
        // default to 0 unless given.
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag, spareGroupId, reserved1, "
                 "hwCompression, chunkSizeMB, blockSizeKB, hwEncryption) VALUES (" +
                 n(copyId) + ", " + n(poolId) + ", " + n(hostClientId) + ", " + n(flag) + ", " + n(spareGroupId) +
                 ", 0, 0, " + n(chunk) + ", " + n(block) + ", 0)");
        // The new id is read back as the largest dataPathId, which holds only while ids grow with
        // each insert; the value is narrowed to int.
        return static_cast<int>(db->queryInt("SELECT MAX(dataPathId) FROM MMDataPath"));
    }
    long long column(int dataPathId, const char* name)
    {
        // The column name is pasted into the SQL unquoted, so only literal column names are passed
        // in.
        return db->queryInt(std::string("SELECT ") + name + " FROM MMDataPath WHERE dataPathId = " + n(dataPathId));
    }
    long long count(const std::string& where = "1")
    {
        // The default condition "1" counts every row.
        return db->queryInt("SELECT COUNT(*) FROM MMDataPath WHERE " + where);
    }

    // Tests look in this log for the "Error code was: N" lines the facade writes.
    RecordingLogSink log;
    std::unique_ptr<ZQMMDBCopyFailover> facade;
};

// ---------------------------------------------------------------- size choice

TEST_F(CopyFailoverTest, ANewCandidateTakesItsSizesFromTheLibraryPathTheCloudOrTheDefaults)
{
    // Existing path of copy 5, spare group 9, on pool 70. The first case adds a candidate of the
    // same copy and spare group on pool 71 and expects 512 and 256 from this row.
    addPath(5, 70, 20, 4, 9, 512, 256); // the library's data path of copy 5, spare group 9
    // Drive pool 72 lies in library 2, which has a cloud mount path.
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (20, 'mp20', 2)");
    db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId) VALUES (72, 'cloud', 20)");
    db->exec("INSERT INTO MMMountPath (MountPathId, MountPathName, LibraryId, MountPathTypeId) "
             "VALUES (1, '/cloud', 2, 7)");
    // Library 3's only mount path has type 0, and copy 7 has no data path, so pool 73 falls to the
    // 0, 0 defaults.
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (30, 'mp30', 3)");
    db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId) VALUES (73, 'tape', 30)");
    db->exec("INSERT INTO MMMountPath (MountPathId, MountPathName, LibraryId, MountPathTypeId) "
             "VALUES (2, '/disk', 3, 0)");

    struct Case {
        const char* name;
        int copyId;
        int poolId;
        int chunk;
        int block;
    } cases[] = {
        {"library data path of the spare group and copy", 5, 71, 512, 256},
        {"cloud drive pool", 6, 72, 0, 1024},
        {"any other drive pool", 7, 73, 0, 0},
    };
    // Copies 6 and 7 have no data path, so only the drive pool decides their sizes. Copy 5 finds
    // the path added above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int id = 0;
        // The arguments are copy, pool, host 21, flag 5, spare group 9, compression true, the id
        // out, encryption 3 and no transaction. The checks below read each of them back from the
        // stored row.
        ASSERT_EQ(0, facade->addCFCandidate(c.copyId, c.poolId, 21, 5, 9, true, id, 3, nullptr));
        ASSERT_GT(id, 0);
        EXPECT_EQ(c.chunk, column(id, "chunkSizeMB"));
        EXPECT_EQ(c.block, column(id, "blockSizeKB"));
        EXPECT_EQ(1, column(id, "hwCompression"));
        EXPECT_EQ(3, column(id, "hwEncryption"));
        EXPECT_EQ(5, column(id, "dataPathFlag"));
        EXPECT_EQ(21, column(id, "hostClientId"));
    }
}

// The forms without the encryption argument store 0 there. With compression false, hwCompression
// stays 0.
TEST_F(CopyFailoverTest, TheShorterAddFormsStoreNoHardwareEncryption)
{
    int id = 0;
    ASSERT_EQ(0, facade->addCFCandidate(5, 71, 20, 4, 9, false, id, nullptr));
    EXPECT_EQ(0, column(id, "hwEncryption"));
    EXPECT_EQ(0, column(id, "hwCompression"));
    // This form gives no id back, so its row is found by drive pool 72.
    ASSERT_EQ(0, facade->addCFCandidate(5, 72, 20, 4, 9, false, nullptr));
    EXPECT_EQ(2, count());
    EXPECT_EQ(0, db->queryInt("SELECT hwEncryption FROM MMDataPath WHERE drivePoolId = 72"));

    // Arms a failure for the candidate's INSERT on MMDataPath.
    zqArmFault("INSERT INTO \"MMDataPath\"", 1, 5, "database is locked");
    int untouched = 42;
    EXPECT_EQ(-1, facade->addCFCandidate(5, 73, 20, 4, 9, false, untouched, nullptr));
    // On failure the id out-argument keeps its old value, 42.
    EXPECT_EQ(42, untouched);
    // 259 is the code the facade records for this injected database failure.
    EXPECT_EQ(259, facade->m_errorCode);
}

// ---------------------------------------------------------------- flags

TEST_F(CopyFailoverTest, FlagChangesTouchOnlyTheirBit)
{
    // The first four act on the candidate's key (copy, pool, host, spare group); the Dp ones act
    // on a data path id. The cases show the bits: 4 enabled, 2 active, 1 preferred, and a bit such
    // as 8 left as it was.
    enum Op { Enable, Disable, Preferred, Active, DpEnable, DpDisable, DpPreferred };
    struct Case {
        const char* name;
        Op op;
        int before;
        int after;
    } cases[] = {
        {"disable by id: 7 -> 3", DpDisable, 7, 3},
        {"enable by id: 3 -> 7", DpEnable, 3, 7},
        {"disable keeps other users' bits", DpDisable, 8 | 7, 8 | 3},
        {"enable", Enable, 8, 12},
        {"enable twice", Enable, 4, 4},
        {"disable", Disable, 5, 1},
        {"preferred", Preferred, 6, 7},
        {"active", Active, 5, 7},
        {"preferred by id", DpPreferred, 16, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is emptied for each case. The row on pool 72 with flag 5 must still read 5
        // afterwards, which shows the change reached only the matched row.
        db->exec("DELETE FROM MMDataPath");
        const int other = addPath(5, 72, 20, 5, 9);
        const int id = addPath(5, 71, 20, c.before, 9);
        // rc starts at -2, so an op the switch did not reach fails the check below.
        int rc = -2;
        switch (c.op) {
        case Enable: rc = facade->enableCFCandidate(5, 71, 20, 9, nullptr); break;
        case Disable: rc = facade->disableCFCandidate(5, 71, 20, 9, nullptr); break;
        case Preferred: rc = facade->changePreferredCFCandidate(5, 71, 20, 9, nullptr); break;
        case Active: rc = facade->setActiveCandidate(5, 71, 20, 9, nullptr); break;
        case DpEnable: rc = facade->setDPEnabled(id, true, nullptr); break;
        case DpDisable: rc = facade->setDPEnabled(id, false, nullptr); break;
        case DpPreferred: rc = facade->changePreferredCFCandidate(id, nullptr); break;
        }
        EXPECT_EQ(0, rc);
        EXPECT_EQ(c.after, column(id, "dataPathFlag"));
        EXPECT_EQ(5, column(other, "dataPathFlag"));
    }

    // Pool 99 matches no candidate, so the call fails with the same 259 as a database failure. An
    // unknown id fails too.
    EXPECT_EQ(-1, facade->enableCFCandidate(5, 99, 20, 9, nullptr)); // no such candidate
    EXPECT_EQ(259, facade->m_errorCode);
    EXPECT_EQ(-1, facade->setDPEnabled(9999, true, nullptr));
}

TEST_F(CopyFailoverTest, FailoverMakesTheNextEnabledCandidateActive)
{
    // Copy 5's paths on pools 71 to 73 and a path of copy 6, each with its own host.
    const int a = addPath(5, 71, 20, 1 | 2 | 4, 9); // preferred, active, enabled
    const int b = addPath(5, 72, 21, 4, 9);         // enabled
    const int c = addPath(5, 73, 22, 0, 9);         // disabled
    const int d = addPath(6, 74, 23, 2 | 4, 9);     // another copy

    int host = 0;
    int pool = 0;
    // Failing over from pool 71 clears a's active bit and sets it on b, the enabled one. c,
    // disabled, is skipped, and d, another copy, is left active. Host and pool come back from b:
    // 21 and 72.
    ASSERT_EQ(0, facade->performCopyFailover(5, 71, host, pool, nullptr));
    EXPECT_EQ(21, host);
    EXPECT_EQ(72, pool);
    EXPECT_EQ(1 | 4, column(a, "dataPathFlag"));
    EXPECT_EQ(2 | 4, column(b, "dataPathFlag"));
    EXPECT_EQ(0, column(c, "dataPathFlag"));
    EXPECT_EQ(2 | 4, column(d, "dataPathFlag"));

    MMDataPath_t active;
    // The active candidate read afterwards is b.
    ASSERT_EQ(0, facade->getActiveCandidate(5, active, nullptr));
    EXPECT_EQ(b, active.dataPathId);

    // Nothing left to fail over to: both out-arguments -1, nothing changed.
    EXPECT_EQ(-1, facade->performCopyFailover(5, 71, host, pool, nullptr));
    // On failure both out-arguments are set to -1 rather than left as they were, and b stays
    // active.
    EXPECT_EQ(-1, host);
    EXPECT_EQ(-1, pool);
    EXPECT_EQ(2 | 4, column(b, "dataPathFlag"));
}

// A is in spare group 9 and b in group 8, both of copy 5.
TEST_F(CopyFailoverTest, SpareGroupsMoveOnlyWithTwoIdsAboveZero)
{
    const int a = addPath(5, 71, 20, 4, 9);
    const int b = addPath(5, 72, 20, 4, 8);
    // An old group of 0 or a new one of -1 changes nothing, yet the call still returns 0.
    EXPECT_EQ(0, facade->updateCFSpareGroup(5, 0, 11, nullptr));
    EXPECT_EQ(0, facade->updateCFSpareGroup(5, 9, -1, nullptr));
    EXPECT_EQ(9, column(a, "spareGroupId"));
    // Moving 9 to 11 changes only a; b in group 8 keeps its group.
    EXPECT_EQ(0, facade->updateCFSpareGroup(5, 9, 11, nullptr));
    EXPECT_EQ(11, column(a, "spareGroupId"));
    EXPECT_EQ(8, column(b, "spareGroupId"));
    // By data path id, the group is set on that one row.
    EXPECT_EQ(0, facade->updateCFSpareGroupIdByDPId(b, 12, nullptr));
    EXPECT_EQ(12, column(b, "spareGroupId"));
}

// ---------------------------------------------------------------- the media agent check

// The database's check: the application types of the subclients of the
// copy's storage policy against the media agents of the copy's data paths,
// or of one candidate (drive pool, host client).
TEST_F(CopyFailoverTest, TheCheckFindsMediaAgentsThatDoNotSuitTheStoragePolicy)
{
    // Copy 5 belongs to storage policy 50. The subclients below are APP_Application rows with
    // dataArchGrpID 50. Clients 31 and 32 run different systems, and pool 71 (type 3) is the one
    // the cases call an NDMP pool.
    db->exec("INSERT INTO archGroupCopy (id, archGroupId) VALUES (5, 50)");
    db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (1, 'Windows'), (2, 'Linux')");
    db->exec("INSERT INTO APP_Client (id, name, simOperatingSystemId) VALUES (31, 'ma31', 1), (32, 'ma32', 2), "
             "(33, 'client33', 2)");
    db->exec("INSERT INTO MMHost (ClientId) VALUES (31), (32)"); // 33 is no media agent
    db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolType) VALUES (70, 1), (71, 3)");
    struct Case {
        const char* name;
        std::vector<int> appTypes;              // of the storage policy's subclients
        std::vector<std::pair<int, int>> paths; // (drive pool, host) of the copy
        int pool, host;                         // the candidate; 0, 0: none
        bool acceptable;
        int messageId, maClientId;
        const char* maName;
    } cases[] = {
        {"all suit", {1}, {{70, 31}}, 0, 0, true, 0, 0, ""},
        {"Unix file system through Windows", {1, 2}, {{70, 31}}, 0, 0, false, 0x200000d9, 31, "ma31"},
        {"no media agent", {1}, {}, 70, 33, false, 0x200000d8, 33, "client33"},
        {"NAS data, candidate not on an NDMP pool", {3}, {}, 70, 32, false, 0x200000e9, 32, "ma32"},
        {"NAS data, a path not on an NDMP pool", {3}, {{70, 32}}, 0, 0, false, 0x200000ea, 32, "ma32"},
        {"other data, candidate on an NDMP pool", {2}, {}, 71, 32, false, 0x200000e2, 32, "ma32"},
        {"other data, a path on an NDMP pool", {2}, {{71, 32}}, 0, 0, false, 0x200000e3, 32, "ma32"},
    };
    // Each case rebuilds the subclients and the copy's enabled paths. When pool and host are 0,
    // the check looks at the copy's paths instead of a candidate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM APP_Application");
        db->exec("DELETE FROM MMDataPath");
        for (int appType : c.appTypes)
            db->exec("INSERT INTO APP_Application (clientId, appTypeId, dataArchGrpID) VALUES (40, " + n(appType) +
                     ", 50)");
        for (const auto& path : c.paths)
            addPath(5, path.first, path.second, 4, 9);
        EvMessageContainer message;
        // acceptable is preset to the opposite of the expected answer, so the check must write it.
        bool acceptable = !c.acceptable;
        int unused = 0;
        EXPECT_EQ(0, facade->areDPCandidatesAcceptable(5, c.pool, c.host, acceptable, unused, message, nullptr));
        EXPECT_EQ(c.acceptable, acceptable);
        // Candidate cases give 0x200000e9 or 0x200000e2 and path cases 0x200000ea or 0x200000e3.
        // The message names the offending media agent by client id and by one text argument.
        EXPECT_EQ(c.messageId, message.getMessageID());
        EXPECT_EQ(c.maClientId, message.getEntities().m_maClientId);
        if (c.messageId != 0) {
            ASSERT_EQ(1u, message.getArguments().size());
            EXPECT_STREQ(c.maName, message.getArguments()[0].text());
        }
    }
}

// Rows of the test's own: every problem type, those the database never
// returns included, and the order in which the facade binds its values.
class CandidateCheckTest : public CopyFailoverTest {
protected:
    // Replaces the procedure with one that notes its three inputs in t_check_calls and returns the
    // t_check rows under the output column names the facade reads.
    void SetUp() override
    {
        CopyFailoverTest::SetUp();
        db->exec("CREATE TABLE t_check (problemType INTEGER, maClientId INTEGER, maName TEXT, appTypeId INTEGER)");
        db->exec("CREATE TABLE t_check_calls (a INTEGER, b INTEGER, c INTEGER)");
        db->installRoutine("MMS2DataPathMAsAreCompatibleForAppTypesInSP",
                           "INSERT INTO t_check_calls VALUES (?1, ?2, ?3);\n"
                           "SELECT problemType AS o_problemType, maClientId AS o_MAClientId, maName AS o_MAClientName, "
                           "appTypeId AS o_AppTypeId FROM t_check");
    }
};

TEST_F(CandidateCheckTest, ProblemTypesGiveTheirMessageIds)
{
    // third is the check's third argument. In the first check table, a nonzero value there is a
    // candidate and 0 means the copy's paths, which steers types 3 and 4 to different messages.
    struct Case {
        const char* name;
        int problemType; // 0: no row
        int appTypeId;
        int third;
        int rc;
        bool acceptable;
        int messageId;
    } cases[] = {
        {"no row", 0, 0, 1, 0, true, 0},
        {"type 1", 1, 0, 1, 0, false, 0x200000d8},
        {"type 2, file system", 2, EV_APP_TYPE_UNIX_FILE_SYSTEM, 1, 0, false, 0x200000d9},
        {"type 2, not a file system", 2, 50, 1, -1, true, 0},
        {"type 3, third value set", 3, 0, 1, 0, false, 0x200000e9},
        {"type 3, third value 0", 3, 0, 0, 0, false, 0x200000ea},
        {"type 4, third value set", 4, 0, 2, 0, false, 0x200000e2},
        {"type 4, third value 0", 4, 0, 0, 0, false, 0x200000e3},
        {"type 7", 7, 0, 1, -1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM t_check");
        if (c.problemType != 0)
            db->exec("INSERT INTO t_check VALUES (" + n(c.problemType) + ", 31, 'ma31', " + n(c.appTypeId) + ")");
        EvMessageContainer message;
        // The message starts with a client id, a message id and an argument, and each case expects
        // all three replaced or cleared, even when no row comes back.
        message.setMAClientId(99);
        message.SetMessageID(123, false);
        message << "stale";
        bool acceptable = !c.acceptable;
        int unused = 55;
        ZQMMDBCopyFailover check;
        // The third argument is set to 1, 0 or 2. Types 2 with a non-file-system app and 7 return
        // -1 with code 109, leave acceptable true and clear the message.
        EXPECT_EQ(c.rc, check.areDPCandidatesAcceptable(1, 2, c.third, acceptable, unused, message, nullptr));
        EXPECT_EQ(c.rc == 0 ? 0 : 109, check.getErrorCode()); // a problem the check does not know
        EXPECT_EQ(c.acceptable, acceptable);
        // The int out-argument stays 55 in every case.
        EXPECT_EQ(55, unused);
        EXPECT_EQ(c.messageId, message.getMessageID());
        if (c.messageId != 0) {
            EXPECT_EQ(31, message.getEntities().m_maClientId);
            ASSERT_EQ(1u, message.getArguments().size());
            EXPECT_EQ(EV_ARG_TEXT, message.getArguments()[0].type);
            EXPECT_STREQ("ma31", message.getArguments()[0].text());
        } else {
            EXPECT_EQ(0, message.getEntities().m_maClientId);
            EXPECT_TRUE(message.getArguments().empty());
        }
    }
    // The third value is bound second.
    EXPECT_EQ(1, db->queryInt("SELECT a FROM t_check_calls LIMIT 1"));
    EXPECT_EQ(1, db->queryInt("SELECT b FROM t_check_calls LIMIT 1"));
    EXPECT_EQ(2, db->queryInt("SELECT c FROM t_check_calls LIMIT 1"));
}

TEST_F(CandidateCheckTest, AFailingProcedureGivesTheCheckFailedMessage)
{
    // Arms a failure for the procedure's EXEC.
    zqArmFault("EXEC MMS2DataPathMAsAreCompatibleForAppTypesInSP", 1, 5, "database is locked");
    EvMessageContainer message;
    bool acceptable = true;
    int unused = 0;
    EXPECT_EQ(-1, facade->areDPCandidatesAcceptable(1, 2, 3, acceptable, unused, message, nullptr));
    // A failed procedure answers not acceptable with message 0x200000d7 and no argument, and also
    // fills the holder's code, text and database-error flag.
    EXPECT_FALSE(acceptable);
    EXPECT_EQ(0x200000d7, message.getMessageID());
    EXPECT_TRUE(message.getArguments().empty());
    EXPECT_EQ(259, facade->m_errorCode); // the failure is in the holder too
    EXPECT_NE(nullptr, std::strstr(facade->m_errorString, "database is locked"));
    EXPECT_TRUE(facade->m_bDBError);
}

// ---------------------------------------------------------------- preferred drive pool

class PreferredPoolTest : public CopyFailoverTest {
protected:
    // Wraps the database's own procedure body behind an insert that logs its eight inputs, so the
    // real choice still runs on the same bound values.
    void SetUp() override
    {
        CopyFailoverTest::SetUp();
        db->exec("CREATE TABLE t_pref_calls (p1, p2, p3, p4, p5, p6, p7, p8)");
        // The database's own choice, the inputs of each call noted.
        db->installRoutine("MMS2GetPreferredDataPath",
                           "INSERT INTO t_pref_calls VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8);\n" +
                               db->routineBody("MMS2GetPreferredDataPath"));
    }
    // Enabled host row with the given soft state; 1 is treated as available and 0 as offline by
    // the cases below.
    void addHost(int clientId, int softState)
    {
        db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (" + n(clientId) + ", " +
                 n(softState) + ", 1)");
    }
};

TEST_F(PreferredPoolTest, ThePoolOfTheRowWithTheJobIdHalvesLowFirst)
{
    addPath(5, 71, 20, 4, 9);
    int pool = 0;
    // The job id 2^32+2 is logged as p1=2 and p2=1, the low half first. Then come copy 5, client
    // 20 and 33. Next is the true flag as 1, then p7 as 0, and the last argument 9 as p8.
    const long long jobId = (1LL << 32) + 2;
    ASSERT_EQ(0, facade->getPrefferedMediaAgent(5, 20, jobId, 33, pool, nullptr, true, 9));
    EXPECT_EQ(71, pool);
    EXPECT_EQ("2|1|5|20|33|1|0|9",
              db->queryText("SELECT p1 || '|' || p2 || '|' || p3 || '|' || p4 || '|' || p5 || '|' || p6 || '|' || "
                            "p7 || '|' || p8 FROM t_pref_calls"));
}

// Among the copy's enabled data paths: an available media agent first when
// asked, then the job's client, the preferred and the active path, the
// lowest id; no enabled path gives the procedure's code 324.
TEST_F(PreferredPoolTest, TheDatabaseChoosesAmongTheCopysEnabledDataPaths)
{
    // Only hosts 20 and 21 have MMHost rows. Pool 74 belongs to copy 6 and is never chosen for
    // copy 5.
    addHost(20, 1);
    addHost(21, 0); // offline
    addPath(5, 70, 20, 4, 9);
    addPath(5, 71, 21, 4 | 1, 9); // preferred, on the offline host
    addPath(5, 72, 22, 4 | 2, 9); // active
    addPath(5, 73, 23, 0, 9);     // not enabled
    addPath(6, 74, 20, 4 | 1, 9); // another copy
    struct Case {
        const char* name;
        int clientId;
        bool preferAvailable;
        int pool;
    } cases[] = {
        {"the preferred path", 0, false, 71},
        {"the job's client", 22, false, 72},
        {"a client without a path", 23, false, 71},
        {"available media agents first", 0, true, 70},
    };
    // Client 0 gets the preferred pool 71 even though its host is offline. Client 22 gets its own
    // path's pool 72. Client 23's only path is disabled, so it also gets 71. Asking for available
    // hosts first gives pool 70, the only path on an available host (20).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int pool = -7;
        ASSERT_EQ(0, facade->getPrefferedMediaAgent(5, c.clientId, 4242, 33, pool, nullptr, c.preferAvailable, 0));
        EXPECT_EQ(c.pool, pool);
    }

    int pool = -7;
    // Copy 7 has no data path: the procedure's 324 fails the call, is recorded and logged, and the
    // pool stays -7.
    EXPECT_EQ(-1, facade->getPrefferedMediaAgent(7, 20, 4242, 33, pool, nullptr, false, 0));
    EXPECT_EQ(-7, pool);
    EXPECT_EQ(324, facade->m_errorCode);
    EXPECT_TRUE(log.contains("Error code was: 324"));
}

// An error code of the test's own, and no row.
TEST_F(PreferredPoolTest, AProcedureErrorCodeOrNoRowLeavesThePool)
{
    // A table-backed body returns whatever pool, error code and warning mask the test puts in
    // t_pref.
    db->exec("CREATE TABLE t_pref (poolId INTEGER, errorCode INTEGER, warnings INTEGER)");
    db->installRoutine(
        "MMS2GetPreferredDataPath",
        "SELECT poolId AS o_DrivePoolId, errorCode AS o_ErrorCodeVal, warnings AS o_WarningBitMask FROM t_pref");
    db->exec("INSERT INTO t_pref VALUES (71, 5, 0)");
    int pool = -7;
    // The row names pool 71, but its nonzero error code 5 makes the call fail, and the pool is not
    // taken.
    EXPECT_EQ(-1, facade->getPrefferedMediaAgent(5, 20, 4242, 33, pool, nullptr, false, 0));
    EXPECT_EQ(-7, pool);
    EXPECT_EQ(5, facade->m_errorCode);
    EXPECT_TRUE(log.contains("Error code was: 5"));

    db->exec("DELETE FROM t_pref");
    // A new facade is used, so the earlier code 5 cannot remain in the holder. An empty answer
    // gives 262 and is not marked as a database error.
    ZQMMDBCopyFailover fresh;
    EXPECT_EQ(-1, fresh.getPrefferedMediaAgent(5, 20, 4242, 33, pool, nullptr, false, 0));
    EXPECT_EQ(-7, pool);
    EXPECT_EQ(262, fresh.m_errorCode); // no row: the procedure answered nothing
    EXPECT_FALSE(fresh.m_bDBError);
}

// ---------------------------------------------------------------- on a caller's transaction

// Both checks bind their inputs and answer the same on a caller's
// transaction (one that commits, one that rolls back, one that wrote first)
// as on none. Every case here has an answer that the procedures give only
// with their inputs bound: without them the check finds no problem and the
// preferred pool search finds no data path (324).
TEST_F(CopyFailoverTest, TheChecksBindTheirInputsOnACallersTransactionToo)
{
    // Copy 21 is in policy 20, with one subclient of app type 2. Client 5 has no MMHost row;
    // client 6 is an available media agent. Pool 2 is the NDMP pool.
    db->exec("INSERT INTO archGroupCopy (id, archGroupId) VALUES (21, 20)");
    db->exec("INSERT INTO APP_Application (clientId, appTypeId, dataArchGrpID) VALUES (40, 2, 20)");
    db->exec("INSERT INTO simOperatingSystem (id, osName) VALUES (2, 'Linux')");
    db->exec("INSERT INTO APP_Client (id, name, simOperatingSystemId) VALUES (5, 'client5', 2), (6, 'ma6', 2)");
    db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (6, 1, 1)"); // 5: no host row
    db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolType) VALUES (1, 1), (2, 3)");     // 2: an NDMP pool
    // The preferred and active path goes through client 5 on pool 1, and the other enabled path
    // through media agent 6 on pool 2. otherPath belongs to copy 99 and starts disabled.
    addPath(21, 1, 5, 7, 9); // enabled, preferred, active
    addPath(21, 2, 6, 4, 9); // enabled
    const int otherPath = addPath(99, 1, 6, 0, 9);

    enum class Tran { None, Commits, RollsBack, WroteFirst };
    const struct {
        const char* name;
        Tran tran;
    } trans[] = {{"no transaction", Tran::None},
                 {"a caller's transaction that commits", Tran::Commits},
                 {"a caller's transaction that rolls back", Tran::RollsBack},
                 {"a caller's transaction that wrote first", Tran::WroteFirst}};
    // Runs call on a facade of its own, on a caller's transaction or none.
    auto onTran = [&](Tran mode, const std::function<void(ZQMMDBCopyFailover&, DBtran*)>& call) {
        // Each call gets a facade of its own, so no code from one case carries into the next.
        ZQMMDBCopyFailover own;
        if (mode == Tran::None) {
            call(own, nullptr);
            return;
        }
        DBtran tran;
        // An ASSERT here returns only from this lambda; the loop goes on to the next case.
        ASSERT_EQ(0, tran.startTran());
        if (mode == Tran::WroteFirst) {
            // The caller's transaction writes to MMDataPath before the check runs in it.
            ASSERT_EQ(0, own.setDPEnabled(otherPath, true, &tran)) << own.m_errorString;
        }
        call(own, &tran);
        // Only the rollback mode rolls back; every other transaction commits, including the one
        // that wrote first.
        if (mode == Tran::RollsBack)
            EXPECT_EQ(0, tran.rollbackTran());
        else
            EXPECT_EQ(0, tran.commitTran());
    };

    const struct {
        const char* name;
        int pool, host; // the candidate; 0, 0: the copy's own data paths
        int messageId, maClientId;
    } checks[] = {
        {"the copy's path through a client that is no media agent", 0, 0, 0x200000d8, 5},
        {"a candidate on an NDMP pool for other data", 2, 6, 0x200000e2, 6},
    };
    const struct {
        const char* name;
        int copyId, clientId;
        bool preferAvailable;
        int rc, pool, code;
    } preferred[] = {
        {"the job's client", 21, 6, false, 0, 2, 0},
        {"the preferred path", 21, 0, false, 0, 1, 0},
        {"an available media agent first", 21, 0, true, 0, 2, 0},
        {"a copy without a data path", 22, 6, false, -1, -7, 324},
    };
    for (const auto& t : trans) {
        SCOPED_TRACE(t.name);
        for (const auto& c : checks) {
            SCOPED_TRACE(c.name);
            onTran(t.tran, [&](ZQMMDBCopyFailover& own, DBtran* tran) {
                EvMessageContainer message;
                bool acceptable = true;
                int unused = 0;
                EXPECT_EQ(0, own.areDPCandidatesAcceptable(21, c.pool, c.host, acceptable, unused, message, tran));
                EXPECT_FALSE(acceptable);
                EXPECT_EQ(c.messageId, message.getMessageID());
                EXPECT_EQ(c.maClientId, message.getEntities().m_maClientId);
            });
        }
        for (const auto& c : preferred) {
            SCOPED_TRACE(c.name);
            onTran(t.tran, [&](ZQMMDBCopyFailover& own, DBtran* tran) {
                int pool = -7;
                EXPECT_EQ(c.rc,
                          own.getPrefferedMediaAgent(c.copyId, c.clientId, 900, 33, pool, tran, c.preferAvailable, 0));
                EXPECT_EQ(c.pool, pool);
                EXPECT_EQ(c.code, own.m_errorCode);
            });
        }
    }
    // Only the wrote-first mode writes, and it commits, so otherPath's enabled bit (4) stays set.
    EXPECT_EQ(4, column(otherPath, "dataPathFlag")); // the caller's own write stayed with its transaction
}

// ---------------------------------------------------------------- removals, lists, settings

TEST_F(CopyFailoverTest, RemovingAClientsCandidatesStopsAtTheFirstFailure)
{
    // Client 20 has three paths across copies 5, 6 and 7; client 21 has one.
    addPath(5, 71, 20, 4, 9);
    addPath(6, 72, 20, 4, 9);
    addPath(7, 73, 20, 4, 9);
    addPath(5, 74, 21, 4, 9);

    // With the fault armed as here, one of client 20's three rows is deleted before the call
    // fails; nothing restores it.
    zqArmFault("DELETE FROM \"MMDataPath\"", 2, 5, "database is locked");
    EXPECT_EQ(-1, facade->removeCFByClientId(20, nullptr));
    EXPECT_EQ(259, facade->m_errorCode);
    EXPECT_EQ(2, count("hostClientId = 20")); // the first removal stays done

    // Once the fault is cleared, the remaining two go, client 21's path stays, and a third call
    // with nothing to remove still returns 0.
    zqDbClearFaults();
    EXPECT_EQ(0, facade->removeCFByClientId(20, nullptr));
    EXPECT_EQ(0, count("hostClientId = 20"));
    EXPECT_EQ(1, count("hostClientId = 21"));
    EXPECT_EQ(0, facade->removeCFByClientId(20, nullptr)); // none left: nothing to do
}

TEST_F(CopyFailoverTest, ListsCountsIdsAndSettingsOfACopy)
{
    // Copy 5 has two paths and copy 6 has one.
    const int a = addPath(5, 71, 20, 4, 9);
    const int b = addPath(5, 72, 21, 4, 9);
    addPath(6, 73, 20, 4, 9);

    int total = -1;
    EXPECT_EQ(0, facade->getCopyFailoverListCount(5, total));
    EXPECT_EQ(2, total);
    MMDataPath_t* list = nullptr;
    int listed = 0;
    // The list comes back in id order, a then b. deleteList frees it and sets the pointer to null.
    // A copy without paths gives 0 entries and still returns 0.
    ASSERT_EQ(0, facade->getCopyFailoverList(5, list, listed));
    ASSERT_EQ(2, listed);
    EXPECT_EQ(a, list[0].dataPathId);
    EXPECT_EQ(b, list[1].dataPathId);
    facade->deleteList(list);
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, facade->getCopyFailoverList(99, list, listed));
    EXPECT_EQ(0, listed);

    // The id of the path matching copy, pool and host is returned directly, or -1 when none
    // matches.
    EXPECT_EQ(b, facade->getDataPathId(5, 72, 21, nullptr));
    EXPECT_EQ(-1, facade->getDataPathId(5, 72, 99, nullptr));

    // Each setter writes one column of one path by id; an unknown id fails with -1.
    EXPECT_EQ(0, facade->setHardwareCompression(a, true, nullptr));
    EXPECT_EQ(0, facade->setFlushBlockSizeKB(a, 128, nullptr));
    EXPECT_EQ(0, facade->setChunkSizeMB(a, 64, nullptr));
    EXPECT_EQ(0, facade->setUseHardwareEncryption(a, 2, nullptr));
    EXPECT_EQ(1, column(a, "hwCompression"));
    EXPECT_EQ(128, column(a, "blockSizeKB"));
    EXPECT_EQ(64, column(a, "chunkSizeMB"));
    EXPECT_EQ(2, column(a, "hwEncryption"));
    EXPECT_EQ(-1, facade->setChunkSizeMB(9999, 64, nullptr));

    // Removing a by its key and copy 6's path by copy leaves only b.
    EXPECT_EQ(0, facade->removeCFCandidate(5, 71, 20, 9, nullptr));
    EXPECT_EQ(0, facade->removeCFForCopy(6, nullptr));
    EXPECT_EQ(1, count());

    // Arms a failure on statements reading from MMDataPath; the failed count resets total from 2
    // to 0.
    zqArmFault("FROM \"MMDataPath\"", 1, 5, "database is locked");
    EXPECT_EQ(-1, facade->getCopyFailoverListCount(5, total));
    EXPECT_EQ(0, total);
}

TEST_F(CopyFailoverTest, TheRefreshTimeoutIsTheWakePeriodOrSixty)
{
    // With no MMConfigs row the timeout is 60. Once the wake period row exists, its value 300 is
    // used.
    int timeout = 0;
    EXPECT_EQ(0, facade->getRefreshMATimeout(timeout));
    EXPECT_EQ(60, timeout);
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC', 300)");
    EXPECT_EQ(0, facade->getRefreshMATimeout(timeout));
    EXPECT_EQ(300, timeout);
}

} // namespace
