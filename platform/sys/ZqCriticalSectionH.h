/// @file
/// Process-local critical section (recursive: the thread inside may enter again
/// and must leave as often).
#pragma once

#include <mutex>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Recursive critical section of one process (see the file's description).
class ZqCriticalSectionH {
public:
    ZqCriticalSectionH();
    ~ZqCriticalSectionH();

    ZqCriticalSectionH(const ZqCriticalSectionH&) = delete;
    ZqCriticalSectionH& operator=(const ZqCriticalSectionH&) = delete;

    /// wait true: returns true once the calling thread is inside.
    /// wait false: one attempt; true when the thread got inside, false when
    /// another thread is inside.
    bool enter(bool wait);
    /// Leaves once; only the thread inside may call it.
    void leave();

private:
    std::recursive_mutex m_mutex;
};

ZQMMDB_API_END
