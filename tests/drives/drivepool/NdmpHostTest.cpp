// NDMP hosts (ZQMMDBNdmpHostInfo) over real tables: reads by name and by
// client and operating system type, the list, adding a host with or without
// an existing client record, deleting it, and every failing step of an own
// transaction leaving the database as it was; the reads with each statement
// and non-throwing allocation failing in turn.
#include "PoolWorld.h"

#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqReadSweep.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMNDMPHostInfo.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBNdmpHostInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using pools::PoolWorld;

// Stored password for every host in this file; the tests also check that it never appears in the
// log.
constexpr char kNdmpSecret[] = "stored-form-secret";

// Unlike the pool fixture, tables start empty: each test adds only the rows it needs through
// world.
class NdmpHostTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // DebugLevel is set before the facade is built, so the trace lines that several tests look
        // for are written.
        settings.set("DebugLevel", "8");
        // Held by pointer so world and facade are built only after the base fixture has opened db.
        world = std::make_unique<PoolWorld>(*db);
        facade = std::make_unique<ZQMMDBNdmpHostInfo>();
    }

    long long count(const std::string& table) { return db->queryInt("SELECT COUNT(*) FROM " + table); }
    // A level 0 line marks an error. Tests use this to tell a database failure, which logs one,
    // from a host that is simply absent, which does not.
    bool loggedError() const
    {
        for (const RecordedLogLine& line : log.lines())
            if (line.level == 0)
                return true;
        return false;
    }

    // Sets every writable field of the host, each number with its own value, so a value read back
    // shows which column it landed in; HostValue4 is read back as 14.
    static MMAddNdmpHostReq addRequest(const char* hostName)
    {
        MMAddNdmpHostReq req;
        std::strcpy(req.ndmpHostInfo.hostName, hostName);
        std::strcpy(req.ndmpHostInfo.userName, "ndmpuser");
        std::strcpy(req.ndmpHostInfo.password, kNdmpSecret);
        req.ndmpHostInfo.hostValue1 = 11;
        std::strcpy(req.ndmpHostInfo.hostText1, "t1");
        req.ndmpHostInfo.hostValue2 = 12;
        req.ndmpHostInfo.hostValue3 = 13;
        std::strcpy(req.ndmpHostInfo.hostText2, "t2");
        req.ndmpHostInfo.hostValue4 = 14;
        return req;
    }

    ScopedTestSettings settings;
    RecordingLogSink log;
    RecordingEventSink events;
    std::unique_ptr<PoolWorld> world;
    std::unique_ptr<ZQMMDBNdmpHostInfo> facade;
};

// ---------------------------------------------------------------- reads

TEST_F(NdmpHostTest, ReadsAHostByClientNameWithEveryFieldAndTheClientsNetworkName)
{
    world->addClient(40, "filer1", "filer1.example");
    world->addNdmpHost(3, 40, std::string(1024, 'u'), kNdmpSecret);

    MMGetNDMPHostReq req;
    std::strcpy(req.hostName, "FILER1"); // the database ignores case
    MMGetNDMPHostResp resp;
    ASSERT_EQ(0, facade->getNDMPHostInfo(req, resp));
    const MMNDMPHostInfoMsg& m = resp.ndmpHostInfo;
    // The host name returned is the client's network name, not the client name asked for.
    EXPECT_STREQ("filer1.example", m.hostName);
    EXPECT_EQ(std::string(1023, 'u'), m.userName); // a 1024-character name loses its last character
    EXPECT_STREQ(kNdmpSecret, m.password);
    EXPECT_EQ(31, m.hostValue1);
    EXPECT_STREQ("text1-3", m.hostText1);
    EXPECT_EQ(32, m.hostValue2);
    EXPECT_EQ(40, m.clientId);
    EXPECT_EQ(33, m.hostValue3); // the number between value 2 and value 3 is skipped
    EXPECT_STREQ("text2-3", m.hostText2);
    EXPECT_EQ(34, m.hostValue4);

    facade->freeGetNDMPHostResp(resp);
    // Freeing the response also clears the password held in it.
    EXPECT_EQ('\0', resp.ndmpHostInfo.password[0]);
    EXPECT_FALSE(log.contains(kNdmpSecret));
}

