// Volume actions, retry counts and prune flags of a set's volumes, over real
// volume and action rows, and the volumes of a delete updated through the
// real body of MM_SMUpdateSMVolumeTable.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMUpdateSMVolumeTable.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture: three SMVolume rows and a set whose volume list copies them in the same order, so
// volume(0), volume(1) and volume(2) are volumes 7, 8 and 9. SetUp leaves tran open, so each test
// commits it or calls the methods without it.
class SnapVolActionsTest : public ZqDbTest {
protected:
    // Volumes 7 (mount status 79, retry count 3, prune flags 0), 8 (mount
    // status 79, retry 4, prune flags 6) and 9 (mount status 59, retry 5,
    // prune flags 2), all of deployment 2.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Each row is {volume id, mount status, retry count, prune flags}. The same array feeds
        // both the database rows and the in-memory volumes, so the two start out equal.
        const int volumes[][4] = {{7, 79, 3, 0}, {8, 79, 4, 6}, {9, 59, 5, 2}};
        for (const auto& v : volumes)
            db->insert("SMVolume",
                       {{"SMVolumeId", std::to_string(v[0])},
                        {"KelVaneId", "2"},
                        {"MountStatus", std::to_string(v[1])},
                        {"RetryCount", std::to_string(v[2])},
                        {"PruneFlags", std::to_string(v[3])}});
        // These set fields become the columns of each SMVolAction row. For op type 1 the HostId
        // written is the source client 31, as the "7|70|2|31|1|12" check below shows.
        set.setJobId(70);
        set.setRequestId(12);
        set.setSourceClientId(31);
        set.setMountHostId(32);
        set.setSnapOpType(1);
        for (const auto& v : volumes) {
            SMVolumeInfo volume = newVolume(v[0]);
            volume.setKelVaneId(2);
            volume.setMountStatus(v[1]);
            volume.setRetryCount(v[2]);
            volume.setPruneFlags(v[3]);
            set.addVolume(volume);
        }
        // The database rows above were inserted before this, so they are outside the transaction.
        // Only the facade's own writes go through tran.
        ASSERT_EQ(0, tran.startTran());
    }

    // Returns a reference into the set's list by position, so a test can change a volume in place.
    // There is no bounds check, so index must be 0, 1 or 2.
    SMVolumeInfo& volume(int index)
    {
        auto it = set.volumeListBegin();
        std::advance(it, index);
        return *it;
    }

    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set;
    // Started by SetUp and shared by every call in a test. After a commit it must be started again
    // before it is passed in once more.
    DBtran tran;
};

// addVolAction writes one SMVolAction row per volume and puts the row's id in that volume's
// ReserveField4. For a job that already has rows, it finds the existing ids instead of adding new
// ones.
TEST_F(SnapVolActionsTest, ActionsAreOpenedOncePerJobAndVolume)
{
    // Debug level 3, taken up by refreshAllParams, lets the facade log the "already exists"
    // message that the sink checks further down.
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    ZQSnapInfoAccess::debug(facade)->refreshAllParams();
    RecordingLogSink log;
    ASSERT_EQ(0, facade.addVolAction(&set, &tran));
    // Volume 7's action id; it must differ from volume 8's, so each volume gets its own row.
    const int first = volume(0).getReserveField4();
    EXPECT_GT(first, 0);
    EXPECT_NE(first, volume(1).getReserveField4());
    EXPECT_EQ(0, tran.commitTran());
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMVolAction WHERE JobId = 70"));
    EXPECT_EQ("7|70|2|31|1|12",
              db->queryText("SELECT SMVolumeId || '|' || JobId || '|' || KelVaneId || '|' || "
                            "HostId || '|' || SnapOpType || '|' || RequestId FROM SMVolAction "
                            "WHERE SMVolActionId = " +
                            std::to_string(first)));
    EXPECT_GT(db->queryInt("SELECT ActionTime FROM SMVolAction WHERE SMVolActionId = " + std::to_string(first)), 0);

    // Again for the same job: the same ids, nothing added.
    volume(0).setReserveField4(0);
    // A new transaction is needed because the commit above ended the one from SetUp.
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(0, facade.addVolAction(&set, &tran));
    // The id comes back even though ReserveField4 was zeroed. It is read from the row already
    // stored for job 70.
    EXPECT_EQ(first, volume(0).getReserveField4());
    EXPECT_EQ(0, tran.commitTran());
    // Still three rows over all jobs, so the second call added nothing.
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMVolAction"));
    EXPECT_TRUE(log.contains("SMVolAction entry for SMVolumeId [7] JobId [70] SnapOpType ["));
    EXPECT_TRUE(log.contains("already exists [1]"));

    // A mount (type 2) of another job runs on the mount host.
    set.setJobId(71);
    set.setSnapOpType(2);
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(0, facade.addVolAction(&set, &tran));
    EXPECT_EQ(0, tran.commitTran());
    // Three rows for job 71, each with HostId 32. For op type 2 the mount host is written, not the
    // source client 31.
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMVolAction WHERE JobId = 71 AND HostId = 32"));
}

