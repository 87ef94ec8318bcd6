// Snapshot facade: the machine-wide locks of the snapshot writers, with the
// wait statistics and warnings of the volume-snapshot lock.
#include "facades/ZQMMDBSnapInfo.h"

#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/FXLocks.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <mutex>

// These statistics are shared by every facade in the process. Every read and write of them below
// happens under statisticsLock().
std::int64_t ZQMMDBSnapInfo::s_totalSnapLockWaitInSec = 0;
std::int64_t ZQMMDBSnapInfo::s_totalCallsToSnapLock = 0;
std::string ZQMMDBSnapInfo::s_snapLockingFunction = "N/A";
std::uint64_t ZQMMDBSnapInfo::s_lastSnapLockStatResetTimeStamp = 0;

namespace {

const char kCategory[] = "SNAPMGR ";
constexpr int kLevel = 3;
// Each TryLock waits up to kTrySeconds (300 s). kWarnMinutes is only the number printed in the
// warning, and it matches that 300 s.
constexpr std::int64_t kTrySeconds = 300;
constexpr int kWarnMinutes = 5;
constexpr std::int64_t kExpectedSeconds = 5;

// Guards the statistics and the owner text across the threads of a process.
std::mutex& statisticsLock()
{
    // A function-local static, so the single mutex exists before its first use from any thread.
    static std::mutex lock;
    return lock;
}

// Wall-clock microseconds.
std::uint64_t nowMicros()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

std::int32_t wholeSeconds(std::uint64_t from, std::uint64_t to)
{
    // Whole seconds, rounded down: 2,500,000 µs gives 2. The result is 0 when the clock did not
    // move forward.
    return to > from ? static_cast<std::int32_t>((to - from) / 1000000ULL) : 0;
}

} // namespace

// Counts the call before waiting, then retries the timed TryLock until it succeeds, so it never
// returns false. After that it adds the wait to the totals, warns on a slow wait, resets the
// totals when the interval has passed, and records tag as the holder.
bool ZQMMDBSnapInfo::snapLock(FXTimedLockable<FXNamedMutex>& lock, const char* tag)
{
    m_snapLockRequestTime = nowMicros();
    {
        std::lock_guard<std::mutex> guard(statisticsLock());
        // The call is counted before the wait, so the average printed below already includes this
        // call.
        ++s_totalCallsToSnapLock;
    }
    const std::uint64_t start = nowMicros();
    std::int32_t wait = 0;
    // Each 300 s timeout logs a warning with the total wait so far, taken from the request time,
    // and the last recorded holder, then tries again.
    while (!lock.TryLock(CTimeInterval::FromSeconds(kTrySeconds))) {
        std::string owner;
        {
            std::lock_guard<std::mutex> guard(statisticsLock());
            owner = s_snapLockingFunction;
        }
        m_pDebug->DebugMM(kLevel, 0, kCategory, -1, -1,
                          "***** WARNING ***** Snap lock wait exceeded [%d]minutes totalwaittime[%ld] lock held by "
                          "function %s",
                          kWarnMinutes, static_cast<long>(wholeSeconds(m_snapLockRequestTime, nowMicros())),
                          owner.c_str());
    }
    wait = wholeSeconds(start, nowMicros());

    // The guard lives to the end of the method, so the totals, the reset and the new holder name
    // change together as far as other threads are concerned.
    std::lock_guard<std::mutex> guard(statisticsLock());
    s_totalSnapLockWaitInSec += wait;
    // The average is total wait over calls. For example, 12 s over 4 calls prints 3.
    if (s_totalCallsToSnapLock > 0 && wait > kExpectedSeconds) {
        const long long calls = s_totalCallsToSnapLock > 0 ? s_totalCallsToSnapLock : 1;
        m_pDebug->DebugMM(
            kLevel, 0, kCategory, -1, -1,
            "***** WARNING ***** Snap Lock waiting %d secs, average %lld secs, lock last held by function %s", wait,
            static_cast<long long>(s_totalSnapLockWaitInSec / calls), s_snapLockingFunction.c_str());
    }
    const std::uint64_t now = nowMicros();
    // Both sides of this comparison are in microseconds. The timestamp starts at 0, so the first
    // snapLock in a process resets the totals, including the call just counted.
    if (now - s_lastSnapLockStatResetTimeStamp > m_snapLockStatResetInterval) {
        s_lastSnapLockStatResetTimeStamp = now;
        s_totalCallsToSnapLock = 0;
        s_totalSnapLockWaitInSec = 0;
        m_pDebug->DebugMM(kLevel, 0, kCategory, -1, -1,
                          "Resetting snap lock time statistics as the time interval for reset statistic have been "
                          "reached");
    }
    m_pDebug->DebugMM(kLevel, 0, kCategory, -1, -1, "***** DEBUG ***** Snap Lock Set by Function [%s]",
                      tag != nullptr ? tag : "");
    // The holder name is set only once the lock is held. Later waiters print it in their warnings,
    // and snapUnlock prints it too.
    s_snapLockingFunction = tag != nullptr ? tag : "";
    return true;
}

