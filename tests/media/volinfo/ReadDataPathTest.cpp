// Choice of the data path that reads a volume: the database's own choice over
// real libraries, pools and hosts, the procedure's outcomes, what the job
// manager is told, the pending-reason message, and the information event of a
// restore served by another media agent. Rows of the test's own (Choice) stand
// in only for shapes the database's body does not give: return codes, a
// failure type, a host id apart from the client id, a job type without its
// job row.
#include "VolInfoFixture.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBVolInfo.h"
#include "log/MMS2BaseError.h"
#include "services/ZQPI_Platform.h"
#include "support/RecordingJobManager.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Kind = ZQJobManagerRequest::Kind;

constexpr long long kJob = 4242;
constexpr int kPathVolume = 42;
constexpr int kProposed = 11; // the media agent the caller proposes

// Notes the inputs of each call of the choice procedure in t_calls.
const std::string kNoteCall = "INSERT INTO t_calls (volumeId, spare, proposed, copyId, jobId, ignoreCheck, pass1, "
                              "pass2, passText) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9);\n";

// What a procedure of the test's own answers for one volume.
struct Choice {
    int retcode = 0;
    std::string mediaAgentName = "ma1.example";
    int clientId = 12;
    int nasClientId = 0;
    int clientReleaseId = 17;
    std::string filerName = "";
    int hostId = 5;
    int drivePoolId = 7;
    int drivePoolType = 1;
    int libraryId = 3;
    int libraryTypeId = 3;
    int libraryAttribute = 64;
    std::string libraryName = "lib3";
    std::string libraryAliasName = "Disk library 3";
    std::string barCode = "BC0042";
    int jobOpType = 0;
    int failureType = 9;
};

class ReadDataPathTest : public VolInfoTest {
protected:
    RecordingJobManager jobManager;
    ScopedTestSettings settings;

    void SetUp() override
    {
        VolInfoTest::SetUp();
        settings.set("HubkeeperHostName", "hub.example");
        settings.set("DebugLevel", "3"); // the data path chosen is a debug line
        db->exec("CREATE TABLE t_calls (n INTEGER PRIMARY KEY, volumeId INTEGER, spare INTEGER, proposed INTEGER, "
                 "copyId INTEGER, jobId INTEGER, ignoreCheck INTEGER, pass1 INTEGER, pass2 INTEGER, passText TEXT)");
        // The database's own choice, each call noted.
        db->installRoutine("MMS2GetMAAndDPForVolume", kNoteCall + db->routineBody("MMS2GetMAAndDPForVolume"));
    }

