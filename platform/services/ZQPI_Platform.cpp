/*
 * Keeps the process-wide focus instance name behind a mutex. Both are created on first use, so
 * they exist before any call. A platform base can point its platform information at another
 * instance.
 */
#include "services/ZQPI_Platform.h"

#include <mutex>

namespace {

std::mutex& focusMutex()
{
    static std::mutex m;
    return m;
}

std::string& focusName()
{
    static std::string name(ZQPI_DEFAULT_INSTANCE);
    return name;
}

} // namespace

std::string ZQPI_Focus::getFocus()
{
    std::lock_guard<std::mutex> lock(focusMutex());
    return focusName();
}

void ZQPI_Focus::setFocus(const char* instanceName)
{
    std::lock_guard<std::mutex> lock(focusMutex());
    focusName() = instanceName ? instanceName : "";
}

ZQPI_PlatformBase::ZQPI_PlatformBase() : m_platformInfo(ZQPI_DEFAULT_INSTANCE) { }

void ZQPI_PlatformBase::setFocus(const char* instanceName) { m_platformInfo = ZQPlatformInfo(instanceName); }
