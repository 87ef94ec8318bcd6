// Plain C-style entry to the library log, for layers that don't use the
// MMDebug object (the database layer writes its error lines through this).
//
// Callers pass the final text. Never put bound values, passwords or keys in
// it: the logger writes what it is given.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Log levels (lower is more important). A line is written when its level is
// at or below the configured debug level (setting "DebugLevel", default 1).
enum {
    ZQ_LOG_ERROR = 0,
    ZQ_LOG_WARN = 1,
    ZQ_LOG_INFO = 2,
    ZQ_LOG_DEBUG = 3,
    ZQ_LOG_TRACE = 4
};

// Writes one log line "<time> <pid> <level> [<tag>] job=<jobId> <text>" to the
// configured destination (file zqmmdb.log in setting "LogDirectory", or
// stderr). tag and text may be null. Thread-safe.
void zq_log_write(int level, const char* tag, long long jobId, const char* text);

#ifdef __cplusplus
}
#endif
