#include "sys/FXLocks.h"

#include <exception>
#include <stdexcept>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "sys/FXLockOrAbort.h"
#include "sys/ThreadId.h"

// ---------------------------------------------------------------- CTimeInterval

CTimeInterval CTimeInterval::FromSeconds(int64_t seconds)
{
    // Computed unsigned so that an out-of-range count wraps instead of being
    // undefined; in range the result is seconds * 10,000,000.
    const uint64_t ticks = static_cast<uint64_t>(seconds) * 10000000ULL;
    return CTimeInterval(static_cast<int64_t>(ticks));
}

int64_t CTimeInterval::AsMilliseconds() const { return m_ticks / 10000; }

// ----------------------------------------------------------- FXLockableResource

FXLockableResource::~FXLockableResource() = default;

void FXLockableResource::SetLockOwner() { m_lockOwner = static_cast<uint32_t>(GetCurrentThreadId() & 0xFFFFFFFFULL); }

// ------------------------------------------------------------ FXCriticalSection

FXCriticalSection::FXCriticalSection() = default;

FXCriticalSection::~FXCriticalSection() = default;

bool FXCriticalSection::TryLock()
{
    bool taken = false;
    try {
        taken = m_mutex.try_lock();
    } catch (const std::exception&) {
        taken = false;
    }
    if (taken)
        SetLockOwner();
    return taken;
}

bool FXCriticalSection::TryLock(CTimeInterval interval)
{
    const int64_t ms = interval.AsMilliseconds();
    if (ms <= 0)
        return TryLock();
    // Waits beyond ten years are waits without limit.
    if (ms > 10LL * 366 * 24 * 3600 * 1000) {
        Lock();
        return true;
    }
    bool taken = false;
    try {
        const boost::posix_time::ptime until =
            boost::posix_time::microsec_clock::universal_time() + boost::posix_time::milliseconds(ms);
        taken = m_mutex.timed_lock(until);
    } catch (const std::exception&) {
        taken = false;
    }
    if (taken)
        SetLockOwner();
    return taken;
}

void FXCriticalSection::Lock()
{
    // Callers expect to hold the section when this returns and check nothing,
    // so a mutex that cannot be taken stops the process rather than letting
    // two threads into the section.
    FXLockOrAbort(m_mutex, "FXCriticalSection");
    SetLockOwner();
}

void FXCriticalSection::Unlock()
{
    ClearLockOwner();
    m_mutex.unlock();
}

// ----------------------------------------------------------------- FXNamedMutex

namespace {

const char* namedMutexName(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        throw std::invalid_argument("named mutex: the name contains a NUL character");
    return name.c_str();
}

} // namespace

FXNamedMutex::FXNamedMutex(const std::string& name) : FXLockableResource(), m_namedMutex(namedMutexName(name)) { }

FXNamedMutex::~FXNamedMutex() = default;

bool FXNamedMutex::TryLock()
{
    const bool taken = m_namedMutex.lock(static_cast<uint64_t>(1));
    if (taken)
        SetLockOwner();
    return taken;
}

bool FXNamedMutex::TryLock(CTimeInterval interval)
{
    // A negative span is a single attempt, not a wait of some 584 million years.
    const int64_t ms = interval.AsMilliseconds();
    const bool taken = m_namedMutex.lock(static_cast<uint64_t>(ms < 0 ? 0 : ms));
    if (taken)
        SetLockOwner();
    return taken;
}

void FXNamedMutex::Lock()
{
    m_namedMutex.lock();
    SetLockOwner();
}

void FXNamedMutex::Unlock()
{
    if (m_namedMutex.getLockCnt() == 1)
        ClearLockOwner();
    m_namedMutex.unlock();
}
