// Provisioning procedure exchange on the real tables and routines: what each
// procedure answers, what is copied back, Korvid requests, and every failure
// (procedure code, no row, an answer that is not a message, start and
// commit of the own transaction, a caller's transaction left alone).
#include "SProvFixture.h"

#include "db/DBtable.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

namespace {

// Fixture for the exchange tests: each test starts from the same seeded rows, can swap a
// procedure's body for a fixed answer, and builds a request that names only the seeded LUN.
class ExchangeTest : public SProvTest {
protected:
    void SetUp() override
    {
        SProvTest::SetUp();
        // Seeds the rows the assertions below read back: LUN 5 in array 1 with volume 100, owned
        // by user 3; host 8 of client 11 for user 4; and mount 50 of LUN 5 on host 8.
        array(1, 10, 100);
        lun(5, 1, 10, 100, 3);
        host(8, 11, 4);
        mount(50, 5, 8);
    }
    // Replaces a procedure's body by one that answers text.
    void answers(const char* procedure, const std::string& text)
    {
        // The new body is one SELECT that yields text in column o_outXML, so the facade receives
        // exactly text as the procedure's answer, whatever the real routine would compute.
        db->installRoutine(procedure, "SELECT " + ZqTestDatabase::lit(text) + " AS o_outXML");
    }
    // A message from client 11 for user 3 naming LUN 5 alone; flags pass straight through, which
    // is how the Korvid cases send 9.
    MMSProvInfo request(long long flags = 0)
    {
        MMSProvInfo info = message(flags, 11, 3);
        setLUNs(info, {lunInfo(5, 1, 10, 100)});
        return info;
    }
};

TEST_F(ExchangeTest, GetAnswersStoredLUNsWithMountsAndTheirArrays)
{
    MMSProvInfo info = message(0, 11, 3); // no LUN named: those of user 3
    // A null transaction makes the facade run the exchange in its own; the answer is copied into
    // info in place.
    ASSERT_EQ(0, facade.getSProvInfo(info, nullptr));
    const auto luns = lunsOf(info);
    ASSERT_EQ(1u, luns.size());
    EXPECT_EQ(5, sprovInt(luns.front(), MMSProvLUNInfo::kLUNId));
    EXPECT_EQ(3, sprovEntityId<UserEntity>(luns.front(), MMSProvLUNInfo::kUser));
    const auto mounts = sprovList<MMSProvMountLUNInfo>(luns.front(), MMSProvLUNInfo::kMounts);
    ASSERT_EQ(1u, mounts.size());
    EXPECT_EQ(50, sprovInt(mounts.front(), MMSProvMountLUNInfo::kMountLUNId));
    // Arrays come back at message level, nested family, array, pool, volume, not under the LUN;
    // one entry at each level down to vol100 shows only the seeded array is sent.
    const auto families = sprovList<MMSProvArrayFamilyInfo>(info, MMSProvInfo::kArrayFamilies);
    ASSERT_EQ(1u, families.size());
    const auto arrays = sprovList<MMSProvArrayInfo>(families.front(), MMSProvArrayFamilyInfo::kArrays);
    ASSERT_EQ(1u, arrays.size());
    const auto pools = sprovList<MMSProvStoragePoolInfo>(arrays.front(), MMSProvArrayInfo::kStoragePools);
    ASSERT_EQ(1u, pools.size());
    const auto volumes = sprovList<MMSProvArrayVolumeInfo>(pools.front(), MMSProvStoragePoolInfo::kVolumes);
    ASSERT_EQ(1u, volumes.size());
    EXPECT_EQ("vol100", sprovText(volumes.front(), MMSProvArrayVolumeInfo::kName));
    // A successful exchange leaves the error code at 0.
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(ExchangeTest, KorvidRequestsGoToTheirTwinAndComeBackFlaggedEight)
{
    // The request documents are debug lines.
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    // A fresh facade made after the setting is in place; it shadows the fixture's one.
    ZQMMDBSProvInfo facade;
    // Each case pairs an operation with the name of the Korvid procedure it must call instead of
    // its base one.
    struct Case {
        const char* name;
        int (ZQMMDBSProvInfo::*op)(MMSProvInfo&, DBtran*);
        const char* twin;
    };
    const Case cases[] = {
        {"get", &ZQMMDBSProvInfo::getSProvInfo, "SProv_GetKorvidSProvInfo"},
        {"update", &ZQMMDBSProvInfo::updateSProvInfo, "SProv_UpdateKorvidSProvInfo"},
        {"pre-process", &ZQMMDBSProvInfo::preProcessProvisionOp, "SProv_PreProcessSProvOperationKorvid"},
        {"map", &ZQMMDBSProvInfo::addMountInfo, "SProv_PreProcessSProvMapOperationKorvid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink per case, so log lines of an earlier case cannot satisfy a later case's
        // checks.
        RecordingLogSink log;
        // Flags 9 go in and every operation must hand back exactly 8, with the debug log naming
        // the twin both for its input and its output.
        MMSProvInfo info = request(9);
        ASSERT_EQ(0, (facade.*c.op)(info, nullptr));
        EXPECT_EQ(8, flagsOf(info));
        EXPECT_TRUE(log.contains(std::string("Input to SP ") + c.twin + ":["));
        EXPECT_TRUE(log.contains(std::string("Output from SP ") + c.twin + ":["));
    }
}

TEST_F(ExchangeTest, UpdateStoresLUNStateAndMapRecordsMounts)
{
    MMSProvInfo info = request();
    std::list<MMSProvLUNInfo> luns = lunsOf(info);
    // Status 70 and expiry 1234 are set only in the message; the update procedure must persist
    // both to SProvLUN.
    sprovSetInt(luns.front(), MMSProvLUNInfo::kStatus, 70);
    sprovSetInt(luns.front(), MMSProvLUNInfo::kExpiryTime, 1234);
    setLUNs(info, luns);
    ASSERT_EQ(0, facade.updateSProvInfo(info, nullptr));
    EXPECT_EQ(70, value("SELECT Status FROM SProvLUN WHERE LUNId = 5"));
    EXPECT_EQ(1234, value("SELECT ExpiryTime FROM SProvLUN WHERE LUNId = 5"));

    // A mount naming only host 8 and no id: the map operation must create the row and return its
    // new id, which lies above the seeded 50.
    MMSProvMountLUNInfo mount;
    sprovSetInt(mount, MMSProvMountLUNInfo::kHostId, 8);
    sprovSetList(luns.front(), MMSProvLUNInfo::kMounts, std::list<MMSProvMountLUNInfo> {mount});
    setLUNs(info, luns);
    ASSERT_EQ(0, facade.addMountInfo(info, nullptr));
    const auto mounts = sprovList<MMSProvMountLUNInfo>(lunsOf(info).front(), MMSProvLUNInfo::kMounts);
    ASSERT_EQ(1u, mounts.size());
    const long long newMount = sprovInt(mounts.front(), MMSProvMountLUNInfo::kMountLUNId);
    EXPECT_GT(newMount, 50);
    EXPECT_EQ(1, rows("SProvMountLUN", "MountLUNId = " + n(newMount) + " AND LUNId = 5 AND HostId = 8"));
    // Mapping leaves LUN 5 at status 59, replacing the 70 stored by the update above.
    EXPECT_EQ(59, value("SELECT Status FROM SProvLUN WHERE LUNId = 5"));
}

TEST_F(ExchangeTest, ResolveGivesUserlessLUNsTheUserOfTheClientsHostAndCleanupDropsUnusedVolumes)
{
    // A request from client 11 with no user, naming a LUN with id 0: the LUN is given user 4, the
    // user of host 8 that belongs to client 11.
    MMSProvInfo info = message(0, 11);
    setLUNs(info, {lunInfo(0, 1, 10, 100)});
    ASSERT_EQ(0, facade.resolveLunsToUsers(info, nullptr));
    EXPECT_EQ(4, sprovEntityId<UserEntity>(lunsOf(info).front(), MMSProvLUNInfo::kUser));

    // Client 99 has no host, so resolving fails with -1 and code 70021.
    MMSProvInfo unknown = message(0, 99);
    setLUNs(unknown, {lunInfo(0, 1, 10, 100)});
    EXPECT_EQ(-1, facade.resolveLunsToUsers(unknown, nullptr));
    EXPECT_EQ(70021, facade.getErrorCode());

    // LUN 6 is gone and its volume 101 unused: removed; volume 100 is LUN 5's.
    db->insert("SProvArrayVolume", {{"VolumeId", "101"}, {"StoragePoolId", "10"}, {"ArrayNum", "1"}});
    MMSProvInfo cleanup = message();
    setLUNs(cleanup, {lunInfo(6, 1, 10, 101), lunInfo(7, 1, 10, 100)});
    // Cleanup works on the tables only: the message must come back byte for byte as it went in.
    const std::string before = xml(cleanup);
    ASSERT_EQ(0, facade.doSProvCleanUp(cleanup, nullptr));
    EXPECT_EQ(0, rows("SProvArrayVolume", "VolumeId = 101"));
    EXPECT_EQ(1, rows("SProvArrayVolume", "VolumeId = 100"));
    EXPECT_EQ(before, xml(cleanup));
}

TEST_F(ExchangeTest, ProcedureErrorsFailBaseOperationsOnlyAbovezeroAndKorvidOnAnyCode)
{
    // A LUN that does not exist: the real body answers 70021.
    MMSProvInfo info = message(0, 11, 3);
    setLUNs(info, {lunInfo(77, 1, 10, 100, 70)});
    const std::string before = xml(info);
    // A base operation that fails returns -1, keeps the code and text on the facade, and leaves
    // the message untouched.
    EXPECT_EQ(-1, facade.updateSProvInfo(info, nullptr));
    EXPECT_EQ(70021, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("LUN 77 does not exist"));
    EXPECT_EQ(before, xml(info));

    // The Korvid twin of the same request reports the failure inside the message as well, with the
    // procedure's exact text.
    MMSProvInfo korvid = info;
    EXPECT_EQ(-1, facade.updateKorvidSProvInfo(korvid, nullptr));
    EXPECT_EQ(70021, sprovInt(korvid, MMSProvInfo::kErrorCode));
    EXPECT_EQ("LUN 77 does not exist.", sprovText(korvid, MMSProvInfo::kErrorString));

    // An answer with code -1: success for the base operation (copied back),
    // failure for its twin.
    answers("Sprov_UpdateSProvInfo", "<MMSProvInfo errorCode=\"-1\"><LUNs/></MMSProvInfo>");
    answers("SProv_UpdateKorvidSProvInfo", "<MMSProvInfo errorCode=\"-1\" errorString=\"odd\"/>");
    // A new facade, so the 70021 kept by the fixture's facade cannot show through getErrorCode.
    ZQMMDBSProvInfo fresh;
    MMSProvInfo base = request();
    ASSERT_EQ(0, fresh.updateSProvInfo(base, nullptr));
    EXPECT_TRUE(lunsOf(base).empty()); // replaced, not merged
    EXPECT_EQ(0, fresh.getErrorCode());
    MMSProvInfo twin = request();
    EXPECT_EQ(-1, fresh.updateKorvidSProvInfo(twin, nullptr));
    EXPECT_EQ(-1, fresh.getErrorCode());
    EXPECT_EQ(-1, sprovInt(twin, MMSProvInfo::kErrorCode));
    EXPECT_EQ("odd", sprovText(twin, MMSProvInfo::kErrorString));
    // Because the twin failed, its answer was not copied: the request's one LUN is still there.
    EXPECT_EQ(1u, lunsOf(twin).size());
}

TEST_F(ExchangeTest, NoRowAndAnswersThatAreNotMessagesFailWithTheirCodes)
{
    struct Case {
        const char* name;
        const char* procedure;
        int (ZQMMDBSProvInfo::*op)(MMSProvInfo&, DBtran*);
        const char* body;
        int code;
    };
    // A body filtered by WHERE 0 yields no row, which each operation reports with its own code; a
    // NULL answer or a root element other than MMSProvInfo gives 70020.
    const Case cases[] = {
        {"update, no row", "Sprov_UpdateSProvInfo", &ZQMMDBSProvInfo::updateSProvInfo, "SELECT 'x' AS o_outXML WHERE 0",
         70019},
        {"pre-process, no row", "SProv_PreProcessSProvOperation", &ZQMMDBSProvInfo::preProcessProvisionOp,
         "SELECT 'x' AS o_outXML WHERE 0", 70006},
        {"get, no row", "Sprov_GetSProvInfo", &ZQMMDBSProvInfo::getSProvInfo, "SELECT 'x' AS o_outXML WHERE 0", 70001},
        {"map, no row", "SProv_PreProcessSProvMapOperation", &ZQMMDBSProvInfo::addMountInfo,
         "SELECT 'x' AS o_outXML WHERE 0", 70008},
        {"cleanup, no row", "SProv_CleanupOperation", &ZQMMDBSProvInfo::doSProvCleanUp,
         "SELECT 'x' AS o_outXML WHERE 0", 70007},
        {"get, null answer", "Sprov_GetSProvInfo", &ZQMMDBSProvInfo::getSProvInfo, "SELECT NULL AS o_outXML", 70020},
        {"get, not a message", "Sprov_GetSProvInfo", &ZQMMDBSProvInfo::getSProvInfo, "SELECT '<Other/>' AS o_outXML",
         70020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The real body is saved and put back at the end of each pass; the checks in between are
        // EXPECTs, so the loop always reaches the restore and later cases see the real routine.
        const std::string saved = db->routineBody(c.procedure);
        db->installRoutine(c.procedure, c.body);
        ZQMMDBSProvInfo f;
        MMSProvInfo info = request();
        const std::string before = xml(info);
        EXPECT_EQ(-1, (f.*c.op)(info, nullptr));
        EXPECT_EQ(c.code, f.getErrorCode());
        // Every failure must also leave some error text, not only a code.
        EXPECT_NE('\0', f.m_errorString[0]);
        EXPECT_EQ(before, xml(info));
        db->installRoutine(c.procedure, saved);
    }
}

// Every entry of an answer is read when it arrives: an answer whose list
// holds an entry that cannot be read fails the exchange with 70020 and
// leaves the caller's message as it was (it is never taken for an answer
// without entries).
TEST_F(ExchangeTest, AnAnswerWithAnUnreadableEntryFailsAndLeavesTheMessageAsItWas)
{
    // Three unreadable answers: a LUN id that is not a number, an unknown element inside the LUN
    // list, and a mount id that is not a number one level deeper.
    const char* const answers_[] = {
        "<MMSProvInfo><LUNs><MMSProvLUNInfo LUNId=\"abc\"/></LUNs></MMSProvInfo>",
        "<MMSProvInfo><LUNs><MMSProvLUNInfo LUNId=\"5\"/><Unknown/></LUNs></MMSProvInfo>",
        "<MMSProvInfo><LUNs><MMSProvLUNInfo LUNId=\"5\"><mounts><MMSProvMountLUNInfo mountLUNId=\"x\"/></mounts>"
        "</MMSProvLUNInfo></LUNs></MMSProvInfo>",
    };
    for (const char* answer : answers_) {
        SCOPED_TRACE(answer);
        answers("Sprov_GetSProvInfo", answer);
        ZQMMDBSProvInfo f;
        MMSProvInfo info = request();
        const std::string before = xml(info);
        EXPECT_EQ(-1, f.getSProvInfo(info, nullptr));
        EXPECT_EQ(70020, f.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("not readable")) << f.m_errorString;
        EXPECT_EQ(before, xml(info));
        // The request's single LUN is still present, so the answer was not taken as an empty list.
        EXPECT_EQ(1u, lunsOf(info).size());
    }
}

TEST_F(ExchangeTest, OwnTransactionStartAndCommitFailuresLeaveEverythingAsItWas)
{
    MMSProvInfo info = request();
    std::list<MMSProvLUNInfo> luns = lunsOf(info);
    sprovSetInt(luns.front(), MMSProvLUNInfo::kStatus, 70);
    setLUNs(info, luns);
    const std::string before = xml(info);

    // Arms an injected failure on BEGIN: the update fails with 290 before the procedure runs, and
    // the message is unchanged.
    zqArmFault("BEGIN", 1, 5, "database is locked (injected)");
    EXPECT_EQ(-1, facade.updateSProvInfo(info, nullptr));
    EXPECT_EQ(290, facade.getErrorCode());
    EXPECT_EQ(before, xml(info));

    // A copy holding status 70, sent through the Korvid twin with an injected failure on COMMIT
    // this time.
    MMSProvInfo korvid = info;
    zqArmFault("COMMIT", 1, 5, "database is locked (injected)");
    EXPECT_EQ(-1, facade.updateKorvidSProvInfo(korvid, nullptr));
    EXPECT_EQ(254, facade.getErrorCode());
    EXPECT_EQ(254, sprovInt(korvid, MMSProvInfo::kErrorCode));
    // The table still holds status 0, so the uncommitted write was undone, and flags 0 show the
    // answer was not copied into the message.
    EXPECT_EQ(0, value("SELECT Status FROM SProvLUN WHERE LUNId = 5"));
    EXPECT_EQ(0, flagsOf(korvid));
}

TEST_F(ExchangeTest, CallersTransactionIsNeverEnded)
{
    // The caller's transaction must still be open after a failed call and after a successful one.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    MMSProvInfo bad = message();
    setLUNs(bad, {lunInfo(77, 1, 10, 100)});
    EXPECT_EQ(-1, facade.updateSProvInfo(bad, &tran));
    EXPECT_TRUE(tran.isStarted());
    MMSProvInfo info = request();
    std::list<MMSProvLUNInfo> luns = lunsOf(info);
    sprovSetInt(luns.front(), MMSProvLUNInfo::kStatus, 90);
    setLUNs(info, luns);
    ASSERT_EQ(0, facade.updateSProvInfo(info, &tran));
    EXPECT_TRUE(tran.isStarted());
    // Rolling back the caller's transaction restores status 0, which proves the update at status
    // 90 ran inside it and was never committed by the facade.
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, value("SELECT Status FROM SProvLUN WHERE LUNId = 5"));
}

TEST_F(ExchangeTest, PreProcessKeepsAssociationsAndPasswordsNeverReachTheLog)
{
    // The request documents are debug lines: passwords stay out of them too.
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    ZQMMDBSProvInfo facade;
    // The fixed answer carries an associations element and an empty LUN list; afterwards the
    // message's XML must hold no associations element and its LUNs are replaced by the empty list.
    answers("SProv_PreProcessSProvOperation",
            "<MMSProvInfo errorCode=\"0\"><associations><X/></associations><LUNs/></MMSProvInfo>");
    MMSProvInfo info = request();
    // A password is placed in the request's array so the logged input can be checked for it.
    MMSProvArrayInfo array;
    sprovSetInt(array, MMSProvArrayInfo::kArrayNum, 1);
    sprovSetText(array, MMSProvArrayInfo::kLoginPassword, "pw-in-message");
    MMSProvArrayFamilyInfo family;
    sprovSetList(family, MMSProvArrayFamilyInfo::kArrays, std::list<MMSProvArrayInfo> {array});
    sprovSetList(info, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
    RecordingLogSink log;
    ASSERT_EQ(0, facade.preProcessProvisionOp(info, nullptr));
    EXPECT_EQ(std::string::npos, xml(info).find("<associations>"));
    EXPECT_TRUE(lunsOf(info).empty());
    EXPECT_TRUE(log.contains("Input to SP SProv_PreProcessSProvOperation:["));
    EXPECT_FALSE(log.contains("pw-in-message"));

    // The real body: an array the tables do not know is refused.
    MMSProvInfo unknown = message();
    setLUNs(unknown, {lunInfo(0, 9, 10, 100)});
    ZQMMDBSProvInfo f;
    db->installRoutine("SProv_PreProcessSProvOperationKorvid", db->routineBody("SProv_PreProcessSProvOperationKorvid"));
    // With the routine in place, array 9 is unknown to the tables, and the Korvid pre-process
    // writes 70021 into the message.
    EXPECT_EQ(-1, f.preProcessKorvidProvisionOp(unknown, nullptr));
    EXPECT_EQ(70021, sprovInt(unknown, MMSProvInfo::kErrorCode));
}

} // namespace
