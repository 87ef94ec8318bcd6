/// @file
/// Where raised events and alerts go.
///
/// The default sink writes each one as a warning line of the log (tags EVENT
/// and ALERT; of an alert's description only its length). A program installs
/// a sink of its own with evSetSink; tests install a recording sink and look
/// at what was raised.
#pragma once

#include "event/ArgumentInfo.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class EvAlertEx;

/// Severity of a raised event.
enum class EvSeverity {
    Critical, ///< EvEvent::CriticalEvent.
    Major,    ///< EvEvent::MajorEvent.
    Info      ///< EvEvent::InfoEvent.
};

/// "critical", "major" or "info" (a static text).
const char* evSeverityName(EvSeverity severity);

/// One raised event. Integer arguments hold little-endian bytes.
struct EvRaisedEvent {
    int eventId = 0;                        ///< Event (message) id of the raise.
    EvSeverity severity = EvSeverity::Info; ///< Severity of the raise.
    long long number = 0;                   ///< second argument of the raise (a job id for InfoEvent)
    int reserved = 0;                       ///< third argument of the raise
    int maClientId = 0;                     ///< media agent named by setMAClientId, 0 when none
    ArgumentInfo args;                      ///< The arguments added before the raise, in order.
};

/// Receiver of raised events and sent alerts. Called on the thread that
/// raises or sends, by several threads at once.
class EvSink {
public:
    virtual ~EvSink() = default;
    /// One raised event.
    virtual void onEvent(const EvRaisedEvent& event) = 0;
    /// One alert with its group, type and code (EvAlertEx::sendAlert);
    /// answers whether the alert was sent.
    virtual bool onAlert(const EvAlertEx& alert, int group, int type, int code) = 0;
};

/// Installs a sink (null restores the default); returns the previous one.
/// The caller keeps the sink alive while it is installed.
EvSink* evSetSink(EvSink* sink);

/// The installed sink, or the default one.
EvSink& evCurrentSink();

ZQMMDB_API_END
