/*
 * Routes raised events and alerts to one receiver. The receiver is the sink installed through an
 * atomic pointer, or else a process-lifetime logging sink that writes each event or alert as one
 * warning line. evCurrentSink reads the pointer on every call, so a sink swapped in by evSetSink
 * takes effect for the next raise on any thread.
 */
#include "event/EvSink.h"

#include "event/EvAlertEx.h"
#include "log/ZqLog.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Writes each event and alert as one log line.
class LogEvSink : public EvSink {
public:
    void onEvent(const EvRaisedEvent& e) override
    {
        char head[160];
        std::snprintf(head, sizeof head, "event 0x%08x %s number=%lld client=%d args=[",
                      static_cast<unsigned>(e.eventId), evSeverityName(e.severity), e.number, e.maClientId);
        std::string line(head);
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            const EvArgument& a = e.args[i];
            if (i)
                line += ", ";
            char num[32];
            // Only the two integer types are printed as numbers; every other argument type is
            // printed as quoted text.
            switch (a.type) {
            case EV_ARG_INT32:
                std::snprintf(num, sizeof num, "%d", static_cast<int>(a.int32LittleEndian()));
                line += num;
                break;
            case EV_ARG_UINT64:
                std::snprintf(num, sizeof num, "%llu", static_cast<unsigned long long>(a.uint64LittleEndian()));
                line += num;
                break;
            default:
                line += '"';
                line += a.text();
                line += '"';
                break;
            }
        }
        line += ']';
        zq_log_write(ZQ_LOG_WARN, "EVENT", -1, line.c_str());
    }

    bool onAlert(const EvAlertEx& a, int group, int type, int code) override
    {
        // The description may be a long XML text; only its length is logged.
        zq::log::writef(ZQ_LOG_WARN, "ALERT", -1,
                        "alert %d/%d/%d client=%lld condition=%lld otherLibId=%llu cleared=%d descriptionBytes=%zu",
                        group, type, code, a.getMediaAgentClientId(), a.getCondition(), a.getOtherLibId(),
                        a.getConditionCleared() ? 1 : 0, a.getDescription().size());
        // The logging sink reports every alert as sent.
        return true;
    }
};

LogEvSink& logSink()
{
    static LogEvSink* s = new LogEvSink; // never destroyed: usable from static destructors
    return *s;
}

std::atomic<EvSink*>& installed()
{
    static std::atomic<EvSink*> sink {nullptr};
    return sink;
}

} // namespace

const char* evSeverityName(EvSeverity severity)
{
    switch (severity) {
    case EvSeverity::Critical: return "critical";
    case EvSeverity::Major: return "major";
    case EvSeverity::Info: return "info";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

// The swap is atomic, so two installers each get a distinct previous sink back.
EvSink* evSetSink(EvSink* sink) { return installed().exchange(sink); }

EvSink& evCurrentSink()
{
    EvSink* s = installed().load();
    // Nothing is locked, so a sink uninstalled on another thread can still be in use here; the
    // caller keeps it alive as the header requires.
    return s ? *s : logSink();
}
