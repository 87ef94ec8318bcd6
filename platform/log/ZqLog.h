/// \file
/// Library log: one destination for every line the library writes.
///
/// Destination: file zqmmdb.log in the directory named by setting
/// "LogDirectory" (section "MediaManager"), else stderr. Lines are written when
/// their level is at or below the debug level (setting "DebugLevel", default
/// 1); levels 0 and below are always written.
///
/// Callers pass the final text. Never put bound values, passwords or keys in
/// it: the logger writes what it is given.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

/// Log levels (lower is more important).
enum { ZQ_LOG_ERROR = 0, ZQ_LOG_WARN = 1, ZQ_LOG_INFO = 2, ZQ_LOG_DEBUG = 3, ZQ_LOG_TRACE = 4 };

/// Writes one log line "<time> <pid> <thread> <level> [<tag>] job=<jobId> <text>"
/// to the configured destination; every control character of tag and text
/// (tab and DEL too) is written escaped (\\n, \\r, \\t, else \\xNN), so a
/// record is one line. An installed sink gets tag and text as given. tag and
/// text may be null. Thread-safe.
void zq_log_write(int level, const char* tag, long long jobId, const char* text);

#ifdef __cplusplus
}

#include <cstdarg>
#include <string>

namespace zq {
namespace log {

/// Receives every line the log writes (each already past its writer's level
/// filter), in place of the destination: a program with a log of its own installs one (setSink), tests
/// install one to look at what was logged.
class LogSink {
public:
    virtual ~LogSink() = default;
    /// One line: its level (ZQ_LOG_ERROR ... ZQ_LOG_TRACE), tag, job id and text
    /// (never null). Called on the thread that writes the line, by several
    /// threads at once.
    virtual void write(int level, const char* tag, long long jobId, const char* text) = 0;
};

/// Installs a sink (null restores the file/stderr destination); returns the
/// previous one. The caller keeps the sink alive while it is installed.
LogSink* setSink(LogSink* sink);

/// Rereads "DebugLevel" and "LogDirectory" from the settings.
void configure();

/// Current debug level (setting "DebugLevel", default 1).
int debugLevel();

/// True when a line of this level is written.
bool enabled(int level);

/// Writes the line whatever the debug level (for writers that filter by a
/// level of their own, such as EvDebug). A line below the debug level
/// ZQ_LOG_DEBUG loses a leading source location ("file.cpp:12: ", also after
/// a "[context] "): file and line are in debug lines only.
void writeLine(int level, const char* tag, long long jobId, const char* text);

/// printf into a string of any length.
std::string vformat(const char* fmt, va_list ap);

/// zq_log_write with a printf format.
void writef(int level, const char* tag, long long jobId, const char* fmt, ...) __attribute__((format(printf, 4, 5)));

} // namespace log
} // namespace zq
#endif

ZQMMDB_API_END
