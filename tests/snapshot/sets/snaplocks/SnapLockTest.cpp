// The named locks of the snapshot writers: statistics lines of an
// uncontended volume-snapshot lock, and the scope that takes a lock only
// under the facade's lock flag and releases it on every path.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestLockDir.h"

#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/FXLocks.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Tests the facade's lock calls against named mutexes made under a test lock directory. snapLock
// and snapUnlock write holder lines for a timed lock, and doLock and doUnlock write nothing.
// ZQSnapLockScope takes a lock only when the facade was built with true, and frees it when the
// scope ends, when an exception leaves it, or on release(). freeNow checks a lock from outside
// with a second mutex object. DebugLevel 3 lets debug lines reach the recording sink.
class SnapLockTest : public ::testing::Test {
protected:
    void SetUp() override { settings.set("DebugLevel", "3"); }

    // True when another holder could take the lock right now.
    static bool freeNow(const char* name)
    {
        // A separate mutex object on the same name; a successful TryLock is undone at once, so
        // probing never leaves the lock held.
        FXNamedMutex probe(name);
        const bool taken = probe.TryLock();
        if (taken)
            probe.Unlock();
        return taken;
    }

    ZqTestLockDir lockDir {"snaplocks"};
    ScopedTestSettings settings;
    RecordingLogSink log;
};

TEST_F(SnapLockTest, UncontendedVolumeSnapshotLockLogsItsHolder)
{
    ZQMMDBSnapInfo facade(true);
    FXTimedLockable<FXNamedMutex> lock(ZQ_RM_VOL_SNAP_LOCK);
    // The function name given here is the holder named in both the set and the unset lines.
    ASSERT_TRUE(facade.snapLock(lock, "ZQMMDBSnapInfo::updateXDRInfoToDB"));
    EXPECT_FALSE(freeNow(ZQ_RM_VOL_SNAP_LOCK));
    EXPECT_TRUE(log.contains("***** DEBUG ***** Snap Lock Set by Function [ZQMMDBSnapInfo::updateXDRInfoToDB]"));
    EXPECT_FALSE(log.contains("Snap lock wait exceeded"));
    EXPECT_FALSE(log.contains("Snap Lock waiting"));
    ASSERT_TRUE(facade.snapUnlock(lock));
    EXPECT_TRUE(freeNow(ZQ_RM_VOL_SNAP_LOCK));
    EXPECT_TRUE(log.contains("***** DEBUG ***** Snap Lock UnSet by Function [ZQMMDBSnapInfo::updateXDRInfoToDB]"));
    EXPECT_FALSE(log.contains("Snap Lock grabbed"));
    // Each line the lock writes carries the tag "SNAPMGR " and job id -1.
    for (const RecordedLogLine& line : log.lines()) {
        EXPECT_EQ("SNAPMGR ", line.tag);
        EXPECT_EQ(-1, line.jobId);
    }

    // The holder stays named after the release; a call within the
    // statistics window does not reset it.
    log.clear();
    // A second lockable object on the same name, taken after the first was released.
    FXTimedLockable<FXNamedMutex> again(ZQ_RM_VOL_SNAP_LOCK);
    ASSERT_TRUE(facade.snapLock(again, "second"));
    ASSERT_TRUE(facade.snapUnlock(again));
    EXPECT_FALSE(log.contains("Resetting snap lock time statistics"));
    EXPECT_TRUE(log.contains("Snap Lock UnSet by Function [second]"));
}

TEST_F(SnapLockTest, PlainLocksLogNothing)
{
    ZQMMDBSnapInfo facade(true);
    FXNamedMutex lock(ZQ_RM_SNAP_INDEX_MA_LOCK);
    ASSERT_TRUE(facade.doLock(lock));
    EXPECT_FALSE(freeNow(ZQ_RM_SNAP_INDEX_MA_LOCK));
    ASSERT_TRUE(facade.doUnlock(lock));
    EXPECT_TRUE(freeNow(ZQ_RM_SNAP_INDEX_MA_LOCK));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SnapLockTest, ScopeTakesTheLockOnlyUnderTheFlagAndReleasesItOnEveryPath)
{
    struct Case {
        bool timed;
        const char* name;
    } cases[] = {{true, ZQ_RM_VOL_SNAP_LOCK}, {false, ZQ_RM_SNAP_ADD_TCLONE_LOCK}};
    for (const Case& c : cases) {
        // A facade built with false: the scope neither holds the lock nor reports a failure, and
        // the lock stays free.
        ZQMMDBSnapInfo unlocked(false);
        {
            ZQSnapLockScope scope(unlocked, c.name, "tag", c.timed);
            EXPECT_FALSE(scope.held());
            EXPECT_FALSE(scope.failed());
            EXPECT_TRUE(freeNow(c.name));
        }

        ZQMMDBSnapInfo locking(true);
        {
            ZQSnapLockScope scope(locking, c.name, "tag", c.timed);
            EXPECT_TRUE(scope.held());
            EXPECT_FALSE(freeNow(c.name));
        }
        EXPECT_TRUE(freeNow(c.name)) << c.name;

        try {
            ZQSnapLockScope scope(locking, c.name, "tag", c.timed);
            ASSERT_TRUE(scope.held());
            // Leaving the scope by exception still releases the lock, as the check after the catch
            // shows.
            throw std::runtime_error("writer failed");
        } catch (const std::runtime_error&) { }
        EXPECT_TRUE(freeNow(c.name)) << c.name;

        ZQSnapLockScope early(locking, c.name, "tag", c.timed);
        // release() frees the lock before the scope ends.
        early.release();
        EXPECT_FALSE(early.held());
        EXPECT_TRUE(freeNow(c.name)) << c.name;
    }
}

TEST_F(SnapLockTest, ScopeWithoutALockObjectSaysWhy)
{
    const fs::path open = fs::path(lockDir.path()) / "open";
    fs::create_directories(open);
    chmod(open.c_str(), 0777);
    // The lock directory is pointed at this open directory; there the scope gets no lock object,
    // so it reports failed with a non-empty error instead of holding the lock.
    setenv("ZQMMDB_LOCK_DIR", open.c_str(), 1);
    ZQMMDBSnapInfo facade(true);
    ZQSnapLockScope scope(facade, ZQ_RM_SNAP_DFM_JOB_LOCK, "tag", false);
    EXPECT_FALSE(scope.held());
    EXPECT_TRUE(scope.failed());
    EXPECT_FALSE(scope.error().empty());
}

} // namespace