TEST_F(NdmpHostTest, ReadsByClientIdOnlyWhenTheOperatingSystemTypeMatches)
{
    world->addClient(40, "filer1", "filer1.example", 58);
    world->addNdmpHost(3, 40, "user", kNdmpSecret);

    MMGetNDMPHostResp resp;
    EXPECT_EQ(0, facade->getNDMPHostInfoByClientIdAndOSType(40, 58, resp, nullptr));
    EXPECT_EQ(40, resp.ndmpHostInfo.clientId);

    MMGetNDMPHostResp other;
    // Operating system type 7 does not match client 40's type 58, so the read fails with 261, the
    // same code as an unknown host name.
    EXPECT_EQ(-1, facade->getNDMPHostInfoByClientIdAndOSType(40, 7, other, nullptr));
    EXPECT_EQ(261, facade->m_errorCode);
    EXPECT_FALSE(loggedError()); // no such host: no error line
}

TEST_F(NdmpHostTest, AnUnknownHostIsNoErrorLineButADatabaseFailureIs)
{
    MMGetNDMPHostReq req;
    std::strcpy(req.hostName, "nobody");
    MMGetNDMPHostResp resp;
    EXPECT_EQ(-1, facade->getNDMPHostInfo(req, resp));
    EXPECT_EQ(261, facade->m_errorCode);
    EXPECT_FALSE(loggedError());

    // The fault fires on the statement reading MMNDMPHostInfo and carries database error 5, the
    // value getDBError reports in the add cases below.
    zqArmFault("FROM \"MMNDMPHostInfo\"", 1, 5, "database is locked");
    EXPECT_EQ(-1, facade->getNDMPHostInfo(req, resp));
    // A failed statement gives 259 instead of 261 and writes an error line.
    EXPECT_EQ(259, facade->m_errorCode);
    EXPECT_TRUE(loggedError());
}

TEST_F(NdmpHostTest, ARequestNameWithoutTerminatorIsReadNoFurtherThanItsField)
{
    MMGetNDMPHostReq req;
    // The name fills its whole field with no terminator; the facade finds no host (261) rather
    // than reading past the field.
    std::memset(req.hostName, 'x', sizeof req.hostName);
    MMGetNDMPHostResp resp;
    EXPECT_EQ(-1, facade->getNDMPHostInfo(req, resp));
    EXPECT_EQ(261, facade->m_errorCode);
}

// ---------------------------------------------------------------- list

TEST_F(NdmpHostTest, AnEmptyTableLeavesTheCallersArrayAndCountAlone)
{
    MMGetNDMPListReq req;
    MMGetNDMPListResp resp;
    // The sentinel stands for a caller's own array; nothing is freed here, so the pointer stays
    // the caller's.
    MMNDMPHostInfoMsg sentinel;
    resp.ndmpHosts = &sentinel;
    resp.numNDMPHosts = 9;
    resp.totalNDMPHosts = 5;
    EXPECT_EQ(0, facade->getNDMPHostList(req, resp));
    // Only totalNDMPHosts reports the empty table; the preset count of 9 and the pointer are left
    // as they were.
    EXPECT_EQ(0, resp.totalNDMPHosts);
    EXPECT_EQ(9u, resp.numNDMPHosts);
    EXPECT_EQ(&sentinel, resp.ndmpHosts);
}

TEST_F(NdmpHostTest, ListsEveryHostWithItsClientsNetworkName)
{
    world->addClient(40, "filer1", "filer1.example");
    world->addClient(41, "filer2", "filer2.example");
    world->addNdmpHost(3, 40, "u3", kNdmpSecret);
    world->addNdmpHost(4, 41, "u4", kNdmpSecret);

    MMGetNDMPListReq req;
    MMGetNDMPListResp resp;
    ASSERT_EQ(0, facade->getNDMPHostList(req, resp));
    ASSERT_EQ(2, resp.totalNDMPHosts);
    ASSERT_EQ(2u, resp.numNDMPHosts);
    EXPECT_STREQ("filer1.example", resp.ndmpHosts[0].hostName);
    EXPECT_STREQ("u3", resp.ndmpHosts[0].userName);
    EXPECT_STREQ("filer2.example", resp.ndmpHosts[1].hostName);
    EXPECT_EQ(41, resp.ndmpHosts[1].clientId);
    facade->freeGetNDMPListResp(resp);
    // Freeing the list sets the array pointer back to null.
    EXPECT_EQ(nullptr, resp.ndmpHosts);
    EXPECT_FALSE(log.contains(kNdmpSecret));
}