    // Volume 42 on medium BC0042 of library 3 ("lib3", alias "Disk library
    // 3", type 3, attribute bits 64); master pool 30 of the library with
    // drive pool 7 (type 1) of media agent 12 (ma1.example, release 17,
    // enabled and online), whose NDMP host 60 is filer 21 (filer.example).
    void addWorld()
    {
        addLibrary(3);
        db->exec("UPDATE MMLibrary SET LibraryTypeId = 3, LibraryAttribute = 64, AliasName = 'Disk library 3' "
                 "WHERE LibraryId = 3");
        db->exec("INSERT INTO MMMedia (MediaId, BarCode, LibraryId, MediaTypeId) VALUES (420, 'BC0042', 3, 1)");
        addVolume(kPathVolume, "V42", 1, 2, 420, 0);
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (30, 3)");
        addPool(7, 1, 12);
        addMediaAgent(12, "ma1.example", 17);
        db->exec("INSERT INTO MMNDMPHostInfo (NDMPHostId, NasClientId) VALUES (60, 21)");
        addClient(21, "filer.example");
    }
    void addPool(int drivePoolId, int type, int clientId)
    {
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolType, enabled, masterPoolId, clientId, ndmpHostId) "
                 "VALUES (" +
                 n(drivePoolId) + ", " + n(type) + ", 1, 30, " + n(clientId) + ", 60)");
    }
    void addMediaAgent(int clientId, const std::string& hostName, int release = 0)
    {
        addClient(clientId, hostName);
        db->exec("UPDATE APP_Client SET releaseId = " + n(release) + " WHERE id = " + n(clientId));
        db->insertRow("MMHost", {{"ClientId", clientId}, {"MmHostSoftState", 1}, {"MmHostEnabled", 1}});
    }
    void setOnline(int clientId, bool online)
    {
        db->exec("UPDATE MMHost SET MmHostSoftState = " + n(online ? 1 : 0) + " WHERE ClientId = " + n(clientId));
    }

    // Answers c for the volume from a procedure of the test's own.
    void setChoice(const Choice& c, int volumeId = kPathVolume)
    {
        db->exec("CREATE TABLE IF NOT EXISTS t_choice (volumeId INTEGER, i_retcode INTEGER, s_mediaAgentName TEXT, "
                 "i_clientId INTEGER, i_nasClientId INTEGER, i_clientReleaseId INTEGER, s_filerName TEXT, "
                 "i_hostId INTEGER, i_drivepoolId INTEGER, i_drivepoolType INTEGER, i_libraryId INTEGER, "
                 "i_libraryTypeId INTEGER, i_libraryAttribute INTEGER, s_libraryName TEXT, "
                 "s_libraryAliasName TEXT, s_barCode TEXT, i_jobOpType INTEGER, i_failureType INTEGER)");
        db->installRoutine(
            "MMS2GetMAAndDPForVolume",
            kNoteCall +
                "SELECT i_retcode, s_mediaAgentName, i_clientId, i_nasClientId, "
                "i_clientReleaseId, s_filerName, i_hostId, i_drivepoolId, i_drivepoolType, "
                "i_libraryId, i_libraryTypeId, i_libraryAttribute, s_libraryName, "
                "s_libraryAliasName, s_barCode, ?1 AS o_volumeId, 0 AS i_mediaLocation, i_jobOpType, i_failureType "
                "FROM t_choice "
                "WHERE volumeId = ?1");
        db->exec("DELETE FROM t_choice WHERE volumeId = " + n(volumeId));
        db->insertRow("t_choice",
                      {{"volumeId", volumeId},
                       {"i_retcode", c.retcode},
                       {"s_mediaAgentName", c.mediaAgentName},
                       {"i_clientId", c.clientId},
                       {"i_nasClientId", c.nasClientId},
                       {"i_clientReleaseId", c.clientReleaseId},
                       {"s_filerName", c.filerName},
                       {"i_hostId", c.hostId},
                       {"i_drivepoolId", c.drivePoolId},
                       {"i_drivepoolType", c.drivePoolType},
                       {"i_libraryId", c.libraryId},
                       {"i_libraryTypeId", c.libraryTypeId},
                       {"i_libraryAttribute", c.libraryAttribute},
                       {"s_libraryName", c.libraryName},
                       {"s_libraryAliasName", c.libraryAliasName},
                       {"s_barCode", c.barCode},
                       {"i_jobOpType", c.jobOpType},
                       {"i_failureType", c.failureType}});
    }
    void addJobStats(long long jobId, int opType)
    {
        db->insertRow("JMJobStats", {{"jobId", jobId}, {"kelVaneId", 2}, {"opType", opType}});
    }
    void addJob(long long jobId, int opType)
    {
        db->insertRow("JMJobInfo", {{"jobId", jobId}, {"kelVaneId", 2}, {"opType", opType}});
    }
    void addClient(int id, const std::string& hostName)
    {
        db->insertRow("APP_Client", {{"id", id}, {"name", "client" + n(id)}, {"net_hostname", hostName}});
    }
    void addAppType(long long jobId, long long appType)
    {
        db->insertRow("EvRstTaskInfo", {{"jobId", jobId}, {"appTypeId", appType}});
    }
    void addTaskOption(long long jobId, int optionId, const std::string& value)
    {
        db->insertRow("EvTaskOption", {{"jobId", jobId}, {"optionId", optionId}, {"optionValue", value}});
    }
    // A restore job whose checks all read: job row, application type, client.
    void addRestoreJob(long long jobId, int opType = 5, long long appType = 33)
    {
        addJob(jobId, opType);
        addAppType(jobId, appType);
        addClient(kProposed, "proposed.example");
    }

    std::string lastCall(const char* column)
    {
        return db->queryText(std::string("SELECT ") + column + " FROM t_calls ORDER BY n DESC LIMIT 1");
    }
    std::vector<RecordedEvent> eventsWithId(int id)
    {
        std::vector<RecordedEvent> out;
        for (const RecordedEvent& e : events.events())
            if (e.eventId == id)
                out.push_back(e);
        return out;
    }
};

