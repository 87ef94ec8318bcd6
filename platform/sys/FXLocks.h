/// \file
/// Lock classes of the library:
///  - FXCriticalSection: process-wide recursive lock (statement registration);
///  - FXNamedMutex: lock shared by all processes of the machine, by name;
///  - FXTimedLockable<T>: a lockable that also records when it was requested
///    and acquired;
///  - CTimeInterval: a span of time in ticks of 100 nanoseconds.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include <boost/interprocess/sync/interprocess_recursive_mutex.hpp>

#include "sys/ZqNamedMutex.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class CTimeInterval {
public:
    explicit CTimeInterval(int64_t ticks) : m_ticks(ticks) { }
    ~CTimeInterval() { }

    /// seconds * 10,000,000 ticks (wraps around instead of overflowing).
    static CTimeInterval FromSeconds(int64_t seconds);
    /// ticks / 10,000, truncated toward zero.
    int64_t AsMilliseconds() const;

private:
    int64_t m_ticks;
};

class FXLockableResource {
public:
    FXLockableResource() : m_lockOwner(0) { }
    virtual ~FXLockableResource();

    FXLockableResource(const FXLockableResource&) = delete;
    FXLockableResource& operator=(const FXLockableResource&) = delete;

    virtual bool TryLock() = 0;
    virtual bool TryLock(CTimeInterval interval) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    /// Records the calling thread (low 32 bits of GetCurrentThreadId) as owner.
    void SetLockOwner();
    void ClearLockOwner() { m_lockOwner = 0; }

    /// Thread that took the lock; 0 when none. Written only by the holder.
    uint32_t m_lockOwner;
};

/// Recursive lock of one process. Lock() never returns without the lock: when
/// the mutex reports an error the process is stopped with a message on stderr.
class FXCriticalSection : public FXLockableResource {
public:
    FXCriticalSection();
    ~FXCriticalSection() override;

    bool TryLock() override;
    bool TryLock(CTimeInterval interval) override;
    void Lock() override;
    /// Clears the owner (on every call), then releases one hold.
    void Unlock() override;

private:
    boost::interprocess::interprocess_recursive_mutex m_mutex;
};

/// Machine-wide mutex of a name (see ZqNamedMutex). Destroying the object
/// closes its lock file, so a hold never outlives the object.
class FXNamedMutex : public FXLockableResource {
public:
    /// Throws what ZqNamedMutex throws; std::invalid_argument for a name with
    /// an embedded NUL character.
    explicit FXNamedMutex(const std::string& name);
    ~FXNamedMutex() override;

    /// One attempt waiting at most 1 millisecond.
    bool TryLock() override;
    /// One attempt waiting at most interval.AsMilliseconds() milliseconds.
    bool TryLock(CTimeInterval interval) override;
    void Lock() override;
    /// Clears the owner when this is the last hold, then releases one hold.
    void Unlock() override;

private:
    ZqNamedMutex m_namedMutex;
};

/// Adds request/acquisition times (seconds since the epoch, time()) to a
/// lockable class T built on a name.
template <class T> class FXTimedLockable : public T {
public:
    explicit FXTimedLockable(const std::string& name)
        : T(name), m_requestTime(0), m_acquiredTime(0), m_lastAcquiredTime(0)
    { }

    bool TryLock() override
    {
        m_requestTime = static_cast<int64_t>(time(nullptr));
        const bool taken = T::TryLock();
        if (taken)
            setLockProperties();
        else
            m_requestTime = 0;
        return taken;
    }

    bool TryLock(CTimeInterval interval) override
    {
        m_requestTime = static_cast<int64_t>(time(nullptr));
        const bool taken = T::TryLock(interval);
        if (taken)
            setLockProperties();
        else
            m_requestTime = 0;
        return taken;
    }

    void Lock() override
    {
        m_requestTime = static_cast<int64_t>(time(nullptr));
        T::Lock();
        setLockProperties();
    }

    void Unlock() override
    {
        resetLockProperties();
        T::Unlock();
    }

    /// Time of the last acquisition; 0 when the object was never taken.
    int64_t GetLastTimeAcquired() const { return m_lastAcquiredTime; }

protected:
    void setLockProperties()
    {
        m_acquiredTime = static_cast<int64_t>(time(nullptr));
        m_lastAcquiredTime = static_cast<int64_t>(time(nullptr));
    }

    void resetLockProperties()
    {
        m_requestTime = 0;
        m_acquiredTime = 0;
    }

    int64_t m_requestTime;
    int64_t m_acquiredTime;
    int64_t m_lastAcquiredTime;
};

ZQMMDB_API_END
