// Release-8.0 snapshot operations over the older snapshot table: snapshots
// created for paths, read by job, by id or archive file, listed by source
// path or engine, control hosts read, snap reservations listed.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapShotMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fixture that adds control host 5 and engine 7. Host 5 carries engine 7, host name array5, array
// id ARR-5 and password secret5, and engine 7 is named engine. The cases below expect these values
// back in the joined responses.
class LegacySnapshotsTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs before any insert, because the rows below go through its db.
        ZqDbTest::SetUp();
        // Values are passed as SQL literals, so text values carry their own single quotes while
        // numbers go in bare.
        db->insert("SMControlHost",
                   {{"ControlHostId", "5"},
                    {"SnapShotEngineId", "7"},
                    {"SMHostName", "'array5'"},
                    {"SMArrayId", "'ARR-5'"},
                    {"SMHostPassword", "'secret5'"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "7"}, {"SnapEngineName", "'engine'"}});
    }

    // A snapshot row of job 40 on copy 2.
    void snapShot(int id, int archFileId, int flags = 0, int engine = 7, const char* path = "/data")
    {
        // Every row shares KelVaneId 2, copy 2, job 40 and control host 5; only id, archive file,
        // flags, engine and path vary. The path goes through ZqTestDatabase::lit rather than being
        // quoted by hand.
        db->insert("SMSnapShot",
                   {{"SnapShotId", std::to_string(id)},
                    {"ArchFileId", std::to_string(archFileId)},
                    {"KelVaneId", "2"},
                    {"CopyId", "2"},
                    {"JobId", "40"},
                    {"SnapShotFlags", std::to_string(flags)},
                    {"SnapShotEngineId", std::to_string(engine)},
                    {"ControlHostId", "5"},
                    {"SrcMountPath", ZqTestDatabase::lit(path)}});
    }

    // Fills one create-request entry. srcClientId 3 and carriedField1 9 are fixed so the tests can
    // see them carried into the response. std::strcpy is unbounded, so the path must fit
    // srcMountPath.
    static void entry(MM_SMSnapShotInfo& info, int archFileId, const char* path)
    {
        info.archFileId = archFileId;
        info.srcClientId = 3;
        info.snapShotEngine = 7;
        info.controlHostId = 5;
        info.jobId = 40;
        std::strcpy(info.srcMountPath, path);
        info.carriedField1 = 9;
    }

    // Counts rows with a positive SnapShotId, which is how the tests measure what a create call
    // left behind.
    long long snapShots() { return db->queryInt("SELECT COUNT(*) FROM SMSnapShot WHERE SnapShotId > 0"); }

    // One facade serves the whole test; loops that need an untouched error state build their own.
    ZQMMDBSnapInfo facade;
};

