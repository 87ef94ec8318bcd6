// Moving media out of de-configured libraries, and the data metrics of media
// sides, over a real database: the checks before anything is written (every
// medium's library), the own and the caller's transaction, a failed start
// and commit; the side by media, side or volume id; increments that lose
// nothing when threads and processes add at the same time.
#include "media/media/MediaFixture.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBMediaInfo.h"
#include "support/TestSettings.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <list>
#include <string>
#include <thread>
#include <vector>

namespace {

// Adds a fixed set of libraries and media plus two single-value readers of MMMedia that the move
// tests check after each call.
class MediaMovesTest : public MediaTest {
protected:
    // Libraries: 9 and 19 de-configured, 4 a tape library, 3 a disk library.
    // Media 1 and 2 in library 9, 3 in library 19, 5 in library 4.
    void addWorld()
    {
        // Both source libraries, 9 and 19, get type 9, so a move that takes media from each
        // exercises the source check on two libraries.
        addLibrary(9, 9, "old");
        addLibrary(19, 9, "older");
        addLibrary(4, 1, "tapes");
        addLibrary(3, 3, "disks");
        addTape(1, "M1", 9);
        addTape(2, "M2", 9);
        addTape(3, "M3", 19);
        // Medium 5 already sits in library 4, the usual destination, so it stands for a medium
        // whose source is not de-configured.
        addTape(5, "M5", 4);
    }
    long long libraryOf(int mediaId)
    {
        return db->queryInt("SELECT LibraryId FROM MMMedia WHERE MediaId = " + n(mediaId));
    }
    long long spareGroupOf(int mediaId)
    {
        return db->queryInt("SELECT SpareGroupId FROM MMMedia WHERE MediaId = " + n(mediaId));
    }
};

// ---------------------------------------------------------------- moves

TEST_F(MediaMovesTest, MediaOfDeconfiguredLibrariesMoveOnTheirOwnTransaction)
{
    addWorld();
    ZQMMDBMediaInfo facade;
    // The list is unsorted and mixes media from libraries 9 and 19; all three must move and take
    // spare group 7.
    ASSERT_EQ(facade.moveMediaBetweenLibraries({1, 3, 2}, 4, 7, nullptr), 0) << facade.m_errorString;
    for (int id : {1, 2, 3}) {
        EXPECT_EQ(libraryOf(id), 4);
        EXPECT_EQ(spareGroupOf(id), 7);
    }
    // Medium 5 is not in the list, so its unchanged spare group of 0 shows the move writes only
    // the listed media.
    EXPECT_EQ(libraryOf(5), 4);
    EXPECT_EQ(spareGroupOf(5), 0);
}

TEST_F(MediaMovesTest, RefusedMovesWriteNothing)
{
    addWorld();
    struct Case {
        const char* what;
        std::list<std::uint64_t> media;
        int destination;
        int spareGroup;
        int code;
        const char* line;
    };
    // Each case expects its own code and a fragment of the logged line. In "a later medium
    // outside…", medium 5 comes third, so media 1 and 2 must not have been written before the
    // refusal.
    const std::vector<Case> cases = {
        {"source not de-configured",
         {5},
         4,
         7,
         265,
         "Failed to move media from library id [tapes] to [tapes], due to error [265], string [Cannot move media due "
         "to source library is not a de-configured library.]"},
        {"destination is a disk library",
         {1},
         3,
         7,
         265,
         "string [Cannot move media due to destination library is a magnetice library.]"},
        {"no spare group", {1}, 4, 0, 404, "from library id [old] to [tapes] in spare group [0], due to error [404]"},
        {"a later medium outside a de-configured library",
         {1, 2, 5},
         4,
         7,
         265,
         "Failed to move media from library id [tapes] to [tapes], due to error [265]"},
        {"no media", {}, 4, 7, 103, "no media given"},
        {"unknown first medium", {99, 1}, 4, 7, 259, "Failed to retrieve Media Info for media id 99"},
        {"unknown destination", {1}, 98, 7, 259, "Failed to retrieve Library Info for library id 98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        ZQMMDBMediaInfo facade;
        EXPECT_EQ(facade.moveMediaBetweenLibraries(c.media, c.destination, c.spareGroup, nullptr), -1);
        EXPECT_EQ(facade.m_errorCode, c.code);
        EXPECT_STRNE(facade.m_errorString, "");
        // On a miss, the last logged line is printed to show what was written instead.
        EXPECT_TRUE(logs.contains(c.line)) << (logs.lines().empty() ? "" : logs.lines().back().text);
        // Every medium starts with spare group 0 and every case other than "no spare group" asks
        // for 7, so a count of 0 shows no medium was written.
        EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMMedia WHERE SpareGroupId <> 0"), 0);
    }
}

TEST_F(MediaMovesTest, AMediumThatCannotMoveRollsTheOwnTransactionBack)
{
    addWorld();
    struct Case {
        const char* what;
        std::list<std::uint64_t> media;
        const char* fault; // null: none
        int code;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"second medium does not exist", {1, 77}, nullptr, 259, "Failed to move Media for media id 77"},
        {"update fails on the second medium", {1, 2}, "UPDATE \"MMMedia\"", 259, "Failed to move Media for media id 2"},
        {"commit fails", {1, 2}, "COMMIT", 254, "Failed to commit the move of media to library id 4"},
        {"start fails", {1, 2}, "BEGIN", 290, "Failed to start transaction, error 290"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        if (c.fault)
            zqArmFault(c.fault, std::string(c.fault) == "UPDATE \"MMMedia\"" ? 2 : 1, 5, "disk I/O error");
        ZQMMDBMediaInfo facade;
        EXPECT_EQ(facade.moveMediaBetweenLibraries(c.media, 4, 7, nullptr), -1);
        EXPECT_EQ(facade.m_errorCode, c.code);
        EXPECT_TRUE(logs.contains(c.line));
        // Medium 1 back in library 9 with spare group 0 shows the facade's own transaction undid
        // the first move, or, for the failed start, never wrote it.
        EXPECT_EQ(libraryOf(1), 9);
        EXPECT_EQ(spareGroupOf(1), 0);
        // Clears any fault not consumed by the case, so it cannot reach the next case's
        // statements.
        zqDbClearFaults();
    }
}

TEST_F(MediaMovesTest, OnTheCallersTransactionNothingIsEnded)
{
    addWorld();
    {
        DBtran tran(false);
        ASSERT_EQ(tran.startTran(), 0);
        ZQMMDBMediaInfo facade;
        ASSERT_EQ(facade.moveMediaBetweenLibraries({1, 2}, 4, 7, &tran), 0);
        // The facade leaves the caller's transaction open after a success; ending it is left to
        // the caller.
        EXPECT_TRUE(tran.isStarted());
        tran.rollbackTran(); // the caller's choice
    }
    // The rollback at the caller's level undid the move, so the facade wrote on the caller's
    // transaction rather than on one of its own.
    EXPECT_EQ(libraryOf(1), 9);

    // A failure undoes the media moved so far, only them: the caller's
    // transaction goes on and commits.
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    ZQMMDBMediaInfo facade;
    EXPECT_EQ(facade.moveMediaBetweenLibraries({1, 77}, 4, 7, &tran), -1);
    EXPECT_TRUE(tran.isStarted());
    // The commit succeeds, so the failed move left the caller's transaction usable.
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(libraryOf(1), 9);
}

// ---------------------------------------------------------------- data metrics

class DataMetricsTest : public MediaTest {
protected:
    // Medium 5 with side 50 (volume 500); medium 6 with two sides; medium 7
    // without a side.
    void SetUp() override
    {
        MediaTest::SetUp();
        addTape(5, "M5");
        addSide(50, 5);
        addVolume(500, 5, 50);
        addTape(6, "M6");
        addSide(60, 6);
        addSide(61, 6);
        addTape(7, "M7");
        // addSide does not set these columns, so they are zeroed here and every side starts from a
        // known value.
        db->exec("UPDATE MMMediaSide SET uploadedDataMB = 0, downloadedDataMB = 0");
    }
    std::pair<long long, long long> metricsOf(int sideId)
    {
        return {db->queryInt("SELECT uploadedDataMB FROM MMMediaSide WHERE MediaSideId = " + n(sideId)),
                db->queryInt("SELECT downloadedDataMB FROM MMMediaSide WHERE MediaSideId = " + n(sideId))};
    }
};

TEST_F(DataMetricsTest, SideByMediaSideOrVolumeId)
{
    struct Case {
        MediaIdParamType type;
        int id;
    };
    // Medium 5, side 50 and volume 500 all resolve to side 50. Each round sets the metrics through
    // one kind of id and reads them back through all three: the second round sets 2/20 through
    // side 50, and medium 5 and volume 500 must then read 2/20 as well.
    const Case cases[] = {{MEDIA_ID_PARAM_MEDIA, 5}, {MEDIA_ID_PARAM_SIDE, 50}, {MEDIA_ID_PARAM_VOLUME, 500}};
    int value = 0;
    for (const Case& set : cases) {
        ++value;
        ZQMMDBMediaInfo facade;
        ASSERT_EQ(facade.setDataMetrics(set.id, value, value * 10, set.type, nullptr), 0) << facade.m_errorString;
        for (const Case& get : cases) {
            SCOPED_TRACE(std::to_string(set.type) + " then " + std::to_string(get.type));
            int up = -1;
            int down = -1;
            ASSERT_EQ(facade.getDataMetrics(get.id, up, down, get.type, nullptr), 0);
            EXPECT_EQ(up, value);
            EXPECT_EQ(down, value * 10);
        }
    }
}

TEST_F(DataMetricsTest, IncrementsAddOnlyPositiveAmounts)
{
    db->exec("UPDATE MMMediaSide SET uploadedDataMB = 100, downloadedDataMB = 200 WHERE MediaSideId = 50");
    struct Case {
        int up, down;
        long long wantUp, wantDown;
    };
    // The cases run in order on the same side, so each builds on the last: 0 and -5 add nothing
    // (100/200), 10 gives 110/200, -1 is skipped while 7 gives 110/207, and 3,4 gives 113/211.
    const Case cases[] = {{0, -5, 100, 200}, {10, 0, 110, 200}, {-1, 7, 110, 207}, {3, 4, 113, 211}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.up) + "," + std::to_string(c.down));
        ZQMMDBMediaInfo facade;
        ASSERT_EQ(facade.incrDataMetrics(500, c.up, c.down, MEDIA_ID_PARAM_VOLUME, nullptr), 0);
        EXPECT_EQ(metricsOf(50), std::make_pair(c.wantUp, c.wantDown));
    }
}

