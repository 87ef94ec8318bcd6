/*
 * Bundles the pending arguments and media agent into one event at a chosen severity and hands it
 * to the current sink.
 */
#include "event/EvEvent.h"

#include <utility>

EvEvent::EvEvent() = default;
EvEvent::~EvEvent() = default;

void EvEvent::raise(EvSeverity severity, int eventId, long long number, int reserved)
{
    EvRaisedEvent event;
    event.eventId = eventId;
    event.severity = severity;
    event.number = number;
    event.reserved = reserved;
    event.maClientId = m_maClientId;
    // A moved-from vector's contents are unspecified, so Clear guarantees the next event starts
    // with no arguments.
    event.args = std::move(m_args);
    m_args.Clear();
    m_maClientId = 0;
    evCurrentSink().onEvent(event);
}

void EvEvent::CriticalEvent(int eventId, long long number, int reserved)
{
    raise(EvSeverity::Critical, eventId, number, reserved);
}

void EvEvent::MajorEvent(int eventId, long long number, int reserved)
{
    raise(EvSeverity::Major, eventId, number, reserved);
}

void EvEvent::InfoEvent(int eventId, long long number, int reserved)
{
    raise(EvSeverity::Info, eventId, number, reserved);
}