// Refusals set the set's status and error code as well as returning a code. The status depends on
// the method: 60273 for actions, 60272 for retry counts and 60268 for prune flags.
TEST_F(SnapVolActionsTest, RefusedOperationTypesAndTransactions)
{
    // Type 5 has no volume action; refused before the transaction is looked at.
    set.setSnapOpType(5);
    // Op type 5 is refused with 60267 even with a null transaction. So the type is checked first.
    EXPECT_EQ(60267, facade.addVolAction(&set, nullptr));
    EXPECT_EQ(60273, set.getStatus());
    EXPECT_EQ(60267, set.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);

    // Captureless lambdas convert to these function pointers. Status is the value the set must
    // carry after that method refuses.
    struct Case {
        const char* name;
        int (*call)(ZQMMDBSnapInfo&, SMVolSnapInfo&, DBtran*);
        int status;
    };
    const Case cases[] = {
        {"add", [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) { return f.addVolAction(&s, t); }, 60273},
        {"clear", [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) { return f.clearRetryCount(&s, t); }, 60272},
        {"increase", [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) { return f.increaseRetryCount(&s, t); }, 60272},
        {"prune", [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) { return f.updatePruneFlags(&s, 1, t); }, 60268},
    };
    // Never started, so it counts as no transaction, just like nullptr. Both give 290.
    DBtran idle;
    for (const Case& c : cases) {
        for (DBtran* t : {static_cast<DBtran*>(nullptr), &idle}) {
            SCOPED_TRACE(std::string(c.name) + (t == nullptr ? " without" : " with an idle") + " transaction");
            ZQMMDBSnapInfo fresh;
            // Each case gets a copy reset to op type 1 and zero status, plus a fresh facade. This
            // way only the missing transaction can cause the failure, and no state carries over
            // between cases.
            SMVolSnapInfo copy = set;
            copy.setSnapOpType(1);
            copy.setStatus(0);
            copy.setErrorCode(0);
            EXPECT_EQ(290, c.call(fresh, copy, t));
            EXPECT_EQ(c.status, copy.getStatus());
            EXPECT_EQ(290, copy.getErrorCode());
        }
    }
    // None of the eight refused calls wrote anything. The table is empty and volume 7 keeps retry
    // count 3.
    EXPECT_EQ(0, tran.commitTran());
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMVolAction"));
    EXPECT_EQ(3, db->queryInt("SELECT RetryCount FROM SMVolume WHERE SMVolumeId = 7"));
}

TEST_F(SnapVolActionsTest, ANullSetIsRefusedWithTheFacadesCode)
{
    // Every failure of the volume bookkeeping answers the facade's code; a
    // null set is 103, with a text, before the transaction is looked at.
    struct Case {
        const char* name;
        int (*call)(ZQMMDBSnapInfo&, DBtran*);
    };
    const Case cases[] = {
        {"addVolAction", [](ZQMMDBSnapInfo& f, DBtran* t) { return f.addVolAction(nullptr, t); }},
        {"deleteVolAction", [](ZQMMDBSnapInfo& f, DBtran* t) { return f.deleteVolAction(nullptr, t); }},
        {"clearRetryCount", [](ZQMMDBSnapInfo& f, DBtran* t) { return f.clearRetryCount(nullptr, t); }},
        {"increaseRetryCount", [](ZQMMDBSnapInfo& f, DBtran* t) { return f.increaseRetryCount(nullptr, t); }},
        {"updatePruneFlags", [](ZQMMDBSnapInfo& f, DBtran* t) { return f.updatePruneFlags(nullptr, 4, t); }},
    };
    for (const Case& c : cases) {
        // The open tran is tried too. A null set gives 103 in both the return value and
        // getErrorCode, whether or not a transaction is given.
        for (DBtran* t : {static_cast<DBtran*>(nullptr), &tran}) {
            SCOPED_TRACE(std::string(c.name) + (t == nullptr ? " without" : " with a") + " transaction");
            ZQMMDBSnapInfo fresh;
            EXPECT_EQ(103, c.call(fresh, t));
            EXPECT_EQ(103, fresh.getErrorCode());
            EXPECT_NE(std::string::npos, std::string(fresh.m_errorString).find("argument set is null"))
                << fresh.m_errorString;
        }
    }
    // All three volumes keep their retry counts and prune flags.
    EXPECT_EQ(0, tran.commitTran());
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMVolAction"));
    EXPECT_EQ("7:3:0,8:4:6,9:5:2",
              db->queryText("SELECT group_concat(SMVolumeId || ':' || RetryCount || ':' || "
                            "PruneFlags, ',') FROM (SELECT * FROM SMVolume ORDER BY SMVolumeId)"));
}

