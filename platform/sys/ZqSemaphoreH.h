/// @file
/// Platform counting semaphore: a mutex and a condition variable.
#pragma once

#include <condition_variable>
#include <mutex>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Counting semaphore: units are taken by wait and given back by release.
class ZqSemaphoreH {
public:
    /// A semaphore with units free (a negative count: 0).
    explicit ZqSemaphoreH(int units) : m_units(units < 0 ? 0 : units) { }
    ZqSemaphoreH(const ZqSemaphoreH&) = delete;
    ZqSemaphoreH& operator=(const ZqSemaphoreH&) = delete;

    /// Blocks until a unit is free and takes it.
    void wait()
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        m_cv.wait(lk, [this] { return m_units > 0; });
        --m_units;
    }
    /// Adds count units and wakes waiters; a count below 1 does nothing.
    void release(int count)
    {
        if (count < 1)
            return;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_units += count;
        }
        if (count == 1)
            m_cv.notify_one();
        else
            m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    long m_units;
};

ZQMMDB_API_END