std::vector<std::string> textsOf(const ArgumentInfo& args)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i)
        out.push_back(args[i].type == EV_ARG_TEXT ? std::string(args[i].text()) : std::string("#int"));
    return out;
}

// The record of media agent 12 (ma1.example, release 17, filer 21) and drive
// pool 7 of library 3, with the host id given.
void expectChosen(const ZQMMDBMediaAgentMedia_t& chosen, long long hostId)
{
    EXPECT_STREQ("ma1.example", chosen.mediaAgentName);
    EXPECT_EQ(12, chosen.clientId);
    EXPECT_EQ(21, chosen.nasClientId);
    EXPECT_EQ(17, chosen.clientReleaseId);
    EXPECT_STREQ("filer.example", chosen.filerName);
    EXPECT_EQ(hostId, chosen.hostId);
    EXPECT_EQ(7, chosen.drivePoolId);
    EXPECT_EQ(1, chosen.drivePoolType);
    EXPECT_EQ(3, chosen.libraryId);
    EXPECT_EQ(3, chosen.libraryTypeId);
    EXPECT_EQ(64, chosen.libraryAttribute);
    EXPECT_STREQ("lib3", chosen.libraryName);
    EXPECT_STREQ("Disk library 3", chosen.libraryAliasName);
}

// ---------------------------------------------------------------- outcomes

TEST_F(ReadDataPathTest, SuccessFillsTheRecordAndNamesTheMediaAgent)
{
    addWorld();
    addJobStats(kJob, 12);

    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    ASSERT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, kJob, chosen, 6));
    expectChosen(chosen, 12); // the host is keyed by its client id
    EXPECT_EQ(0, vol.getFailureType());
    EXPECT_TRUE(logs.contains("DATAPATH SELECTED = <12, ma1.example>, DRIVEPOOL <7> LIBRARY <3, Disk library 3>"));

    // Inputs in order: volume, spare flag, proposed client, copy, job, ignore
    // flag, pass-through values.
    EXPECT_EQ("42", lastCall("volumeId"));
    EXPECT_EQ("0", lastCall("spare"));
    EXPECT_EQ("11", lastCall("proposed"));
    EXPECT_EQ("6", lastCall("copyId"));
    EXPECT_EQ("4242", lastCall("jobId"));
    EXPECT_EQ("0", lastCall("ignoreCheck"));
    EXPECT_EQ("", lastCall("passText"));

    const auto init = jobManager.requestsOf(Kind::Init);
    ASSERT_EQ(1u, init.size());
    EXPECT_EQ("hub.example", init[0].hubHost);
    EXPECT_EQ(kJob, init[0].jobId);
    EXPECT_EQ(1, init[0].platformType);
    const auto set = jobManager.requestsOf(Kind::SetMediaAgent);
    ASSERT_EQ(1u, set.size());
    EXPECT_EQ("ma1.example", set[0].mediaAgentName);
    EXPECT_TRUE(jobManager.requestsOf(Kind::PendingCause).empty());
    EXPECT_TRUE(events.events().empty());
}

// Every column reaches its field, the host id and the failure type too, which
// the database's body gives as the client id and 0.
TEST_F(ReadDataPathTest, EveryColumnReachesItsField)
{
    Choice c;
    c.filerName = "filer.example";
    c.nasClientId = 21;
    setChoice(c);
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    ASSERT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, 0, chosen, 6));
    expectChosen(chosen, 5);
    EXPECT_EQ(9, vol.getFailureType());
}

