/// \file
/// Process-local critical section and its scoped guard.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class ZqCriticalSectionH;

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

    ///@{
    /// See ZqCriticalSectionH::enter; the result is passed through unchanged.
    bool enter(bool wait);
    void leave();
    ///@}

private:
    ZqCriticalSectionH* m_impl;
};

/// Enters the section (waiting) on construction and leaves it on destruction;
/// a null section is ignored.
class ZqCriticalSectionLock {
public:
    explicit ZqCriticalSectionLock(ZqCriticalSection* section);
    ~ZqCriticalSectionLock();

    ZqCriticalSectionLock(const ZqCriticalSectionLock&) = delete;
    ZqCriticalSectionLock& operator=(const ZqCriticalSectionLock&) = delete;

private:
    ZqCriticalSection* m_section;
};

ZQMMDB_API_END
