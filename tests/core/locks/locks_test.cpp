// Lock classes: process-local critical sections, machine-wide named mutexes
// (across threads and across processes), timed lockables, time intervals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ZqCriticalSection.h"
#include "sys/FXLockOrAbort.h"
#include "sys/FXLocks.h"
#include "sys/ThreadId.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The tests expect the lock classes to store the low 32 bits of the thread id as the owner, so
// comparisons cut the id the same way.
uint32_t selfOwner() { return static_cast<uint32_t>(GetCurrentThreadId() & 0xFFFFFFFFULL); }

// An attempt that does not wait comes back long before this, however loaded
// the machine; one that waits for a live holder never comes back at all.
constexpr long long kPromptMs = 5000;

long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The probes subclass the lock classes only to read their protected state: the owner, or the
// request and acquire times.
struct CriticalSectionProbe : FXCriticalSection {
    uint32_t owner() const { return m_lockOwner; }
};

struct NamedMutexProbe : FXNamedMutex {
    using FXNamedMutex::FXNamedMutex;
    uint32_t owner() const { return m_lockOwner; }
};

struct TimedProbe : FXTimedLockable<FXNamedMutex> {
    using FXTimedLockable<FXNamedMutex>::FXTimedLockable;
    int64_t requestTime() const { return m_requestTime; }
    int64_t acquiredTime() const { return m_acquiredTime; }
};

// Every test gets its own lock directory (not yet existing) through
// ZQMMDB_LOCK_DIR.
class LockDirTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary directory under ZQ_TEST_TMP, or under the system temp
    // directory when that variable is unset or empty. ZQMMDB_LOCK_DIR points at a locks
    // subdirectory that does not exist yet, so the mutex code must create it.
    void SetUp() override
    {
        const char* base = std::getenv("ZQ_TEST_TMP");
        fs::path root = (base != nullptr && base[0] != '\0') ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        std::string tmpl = (root / "locks-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so tmpl then holds the created path.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_tmp = tmpl;
        m_lockDir = m_tmp / "locks";
        setenv("ZQMMDB_LOCK_DIR", m_lockDir.c_str(), 1);
    }

    void TearDown() override
    {
        // Unsetting first keeps a later test from picking up this test's directory; errors while
        // removing it are ignored.
        unsetenv("ZQMMDB_LOCK_DIR");
        std::error_code ec;
        fs::remove_all(m_tmp, ec);
    }

    fs::path m_tmp;
    fs::path m_lockDir;
};

} // namespace

// ------------------------------------------------------------------ intervals