TEST_F(LegacySnapshotsTest, CreateAddsOneRowPerPathInOneTransaction)
{
    MM_SMCreateSnapShotReq req;
    MM_SMCreateSnapShotResp resp;
    // An empty request, or a count without entries, is refused (103) before
    // anything is started, read or written.
    zqArmFault("BEGIN", 1, 5, "no transaction expected");
    // While the BEGIN fault is armed, any transaction start would fail with another code than 103.
    // Count 0, count -1 and count 2 with no entries array must all stop earlier.
    for (int count : {0, -1, 2}) {
        SCOPED_TRACE(count);
        // A new facade each round means the code and text checked come from this call alone.
        ZQMMDBSnapInfo fresh;
        req.numSnapShots = count;
        EXPECT_EQ(-1, fresh.createSnapShotsForPaths(req, resp));
        EXPECT_EQ(103, fresh.getErrorCode());
        EXPECT_NE('\0', fresh.m_errorString[0]);
        EXPECT_EQ(0, resp.numSnapShots);
        EXPECT_EQ(nullptr, resp.snapShots);
    }
    EXPECT_EQ(0, snapShots());
    // The fault is cleared before the real create so nothing but the request can fail it.
    zqDbClearFaults();

    MM_SMSnapShotInfo entries[3];
    entry(entries[0], 11, "/a");
    entry(entries[1], 12, "/b");
    entry(entries[2], 13, "/c");
    // Five bytes hold "meta" and its terminator. Only the middle entry has metadata, so the checks
    // show it reaches that entry's response and the row of archive file 12 only.
    entries[1].metaData = new char[5];
    std::strcpy(entries[1].metaData, "meta");
    req.numSnapShots = 3;
    req.snapShots = entries;
    // Three entries give three rows from a single call.
    ASSERT_EQ(0, facade.createSnapShotsForPaths(req, resp));
    ASSERT_EQ(3, resp.numSnapShots);
    // Ids are positive and grow in request order, so entry 1 comes after entry 0.
    EXPECT_LT(0, resp.snapShots[0].snapShotId);
    EXPECT_LT(resp.snapShots[0].snapShotId, resp.snapShots[1].snapShotId);
    EXPECT_STREQ("/b", resp.snapShots[1].srcMountPath);
    EXPECT_EQ(9, resp.snapShots[1].carriedField1);
    EXPECT_STREQ("meta", resp.snapShots[1].metaData);
    EXPECT_EQ(3, snapShots());
    EXPECT_EQ("meta", db->queryText("SELECT MetaData FROM SMSnapShot WHERE ArchFileId = 12"));
    // Releases the arrays the create call put in the response.
    facade.freeCreateSnapShotsResp(resp);
}

TEST_F(LegacySnapshotsTest, CreateFailuresRollBackAndReleaseTheResponse)
{
    MM_SMSnapShotInfo entries[3];
    entry(entries[0], 11, "/a");
    entry(entries[1], 12, "/b");
    // The third entry has archive file 0. The whole request is refused with 103, and the two valid
    // entries before it are not written either.
    entry(entries[2], 0, "/c");
    MM_SMCreateSnapShotReq req;
    req.numSnapShots = 3;
    req.snapShots = entries;
    MM_SMCreateSnapShotResp resp;
    EXPECT_EQ(-1, facade.createSnapShotsForPaths(req, resp));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(nullptr, resp.snapShots);
    EXPECT_EQ(0, resp.numSnapShots);
    EXPECT_EQ(0, snapShots());

    // Restores a valid third entry so that only the armed faults can fail the calls below.
    entry(entries[2], 13, "/c");
    struct Case {
        const char* pattern;
        int nth;
        int code;
    };
    // Each case fails the nth statement whose text matches the pattern. The first BEGIN gives 290,
    // the second statement naming SnapShotName gives 259, and COMMIT gives 254. After each, the
    // zero row count shows nothing stayed, and the response is released.
    for (const Case& c : {Case {"BEGIN", 1, 290}, Case {"SnapShotName", 2, 259}, Case {"COMMIT", 1, 254}}) {
        SCOPED_TRACE(c.pattern);
        // A new facade per case keeps one case's error code out of the next.
        ZQMMDBSnapInfo fresh;
        zqArmFault(c.pattern, c.nth, 5, "cannot (injected)");
        EXPECT_EQ(-1, fresh.createSnapShotsForPaths(req, resp));
        EXPECT_EQ(c.code, fresh.getErrorCode());
        EXPECT_NE('\0', fresh.m_errorString[0]);
        EXPECT_EQ(nullptr, resp.snapShots);
        EXPECT_EQ(0, snapShots());
        zqDbClearFaults();
    }
}