// The database's choice: the proposed media agent, then a data path of the
// copy, then the lowest pool; only enabled pools of enabled, online hosts of
// the medium's library; none gives 322 with the library and the medium named.
TEST_F(ReadDataPathTest, TheDatabaseChoosesAnOnlinePoolOfTheMediumsLibrary)
{
    addWorld();
    addMediaAgent(13, "ma13.example");
    addPool(5, 1, 13); // lowest pool id
    addMediaAgent(kProposed, "proposed.example");
    addPool(9, 1, kProposed); // the proposed media agent's
    db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag) VALUES (6, 7, 12, 4)");
    addLibrary(4); // another library's pool is never chosen
    db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (40, 4)");
    db->exec("INSERT INTO MMDrivePool (drivePoolId, enabled, masterPoolId, clientId) VALUES (2, 1, 40, 12)");

    struct Case {
        const char* name;
        int proposed, copyId;
        const char* change; // SQL run before the call, or null
        int drivePoolId;
    };
    const Case cases[] = {
        {"the proposed media agent", kProposed, 6, nullptr, 9},
        {"a data path of the copy", 0, 6, nullptr, 7},
        {"the lowest pool", 0, 0, nullptr, 5},
        {"a disabled pool is passed over", 0, 0, "UPDATE MMDrivePool SET enabled = 0 WHERE drivePoolId = 5", 7},
        {"an offline host is passed over", kProposed, 0, "UPDATE MMHost SET MmHostSoftState = 0 WHERE ClientId = 11",
         7},
        {"a disabled host is passed over", 0, 6,
         "UPDATE MMHost SET MmHostEnabled = 0 WHERE ClientId = 12; "
         "UPDATE MMHost SET MmHostSoftState = 1 WHERE ClientId = 11",
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.change != nullptr)
            db->exec(c.change);
        ZQMMDBVolInfo vol;
        ZQMMDBMediaAgentMedia_t chosen;
        ASSERT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, c.proposed, 0, chosen, c.copyId));
        EXPECT_EQ(c.drivePoolId, chosen.drivePoolId);
        EXPECT_EQ(3, chosen.libraryId);
    }

    setOnline(kProposed, false);
    db->exec("UPDATE MMDrivePool SET enabled = 0");
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, 0, chosen, 6));
    EXPECT_EQ(322, vol.getErrorCode());
    EXPECT_EQ(-1, chosen.drivePoolId);
    EXPECT_EQ((std::vector<std::string> {"Disk library 3", "", "BC0042", "#int", "#int"}),
              textsOf(vol.getErrorMessageContainer().getArguments()));
}