TEST(CTimeIntervalTest, Conversions)
{
    // CTimeInterval counts 100-nanosecond units, so 10000 units make 1 ms. AsMilliseconds
    // truncates toward zero: 9999 and -9999 give 0, and -15000 gives -1.
    struct Case {
        CTimeInterval span;
        int64_t ms;
    } const cases[] = {
        {CTimeInterval::FromSeconds(300), 300000},
        {CTimeInterval::FromSeconds(0), 0},
        {CTimeInterval::FromSeconds(-2), -2000},
        {CTimeInterval(9999), 0},
        {CTimeInterval(10000), 1},
        {CTimeInterval(-15000), -1},
        {CTimeInterval(-9999), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.span.AsMilliseconds(), c.ms);
}

// ----------------------------------------------------------- critical section

TEST(FXCriticalSectionTest, RecursionAndOwner)
{
    CriticalSectionProbe cs;
    EXPECT_EQ(cs.owner(), 0u);

    // One thread takes the section twice: it is recursive and needs two Unlocks.
    cs.Lock();
    cs.Lock();
    EXPECT_EQ(cs.owner(), selfOwner());

    std::atomic<bool> otherInside {false};
    std::thread other([&] {
        // From another thread TryLock fails at once, and Lock blocks until both holds are
        // released.
        EXPECT_FALSE(cs.TryLock());
        cs.Lock();
        otherInside = true;
        cs.Unlock();
    });

    cs.Unlock();
    // The owner is cleared on every Unlock, although this thread still holds it.
    EXPECT_EQ(cs.owner(), 0u);
    // With one hold left, the other thread must still be blocked after 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(otherInside.load());

    cs.Unlock();
    other.join();
    EXPECT_TRUE(otherInside.load());
    EXPECT_EQ(cs.owner(), 0u);

    // Free again, and a timed attempt takes it.
    EXPECT_TRUE(cs.TryLock(CTimeInterval::FromSeconds(1)));
    EXPECT_EQ(cs.owner(), selfOwner());
    cs.Unlock();
}

namespace {
// A mutex whose lock always throws, which drives FXLockOrAbort into its failure path.
struct FailingMutex {
    void lock() { throw std::runtime_error("mutex broken"); }
};
} // namespace

TEST(FXCriticalSectionDeathTest, LockFailureAbortsInsteadOfReturningUnlocked)
{
    // The threadsafe style re-executes the test binary for the death check instead of forking a
    // process that may already run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FailingMutex m;
    // FXLockOrAbort must end the process with a message naming the caller and the exception text,
    // rather than return without the lock.
    EXPECT_DEATH(FXLockOrAbort(m, "FXCriticalSection"), "FXCriticalSection: cannot take the lock \\(mutex broken\\)");
}

// ------------------------------------------------------------- ZqCriticalSection

TEST(ZqCriticalSectionTest, GuardEntersAndLeaves)
{
    {
        ZqCriticalSectionLock nothing(nullptr);
    } // neither enters nor leaves

    ZqCriticalSection cs;
    {
        ZqCriticalSectionLock guard(&cs);
        EXPECT_TRUE(cs.enter(false)); // recursive for the thread inside
        cs.leave();
        bool otherGot = true;
        // From another thread, enter(false) returns false at once instead of waiting while the
        // guard holds the section.
        std::thread([&] { otherGot = cs.enter(false); }).join();
        EXPECT_FALSE(otherGot);
    }
    bool otherGot = false;
    // Once the guard's scope has ended the section is free, so another thread gets it and must
    // leave it.
    std::thread([&] {
        otherGot = cs.enter(false);
        if (otherGot)
            cs.leave();
    }).join();
    EXPECT_TRUE(otherGot);
}

namespace {

// ----------------------------------------------------------------- named mutex

TEST_F(LockDirTest, NamedMutexRecursionAndOwner)
{
    NamedMutexProbe m("ZQ_RM_VOL_SNAP_LOCK");
    EXPECT_EQ(m.owner(), 0u);
    m.Lock();
    // TryLock by the thread already holding the mutex succeeds and raises the count to 2.
    EXPECT_TRUE(m.TryLock());
    EXPECT_EQ(m.owner(), selfOwner());
    m.Unlock(); // count was 2
    // Unlike the critical section, the named mutex keeps its owner until the last Unlock.
    EXPECT_EQ(m.owner(), selfOwner());
    m.Unlock(); // count was 1
    EXPECT_EQ(m.owner(), 0u);
    m.Unlock(); // nothing held: harmless
    EXPECT_EQ(m.owner(), 0u);

    // The directory was created for the service user only.
    struct stat st;
    ASSERT_EQ(stat(m_lockDir.c_str(), &st), 0);
    // 0700 grants read, write and search to the owner only, and every higher bit must be clear.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(LockDirTest, TwoObjectsOfOneNameExcludeEachOtherAcrossThreads)
{
    const std::string name = "ZQ_SNAP_LOCK";
    FXNamedMutex held(name);
    held.Lock();

    std::atomic<bool> gotIt {false};
    std::thread other([&] {
        NamedMutexProbe mine(name);
        EXPECT_FALSE(mine.TryLock());
        const auto start = Clock::now();
        // CTimeInterval(100 * 10000) is 100 ms; the attempt must wait about that long before
        // failing, and 95 ms leaves room for timer slack.
        EXPECT_FALSE(mine.TryLock(CTimeInterval(100 * 10000))); // 100 ms
        EXPECT_GE(msSince(start), 95);
        EXPECT_EQ(mine.owner(), 0u); // a failed attempt leaves the owner alone
        // A negative span is one attempt, not an endless wait.
        const auto negStart = Clock::now();
        EXPECT_FALSE(mine.TryLock(CTimeInterval(-15000)));
        EXPECT_LT(msSince(negStart), kPromptMs);
        // Waits until the other object lets go.
        EXPECT_TRUE(mine.TryLock(CTimeInterval::FromSeconds(10)));
        EXPECT_EQ(mine.owner(), selfOwner());
        gotIt = true;
        mine.Unlock();
    });
    // After 300 ms the thread must still be waiting in its 10-second attempt.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(gotIt.load());
    held.Unlock();
    other.join();
    EXPECT_TRUE(gotIt.load());

    // A hold ends with its object.
    {
        FXNamedMutex shortLived(name);
        shortLived.Lock();
        // A second object of the same name in the same thread is refused too, so exclusion is per
        // object, not per thread; destroying shortLived while it is locked frees the name.
        FXNamedMutex probe(name);
        EXPECT_FALSE(probe.TryLock());
    }
    FXNamedMutex after(name);
    EXPECT_TRUE(after.TryLock());
    after.Unlock();
}

TEST_F(LockDirTest, NamedMutexHeldByAnotherProcessUntilItIsKilled)
{
    const std::string name = "ZQ_RM_VOL_SNAP_LOCK";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child takes the mutex and reports L through the pipe, or F if construction or Lock
    // threw, then sleeps until killed and never unlocks.
    if (child == 0) {
        close(ready[0]);
        char status = 'F';
        try {
            FXNamedMutex* m = new FXNamedMutex(name); // kept until the process dies
            m->Lock();
            status = 'L';
        } catch (...) { }
        // _exit leaves the forked copy of the test process without running its destructors or
        // atexit handlers.
        if (write(ready[1], &status, 1) != 1 || status != 'L')
            _exit(2);
        for (;;)
            pause();
    }
    close(ready[1]);
    char status = 0;
    // Blocks until the child holds the lock, so the attempts below cannot race its Lock.
    ASSERT_EQ(read(ready[0], &status, 1), 1);
    close(ready[0]);
    ASSERT_EQ(status, 'L');

    FXNamedMutex mine(name);
    auto start = Clock::now();
    EXPECT_FALSE(mine.TryLock());
    EXPECT_LT(msSince(start), kPromptMs); // one attempt, not a wait for the holder

    // SIGKILL gives the child no chance to unlock; the prompt TryLock afterwards shows the hold
    // ended with the process.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    EXPECT_TRUE(WIFSIGNALED(wstatus));

    start = Clock::now();
    EXPECT_TRUE(mine.TryLock());
    EXPECT_LT(msSince(start), kPromptMs); // one attempt, not a wait for the holder
    mine.Unlock();
}

TEST_F(LockDirTest, NamesStayInsideTheLockDirectory)
{
    // Names with slashes, dots, an encoded slash, spaces and a newline must each map to one
    // regular file directly inside the lock directory.
    const std::vector<std::string> names = {"../escape", "a/b", "a%2Fb", ".", "..", "/abs", "x y\n", ".hidden"};
    std::vector<FXNamedMutex*> objs;
    for (const std::string& n : names)
        objs.push_back(new FXNamedMutex(n));
    // Distinct names are distinct mutexes.
    for (FXNamedMutex* o : objs)
        EXPECT_TRUE(o->TryLock());
    for (FXNamedMutex* o : objs) {
        o->Unlock();
        delete o;
    }

    size_t files = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(m_lockDir)) {
        EXPECT_TRUE(e.is_regular_file()) << e.path();
        EXPECT_EQ(e.path().filename().string().find('/'), std::string::npos);
        ++files;
    }
    // One file per name, so no two names were mapped to the same file.
    EXPECT_EQ(files, names.size());
    // Nothing was created next to the lock directory.
    size_t siblings = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(m_tmp)) {
        (void)e;
        ++siblings;
    }
    // Only the locks directory itself sits in m_tmp, so no name such as ../escape created anything
    // beside it.
    EXPECT_EQ(siblings, 1u);

    // An embedded NUL, an empty name and a 300-byte name are refused at construction.
    EXPECT_THROW(FXNamedMutex(std::string("a\0b", 3)), std::invalid_argument);
    EXPECT_THROW(FXNamedMutex(""), std::invalid_argument);
    EXPECT_THROW(FXNamedMutex(std::string(300, 'N')), std::invalid_argument);
}

TEST_F(LockDirTest, UnsafeLockDirectoriesAreRefused)
{
    const fs::path good = m_tmp / "good";
    ASSERT_EQ(mkdir(good.c_str(), 0700), 0);
    const fs::path link = m_tmp / "link";
    fs::create_directory_symlink(good, link);
    const fs::path open = m_tmp / "open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0777), 0);
    const fs::path group = m_tmp / "group";
    ASSERT_EQ(mkdir(group.c_str(), 0700), 0);
    ASSERT_EQ(chmod(group.c_str(), 0750), 0);
    const fs::path file = m_tmp / "file";
    {
        FILE* f = fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fclose(f);
    }
    const fs::path missingParent = m_tmp / "no" / "such";

    // Construction must throw for each of these: a symlink to a good directory, with or without a
    // trailing slash, a directory open to everyone, one open to its group, a regular file, and a
    // path whose parent is missing.
    std::vector<std::string> refused = {link.string(),  link.string() + "/", open.string(),
                                        group.string(), file.string(),       missingParent.string()};
    if (geteuid() == 0) { // only root can give a directory away
        const fs::path foreign = m_tmp / "foreign";
        ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
        // Hands the directory to a user id other than the test's own; a lock directory owned by
        // someone else must be refused.
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        refused.push_back(foreign.string());
    }
    for (const std::string& dir : refused) {
        setenv("ZQMMDB_LOCK_DIR", dir.c_str(), 1);
        EXPECT_THROW(FXNamedMutex("ZQ_LOCK"), std::runtime_error) << dir;
    }
    EXPECT_TRUE(fs::is_empty(good)); // nothing was made through the link

    setenv("ZQMMDB_LOCK_DIR", good.c_str(), 1);
    FXNamedMutex ok("ZQ_LOCK");
    EXPECT_TRUE(ok.TryLock());
    ok.Unlock();

    // A symlink planted in place of a lock file is refused too.
    fs::create_symlink(file, good / "ZQ_OTHER.lock");
    // The test relies on the lock file for ZQ_OTHER being ZQ_OTHER.lock inside the directory.
    EXPECT_THROW(FXNamedMutex("ZQ_OTHER"), std::runtime_error);
}

// -------------------------------------------------------------- timed lockable

TEST_F(LockDirTest, TimedLockableTimes)
{
    const std::string name = "ZQ_TIMED_LOCK";
    TimedProbe timed(name);
    // Before any lock is taken, all three times are 0.
    EXPECT_EQ(timed.GetLastTimeAcquired(), 0);
    EXPECT_EQ(timed.requestTime(), 0);
    EXPECT_EQ(timed.acquiredTime(), 0);

    // Used through the base class, as the snapshot writers do.
    FXLockableResource& lockable = timed;
    const int64_t before = time(nullptr);
    // Both times must fall between the wall-clock seconds read just before and just after the
    // call.
    ASSERT_TRUE(lockable.TryLock(CTimeInterval::FromSeconds(1)));
    const int64_t after = time(nullptr);
    EXPECT_GE(timed.requestTime(), before);
    EXPECT_LE(timed.requestTime(), after);
    EXPECT_GE(timed.acquiredTime(), before);
    EXPECT_LE(timed.acquiredTime(), after);
    EXPECT_EQ(timed.GetLastTimeAcquired(), timed.acquiredTime());
    const int64_t acquired = timed.GetLastTimeAcquired();
    // Unlock resets the request and acquire times, but GetLastTimeAcquired keeps the last acquire
    // time.
    lockable.Unlock();
    EXPECT_EQ(timed.requestTime(), 0);
    EXPECT_EQ(timed.acquiredTime(), 0);
    EXPECT_EQ(timed.GetLastTimeAcquired(), acquired);

    // A failed attempt while another object holds the name.
    FXNamedMutex other(name);
    other.Lock();
    // A failed attempt, timed or not, leaves the request time at 0 and the last acquired time
    // unchanged.
    EXPECT_FALSE(timed.TryLock(CTimeInterval(50 * 10000)));
    EXPECT_EQ(timed.requestTime(), 0);
    EXPECT_EQ(timed.acquiredTime(), 0);
    EXPECT_EQ(timed.GetLastTimeAcquired(), acquired);
    EXPECT_FALSE(timed.TryLock());
    EXPECT_EQ(timed.requestTime(), 0);
    EXPECT_EQ(timed.GetLastTimeAcquired(), acquired);
    other.Unlock();

    // A plain Lock records the times as well.
    timed.Lock();
    EXPECT_GE(timed.GetLastTimeAcquired(), acquired);
    EXPECT_NE(timed.requestTime(), 0);
    timed.Unlock();
}

} // namespace