TEST_F(LegacySnapshotsTest, SnapShotsOfAJobWithTheirValidity)
{
    snapShot(1, 11);
    snapShot(2, 12, 0x100);
    snapShot(3, 13);
    // Moving snapshot 3 to copy 4 leaves only snapshots 1 and 2 under job 40 on copy 2. Snapshot 2
    // carries flag 0x100.
    db->exec("UPDATE SMSnapShot SET CopyId = 4 WHERE SnapShotId = 3");

    MM_SMGetSnapShotsForJobReq req;
    req.jobId = 40;
    req.copyId = 2;
    MM_SMGetSnapShotsForJobResp resp;
    // The default request returns snapshot 1 alone, marked valid, with the host name and engine
    // name joined in from their tables.
    EXPECT_EQ(0, facade.getSnapShotsForJobId(req, resp));
    ASSERT_EQ(1, resp.numSnapShots);
    EXPECT_EQ(1, resp.snapShots[0].snapShotId);
    EXPECT_EQ(1, resp.snapShots[0].isValid);
    EXPECT_STREQ("array5", resp.snapShots[0].controlHost.SMHostName);
    EXPECT_STREQ("engine", resp.snapShots[0].snapShotEngineInfo.SnapEngineName);

    // allSnapShots also brings in snapshot 2, flagged 0x100, which comes back with isValid 0 after
    // snapshot 1.
    req.allSnapShots = 1;
    EXPECT_EQ(0, facade.getSnapShotsForJobId(req, resp));
    ASSERT_EQ(2, resp.numSnapShots);
    EXPECT_EQ(1, resp.snapShots[0].isValid);
    EXPECT_EQ(2, resp.snapShots[1].snapShotId);
    EXPECT_EQ(0, resp.snapShots[1].isValid);

    // Nothing to read, nothing found.
    zqArmFault("SMSnapShot", 1, 5, "no read expected");
    // Job 0 and copy -1 each answer success with an empty response. The armed SMSnapShot fault
    // proves neither one reads the table.
    for (const auto& ids : {std::pair<int, int> {0, 2}, std::pair<int, int> {40, -1}}) {
        req.jobId = ids.first;
        req.copyId = ids.second;
        EXPECT_EQ(0, facade.getSnapShotsForJobId(req, resp));
        EXPECT_EQ(0, resp.numSnapShots);
        EXPECT_EQ(nullptr, resp.snapShots);
    }
    zqDbClearFaults();
    // Job 41 is a real read that finds no rows, and it also ends in success with zero entries.
    req.jobId = 41;
    req.copyId = 2;
    EXPECT_EQ(0, facade.getSnapShotsForJobId(req, resp));
    EXPECT_EQ(0, resp.numSnapShots);

    // A failed read: -1 with the table's error, the response released.
    zqArmFault("SMSnapShot", 1, 5, "cannot (injected)");
    req.jobId = 40;
    EXPECT_EQ(-1, facade.getSnapShotsForJobId(req, resp));
    EXPECT_EQ(nullptr, resp.snapShots);
    // The error string carries the database's own text from the failed read.
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("cannot (injected)"));
    facade.freeGetSnapShotsForJobResp(resp);
}

