/*
 * Wraps a std::recursive_mutex as a critical section that is entered either waiting or with one
 * attempt.
 */
#include "sys/ZqCriticalSectionH.h"

ZqCriticalSectionH::ZqCriticalSectionH() = default;

ZqCriticalSectionH::~ZqCriticalSectionH() = default;

bool ZqCriticalSectionH::enter(bool wait)
{
    if (wait) {
        m_mutex.lock();
        return true;
    }
    return m_mutex.try_lock();
}

void ZqCriticalSectionH::leave() { m_mutex.unlock(); }
