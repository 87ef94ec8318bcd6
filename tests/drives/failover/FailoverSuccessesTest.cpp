// The copy failover facade's calls that succeed leave the error holder
// whole: adding candidates (the library data path and cloud lookups that
// find nothing go on without a failure), the flag changes, spare groups,
// failover, removals, the media agent check (acceptable or not), the
// preferred drive pool, the refresh time-out (the setting there or not), and
// the reads, lists and settings of a copy, on a new facade (clean after) and
// on one holding an earlier failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMDataPath.h"
#include "event/EvMessageContainer.h"
#include "facades/ZQMMDBCopyFailover.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts from the rows built in SetUp. Fields a and b keep the table-assigned ids of
// copy 5's two paths, so calls by id can name them.
class FailoverSuccessesTest : public ZqDbTest {
protected:
    // Copy 5: data path a (pool 71, host 20; preferred, active, enabled) and
    // b (pool 72, host 21, enabled), spare group 9; copy 6: one path (pool
    // 73, host 20). Copy 8 of policy 80, whose subclients back up Windows and
    // Unix file systems, writes through media agent 31 (Windows): the check
    // finds it unsuitable; copy 9, whose policy backs up Windows only, writes
    // through it too: the check finds nothing.
    void SetUp() override
    {
        // The base SetUp runs first because it provides db, which every insert below uses.
        ZqDbTest::SetUp();
        // The ids come back from addPath because dataPathId is assigned by the table, not chosen
        // here.
        a = addPath(5, 71, 20, 1 | 2 | 4);
        b = addPath(5, 72, 21, 4);
        addPath(6, 73, 20, 4);
        db->insertRow("archGroupCopy", {{"id", 8}, {"archGroupId", 80}});
        db->insertRow("simOperatingSystem", {{"id", 1}, {"osName", "Windows"}});
        db->insertRow("APP_Client", {{"id", 31}, {"name", "ma31"}, {"simOperatingSystemId", 1}});
        db->insertRow("MMHost", {{"ClientId", 31}});
        db->insertRow("MMDrivePool", {{"drivePoolId", 70}, {"drivePoolType", 1}});
        // Policy 80 gets one application row per app type (1 and 2), so copy 8's check sees both
        // kinds of subclient.
        for (const int appType : {1, 2})
            db->insertRow("APP_Application", {{"clientId", 40}, {"appTypeId", appType}, {"dataArchGrpID", 80}});
        addPath(8, 70, 31, 4);
        // Copy 9's policy 90 gets only app type 1, against the same media agent 31 and pool 70 as
        // copy 8, so the two checks differ only in the policy's subclients.
        db->insertRow("archGroupCopy", {{"id", 9}, {"archGroupId", 90}});
        db->insertRow("APP_Application", {{"clientId", 41}, {"appTypeId", 1}, {"dataArchGrpID", 90}});
        addPath(9, 70, 31, 4);
    }

    // Inserts one path row with spare group 9 and returns the largest dataPathId, taken as the id
    // of the row just inserted.
    int addPath(int copyId, int poolId, int hostClientId, int flag)
    {
        db->insertRow("MMDataPath",
                      {{"copyId", copyId},
                       {"drivePoolId", poolId},
                       {"hostClientId", hostClientId},
                       {"dataPathFlag", flag},
                       {"spareGroupId", 9}});
        return static_cast<int>(db->queryInt("SELECT MAX(dataPathId) FROM MMDataPath"));
    }

    // The recording sinks are members, so they live as long as each test does.
    RecordingLogSink log;
    RecordingEventSink events;
    // Both start at 0 and hold real ids only after SetUp.
    int a = 0, b = 0;
};