TEST_F(LegacySnapshotsTest, OneSnapShotByTheFirstCriterionOfTheFlags)
{
    snapShot(1, 11);
    snapShot(2, 12);
    // Snapshot 2 moves to copy 6, which archGroupCopy lists as copy 3 of group 1; only the last
    // case uses this.
    db->exec("UPDATE SMSnapShot SET CopyId = 6 WHERE SnapShotId = 2");
    db->insert("archGroup", {{"id", "1"}});
    db->insert("archGroupCopy", {{"id", "6"}, {"archGroupId", "1"}, {"copy", "3"}});

    struct Case {
        int flags;
        int snapShotId, archFileId, copyId;
        int expected;
    };
    // Traced cases. Flags 0x8000 with archive file 12 find snapshot 2. 0x4000 with archive file 11
    // on copy 2 finds 1. 0x40000 with archive file 12 on copy 6 finds 2. In the first case archive
    // file 12 alone would give 2, yet the id gives 1.
    const Case cases[] = {
        {1 | 0x8000, 1, 12, 0, 1}, // the id decides first
        {0x8000, 0, 12, 0, 2},     {0x4000, 0, 11, 2, 1},
        {0x40000, 0, 12, 6, 2},    {0x20000000, 0, 12, 3, 2}, // copy precedence 3 is copy 6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        MM_SMGetSnapShotInfoReq req;
        req.validFlags = c.flags;
        req.snapShot.snapShotId = c.snapShotId;
        req.snapShot.archFileId = c.archFileId;
        // KelVaneId 2 matches every row, so it never narrows a case by itself.
        req.snapShot.kelVaneId = 2;
        req.snapShot.copyId = c.copyId;
        MM_SMGetSnapShotInfoResp resp;
        EXPECT_EQ(0, facade.getSnapShotInfo(req, resp));
        EXPECT_EQ(c.expected, resp.snapShot.snapShotId);
        EXPECT_STREQ("array5", resp.snapShot.controlHost.SMHostName);
        facade.freeGetSnapShotInfoResp(resp);
    }

    MM_SMGetSnapShotInfoReq req;
    MM_SMGetSnapShotInfoResp resp;
    req.validFlags = 2; // selects nothing: refused, with a code and a text
    // The code is cleared first so the 103 checked comes from this call.
    facade.setErrorCode(0);
    EXPECT_EQ(-1, facade.getSnapShotInfo(req, resp));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "validFlags [2] select no snapshot")) << facade.m_errorString;
    // Zero flags are refused the same way as flags that select nothing.
    req.validFlags = 0;
    EXPECT_EQ(-1, facade.getSnapShotInfo(req, resp));
    EXPECT_EQ(103, facade.getErrorCode());
    // Id 99 matches no row. The call fails and logs a line naming both the id and the flags.
    req.validFlags = 1;
    req.snapShot.snapShotId = 99;
    RecordingLogSink log;
    EXPECT_EQ(-1, facade.getSnapShotInfo(req, resp));
    EXPECT_TRUE(log.contains("Unable to get snapshot info for snapShotId [99], validFlags [1], due to error"));
}

TEST_F(LegacySnapshotsTest, ControlHostByIdHostNameOrArrayId)
{
    struct Case {
        int flags;
        int id;
        const char* hostName;
        const char* arrayId;
    };
    // Each case fills one key and leaves the others empty. Flag 1 uses id 5, flag 8 host name
    // array5, flag 0x200 array id ARR-5, and all three reach host 5 with engine 7.
    for (const Case& c : {Case {1, 5, "", ""}, Case {8, 0, "array5", ""}, Case {0x200, 0, "", "ARR-5"}}) {
        SCOPED_TRACE(c.flags);
        REL80_MM_SMGetControlHostInfoReq req;
        req.validFlags = c.flags;
        req.controlHost.ControlHostId = c.id;
        std::strcpy(req.controlHost.SMHostName, c.hostName);
        std::strcpy(req.controlHost.SMArrayId, c.arrayId);
        REL80_MM_SMGetControlHostInfoResp resp;
        EXPECT_EQ(0, facade.getControlHostInfo(req, resp));
        EXPECT_EQ(5, resp.controlHost.ControlHostId);
        EXPECT_EQ(7, resp.controlHost.SnapShotEngineId);
        EXPECT_STREQ("secret5", resp.controlHost.SMHostPassword);
        facade.freeGetControlHostInfoResp(resp);
        // The free clears the password field to an empty string.
        EXPECT_STREQ("", resp.controlHost.SMHostPassword);
    }
    REL80_MM_SMGetControlHostInfoReq req;
    REL80_MM_SMGetControlHostInfoResp resp;
    req.validFlags = 2;
    // The reset means the 103 checked is this call's own.
    facade.resetError();
    EXPECT_EQ(-1, facade.getControlHostInfo(req, resp));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "validFlags [2] select no control host"))
        << facade.m_errorString;
    // Flags -1 are refused with 103 as well.
    req.validFlags = -1;
    EXPECT_EQ(-1, facade.getControlHostInfo(req, resp));
    EXPECT_EQ(103, facade.getErrorCode());
    req.validFlags = 8;
    // A host name holding a quote and SQL text matches no host. The call fails and the response
    // keeps id 0 instead of returning host 5.
    std::strcpy(req.controlHost.SMHostName, "array5' OR 1=1 --");
    EXPECT_EQ(-1, facade.getControlHostInfo(req, resp));
    EXPECT_EQ(0, resp.controlHost.ControlHostId);
}

