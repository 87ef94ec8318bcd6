// Where raised events and alerts go.
//
// The default sink writes each one as a log line. Tests install a recording
// sink (tests/support/RecordingSink.h) and look at what was raised.
#pragma once

#include "event/ArgumentInfo.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class EvAlertEx;

enum class EvSeverity { Critical, Major, Info };

const char* evSeverityName(EvSeverity severity);

// One raised event. Integer arguments hold little-endian bytes.
struct EvRaisedEvent {
    int eventId = 0;
    EvSeverity severity = EvSeverity::Info;
    long long number = 0; // second argument of the raise (a job id for InfoEvent)
    int reserved = 0;     // third argument of the raise
    int maClientId = 0;   // media agent named by setMAClientId, 0 when none
    ArgumentInfo args;
};

class EvSink {
public:
    virtual ~EvSink() = default;
    virtual void onEvent(const EvRaisedEvent& event) = 0;
    // Answers whether the alert was sent.
    virtual bool onAlert(const EvAlertEx& alert, int group, int type, int code) = 0;
};

// Installs a sink (null restores the default); returns the previous one.
// The caller keeps the sink alive while it is installed.
EvSink* evSetSink(EvSink* sink);

// The installed sink, or the default one.
EvSink& evCurrentSink();

ZQMMDB_API_END