// Return codes of the procedure (rows of the test's own).
TEST_F(ReadDataPathTest, FailureOutcomes)
{
    struct Case {
        const char* name;
        int retcode, drivePoolId, libraryId, clientId;
        int code;
        bool pendingCauseSent;
        const char* alias; // first two message arguments
        const char* mediaAgent;
        int clientIdInRecord;
    };
    const Case cases[] = {
        {"drive pool but a code", 555, 7, 3, 12, 555, false, "Disk library 3", "ma1.example", -1},
        {"no drive pool, code 0", 0, 0, 0, 0, 322, true, "", "", -1},
        {"no drive pool, code 0, library and agent named", 0, -1, 3, 12, 322, true, "Disk library 3", "ma1.example",
         -1},
        {"no drive pool, code 346", 346, 0, 0, 12, 346, true, "", "ma1.example", 12},
        {"no drive pool, another code", 369, 0, 3, 0, 369, true, "Disk library 3", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobManager.clear();
        Choice choice;
        choice.retcode = c.retcode;
        choice.drivePoolId = c.drivePoolId;
        choice.libraryId = c.libraryId;
        choice.clientId = c.clientId;
        choice.failureType = c.code;
        setChoice(choice);

        ZQMMDBVolInfo vol;
        ZQMMDBMediaAgentMedia_t chosen;
        EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, kJob, chosen, 0));
        EXPECT_EQ(c.code, vol.getErrorCode());
        EXPECT_EQ(c.code, vol.getFailureType());
        // The record is not written, but for the client id of code 346.
        EXPECT_EQ(c.clientIdInRecord, chosen.clientId);
        EXPECT_EQ(-1, chosen.drivePoolId);
        EXPECT_STREQ("", chosen.mediaAgentName);

        const EvMessageContainer& msg = vol.getErrorMessageContainer();
        EXPECT_EQ(0x2000019c, msg.getMessageID());
        const ArgumentInfo& args = msg.getArguments();
        ASSERT_EQ(5u, args.size());
        EXPECT_EQ((std::vector<std::string> {c.alias, c.mediaAgent, "BC0042", "#int", "#int"}), textsOf(args));
        EXPECT_EQ(MMS2BaseError::getEvEventErrorCodeID(c.code), args[3].int32Native());
        EXPECT_EQ(MMS2BaseError::getEvEventAdviseCode(c.code), args[4].int32Native());

        const auto pending = jobManager.requestsOf(Kind::PendingCause);
        EXPECT_TRUE(jobManager.requestsOf(Kind::SetMediaAgent).empty());
        if (!c.pendingCauseSent) {
            EXPECT_TRUE(jobManager.requests().empty());
            continue;
        }
        ASSERT_EQ(1u, pending.size());
        const ZQJobManagerRequest& p = pending[0];
        EXPECT_EQ(kJob, p.jobId);
        EXPECT_EQ(0x2000019c, p.messageId);
        EXPECT_EQ(0, p.number);
        EXPECT_FALSE(p.flag1);
        EXPECT_EQ(300, p.messageType);
        EXPECT_FALSE(p.flag2);
        EXPECT_EQ(0, p.colorLevel);
        EXPECT_EQ(0, p.causeFlags);
        EXPECT_EQ(0u, p.extra1);
        EXPECT_EQ(0u, p.extra2);
        ASSERT_EQ(5u, p.args.size());
        EXPECT_EQ(textsOf(args), textsOf(p.args));
        EXPECT_EQ(MMS2BaseError::getEvEventErrorCodeID(c.code), p.args[3].int32LittleEndian());
        EXPECT_EQ(MMS2BaseError::getEvEventAdviseCode(c.code), p.args[4].int32LittleEndian());
    }
    EXPECT_NE(0, MMS2BaseError::getEvEventAdviseCode(322)); // the advice of 322 has a text
}

// A failure type left from an earlier choice (rows of the test's own).
TEST_F(ReadDataPathTest, NoRowOrDatabaseErrorLeavesEverythingAsItWas)
{
    Choice c;
    c.drivePoolId = 0;
    c.failureType = 4;
    setChoice(c);
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    ASSERT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, 0, chosen, 0));
    ASSERT_EQ(322, vol.getErrorCode());
    jobManager.clear();
    logs.clear();

    for (bool fault : {false, true}) {
        SCOPED_TRACE(fault);
        if (fault)
            zqArmFault("EXEC MMS2GetMAAndDPForVolume", 1, 1, "disk I/O error");
        const int volumeId = fault ? kPathVolume : 99; // 99: the procedure returns no row
        EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(volumeId, kProposed, kJob, chosen, 0));
        EXPECT_EQ(259, vol.getErrorCode());
        EXPECT_EQ(4, vol.getFailureType());
        EXPECT_EQ(0x2000019c, vol.getErrorMessageContainer().getMessageID()); // the earlier message stays
        EXPECT_EQ(-1, chosen.clientId);
        EXPECT_TRUE(jobManager.requests().empty());
        EXPECT_TRUE(logs.lines().empty());
    }
}

