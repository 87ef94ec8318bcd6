/// \file
/// Process-local critical section and its scoped guard.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class ZqCriticalSectionH;

/// Process-local critical section over a recursive mutex: the thread inside
/// may enter again and must leave as often as it entered.
class ZqCriticalSection {
public:
    ///@{
    /// Throws the allocation's exception, or the text
    /// "Not enough memory to initialize ZqCriticalSection" (const char*) when
    /// no implementation object is obtained.
    ZqCriticalSection();
    ~ZqCriticalSection();
    ///@}

    ZqCriticalSection(const ZqCriticalSection&) = delete;
    ZqCriticalSection& operator=(const ZqCriticalSection&) = delete;

    /// Enters the section. wait true: waits and returns true once the calling
    /// thread is inside. wait false: one attempt; false when another thread is
    /// inside.
    bool enter(bool wait);
    /// Leaves once; only the thread inside may call it.
    void leave();

private:
    ZqCriticalSectionH* m_impl;
};

/// Enters the section (waiting) on construction and leaves it on destruction;
/// a null section is ignored.
class ZqCriticalSectionLock {
public:
    ///@{
    /// Enters section (waiting) / leaves it; nothing when section is null.
    explicit ZqCriticalSectionLock(ZqCriticalSection* section);
    ~ZqCriticalSectionLock();
    ///@}

    ZqCriticalSectionLock(const ZqCriticalSectionLock&) = delete;
    ZqCriticalSectionLock& operator=(const ZqCriticalSectionLock&) = delete;

private:
    ZqCriticalSection* m_section;
};

ZQMMDB_API_END