TEST_F(NdmpHostTest, AFailedClientReadKeepsTheEntriesFilledBefore)
{
    world->addClient(40, "filer1", "filer1.example");
    world->addNdmpHost(3, 40, "u3", kNdmpSecret);
    // Client 41 is never added, so reading the second host's client fails.
    world->addNdmpHost(4, 41, "u4", kNdmpSecret); // its client does not exist

    MMGetNDMPListReq req;
    MMGetNDMPListResp resp;
    // The list fails with 259, yet both entries are kept: the first filled, the second with an
    // empty host name. It must still be freed.
    EXPECT_EQ(-1, facade->getNDMPHostList(req, resp));
    EXPECT_EQ(259, facade->m_errorCode);
    ASSERT_EQ(2u, resp.numNDMPHosts);
    EXPECT_STREQ("filer1.example", resp.ndmpHosts[0].hostName);
    EXPECT_STREQ("", resp.ndmpHosts[1].hostName);
    facade->freeGetNDMPListResp(resp);
}

// ---------------------------------------------------------------- add

TEST_F(NdmpHostTest, AddingAHostOfANewNameCreatesItsClientRecordFirst)
{
    MMAddNdmpHostReq req = addRequest("filer9.example");
    std::int32_t id = 0;
    // With no client record for the name, a client row is created first, with operating system
    // type 58 and the given name as its network name. The new host row points at that client.
    ASSERT_EQ(0, facade->addNDMPHost(req, id, nullptr));
    EXPECT_GT(id, 0);

    const long long clientId = db->queryInt("SELECT id FROM APP_Client WHERE name = 'filer9.example'");
    EXPECT_GT(clientId, 0);
    EXPECT_EQ(58, db->queryInt("SELECT simOperatingSystemId FROM APP_Client WHERE id = " + n(clientId)));
    EXPECT_EQ("filer9.example", db->queryText("SELECT net_hostname FROM APP_Client WHERE id = " + n(clientId)));
    EXPECT_EQ(clientId, db->queryInt("SELECT NasClientId FROM MMNDMPHostInfo WHERE NDMPHostId = " + n(id)));
    EXPECT_EQ(kNdmpSecret, db->queryText("SELECT Password FROM MMNDMPHostInfo WHERE NDMPHostId = " + n(id)));
    EXPECT_EQ(14, db->queryInt("SELECT HostValue4 FROM MMNDMPHostInfo WHERE NDMPHostId = " + n(id)));
    EXPECT_TRUE(log.contains("Installing Non APP_Client NDMPHost"));
    EXPECT_TRUE(log.contains("Added APP_Client with id = " + n(clientId)));
    EXPECT_FALSE(log.contains(kNdmpSecret));
}

TEST_F(NdmpHostTest, AddingAHostOfAKnownClientUsesThatClient)
{
    world->addClient(40, "filer1", "filer1.example");
    MMAddNdmpHostReq req = addRequest("filer1");
    req.ndmpHostInfo.clientId = 999; // replaced by the client found
    std::int32_t id = 0;
    ASSERT_EQ(0, facade->addNDMPHost(req, id, nullptr));
    EXPECT_EQ(40, db->queryInt("SELECT NasClientId FROM MMNDMPHostInfo WHERE NDMPHostId = " + n(id)));
    // The only client row is still the existing one; no new client is created.
    EXPECT_EQ(1, count("APP_Client"));
    EXPECT_FALSE(log.contains("Installing Non APP_Client"));
}

