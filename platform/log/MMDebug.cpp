/*
 * Implements the facade logger's trace writers. Each DebugMM tests the level against the object's
 * own debug level before it formats anything, so a line that is off costs no formatting. The text
 * then goes to writeText, and refreshAllParams rereads the level through the EvDebug base.
 */
#include "log/MMDebug.h"

#include "log/ZqLog.h"

#include <cstdarg>
#include <string>

MMDebug::MMDebug() = default;
MMDebug::~MMDebug() = default;

void MMDebug::refreshAllParams() { rereadDebugLevel(); }

void MMDebug::DebugMM(int level, int /*debugLevel*/, const char* tag, long long jobId, int /*reserved*/,
                      const char* fmt, ...)
{
    if (!isLevelOn(level) || !fmt)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string text = zq::log::vformat(fmt, ap);
    va_end(ap);
    writeText(level, tag, jobId, text.c_str());
}

void MMDebug::DebugMM(int level, int /*debugLevel*/, const char* tag, const char* context, long long jobId,
                      const char* fmt, ...)
{
    if (!isLevelOn(level) || !fmt)
        return;
    va_list ap;
    va_start(ap, fmt);
    // A null context still gives "[] ", so every line of this overload starts with a bracketed
    // prefix, the form writeLine steps over when it drops a source location.
    std::string text = "[";
    text += context ? context : "";
    text += "] ";
    text += zq::log::vformat(fmt, ap);
    va_end(ap);
    writeText(level, tag, jobId, text.c_str());
}