TEST_F(LegacySnapshotsTest, ListsBySourcePathOrEngine)
{
    // Snapshots 1 and 3 are on /p with engine 7, 2 is on /q with engine 7 flagged 0x100, and 4 is
    // on /p with engine 8.
    snapShot(1, 11, 0, 7, "/p");
    snapShot(2, 12, 0x100, 7, "/q");
    snapShot(3, 13, 0, 7, "/p");
    snapShot(4, 14, 0, 8, "/p");
    // Deleted snapshots 21 and 22 belong to engine 7 with archive file 30; 23 belongs to engine 9
    // and has no archive file.
    for (int id : {21, 22})
        db->insert("SMDeletedSnapShot",
                   {{"SnapShotId", std::to_string(id)}, {"SnapShotEngineId", "7"}, {"ArchFileId", "30"}});
    db->insert("SMDeletedSnapShot", {{"SnapShotId", "23"}, {"SnapShotEngineId", "9"}});

    MM_SMGetSnapShotsListReq req;
    MM_SMGetSnapShotsListResp resp;
    // validFlags 4 selects by engine, here 7.
    req.validFlags = 4;
    req.snapShot.snapShotEngine = 7;
    EXPECT_EQ(0, facade.getSnapShotsList(req, resp));
    // Snapshot 2 is no longer valid: it gives no entry, never a zeroed one.
    ASSERT_EQ(2, resp.numSnapShots);
    EXPECT_EQ(1, resp.snapShots[0].snapShotId);
    EXPECT_EQ(3, resp.snapShots[1].snapShotId);

    // With deleted rows included there are five entries in the order 1, 2, 3, 21, 22. The invalid
    // snapshot 2 returns alongside the deleted ones, and 23 of engine 9 stays out.
    req.includeDeleted = 1;
    EXPECT_EQ(0, facade.getSnapShotsList(req, resp));
    ASSERT_EQ(5, resp.numSnapShots);
    EXPECT_EQ(2, resp.snapShots[1].snapShotId);
    EXPECT_EQ(21, resp.snapShots[3].snapShotId);
    EXPECT_EQ(22, resp.snapShots[4].snapShotId);
    EXPECT_EQ(30, resp.snapShots[4].archFileId);

    // Only deleted rows: no entries.
    req.snapShot.snapShotEngine = 9;
    EXPECT_EQ(0, facade.getSnapShotsList(req, resp));
    EXPECT_EQ(0, resp.numSnapShots);
    // An engine whose snapshots are all no longer valid: no entries.
    db->exec("UPDATE SMSnapShot SET SnapShotFlags = 256 WHERE SnapShotEngineId = 8");
    req.snapShot.snapShotEngine = 8;
    req.includeDeleted = 0;
    EXPECT_EQ(0, facade.getSnapShotsList(req, resp));
    EXPECT_EQ(0, resp.numSnapShots);
    EXPECT_EQ(nullptr, resp.snapShots);
    // Engine 8's row is made valid again so the path listing below can find snapshot 4.
    db->exec("UPDATE SMSnapShot SET SnapShotFlags = 0 WHERE SnapShotEngineId = 8");

    // validFlags 16 selects by path /p across engines, giving 1, 3 and 4. Snapshot 4 of engine 8
    // comes last and snapshot 2 on /q is left out.
    req.validFlags = 16;
    req.includeDeleted = 0;
    std::strcpy(req.snapShot.srcMountPath, "/p");
    EXPECT_EQ(0, facade.getSnapShotsList(req, resp));
    ASSERT_EQ(3, resp.numSnapShots);
    EXPECT_EQ(4, resp.snapShots[2].snapShotId);

    // Zero flags answer success with no entries, unlike getSnapShotInfo, which refuses zero.
    req.validFlags = 0;
    EXPECT_EQ(0, facade.getSnapShotsList(req, resp));
    EXPECT_EQ(0, resp.numSnapShots);

    // A failed read of SMDeletedSnapShot fails the whole call, even though live rows of engine 7
    // exist, and leaves no entries.
    zqArmFault("SMDeletedSnapShot", 1, 5, "cannot (injected)");
    req.validFlags = 4;
    req.includeDeleted = 1;
    req.snapShot.snapShotEngine = 7;
    EXPECT_EQ(-1, facade.getSnapShotsList(req, resp));
    EXPECT_EQ(nullptr, resp.snapShots);
    EXPECT_EQ(0, resp.numSnapShots);
    facade.freeGetSnapShotsListResp(resp);
}