// Every failing step of an add in its own transaction: -1 with the step's
// code, no id handed out, neither a client nor a host left behind; the
// database was busy, so each is marked busy.
TEST_F(NdmpHostTest, AFailingStepOfAnAddRollsEverythingBack)
{
    // Each pattern matches the statement of one step of the add; code is the error code that
    // step's failure leaves.
    struct Case {
        const char* name;
        const char* pattern;
        int code;
    } cases[] = {
        {"transaction start", "BEGIN IMMEDIATE", 290},
        {"client lookup", "FROM \"APP_Client\"", 259},
        {"client record", "INSERT INTO \"APP_Client\"", 288},
        {"host row", "INSERT INTO \"MMNDMPHostInfo\"", 259},
        {"commit", "COMMIT", 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared so only this case's fault is armed.
        zqDbClearFaults();
        zqArmFault(c.pattern, 1, 5, "database is locked");
        // A new facade for each case, so no error state from the previous case carries over.
        ZQMMDBNdmpHostInfo fresh;
        MMAddNdmpHostReq req = addRequest("filer9.example");
        // The id is preset to 777 to show that a failing add leaves it untouched.
        std::int32_t id = 777;
        EXPECT_EQ(-1, fresh.addNDMPHost(req, id, nullptr));
        EXPECT_EQ(c.code, fresh.m_errorCode);
        EXPECT_TRUE(fresh.m_bDBError);
        EXPECT_EQ(5, fresh.getDBError());
        EXPECT_NE(std::string::npos, std::string(fresh.m_errorString).find("database is locked"))
            << fresh.m_errorString;
        EXPECT_EQ(777, id);
        // Both tables are empty even when the client insert succeeded before a later step failed,
        // since the whole transaction is rolled back.
        EXPECT_EQ(0, count("APP_Client"));
        EXPECT_EQ(0, count("MMNDMPHostInfo"));
    }
}

// A client record that cannot be written leaves 288 with its failure after
// the code's text, the database-error flag clear (the database was not busy).
TEST_F(NdmpHostTest, AClientRecordNotWrittenCarriesItsFailure)
{
    // With a fault, the client insert fails with database error 10. Without one, the 600-character
    // name is refused before any insert, with the message in the case. Both give 288.
    auto add = [](const std::string& hostName, const char* fault) {
        return [=](ZQMMDBNdmpHostInfo& f) {
            if (fault != nullptr)
                zqArmFault("INSERT INTO \"APP_Client\"", 1, 10, fault);
            MMAddNdmpHostReq req = addRequest(hostName.c_str());
            std::int32_t id = 777;
            const int rc = f.addNDMPHost(req, id, nullptr);
            EXPECT_EQ(777, id);
            EXPECT_FALSE(f.m_bDBError);
            return rc;
        };
    };
    // Each case gives a label, the call, the expected result, the error code and the text that
    // must follow the code's text.
    zqExpectOwnFailures<ZQMMDBNdmpHostInfo>(
        {
            {"insert failed", add("filer9.example", "disk I/O error (injected)"), -1, 288, "disk I/O error (injected)"},
            {"name too long for a client", add(std::string(600, 'f'), nullptr), -1, 288,
             "the client name is empty or too long"},
        },
        db.get());
}

TEST_F(NdmpHostTest, AnAddInTheCallersTransactionIsLeftToTheCaller)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    MMAddNdmpHostReq req = addRequest("filer9.example");
    std::int32_t id = 0;
    ASSERT_EQ(0, facade->addNDMPHost(req, id, &tran));
    EXPECT_GT(id, 0);
    // The facade neither committed nor rolled back; the caller's transaction is still open.
    EXPECT_EQ(0, count("MMNDMPHostInfo")); // not committed by the facade
    // The caller's rollback removes both the client row and the host row the add wrote.
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, count("APP_Client"));
    EXPECT_EQ(0, count("MMNDMPHostInfo"));
}

// ---------------------------------------------------------------- delete

TEST_F(NdmpHostTest, DeletingAHostThatDoesNotExistSucceedsWithATraceOnly)
{
    MMDeleteNdmpHostReq req;
    // Only clientName is set, so the host is chosen by name.
    std::strcpy(req.clientName, "nobody");
    EXPECT_EQ(0, facade->deleteNDMPHost(req, nullptr));
    EXPECT_TRUE(log.contains("Nothing to delete.."));
    EXPECT_FALSE(loggedError());
}