// Every call is passed to zqExpectWholeAfterSuccesses with the return value it must give; the
// helper checks the holder on a new facade and on one with an earlier failure.
TEST_F(FailoverSuccessesTest, CandidateWritesChecksAndReadsKeepTheHolder)
{
    using F = ZQMMDBCopyFailover;
    // Builds a check call for one copy. acceptable starts as the opposite of the expected answer,
    // so the expectation passes only if the call wrote it.
    auto check = [](int copyId, bool expected) {
        return [=](F& f) {
            EvMessageContainer message;
            bool acceptable = !expected;
            int unused = 0;
            const int rc = f.areDPCandidatesAcceptable(copyId, 0, 0, acceptable, unused, message, nullptr);
            EXPECT_EQ(expected, acceptable);
            return rc;
        };
    };
    // When stored is true, the 300-second setting is inserted just before the read; without it the
    // read must give the default of 60.
    auto timeout = [this](bool stored, int expected) {
        return [=](F& f) {
            if (stored)
                db->exec("INSERT INTO MMConfigs (name, value) VALUES "
                         "('MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC', 300)");
            int seconds = 0;
            const int rc = f.getRefreshMATimeout(seconds);
            EXPECT_EQ(expected, seconds);
            return rc;
        };
    };
    // Local copies let the [=] lambdas capture the ids by value.
    const int pathA = a;
    const int pathB = b;
    zqExpectWholeAfterSuccesses<F>(
        {
            {"addCFCandidate",
             [](F& f) {
                 int id = 0;
                 // This overload also takes the id output and a trailing 3; the next two entries
                 // cover the overloads without encryption and without an id.
                 return f.addCFCandidate(7, 74, 21, 4, 9, true, id, 3, nullptr);
             },
             0},
            {"addCFCandidate without encryption",
             [](F& f) {
                 int id = 0;
                 return f.addCFCandidate(7, 74, 21, 4, 9, false, id, nullptr);
             },
             0},
            {"addCFCandidate without an id", [](F& f) { return f.addCFCandidate(7, 74, 21, 4, 9, false, nullptr); }, 0},
            {"enableCFCandidate", [](F& f) { return f.enableCFCandidate(5, 72, 21, 9, nullptr); }, 0},
            {"disableCFCandidate", [](F& f) { return f.disableCFCandidate(5, 72, 21, 9, nullptr); }, 0},
            {"changePreferredCFCandidate", [](F& f) { return f.changePreferredCFCandidate(5, 72, 21, 9, nullptr); }, 0},
            {"changePreferredCFCandidate by id", [=](F& f) { return f.changePreferredCFCandidate(pathB, nullptr); }, 0},
            {"setActiveCandidate", [](F& f) { return f.setActiveCandidate(5, 72, 21, 9, nullptr); }, 0},
            {"setDPEnabled", [=](F& f) { return f.setDPEnabled(pathB, false, nullptr); }, 0},
            {"updateCFSpareGroup", [](F& f) { return f.updateCFSpareGroup(5, 9, 11, nullptr); }, 0},
            {"updateCFSpareGroup with a spare group of 0", [](F& f) { return f.updateCFSpareGroup(5, 0, 11, nullptr); },
             0},
            {"updateCFSpareGroupIdByDPId", [=](F& f) { return f.updateCFSpareGroupIdByDPId(pathB, 12, nullptr); }, 0},
            {"performCopyFailover",
             [](F& f) {
                 int host = 0;
                 int pool = 0;
                 // Failing over copy 5 away from pool 71 leaves b's pool 72 as the only other
                 // candidate, so pool must come back as 72.
                 const int rc = f.performCopyFailover(5, 71, host, pool, nullptr);
                 EXPECT_EQ(72, pool);
                 return rc;
             },
             0},
            {"removeCFCandidate", [](F& f) { return f.removeCFCandidate(5, 71, 20, 9, nullptr); }, 0},
            {"removeCFByClientId", [](F& f) { return f.removeCFByClientId(20, nullptr); }, 0},
            {"removeCFByClientId of a client without paths", [](F& f) { return f.removeCFByClientId(99, nullptr); }, 0},
            {"removeCFForCopy", [](F& f) { return f.removeCFForCopy(6, nullptr); }, 0},
            {"areDPCandidatesAcceptable, nothing found", check(9, true), 0},
            {"areDPCandidatesAcceptable, a media agent that does not suit", check(8, false), 0},
            {"getPrefferedMediaAgent",
             [](F& f) {
                 int pool = -7;
                 // Media agent 0 is passed, and pool must still come back as 71, the pool of
                 // preferred path a. The -7 start shows that the call wrote the value.
                 const int rc = f.getPrefferedMediaAgent(5, 0, 4242, 33, pool, nullptr, false, 0);
                 EXPECT_EQ(71, pool);
                 return rc;
             },
             0},
            {"getRefreshMATimeout of a stored setting", timeout(true, 300), 0},
            {"getRefreshMATimeout without the setting", timeout(false, 60), 0},
            {"getDataPathId", [](F& f) { return f.getDataPathId(5, 72, 21, nullptr); }, pathB},
            {"getActiveCandidate",
             [=](F& f) {
                 MMDataPath_t record;
                 const int rc = f.getActiveCandidate(5, record, nullptr);
                 // Path a is the active path from SetUp, so its id must be the record returned.
                 EXPECT_EQ(pathA, record.dataPathId);
                 return rc;
             },
             0},
            {"setHardwareCompression", [=](F& f) { return f.setHardwareCompression(pathA, true, nullptr); }, 0},
            {"setFlushBlockSizeKB", [=](F& f) { return f.setFlushBlockSizeKB(pathA, 128, nullptr); }, 0},
            {"setChunkSizeMB", [=](F& f) { return f.setChunkSizeMB(pathA, 64, nullptr); }, 0},
            {"setUseHardwareEncryption", [=](F& f) { return f.setUseHardwareEncryption(pathA, 2, nullptr); }, 0},
            {"getCopyFailoverListCount",
             [](F& f) {
                 int count = -1;
                 const int rc = f.getCopyFailoverListCount(5, count);
                 // Copy 5 has exactly the two paths a and b.
                 EXPECT_EQ(2, count);
                 return rc;
             },
             0},
            {"getCopyFailoverList",
             [](F& f) {
                 MMDataPath_t* list = nullptr;
                 int count = 0;
                 const int rc = f.getCopyFailoverList(5, list, count);
                 EXPECT_EQ(2, count);
                 // The list returned by getCopyFailoverList is freed through the facade's
                 // deleteList.
                 f.deleteList(list);
                 return rc;
             },
             0},
            {"getCopyFailoverList of a copy without paths",
             [](F& f) {
                 MMDataPath_t* list = nullptr;
                 int count = -1;
                 // Copy 99 has no paths, so count must drop from -1 to 0 while the call still
                 // returns 0. deleteList is still called on whatever list holds.
                 const int rc = f.getCopyFailoverList(99, list, count);
                 EXPECT_EQ(0, count);
                 f.deleteList(list);
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
