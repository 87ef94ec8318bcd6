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

/// A span of time in ticks of 100 nanoseconds.
class CTimeInterval {
public:
    /// A span of ticks (100 nanoseconds each).
    explicit CTimeInterval(int64_t ticks) : m_ticks(ticks) { }
    ~CTimeInterval() { }

    /// seconds * 10,000,000 ticks (wraps around instead of overflowing).
    static CTimeInterval FromSeconds(int64_t seconds);
    /// ticks / 10,000, truncated toward zero.
    int64_t AsMilliseconds() const;

private:
    int64_t m_ticks;
};

/// A lock with the interface of the lock classes: take it, try to take it,
/// release it; the holder's thread is recorded.
class FXLockableResource {
public:
    /// No owner.
    FXLockableResource() : m_lockOwner(0) { }
    virtual ~FXLockableResource();

    FXLockableResource(const FXLockableResource&) = delete;
    FXLockableResource& operator=(const FXLockableResource&) = delete;

    /// One attempt to take the lock; true when taken.
    virtual bool TryLock() = 0;
    /// Tries to take the lock, waiting at most interval; true when taken.
    virtual bool TryLock(CTimeInterval interval) = 0;
    /// Takes the lock, waiting as long as it takes.
    virtual void Lock() = 0;
    /// Releases one hold.
    virtual void Unlock() = 0;

protected:
    /// Records the calling thread (low 32 bits of GetCurrentThreadId) as owner.
    void SetLockOwner();
    /// Records no owner.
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

    /// One attempt; true when taken (also when the thread holds it already).
    /// A mutex error counts as not taken.
    bool TryLock() override;
    /// Waits at most interval (0 or less: one attempt; more than ten years:
    /// without limit); true when taken. A mutex error counts as not taken.
    bool TryLock(CTimeInterval interval) override;
    /// Takes the lock; never returns without it (see the class).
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
    /// Takes the mutex; throws what ZqNamedMutex::lock() throws.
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
    /// T's lock of this name; no time recorded.
    explicit FXTimedLockable(const std::string& name)
        : T(name), m_requestTime(0), m_acquiredTime(0), m_lastAcquiredTime(0)
    { }

    ///@{
    /// T's attempt, with the request time recorded (cleared again when the
    /// lock was not taken) and the acquisition times on success.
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
    ///@}

    /// T's Lock, with the request and acquisition times recorded.
    void Lock() override
    {
        m_requestTime = static_cast<int64_t>(time(nullptr));
        T::Lock();
        setLockProperties();
    }

    /// Clears the request and acquisition times, then T's Unlock.
    void Unlock() override
    {
        resetLockProperties();
        T::Unlock();
    }

    /// Time of the last acquisition; 0 when the object was never taken.
    int64_t GetLastTimeAcquired() const { return m_lastAcquiredTime; }

protected:
    /// Records now as the acquisition time and the last acquisition time.
    void setLockProperties()
    {
        m_acquiredTime = static_cast<int64_t>(time(nullptr));
        m_lastAcquiredTime = static_cast<int64_t>(time(nullptr));
    }

    /// Clears the request and acquisition times (the last acquisition
    /// stays).
    void resetLockProperties()
    {
        m_requestTime = 0;
        m_acquiredTime = 0;
    }

    int64_t m_requestTime;      ///< When the current hold was asked for; 0 when none.
    int64_t m_acquiredTime;     ///< When the current hold was taken; 0 when none.
    int64_t m_lastAcquiredTime; ///< When the lock was last taken; 0 when never.
};

ZQMMDB_API_END