TEST_F(DataMetricsTest, FailuresLeaveOutputsAndMetricsAlone)
{
    // 2147483640 is 7 below the largest 32-bit int, so the increment of 100 in the Incr cases
    // would pass 2147483647; the "beyond 32 bits" case relies on this.
    db->exec("UPDATE MMMediaSide SET uploadedDataMB = 2147483640 WHERE MediaSideId = 50");
    enum Op { Get, Set, Incr };
    struct Case {
        const char* what;
        Op op;
        int id;
        int type;
        int code;
        const char* line;
        const char* fault;
    };
    const Case cases[] = {
        {"medium with two sides", Get, 6, 0, 103, "Multiple Media Sides [2] are returned for media id 6", nullptr},
        {"medium without a side", Set, 7, 0, 262, "No Media Side is returned for media id 7", nullptr},
        {"unknown side", Get, 99, 1, 259, "Failed to retrieve Media Side Info for MediaSideId 99", nullptr},
        {"unknown volume", Incr, 98, 2, 259, "Failed to retrieve Volume Info for VolumeId 98", nullptr},
        {"type 3", Get, 5, 3, 103, "Invalid MediaIdParam Type specified [3] for MediaId [5]", nullptr},
        {"type -1", Incr, 5, -1, 103, "Invalid MediaIdParam Type specified [-1] for MediaId [5]", nullptr},
        {"side list unreadable", Get, 5, 0, 259, "Failed to retrieve Media Side List for media id 5",
         "FROM \"MMMediaSide\""},
        {"increment of an unknown side", Incr, 97, 1, 259, "Failed to retrieve Media Side Info for MediaSideId 97",
         nullptr},
        {"increment beyond 32 bits", Incr, 50, 1, 103, "Failed to incr Data Metrics for MediaSideId 50 MediaId[50]",
         nullptr},
        {"write fails", Set, 50, 1, 259,
         "Failed to set Data Metrics for MediaSideId 50 MediaId[50] MediaIdParamType-[1]", "UPDATE \"MMMediaSide\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        if (c.fault)
            zqArmFault(c.fault, 1, 5, "disk I/O error");
        ZQMMDBMediaInfo facade;
        // Sentinel values that a failed call must not overwrite, checked after the call.
        int up = -7;
        int down = -8;
        const MediaIdParamType type = static_cast<MediaIdParamType>(c.type);
        int rc = 0;
        switch (c.op) {
        case Get: rc = facade.getDataMetrics(c.id, up, down, type, nullptr); break;
        case Set: rc = facade.setDataMetrics(c.id, 1, 2, type, nullptr); break;
        case Incr: rc = facade.incrDataMetrics(c.id, 100, 2, type, nullptr); break;
        }
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(facade.m_errorCode, c.code);
        EXPECT_STRNE(facade.m_errorString, "");
        EXPECT_TRUE(logs.contains(c.line)) << (logs.lines().empty() ? "" : logs.lines().back().text);
        EXPECT_EQ(up, -7);
        EXPECT_EQ(down, -8);
        // Side 50 keeps its preset values, so neither the failing set of 1/2 nor the increment of
        // 100 wrote anything.
        EXPECT_EQ(metricsOf(50), std::make_pair(2147483640LL, 0LL));
        zqDbClearFaults();
    }
}

// Two threads and two processes increment the same side at once: every
// increment is kept.
TEST_F(DataMetricsTest, ConcurrentIncrementsFromThreadsAndProcessesLoseNothing)
{
    ScopedTestSettings settings;
    settings.set("DatabaseSynchronous", "NORMAL");
    constexpr int kRounds = 60;
    // Each worker uses its own facade and counts failed calls instead of asserting, so a child
    // process can report its result through its exit status alone.
    auto work = [](int volumeId) {
        ZQMMDBMediaInfo facade;
        int failures = 0;
        for (int i = 0; i < kRounds; ++i)
            if (facade.incrDataMetrics(volumeId, 1, 3, MEDIA_ID_PARAM_VOLUME, nullptr) != 0)
                ++failures;
        // Closes the connection held by the calling thread before the thread ends or the child
        // exits.
        zqCloseThreadConnection();
        return failures;
    };

    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        // The children are forked before threads a and b start, so each child copies a process
        // that has only this one thread.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(work(500) == 0 ? 0 : 1);
        children.push_back(child);
    }
    int threadFailures[2] = {-1, -1};
    std::thread a([&] { threadFailures[0] = work(500); });
    std::thread b([&] { threadFailures[1] = work(500); });
    a.join();
    b.join();
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(threadFailures[0], 0);
    EXPECT_EQ(threadFailures[1], 0);
    // Four workers with 60 rounds each add 1 and 3 per round: 240 uploaded and 720 downloaded.
    EXPECT_EQ(metricsOf(50), std::make_pair(4LL * kRounds, 12LL * kRounds));
}

} // namespace