// Client id 0 selects by name. A nonzero client id with type 0 selects by client id and ignores
// the name: filer2 is given, yet host 3 of client 5 is deleted. With a type, the client's type
// must match; a mismatch deletes nothing and still returns 0.
TEST_F(NdmpHostTest, TheRequestSelectsTheHostByNameByClientOrByClientAndType)
{
    struct Case {
        const char* name;
        int clientId;
        const char* clientName;
        int osType;
        int deletedHost; // 0: none
    } cases[] = {
        {"client id 0: by name", 0, "filer2", 0, 4},
        {"client id 5, no type: by client id", 5, "filer2", 0, 3},
        {"client and matching type", 5, "", 58, 3},
        {"client and another type", 5, "", 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied and refilled, so each case starts with hosts 3 and 4.
        db->exec("DELETE FROM MMNDMPHostInfo");
        db->exec("DELETE FROM APP_Client");
        world->addClient(5, "filer1", "filer1.example", 58);
        world->addClient(6, "filer2", "filer2.example", 58);
        world->addNdmpHost(3, 5, "u3", kNdmpSecret);
        world->addNdmpHost(4, 6, "u4", kNdmpSecret);

        MMDeleteNdmpHostReq req;
        req.clientId = c.clientId;
        std::strcpy(req.clientName, c.clientName);
        req.osType = c.osType;
        EXPECT_EQ(0, facade->deleteNDMPHost(req, nullptr));
        // Two rows remain when nothing was deleted, one otherwise.
        EXPECT_EQ(c.deletedHost == 0 ? 2 : 1, count("MMNDMPHostInfo"));
        if (c.deletedHost != 0) {
            EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM MMNDMPHostInfo WHERE NDMPHostId = " + n(c.deletedHost)));
        }
    }
}

TEST_F(NdmpHostTest, AHostThatDrivePoolsUseIsKept)
{
    world->addClient(5, "filer1", "filer1.example");
    world->addNdmpHost(3, 5, "u3", kNdmpSecret);
    // Two pools refer to host 3, so its delete must be refused.
    world->addDrivePool(71, "pool71", 10, 3, -1, 20, 3);
    world->addDrivePool(72, "pool72", 10, 3, -1, 21, 3);

    MMDeleteNdmpHostReq req;
    req.clientId = 5;
    EXPECT_EQ(-1, facade->deleteNDMPHost(req, nullptr));
    // The delete is refused with 469, the log names the pool count and the host id, and the host
    // row stays.
    EXPECT_EQ(469, facade->m_errorCode);
    EXPECT_TRUE(log.contains("There are [2] drivepools for this NDMP HostId [3]"));
    EXPECT_EQ(1, count("MMNDMPHostInfo"));
}

// Every failing step of a delete in its own transaction keeps the host.
TEST_F(NdmpHostTest, AFailingStepOfADeleteKeepsTheHost)
{
    // Each pattern matches the statement of one step of the delete; code is what that step's
    // failure leaves.
    struct Case {
        const char* name;
        const char* pattern;
        int code;
    } cases[] = {
        {"transaction start", "BEGIN IMMEDIATE", 290},
        {"host read", "FROM \"MMNDMPHostInfo\"", 259},
        {"drive pools of the host", "FROM \"MMDrivePool\"", 259},
        {"host removal", "DELETE FROM \"MMNDMPHostInfo\"", 259},
        {"commit", "COMMIT", 254},
    };
    // The host is added once; each failing case keeps it, so the next case finds it again.
    world->addClient(5, "filer1", "filer1.example");
    world->addNdmpHost(3, 5, "u3", kNdmpSecret);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqDbClearFaults();
        zqArmFault(c.pattern, 1, 5, "database is locked");
        ZQMMDBNdmpHostInfo fresh;
        MMDeleteNdmpHostReq req;
        req.clientId = 5;
        EXPECT_EQ(-1, fresh.deleteNDMPHost(req, nullptr));
        EXPECT_EQ(c.code, fresh.m_errorCode);
        EXPECT_EQ(1, count("MMNDMPHostInfo"));
    }
    zqDbClearFaults();
    // With the faults cleared, the same delete succeeds, showing the host left by the failing
    // cases can still be deleted.
    MMDeleteNdmpHostReq req;
    req.clientId = 5;
    EXPECT_EQ(0, facade->deleteNDMPHost(req, nullptr));
    EXPECT_EQ(0, count("MMNDMPHostInfo"));
}

TEST_F(NdmpHostTest, ReadsFailOnEveryFault)
{
    // Rebuilds the rows for each sweep run. The clients get operating system type 3, so the
    // by-client read with type 3 finds host 4.
    auto fill = [&] {
        PoolWorld w(*db);
        w.addClient(40, "filer1", "filer1.example", 3);
        w.addClient(41, "filer2", "filer2.example", 3);
        w.addNdmpHost(3, 40, "ndmpuser", kNdmpSecret);
        w.addNdmpHost(4, 41, "ndmpuser", kNdmpSecret);
    };
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBNdmpHostInfo f;
        MMGetNDMPHostReq req;
        std::strcpy(req.hostName, "filer1");
        MMGetNDMPHostResp resp;
        int rc = f.getNDMPHostInfo(req, resp);
        f.freeGetNDMPHostResp(resp);
        // The by-client read runs only after the name read succeeded, so rc holds the first
        // failure.
        if (rc == 0) {
            MMGetNDMPHostResp byClient;
            rc = f.getNDMPHostInfoByClientIdAndOSType(41, 3, byClient, nullptr);
            f.freeGetNDMPHostResp(byClient);
        }
        // Records the result code and the facade's error state for the sweep to check against the
        // fault it armed.
        seen.take(rc, f);
        return seen;
    });
    zqSweepRead(db, fill, [&] {
        ZqReadSeen seen;
        ZQMMDBNdmpHostInfo f;
        MMGetNDMPListReq req;
        MMGetNDMPListResp resp;
        const int rc = f.getNDMPHostList(req, resp);
        seen.take(rc, f);
        // A failed list may leave entries, but never a positive count without an array. A
        // successful list has exactly the two hosts.
        EXPECT_FALSE(resp.numNDMPHosts > 0 && resp.ndmpHosts == nullptr);
        EXPECT_TRUE(rc != 0 || resp.numNDMPHosts == 2u);
        f.freeGetNDMPListResp(resp);
        return seen;
    });
}

} // namespace