TEST_F(ReadDataPathTest, JobTypesThatNameTheMediaAgent)
{
    struct Case {
        const char* name;
        int opType; // -1: no statistics row
        bool jmContext;
        bool set;
    };
    const Case cases[] = {
        {"restore", 5, false, true},
        {"type 12", 12, false, true},
        {"type 40", 40, false, true},
        {"type 105", 105, false, true},
        {"type 4", 4, false, false},
        {"unreadable", -1, false, true},
        {"job manager context", 12, true, false},
    };
    addWorld();
    long long job = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++job;
        jobManager.clear();
        if (c.opType >= 0)
            addJobStats(job, c.opType);
        ZQMMDBVolInfo vol;
        if (c.jmContext)
            vol.setJmContext();
        ZQMMDBMediaAgentMedia_t chosen;
        ASSERT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, job, chosen, 0));
        EXPECT_EQ(c.set ? 1u : 0u, jobManager.requestsOf(Kind::SetMediaAgent).size());
        EXPECT_EQ(c.set ? 1u : 0u, jobManager.requestsOf(Kind::Init).size());
    }
    EXPECT_TRUE(logs.contains("Failed to determine job type."));

    // Job id 0: nobody is told anything.
    jobManager.clear();
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    ASSERT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, 0, chosen, 0));
    EXPECT_TRUE(jobManager.requests().empty());
}

TEST_F(ReadDataPathTest, JobManagerContextSendsNoPendingCause)
{
    addWorld();
    setOnline(12, false); // no drive pool can read the volume
    ZQMMDBVolInfo vol;
    vol.setJmContext();
    ZQMMDBMediaAgentMedia_t chosen;
    EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, kJob, chosen, 0));
    EXPECT_EQ(322, vol.getErrorCode());
    EXPECT_EQ(5u, vol.getErrorMessageContainer().getArguments().size());
    EXPECT_TRUE(jobManager.requests().empty());
}

TEST_F(ReadDataPathTest, UnreachableJobManagerIsLoggedAndTheChoiceGoesOn)
{
    addJobStats(kJob, 12);
    addWorld();
    jobManager.setThrowOnInit(true);
    ZQPI_Focus::setFocus("InstanceA");
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    EXPECT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, kJob, chosen, 0));
    EXPECT_EQ(7, chosen.drivePoolId);
    EXPECT_TRUE(logs.contains("Failed to set the media agent of JobId 4242"));
    EXPECT_EQ("InstanceA", ZQPI_Focus::getFocus());

    setOnline(12, false);
    EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, kJob, chosen, 0));
    EXPECT_EQ(322, vol.getErrorCode());
    EXPECT_TRUE(logs.contains("Failed to setup and initialize the JobClient to send a pending reason"));
    EXPECT_TRUE(jobManager.requests().empty()); // a client that is not ready sends nothing
    EXPECT_EQ("InstanceA", ZQPI_Focus::getFocus());
    ZQPI_Focus::setFocus(ZQPI_DEFAULT_INSTANCE);
}

// ---------------------------------------------------------------- restore check