// deleteVolAction removes each volume's action row. The trigger records the ActionStatus each row
// had just before its delete.
TEST_F(SnapVolActionsTest, ActionsAreClosedWithTheirStatus)
{
    ASSERT_EQ(0, facade.addVolAction(&set, &tran));
    EXPECT_EQ(0, tran.commitTran());
    // The status each action had when it went.
    db->exec("CREATE TABLE zqt_closed (volume INTEGER, status INTEGER);"
             "CREATE TRIGGER zqt_close BEFORE DELETE ON SMVolAction BEGIN "
             "INSERT INTO zqt_closed VALUES (old.SMVolumeId, old.ActionStatus); END");
    // Volume 9's row is removed directly, so deleteVolAction finds no action for it.
    db->exec("DELETE FROM SMVolAction WHERE SMVolumeId = 9");
    // This clears the trigger's record of the delete above, so only deleteVolAction's deletes
    // remain.
    db->exec("DELETE FROM zqt_closed");
    // Volume 8, given error code 5, is closed with status 2. Volume 7 is closed with status 1.
    volume(1).setErrorCode(5);
    // Without a transaction: volume 9 has no action and is passed over.
    ASSERT_EQ(0, facade.deleteVolAction(&set, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMVolAction"));
    EXPECT_EQ("7:1,8:2",
              db->queryText("SELECT group_concat(volume || ':' || status, ',') FROM "
                            "(SELECT * FROM zqt_closed ORDER BY volume)"));
    // A volume with no action leaves the facade's error code at 0.
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(SnapVolActionsTest, RetryCountsAndPruneFlags)
{
    // clearRetryCount zeroes volumes 7 and 8. Volume 9 (mount status 59) keeps its count of 5.
    volume(0).setErrorCode(0);
    ASSERT_EQ(0, facade.clearRetryCount(&set, &tran));
    EXPECT_EQ(0, volume(0).getRetryCount());
    EXPECT_EQ(0, volume(1).getRetryCount());
    EXPECT_EQ(5, volume(2).getRetryCount());

    // Each count goes up by one: 0 becomes 1 and 5 becomes 6.
    ASSERT_EQ(0, facade.increaseRetryCount(&set, &tran));
    EXPECT_EQ(1, volume(0).getRetryCount());
    EXPECT_EQ(6, volume(2).getRetryCount());

    // 6 is never changed; 2 is already asked for.
    ASSERT_EQ(0, facade.updatePruneFlags(&set, 2, &tran));
    // Volume 7 goes from 0 to 2. Volume 8 keeps 6 and volume 9 already has 2.
    EXPECT_EQ(2, volume(0).getPruneFlags());
    EXPECT_EQ(6, volume(1).getPruneFlags());
    EXPECT_EQ(0, tran.commitTran());
    // The database matches memory: volume 8's count is 1 (cleared, then increased) and volume 9
    // has 6.
    EXPECT_EQ("7:1:2,8:1:6,9:6:2",
              db->queryText("SELECT group_concat(SMVolumeId || ':' || RetryCount || ':' || "
                            "PruneFlags, ',') FROM (SELECT * FROM SMVolume ORDER BY SMVolumeId)"));

    // A volume in error keeps its count; a failed write stops the walk with
    // the line of the volume it failed on.
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ASSERT_EQ(0, tran.startTran());
    // Volume 7 is in error, so clearRetryCount skips it. The first UPDATE therefore hits volume 8,
    // which is where the armed fault fires.
    volume(0).setErrorCode(3);
    volume(1).setErrorCode(0);
    ZQMMDBSnapInfo failing;
    // The next matching UPDATE on SMVolume fails with SQLite code 5 and this text. The facade
    // reports it as 259.
    zqArmFault("UPDATE \"SMVolume\"", 1, 5, "database is locked");
    EXPECT_EQ(259, failing.clearRetryCount(&set, &tran));
    EXPECT_EQ(60272, set.getStatus());
    EXPECT_EQ(1, volume(0).getRetryCount());
    // The failed write leaves volume 8 at 1 in memory as well.
    EXPECT_EQ(1, volume(1).getRetryCount());
    EXPECT_NE(std::string::npos, std::string(failing.m_errorString).find("database is locked"));
    EXPECT_TRUE(log.contains("Failed to clear retryCount for SMVolumeId[8] with error [259]: "));

    // The status from the failure above is reset, so the checks that follow see only the prune
    // failure.
    set.setStatus(0);
    set.setErrorCode(0);
    ZQMMDBSnapInfo failingFlags;
    zqArmFault("UPDATE \"SMVolume\"", 1, 5, "database is locked");
    // Volume 7 is the first volume to be written here, so the fault stops the walk there and its
    // flags stay 2.
    EXPECT_EQ(259, failingFlags.updatePruneFlags(&set, 4, &tran));
    EXPECT_EQ(60268, set.getStatus());
    EXPECT_EQ(2, volume(0).getPruneFlags());
    EXPECT_TRUE(log.contains("Failed to update PruneFlags to [4] for SMVolumeId[7] with error [259]: "));
}

TEST_F(SnapVolActionsTest, VolumesOfADeleteTakeWhatTheProcedureReturns)
{
    std::string request;
    SMVolSnapInfo two;
    two.addVolume(newVolume(7));
    two.addVolume(newVolume(9));
    // The request holds Flags, MountStatus and one Id per volume, in the set's order.
    EXPECT_EQ(0, facade.buildXMLStrForSMVolumeUpdate(two, 3, 90, request));
    EXPECT_EQ("<MM_SMUpdateSMVolumeTable><Flags>3</Flags><MountStatus>90</MountStatus><Id>7</Id><Id>9</Id>"
              "</MM_SMUpdateSMVolumeTable>",
              request);
    // Committed first, because updateSMVolumeForDeleteOp is then called with no transaction.
    EXPECT_EQ(0, tran.commitTran());

    // Both volumes in memory take mount status 90, retry count 0 and a new update time from the
    // procedure. Volume 8, not in the set, keeps 79.
    ASSERT_EQ(0, facade.updateSMVolumeForDeleteOp(two, nullptr));
    for (const SMVolumeInfo& v : two.volumes()) {
        EXPECT_EQ(90, v.getMountStatus());
        EXPECT_EQ(0, v.getRetryCount());
        EXPECT_GT(v.getMountStatusUpdateTime(), 0);
    }
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolume WHERE MountStatus = 90 AND RetryCount = 0"));
    EXPECT_EQ(79, db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = 8"));

    // A database failure: its code, the message and the request.
    ZQMMDBSnapInfo failing;
    zqArmFault("MM_SMUpdateSMVolumeTable", 1, 5, "database is locked");
    // The failure returns -1. The error code is the database's 5, and the text names the
    // procedure, the code with its message, and the request.
    EXPECT_EQ(-1, failing.updateSMVolumeForDeleteOp(two, nullptr));
    EXPECT_EQ(5, failing.getErrorCode());
    const std::string text = failing.m_errorString;
    EXPECT_EQ(0u, text.find("Failed to run SP MM_SMUpdateSMVolumeTable with error [5:"));
    EXPECT_NE(std::string::npos, text.find("for XmlStr - <MM_SMUpdateSMVolumeTable>"));
    // A failed procedure call leaves the set's status at 0.
    EXPECT_EQ(0, two.getStatus());
}

TEST_F(SnapVolActionsTest, ProcedureErrorRowsAndVolumesOutsideTheSet)
{
    EXPECT_EQ(0, tran.commitTran());
    // The rows added below are what MM_SMUpdateSMVolumeTable returns for this call.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMUpdateSMVolumeTable_t*>(nullptr)),
                    "MM_SMUpdateSMVolumeTable");
    // Volume 44 is not in the set.
    rows.add({{"o_SMVolumeId", "44"}, {"o_RetryCount", "9"}});
    // Volume 7 takes retry count 2 and update time 1234 from this row.
    rows.add({{"o_SMVolumeId", "7"}, {"o_RetryCount", "2"}, {"o_MountStatusUpdateTime", "1234"}});
    // An error row makes the call return -1, with code 17 and its text in the message. The values
    // from the volume 7 row have still been applied.
    rows.add({{"o_ErrorCode", "17"}, {"o_ErrorStr", ZqProcRows::lit("volume busy")}});
    EXPECT_EQ(-1, facade.updateSMVolumeForDeleteOp(set, nullptr));
    EXPECT_EQ(2, volume(0).getRetryCount());
    EXPECT_EQ(1234, volume(0).getMountStatusUpdateTime());
    // Mount status 90 is set even though no returned row carries one.
    EXPECT_EQ(90, volume(0).getMountStatus());
    EXPECT_EQ(17, facade.getErrorCode());
    EXPECT_EQ(0u,
              std::string(facade.m_errorString)
                  .find("Failed to run SP MM_SMUpdateSMVolumeTable with error [17:volume busy] for XmlStr - "
                        "<MM_SMUpdateSMVolumeTable>"));
}

} // namespace
