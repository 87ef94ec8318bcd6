/// \file
/// Levelled debug writer of the library log (log/ZqLog.h).
///
/// A line is written when its level is at or below the object's debug level
/// (read from setting "DebugLevel" when the object is built, and again by
/// MMDebug::refreshAllParams); error lines are always written.
///
/// Formats are printf formats written by the caller; pass names and ids as
/// arguments, never passwords, keys or statement values.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Levelled writer of error and debug lines to the library log.
class EvDebug {
public:
    /// Takes the log's debug level (zq::log::debugLevel) as its own.
    EvDebug();
    virtual ~EvDebug();
    ///@{
    /// Copies the debug level.
    EvDebug(const EvDebug&) = default;
    EvDebug& operator=(const EvDebug&) = default;
    ///@}

    /// Error line; by rule the format begins ":%s:%d: " for the caller's
    /// source file and line, which the log leaves out of the line (file and
    /// line are written in debug lines only).
    void Error(const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    /// Debug line (level 3).
    void Debug(const char* tag, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
    /// Debug line (level 3) of a job.
    void DebugJob(const char* tag, long long jobId, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
    /// Line at the given level.
    void DebugLvl(const char* tag, int level, long long jobId, const char* fmt, ...)
        __attribute__((format(printf, 5, 6)));

    /// The object's debug level.
    int getDebugLevel() const { return m_debugLevel; }
    /// Debug level of one application area: the number in the setting of that
    /// name (section "MediaManager"), 0 when not set.
    int getAppDebugLevel(const char* name) const;

    /// True when a line of this level is written by this object.
    bool isLevelOn(int level) const { return level <= 0 || level <= m_debugLevel; }

protected:
    /// Writes text (already formatted) when the level is on.
    void writeText(int level, const char* tag, long long jobId, const char* text) const;
    /// Rereads the settings and the log's configuration (debug level and
    /// destination) and takes the debug level anew.
    void rereadDebugLevel();

private:
    int m_debugLevel;
};

/// Log levels of the named lines.
enum {
    EV_LEVEL_ERROR = 0, ///< Error lines (always written).
    EV_LEVEL_DEBUG = 3  ///< Debug lines.
};

ZQMMDB_API_END
