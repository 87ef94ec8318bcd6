/// @file
/// Event raiser. Arguments are added first (each copied at once), then one
/// raise hands the event to the sink (event/EvSink.h) and starts the next
/// event afresh: no argument and no media agent.
#pragma once

#include "event/ArgumentInfo.h"
#include "event/EvByteOrder.h"
#include "event/EvSink.h"
#include "log/EvDebug.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Event raiser (see the file's description); also a debug writer.
class EvEvent : public EvDebug {
public:
    EvEvent();
    ~EvEvent() override;
    ///@{
    /// Copies the pending arguments, the media agent and the debug level.
    EvEvent(const EvEvent&) = default;
    EvEvent& operator=(const EvEvent&) = default;
    ///@}

    /// Copies the argument (type 5, 10 or 11; see ArgumentInfo::AddArgument).
    int addArgument(const void* value, int type) { return m_args.AddArgument(value, type); }

    /// A 32-bit integer, handed over as little-endian bytes (type 5).
    EvEvent& operator<<(int value)
    {
        int copy = value;
        copy = littleEndianInt(copy);
        addArgument(&copy, EV_ARG_INT32);
        return *this;
    }
    /// An unsigned 64-bit integer, handed over as little-endian bytes (type 10).
    EvEvent& operator<<(unsigned long long value)
    {
        unsigned long long copy = value;
        copy = ulittleEndianLongLong(copy);
        addArgument(&copy, EV_ARG_UINT64);
        return *this;
    }
    /// An unsigned long, as an unsigned 64-bit integer (type 10).
    EvEvent& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
    /// A text (type 11).
    EvEvent& operator<<(const char* text)
    {
        addArgument(text, EV_ARG_TEXT);
        return *this;
    }

    /// The media agent the next event names (client id).
    void setMAClientId(int clientId) { m_maClientId = clientId; }

    ///@{
    /// Raises the event of eventId with the arguments added since the last
    /// raise, at its severity: hands it to the installed sink (the default
    /// sink logs it), then starts the next event with no argument and no
    /// media agent. number and reserved go with the event as they are (a job
    /// id for InfoEvent).
    void CriticalEvent(int eventId, long long number, int reserved);
    void MajorEvent(int eventId, long long number, int reserved);
    void InfoEvent(int eventId, long long number, int reserved);
    ///@}

    /// Arguments added since the last raise.
    const ArgumentInfo& pendingArguments() const { return m_args; }

private:
    void raise(EvSeverity severity, int eventId, long long number, int reserved);

    ArgumentInfo m_args;
    int m_maClientId = 0;
};

ZQMMDB_API_END
