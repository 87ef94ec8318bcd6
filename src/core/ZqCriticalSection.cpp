/*
 * Forwards enter and leave to a ZqCriticalSectionH it creates and deletes itself.
 * ZqCriticalSectionLock enters a section, waiting, when built, and leaves it when destroyed, so
 * the section is held for the lock's scope.
 */
#include "core/ZqCriticalSection.h"

#include "sys/ZqCriticalSectionH.h"

ZqCriticalSection::ZqCriticalSection() : m_impl(new ZqCriticalSectionH())
{
    if (m_impl == nullptr)
        throw "Not enough memory to initialize ZqCriticalSection";
}

ZqCriticalSection::~ZqCriticalSection()
{
    if (m_impl != nullptr)
        delete m_impl;
    m_impl = nullptr;
}

bool ZqCriticalSection::enter(bool wait) { return m_impl->enter(wait); }

void ZqCriticalSection::leave() { m_impl->leave(); }

ZqCriticalSectionLock::ZqCriticalSectionLock(ZqCriticalSection* section) : m_section(section)
{
    // A null section makes the lock do nothing at either end.
    if (m_section != nullptr)
        m_section->enter(true);
}

ZqCriticalSectionLock::~ZqCriticalSectionLock()
{
    if (m_section != nullptr)
        m_section->leave();
}
