/*
 * Records what the event and log layers emit, so tests can inspect it afterwards. Each sink
 * installs itself in its constructor, keeping the sink it replaced, and reinstalls that one in its
 * destructor. Records are built outside the lock and appended under the mutex. The accessors
 * return copies taken under the same lock, so a test can read while other threads still emit.
 */
#include "support/RecordingSink.h"

#include "event/EvAlertEx.h"

RecordingEventSink::RecordingEventSink() : m_previous(evSetSink(this)) { }

RecordingEventSink::~RecordingEventSink() { evSetSink(m_previous); }

void RecordingEventSink::onEvent(const EvRaisedEvent& event)
{
    RecordedEvent r;
    r.eventId = event.eventId;
    r.severity = event.severity;
    r.number = event.number;
    r.reserved = event.reserved;
    r.maClientId = event.maClientId;
    for (const EvArgument& a : event.args.arguments()) {
        RecordedArg ra;
        ra.type = a.type;
        ra.bytes = a.bytes;
        // Every argument keeps its raw bytes. Int32 and uint64 values are also decoded as
        // little-endian, and any other type, known or not, is read as text.
        if (a.type == EV_ARG_INT32)
            ra.i32 = a.int32LittleEndian();
        else if (a.type == EV_ARG_UINT64)
            ra.u64 = a.uint64LittleEndian();
        else
            ra.text = a.text();
        r.args.push_back(ra);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(std::move(r));
}

bool RecordingEventSink::onAlert(const EvAlertEx& alert, int group, int type, int code)
{
    RecordedAlert r;
    r.group = group;
    r.type = type;
    r.code = code;
    r.mediaAgentClientId = alert.getMediaAgentClientId();
    r.mediaAgentName = alert.getMediaAgentName();
    r.condition = alert.getCondition();
    r.otherLibId = alert.getOtherLibId();
    r.description = alert.getDescription();
    r.conditionCleared = alert.getConditionCleared();
    r.freeSpaceList = alert.getFreeSpaceList();
    r.thresholdsList = alert.getThresholdsList();
    r.foldersList = alert.getFoldersList();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_alerts.push_back(std::move(r));
    // The alert is recorded before the configured answer is returned, so an alert answered false
    // still appears in alerts().
    return m_alertResult;
}

std::vector<RecordedEvent> RecordingEventSink::events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

std::vector<RecordedAlert> RecordingEventSink::alerts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_alerts;
}

void RecordingEventSink::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.clear();
    m_alerts.clear();
}

RecordingLogSink::RecordingLogSink() : m_previous(zq::log::setSink(this)) { }

RecordingLogSink::~RecordingLogSink() { zq::log::setSink(m_previous); }

void RecordingLogSink::write(int level, const char* tag, long long jobId, const char* text)
{
    RecordedLogLine line;
    line.level = level;
    // A null tag or text is stored as an empty string, since building a std::string from null is
    // undefined.
    line.tag = tag ? tag : "";
    line.jobId = jobId;
    line.text = text ? text : "";
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
}

std::vector<RecordedLogLine> RecordingLogSink::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

bool RecordingLogSink::contains(const std::string& fragment) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const RecordedLogLine& l : m_lines)
        if (l.text.find(fragment) != std::string::npos)
            return true;
    return false;
}

void RecordingLogSink::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}
