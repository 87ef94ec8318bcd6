/*
 * Wraps the shared logger for one component. The debug level is read from the logger when the
 * object is built and kept until rereadDebugLevel asks for it again. The formatted writers check
 * that level before they format, then pass the text to writeText, which checks it again and writes
 * one log line.
 */
#include "log/EvDebug.h"

#include "log/ZqLog.h"
#include "sys/ZqSettings.h"

#include <climits>
#include <cstdarg>
#include <string>

EvDebug::EvDebug() : m_debugLevel(zq::log::debugLevel()) { }

EvDebug::~EvDebug() = default;

void EvDebug::rereadDebugLevel()
{
    // Settings are refreshed before the logger reconfigures, so that it reads current values, and
    // the level is cached last.
    zq::settings::refresh();
    zq::log::configure();
    m_debugLevel = zq::log::debugLevel();
}

void EvDebug::writeText(int level, const char* tag, long long jobId, const char* text) const
{
    if (isLevelOn(level))
        zq::log::writeLine(level, tag, jobId, text);
}

int EvDebug::getAppDebugLevel(const char* name) const
{
    long long v = 0;
    if (!name || !zq::settings::getNumber(zq::settings::kMediaManager, name, v))
        return 0;
    // A setting of 5000000000 gives INT_MAX instead of wrapping.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The level check comes before vformat, so a disabled level costs no formatting. A null fmt writes
// nothing. va_start needs fmt to be the last named parameter of each function that uses this
// macro.
#define ZQ_WRITE_FORMATTED(level, tag, jobId)         \
    do {                                              \
        if (!isLevelOn(level) || !fmt)                \
            return;                                   \
        va_list ap;                                   \
        va_start(ap, fmt);                            \
        std::string text = zq::log::vformat(fmt, ap); \
        va_end(ap);                                   \
        writeText(level, tag, jobId, text.c_str());   \
    } while (0)

// Lines not tied to a job pass -1 as the job id.
void EvDebug::Error(const char* tag, const char* fmt, ...) { ZQ_WRITE_FORMATTED(EV_LEVEL_ERROR, tag, -1); }

void EvDebug::Debug(const char* tag, const char* fmt, ...) { ZQ_WRITE_FORMATTED(EV_LEVEL_DEBUG, tag, -1); }

void EvDebug::DebugJob(const char* tag, long long jobId, const char* fmt, ...)
{
    ZQ_WRITE_FORMATTED(EV_LEVEL_DEBUG, tag, jobId);
}

void EvDebug::DebugLvl(const char* tag, int level, long long jobId, const char* fmt, ...)
{
    ZQ_WRITE_FORMATTED(level, tag, jobId);
}