bool ZQMMDBSnapInfo::snapUnlock(FXTimedLockable<FXNamedMutex>& lock)
{
    // How long the lock was held: the current time minus the lock's last acquire time.
    const std::int64_t held = static_cast<std::int64_t>(std::time(nullptr)) - lock.GetLastTimeAcquired();
    std::string owner;
    {
        std::lock_guard<std::mutex> guard(statisticsLock());
        owner = s_snapLockingFunction;
    }
    // The configured warning time is checked first. A hold between kExpectedSeconds and that time
    // gets the milder warning, and the holder name is logged before the unlock.
    if (held > m_snapLockWarningTime)
        m_pDebug->DebugMM(kLevel, 0, kCategory, -1, -1,
                          "***** WARNING ***** Snap Lock grabbed for over %d seconds by function %s",
                          static_cast<int>(held), owner.c_str());
    else if (held > kExpectedSeconds)
        m_pDebug->DebugMM(kLevel, 0, kCategory, -1, -1,
                          "***** WARNING ***** Snap Lock grabbed exceeding expected average for over %d seconds by "
                          "function %s",
                          static_cast<int>(held), owner.c_str());
    m_pDebug->DebugMM(kLevel, 0, kCategory, -1, -1, "***** DEBUG ***** Snap Lock UnSet by Function [%s]",
                      owner.c_str());
    lock.Unlock();
    return true;
}

bool ZQMMDBSnapInfo::doLock(FXNamedMutex& lock)
{
    // Waits with no statistics or warnings, retrying every 300 s until the lock is held.
    while (!lock.TryLock(CTimeInterval::FromSeconds(kTrySeconds))) { }
    return true;
}

bool ZQMMDBSnapInfo::doUnlock(FXNamedMutex& lock)
{
    lock.Unlock();
    return true;
}

// ---------------------------------------------------------------- ZQSnapLockScope

ZQSnapLockScope::ZQSnapLockScope(ZQMMDBSnapInfo& facade, const char* name, const char* tag, bool timed)
    : m_facade(facade)
{
    // Without the lock flag the scope makes no lock object, so held() and failed() are both false.
    if (!ZQSnapInfoAccess::lockEnabled(facade))
        return;
    try {
        if (timed)
            m_timed.reset(new FXTimedLockable<FXNamedMutex>(name != nullptr ? name : ""));
        else
            m_plain.reset(new FXNamedMutex(name != nullptr ? name : ""));
    } catch (const std::exception& e) {
        // If the exception's text is empty, a fixed text stands in for it, so failed() still
        // answers true.
        m_error = e.what();
        if (m_error.empty())
            m_error = "the lock could not be made";
        return;
    }
    if (m_timed)
        m_held = facade.snapLock(*m_timed, tag);
    else
        m_held = facade.doLock(*m_plain);
}

ZQSnapLockScope::~ZQSnapLockScope()
{
    try {
        // Exceptions are swallowed because a destructor must not let them out.
        release();
    } catch (...) {
        // Closing the lock object below releases the hold in any case.
    }
}

void ZQSnapLockScope::release()
{
    if (!m_held)
        return;
    // The flag is cleared before unlocking, so a second release() or the destructor does nothing,
    // even if the unlock threw.
    m_held = false;
    if (m_timed)
        m_facade.snapUnlock(*m_timed);
    else if (m_plain)
        m_facade.doUnlock(*m_plain);
}
