/// \file
/// The facade's logger: trace writer (DebugMM), error and debug writer
/// (EvDebug) and event raiser (EvEvent) in one object. Every table object a
/// facade builds is handed this object.
#pragma once

#include "event/EvEvent.h"
#include "log/EvDebug.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The facade's logger (see the file's description); its debug level is the
/// log's when it is made.
class MMDebug : public EvEvent {
public:
    MMDebug();
    ~MMDebug() override;
    ///@{
    /// Copies the debug level.
    MMDebug(const MMDebug&) = default;
    MMDebug& operator=(const MMDebug&) = default;
    ///@}

    /// Rereads the debug levels (and the log destination) of the running
    /// instance from the settings.
    void refreshAllParams();

    /// Trace line: level (1 failures, 3 information, 8 flag traces; 0 and -1
    /// are always written), the caller's view of the debug level (not used
    /// here), a tag (an operation's name or an eight-character category),
    /// the job id (-123456 or -1 when there is none), a reserved word (-1).
    void DebugMM(int level, int debugLevel, const char* tag, long long jobId, int reserved, const char* fmt, ...)
        __attribute__((format(printf, 7, 8)));
    /// The same with a context text (a request id, for example) before the
    /// job id; the line carries it in brackets before the text.
    void DebugMM(int level, int debugLevel, const char* tag, const char* context, long long jobId, const char* fmt, ...)
        __attribute__((format(printf, 7, 8)));
};

ZQMMDB_API_END