TEST_F(ReadDataPathTest, RestoreServedByAnotherMediaAgentRaisesTheInformationEvent)
{
    struct Case {
        const char* name;
        int drivePoolType, clientId, nasClientId;
        std::vector<std::string> args; // empty: no event
    };
    const Case cases[] = {
        {"NDMP pool, another filer", 3, 12, 21, {"proposed.example", "filer.example"}},
        {"NDMP pool, the proposed filer", 3, 12, kProposed, {}},
        {"plain pool, another agent", 1, 12, 21, {"proposed.example", "ma1.example"}},
        {"plain pool, the proposed agent", 1, kProposed, 21, {}},
    };
    addWorld();
    addRestoreJob(kJob); // a restore: the database gives its job type, 5
    db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (" + n(kProposed) + ", 1, 1)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        db->exec("UPDATE MMDrivePool SET drivePoolType = " + n(c.drivePoolType) + ", clientId = " + n(c.clientId) +
                 " WHERE drivePoolId = 7");
        db->exec("UPDATE MMNDMPHostInfo SET NasClientId = " + n(c.nasClientId) + " WHERE NDMPHostId = 60");
        ZQMMDBVolInfo vol;
        ZQMMDBMediaAgentMedia_t chosen;
        ASSERT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, kJob, chosen, 0));
        const auto raised = eventsWithId(0x20000189);
        if (c.args.empty()) {
            EXPECT_TRUE(raised.empty());
            continue;
        }
        ASSERT_EQ(1u, raised.size());
        EXPECT_EQ(EvSeverity::Info, raised[0].severity);
        EXPECT_EQ(kJob, raised[0].number);
        std::vector<std::string> texts;
        for (const RecordedArg& a : raised[0].args)
            texts.push_back(a.text);
        EXPECT_EQ(c.args, texts);
    }

    // Inside the job manager no job client is made, but the restore check
    // still runs and raises the event.
    addJobStats(kJob, 5);
    events.clear();
    jobManager.clear();
    db->exec("UPDATE MMDrivePool SET drivePoolType = 1, clientId = 12 WHERE drivePoolId = 7");
    ZQMMDBVolInfo vol;
    vol.setJmContext();
    ZQMMDBMediaAgentMedia_t chosen;
    ASSERT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, kJob, chosen, 0));
    EXPECT_TRUE(jobManager.requests().empty());
    EXPECT_EQ(1u, eventsWithId(0x20000189).size());
}

// A restore job type without the job rows it comes from (rows of the test's own).
TEST_F(ReadDataPathTest, RestoreCheckSkipsAndFailures)
{
    // Each job differs in one thing from a restore whose checks all read.
    struct Case {
        const char* name;
        long long job;
        int result;
        int code;
        const char* line;
    };
    const long long base = 500;
    addClient(kProposed, "proposed.example");
    // 501: replication job (task option set) - no client read, no event.
    addJob(501, 5);
    addTaskOption(501, 0x6b69526b, "1");
    // 502: job row of type 29 - no application type, no client read.
    addJob(502, 29);
    // 503: application type 81 - no client read.
    addJob(503, 5);
    addAppType(503, 81);
    // 504: no job row.
    // 505: no application type.
    addJob(505, 5);
    // 506: the proposed client does not exist.
    addJob(506, 5);
    addAppType(506, 33);
    const Case cases[] = {
        {"replication job", base + 1, 0, 0, nullptr},
        {"job type 29", base + 2, 0, 0, nullptr},
        {"application type 81", base + 3, 0, 0, nullptr},
        {"job row missing", base + 4, -1, 259, "Failed to get jobOptype for the jobId [504], error ["},
        {"application type unreadable", base + 5, -1, 259,
         "Failed to check the appType for current restore Job [Id 505}."},
        {"client missing", base + 6, -1, 259, "Failed APP_Client info for Host 99, due to error 259"},
    };
    Choice choice;
    choice.jobOpType = 5; // clientId 12 differs from every proposed client
    setChoice(choice);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        logs.clear();
        ZQMMDBVolInfo vol;
        ZQMMDBMediaAgentMedia_t chosen;
        const int proposed = c.job == base + 6 ? 99 : kProposed;
        EXPECT_EQ(c.result, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, proposed, c.job, chosen, 0));
        EXPECT_EQ(7, chosen.drivePoolId); // the record is filled before the check
        EXPECT_TRUE(eventsWithId(0x20000189).empty());
        if (c.result != 0) {
            EXPECT_EQ(c.code, vol.getErrorCode());
            EXPECT_TRUE(logs.contains(c.line)) << c.line;
        }
    }

    // A task option that cannot be read.
    addJob(600, 5);
    addAppType(600, 33);
    zqArmFault("FROM \"EvTaskOption\"", 1, 1, "disk I/O error");
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, 600, chosen, 0));
    EXPECT_EQ(259, vol.getErrorCode());
    EXPECT_TRUE(logs.contains("Failed to check if this is a VSA replication JobId 600."));

    // No restore check without a proposed client or for another job type.
    zqDbClearFaults();
    events.clear();
    EXPECT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, 0, 504, chosen, 0));
    choice.jobOpType = 6;
    setChoice(choice);
    EXPECT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, 504, chosen, 0));
    EXPECT_TRUE(events.events().empty());
}