TEST_F(LegacySnapshotsTest, ReservationsBySnapShotOrJob)
{
    // Each row is {Id, JobId, MountVolumeId}.
    const int rows[][3] = {{101, 50, 1}, {102, 50, 2}, {103, 51, 1}};
    for (const auto& row : rows)
        db->insert("SMSnapResource",
                   {{"Id", std::to_string(row[0])},
                    {"JobId", std::to_string(row[1])},
                    {"MountVolumeId", std::to_string(row[2])}});
    struct Case {
        int flags, snapShotId, jobId;
        std::vector<int> ids;
    };
    // Traced cases. Flag 1 with snapshot 1 gives 101 and 103, the rows with MountVolumeId 1. Flag
    // 2 with job 50 gives 101 and 102. Flag 3 uses both and gives 101. Flag 4, and snapshot 9,
    // succeed with nothing.
    const Case cases[] = {
        {1, 1, 0, {101, 103}}, {2, 0, 50, {101, 102}}, {3, 1, 50, {101}}, {4, 1, 50, {}}, {1, 9, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        MM_SMGetSnapReservationsReq req;
        req.validFlags = c.flags;
        req.reservation.key.snapShotId = c.snapShotId;
        req.reservation.key.jobId = c.jobId;
        MM_SMGetSnapReservationsResp resp;
        EXPECT_EQ(0, facade.getSnapReservationsList(req, resp));
        ASSERT_EQ(static_cast<int>(c.ids.size()), resp.numReservations);
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(c.ids[i], resp.reservations[i].reservationId);
        facade.freeGetSnapReservationsListResp(resp);
    }
    MM_SMGetSnapReservationsReq req;
    MM_SMGetSnapReservationsResp resp;
    facade.resetError();
    // Zero flags are refused with 103 and a text naming the flags.
    EXPECT_EQ(-1, facade.getSnapReservationsList(req, resp));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "validFlags [0] select no snap reservation"))
        << facade.m_errorString;
    // A failed read of SMSnapResource gives -1 and a nonzero code.
    zqArmFault("SMSnapResource", 1, 5, "cannot (injected)");
    req.validFlags = 2;
    EXPECT_EQ(-1, facade.getSnapReservationsList(req, resp));
    EXPECT_NE(0, facade.getErrorCode());
}

// The upgrade list answers an empty success: it reads nothing and leaves the
// caller's records as they were.
TEST_F(LegacySnapshotsTest, TheUpgradeListReadsNothingAndKeepsTheCallersRecords)
{
    // The caller's list holds one record, with id 9 and path /data.
    std::vector<SMSnapShotInfo> list(1);
    list.front().setSnapShotId(9);
    list.front().setSrcMountPath("/data");
    db->exec("DROP TABLE SMSnapShot"); // any read would fail
    // The call succeeds although SMSnapShot is gone, which shows it never queries the table.
    EXPECT_EQ(0, facade.getSnapShotsListForUpgrade(0, list));
    ASSERT_EQ(1u, list.size());
    std::string text;
    // The dump still shows id 9 and /data, so the record was left as it was.
    list.front().dump(text);
    EXPECT_NE(std::string::npos, text.find("SnapShotId[9]")) << text;
    EXPECT_NE(std::string::npos, text.find("SrcMountPath[/data]")) << text;
}

} // namespace
