// Settings set in process for one test; the destructor drops every value
// set in process and rereads the log level, so the next test starts clean.
#pragma once

#include "log/ZqLog.h"
#include "sys/ZqSettings.h"

class ScopedTestSettings {
public:
    ScopedTestSettings() = default;
    ~ScopedTestSettings()
    {
        zq::settings::clearTestValues();
        zq::log::configure();
    }
    ScopedTestSettings(const ScopedTestSettings&) = delete;
    ScopedTestSettings& operator=(const ScopedTestSettings&) = delete;

    // Sets a value of section "MediaManager" (null hides it).
    void set(const char* name, const char* value)
    {
        zq::settings::setTestValue(zq::settings::kMediaManager, name, value);
        zq::log::configure();
    }
};