// ---------------------------------------------------------------- inputs and scope

// Job ids beyond the procedure's and the job tables' 32 bits.
TEST_F(ReadDataPathTest, JobIdAbove2To31)
{
    // The procedure takes the job id in 32 bits: a wider one is refused
    // before anything is read (cut to 32 bits it would name job 5), and the
    // job manager hears nothing of it.
    const long long job = (1LL << 32) + 5;
    EXPECT_THROW(addJobStats(job, 12), std::runtime_error); // refused by the 32-bit column
    addJobStats(5, 4);                                      // what the low 32 bits would find
    addJob(5, 29);
    addClient(kProposed, "proposed.example");
    Choice c;
    c.jobOpType = 5;
    setChoice(c);
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    for (const long long wide : {job, (1LL << 31) + 7}) {
        SCOPED_TRACE(wide);
        const long long calls = db->queryInt("SELECT COUNT(*) FROM t_calls");
        EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, wide, chosen, 0));
        EXPECT_EQ(103, vol.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(vol.m_errorString).find("job id"));
        EXPECT_EQ(calls, db->queryInt("SELECT COUNT(*) FROM t_calls"));
        EXPECT_TRUE(jobManager.requestsOf(Kind::SetMediaAgent).empty());
        EXPECT_TRUE(jobManager.requestsOf(Kind::PendingCause).empty());
        EXPECT_TRUE(eventsWithId(0x20000189).empty());
    }

    // A job id that fits is bound as it is.
    EXPECT_EQ(0, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, 0, (1LL << 31) - 1, chosen, 0));
    EXPECT_EQ("2147483647", lastCall("jobId"));
}

TEST_F(ReadDataPathTest, InputsAndTheSpareFlagOfOneCall)
{
    addWorld();
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_IGNORE_RESTORE_VERSION_CHECK', 1)");
    ZQMMDBVolInfo vol;
    ZQMMDBMediaAgentMedia_t chosen;
    ASSERT_EQ(0,
              vol.getMediaAgentAndDrivePoolForVolume_AF(kPathVolume, kProposed, 0, chosen, 71, 72, 8, "O'Brien; --"));
    EXPECT_EQ("1", lastCall("ignoreCheck"));
    EXPECT_EQ("71", lastCall("pass1"));
    EXPECT_EQ("72", lastCall("pass2"));
    EXPECT_EQ("8", lastCall("copyId"));
    EXPECT_EQ("O'Brien; --", lastCall("passText")); // a bound value, never SQL

    ZQMMDBMediaAgentMedia_t spare;
    ASSERT_EQ(0, vol.getDrivePoolForMediaAgentAndSpareVolume(kPathVolume, kProposed, 0, spare));
    EXPECT_EQ("1", lastCall("spare"));
    EXPECT_EQ("0", lastCall("copyId"));
    EXPECT_EQ(7, spare.drivePoolId);
    // The same object, another volume: not a spare volume.
    int drivePool = -5;
    ASSERT_EQ(0, vol.getDrivePoolForMediaAgentAndVolume(kPathVolume, kProposed, 0, drivePool));
    EXPECT_EQ("0", lastCall("spare"));
    EXPECT_EQ(7, drivePool);

    setOnline(12, false);
    drivePool = -5;
    EXPECT_EQ(-1, vol.getDrivePoolForMediaAgentAndVolume(kPathVolume, kProposed, 0, drivePool));
    EXPECT_EQ(-5, drivePool);
    EXPECT_EQ(-1, vol.getDrivePoolForMediaAgentAndSpareVolume(kPathVolume, kProposed, 0, spare));
    EXPECT_EQ("1", lastCall("spare"));
    EXPECT_EQ(-1, vol.getMediaAgentAndDrivePoolForVolume(kPathVolume, kProposed, 0, spare, 0));
    EXPECT_EQ("0", lastCall("spare"));
}

} // namespace
